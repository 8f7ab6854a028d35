// The cockpit arguments an aircraft this server flies publishes with its animation state: the
// smoothed controls, the draw arguments copied into cockpit groups, the mission clock, the
// bomb-door lamp; and the damage-state latches published as command bytes once they settle.
#include "tests/aircraft/object/PlaneWorld.h"

#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/net/NetPacket.h"
#include "mission/GameMission.h"
#include "objects/ArgumentWord.h"

#include <cmath>

namespace PlaneTest
{
namespace
{
constexpr const char* METHOD = "SimulationSystem::CPlane::getAnimationState";

class PlaneCockpitAnimationTest : public PlaneWorldTest
{
protected:
  // The bundled aircraft of the file with its flight model, or the fighter with further lines.
  CPlane* flown(const std::string& file = "fighter_a.txt")
  {
    CPlane* made = make(file);
    return made && made->initTVK() ? made : nullptr;
  }
  CPlane* flownWith(const std::string& lines)
  {
    CPlane* made = plane(fighter(lines));
    return made && made->initTVK() ? made : nullptr;
  }
  // The bundled fighter's data flown as the type.
  CPlane* flownAsType(int type, const std::string& lines = "")
  {
    CPlane* made = plane("class_name = CPlane\nplane_class = \"t" + std::to_string(type) +
                         "\"\ncollisionbody = \"collision/fighter_a.col\"\n" + lines);
    return made && made->initTVK() ? made : nullptr;
  }

  void animate(CPlane& plane, int steps = 1)
  {
    for (int i = 0; i < steps; ++i)
    {
      m_List.clear();
      plane.getAnimationState(m_List);
    }
  }

  // Slot of a cockpit group as published: 8 bits below group 1000, 16 bits from it; −1 unwritten.
  static std::int32_t slot(const CPlane& plane, std::int32_t group, int part)
  {
    std::int32_t word = 0;
    if (!plane.getCommandRaw(CControlled::COCKPIT_COMMAND_BASE + group, word))
      return -1;
    return group < 1000 ? (std::uint32_t(word) >> (8 * part)) & 0xFF : (std::uint32_t(word) >> (16 * part)) & 0xFFFF;
  }
  static std::int32_t byteOf(const CPlane& plane, std::int32_t command, int byte)
  {
    std::int32_t word = 0;
    if (!plane.getCommandRaw(command, word))
      return -1;
    return (std::uint32_t(word) >> (8 * byte)) & 0xFF;
  }

  int assertReports()
  {
    int count = 0;
    for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
      if (report.m_sMethod == METHOD && report.m_sText == "ASSERTE!" && report.m_iLevel == 2)
        ++count;
    TVK::CDebugInfo::clearReports();
    return count;
  }

