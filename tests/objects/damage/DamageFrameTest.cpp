// A damaged body in a running world: a hit lowers the health that command 15000 publishes, and
// the damage record goes through the mission to the text log.
#include "DamageWorld.h"

#include "interfaces/registry/CommonSettings.h"
#include "recording/MissionLogs.h"
#include "simulation/WorldLogHost.h"
#include "tests/recording/LogFiles.h"
#include "tests/simulation/frame/FrameWorld.h"

#include <algorithm>

using namespace DamageTest;

namespace
{
// The world's mission log, as a started simulation holds it, over a mission library the test
// opened itself in place of a loaded mission's.
class CLoggingWorld : public CFrameWorld
{
public:
  // Events that arrive while no log is attached are dropped, so the log must be in place before
  // the first hit.
  void logMissionEvent(const SMissionEvent& event) override
  {
    if (m_pLogs)
      m_pLogs->logEvent(event);
  }
  MissionManagerSpace::MissionManager* getMissionManager() const override
  {
    // Until the test sets its own manager, the base world's answer stands.
    return m_pManager ? m_pManager : CFrameWorld::getMissionManager();
  }
  CMissionLogs* m_pLogs = nullptr;
  MissionManagerSpace::MissionManager* m_pManager = nullptr;
};

// A target whose variant turns each hit into a health loss of 0.4.
class CShotBody : public CDamagedBody
{
public:
  using CDamagedBody::CDamagedBody;
  SHitResult processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                        const double point[3], const float normal[3], const float velocity[3],
                        std::int32_t key) override
  {
    const SHitResult result = CDamagedBody::processHit(attacker, path, part, point, normal, velocity, key);
    // Taken off after the base has handled the hit, with no lower limit. Three hits bring 1.0 to
    // 0.6, 0.2 and -0.2.
    m_fHealth -= 0.4f;
    return result;
  }
};
} // namespace

