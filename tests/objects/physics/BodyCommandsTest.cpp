/*
 * Drives the numbered commands a body keeps, sorted by id. A set stores the new value beside the
 * one before it; the dispatch pass reports that difference for flagged commands, and the sound
 * pass runs the dispatch for ids from 5000 and turns the results into calls on a recording sound
 * object. The last test follows mission commands from a body to its monitor. Each test builds its
 * own body, so no command carries over.
 */
#include "TestBody.h"
#include "objects/CommandMonitor.h"
#include "tests/support/ServiceWorld.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>

namespace
{
using namespace PhysicsTest;

TEST(BodyCommandsTest, NewCommandReturnsItsInsertPosition)
{
  CTestBody body;
  EXPECT_EQ(body.setCommandI(10, 1, 2), 0u);
  EXPECT_EQ(body.setCommandI(30, 1, 2), 1u);
  // Positions follow the id order: 20 lands between 10 and 30 at index 1, and 5 then goes in front
  // at index 0.
  EXPECT_EQ(body.setCommandI(20, 1, 2), 1u);
  EXPECT_EQ(body.setCommandI(5, 1, 2), 0u);
  EXPECT_EQ(body.getCommands().size(), 4);
  // An existing id answers its previous value; flags stay those of the insert.
  EXPECT_EQ(body.setCommandI(20, 99, 0x100), 1u);
  // The order is now 5, 10, 20, 30, so index 2 is id 20.
  EXPECT_EQ(body.getCommands().valueAt(2).m_uFlags, 2);
}

// Only the cockpit range counts; ids far below it (a script may set any) are no cockpit write.
TEST(BodyCommandsTest, CockpitWritesCountOnlyTheCockpitRange)
{
  CTestBody body;
  const struct
  {
    std::int32_t id;
    std::uint32_t counted;
  } cases[] = {{INT_MIN, 0}, {-1, 0}, {27999, 0}, {28000, 1}, {29999, 1}, {30000, 0}, {INT_MAX, 0}};
  for (const auto& c : cases)
  {
    // One body serves all cases and its counter keeps growing, so each write is measured from the
    // count just before it.
    const std::uint32_t before = body.getCockpitCommandWrites();
    body.setCommandI(c.id, 1, 0);
    EXPECT_EQ(body.getCockpitCommandWrites() - before, c.counted) << c.id;
  }
}

TEST(BodyCommandsTest, SetCommandBitsOnAbsentAndPresentIds)
{
  CTestBody body;
  body.setCommandBits(1, 0x5, 0x1, 2);
  std::int32_t value = 0;
  ASSERT_TRUE(body.getCommandRaw(1, value));
  EXPECT_EQ(value, 0x5);

  body.setCommandI(2, 0x3, 2);
  // Bit 0 stands in both masks and must end up set: 0x3 with 0x5 gives 0x7, where taking the third
  // argument's bits away last would leave 0x6. The return is the value before the call.
  EXPECT_EQ(body.setCommandBits(2, 0x5, 0x1, 2), 0x3u);
  ASSERT_TRUE(body.getCommandRaw(2, value));
  EXPECT_EQ(value, 0x7);
}

TEST(BodyCommandsTest, ChangedFlagFollowsTheLastSet)
{
  CTestBody body;
  EXPECT_FALSE(body.isCommandChanged(4));
  body.setCommandI(4, 7, 2);
  EXPECT_TRUE(body.isCommandChanged(4)); // previous 0
  // Setting 7 again makes the previous value 7 too, so the change disappears without any dispatch.
  body.setCommandI(4, 7, 2);
  EXPECT_FALSE(body.isCommandChanged(4));
}

TEST(BodyCommandsTest, ReadersOfAbsentIdsAndFloatBits)
{
  CTestBody body;
  float f = 42.0f;
  std::int32_t i = 42;
  // A failed read must leave the output alone, so callers can preload a default; 42 survives here.
  EXPECT_FALSE(body.getCommand(9, &f));
  EXPECT_EQ(f, 42.0f);
  EXPECT_FALSE(body.getCommandRaw(9, i));
  EXPECT_FALSE(body.getCommandValue(9, &i));
  EXPECT_EQ(i, 42);

  body.setCommand(9, 0.25f, 2);
  // Id 9 exists by now; the null output alone makes these reads answer false.
  EXPECT_FALSE(body.getCommand(9, nullptr));
  EXPECT_FALSE(body.getCommandValue(9, nullptr));
  ASSERT_TRUE(body.getCommand(9, &f));
  EXPECT_EQ(f, 0.25f);
  ASSERT_TRUE(body.getCommandValue(9, &i));
  // The stored bits come back unconverted: 0x3E800000 is 0.25 as an IEEE single.
  EXPECT_EQ(i, 0x3E800000);
}

TEST(BodyCommandsTest, DispatchCoversItsRangeAndFlaggedCommandsOnly)
{
  CTestBody body;
  for (std::int32_t id : {0, 4999, 5000, 9999, 10000})
    body.setCommand(id, 1.0f, ANIM_REPORT_CHANGE);
  // Id 10 lies inside the first range and has changed, so only its flags keep it out of the
  // report.
  body.setCommand(10, 1.0f, 2);

  body.dispatchCommandChanges(0);
  ASSERT_EQ(body.m_Changes.size(), 2u);
  EXPECT_EQ(body.m_Changes[0].id, 0);
  EXPECT_EQ(body.m_Changes[1].id, 4999);
  EXPECT_EQ(body.m_Changes[1].base, 0);
  EXPECT_EQ(body.m_Changes[1].value, 1.0f);
  EXPECT_EQ(body.m_Changes[1].delta, 1.0f);
  // Reporting a change also consumes it, which keeps a second pass from repeating it.
  EXPECT_FALSE(body.isCommandChanged(0));
  EXPECT_TRUE(body.isCommandChanged(10)); // not flagged: left alone

  body.m_Changes.clear();
  body.dispatchCommandChanges(5000);
  ASSERT_EQ(body.m_Changes.size(), 2u);
  EXPECT_EQ(body.m_Changes[0].id, 5000);
  EXPECT_EQ(body.m_Changes[1].id, 9999);
  EXPECT_TRUE(body.isCommandChanged(10000));

  // The delta is against the value before the last set, and nothing repeats.
  body.m_Changes.clear();
  // The flags of 0 do not replace those of the insert, so id 0 is still reported. The sets go 1,
  // 3, 4 and leave 3 as the previous value: the delta is 1, not the 3 since the last report.
  body.setCommand(0, 3.0f, 0);
  body.setCommand(0, 4.0f, 0);
  body.dispatchCommandChanges(0);
  body.dispatchCommandChanges(0);
  ASSERT_EQ(body.m_Changes.size(), 1u);
  EXPECT_EQ(body.m_Changes[0].value, 4.0f);
  EXPECT_EQ(body.m_Changes[0].delta, 1.0f);
}

TEST(BodyCommandsTest, SoundVariableThresholds)
{
  CTypedSoundManager manager;
  TestSupport::CServiceWorld world;
  world.m_pManager = &manager;
  CTestBody body(CTestBody::kGid, &world);
  CRecordingSound sound;
  body.setSound(&sound);

  struct Case
  {
    float value;
    const char* call;
  };
  // The values run in order on one body, so each is a change from the one before. The step from
  // 0.0 to 0.3 is a change too, yet makes no call.
  for (Case c : {Case{0.95f, "play 7 true"}, Case{0.8f, "play 7 false"}, Case{0.5f, "stop 7 false"},
                 Case{0.0f, "stop 7 true"}, Case{0.3f, nullptr}})
  {
    sound.m_Calls.clear();
    body.setCommand(5001, c.value, ANIM_REPORT_CHANGE);
    body.updateSoundVars(0.02f);
    if (c.call)
    {
      ASSERT_EQ(sound.m_Calls.size(), 1u) << c.value;
      EXPECT_EQ(sound.m_Calls[0], c.call);
    }
    else
      EXPECT_TRUE(sound.m_Calls.empty()) << c.value;
  }
}

TEST(BodyCommandsTest, PlainSoundVariablesAreSetEveryUpdate)
{
  CTypedSoundManager manager;
  TestSupport::CServiceWorld world;
  world.m_pManager = &manager;
  CTestBody body(CTestBody::kGid, &world);
  CRecordingSound sound;
  // The variable number is the id less 5000, so this one is variable 2.
  body.setCommand(5002, 0.25f, 2);
  body.setCommand(5000, 0.5f, 2);  // not a variable
  body.setCommand(10000, 0.5f, 2); // past the variables
  body.setCommand(5001, 0.95f, ANIM_REPORT_CHANGE);

  body.updateSoundVars(0.02f); // no sound object: nothing, not even the dispatch
  EXPECT_TRUE(body.isCommandChanged(5001));

  body.setSound(&sound);
  body.updateSoundVars(0.02f);
  body.updateSoundVars(0.02f);
  // Variable 2 is written in both updates, while the play for 5001 comes once because the first
  // dispatch consumed its change.
  std::vector<std::string> expected = {"var 2 0.250000", "play 7 true", "var 2 0.250000"};
  EXPECT_EQ(sound.m_Calls, expected);
}

// Notes whether the body was already enabled when a command arrived, which makes the order of
// enabling and passing on visible.
class CRecordingMonitor : public CCommandMonitor
{
public:
  CRecordingMonitor() : CCommandMonitor(77, nullptr, GOT_NONE) {}
  void onMissionCommand(std::int32_t code, const SMissionCommand* record) override
  {
    m_Codes.push_back(code);
    // The monitored body is used unchecked, so setMonitoredBody must come before the first
    // command.
    m_BodyEnabled.push_back(getMonitoredBody()->isEnabled());
  }
  std::vector<std::int32_t> m_Codes;
  std::vector<bool> m_BodyEnabled;
};

TEST(BodyCommandsTest, MissionCommandsEnableBeforeTheMonitorSeesThem)
{
  CTestBody body;
  CRecordingMonitor monitor;
  // The two directions are set separately: the monitor reads its body while recording, and the
  // body needs the monitor to pass commands on.
  monitor.setMonitoredBody(&body);
  body.setCommandMonitor(&monitor);
  body.setEnabled(false);

  // The body is disabled and there is no record that could enable it, so code 3 never reaches the
  // monitor.
  body.onMissionCommand(3, nullptr);
  // Command 37 enables the body and 38 disables it.
  SMissionCommand enable{1, 37};
  body.onMissionCommand(4, &enable);
  EXPECT_TRUE(body.isEnabled());
  EXPECT_TRUE(monitor.isEnabled()); // an owner passes its state on
  SMissionCommand disable{1, 38};
  body.onMissionCommand(5, &disable); // disabled now: the monitor is not asked
  EXPECT_FALSE(body.isEnabled());
  // Command 12 does not enable, so the body stays disabled and code 6 is not passed on either.
  SMissionCommand other{1, 12};
  body.onMissionCommand(6, &other);
  EXPECT_EQ(monitor.m_Codes, std::vector<std::int32_t>{4});
  EXPECT_EQ(monitor.m_BodyEnabled, std::vector<bool>{true});

  // Removal takes effect only for the monitor actually attached; another one leaves the link as it
  // is.
  CRecordingMonitor stranger;
  body.removeCommandMonitor(&stranger);
  EXPECT_EQ(body.getCommandMonitor(), &monitor);
  body.removeCommandMonitor(&monitor);
  EXPECT_EQ(body.getCommandMonitor(), nullptr);
}
} // namespace