  CQuickVector<SAnimationVal> m_List;
};

TEST_F(PlaneCockpitAnimationTest, TheStickFollowsInTwoStagesAtTheRateOfTheSmoothingFactor)
{
  struct SCase
  {
    const char* m_sFactor;
    double m_Steps[2];
  };
  // Full stick pitch shows as 1 at once without lag; at 0.1 s each stage goes a fifth of the way.
  const SCase cases[] = {
    {"0", {1.0, 1.0}},
    {"0.02", {1.0, 1.0}},
    {"0.1", {0.2 * 0.2, 0.04 + (0.36 - 0.04) * 0.2}},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sFactor);
    CPlane* made = flownWith(std::string("SmoothControlFactor = ") + c.m_sFactor + "\n");
    ASSERT_NE(made, nullptr);
    TVK::CControlSystem* controls = made->getAeroplane()->getPointerToControlSystem();
    controls->setChannelPosition(TVK::CHANNEL_PITCH, 1.0);
    controls->setChannelPosition(TVK::CHANNEL_YAW, 1.0);
    controls->setChannelPosition(TVK::CHANNEL_ROLL, -1.0);
    for (double expected : c.m_Steps)
    {
      animate(*made);
      EXPECT_NEAR(slot(*made, 1000, 0) / 65535.0, expected, 1.0e-4);
      EXPECT_NEAR(slot(*made, 0, 0), expected * 255.0, 0.5001) << "pedals";
      EXPECT_EQ(slot(*made, 1000, 1), 0) << "full left roll";
    }
  }
}

TEST_F(PlaneCockpitAnimationTest, DrawArgumentsLandInTheirCockpitSlots)
{
  CPlane* made = flown("twin_a.txt");
  ASSERT_NE(made, nullptr);
  struct SCase
  {
    int m_iArg;
    std::int32_t m_iGroup;
    int m_iSlot;
  };
  // One of each family: fixed tables, both engines' gauges and controls, the clock's dials, the
  // groups after the guns and the WWII side of 490.
  const SCase cases[] = {
    {436, 0, 1},     {425, 10, 3},    {736, 23, 1},     {1111, 100, 1},   {1287, 119, 0},   {1030, 105, 3},
    {3102, 1200, 0}, {3291, 1212, 1}, {3128, 200, 3},   {2362, 354, 3},   {2574, 356, 0},   {8514, 400, 3},
    {8520, 399, 1},  {8551, 1400, 1}, {8232, 1402, 1},  {4510, 430, 2},   {4328, 433, 0},   {22072, 500, 2},
    {7007, 851, 3},  {9090, 670, 2},  {9020, 479, 0},   {2364, 456, 3},   {9523, 485, 3},   {9060, 490, 0},
  };
  for (int i = 0; i < int(std::size(cases)); ++i)
    ASSERT_EQ(made->getAeroplane()->setDrawArgument(cases[i].m_iArg, float(i + 1) / 255.0f), 0);
  animate(*made);
  for (int i = 0; i < int(std::size(cases)); ++i)
  {
    const SCase& c = cases[i];
    SCOPED_TRACE(c.m_iArg);
    const std::int32_t expected = c.m_iGroup < 1000 ? i + 1 : std::int32_t((i + 1) / 255.0f * 65535.0f + 0.5f);
    EXPECT_EQ(slot(*made, c.m_iGroup, c.m_iSlot), expected);
  }
  // The engine levers without controller show 0; a third engine the twin lacks is not written.
  EXPECT_EQ(slot(*made, 108, 0), 0);
  EXPECT_EQ(slot(*made, 108, 1), 0);
  EXPECT_EQ(slot(*made, 120, 0), -1);
}

// The mission load makes the world's mission object.
class PlaneCockpitClockTest : public PlaneCockpitAnimationTest
{
protected:
  void SetUp() override
  {
    PlaneCockpitAnimationTest::SetUp();
    write("LuaScripts/WorldObjects/GameMission.txt", "class_name = CGameMission\n");
    load();
  }
};

TEST_F(PlaneCockpitClockTest, TheClockShowsTheMissionsTimeOfDay)
{
  ASSERT_EQ(registerFighterTypes({1, 2, 100}), 3);
  ASSERT_NE(m_World.getMission(), nullptr);
  m_World.getMission()->setTimeOfDay(13, 30, 15.0f);
  const double hour = (13.0 + 30.25 / 60.0) / 12.0 - 1.0, minute = 30.25 / 60.0;
  struct SCase
  {
    int m_iType;
    std::int32_t m_iSecondHand;
  };
  // Type 2 draws its own second hand, type 100 none; the others tick in quarter seconds.
  const SCase cases[] = {{1, 16384}, {2, std::int32_t(0.75f * 65535.0f + 0.5f)}, {100, -1}};
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_iType);
    CPlane* made = flownAsType(c.m_iType);
    ASSERT_NE(made, nullptr);
    made->getAeroplane()->setDrawArgument(8513, 0.75f);
    animate(*made);
    EXPECT_EQ(slot(*made, 400, 0), std::int32_t(float(hour) * 255.0f + 0.5f));
    EXPECT_EQ(slot(*made, 400, 1), std::int32_t(float(minute) * 255.0f + 0.5f));
    EXPECT_EQ(slot(*made, 1400, 0), c.m_iSecondHand == -1 ? 0 : c.m_iSecondHand);
  }
  // With the mission the clock reports nothing.
  CPlane* fighter = flownAsType(1);
  ASSERT_NE(fighter, nullptr);
  TVK::CDebugInfo::clearReports();
  animate(*fighter);
  EXPECT_EQ(assertReports(), 0);
  EXPECT_NEAR(hour, 0.1253472, 1.0e-7);
  EXPECT_NEAR(minute, 0.5041667, 1.0e-7);
}

