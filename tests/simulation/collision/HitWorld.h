#pragma once
// A world driven on the test's thread with a mission object that records what it sends, and
// bodies whose flags, shapes and contact answers the test sets.
#include "tests/simulation/frame/FrameWorld.h"

#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/Convex.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/net/NetIndex.h"
#include "mission/GameMission.h"
#include "objects/Damage.h"
#include "objects/GameObjectFactory.h"
#include "objects/PhysicsLink.h"
#include "simulation/GridDB.h"
#include "tests/collision/Shapes.h"
#include "tests/interfaces/common/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <utility>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace HitTest
{
using namespace SimulationSystem;

struct SSent
{
  std::int32_t m_iTarget;
  std::int32_t m_iType;
  std::int32_t m_iParam1;
  std::int32_t m_iParam2;
  std::vector<std::uint8_t> m_Data;
};

// Keeps every message; those to this machine are also taken in as the mission takes them.
class CRecordingMission : public CGameMission
{
public:
  CRecordingMission(std::int32_t gid, IObjectWorld* world) : CGameMission(gid, 0, world) {}
  void sendMissionMessage(std::int32_t target, const SStructMessage& message) override
  {
    const std::uint8_t* data = message.m_pData;
    m_Sent.push_back({target, message.m_iType, message.m_iParam1, message.m_iParam2,
                      std::vector<std::uint8_t>(data, data + (data ? message.m_iSize : 0))});
    if (target == getLocalNetIndex())
      CGameMission::sendMissionMessage(target, message);
  }
  std::vector<SSent> of(std::int32_t type) const
  {
    std::vector<SSent> found;
    for (const SSent& sent : m_Sent)
      if (sent.m_iType == type)
        found.push_back(sent);
    return found;
  }
  std::vector<SSent> m_Sent;
};

class CHitBody : public CPhysicsBody
{
public:
  CHitBody(std::int32_t gid, IObjectWorld* world, std::int32_t type = GOT_TRASH) : CPhysicsBody(gid, 0, world, type) {}
  void moveTo(double x, double y, double z)
  {
    m_WorldMatrix.m[3][0] = x;
    m_WorldMatrix.m[3][1] = y;
    m_WorldMatrix.m[3][2] = z;
    // The frame takes the world matrix of a root body from its local one.
    m_LocalMatrix = m_WorldMatrix;
  }
  // A new place and turn, as the body's step would leave them.
  void place(const Mat4d& matrix)
  {
    m_WorldMatrix = m_LocalMatrix = matrix;
    ++m_StateCounter;
  }
  void setShape(Collision::CAnimatedObject* shape)
  {
    m_MainShape = shape;
    m_UpdateCount = 1;
  }
  void setFlags(bool noPhysics, bool frozen, bool replica)
  {
    m_NoPhysics = noPhysics;
    m_Frozen = frozen;
    IsNetwork = replica;
    m_NetworkActive = 1;
  }
  void setUpdateCount(std::int32_t count) { m_UpdateCount = count; }
  void setMasks(std::int32_t controlState, std::int32_t contactMask)
  {
    m_ControlState = controlState;
    m_ContactMask = contactMask;
  }
  void setInfo(std::int32_t flags) { m_InfoFlags = flags; }
  bool handleContact(const SBodyContact& contact, int) override
  {
    static int answered = 0;
    if (m_Handled.empty())
      m_iOrder = ++answered;
    m_Handled.push_back(contact);
    return true;
  }
  bool collidesAsReplica() const override { return m_bAsReplica; }
  void unfreeze() override
  {
    ++m_iWakes;
    CPhysicsBody::unfreeze();
  }
  void recordCollisionWith(const SBodyContact& contact, float) override { ++m_iRecorded; }

  std::vector<SBodyContact> m_Handled;
  bool m_bAsReplica = false;
  int m_iWakes = 0;
  int m_iRecorded = 0;
  // When the body first answered, among all test bodies.
  int m_iOrder = 0;
};

// A body of the test with a damage component bound from its configuration. It answers as driven by
// the local input device, so the component's feedback events show each hit and explosion it took.
template <class TBody>
class TDamaged : public TBody, public CDamage
{
public:
  using TBody::TBody;
  CDamage* getDamage() override { return this; }
  bool init(CFGREADER* config, const SObjectAttr* attr) override
  {
    return TBody::init(config, attr) && initFromConfig(config, this);
  }
  bool deinit() override
  {
    CDamage::deinit();
    return TBody::deinit();
  }
  bool getInputOwner() const override { return true; }
  void sendInputFeedback(std::int32_t event, const void* data, std::int32_t size) override
  {
    const auto* values = static_cast<const float*>(data);
    m_Feedback.push_back({event, std::vector<float>(values, values + size / 4)});
  }
  std::vector<std::int32_t> feedbackEvents() const
  {
    std::vector<std::int32_t> events;
    for (const SFeedback& feedback : m_Feedback)
      events.push_back(feedback.m_iEvent);
    return events;
  }

  struct SFeedback
  {
    std::int32_t m_iEvent;
    std::vector<float> m_Data;
  };
  std::vector<SFeedback> m_Feedback;
};
using CDamagedHitBody = TDamaged<CHitBody>;

// A link whose one contact the test writes.
class CContactLink : public CPhysicsLink
{
public:
  CContactLink(std::int32_t gid, IObjectWorld* world) : CPhysicsLink(gid, 0, world, GOT_ROPE) {}
  int buildConstraint(CPhysicsBody* first, CPhysicsBody* second, SBodyContact* records, int free) override
  {
    ++m_iCalls;
    if (free < 1)
      return 0;
    records[0] = m_Contact;
    records[0].m_pOther = second;
    return 1;
  }
  SBodyContact m_Contact;
  int m_iCalls = 0;
};

// Collision shapes of one template, one per body: a unit cube, or three unit cubes along x.
class CCubes
{
public:
  explicit CCubes(bool three = false)
    : m_Path(m_Dir.write("cube.col", three ? threeCubes() : "allobjects = 1\n[object 0]\nname = cube\n" +
                                                                CollisionTest::cubeLines(1) + "[end]\n"))
    , m_Template(nullptr, m_Prototype, m_Path)
  {
  }
  static std::string threeCubes()
  {
    std::string text = "allobjects = 3\n";
    for (int i = 0; i < 3; ++i)
      text += "[object " + std::to_string(i) + "]\nname = part" + std::to_string(i) + "\n" +
              CollisionTest::boxLines(2.0f * i - 2.5f, -0.5f, -0.5f, 2.0f * i - 1.5f, 0.5f, 0.5f) + "[end]\n";
    return text;
  }
  Collision::CAnimatedObject* make()
  {
    m_Shapes.push_back(std::make_unique<Collision::CAnimatedObject>(&m_Template));
    return m_Shapes.back().get();
  }

private:
  CTempDir m_Dir;
  std::string m_Path;
  Collision::CConvex m_Prototype;
  Collision::CAnimatedObjectTemplate m_Template;
  std::vector<std::unique_ptr<Collision::CAnimatedObject>> m_Shapes;
};

// The world as net index 0 with its recording mission.
class CHitWorld : public CFrameWorld
{
public:
  CHitWorld()
  {
    m_iOldIndex = CGNetIndex::sm_p->get();
    CGNetIndex::sm_p->set(0);
    join(&m_Mission);
  }
  ~CHitWorld() override
  {
    for (CGameObject* object : m_Joined)
      leave(object);
    leave(&m_Mission);
    CGNetIndex::sm_p->set(m_iOldIndex);
  }
  template <class T>
  T* add(std::unique_ptr<T> object)
  {
    T* raw = object.get();
    m_Owned.push_back(std::move(object));
    join(raw);
    m_Joined.push_back(raw);
    return raw;
  }

  CHitBody* body(std::int32_t gid, double x = 1000, double y = 0, double z = 1000, std::int32_t type = GOT_TRASH)
  {
    CHitBody* made = add(std::make_unique<CHitBody>(gid, this, type));
    made->moveTo(x, y, z);
    made->setFlags(false, false, false);
    return made;
  }
  // A body whose damage component is bound and configured from the file; the body itself stays
  // uninitialised, so the frame leaves it where the test put it.
  CDamagedHitBody* damaged(std::int32_t gid, CFGREADER* config, double x = 1000, double y = 0, double z = 1000)
  {
    CDamagedHitBody* made = add(std::make_unique<CDamagedHitBody>(gid, this));
    made->initFromConfig(config, made);
    made->moveTo(x, y, z);
    made->setFlags(false, false, false);
    return made;
  }
  // Files a body in the grid cell of its position, as the frame's refresh does.
  void file(CHitBody* body) { getGridDB()->insertBody(body, body->getStateBlock()); }

  CRecordingMission m_Mission{0x400, this};

private:
  std::vector<std::unique_ptr<CGameObject>> m_Owned;
  std::vector<CGameObject*> m_Joined;
  short m_iOldIndex = -1;
};

// A configuration file of the test: its name, object name and further lines.
struct SFile
{
  const char* m_Name;
  const char* m_ObjectName;
  const char* m_Lines = "";
};

// The factory of a flat mission the world loads in a temporary folder, the current one while the
// catalogue lives, over configuration files the test writes; the world closes the mission as it goes.
class CCatalogue
{
public:
  CCatalogue(CHitWorld& world, std::initializer_list<SFile> files, std::int32_t netMode = SNM_SINGLE)
    : m_Old(std::filesystem::current_path())
  {
    for (const SFile& file : files)
      m_Dir.write(std::string("LuaScripts/WorldObjects/") + file.m_Name,
                  std::string("object_name = \"") + file.m_ObjectName + "\"\n" + file.m_Lines);
    std::filesystem::current_path(m_Dir.path());
    // The paths are relative now: the configurations of an earlier test's folder go.
    CCFGPool::inst()->free();
    // Thrown, not asserted: the fuzz program shares this catalogue without the test framework.
    if (!world.loadFlatMission(netMode))
      throw std::runtime_error("the catalogue's flat mission did not load");
    m_Factory = world.getFactory();
  }
  ~CCatalogue() { std::filesystem::current_path(m_Old); }

  // The catalogued path of a file, and its type id.
  std::string path(const char* name) const
  {
    for (const auto& [id, catalogued] : m_Factory->getTypePaths())
      if (catalogued.find(name) != std::string::npos)
        return catalogued;
    return {};
  }
  std::uint32_t typeOf(const char* name) const { return CGameObjectFactory::getTypeId(path(name).c_str()); }
  CFGREADER* config(const char* name) { return m_Factory->getConfig(path(name).c_str()); }

private:
  CTempDir m_Dir;
  std::filesystem::path m_Old;
  CGameObjectFactory* m_Factory = nullptr;
};
} // namespace HitTest
