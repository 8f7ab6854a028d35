// Cockpit arguments in commands 28000 + n with their flag tables, canopy and window thresholds,
// light arguments by daylight, drops over water and the fire level.
#include "ControlledWorld.h"

#include "interfaces/mission/DBLandscape.h"
#include "objects/TacticalCodeAnimator.h"

using namespace ControlledTest;

namespace
{
class CockpitTest : public ControlledWorldTest
{
protected:
  // A missing command answers 0xDEADBEEF, so that it can be told from a command whose value is 0.
  static std::uint32_t command(const CPhysicsBody* body, std::int32_t id)
  {
    std::int32_t value = 0;
    return body->getCommandRaw(id, value) ? std::uint32_t(value) : 0xDEADBEEFu;
  }
  // A missing command answers 0xFFFF here, since 0 could be a real set of flags.
  static std::uint16_t commandFlags(CPhysicsBody* body, std::int32_t id)
  {
    const int at = body->getCommands().find(id);
    return at < 0 ? 0xFFFF : body->getCommands().valueAt(at).m_uFlags;
  }
  // The value of an argument of the body's last animation state, or −1.
  static float argument(const CPhysicsBody* body, std::int32_t id)
  {
    for (const SAnimationVal& value : body->getWriteState()->m_Animation)
      if (value.m_iId == id)
        return value.getValue();
    // The tests expect no argument of −1, so a missing one fails the comparison even where 0 is
    // expected.
    return -1.0f;
  }
};
} // namespace

TEST_F(CockpitTest, ArgumentsFillTheirBitsAndKeepTheRest)
{
  CMovingVehicle* body = vehicle(vehicleConfig("CockpitArg = -2, 20, 2, 501, 0, none, 0, high_freq\n"));
  // The low half is filled beforehand to show that writing the high half leaves it alone.
  body->setCommandI(29500, 0x0000ABCDu, 0);
  body->setCockpitArg(1500, 1, 0.5f);
  // Id 1500 goes to command 28000 + 1500 and takes a 16-bit half: 0.5 × 65535 = 32767.5 is rounded
  // to 32768.
  EXPECT_EQ(command(body, 29500), (32768u << 16) | 0xABCDu);
  body->setCockpitArg(20, 2, 1.0f);
  // Id 20 takes a single byte, so the full value at part 2 is 255 shifted by 16 bits. The flags
  // checked next come from the high_freq entry in the configuration.
  EXPECT_EQ(command(body, 28020), 255u << 16);
  EXPECT_EQ(commandFlags(body, 28020), 0x0010);
  body->setCockpitArg(20, 0, 2.0f); // limited to 1
  EXPECT_EQ(command(body, 28020), (255u << 16) | 255u);

  // Three calls follow that must do nothing: id 1500 has halves 0 and 1, id 2000 is beyond the
  // range, and id 20 has bytes 0 to 3. The count shows that no command was added on the way.
  const std::size_t count = std::size_t(body->getCommands().size());
  body->setCockpitArg(1500, 2, 1.0f);
  body->setCockpitArg(2000, 0, 1.0f);
  body->setCockpitArg(20, 4, 1.0f);
  EXPECT_EQ(std::size_t(body->getCommands().size()), count);
  EXPECT_EQ(command(body, 29500), (32768u << 16) | 0xABCDu);

  float byte = 0.0f;
  // This call takes the command's own id, without the 28000, and creates the command. 0.5 × 255 =
  // 127.5 is stored as 128, so it reads back as 128/255, about 0.502.
  ASSERT_TRUE(body->setCommandByte(30000, 3, 0.5f, 0));
  EXPECT_EQ(command(body, 30000), 128u << 24);
  ASSERT_TRUE(body->getCommandByte(30000, 3, &byte));
  EXPECT_FLOAT_EQ(byte, 128.0f / 255.0f);
  // A fifth byte and an id of 70000 are refused, and so is reading a command that was never set.
  EXPECT_FALSE(body->setCommandByte(30000, 4, 0.5f, 0));
  EXPECT_FALSE(body->setCommandByte(70000, 0, 0.5f, 0));
  EXPECT_FALSE(body->getCommandByte(30001, 0, &byte));
}

