// Opening missions: the bundled examples with every kind's getters, and damaged files refused
// with their file and line.
#include "MissionFixture.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MCU.h"
#include "interfaces/mission/MissionCraft.h"
#include "interfaces/mission/PlaneWeaponMod.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace MissionManagerSpace;

namespace
{
// Checks mission loading from both sides: what a good file yields through the getters, and how a
// bad one is turned away. The fixture opens the cooperative example afresh for each of its tests,
// which then look objects up by the ids written in that file. The other tests make their own
// managers, and many of them write altered mission text to a temporary directory and compare the
// single logged error with the expected path, line and reason. Ids, counts and texts here mirror
// the bundled files, so editing those files means updating the expectations too.
class BundledMission : public ::testing::Test
{
protected:
  // A fatal failure in SetUp makes the framework skip the test body, so the tests can use the
  // manager without checking that the mission opened.
  void SetUp() override { ASSERT_TRUE(m_Manager.openMission(dataFile("Multiplayer/Cooperative/example.mission").c_str())); }

  template <class T>
  T* get(int id)
  {
    // An id that is not found and an object of another class both come back as null. Tests use
    // this to check an object's class, and those that dereference the result directly crash if the
    // id or class changes.
    return dynamic_cast<T*>(m_Manager.getObjectByID(id));
  }

  MissionManager m_Manager;
};
} // namespace

TEST(MissionFile, BundledMissionsOpen)
{
  // Created before any mission is opened, so that a complaint from any of the three files shows up
  // in the check after the loop.
  CErrorLines errors;
  const struct
  {
    const char* file;
    int type;
  } cases[] = {{"Multiplayer/Cooperative/example.mission", 0},
               {"Multiplayer/Dogfight/example.mission", 4},
               {"Multiplayer/Cooperative/ground.mission", 0}};
  for (const auto& c : cases)
  {
    MissionManager manager;
    ASSERT_TRUE(manager.openMission(dataFile(c.file).c_str())) << c.file;
    EXPECT_EQ(manager.getMission()->getMissionType(), c.type);
    MissionDesc desc;
    // The description is also fetched by path alone, and must agree on the type with the mission
    // already opened.
    EXPECT_TRUE(manager.getMissionDescription(dataFile(c.file).c_str(), desc));
    EXPECT_EQ(desc.m_iType, c.type);
  }
  EXPECT_TRUE(errors.lines().empty());
}

TEST_F(BundledMission, Options)
{
  Mission* mission = m_Manager.getMission();
  EXPECT_EQ(mission->getDescription().m_sName, "Example cooperative");
  EXPECT_EQ(mission->getDate()[0], 1942);
  EXPECT_EQ(mission->getDate()[1], 8);
  EXPECT_EQ(mission->getTime()[0], 12);
  EXPECT_EQ(mission->getSeasonPrefix(), "su");
  EXPECT_EQ(mission->getSeed(), 1u);
  // The manager's generator starts from the mission's seed: with seed 1, its first step is 1 *
  // 1664525 + 1013904223. Any earlier draw from it would change this number.
  EXPECT_EQ(m_Manager.getPhysicsRandom().step(), 1015568748u);
  ASSERT_EQ(mission->getMissionCountries().size(), 2u);
  EXPECT_EQ(mission->getMissionCountries()[1].m_iCountry, 201);
  EXPECT_EQ(mission->getMissionCountryCoalition(101), 1);
  EXPECT_EQ(mission->getMissionCountryCoalition(201), 2);
  // A country the mission does not list belongs to coalition 0.
  EXPECT_EQ(mission->getMissionCountryCoalition(999), 0);
  EXPECT_TRUE(mission->areEnemies(101, 201));
  EXPECT_FALSE(mission->areEnemies(101, 101));
  // Being in different coalitions is not enough: 101 is in 1 and the unlisted 999 gets 0, yet they
  // are not enemies.
  EXPECT_FALSE(mission->areEnemies(101, 999));
  const SAtmosphereProperties& weather = mission->getAtmosphereProperties();
  ASSERT_EQ(weather.m_Wind.size(), 3u);
  EXPECT_EQ(weather.m_Wind[1].m_dAltitude, 1000);
  EXPECT_EQ(weather.m_Wind[1].m_dDirection, 280);
  EXPECT_FLOAT_EQ(weather.m_fTemperature, 18);
  // The height-map file names the map under "height_map".
  CFGREADER heightMap(dataFile(mission->getHeightMapFile()).c_str());
  EXPECT_STREQ(heightMap.GetVarString("height_map"), "example_valley");
}

