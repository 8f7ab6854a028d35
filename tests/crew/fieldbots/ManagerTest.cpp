/*
 * Checks the manager that keeps a site for damageable statics near the viewer and puts bots on
 * them. The fixture lays out the collision model and the scripts, then a test creates a manager
 * from one of them, moves the view, steps the manager and reads back its sites, graphs and bots.
 * The scripts differ in their bot classes and ambient sounds, which decides whether a site gets
 * bots or a static gets effects. Only the manager is stepped here, so the timings are counted in
 * its updates, fifty to a second.
 */
#include "effects/batch/BatchHandler.h"
#include "interfaces/mission/MissionObject.h"
#include "objects/BatchObject.h"
#include "tests/crew/fieldbots/FieldWorld.h"

#include <filesystem>

namespace
{
using namespace FieldBotTest;
using SimulationSystem::CBot;

class BFManagerTest : public FieldWorldTest
{
protected:
  void SetUp() override
  {
    FieldWorldTest::SetUp();
    // The manager reads the model's collision description where the server does.
    std::filesystem::create_directories(m_Root / "collision");
    std::filesystem::copy_file(sourceData("collision/building.col"), m_Root / "collision/building.col");
    write("BatchFactory.txt", "class_name = CBatchFactory\n");
    write("Effects/Never.txt", "class_name = CBatchBallistics\n");
    write("Effects/Always.txt", "class_name = CBatchBallistics\n");
    write("Effects/Bomb.txt", "class_name = CBatchExplosion\nRadius = 20\nLiveTime = 2\n");
    write("Quiet.txt", "class_name = CBFManager\n");
    // Only country 101 has a bot class here, so a site of another country stays without bots.
    write("Crewed.txt", "class_name = CBFManager\nbotclass = 1 \"LuaScripts/WorldObjects/Field.txt\" 101\n");
    // Mixes good lines with a repeated group (A, then C), groups outside the range (9 and 0) and a
    // line without a country (F).
    write("Classes.txt", "class_name = CBFManager\nbotclass = 1 A 101\nbotclass = 2 B 101\nbotclass = 1 C 101\n"
                         "botclass = 9 D 101\nbotclass = 0 E 5\nbotclass = 3 F\n");
    // Probabilities of 0.0 and 1.0 make the outcome of the roll certain, so the test can expect
    // exact counts.
    write("Ambient.txt", "class_name = CBFManager\n"
                         "ambientsound = building \"LuaScripts/WorldObjects/Effects/Never.txt\" 0.0\n"
                         "ambientsound = \"\" \"LuaScripts/WorldObjects/Effects/Always.txt\" 1.0\n");
  }

  // Starts the world on first use, so a test that needs other objects beforehand calls start()
  // itself. ASSERT_NE cannot be used in a function that returns a value; a failure is only
  // recorded here and the caller has to check for null.
  CBFManager* manager(const char* file)
  {
    if (!m_Factory)
      start();
    auto* made = make<CBFManager>(file);
    EXPECT_NE(made, nullptr) << file;
    return made;
  }

  // Searches the ids from 0 to 999, skipping unused ones, and returns the first object of that
  // name, or null.
  const MissionManagerSpace::MissionObject* named(const char* name) const
  {
    for (int id = 0; id < 1000; ++id)
      if (const auto* object = m_Manager.getObjectByID(id); object && object->getName() == name)
        return object;
    return nullptr;
  }

  void view(double x, double y, double z)
  {
    double* at = m_World.getViewState().m_Position;
    at[0] = x;
    at[1] = y;
    at[2] = z;
  }
  void viewAt(const MissionManagerSpace::MissionObject& object, double dx = 0.0)
  {
    view(object.getPosition()[0] + dx, object.getPosition()[1], object.getPosition()[2]);
  }

  void update(CBFManager* manager, int steps)
  {
    for (int i = 0; i < steps; ++i)
      manager->update(WORLD_STEP_LENGTH);
  }

