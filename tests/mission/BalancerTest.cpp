// The coalition balancer on a loaded dogfight world with four coalitions: configuration, the
// power of player craft and when a coalition counts as too strong.
#include "MissionWorld.h"

#include "mission/Balancer.h"
#include "interfaces/mission/MissionMessages.h"
#include "objects/CommandMonitor.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace SimulationSystem;

namespace
{
// Mixed-case spellings, while the weight checks use lower-cased ones. The power tests rely on both
// giving the same type id: a craft made from BOMBER_A weighs the 1.5 found under the lower-cased
// path.
constexpr const char* FIGHTER_A = "LuaScripts/WorldObjects/Planes/fighter_a.txt";
constexpr const char* BOMBER_A = "LuaScripts/WorldObjects/Planes/bomber_a.txt";
constexpr const char* FLAK_TRUCK = "LuaScripts/WorldObjects/Vehicles/flak_truck.txt";
constexpr const char* TRUCK = "LuaScripts/WorldObjects/Vehicles/truck.txt";

// A craft of a script type and country; player-flown unless told otherwise.
class CCraft : public CPhysicsBody
{
public:
  CCraft(std::int32_t gid, IObjectWorld* world, std::int32_t type, const char* path, std::int16_t country,
         bool player)
    : CPhysicsBody(gid, CGameObjectFactory::getTypeId(path), world, type)
    , m_bPlayer(player)
  {
    getAttr().m_CountryID = country;
  }
  // The two values differ only in bit 0, which is all that sets a player's craft apart from one
  // the balancer must not count.
  std::int32_t getInfoFlags() const override { return m_bPlayer ? 9 : 8; }

private:
  bool m_bPlayer;
};

// A folder of this process's own for configuration files that the tests write.
std::string scratch(const char* name = "written")
{
  // The process id keeps test processes running side by side from overwriting each other's files.
  // The trailing slash lets callers append a file name directly.
  const std::string folder =
    ::testing::TempDir() + "kalvex_balancer_" + std::to_string(getpid()) + "/" + name + "/";
  std::filesystem::create_directories(folder + "Luascripts");
  return folder;
}

// The dogfight example with two more coalitions, in a file of its own.
std::string fourCoalitionMission()
{
  // A relative path, so the current directory must be the data folder when this runs.
  std::ifstream in("Multiplayer/Dogfight/example.mission");
  std::stringstream text;
  text << in.rdbuf();
  std::string mission = text.str();
  const std::string line = "  Country = 201 2\n";
  // The anchor must match the example to the character, line break included. If it is absent, find
  // gives npos and replace throws std::out_of_range, so a changed example stops the test instead
  // of quietly running with two coalitions.
  mission.replace(mission.find(line), line.size(), line + "  Country = 301 3\n  Country = 401 4\n");
  const std::string path = scratch() + "four.mission";
  // The temporary stream is destroyed at the end of the statement, so the file is flushed and
  // closed before its path is handed out.
  std::ofstream(path) << mission;
  return path;
}

class BalancerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    ASSERT_TRUE(m_World.requestClientInit());
    const std::string path = fourCoalitionMission();
    const SMissionRecord record = makeRecord(path.c_str(), SNM_SERVER, true);
    ASSERT_TRUE(m_World.requestLoadMission(&record));
    m_pMission = m_World.getMission();
    ASSERT_NE(m_pMission, nullptr);
  }
  void TearDown() override
  {
    // The world was given raw pointers to the craft, so each one leaves on the world's thread,
    // before that thread is stopped and before m_Crafts frees them.
    m_World.onThread([&] {
      for (auto& craft : m_Crafts)
        m_World.leave(craft.get());
    });
    stopMissionThread(m_World);
  }
  void add(std::int16_t country, const char* path = FIGHTER_A, std::int32_t type = GOT_PLANE, bool player = true)
  {
    // The id is built from the size before the push: the first craft gets 1024 | 1 = 1025, the
    // eleventh 1035. Ids stay distinct as long as the count fits in the low ten bits, up to 1023
    // craft.
    m_Crafts.push_back(std::make_unique<CCraft>((1 << 10) | std::int32_t(m_Crafts.size() + 1), &m_World, type, path,
                                                country, player));
    m_World.onThread([&] { m_World.join(m_Crafts.back().get()); });
  }
  void addMany(std::int16_t country, int count)
  {
    for (int i = 0; i < count; ++i)
      add(country);
  }
  // One working update: 50 calls.
  void second(CBalancer& balancer, int calls = CBalancer::PERIOD)
  {
    m_World.onThread([&] {
      for (int i = 0; i < calls; ++i)
        balancer.update();
    });
  }

  CDataFolderScope m_Folder;
  TOnThreadWorld<CMissionWorld> m_World;
  CGameMission* m_pMission = nullptr;
  // Declared after m_World, hence destroyed before it; TearDown has to take the craft out of the
  // world first.
  std::vector<std::unique_ptr<CCraft>> m_Crafts;
};
} // namespace

