// The crew leaving a damaged ground unit: the configuration block, the trigger band, the exit
// points on both sides, and the field bots running away from the vehicle. Units and bots are made
// by the factory on the flat field world; the unit's damage and escape step as its own step runs
// them.
#include "tests/crew/fieldbots/FieldWorld.h"
#include "vehicles/LandObject.h"
#include "vehicles/VehicleTurret.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace FieldBotTest;

namespace
{
// Gives the factory a three-argument constructor to call and fixes the object type, so that a unit
// can be made from a text naming this class.
class CEscapeUnit : public CLandObject
{
public:
  CEscapeUnit(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
    : CLandObject(gid, typeId, world, GOT_STATIC_VEHICLE)
  {
  }
};

constexpr double UNIT_X = 300.0;
constexpr double UNIT_Z = 300.0;

class CrewEscapeTest : public FieldWorldTest
{
protected:
  void SetUp() override
  {
    FieldWorldTest::SetUp();
    write("Crew.txt", "class_name = CBot\n");
    // A field bot that brings its head along.
    write("Runner.txt", "class_name = CBotCharacter\nanimator = LuaScripts/WorldObjects/Bots/Foot.txt\n"
                        "controller = LuaScripts/WorldObjects/Controllers/Field.txt\n"
                        "[attach 0]\nobject = LuaScripts/WorldObjects/Head.txt\n[end]\n");
  }
  // The base start comes first because the creators are registered on m_Factory, which unit()
  // takes as unset until the world has been started.
  void start()
  {
    FieldWorldTest::start();
    m_Factory->registerCreator("CEscapeUnit", new CNetCreator<CEscapeUnit>);
    m_Factory->registerCreator("CVehicleTurret", new CNetCreator<CVehicleTurret>);
  }
  // The escape text must end with a newline, as [end] is appended directly. The hull element is
  // the one whose value escapeStep lowers.
  static std::string unitText(const std::string& escape)
  {
    return "class_name = CEscapeUnit\n[dmgelement hull]\n[end]\n[crewescape]\n" + escape + "[end]\n";
  }
  // A unit of a file written before, standing at the unit's place (height above the ground).
  CEscapeUnit* unit(const std::string& file, double height = 0.0)
  {
    // The world starts with the first unit, which leaves a test free to write its texts
    // beforehand.
    if (!m_Factory)
      start();
    auto* made = make<CEscapeUnit>(file);
    EXPECT_NE(made, nullptr) << file;
    if (made)
    {
      made->setPosition(UNIT_X, BotTest::GROUND, UNIT_Z);
      // The unit seats itself on the surface: a raised one has its body alone lifted.
      if (height != 0.0)
        made->CControlled::setPosition(UNIT_X, BotTest::GROUND + height, UNIT_Z);
      step(made);
    }
    return made;
  }
  // The unit's health becomes value; then one escape step.
  static void escapeStep(CEscapeUnit* made, float health = -1.0f)
  {
    if (health >= 0.0f)
    {
      const float now = made->getElements().front()->getValue();
      made->applyDamage(now - health);
      static_cast<CDamage*>(made)->update();
    }
    static_cast<CCrewEscape*>(made)->update();
  }
  // Returns every bot in the factory's list, old ones included, so tests compare with a count or
  // list taken before the escape.
  std::vector<CBot*> bots()
  {
    std::vector<CBot*> found;
    for (CGameObject* object : m_Factory->getObjectList())
      if (auto* bot = dynamic_cast<CBot*>(object))
        found.push_back(bot);
    return found;
  }
  // Escape steps until every bot of the target has left (at most 150 steps apart).
  void runOut(CEscapeUnit* made)
  {
    // Room for the full 16 bots, each with up to 150 steps of waiting and the one in which it
    // leaves: 2416 steps. Reaching this bound raises no failure, so the caller has to check the
    // result itself.
    for (int i = 0; i < 16 * 151 && made->getSpawned() < made->getTarget(); ++i)
      escapeStep(made);
  }
};
} // namespace

TEST_F(CrewEscapeTest, TheBlockGivesBotsCountriesAndLimits)
{
  std::string many;
  // Together with the long path this makes 18 bot lines, two more than are kept. Only Bot1 names a
  // country.
  for (int i = 0; i < 17; ++i)
    many += "bot = Bot" + std::to_string(i) + ".txt" + (i == 1 ? " 201" : "") + "\n";
  write("Many.txt", unitText(many + "bot = " + std::string(100, 'p') + "\nEscapeAtLeast = 9.7\n"));
  // The path is cut to 79 characters, yet the country behind it must still be read as 5.
  write("Long.txt", unitText("bot = " + std::string(100, 'p') + " 5\nEscapeAtLeast = 0.9\nescapepos = -4 1 3\n"
                             "EscapeVisArg = 12\nEscapeHealth = 0.3\nUseCountry = true\nDistanceToRun = 8\n"));
  write("Root.txt", "class_name = CEscapeUnit\nbot = LuaScripts/WorldObjects/Crew.txt\nEscapeHealth = 0.7\n");
  CEscapeUnit* many16 = unit("Many.txt");
  CEscapeUnit* longPath = unit("Long.txt");
  CEscapeUnit* root = unit("Root.txt");
  ASSERT_TRUE(many16 && longPath && root);
  EXPECT_EQ(many16->getBotCount(), 16);
  EXPECT_EQ(many16->getBotPath(15), "Bot15.txt");
  // -1 stands for no country given. The default set below fills in for such bots only, so Bot1
  // keeps its 201.
  EXPECT_EQ(many16->getBotCountry(0), -1);
  EXPECT_EQ(many16->getBotCountry(1), 201);
  many16->setDefaultCountry(101);
  EXPECT_EQ(many16->getBotCountry(0), 101);
  EXPECT_EQ(many16->getBotCountry(1), 201);
  // Many.txt sets neither EscapeVisArg nor EscapeHealth, so these are the values a unit has
  // without them.
  EXPECT_EQ(many16->getEscapeVisArg(), 1000);
  EXPECT_FLOAT_EQ(many16->getEscapeHealth(), -1.0f);

  EXPECT_EQ(longPath->getBotCount(), 1);
  EXPECT_EQ(longPath->getBotPath(0), std::string(79, 'p'));
  EXPECT_EQ(longPath->getBotCountry(0), 5);
  EXPECT_EQ(longPath->getEscapeVisArg(), 12);
  EXPECT_FLOAT_EQ(longPath->getEscapeHealth(), 0.3f);

  // Without the block the root is read.
  EXPECT_EQ(root->getBotCount(), 1);
  EXPECT_FLOAT_EQ(root->getEscapeHealth(), 0.7f);
  EXPECT_FALSE(root->hasEscaped());
}

TEST_F(CrewEscapeTest, TheBandArmsFirstAndTheFirstBotLeavesAsTheEscapeStarts)
{
  write("Half.txt", unitText("bot = LuaScripts/WorldObjects/Crew.txt\nbot = LuaScripts/WorldObjects/Crew.txt\nEscapeAtLeast = 2\nEscapeHealth = 0.5\n"));
  CEscapeUnit* made = unit("Half.txt");
  ASSERT_NE(made, nullptr);
  const std::size_t before = bots().size();
  // 0.4 lies below EscapeHealth = 0.5 and above the quarter at which the escape stops, so this is
  // inside the band.
  escapeStep(made, 0.4f);
  EXPECT_FALSE(made->hasEscaped()) << "the first step in the band only arms";
  EXPECT_EQ(bots().size(), before);
  escapeStep(made);
  EXPECT_TRUE(made->hasEscaped());
  EXPECT_EQ(made->getTarget(), 2);
  EXPECT_EQ(made->getSpawned(), 1);
  EXPECT_EQ(bots().size(), before + 1);
  // At a quarter of health or below no one else leaves.
  escapeStep(made, 0.2f);
  runOut(made);
  // The second bot is dropped from the count rather than left waiting, while the escape that began
  // stays recorded even after endEscape.
  EXPECT_EQ(made->getBotCount(), 0);
  EXPECT_EQ(bots().size(), before + 1);
  made->endEscape();
  EXPECT_TRUE(made->hasEscaped());
}

TEST_F(CrewEscapeTest, DestroyedOutrightNobodyLeavesUnlessTheBandIsZero)
{
  write("Half.txt", unitText("bot = LuaScripts/WorldObjects/Crew.txt\nEscapeHealth = 0.5\n"));
  write("Zero.txt", unitText("bot = LuaScripts/WorldObjects/Crew.txt\nEscapeHealth = 0\n"));
  CEscapeUnit* half = unit("Half.txt");
  CEscapeUnit* zero = unit("Zero.txt");
  ASSERT_TRUE(half && zero);
  const std::size_t before = bots().size();
  // Health falls straight to 0 without a step inside the band, so the escape is never armed. The
  // 200 steps that follow exceed the longest wait of 150, which rules out a bot that is merely
  // late.
  escapeStep(half, 0.0f);
  for (int i = 0; i < 200; ++i)
    escapeStep(half);
  EXPECT_FALSE(half->hasEscaped()) << "the crew counts as aboard";
  EXPECT_EQ(bots().size(), before);

  // With EscapeHealth = 0 the destroyed state is itself the band: this step arms and the next one
  // lets the bot out.
  escapeStep(zero, 0.0f);
  EXPECT_FALSE(zero->hasEscaped());
  escapeStep(zero);
  EXPECT_TRUE(zero->hasEscaped());
  EXPECT_EQ(bots().size(), before + 1);
}

TEST_F(CrewEscapeTest, FourBotsLeaveAlternatelyOnBothSidesStepping)
{
  const std::string four = "bot = LuaScripts/WorldObjects/Crew.txt\nbot = LuaScripts/WorldObjects/Crew.txt\nbot = LuaScripts/WorldObjects/Crew.txt\nbot = LuaScripts/WorldObjects/Crew.txt\nEscapeAtLeast = 4\n"
                           "EscapeHealth = 0.5\n";
  write("Right.txt", unitText(four));
  write("Left.txt", unitText(four + "escapepos = -5 0 5\n"));
  // Right.txt gives no escapepos and so relies on the default exit, 5 m along both x and z.
  // m_dStep is the sign that moves later pairs back towards the unit's middle, whichever side the
  // exit is on.
  struct SCase
  {
    const char* m_pFile;
    double m_dX, m_dStep;
  } cases[] = {{"Right.txt", 5.0, -1.0}, {"Left.txt", -5.0, 1.0}};
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_pFile);
    CEscapeUnit* made = unit(c.m_pFile);
    ASSERT_NE(made, nullptr);
    const std::vector<CBot*> old = bots();
    escapeStep(made, 0.4f);
    escapeStep(made);
    runOut(made);
    ASSERT_EQ(made->getSpawned(), 4);
    const float half = made->getShapeRadius(0) / 2.0f;
    // Offsets from the unit are rounded to whole centimetres so that they compare exactly. Sets
    // ignore the order of leaving, but two bots on one point would collapse into one entry and
    // fail the comparison.
    std::set<std::pair<long, long>> expected, found;
    // k / 2 is the pair and k % 2 the side. For Right.txt bots 0 and 1 leave at x = 5 with z = 5
    // and -5, and bots 2 and 3 at x = 5 - half with the same two z values.
    for (int k = 0; k < 4; ++k)
      expected.insert({std::lround((c.m_dX + c.m_dStep * half * (k / 2)) * 100.0), k % 2 ? -500L : 500L});
    for (CBot* bot : bots())
      if (std::find(old.begin(), old.end(), bot) == old.end())
      {
        const Vec3d at = bot->getWorldPosition();
        found.insert({std::lround((at.x - UNIT_X) * 100.0), std::lround((at.z - UNIT_Z) * 100.0)});
      }
    EXPECT_EQ(found, expected);
    // Both cases use the same place, so the first unit and its crew are cleared away before the
    // next is made.
    removeObjects();
  }
}

