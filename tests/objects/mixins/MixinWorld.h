/*
 * Gives each test a scratch directory as its working directory, so that relative script paths lead
 * to text the test wrote itself. SetUp does not load the mission: a test first writes its
 * configurations, then calls start, and only then makes bodies or the batch factory through the
 * world. The configuration pool and the net index are shared by the whole process, so SetUp and
 * TearDown reset them around each test.
 */
#pragma once
// A test world on a temporary data tree whose bodies carry a tactical code animator, made
// through the object factory; a batch factory stands ready for launched objects.
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "objects/BatchObject.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/net/NetIndex.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/PhysicsBody.h"
#include "objects/TacticalCodeAnimator.h"
#include "platform/MessageBox.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace MixinTest
{
using namespace SimulationSystem;
namespace fs = std::filesystem;

// Makes its animator at init and forgets the owner at deinit, as a controlled body does.
class CCodedBody : public CPhysicsBody
{
public:
  CCodedBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysicsBody(gid, typeId, world, GOT_PLANE)
  {
  }
  bool init(CFGREADER* config, const SObjectAttr* attr) override
  {
    // The animator is set up only after the base has succeeded; a failed base init leaves it
    // untouched.
    return CPhysicsBody::init(config, attr) && m_Codes.init(config, this);
  }
  bool deinit() override
  {
    // Taken down in the reverse order of init, while the body is still whole.
    m_Codes.deinit();
    return CPhysicsBody::deinit();
  }
  CTacticalCodeAnimator* getTacticalCodeAnimator() override { return &m_Codes; }
  std::uint32_t command(std::int32_t id) const
  {
    std::int32_t value = 0;
    // The marker tells a command that was never set from one that was set to 0, a difference the
    // tactical code tests rely on.
    return getCommandRaw(id, value) ? std::uint32_t(value) : 0xDEADBEEFu;
  }

  CTacticalCodeAnimator m_Codes;
};

class CWorld : public CSimulationThread
{
public:
  CWorld() : CSimulationThread(nullptr, false, true) {}
};

class MixinWorldTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Old = fs::current_path();
    m_Root = fs::temp_directory_path() / ("kalvex_mixins_" + std::to_string(::getpid()));
    // The process id keeps test programs running side by side apart, and this clears what an
    // interrupted run with the same id may have left.
    fs::remove_all(m_Root);
    fs::create_directories(m_Root / "LuaScripts/WorldObjects");
    write("LuaScripts/WorldObjects/BatchFactory.txt", "class_name = CBatchFactory\n");
    write("LuaScripts/WorldObjects/Plain.txt", "class_name = CCodedBody\n");
    fs::current_path(m_Root);
    // Tests reuse the same relative paths with different text, so a configuration pooled by an
    // earlier test must not be served again.
    CCFGPool::inst()->free();
    m_OldIndex = CGNetIndex::sm_p->get();
    CGNetIndex::sm_p->set(2);
  }

  void TearDown() override
  {
    // The mission goes first, while its files, working directory and net index are still those it
    // was loaded with.
    m_World.unloadMission();
    CGNetIndex::sm_p->set(m_OldIndex);
    CCFGPool::inst()->free();
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }

  // The factory catalogues the configurations written so far.
  void start()
  {
    // A failed assertion here returns from start only; the calling test carries on.
    ASSERT_TRUE(m_World.loadFlatMission());
    m_World.getFactory()->registerCreator("CCodedBody", new CNetCreator<CCodedBody>);
    m_World.getFactory()->registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
  }

  void write(const std::string& path, const std::string& text)
  {
    fs::create_directories((m_Root / path).parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // anything reads it.
    std::ofstream(m_Root / path) << text;
  }

  CCodedBody* makeBody(const char* path, std::int16_t country)
  {
    SObjectAttr attr;
    attr.m_CountryID = country;
    // The result is null both when creation fails and when the object is of another class, so
    // callers check it.
    return dynamic_cast<CCodedBody*>(m_World.createObject(path, 0, &attr));
  }

  CBatchFactory* makeBatches()
  {
    SObjectAttr attr;
    return dynamic_cast<CBatchFactory*>(m_World.createObject("LuaScripts/WorldObjects/BatchFactory.txt", 0, &attr));
  }

  fs::path m_Old;
  fs::path m_Root;
  short m_OldIndex = -1;
  TestSupport::TLoadedWorld<CWorld> m_World;
};
} // namespace MixinTest