TEST_F(BundledMission, AirfieldGetters)
{
  auto* field = get<MAirfield>(1);
  ASSERT_NE(field, nullptr);
  // The same object must also be reachable as a damageable static, so code working on that class
  // handles airfields too.
  EXPECT_NE(get<MDamageableStatic>(1), nullptr);
  EXPECT_EQ(field->getType(), MOT_AIRFIELD);
  EXPECT_EQ(field->getCountry(), 101);
  EXPECT_EQ(field->getCallSign(), 3);
  EXPECT_TRUE(field->getReturnPlanes());
  EXPECT_TRUE(field->getRepairFriendlies());
  EXPECT_FALSE(field->getRearmFriendlies());
  EXPECT_FLOAT_EQ(field->getRefuelTime(), 60);
  EXPECT_FLOAT_EQ(field->getMaintenanceRadius(), 800);
  EXPECT_TRUE(field->checkVPP());
  ASSERT_EQ(field->getVPP().size(), 4u);
  EXPECT_EQ(field->getVPP()[1].x, -500);
  EXPECT_EQ(field->getVPP()[1].kind, 2);
  const std::vector<PlaneDesc>& planes = field->getPlanes();
  ASSERT_EQ(planes.size(), 3u);
  EXPECT_EQ(planes[0].m_iStock, 2);
  EXPECT_EQ(planes[0].m_bRenewable, 1);
  EXPECT_EQ(planes[0].m_iRenewalTime, 60);
  EXPECT_EQ(planes[0].m_sScript, "LuaScripts/WorldObjects/Planes/fighter_a.txt");
  EXPECT_EQ(planes[1].m_iStock, -1);
  EXPECT_EQ(planes[2].m_iSet, 1);
  EXPECT_EQ(planes[2].m_iStartMode, 0);
  EXPECT_EQ(planes[2].m_dStartHeight, 1500);
  EXPECT_EQ(planes[2].m_uFirstSequence, 5);
  // Orientation angles are kept in radians.
  EXPECT_NEAR(get<MAirfield>(2)->getOrientation()[1], M_PI / 2, 1e-6);
}

TEST_F(BundledMission, CraftGetters)
{
  int slots = 0;
  for (int id = 3; id <= 8; ++id)
  {
    auto* plane = get<MPlane>(id);
    ASSERT_NE(plane, nullptr);
    // The condition adds 1 only when a plane is both a cooperative start and at AI level 0, so the
    // total of six requires both of every id from 3 to 8.
    slots += plane->getCoopStart() && plane->getAILevel() == 0;
  }
  EXPECT_EQ(slots, 6);
  auto* leader = get<MPlane>(9);
  EXPECT_EQ(leader->getAILevel(), 2);
  EXPECT_EQ(leader->getCountry(), 201);
  EXPECT_EQ(leader->getTCode(), "R1");
  EXPECT_FLOAT_EQ(leader->getRouteTime(), 1800);
  EXPECT_EQ(leader->getName(), "Raid leader");
  EXPECT_EQ(leader->getPosition()[1], 1500);
  // Id 9 is a plane, so asking for it as a vehicle gives null instead of a wrongly typed pointer.
  EXPECT_EQ(get<MVehicle>(9), nullptr);
  // The wingman's entity follows the leader's.
  auto* wingman = get<MCU_TR_Entity>(get<MPlane>(10)->getLinkedTranslatorId());
  ASSERT_NE(wingman, nullptr);
  // Formation links join the entity nodes, not the planes: the target is the id of the leader's
  // node, not the leader's own id 9.
  EXPECT_EQ(wingman->getTargetByIndex(0), leader->getLinkedTranslatorId());
  // The link works both ways: the plane stores its node's id, and the node points back at the
  // plane.
  EXPECT_EQ(wingman->getMissionObjectPointer(), get<MPlane>(10));

  auto* ship = get<MShip>(11);
  EXPECT_EQ(ship->getBeaconChan(), 2);
  EXPECT_EQ(ship->getSpotter(), 1);
  auto* train = get<MTrain>(12);
  ASSERT_EQ(train->getCarriages().size(), 2u);
  EXPECT_EQ(train->getCarriages()[1], "LuaScripts/WorldObjects/Trains/wagon_flat.txt");
  EXPECT_FLOAT_EQ(get<MAerostat>(13)->getObservationRadius(), 6000);
  EXPECT_EQ(get<MEffect>(14)->getScript(), "LuaScripts/WorldObjects/Effects/smoke.txt");
  auto* house = get<MDamageableStatic>(15);
  EXPECT_EQ(house->getPartCount(), 2);
  EXPECT_FALSE(house->hasDamagedObjects());
  // The damage writes are made between lockObjects and unlockObjects; the reads follow after the
  // release.
  m_Manager.lockObjects();
  house->setDamageLevel(1, 0.5f);
  // The house has two parts, so index 7 is out of range. The write is dropped without a fault, and
  // reading that index below gives 0.
  house->setDamageLevel(7, 1.0f);
  m_Manager.unlockObjects();
  EXPECT_FLOAT_EQ(house->getDamageLevel(1), 0.5f);
  EXPECT_EQ(house->getDamageLevel(7), 0.0f);
  EXPECT_TRUE(house->hasDamagedObjects());
  const int flagCountries[] = {101, 201, 0};
  for (int k = 0; k < 3; ++k)
  {
    auto* flag = get<MFlag>(16 + k);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->getCountry(), flagCountries[k]);
    // The flags belong to 101, 201 and 0, so the expected coalitions for k = 0, 1, 2 are 1, 2 and
    // 0; country 0 has no side.
    EXPECT_EQ(m_Manager.getMission()->getMissionCountryCoalition(flag->getCountry()), k < 2 ? k + 1 : 0);
    EXPECT_EQ(flag->getFlagType(), k);
    EXPECT_FLOAT_EQ(flag->getRadius(), 600);
  }
  auto* truck = get<MVehicle>(19);
  EXPECT_EQ(truck->getAILevel(), 3);
  EXPECT_TRUE(truck->getRearmFriendlies());
  EXPECT_FLOAT_EQ(truck->getRearmTime(), 100);
}