TEST_F(CrewEscapeTest, AnExitPointOffTheGroundCountsButMakesNoBot)
{
  write("High.txt", unitText("bot = LuaScripts/WorldObjects/Crew.txt\nEscapeHealth = 0.5\n"));
  CEscapeUnit* made = unit("High.txt", 2.5);
  ASSERT_NE(made, nullptr);
  const std::size_t before = bots().size();
  escapeStep(made, 0.4f);
  escapeStep(made);
  // The bot is counted as gone although none was made, so the escape can still reach its target.
  EXPECT_EQ(made->getSpawned(), 1);
  EXPECT_EQ(bots().size(), before);
}

TEST_F(CrewEscapeTest, TheTargetLiesBetweenTheLeastAndTheCount)
{
  write("Five.txt", unitText("bot = LuaScripts/WorldObjects/Crew.txt\nbot = LuaScripts/WorldObjects/Crew.txt\nbot = LuaScripts/WorldObjects/Crew.txt\nbot = LuaScripts/WorldObjects/Crew.txt\nbot = LuaScripts/WorldObjects/Crew.txt\n"
                             "EscapeAtLeast = 2\nEscapeHealth = 0.5\n"));
  // Of these three entries UseCountry leaves one, and the count then caps the target at 1 although
  // EscapeAtLeast asks for 3.
  write("Country.txt", unitText("bot = LuaScripts/WorldObjects/Crew.txt 201\nbot = LuaScripts/WorldObjects/Crew.txt 0\nbot = LuaScripts/WorldObjects/Crew.txt 201\n"
                                "EscapeAtLeast = 3\nUseCountry = true\nEscapeHealth = 0.5\n"));
  std::set<int> targets;
  // The target varies from unit to unit, so many are tried: each must lie within 2 to 5, and at
  // least two different values must turn up.
  for (int i = 0; i < 40; ++i)
  {
    CEscapeUnit* made = unit("Five.txt");
    ASSERT_NE(made, nullptr);
    escapeStep(made, 0.4f);
    escapeStep(made);
    targets.insert(made->getTarget());
    m_World.removeObject(made);
  }
  EXPECT_GE(*targets.begin(), 2);
  EXPECT_LE(*targets.rbegin(), 5);
  EXPECT_GT(targets.size(), 1u);

  CEscapeUnit* country = unit("Country.txt");
  ASSERT_NE(country, nullptr);
  escapeStep(country, 0.4f);
  escapeStep(country);
  EXPECT_EQ(country->getBotCount(), 1);
  EXPECT_EQ(country->getTarget(), 1);
}