TEST(DamageFrame, HitsLowerThePublishedHealthAndTheirDamageReachesTheTextLog)
{
  CLogFolder folder;
  CCommonSettings store;
  CCommonSettings* saved = g_pCommonSettings;
  // The global points at a local from here on, so the saved pointer has to be put back before the
  // test returns.
  g_pCommonSettings = &store;
  store.LoadFromText("[system]\nmission_text_log = 1\n");
  std::filesystem::create_directories("LuaScripts/WorldObjects");
  std::ofstream("LuaScripts/WorldObjects/Target.txt") << "EnabledDecals = 1\n";
  std::ofstream("LuaScripts/WorldObjects/Bullet.txt") << "mass = 0.01\n";
  // The target's country 101 and the shooter's 201 belong to the two sides.
  std::ofstream("sides.mission") << "[Options]\n  Name = \"Sides\"\n  Type = 0\n  Date = 1942 8 15\n  Time = 12 0 0\n"
                                    "  Season = su\n  Country = 101 1\n  Country = 201 2\n[end]\n"
                                    "[Landscape]\n  Size = 4000 4000\n  PixelSize = 50\n  BaseHeight = 20\n[end]\n";
  // Emptied before and after the test, so that readers for the same relative paths do not carry
  // over from one test folder to another.
  CCFGPool::inst()->free();
  // The net index is shared by the whole process: 0 is set for this test and the old value
  // restored at the end.
  const short oldIndex = CGNetIndex::sm_p->get();
  CGNetIndex::sm_p->set(0);
  {
    CLoggingWorld world;
    // The server's mission load, then its start.
    ASSERT_TRUE(world.loadMission("sides.mission", SNM_SERVER));
    world.begin();
    CKeeper keeper;
    CGameObjectFactory& factory = *world.getFactory();
    CRecordingMission mission(1024 * 6, &world);
    MissionManagerSpace::MissionManager manager;
    ASSERT_TRUE(manager.openMission("sides.mission"));
    // Both the world and the mission object must point at the manager opened here; each holds its
    // own pointer.
    world.m_pManager = &manager;
    mission.attachMissionManager(&manager);
    CShotBody target(1024 * 20 + 1, &world);
    CDamagedBody shooter(1024 * 21 + 1, &world);
    CFGREADER* config = factory.getConfig("LuaScripts/WorldObjects/Target.txt");
    // The cast gives both list elements one type; without it the loop could not deduce the list
    // from two different pointer types.
    for (CDamagedBody* body : {static_cast<CDamagedBody*>(&target), &shooter})
    {
      SObjectAttr attr;
      attr.m_CountryID = body == &target ? 101 : 201;
      // The physics part and the damage component are set up one after the other, the second with
      // the body itself as its owner.
      ASSERT_TRUE(body->CPhysicsBody::init(config, &attr));
      body->initFromConfig(config, body);
    }
    for (CGameObject* object : std::initializer_list<CGameObject*>{&mission, &target, &shooter})
    {
      // Registered with the factory first, then joined to the world; the shutdown below takes the
      // objects in the opposite order.
      factory.registerObject(object, &keeper, "test", 0);
      world.join(object);
    }
    target.setName("Target");
    // A player's aircraft shoots: the log takes the damage it does.
    shooter.setInfoFlags(1);
    {
      // The log lives in this inner scope, and the world's pointer to it is cleared before the
      // scope ends.
      CMissionLogs logs(std::make_unique<CWorldLogHost>(&world));
      world.m_pLogs = &logs;
      logs.newMission(0);
      const auto runPasses = [&](int count) { world.passFrames(count); };
      runPasses(3);
      EXPECT_EQ(getBodyHealth(&target), 1.0f);
      const double point[3] = {0.0, 0.5, 0.0};
      const float normal[3] = {0.0f, 1.0f, 0.0f}, velocity[3] = {0.0f, -300.0f, 0.0f};
      // A different key per hit makes each one a projectile of its own.
      for (std::int32_t key : {1, 2, 3})
      {
        target.processHit(shooter.getId(), "LuaScripts/WorldObjects/Bullet.txt", nullptr, point, normal,
                          velocity, key);
        int steps = 0;
        const float before = getBodyHealth(&target);
        // The published value follows the body's health only after some passes. The loop waits for
        // the first drop, at most 10 passes, so a hit that is never published fails instead of
        // hanging.
        while (getBodyHealth(&target) >= before && steps < 10)
        {
          runPasses(1);
          ++steps;
        }
        EXPECT_LT(getBodyHealth(&target), before) << "within 10 steps of hit " << key;
      }
      // The body's own value is about -0.2 by now; what is published stops at 0.
      EXPECT_EQ(getBodyHealth(&target), 0.0f);
      // Gives the last damage time to pass through the mission before the part is closed and its
      // file read.
      runPasses(2);
      logs.newPart(0, "part", true);
      const std::vector<std::string> lines = readLines("part.txt");
      const std::string damage = "AType:2 DMG:1.0000 AID:" + std::to_string(shooter.getId()) +
                                 " TID:" + std::to_string(target.getId()) + " POS(0.0000,0.0000,0.0000)";
      // One line must carry the total of the three hits, and it reads 1.0000, the health really
      // lost from 1 to 0, not 3 × 0.4 = 1.2.
      EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                              [&](const std::string& line) { return line.find(damage) != std::string::npos; }),
                1)
        << ::testing::PrintToString(lines);
      world.m_pLogs = nullptr;
      world.m_pManager = nullptr;
    }
    for (CGameObject* object : std::initializer_list<CGameObject*>{&shooter, &target, &mission})
    {
      if (auto* body = dynamic_cast<CDamagedBody*>(object))
      {
        // The damage component goes before the physics body it was set up on.
        body->CDamage::deinit();
        body->CPhysicsBody::deinit();
      }
      world.leave(object);
    }
    world.unloadMission();
    SStructMessageList left;
    // Takes out what is still queued, because the messages and their data have to be freed by
    // whoever took them.
    world.PeekOutMessages(left);
    CAsyncMessageQueue::freeMessages(left);
  }
  CGNetIndex::sm_p->set(oldIndex);
  CCFGPool::inst()->free();
  g_pCommonSettings = saved;
}