TEST_F(BundledMission, NodeGetters)
{
  auto* area = get<MCU_TR_InfluenceArea>(207);
  ASSERT_EQ(area->getBoundary().size(), 4u);
  EXPECT_EQ(area->getCountry(), 101);
  EXPECT_EQ(area->getBoundary()[2].z, 4900);
  auto* poi = get<MCU_TR_AI_Poi>(209);
  EXPECT_TRUE(poi->getAttackAir());
  EXPECT_EQ(poi->getPriority(), 2);
  auto* camera = get<MCU_TR_CameraOperator>(210);
  EXPECT_EQ(camera->getFov(), 60);
  EXPECT_TRUE(camera->getCoalitions().hasCoalition(2));
  EXPECT_FALSE(camera->getCoalitions().hasCoalition(0));
  EXPECT_TRUE(get<MCU_TR_AnimationOperator>(211)->getConfigIsFile());
  auto* subtitle = get<MCU_TR_Subtitle>(212);
  EXPECT_FLOAT_EQ(subtitle->getSubtitleInfo().m_fDuration, 8);
  // The subtitle holds only a text id; the words come from the mission's localization table as
  // wide characters.
  EXPECT_EQ(m_Manager.getMission()->getLocalizationTable().getLocalizedWString(subtitle->getTextId()),
            L"Hold the bridge and bring the train home.");
  auto* trigger = get<MCU_TR_ComplexTrigger>(217);
  EXPECT_TRUE(trigger->getCylinder());
  EXPECT_EQ(trigger->getCountries(), (std::vector<int>{101, 201}));
  EXPECT_EQ(trigger->getEventsFilter(), 3u);
  auto* spawner = get<MCU_Spawner>(215);
  EXPECT_EQ(spawner->getObjectByIndex(0), 120);
  EXPECT_FALSE(get<MCU_Icon>(216)->getEnabled());
  EXPECT_EQ(get<MCU_TR_MissionObjective>(213)->getCoalition(), 1);
}

TEST_F(BundledMission, LockedCacheIterators)
{
  // The cache handle stays in scope for the whole test, so every iterator below is set up and used
  // while it is held.
  MObjectsCacheLock cache = m_Manager.getObjectsCacheLocked();
  // Each row gives a type filter, how many objects pass it and the id that must come first.
  // MOT_ALL expects 62 objects, starting at id 1.
  const struct
  {
    int type;
    std::size_t count;
    int first;
  } cases[] = {{MOT_ALL, 24 + 20 + 18, 1}, {MOT_ICON, 1, 216}, {MOT_OBJECTIVE, 1, 213}, {MOT_SPAWNER, 1, 215}};
  for (const auto& c : cases)
  {
    MFastObjectIterator iterator;
    cache->setupObjectIterator(iterator, c.type);
    EXPECT_EQ(iterator.size(), c.count) << c.type;
    MissionObject* first = iterator.next();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getId(), c.first);
  }
}

