#pragma once
// The AI's test world: the aircraft tests' world on its own data tree, stepped by whole world
// frames of 0.02 s (bodies before the simulated objects, as the world loop runs them), with one
// seed for both random sources, synthetic ground, aircraft placed trimmed in the air, recorders of
// radio phrases (the world's), object messages and out-queue posts, and a trace of what the
// aircraft fly with invariant checks and a state hash for determinism.
#include "ai/aircraft/targeting/ObjectHandle.h"
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "interfaces/math/VectorCasts.h"
#include "objects/CommandMonitor.h"
#include "objects/SharedGroup.h"
#include "platform/CrtRandom.h"
#include "tests/aircraft/object/PlaneWorld.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace AITest
{
using namespace SimulationSystem;

// One aircraft's state in one frame.
struct STraceSample
{
  std::int32_t m_iFrame = 0;
  Vec3d m_Position{};
  float m_fPitch = 0.0f, m_fRoll = 0.0f, m_fYaw = 0.0f;
  double m_dCAS = 0.0;            // km/h
  double m_dAngleOfAttack = 0.0;  // degrees
  double m_dLoadFactor = 1.0;
  double m_dAboveGround = 0.0;    // metres
  double m_dStickPitch = 0.0, m_dStickRoll = 0.0, m_dPedals = 0.0;
};

// Limits a flight must keep; a breach is kept as a line naming the frame.
struct SInvariants
{
  double m_dMaxLoadFactor = 9.0;
  double m_dMinLoadFactor = -4.0;
  double m_dMaxAngleOfAttack = 25.0;
  double m_dMinClearance = 0.0;
  double m_dMinSeparation = 10.0;
};

class CTraceRecorder
{
public:
  explicit CTraceRecorder(SInvariants limits = {}) : m_Limits(limits) {}

  void record(std::int32_t frame, const std::vector<CPlane*>& planes)
  {
    for (std::size_t i = 0; i < planes.size(); ++i)
    {
      STraceSample sample = take(frame, *planes[i]);
      check(sample, i);
      m_Samples.push_back(sample);
      for (std::size_t j = 0; j < i; ++j)
        if (Math::distance(planes[i]->getWorldPosition(), planes[j]->getWorldPosition()) < m_Limits.m_dMinSeparation)
          breach(frame, "aircraft " + std::to_string(j) + " and " + std::to_string(i) + " closer than separation");
    }
  }

  static STraceSample take(std::int32_t frame, CPlane& plane)
  {
    STraceSample sample;
    sample.m_iFrame = frame;
    sample.m_Position = plane.getWorldPosition();
    sample.m_fPitch = plane.getPitchDeg();
    sample.m_fRoll = plane.getRollDeg();
    sample.m_fYaw = plane.getYawDeg();
    if (TVK::CAeroplane* aeroplane = plane.getAeroplane())
    {
      const TVK::SInstruments& instruments = *aeroplane->getPointerToInstruments();
      sample.m_dCAS = instruments.m_dCAS;
      sample.m_dAngleOfAttack = instruments.m_dAngleOfAttack;
      sample.m_dAboveGround = instruments.m_dAltitudeAboveGround;
      sample.m_dLoadFactor = aeroplane->getNormalLoadFactor();
      const TVK::CControlSystem& controls = aeroplane->getControlSystem();
      sample.m_dStickPitch = controls.getStickPitchPosition();
      sample.m_dStickRoll = controls.getStickRollPosition();
      sample.m_dPedals = controls.getPedalsPosition();
    }
    return sample;
  }

  const std::vector<STraceSample>& samples() const { return m_Samples; }
  const std::vector<std::string>& breaches() const { return m_Breaches; }

private:
  void check(const STraceSample& s, std::size_t plane)
  {
    const std::string who = "aircraft " + std::to_string(plane);
    if (s.m_dLoadFactor > m_Limits.m_dMaxLoadFactor || s.m_dLoadFactor < m_Limits.m_dMinLoadFactor)
      breach(s.m_iFrame, who + " load factor " + std::to_string(s.m_dLoadFactor));
    if (std::fabs(s.m_dAngleOfAttack) > m_Limits.m_dMaxAngleOfAttack)
      breach(s.m_iFrame, who + " angle of attack " + std::to_string(s.m_dAngleOfAttack));
    if (s.m_dAboveGround < m_Limits.m_dMinClearance)
      breach(s.m_iFrame, who + " below the terrain margin");
  }
  void breach(std::int32_t frame, const std::string& what)
  {
    m_Breaches.push_back("frame " + std::to_string(frame) + ": " + what);
  }

  SInvariants m_Limits;
  std::vector<STraceSample> m_Samples;
  std::vector<std::string> m_Breaches;
};

// Synthetic ground of the landscape stand-in, on the flat map at 0 m.
enum class ETerrain
{
  FLAT,
  // Cosine hills 300 m apart along z at x = 3000, 200 m high.
  RIDGE,
  // A trough along x at z = 2000, 100 m deep, 400 m across its floor with 300 m banks.
  VALLEY,
  // Rising 2 degrees toward +x.
  RAMP,
};

// The flat map's mission text with that ground.
inline std::string terrainMission(ETerrain terrain)
{
  std::string text = TestSupport::flatMissionText(0);
  std::string lines;
  switch (terrain)
  {
  case ETerrain::FLAT:
    break;
  case ETerrain::RIDGE:
    for (int z = 0; z <= 4000; z += 300)
      lines += "  Hill = 3000 " + std::to_string(z) + " 300 200\n";
    break;
  case ETerrain::VALLEY:
    // Ground below 0 m is land here, not sea.
    lines = "  Channel = 0 2000 4000 2000 200 300 100\n  Sea = false\n";
    break;
  case ETerrain::RAMP:
    text.replace(text.find("Slope = 0 0"), 11, "Slope = 0.0349208 0");
    break;
  }
  text.insert(text.rfind("[end]"), lines);
  return text;
}

// An object message as its receiver got it.
struct SReceivedMessage
{
  std::int32_t m_iCode, m_iSender, m_iReceiver, m_iParam1, m_iParam2, m_iSize;
};

// A body that keeps the object messages it receives.
class CMessageRecorder : public CPhysicsBody
{
public:
  CMessageRecorder(std::int32_t gid, IObjectWorld* world, std::int32_t type) : CPhysicsBody(gid, 0, world, type) {}
  void receiveObjectMessage(std::int32_t sender, const SObjectMessage& message) override
  {
    m_Messages.push_back({message.m_iCode, sender, getId(), message.m_iParam1, message.m_iParam2,
                          message.m_pData ? message.m_iSize : 0});
  }
  std::vector<SReceivedMessage> m_Messages;
};

// A post of the world's out-queue: type, parameters and payload size.
struct SOutPost
{
  std::int32_t m_iType, m_iParam1, m_iParam2, m_iSize;
};

class AIWorldTest : public PlaneTest::PlaneWorldTest
{
protected:
  static constexpr float STEP = 0.02f;

  static constexpr const char* SHARED_GROUP = "LuaScripts/WorldObjects/SharedGroup.txt";

  // The map loads again once the group's configuration is there for its factory.
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    write(SHARED_GROUP, "class_name = CSharedGroup\n");
    load();
  }

  // A shared group of the aircraft in this order (the first leads), each member's group command
  // naming it as the member's command monitor sets it.
  CSharedGroup* group(const std::vector<CPlane*>& members)
  {
    SObjectAttr attr;
    auto* made = dynamic_cast<CSharedGroup*>(m_World.createObject(SHARED_GROUP, 0, &attr));
    if (!made)
      return nullptr;
    SGroupTable table;
    for (CPlane* member : members)
    {
      table.m_Members[table.m_iCount] = SGroupMember{member->getId(), std::int8_t(100 + table.m_iCount)};
      ++table.m_iCount;
      member->setCommandI(GROUP_COMMAND, std::uint32_t(made->getId()), 2);
    }
    made->setMembers(table);
    return made;
  }

  // The map again with that ground; before any aircraft is placed.
  void loadTerrain(ETerrain terrain) { loadText(terrainMission(terrain)); }

  // Both random sources of a run: the world's 15-bit source and the flight model's randomizer.
  void seed(std::uint32_t value)
  {
    m_World.getCrtRandom().seed(value);
    TVK::CRandomizer::instance()->seed(value);
  }

  // A bundled fighter in level flight at the height (m), speed (km/h) and heading (degrees,
  // turning from +x toward +z), at (x, z).
  CPlane* airborne(double altitude, float speed, float heading, double x = 0.0, double z = 0.0)
  {
    CPlane* made = plane(fighter("InitialSpeedInAir = " + std::to_string(speed) + "\n"));
    if (!made || !made->initTVK())
      return nullptr;
    made->setStartMode(0);
    // The flight model takes the mission's angles in radians.
    made->setMissionAngles(0.0f, -heading * 0.017453292f, 0.0f);
    made->setPosition(x, altitude, z);
    m_Planes.push_back(made);
    return made;
  }

  // World frames of 0.02 s, each recorded when a recorder is given.
  void frames(int count, CTraceRecorder* recorder = nullptr)
  {
    for (int i = 0; i < count; ++i)
    {
      m_World.simulateFrame(STEP);
      ++m_iFrame;
      if (recorder)
        recorder->record(m_iFrame, m_Planes);
    }
  }

  // FNV-1a over every aircraft's position, attitude and velocity bits: equal for equal runs.
  std::uint64_t stateHash() const
  {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    auto mix = [&hash](const void* data, std::size_t size) {
      const auto* bytes = static_cast<const std::uint8_t*>(data);
      for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    };
    for (const CPlane* made : m_Planes)
    {
      const Vec3d position = made->getWorldPosition();
      const Vec3f velocity = made->getWorldVelocity();
      const float attitude[3] = {made->getPitchDeg(), made->getRollDeg(), made->getYawDeg()};
      mix(&position, sizeof(position));
      mix(&velocity, sizeof(velocity));
      mix(attitude, sizeof(attitude));
    }
    return hash;
  }

  // The out-queue's posts since the last look; the queue is emptied.
  std::vector<SOutPost> takeOutPosts()
  {
    SStructMessageList posted;
    m_World.PeekOutMessages(posted);
    std::vector<SOutPost> out;
    for (const SStructMessage& message : posted)
      out.push_back({message.m_iType, message.m_iParam1, message.m_iParam2, message.m_pData ? message.m_iSize : 0});
    CAsyncMessageQueue::freeMessages(posted);
    return out;
  }

  std::vector<CPlane*> m_Planes;
  std::int32_t m_iFrame = 0;
};
} // namespace AITest
