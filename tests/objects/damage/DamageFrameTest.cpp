// A damaged body in a running world: a hit lowers the health that command 15000 publishes, and
// the damage record goes through the mission to the text log.
#include "DamageWorld.h"

#include "interfaces/registry/CommonSettings.h"
#include "recording/MissionLogs.h"
#include "tests/recording/FakeLogHost.h"
#include "tests/recording/LogFiles.h"
#include "tests/simulation/frame/FrameWorld.h"

#include <algorithm>

using namespace DamageTest;

namespace
{
// The world's mission log, as a started simulation holds it.
class CLoggingWorld : public CFrameWorld
{
public:
  void logMissionEvent(const SMissionEvent& event) override
  {
    if (m_pLogs)
      m_pLogs->logEvent(event);
  }
  CMissionLogs* m_pLogs = nullptr;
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
  g_pCommonSettings = &store;
  store.LoadFromText("[system]\nmission_text_log = 1\n");
  std::filesystem::create_directories("LuaScripts/WorldObjects");
  std::ofstream("LuaScripts/WorldObjects/Target.txt") << "EnabledDecals = 1\n";
  std::ofstream("LuaScripts/WorldObjects/Bullet.txt") << "mass = 0.01\n";
  CCFGPool::inst()->free();
  const short oldIndex = CGNetIndex::sm_p->get();
  CGNetIndex::sm_p->set(0);
  {
    CManualClock clock(5000);
    CLoggingWorld world;
    world.setNetMode(SNM_SERVER);
    world.begin(clock);
    CKeeper keeper;
    CGameObjectFactory factory(&world, "LuaScripts/WorldObjects/");
    world.setFactory(&factory);
    CRecordingMission mission(1024 * 6, &world);
    MissionManagerSpace::MissionManager manager;
    mission.attachMissionManager(&manager);
    CShotBody target(1024 * 20 + 1, &world);
    CDamagedBody shooter(1024 * 21 + 1, &world);
    CFGREADER* config = factory.getConfig("LuaScripts/WorldObjects/Target.txt");
    for (CDamagedBody* body : {static_cast<CDamagedBody*>(&target), &shooter})
    {
      SObjectAttr attr;
      ASSERT_TRUE(body->CPhysicsBody::init(config, &attr));
      body->initFromConfig(config, body);
    }
    for (CGameObject* object : std::initializer_list<CGameObject*>{&mission, &target, &shooter})
    {
      factory.registerObject(object, &keeper, "test", 0);
      world.join(object);
    }
    target.setName("Target");
    {
      // The log's own view of the objects: until bodies carry their countries every one of them
      // is neutral to the world, and the log leaves out damage to neutral objects.
      auto host = std::make_unique<CFakeLogHost>();
      host->addBody(target.getId(), "Target", 1);
      host->addBody(shooter.getId(), "Shooter", 1);
      CMissionLogs logs(std::move(host));
      world.m_pLogs = &logs;
      logs.newMission(0);
      const auto runPasses = [&](int count) {
        for (int i = 0; i < count; ++i)
        {
          clock.advance(20);
          world.pass();
        }
      };
      runPasses(3);
      EXPECT_EQ(getBodyHealth(&target), 1.0f);
      const double point[3] = {0.0, 0.5, 0.0};
      const float normal[3] = {0.0f, 1.0f, 0.0f}, velocity[3] = {0.0f, -300.0f, 0.0f};
      for (std::int32_t key : {1, 2, 3})
      {
        target.processHit(shooter.getId(), "LuaScripts/WorldObjects/Bullet.txt", nullptr, point, normal,
                          velocity, key);
        int steps = 0;
        const float before = getBodyHealth(&target);
        while (getBodyHealth(&target) >= before && steps < 10)
        {
          runPasses(1);
          ++steps;
        }
        EXPECT_LT(getBodyHealth(&target), before) << "within 10 steps of hit " << key;
      }
      EXPECT_EQ(getBodyHealth(&target), 0.0f);
      runPasses(2);
      logs.newPart(0, "part", true);
      const std::vector<std::string> lines = readLines("part.txt");
      const std::string damage = "AType:2 DMG:1.0000 AID:" + std::to_string(shooter.getId()) +
                                 " TID:" + std::to_string(target.getId()) + " POS(0.0000,0.0000,0.0000)";
      EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                              [&](const std::string& line) { return line.find(damage) != std::string::npos; }),
                1)
        << ::testing::PrintToString(lines);
      world.m_pLogs = nullptr;
    }
    for (CGameObject* object : std::initializer_list<CGameObject*>{&shooter, &target, &mission})
    {
      if (auto* body = dynamic_cast<CDamagedBody*>(object))
      {
        body->CDamage::deinit();
        body->CPhysicsBody::deinit();
      }
      world.leave(object);
    }
    world.setFactory(nullptr);
    SStructMessageList left;
    world.PeekOutMessages(left);
    CAsyncMessageQueue::freeMessages(left);
  }
  CGNetIndex::sm_p->set(oldIndex);
  CCFGPool::inst()->free();
  g_pCommonSettings = saved;
}