TEST_F(BundledMission, ObjectsAddedAtRunTime)
{
  auto plane = std::make_unique<MPlane>();
  plane->setName("Remote");
  // Passing true asks the manager to choose the id; the plane sets none and receives 219.
  // Ownership moves with the pointer, so the plane is looked up again by id below.
  int id = m_Manager.addObject(std::move(plane), m_Manager.getMission(), true);
  EXPECT_EQ(id, 219);
  EXPECT_EQ(get<MPlane>(id)->getName(), "Remote");
  Mission other;
  // An object offered for a mission other than the one the manager holds is refused, and 0 is the
  // failure result.
  EXPECT_EQ(m_Manager.addObject(std::make_unique<MPlane>(), &other, true), 0);
  auto clash = std::make_unique<MVehicle>();
  clash->setId(1);
  // With false the object keeps its own id, and 1 already belongs to an airfield, so the addition
  // fails instead of replacing it.
  EXPECT_EQ(m_Manager.addObject(std::move(clash), m_Manager.getMission(), false), 0);
  auto* entity = get<MCU_TR_Entity>(109);
  // Setting the country on entity node 109 reaches the plane linked to it: plane 9 was loaded with
  // country 201 and now reports 101.
  m_Manager.getMission()->setObjectCountry(entity, 101);
  EXPECT_EQ(get<MPlane>(9)->getCountry(), 101);
}

TEST(MissionFile, WeaponModifications)
{
  CFGREADER config;
  // Mode 2 lists payloads 1 and 3, while mode 4 exists without a list. The checks below depend on
  // that difference.
  config.LoadFromText("[weaponmode 2]\npayloads = 1 3\n[end]\n[weaponmode 4]\n[end]\n");
  MPlaneWeaponMod mods(&config);
  EXPECT_TRUE(mods.checkWMMask(1));
  EXPECT_TRUE(mods.checkWMMask(1 | 4 | 16));
  // Bit n of a mask stands for mode n. Bit 0 is required, so 0 and 4 fail, and each other bit
  // needs a declared mode, so 1 | 8 fails because there is no mode 3. The mask 1 | 4 | 16 has bits
  // 0, 2 and 4 and passes.
  EXPECT_FALSE(mods.checkWMMask(0));
  EXPECT_FALSE(mods.checkWMMask(4));
  EXPECT_FALSE(mods.checkWMMask(1 | 8));
  EXPECT_EQ(mods.getMaskByInt(1 | 4 | 16), "0,2,4");
  // A mode with a payload list restricts the choice: with mode 2 active, payload 3 is valid and 2
  // is not. Mode 4 has no list, so payload 2 passes with it.
  EXPECT_TRUE(mods.isValidAmmunition(3, "0,2"));
  EXPECT_FALSE(mods.isValidAmmunition(2, "0,2"));
  EXPECT_TRUE(mods.isValidAmmunition(2, "0,4"));
}