TEST_F(CrewEscapeTest, EscapedFieldBotsRunAwayWithinTheDistance)
{
  write("Runners.txt", unitText("bot = LuaScripts/WorldObjects/Runner.txt\nbot = LuaScripts/WorldObjects/Runner.txt\n"
                                "EscapeAtLeast = 2\nEscapeHealth = 0.5\n"
                                "escapepos = 1 0 1\nDistanceToRun = 12\n"));
  CEscapeUnit* made = unit("Runners.txt");
  ASSERT_NE(made, nullptr);
  const std::vector<CBot*> old = bots();
  escapeStep(made, 0.4f);
  escapeStep(made);
  runOut(made);
  std::vector<CBot*> runners;
  for (CBot* bot : bots())
    if (std::find(old.begin(), old.end(), bot) == old.end())
      runners.push_back(bot);
  ASSERT_EQ(runners.size(), 2u);
  std::vector<float> goals;
  for (CBot* bot : runners)
  {
    ASSERT_NE(controllerOf(bot), nullptr);
    // A negative follow distance means keeping away from the target, here the unit. With
    // DistanceToRun = 12 each bot's goal lies between a quarter of it, 3 m, and the full 12 m.
    const SBFFollowParams& follow = globalOf(bot).getFollowParams();
    EXPECT_LE(follow.m_fDistance, -0.25f * 12.0f);
    EXPECT_GE(follow.m_fDistance, -12.0f);
    EXPECT_EQ(follow.m_iTarget, made->getId());
    goals.push_back(-follow.m_fDistance);
  }
  const int steps = int(20.0 / WORLD_STEP_LENGTH);
  // Twenty seconds of world time in which the runners alone are stepped, in turn within each step.
  for (int i = 0; i < steps; ++i)
    for (CBot* bot : runners)
      run(bot);
  // They left 1.4 m from the unit and each got at least as far as its own goal.
  for (std::size_t i = 0; i < runners.size(); ++i)
  {
    const double distance = flatDistance(runners[i], UNIT_X, UNIT_Z);
    EXPECT_GE(distance, goals[i] - 0.5) << i;
    EXPECT_LE(distance, 12.0 + 1.0) << i;
  }
}