TEST_F(PlaneCockpitAnimationTest, WithoutAMissionTheHandsStandAtZeroAndItIsReported)
{
  ASSERT_EQ(m_World.getMission(), nullptr);
  CPlane* made = flown();
  ASSERT_NE(made, nullptr);
  TVK::CDebugInfo::clearReports();
  animate(*made);
  EXPECT_EQ(slot(*made, 400, 0), 0);
  EXPECT_EQ(slot(*made, 400, 1), 0);
  EXPECT_EQ(slot(*made, 1400, 0), 0);
  EXPECT_EQ(assertReports(), 1);
}

TEST_F(PlaneCockpitAnimationTest, TheBombDoorLampAndControlFollowTheDoorsOrTheDrawArguments)
{
  ASSERT_EQ(registerFighterTypes({1, 2, 7}), 3);
  const std::string doors = "BombDoorPeriod0 = 2, 3, 2, 1\n";
  struct SCase
  {
    const char* m_sName;
    int m_iType;
    std::string m_sLines;
    std::int32_t m_iLamp;
    std::int32_t m_iControl;
  };
  // A listed type's lamp reads the first door's timer: 0 while it has not run, −1 without doors.
  const SCase cases[] = {
    {"listed type with a door", 2, doors, 102, 0},
    {"listed type without doors", 2, "", 204, 0},
    {"other type", 1, doors, 10, 0},
    {"type with its own door control", 7, doors, 10, 20},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sName);
    CPlane* made = flownAsType(c.m_iType, c.m_sLines);
    ASSERT_NE(made, nullptr);
    made->getAeroplane()->setDrawArgument(9041, 10.0f / 255.0f);
    made->getAeroplane()->setDrawArgument(9061, 20.0f / 255.0f);
    animate(*made);
    EXPECT_EQ(slot(*made, 454, 3), c.m_iLamp);
    EXPECT_EQ(slot(*made, 490, 1), c.m_iControl);
  }
}

TEST_F(PlaneCockpitAnimationTest, ADamageArgumentIsPublishedOneStepAfterItSettlesAndAMovingOneNever)
{
  CPlane* made = flown();
  ASSERT_NE(made, nullptr);
  TVK::CAeroplane* aeroplane = made->getAeroplane();
  aeroplane->setDrawArgument(12600, 0.5f);
  aeroplane->setDrawArgument(13300, 0.2f);
  aeroplane->setDrawArgument(13112, 0.25f);
  for (int step = 0; step < 4; ++step)
  {
    SCOPED_TRACE(step);
    aeroplane->setDrawArgument(12601, 0.1f * float(step + 1));
    animate(*made);
    // The first value only fills the latch (which starts at −1); the second, unchanged, goes out.
    EXPECT_EQ(byteOf(*made, 2040, 0), step == 0 ? -1 : 128);
    EXPECT_EQ(byteOf(*made, 2040, 1), step == 0 ? -1 : 0) << "moving every step";
    EXPECT_EQ(byteOf(*made, 2035, 0), step == 0 ? -1 : 51);
    EXPECT_EQ(byteOf(*made, 2037, 2), step == 0 ? -1 : 64);
  }
  // A value that changes again waits a step before its byte follows.
  aeroplane->setDrawArgument(12600, 1.0f);
  animate(*made);
  EXPECT_EQ(byteOf(*made, 2040, 0), 128);
  animate(*made);
  EXPECT_EQ(byteOf(*made, 2040, 0), 255);
}