// A damaged copy of the bundled mission: one line replaced.
TEST(MissionFile, DamagedFilesAreRefusedWithTheirLine)
{
  const std::string original = readText(dataFile("Multiplayer/Cooperative/example.mission"));
  // Each row swaps one piece of text for another and names the exact reason expected. The
  // replacement for the missing key is a comment line, which removes the key without moving later
  // lines. The year 1900 is there because it divides by 4 but is not a leap year.
  const struct
  {
    const char* from;
    const char* to;
    const char* reason;
  } cases[] = {
    {"  Kind = 12\n", "  Kind = 6\n", "unknown kind 6"},
    {"  Type = Timer\n", "  Type = Alarm\n", "unknown node type \"Alarm\""},
    {"  AILevel = 3\n", "  AILevel = three\n", "bad value for \"AILevel\""},
    {"  Spotter = 1\n", "  Spoter = 1\n", "unknown key \"Spoter\""},
    {"  Type = 0\n", "  // no type\n", "missing key \"Type\""},
    {"[Object 20]\n", "[Object 19]\n", "duplicate id 19"},
    {"  Targets = 202 212 213\n", "  Targets = 202 212 999\n", "target 999 is not a node"},
    {"  Object = 20\n", "  Object = 77\n", "entity without a mission object"},
    {"  Country = 201 2\n", "  Country = 201 7\n", "country or coalition out of range"},
    {"  FlagType = 2\n", "  FlagType = 3\n", "value out of range for \"FlagType\""},
    {"  Command = 59\n", "  Command = 9\n", "command 9 is not a command message"},
    {"  Arg1 = 201\n", "  Flag = 1\n  Text = \"x\"\n", "command with both a text and a flag"},
    {"  OnEvent = 9 214\n", "  OnEvent = 80 214\n", "event link to 214 is not valid"},
    {"  Stock = -1\n", "  Stock = many\n", "bad value for \"Stock\""},
    {"  Area = 5500 2000 7000 3500 0.4 1 0 29\n", "  Area = 5500 2000 7000 3500 0.4 2 0 29\n",
     "forest area out of range"},
    {"    Seed = 120 150 11 5 1\n", "    Seed = 320 150 11 5 1\n", "forest seed out of range"},
    {"  Resource = 2\n", "  Resource = 4\n", "resource 4 names no model"},
    {"  Point = 8000 8000\n", "  Point = 8000\n", "\"Point\" needs 2 values"},
    {"  Date = 1942 8 15\n", "  Date = 1942 2 31\n", "day 31 is not in month 2"},
    {"  Date = 1942 8 15\n", "  Date = 1942 2 29\n", "day 29 is not in month 2"},
    {"  Date = 1942 8 15\n", "  Date = 1900 2 29\n", "day 29 is not in month 2"},
    {"  Date = 1942 8 15\n", "  Date = 1942 4 31\n", "day 31 is not in month 4"},
  };
  CTempDir dir;
  for (const auto& c : cases)
  {
    // The first match in the file is the one replaced, so the text in a row must occur first at
    // the place the row is about.
    std::size_t at = original.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    std::string damaged = original;
    damaged.replace(at, std::strlen(c.from), c.to);
    // Newlines before the match plus one give its line number. The original can be counted because
    // the damaged copy is identical up to that point.
    int line = 1 + int(std::count(original.begin(), original.begin() + std::ptrdiff_t(at), '\n'));
    // A missing key is reported on the line its block opens on.
    if (std::string(c.reason).rfind("missing", 0) == 0)
      line = 4;
    std::string path = dir.write("damaged.mission", damaged);
    CErrorLines errors;
    MissionManager manager;
    // A good mission is opened first so that the null checks at the end mean something: the failed
    // open has to drop what was already loaded. It must also log nothing, as exactly one error
    // line is expected.
    ASSERT_TRUE(manager.openMission(dataFile("Multiplayer/Cooperative/example.mission").c_str()));
    EXPECT_FALSE(manager.openMission(path.c_str())) << c.reason;
    ASSERT_EQ(errors.lines().size(), 1u) << c.reason;
    EXPECT_EQ(errors.lines()[0], path + ":" + std::to_string(line) + ": " + c.reason);
    // Nothing of either file is kept.
    EXPECT_EQ(manager.getMission(), nullptr);
    EXPECT_EQ(manager.getDBLandscape(), nullptr);
    EXPECT_EQ(manager.getObjectByID(1), nullptr);
  }
}

TEST(MissionFile, LeapDaysAndMonthEndsAreTaken)
{
  // 1944 is a leap year as it divides by 4, and 2000 because it divides by 400. The other dates
  // are the last days of 31-, 28- and 30-day months, which an off-by-one limit would refuse.
  const char* dates[] = {"1944 2 29", "2000 2 29", "1942 1 31", "1942 2 28", "1942 12 31", "1942 9 30"};
  CTempDir dir;
  for (const char* date : dates)
  {
    std::string text = smallMission("");
    // The 9 is the length of "1942 8 15". If the small mission's date changes, find returns npos
    // and replace throws.
    text.replace(text.find("1942 8 15"), 9, date);
    MissionManager manager;
    EXPECT_TRUE(manager.openMission(dir.write("dated.mission", text).c_str())) << date;
  }
}