TEST_F(BalancerTest, ReadsTheBlockOfItsKind)
{
  CBalancer planes(m_pMission), tanks(m_pMission);
  planes.readConfig(true, false);
  tanks.readConfig(false, true);
  EXPECT_EQ(planes.getMinActivePlayers(), 2);
  EXPECT_FLOAT_EQ(planes.getPowerDiff(), 2.0f);
  EXPECT_FLOAT_EQ(planes.getPowerRatio(), 1.25f);
  // Paths keyed lower-cased with '/', whatever the file wrote.
  EXPECT_FLOAT_EQ(planes.getWeight(CGameObjectFactory::getTypeId("luascripts/worldobjects/planes/bomber_a.txt")), 1.5f);
  EXPECT_EQ(planes.getWeights().size(), 3u);
  // A type the block does not list weighs 0, so the flak truck counts for nothing among planes.
  EXPECT_FLOAT_EQ(planes.getWeight(CGameObjectFactory::getTypeId(FLAK_TRUCK)), 0.0f);
  EXPECT_EQ(tanks.getWeights().size(), 1u);
  EXPECT_FLOAT_EQ(tanks.getWeight(CGameObjectFactory::getTypeId("luascripts/worldobjects/vehicles/flak_truck.txt")),
                  1.0f);
}

TEST_F(BalancerTest, LaterBlocksAndLinesWinAndOddScriptLinesAreSkipped)
{
  const std::string path = scratch() + "Luascripts/CBalancer.cfg";
  // The first two script lines name the same type once '\' becomes '/', so 4 replaces 2. The c.txt
  // line has a value too many and is dropped. The second [Planes] block resets the plain keys but
  // keeps the weights gathered so far, and [Other] has no effect.
  std::ofstream(path) << "[Planes]\n MinActivePlayers = 7\n PowerRatio = 3\n"
                         " script = \"a\\b.txt\" 2\n script = \"a/b.txt\" 4\n script = \"c.txt\" 1 2\n[end]\n"
                         "[Planes]\n PowerDiff = 9\n[end]\n[Other]\n MinActivePlayers = 1\n[end]\n";
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(scratch());
  // The pool is emptied before and after the read, so that settings pooled from one folder are not
  // served in the other.
  CCFGPool::inst()->free();
  CBalancer balancer(m_pMission);
  balancer.readConfig(true, false);
  std::filesystem::current_path(saved);
  CCFGPool::inst()->free();
  // The last block's keys hold, a missing one takes its default again.
  EXPECT_EQ(balancer.getMinActivePlayers(), 2);
  EXPECT_FLOAT_EQ(balancer.getPowerDiff(), 9.0f);
  EXPECT_FLOAT_EQ(balancer.getPowerRatio(), 1.25f);
  ASSERT_EQ(balancer.getWeights().size(), 1u);
  EXPECT_FLOAT_EQ(balancer.getWeight(CGameObjectFactory::getTypeId("a/b.txt")), 4.0f);
}