TEST_F(CockpitTest, EntriesAreCheckedAndTheFlagTablesTakeTheirRates)
{
  CMovingVehicle* body = vehicle(vehicleConfig(
    "CockpitArg = -2, 20, 0, 501, 0, smooth_clamp, 0.5, low_freq\n"
    "CockpitArg = -2, 20, 1, 502, 0, none, 0, med_freq\n"
    "CockpitArg = -2, 21, 0, 503, 0, none, 0, high_freq\n"
    "CockpitArg = -2, 21, 1, 504, 0, none, 0, granted_single\n"
    "CockpitArg = -2, 1021, 1, 505, 0, SMOOTH_WRAP, 0, nothing\n"
    "CockpitArg = -2, 1021, 2, 506, 0, none, 0, low_freq\n"
    "CockpitArg = -2, 2000, 0, 507, 0, none, 0, low_freq\n"
    "CockpitArg = -2, 22, 4, 508, 0, none, 0, low_freq\n"
    "CockpitArg = -2, 22, 0, 501, 0, none, 0, low_freq\n"));
  const auto& args = body->getCockpitArgs();
  // Of nine entries five stay. Part 2 of id 1021, id 2000 and part 4 of id 22 are refused, and the
  // second entry for argument 501 adds nothing, because the entries are keyed by that argument.
  ASSERT_EQ(args.size(), 5);
  EXPECT_EQ(args.valueAt(args.find(501)).m_uFlags, 0x0005);
  // The smoothing word is read regardless of case, and the unknown rate word adds no flag.
  EXPECT_EQ(args.valueAt(args.find(505)).m_uFlags, 0x0080);
  EXPECT_EQ(args.valueAt(args.find(505)).m_iId, 1021);
  // Id 20: the larger rate; id 21: the single grant wins over high frequency.
  ASSERT_GE(body->getCockpitFlagTable(0).size(), 22u);
  EXPECT_EQ(body->getCockpitFlagTable(0)[20], 0x08);
  EXPECT_EQ(body->getCockpitFlagTable(0)[21], 0x12);
  // Table 1 serves the ids from 1000, so index 21 is id 1021. Its accepted entry names no known
  // rate, and the refused low_freq entry for part 2 must not leave one behind.
  EXPECT_EQ(body->getCockpitFlagTable(1)[21], 0x00);
}

TEST_F(CockpitTest, ArgumentsAreReadBackFromTheirSourceWithSmoothing)
{
  CMovingVehicle* body = vehicle(vehicleConfig("CockpitArg = -2, 20, 1, 501, 0, none, 0, none\n"
                                 "CockpitArg = -2, 1020, 1, 502, 0, smooth_clamp, 0.12, none\n"
                                 "CockpitArg = -2, 30, 0, 503, 0.25, none, 0, none\n"));
  // 0.6 × 255 is exactly 153, so the byte loses nothing here.
  body->setCockpitArg(20, 1, 0.6f);
  body->setCockpitArg(1020, 1, 1.0f);
  step(body);
  EXPECT_FLOAT_EQ(argument(body, 501), 153.0f / 255.0f);
  EXPECT_FLOAT_EQ(argument(body, 502), 0.5f); // half way at 0.06 / 0.12
  EXPECT_FLOAT_EQ(argument(body, 503), 0.25f); // no command: the value stays
}

TEST_F(CockpitTest, CanopyAndWindowChangesAreMarkedOnlyWhenAThresholdIsCrossed)
{
  CMovingVehicle* body = vehicle();
  struct SCase
  {
    float m_fFrom, m_fTo;
    bool m_bChanged;
  } cases[] = {{0.98f, 1.0f, true}, {0.4f, 0.45f, false}, {0.4f, 0.5f, true}, {0.0f, 0.001f, true},
               {0.6f, 0.9f, false}, {1.0f, 0.995f, false}, {0.2f, -1.0f, true}};
  // A mark is expected when the change touches 0, passes 0.5 or reaches the nearly open end. 0.6
  // to 0.9 stays between two thresholds, and 1.0 to 0.995 stays above the last. The target of −1
  // is limited to 0, so 0.2 to −1 counts as closing.
  for (const SCase& c : cases)
  {
    body->setCanopyState(c.m_fFrom);
    body->setWindowState(c.m_fFrom);
    step(body, 10); // the upkeep steps clear the marks
    // A mark left over from setting the start value would make the check below meaningless.
    ASSERT_FALSE(body->isCanopyChanged());
    body->setCanopyState(c.m_fTo);
    body->setWindowState(c.m_fTo);
    EXPECT_EQ(body->isCanopyChanged(), c.m_bChanged) << c.m_fFrom << " → " << c.m_fTo;
    EXPECT_EQ(body->isWindowChanged(), c.m_bChanged) << c.m_fFrom << " → " << c.m_fTo;
  }
  EXPECT_EQ(body->getCanopyState(), 0.0f);
}