// The bundled mission cut at every line boundary that lies inside a block: refused, naming the
// innermost open block on the line it opened.
TEST(MissionFile, FilesCutInsideABlockAreRefused)
{
  const std::string original = readText(dataFile("Multiplayer/Cooperative/example.mission"));
  CTempDir dir;
  // A stack of the blocks open at the current line, each with its name and the line of its header.
  // The innermost is at the back, where the expected message takes its name and line.
  std::vector<std::pair<std::string, int>> open;
  int line = 0, cuts = 0;
  for (std::size_t at = 0; at < original.size();)
  {
    std::size_t end = original.find('\n', at);
    if (end == std::string::npos)
      break;
    std::string text = original.substr(at, end - at);
    // Moved past the newline before the cut is made, so the copy written below ends with a whole
    // line.
    at = end + 1;
    ++line;
    // Indentation is removed so nested headers are recognised. On a blank line the search returns
    // npos, and the erase then empties the text.
    text.erase(0, text.find_first_not_of(" \t"));
    // The closing marker has to be tested before the general "[" case, or it would be pushed as a
    // block named "end]". For a header such as "[Object 20]", the name runs up to the space or
    // bracket, giving "Object".
    if (text.rfind("[end]", 0) == 0)
      open.pop_back();
    else if (text.rfind("[", 0) == 0)
      open.emplace_back(text.substr(1, text.find_first_of(" ]") - 1), line);
    // With no block open, a cut here would not end inside one, so the expected message would not
    // apply.
    if (open.empty())
      continue;
    ++cuts;
    std::string path = dir.write("cut.mission", original.substr(0, at));
    CErrorLines errors;
    MissionManager manager;
    EXPECT_FALSE(manager.openMission(path.c_str())) << line;
    ASSERT_EQ(errors.lines().size(), 1u) << line;
    EXPECT_EQ(errors.lines()[0], path + ":" + std::to_string(open.back().second) + ": unexpected end of file in block \"" +
                                   open.back().first + "\"");
  }
  // Guards against the loop passing without testing much, for example if headers stopped being
  // recognised. Adding or removing a line inside a block of the bundled mission changes this
  // number.
  EXPECT_EQ(cuts, 669);
}

// One "[end]" left out in the middle: the blocks after it nest inside the open one, which the
// refusal names.
TEST(MissionFile, AMissingEndNamesTheOpenBlock)
{
  const std::string original = readText(dataFile("Multiplayer/Cooperative/example.mission"));
  const struct
  {
    const char* block;
    const char* name;
  } cases[] = {{"[Object 20]\n", "Object"}, {"[MCU 202]\n", "MCU"}, {"[Landscape]\n", "Landscape"}};
  CTempDir dir;
  for (const auto& c : cases)
  {
    std::size_t at = original.find(c.block);
    ASSERT_NE(at, std::string::npos) << c.block;
    // Takes the first closing marker after the header, and 6 is the length of "[end]" with its
    // newline. Should that marker close a nested block, the file is still one short, and the named
    // block is the one left open at the end.
    const std::size_t end = original.find("[end]\n", at);
    std::string damaged = original;
    damaged.erase(end, 6);
    // The error must point at the header of the unclosed block, not at the end of the file where
    // the shortage is noticed. The header comes before the removed text, so its line is the same
    // in both copies.
    const int line = 1 + int(std::count(original.begin(), original.begin() + std::ptrdiff_t(at), '\n'));
    std::string path = dir.write("open.mission", damaged);
    CErrorLines errors;
    MissionManager manager;
    EXPECT_FALSE(manager.openMission(path.c_str())) << c.block;
    ASSERT_EQ(errors.lines().size(), 1u) << c.block;
    EXPECT_EQ(errors.lines()[0],
              path + ":" + std::to_string(line) + ": unexpected end of file in block \"" + c.name + "\"");
  }
}

TEST(MissionFile, BinaryAndMissingFilesAreRefused)
{
  // Both failures are collected together, so they must appear in call order, one line each.
  // Neither message has a line number, because the refusal concerns the file as a whole.
  CErrorLines errors;
  MissionManager manager;
  EXPECT_FALSE(manager.openMission("Multiplayer/Dogfight/example.msnbin"));
  EXPECT_FALSE(manager.openMission("/nonexistent/none.mission"));
  ASSERT_EQ(errors.lines().size(), 2u);
  EXPECT_EQ(errors.lines()[0], "Multiplayer/Dogfight/example.msnbin: binary missions are not supported");
  EXPECT_EQ(errors.lines()[1], "/nonexistent/none.mission: cannot read the mission file");
}