TEST_F(BalancerTest, WorksOnEveryFiftiethCall)
{
  CBalancer balancer(m_pMission);
  balancer.readConfig(true, false);
  addMany(101, 4);
  // After 49 calls nothing has been counted; the fiftieth does the whole update. Four fighters of
  // weight 1 then stand against 0, a lead of 4 where 2 is allowed.
  second(balancer, CBalancer::PERIOD - 1);
  EXPECT_EQ(balancer.getPlayerCount(1), 0);
  second(balancer, 1);
  EXPECT_EQ(balancer.getPlayerCount(1), 4);
  EXPECT_FLOAT_EQ(balancer.getPower(1), 4.0f);
  EXPECT_TRUE(balancer.isTooStrong(1));
}

TEST_F(BalancerTest, EvenPowersCloseNobodyUntilASixthCraft)
{
  CBalancer balancer(m_pMission);
  balancer.readConfig(true, false);
  addMany(101, 5);
  addMany(201, 3);
  addMany(301, 3);
  addMany(401, 3);
  second(balancer);
  // 5 − 3 is not above 2 and 5 / 4 is not above 1.25.
  for (std::int32_t c = 0; c < CBalancer::COALITIONS; ++c)
    EXPECT_FALSE(balancer.isTooStrong(c)) << c;
  CAirfield* red = nullptr;
  CAirfield* blue = nullptr;
  m_World.onThread([&] {
    // 101 and 102 are entity numbers in the mission here, not the country codes passed to add().
    red = dynamic_cast<CAirfield*>(m_pMission->findEntityObject(101));
    blue = dynamic_cast<CAirfield*>(m_pMission->findEntityObject(102));
  });
  ASSERT_NE(red, nullptr);
  ASSERT_NE(blue, nullptr);
  const std::int32_t changes = red->getChangeCounter();
  EXPECT_FALSE(red->isClosed());
  // Now 6 − 3 is above 2 and 6 / 4 = 1.5 is above 1.25; both limits must be passed.
  add(101);
  second(balancer);
  EXPECT_TRUE(balancer.isTooStrong(1));
  EXPECT_FALSE(balancer.isTooStrong(2));
  EXPECT_EQ(balancer.getAirfields().size(), 2u);
  EXPECT_TRUE(red->isClosed());
  // Exactly one change is expected, so closing must touch the counter once.
  EXPECT_EQ(red->getChangeCounter(), changes + 1);
  EXPECT_FALSE(blue->isClosed());
  // A vehicle balancer leaves aircraft fields alone.
  CBalancer tanks(m_pMission);
  tanks.readConfig(false, true);
  second(tanks);
  EXPECT_TRUE(tanks.getAirfields().empty());
}

TEST_F(BalancerTest, CountsWhatItWatches)
{
  CBalancer planes(m_pMission), tanks(m_pMission);
  planes.readConfig(true, false);
  tanks.readConfig(false, true);
  add(101, BOMBER_A);
  add(101, TRUCK, GOT_PLANE); // weightless, still counted
  add(101, FIGHTER_A, GOT_PLANE, false);
  // Neither flak truck is a plane, and the vehicle balancer counts just one of the two object
  // types.
  add(201, FLAK_TRUCK, GOT_PHYS_PLATFORM);
  add(201, FLAK_TRUCK, GOT_VEHICLE);
  add(0);
  add(555); // a country the mission does not list is neutral
  second(planes);
  second(tanks);
  EXPECT_EQ(planes.getPlayerCount(1), 2);
  EXPECT_FLOAT_EQ(planes.getPower(1), 1.5f);
  EXPECT_EQ(planes.getPlayerCount(2), 0);
  // Country 0 and the unlisted 555 both land in coalition 0.
  EXPECT_EQ(planes.getPlayerCount(0), 2);
  EXPECT_EQ(tanks.getPlayerCount(1), 0);
  EXPECT_EQ(tanks.getPlayerCount(2), 1);
  EXPECT_FLOAT_EQ(tanks.getPower(2), 1.0f);
}