TEST_F(CrewEscapeTest, AReplicaShowsTheCrewLeavingButMakesNoBot)
{
  write("Half.txt", unitText("bot = LuaScripts/WorldObjects/Crew.txt\nEscapeHealth = 0.5\n"));
  // Started by hand because the replica doesn't come from unit(), which would otherwise do it.
  start();
  // A peer's unit as the network makes it: built, marked a replica, initialised from its file.
  auto replica = std::make_unique<CEscapeUnit>(std::int32_t(9u << 10), 0, &m_World);
  replica->setNetworkReplica();
  ASSERT_TRUE(replica->init(m_World.getObjectConfig("LuaScripts/WorldObjects/Half.txt"), nullptr));
  replica->setPosition(UNIT_X, BotTest::GROUND, UNIT_Z);
  const std::size_t before = bots().size();
  escapeStep(replica.get(), 0.4f);
  escapeStep(replica.get());
  EXPECT_TRUE(replica->hasEscaped());
  // The replica's count advances as the owner's does; only the making of the bot is left out, as
  // the unchanged number below shows.
  EXPECT_EQ(replica->getSpawned(), 1);
  EXPECT_EQ(bots().size(), before);
}

TEST_F(CrewEscapeTest, TheAILevelReachesTheGunnerAndEveryTurretsBot)
{
  write("Gunner.txt", "class_name = CBot\ncontroller = LuaScripts/WorldObjects/Controllers/AI.txt\n");
  write("Turret.txt", "class_name = CVehicleTurret\n[attach 0]\n[end]\n");
  // Point 0 stays free for the unit's own gunner, while point 1 brings the turret, whose point 0
  // takes the second gunner.
  write("Armed.txt", "class_name = CEscapeUnit\n[attach 0]\n[end]\n"
                     "[attach 1]\nobject = LuaScripts/WorldObjects/Turret.txt\n[end]\n");
  CEscapeUnit* made = unit("Armed.txt");
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->getTurrets().size(), 1u);
  CBot* gunner = make<CBot>("Gunner.txt");
  CBot* turretGunner = make<CBot>("Gunner.txt");
  ASSERT_TRUE(gunner && turretGunner);
  ASSERT_TRUE(made->attachChild(gunner, 0));
  ASSERT_TRUE(made->getTurrets().front()->attachChild(turretGunner, 0));
  // Set only after both gunners are aboard, so the level has to pass from the unit to its gunner
  // and through the turret to the other.
  made->setAILevel(3);
  for (CBot* bot : {gunner, turretGunner})
  {
    // Stops the test before front() is called on an empty list.
    ASSERT_FALSE(bot->getControllers().empty());
    EXPECT_EQ(bot->getControllers().front()->getAILevel(), 3);
  }
}