// Arguments the flight model first writes after the aircraft's first steps land on new pages of
// its store (which may move the values): the cockpit groups and the latches follow them.
TEST_F(PlaneCockpitAnimationTest, ArgumentsFirstWrittenAfterTheFirstStepsFollowIntoTheirSlotsAndLatches)
{
  CPlane* made = flown("twin_a.txt");
  ASSERT_NE(made, nullptr);
  TVK::CAeroplane* aeroplane = made->getAeroplane();
  animate(*made, 2);
  EXPECT_EQ(slot(*made, 500, 2), 0);
  EXPECT_EQ(slot(*made, 485, 3), 0);
  const std::uint64_t layout = aeroplane->getDrawArguments().getLayout();
  // Group 500 in the first pass, 1212 among the second engine's controls, 485 in the second pass,
  // and a range latch.
  aeroplane->setDrawArgument(22072, 0.2f);
  aeroplane->setDrawArgument(3291, 0.6f);
  aeroplane->setDrawArgument(9523, 0.4f);
  aeroplane->setDrawArgument(12860, 0.6f);
  EXPECT_NE(aeroplane->getDrawArguments().getLayout(), layout) << "no new page: the case shows nothing";
  animate(*made, 2);
  EXPECT_EQ(slot(*made, 500, 2), 51);
  EXPECT_EQ(slot(*made, 1212, 1), std::int32_t(0.6f * 65535.0f + 0.5f));
  EXPECT_EQ(slot(*made, 485, 3), 102);
  EXPECT_EQ(byteOf(*made, 2042, 0), 153);
  // And a value changed in place is read the next step.
  aeroplane->setDrawArgument(9523, 1.0f);
  animate(*made);
  EXPECT_EQ(slot(*made, 485, 3), 255);
}

// Commands made between two steps grow the map, which moves its entries (the sanitizer's allocator
// always does): the cockpit groups and the latches' words are written into their own commands still,
// none of the new ones is touched.
TEST_F(PlaneCockpitAnimationTest, CommandsMadeBetweenStepsLeaveEveryGroupInItsOwnCommand)
{
  CPlane* made = flown("twin_a.txt");
  ASSERT_NE(made, nullptr);
  TVK::CAeroplane* aeroplane = made->getAeroplane();
  aeroplane->setDrawArgument(12600, 0.5f);
  animate(*made, 2);
  ASSERT_EQ(byteOf(*made, 2040, 0), 128);
  constexpr std::int32_t FIRST_NEW = 40000;
  constexpr int NEW_COMMANDS = 200;
  for (int k = 0; k < NEW_COMMANDS; ++k)
    made->setCommandI(FIRST_NEW + k, 7, 0);
  // A fixed table, the second engine's controls, the loose groups and a group written alone.
  aeroplane->setDrawArgument(436, 0.2f);
  aeroplane->setDrawArgument(3291, 0.6f);
  aeroplane->setDrawArgument(9523, 0.4f);
  aeroplane->setDrawArgument(4510, 1.0f);
  // A latch that settles again, after a step to change.
  aeroplane->setDrawArgument(12600, 1.0f);
  animate(*made);
  EXPECT_EQ(slot(*made, 0, 1), 51);
  EXPECT_EQ(slot(*made, 1212, 1), std::int32_t(0.6f * 65535.0f + 0.5f));
  EXPECT_EQ(slot(*made, 485, 3), 102);
  EXPECT_EQ(slot(*made, 430, 2), 255);
  animate(*made);
  EXPECT_EQ(byteOf(*made, 2040, 0), 255);
  const CPhysicsBody::CCommandMap& commands = made->getCommands();
  for (int k = 0; k < NEW_COMMANDS; ++k)
  {
    const int at = commands.find(FIRST_NEW + k);
    ASSERT_GE(at, 0);
    EXPECT_EQ(commands.valueAt(at).m_uValue, 7u) << FIRST_NEW + k;
    EXPECT_EQ(commands.valueAt(at).m_uPrevValue, 0u) << FIRST_NEW + k;
  }
}