TEST_F(BalancerTest, NeutralsAreNeverTooStrongAndTheLastSideToJoinStaysOpen)
{
  CBalancer balancer(m_pMission);
  balancer.readConfig(true, false);
  addMany(0, 10);
  addMany(101, 3);
  addMany(201, 3);
  // The blue field turned neutral is never closed.
  CAirfield* blue = nullptr;
  m_World.onThread([&] {
    blue = dynamic_cast<CAirfield*>(m_pMission->findEntityObject(102));
    SMissionCommand neutral{0, MissionManagerSpace::MSPM_CMD_BEHAVIOUR_COUNTRY, 0};
    blue->onMissionCommand(0, &neutral);
  });
  second(balancer);
  EXPECT_FALSE(blue->isClosed());
  EXPECT_FALSE(balancer.isTooStrong(0));
  // Red alone has a field: it is the weakest side a player can join, so it stays open.
  EXPECT_FALSE(balancer.isTooStrong(1));
  EXPECT_FALSE(balancer.isTooStrong(2));
}

TEST_F(BalancerTest, SidesWithoutFieldsDoNotCloseTheOthers)
{
  CBalancer balancer(m_pMission);
  balancer.readConfig(true, false);
  // Eight players join in the same second, four a side; coalitions 3 and 4 have no field.
  addMany(101, 4);
  addMany(201, 4);
  // 4 − 4 leaves no lead. Counting the sides without a field would give 4 − 0 and close both.
  second(balancer);
  for (std::int32_t c = 0; c < CBalancer::COALITIONS; ++c)
    EXPECT_FALSE(balancer.isTooStrong(c)) << c;
  // Three more on red: red closes, blue stays open.
  addMany(101, 3);
  // 7 − 4 = 3 is above 2, and 7 / 5 = 1.4 is above 1.25.
  second(balancer);
  EXPECT_TRUE(balancer.isTooStrong(1));
  EXPECT_FALSE(balancer.isTooStrong(2));
}

TEST_F(BalancerTest, WithoutConfigurationNobodyWeighs)
{
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(scratch("empty"));
  CCFGPool::inst()->free();
  CBalancer balancer(m_pMission);
  balancer.readConfig(true, false);
  std::filesystem::current_path(saved);
  CCFGPool::inst()->free();
  EXPECT_TRUE(balancer.getWeights().empty());
  addMany(101, 6);
  second(balancer);
  // Players are still counted, but each weighs 0, so six of them give no power to compare.
  EXPECT_EQ(balancer.getPlayerCount(1), 6);
  EXPECT_FALSE(balancer.isTooStrong(1));
}

TEST_F(BalancerTest, AnAirfieldDeletedByTheScriptLeavesTheBalancer)
{
  CBalancer balancer(m_pMission);
  balancer.readConfig(true, false);
  addMany(101, 6);
  second(balancer);
  ASSERT_EQ(balancer.getAirfields().size(), 2u);
  std::int32_t red = -1;
  m_World.onThread([&] {
    // The id is kept rather than the pointer, which dangles once the removal walk has run.
    red = m_pMission->findEntityObject(101)->getId();
    // The script's delete: message 50 of the mission's owner, then the world's removal walk.
    SStructMessage removal;
    removal.m_iType = 50;
    removal.m_iParam1 = red;
    m_pMission->receiveMissionMessage(m_pMission->ownerIndex(), removal);
    m_World.removeDeletedObjects();
  });
  ASSERT_EQ(m_World.getObject(red), nullptr);
  // The freed field is neither closed nor read again.
  second(balancer);
  // Red is still rated without a field of its own: 6 against blue's 0.
  EXPECT_TRUE(balancer.isTooStrong(1));
  EXPECT_EQ(balancer.getAirfields().size(), 1u);
}