  // Reads the first handler made from this script. A result of 0 means either that no such handler
  // exists or that it holds no objects.
  static std::int32_t handlerCount(CBatchFactory* batches, const std::string& path)
  {
    for (std::int32_t i = 0; i < batches->getHandlerCount(); ++i)
      if (CBatchHandler* handler = batches->getHandler(i); handler && handler->getConfigPath() == path)
        return handler->getObjectCount();
    return 0;
  }
};

TEST_F(BFManagerTest, ASiteForEveryDamageableStaticWithinTwoKilometres)
{
  CBFManager* near = manager("Quiet.txt");
  CBFManager* far = manager("Quiet.txt");
  const auto* farm = named("Farm house");
  ASSERT_NE(near, nullptr);
  ASSERT_NE(far, nullptr);
  ASSERT_NE(farm, nullptr);
  const double* at = farm->getPosition();
  // West of the farm, away from the mill.
  const double inside[3] = {at[0] - 1999.0, at[1], at[2]}, outside[3] = {at[0] - 2000.0, at[1], at[2]};
  // Scanning directly from a given position leaves the view out of it. The pair of positions pins
  // the limit: 1999 m is within reach, exactly 2000 m is not.
  near->scanStatics(inside, *m_Manager.getDBBlocks(), 1.0f);
  far->scanStatics(outside, *m_Manager.getDBBlocks(), 1.0f);
  ASSERT_EQ(near->getSites().size(), 1u);
  EXPECT_EQ(near->getSites().begin()->first, farm->getId());
  EXPECT_TRUE(far->getSites().empty());
  // The shipped graph spans 100 m by 100 m: two bots.
  const CBFSite& site = *near->getSites().begin()->second;
  EXPECT_EQ(site.getMaxBots(), 2);
  EXPECT_EQ(site.getCountry(), 101);
  EXPECT_EQ(near->getGraphCount(), 1u);
}

TEST_F(BFManagerTest, SitesUnseenForMoreThanAThousandUpdatesGo)
{
  CBFManager* fields = manager("Quiet.txt");
  const auto* farm = named("Farm house");
  const auto* mill = named("Mill");
  ASSERT_NE(fields, nullptr);
  ASSERT_NE(farm, nullptr);
  ASSERT_NE(mill, nullptr);
  // Between the two: both within reach, sharing one graph.
  view((farm->getPosition()[0] + mill->getPosition()[0]) / 2, 20.0, (farm->getPosition()[2] + mill->getPosition()[2]) / 2);
  update(fields, 50);
  ASSERT_EQ(fields->getUpdateCount(), 50);
  ASSERT_EQ(fields->getSites().size(), 2u);
  EXPECT_EQ(fields->getGraphCount(), 1u);
  // The farm's site was last seen a step earlier.
  fields->getSites().at(farm->getId())->update(0.0f, 49);
  view(-9000.0, 0.0, -9000.0);
  update(fields, 1000);
  ASSERT_EQ(fields->getUpdateCount(), 1050);
  // At update 1050 the farm has been unseen for 1050 - 49 = 1001 updates and goes; the mill, at
  // exactly 1000, is still kept. The next 50 updates take the mill over the limit as well.
  EXPECT_EQ(fields->getSites().count(farm->getId()), 0u);
  EXPECT_EQ(fields->getSites().count(mill->getId()), 1u);
  update(fields, 50);
  EXPECT_TRUE(fields->getSites().empty());
}

TEST_F(BFManagerTest, BotClassesByCountryAndGroup)
{
  CBFManager* fields = manager("Classes.txt");
  ASSERT_NE(fields, nullptr);
  // Groups are counted from 1 in the script and from 0 in the call. The later line for the same
  // group and country wins, so C replaces A.
  EXPECT_EQ(fields->getBotClass(101, 0), "C");
  EXPECT_EQ(fields->getBotClass(101, 1), "B");
  // The line for group 9 is not moved to the last group, the one for group 0 does not end up in
  // the first, and the one without a country is not filed under country 0.
  EXPECT_EQ(fields->getBotClass(101, 7), "");
  EXPECT_EQ(fields->getBotClass(5, 0), "");
  EXPECT_EQ(fields->getBotClass(0, 2), "");
}

TEST_F(BFManagerTest, AmbientRulesRollTheirProbability)
{
  start();
  auto* batches = make<CBatchFactory>("BatchFactory.txt");
  ASSERT_NE(batches, nullptr);
  CBFManager* fields = manager("Ambient.txt");
  const auto* farm = named("Farm house");
  ASSERT_NE(fields, nullptr);
  ASSERT_NE(farm, nullptr);
  ASSERT_EQ(fields->getAmbientSounds().size(), 2u);
  for (int i = 0; i < 40; ++i)
    fields->spawnAmbientObject(farm->getId());
  EXPECT_EQ(handlerCount(batches, "LuaScripts/WorldObjects/Effects/Never.txt"), 0);
  EXPECT_EQ(handlerCount(batches, "LuaScripts/WorldObjects/Effects/Always.txt"), 40);
  // Each at the farm, still, its class flag set.
  for (std::int32_t i = 0; i < batches->getHandlerCount(); ++i)
    if (CBatchHandler* handler = batches->getHandler(i); handler && handler->getObjectCount() > 0)
    {
      // The cast is unchecked and relies on the handler holding ballistic objects; with Never.txt
      // at zero, those seen here are from Always.txt. Only the first record of a handler is looked
      // at.
      const auto* record = static_cast<const SBatchProjectileRecord*>(
        handler->getRecordAddress(0, CBatchHandler::AREA_LIVE));
      ASSERT_NE(record, nullptr);
      EXPECT_DOUBLE_EQ(record->m_Position[0], farm->getPosition()[0]);
      EXPECT_DOUBLE_EQ(record->m_Position[2], farm->getPosition()[2]);
      EXPECT_EQ(record->m_Velocity[0], 0.0f);
      EXPECT_EQ(record->m_Velocity[1], 0.0f);
      EXPECT_EQ(record->m_Flags & SBatchObject::BOF_CLASS, SBatchObject::BOF_CLASS);
    }
}

TEST_F(BFManagerTest, AReplicaKeepsNoSitesAndSpawnsNothing)
{
  CBFManager* owner = manager("Crewed.txt");
  ASSERT_NE(owner, nullptr);
  CFGREADER config;
  config.LoadFromText("class_name = CBFManager\nbotclass = 1 \"LuaScripts/WorldObjects/Field.txt\" 101\n", "Replica.txt");
  // Built by hand because it has to be marked as a replica before init(). Its configuration
  // matches the owner's, so the different outcome can only come from that mark.
  CBFManager replica((1 << 10) | 5, 0, &m_World);
  replica.setNetworkReplica();
  ASSERT_TRUE(replica.init(&config, nullptr));
  const auto* farm = named("Farm house");
  ASSERT_NE(farm, nullptr);
  viewAt(*farm, 10.0);
  update(owner, 50 * 20);
  update(&replica, 50 * 20);
  EXPECT_TRUE(replica.getSites().empty());
  // The mill is within reach too, but its country has no bot class.
  ASSERT_EQ(owner->getSites().size(), 2u);
  EXPECT_TRUE(owner->getSites().at(named("Mill")->getId())->getBots().empty());
  const CBFSite& site = *owner->getSites().at(farm->getId());
  ASSERT_FALSE(site.getBots().empty());
  // A site holds the ids of its bots, not pointers, so each has to be looked up in the world.
  auto* bot = dynamic_cast<CBot*>(m_World.getObject(site.getBots()[0]));
  ASSERT_NE(bot, nullptr);
  EXPECT_EQ(bot->getAttr().m_CountryID, 101);
  ASSERT_NE(controllerOf(bot), nullptr);
  EXPECT_FALSE(globalOf(bot).getWaypoints().empty());
  // Placed within half a metre of its route's first waypoint.
  const SBFWaypoint& first = globalOf(bot).getWaypoints()[0];
  // An offset of 0.5 along both axes would be 0.71 in a straight line, which the limit of 0.75
  // still admits.
  EXPECT_LE(flatDistance(bot, first.m_X, first.m_Z), 0.75);
  replica.deinit();
}

TEST_F(BFManagerTest, AnExplosionNearTheStaticSendsItsBotsAwayAndHoldsSpawnsThirtySeconds)
{
  start();
  auto* batches = make<CBatchFactory>("BatchFactory.txt");
  ASSERT_NE(batches, nullptr);
  CBFManager* fields = manager("Crewed.txt");
  const auto* farm = named("Farm house");
  ASSERT_NE(fields, nullptr);
  ASSERT_NE(farm, nullptr);
  viewAt(*farm, 10.0);
  int steps = 0;
  // Steps one update at a time to stop at the first bot, while the second is still due. The
  // count() test comes first because at() throws when the site does not exist yet.
  while (steps < 50 * 60 && (!fields->getSites().count(farm->getId()) ||
                              fields->getSites().at(farm->getId())->getBots().empty()))
  {
    update(fields, 1);
    ++steps;
  }
  ASSERT_TRUE(fields->getSites().count(farm->getId()));
  // The reference is kept through the rest of the test. That works because the view stays 10 m
  // from the farm, so its site does not go unseen and get removed.
  const CBFSite& site = *fields->getSites().at(farm->getId());
  ASSERT_EQ(site.getBots().size(), 1u);
  auto* bot = dynamic_cast<CBot*>(m_World.getObject(site.getBots()[0]));
  ASSERT_NE(bot, nullptr);
  SBatchObject* bomb = m_World.spawnBatchObject("LuaScripts/WorldObjects/Effects/Bomb.txt", 0);
  ASSERT_NE(bomb, nullptr);
  bomb->m_Position[0] = farm->getPosition()[0] + 5.0;
  bomb->m_Position[1] = farm->getPosition()[1];
  bomb->m_Position[2] = farm->getPosition()[2];
  update(fields, 50);
  EXPECT_FLOAT_EQ(site.getAlarm(), CBFSite::ALARM_TIME);
  const SBFFollowParams& flee = globalOf(bot).getFollowParams();
  // No object is followed (-1); the bot is sent away from the point of the explosion instead. The
  // negative distance means keeping 80 m away from it.
  EXPECT_EQ(flee.m_iTarget, -1);
  EXPECT_EQ(flee.m_fDistance, -80.0f);
  EXPECT_EQ(flee.m_Lie, 1);
  EXPECT_DOUBLE_EQ(flee.m_Point[0], farm->getPosition()[0] + 5.0);
  EXPECT_EQ(globalOf(bot).takeJob(false), CBFGlobalTask::GTJ_FOLLOW);
  // Half a minute without a spawn, though a second bot is allowed.
  update(fields, 50 * 29);
  EXPECT_EQ(site.getBots().size(), 1u);
  // By now 59 seconds have passed since the alarm was checked, well over its thirty, so the second
  // bot has had time to appear.
  update(fields, 50 * 30);
  EXPECT_EQ(site.getBots().size(), 2u);
}
} // namespace