// A slot whose argument is never written stays cleared: set between steps, or received from the
// network, it is cleared again at the next step, its previous value the one set.
TEST_F(PlaneCockpitAnimationTest, AClearedSlotSetOrReceivedBetweenStepsIsClearedAgain)
{
  CPlane* made = flown("twin_a.txt");
  ASSERT_NE(made, nullptr);
  const TVK::CDrawArguments& store = made->getAeroplane()->getDrawArguments();
  ASSERT_EQ(store.place(7050), store.place(TVK::CDrawArguments::MAX_ID)) << "group 860 shows a written argument";
  static constexpr std::int32_t COMMAND = CControlled::COCKPIT_COMMAND_BASE + 860;
  const auto previous = [made] {
    const CPhysicsBody::CCommandMap& commands = made->getCommands();
    const int at = commands.find(COMMAND);
    return at < 0 ? ~0u : commands.valueAt(at).m_uPrevValue;
  };
  // Past the first steps, which still make commands.
  animate(*made, 10);
  EXPECT_EQ(slot(*made, 860, 0), 0);
  made->setCockpitArg(860, 0, 1.0f);
  animate(*made);
  EXPECT_EQ(slot(*made, 860, 0), 0);
  EXPECT_EQ(previous(), 0xFFu);
  animate(*made, 2);
  CNetPacket packet(SNetPacketHeader{});
  packet.open();
  const std::uint16_t id = COMMAND;
  const std::uint32_t value = 0x80;
  packet.add(sizeof id, &id);
  packet.add(sizeof value, &value);
  packet.close();
  packet.rewind();
  made->onCommandPacket(&packet);
  EXPECT_EQ(slot(*made, 860, 0), 0x80);
  animate(*made);
  EXPECT_EQ(slot(*made, 860, 0), 0);
  EXPECT_EQ(previous(), 0x80u);
}

// A group's four byte slots are limited and rounded as one slot written alone is.
TEST_F(PlaneCockpitAnimationTest, AGroupsByteSlotsRoundAsASingleSlotDoes)
{
  CPlane* made = flown("twin_a.txt");
  ASSERT_NE(made, nullptr);
  const float rows[][4] = {
    {-0.5f, -0.0f, 1.5f, 1.0f},
    {0.5f / 255.0f, 1.5f / 255.0f, 0.998f, 0.001f},
    {std::nextafter(0.5f / 255.0f, 0.0f), 0.25f, 0.75f, std::nextafter(1.0f, 0.0f)},
  };
  for (const auto& row : rows)
  {
    for (int k = 0; k < 4; ++k)
      ASSERT_EQ(made->getAeroplane()->setDrawArgument(7000 + k, row[k]), 0);
    animate(*made);
    std::uint32_t expected = 0;
    for (int k = 0; k < 4; ++k)
      expected = withCockpitSlot(expected, 850, k, row[k]);
    std::int32_t word = 0;
    ASSERT_TRUE(made->getCommandRaw(CControlled::COCKPIT_COMMAND_BASE + 850, word));
    EXPECT_EQ(std::uint32_t(word), expected) << row[0] << " " << row[1] << " " << row[2] << " " << row[3];
  }
}

TEST_F(PlaneCockpitAnimationTest, AWWIAircraftReadsOneArgumentForEveryEntryOfAGroupOf2042)
{
  CPlane* made = flown("biplane_a.txt");
  ASSERT_NE(made, nullptr);
  made->getAeroplane()->setDrawArgument(12810, 0.2f);
  made->getAeroplane()->setDrawArgument(12811, 0.6f);
  made->getAeroplane()->setDrawArgument(12861, 1.0f);
  animate(*made, 2);
  EXPECT_EQ(byteOf(*made, 2042, 0), 51);
  EXPECT_EQ(byteOf(*made, 2042, 1), 51);
  EXPECT_EQ(byteOf(*made, 2042, 2), 153);
  EXPECT_EQ(byteOf(*made, 2042, 3), 153);
}
} // namespace
} // namespace PlaneTest