TEST_F(CockpitTest, LightArgumentsFollowDaylightAndTheOpenings)
{
  CMovingVehicle* body = vehicle(vehicleConfig("CockpitLightArg = 601, 0.2, 0.4, 1.0\nWindowLightArg = 602, 0.3, 0.9\n"
                                 "OpenCockpitArg = 603\nOpenWindowArg = 604\n"));
  // Without daylight both light arguments are 0 at every opening tried, while the opening argument
  // still follows the canopy.
  for (float canopy : {0.0f, 0.5f, 1.0f})
  {
    m_World.m_fDaylight = 0.0f;
    body->setCanopyState(canopy);
    body->setWindowState(canopy);
    step(body);
    EXPECT_EQ(argument(body, 601), 0.0f) << canopy;
    EXPECT_EQ(argument(body, 602), 0.0f) << canopy;
    EXPECT_EQ(argument(body, 603), canopy);
  }
  m_World.m_fDaylight = 1.0f;
  // The canopy's three light values stand for closed, half open and open. 0.75 lies half way
  // between the last two, hence 0.4 + 0.6 × 0.5 = 0.7.
  body->setCanopyState(0.75f);
  body->setWindowState(0.25f);
  step(body);
  EXPECT_FLOAT_EQ(argument(body, 601), 0.7f);   // half 0.4 + (open 1.0 − 0.4) × 0.5
  EXPECT_FLOAT_EQ(argument(body, 602), 0.3f);   // three values: half-open = closed
  // The opening itself is passed on unscaled, in contrast to the light values.
  EXPECT_EQ(argument(body, 604), 0.25f);
}

TEST_F(CockpitTest, DropsAtHundredMetresASecondTwoMetresOverTheRiverAreLimitedToOne)
{
  CMovingVehicle* body = vehicle(vehicleConfig("DropsArg = 611\nHumidityArg = 612\nFireArg = 613\n"));
  const double x = 5000.0, z = 5000.0;
  // The drops depend on water below the body, so the chosen point has to be over the river.
  const MissionManagerSpace::DBLandscape* land = m_Manager.getDBLandscape();
  ASSERT_TRUE(land->isWater(x, z));
  body->setPosition(x, land->getHeight(x, z) + 2.0, z);
  body->m_Velocity = {100.0f, 0.0f, 0.0f};
  body->setInfoFlags(1);
  body->setCommand25001(1);
  step(body, 4); // the effects are computed every fourth step
  EXPECT_EQ(body->getDropsLevel(), 1.0f); // 100 × (0.05 − 2 × 0.005) = 4
  // Humidity moves 1 % of the way to max(0, (1 − 1 × 0.5) × 1).
  EXPECT_FLOAT_EQ(body->getHumidityLevel(), 0.005f);
  // The fire level closes 5 % of its gap to 1 in each step, which leaves 0.95^4 of the gap after
  // four: about 0.185.
  EXPECT_NEAR(body->getFireLevel(), 1.0f - std::pow(0.95f, 4.0f), 1e-6f);
  step(body);
  EXPECT_EQ(argument(body, 611), 1.0f);

  body->setPosition(x, land->getHeight(x, z) + 12.0, z);
  // At 12 m the factor is 0.05 − 12 × 0.005 = −0.01, which is held at 0. Any four steps in a row
  // include one that computes the effects, so the earlier odd step does no harm.
  step(body, 4);
  EXPECT_EQ(body->getDropsLevel(), 0.0f);
}

TEST_F(CockpitTest, TheBodysTacticalCodeShowsInItsAnimationState)
{
  // The description has to lie beside the model name under the temporary root before the vehicle
  // is made. KALVEX_SOURCE_DIR must be set, since its value is used unchecked.
  fs::create_directories(m_Root / "graphics/Planes");
  fs::copy_file(fs::path(std::getenv("KALVEX_SOURCE_DIR")) / "data/graphics/Planes/fighter_b.txt",
                m_Root / "graphics/Planes/fighter_b.txt");
  CMovingVehicle* body = vehicle(vehicleConfig("visualimage = 0 \"graphics/Planes/fighter_b.mgm\" 0"));
  ASSERT_NE(body->getTacticalCodeAnimator(), nullptr);
  const std::uint8_t colours[] = {1, 2, 0};
  body->getTacticalCodeAnimator()->setCode("AB", colours);
  step(body);
  // Two characters share one command: the low half 0x0109 is 265 for 'A', the high half 0x0112 is
  // 274 for 'B'.
  EXPECT_EQ(command(body, 20016), 0x01120109u);
  // 'A' in colour 1 is code 265; this country's texture has digits only.
  EXPECT_FLOAT_EQ(argument(body, 110), 265.0f / 1024.0f + 1.0f / 2048.0f);
  // This is half of a 1/1024 step and nothing more, as code 0 would give.
  EXPECT_FLOAT_EQ(argument(body, 112), 1.0f / 2048.0f);
}
