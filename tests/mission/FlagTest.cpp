// Capture flags of the dogfight example on a running server world: settings from the mission,
// capture rates, the capture itself and its events, zones, wind and animation, and the bytes of
// the placement tail and the snapshot.
#include "MissionWorld.h"

#include "interfaces/flightmodel/FlightModel.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionMessages.h"
#include "mission/Flag.h"
#include "mission/ReportedCraft.h"
#include "objects/CommandMonitor.h"
#include "platform/WinTime.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

using namespace SimulationSystem;
using namespace MissionManagerSpace;

namespace
{
// Rate of a lone unopposed craft, in staff heights per second. A world frame lasts 0.02 s in these
// tests, so such a craft moves the flag by about 0.000167 per frame and needs 120 s for the whole
// staff. Expected rates below are multiples of M: positive raises the flag for its owners,
// negative lowers it.
constexpr float M = 1.0f / 120.0f; // speed factor 1

// A craft at a position the test sets; an aircraft answers whether it is airborne.
class CCaptureCraft : public CPhysicsBody, public IAircraftReports
{
public:
  // The country goes straight into the attributes, so the craft has a side before it joins the
  // world.
  CCaptureCraft(std::int32_t gid, IObjectWorld* world, std::int32_t type, std::int16_t country, std::int32_t info)
    : CPhysicsBody(gid, 0, world, type)
    , m_iInfo(info)
  {
    getAttr().m_CountryID = country;
  }
  Vec3d getWorldPosition() const override { return m_Position; }
  Vec3f getVelocity() const override { return m_Velocity; }
  // Fixed at construction: a test that needs another kind of craft must add a new one.
  std::int32_t getInfoFlags() const override { return m_iInfo; }
  // The reading is left as the caller passed it.
  void readCraft(SCraftReading&) const override {}
  bool isAirborne() const override { return m_bAirborne; }
  void setAirborne(bool airborne) override { m_bAirborne = airborne; }
  float getTrueAltitude() const override { return 0.0f; }

  // Public so that a test can move a craft after it has joined; the zone checks that follow then
  // see the new place.
  Vec3d m_Position{0, 0, 0};
  Vec3f m_Velocity{0, 0, 0};
  bool m_bAirborne = false;

private:
  std::int32_t m_iInfo;
};

// The dogfight example with a second country of coalition 2, coalitions 3 and 4, and block
// thresholds of 0 and 1 on its first two flags (the mission reader refuses values beyond 0..1).
std::string writeFlagMission()
{
  // The path is relative, so the working directory must hold the mission data. An unreadable file
  // gives an empty text, the first search fails and SetUp stops on the empty path.
  std::ifstream in("Multiplayer/Dogfight/example.mission");
  std::stringstream text;
  text << in.rdbuf();
  std::string mission = text.str();
  // The order must follow the mission text, since each search starts where the last one matched.
  // An entry with an empty replacement is an anchor: it moves the search to a flag's name, so that
  // the next threshold found belongs to that flag and not to an earlier one.
  const std::pair<std::string, std::string> edits[] = {
    {"  Country = 201 2\n", "  Country = 201 2\n  Country = 202 2\n  Country = 301 3\n  Country = 401 4\n"},
    {"  Name = \"Flag 1\"", ""},
    {"  BlockThreshold = 0.5\n", "  BlockThreshold = 0\n"},
    {"  Name = \"Flag 2\"", ""},
    {"  BlockThreshold = 0.5\n", "  BlockThreshold = 1\n"},
  };
  std::size_t at = 0;
  for (const auto& [from, to] : edits)
  {
    at = mission.find(from, at);
    if (at == std::string::npos)
      return {};
    // Anchors are left in the text; replacing them would delete the flag's name.
    if (!to.empty())
      mission.replace(at, from.size(), to);
  }
  // The process id keeps test processes that run side by side from writing over each other's
  // mission.
  const std::string folder = ::testing::TempDir() + "kalvex_flag_" + std::to_string(getpid()) + "/";
  std::filesystem::create_directories(folder);
  // The stream is a temporary, closed at the end of this statement, so the file is complete when
  // its path is returned.
  std::ofstream(folder + "flags.mission") << mission;
  return folder + "flags.mission";
}

// Drives a real world one frame at a time. SetUp loads the edited mission and holds the frames; a
// test then places craft with add, changes a flag with command, and either asks for the rate with
// evaluate or advances with step and compares the flag events returned. Everything that touches
// the world's lists goes through paused.
class FlagTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const std::string flags = writeFlagMission();
    ASSERT_FALSE(flags.empty());
    // Takes the edited mission as its source, so the countries and thresholds above also hold in
    // the run without slots.
    const std::string path = m_bWithoutSlots ? writeSlotMission(flags.c_str(), 0) : flags;
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    ASSERT_TRUE(m_World.requestClientInit());
    // Under the base mission object, whose quorum never holds a flag back.
    const SMissionRecord record = makeRecord(path.c_str(), SNM_SERVER, false);
    ASSERT_TRUE(m_World.requestLoadMission(&record));
    m_World.requestStartMission();
    // From here the tests advance the world through step, which makes expectations about a single
    // frame's height change possible.
    holdFrames(m_World);
    m_pMission = m_World.getMission();
    ASSERT_NE(m_pMission, nullptr);
    // The example's flags are entities 116, 117 and 118.
    paused([&] {
      for (std::int32_t entity = 116; entity <= 118; ++entity)
        if (auto* flag = dynamic_cast<CFlag*>(m_pMission->findEntityObject(entity)))
          m_Flags.push_back(flag);
    });
    // Entities that are missing or not flags were skipped above, so the count is what guarantees
    // that indices 0, 1 and 2 mean entities 116, 117 and 118.
    ASSERT_EQ(m_Flags.size(), 3u);
    if (!m_bWithoutSlots)
      return;
    // Without craft slots the lobby gives way in the first frames and the script begins.
    std::int32_t state = GMS_IDLE;
    // Bounded, so a mission that never starts fails the test instead of hanging it.
    for (int i = 0; i < 10 && state != GMS_STARTED; ++i)
    {
      step();
      paused([&] { state = m_pMission->getState(); });
    }
    ASSERT_EQ(state, GMS_STARTED);
  }
  void TearDown() override
  {
    // Before the world stops, because leaving needs its thread.
    clear();
    stopMissionThread(m_World);
  }
  // Work on the world's thread between frames, where the world's lists are read.
  template <class F>
  void paused(F work)
  {
    // The work is finished when this returns: callers capture locals by reference and read them on
    // the next line.
    m_World.onThread(work);
  }
  // A craft at (dx, dy, dz) from the foot of a flag: AI-driven (info 8) or a player's (9).
  CCaptureCraft* add(const CFlag* flag, std::int16_t country, std::int32_t type = GOT_PLANE, std::int32_t info = 8,
                     Vec3d offset = {0, 0, 0})
  {
    // The low ten bits number the craft from 1 and the bit above them is set, so the first is 1025
    // and the second 1026. Numbering starts again after clear, which is why the old craft must
    // have left the world by then.
    m_Crafts.push_back(std::make_unique<CCaptureCraft>((1 << 10) | std::int32_t(m_Crafts.size() + 1), &m_World,
                                                       type, country, info));
    CCaptureCraft* craft = m_Crafts.back().get();
    const Vec3d foot = flag->getFlagPosition();
    // Set before the craft joins, so the world never sees it at the origin.
    craft->m_Position = {foot[0] + offset[0], foot[1] + offset[1], foot[2] + offset[2]};
    paused([&] { m_World.join(craft); });
    return craft;
  }
  void addMany(const CFlag* flag, std::int16_t country, int count, std::int32_t info = 8)
  {
    for (int i = 0; i < count; ++i)
      add(flag, country, GOT_PLANE, info);
  }
  void clear()
  {
    paused([&] {
      // A craft without a world slot is no longer in the world and must not leave twice.
      for (auto& craft : m_Crafts)
        if (craft->getWorldSlot() >= 0)
          m_World.leave(craft.get());
    });
    // Freed only after leaving, since the world was given plain pointers to these objects.
    m_Crafts.clear();
  }
  struct SCapture
  {
    float m_fRate;
    std::int16_t m_iCountry;
    std::int32_t m_iCoalition;
  };
  // Asks for the rate without running a frame, so the flag's height does not move between the
  // setup and the check.
  SCapture evaluate(CFlag* flag)
  {
    SCapture out{};
    paused([&] { out.m_fRate = flag->evaluateCapture(out.m_iCountry, out.m_iCoalition); });
    return out;
  }
  // Hands the command straight to the flag, past the script. The value is an integer field, so a
  // height is passed as the bits of its float. A new height can be read back at once, while the
  // event of a new country comes with the next step.
  void command(CFlag* flag, std::int32_t code, std::int32_t value)
  {
    const SMissionCommand record{0, code, value, 0};
    paused([&] { flag->onMissionCommand(0, &record); });
  }
  // One world frame; the script messages of the mission's next step: (message id, first argument).
  std::vector<std::pair<std::int32_t, std::int32_t>> step()
  {
    std::int32_t steps = 0;
    int before = 0;
    paused([&] {
      // Both counts are taken before the frame: one proves that the flags were updated, the other
      // marks where the new script messages begin.
      steps = m_Flags[0]->getUpdateCount();
      before = m_pMission->getScriptMessageCount();
    });
    stepHeldFrame(m_World);
    bool stepped = false;
    paused([&] {
      stepped = m_Flags[0]->getUpdateCount() > steps;
      // Collected in the same pause as the check, so both describe the same frame.
      if (stepped)
        collectFlagEvents(before);
    });
    EXPECT_TRUE(stepped);
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    // The swap also empties the member, so the next call does not return these events again.
    out.swap(m_Script);
    return out;
  }
  // The flag events among the script messages from index before on.
  void collectFlagEvents(int before)
  {
    for (int i = before; i < m_pMission->getScriptMessageCount(); ++i)
    {
      const SWorldMessage& message = m_pMission->getScriptMessages()[i];
      // A range test: it relies on the flag events lying between these two ids, and drops the
      // script's other messages.
      if (message.m_iMessageId >= MSPM_EVENT_FLAG_BLOCKED && message.m_iMessageId <= MSPM_FLAG_CAPTURED_BY)
        m_Script.emplace_back(message.m_iMessageId, message.m_iArg1);
    }
  }

  // Declared ahead of the world, so it is built first and destroyed last.
  CDataFolderScope m_Folder;
  TOnThreadWorld<CMissionWorld> m_World;
  CGameMission* m_pMission = nullptr;
  // Must be set in a derived constructor: SetUp reads it, and by the test body the mission is
  // already loaded.
  bool m_bWithoutSlots = false;
  // Borrowed pointers; the mission's flags are not freed by the fixture.
  std::vector<CFlag*> m_Flags;
  std::vector<std::unique_ptr<CCaptureCraft>> m_Crafts;
  std::vector<std::pair<std::int32_t, std::int32_t>> m_Script;
};
using Events = std::vector<std::pair<std::int32_t, std::int32_t>>;
} // namespace

TEST_F(FlagTest, SettingsComeFromTheMissionFlagAndTheConfiguration)
{
  const CFlag& first = *m_Flags[0];
  EXPECT_EQ(first.getObjectType(), GOT_FLAG);
  EXPECT_TRUE(first.isEnabled());
  EXPECT_EQ(first.getCountry(), 101);
  EXPECT_EQ(first.getCoalition(), 1);
  EXPECT_EQ(first.getRadius(), 600.0);
  EXPECT_EQ(first.getZoneType(), CFlag::FZT_SPHERE);
  EXPECT_FLOAT_EQ(first.getSpeedFactor(), 1.0f);
  EXPECT_FLOAT_EQ(first.getHeight(), 1.0f);
  EXPECT_EQ(first.getCapturingCoalition(), -1);
  EXPECT_EQ(first.getContactMask(), CFlag::FLAG_CONTACT_MASK);
  // Thresholds of 0 and 1 stay inside the staff.
  EXPECT_FLOAT_EQ(first.getBlockThreshold(), 0.001f);
  EXPECT_FLOAT_EQ(m_Flags[1]->getBlockThreshold(), 0.999f);
  // The third flag is untouched by the edits and keeps the example's value.
  EXPECT_FLOAT_EQ(m_Flags[2]->getBlockThreshold(), 0.5f);
  EXPECT_EQ(m_Flags[1]->getZoneType(), CFlag::FZT_CYLINDER);
  EXPECT_EQ(m_Flags[2]->getZoneType(), CFlag::FZT_GROUND);
  EXPECT_EQ(m_Flags[2]->getCountry(), 0);
  EXPECT_FLOAT_EQ(first.getPodHeight(), 35.0f);
  EXPECT_FLOAT_EQ(first.getStaffHeight(), 100.0f);
  // The animation test relies on this order when it picks the shown height by its index.
  for (int i = 0; i < CFlag::FA_COUNT; ++i)
    EXPECT_EQ(first.getArgumentIndex(CFlag::EFlagArgument(i)), i);
}

TEST_F(FlagTest, CaptureRates)
{
  CFlag* flag = m_Flags[0]; // country 101, coalition 1
  struct SCase
  {
    const char* m_sName;
    int m_iOwners;
    std::vector<std::pair<std::int16_t, int>> m_Challengers;
    std::int32_t m_iInfo;
    float m_fRate;
    std::int32_t m_iCoalition;
    std::int16_t m_iCountry;
  };
  // The AI cases fit M * (1 + 0.2 * (lead - 1)), where lead is the strongest coalition's margin
  // over the owners, or the owners' over it: 4 against 2 gives 1.2, 5 against 1 gives 1.6. For 20
  // craft the formula gives 4.8, cut to 3. Two challengers tied at the top cancel out. A zero rate
  // does not mean an empty zone; only the coalition of -1 does. The player case scales 1.6 by 6 /
  // 10, giving 0.96.
  const SCase cases[] = {
    {"nobody", 0, {}, 8, 0.0f, -1, 0},
    {"owners 2 against 4", 2, {{201, 4}}, 8, -1.2f * M, 2, 201},
    {"owners 1 against two coalitions of 3", 1, {{201, 3}, {301, 3}}, 8, 0.0f, 2, 201},
    {"owners 1 against 3 and 2", 1, {{201, 3}, {301, 2}}, 8, -1.2f * M, 2, 201},
    {"owners 5 against 1", 5, {{201, 1}}, 8, 1.6f * M, 1, 101},
    {"equal presence", 2, {{201, 2}}, 8, 0.0f, 1, 101},
    {"at most 3m", 20, {}, 8, 3.0f * M, 1, 101},
    {"at most -3m", 0, {{301, 25}}, 8, -3.0f * M, 3, 301},
    // Players: 6 of them, 2 coalitions with airfields, 5 in the dominant one.
    {"owners 5 players against 1", 5, {{201, 1}}, 9, 1.6f * M * 6.0f / (2.0f * 5.0f), 1, 101},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sName);
    addMany(flag, 101, c.m_iOwners, c.m_iInfo);
    for (const auto& [country, count] : c.m_Challengers)
      addMany(flag, country, count, c.m_iInfo);
    const SCapture got = evaluate(flag);
    EXPECT_NEAR(got.m_fRate, c.m_fRate, 1e-7f);
    EXPECT_EQ(got.m_iCoalition, c.m_iCoalition);
    EXPECT_EQ(got.m_iCountry, c.m_iCountry);
    // Without this the craft of one case would count in the next.
    clear();
  }
}

TEST_F(FlagTest, WhatCountsAsPresent)
{
  CFlag* flag = m_Flags[0];
  // Dead craft, craft beyond the sphere and bodies that are not craft count for nobody.
  add(flag, 201, GOT_PLANE, 0);
  // One metre beyond the 600 m radius, straight up, so height counts in a sphere.
  add(flag, 201, GOT_PLANE, 8, {0, 601, 0});
  add(flag, 201, GOT_BOT, 8);
  CCaptureCraft* disabled = add(flag, 201, GOT_PLANE, 8);
  paused([&] { disabled->setEnabled(false); });
  // An exact zero: even one of the four counted by mistake would give a full M.
  EXPECT_EQ(evaluate(flag).m_fRate, 0.0f);
  // A tank counts; a vehicle type counts only while the flag counts vehicles.
  add(flag, 201, GOT_TANK, 8, {0, 0, 599});
  // The four ignored craft are still there, so a rate of one M shows that the tank alone is
  // counted.
  EXPECT_NEAR(evaluate(flag).m_fRate, -M, 1e-7f);
}

TEST_F(FlagTest, LoweredToTheBottomTheFlagPassesToTheCountryWithMostCraft)
{
  CFlag* flag = m_Flags[0]; // threshold 0.001
  // Already below the threshold of 0.001, so the capture that follows comes without a blocked
  // event.
  command(flag, MSPM_CMD_BEHAVIOUR_PARAMETER, std::bit_cast<std::int32_t>(0.0f));
  EXPECT_FLOAT_EQ(flag->getHeight(), 0.00001f) << "a script height stays off the bottom";
  addMany(flag, 201, 1);
  addMany(flag, 202, 2);
  // Three craft of coalition 2 lower the flag by 1.4 * M * 0.02, about 0.00023, which is more than
  // the 0.00001 left: one frame reaches the bottom.
  Events events = step();
  EXPECT_EQ(flag->getCountry(), 202);
  EXPECT_EQ(flag->getHeight(), 0.0f);
  // The event carries the coalition, 2, and not the country, 202.
  EXPECT_EQ(events, (Events{{MSPM_FLAG_CAPTURED_BY, 2}}));
  // Now the owners raise it.
  step();
  EXPECT_GT(flag->getHeight(), 0.0f);
  EXPECT_GT(flag->getCaptureRate(), 0.0f);
  EXPECT_EQ(flag->getCapturingCoalition(), 2);
  clear();

  // Equal counts: the lower country number.
  command(flag, MSPM_CMD_BEHAVIOUR_COUNTRY, 101);
  // A country set by command is reported as a capture too, at the next step.
  EXPECT_EQ(step(), (Events{{MSPM_FLAG_CAPTURED_BY, 1}}));
  command(flag, MSPM_CMD_BEHAVIOUR_PARAMETER, std::bit_cast<std::int32_t>(0.00001f));
  // Country 202 joins first, so the result below cannot come from the order of joining.
  addMany(flag, 202, 1);
  addMany(flag, 201, 1);
  EXPECT_EQ(step(), (Events{{MSPM_FLAG_CAPTURED_BY, 2}}));
  EXPECT_EQ(flag->getCountry(), 201);
}

TEST_F(FlagTest, CrossingTheBlockThresholdReportsBlockedAndUnblocked)
{
  CFlag* flag = m_Flags[2]; // neutral, threshold 0.5, ground capture
  // Two craft against none lower it by 1.2 * M * 0.02 = 0.0002 per frame, from 0.5001 to 0.4999,
  // so the first step crosses the threshold.
  command(flag, MSPM_CMD_BEHAVIOUR_PARAMETER, std::bit_cast<std::int32_t>(0.5001f));
  addMany(flag, 101, 2);
  EXPECT_EQ(step(), (Events{{MSPM_EVENT_FLAG_BLOCKED, 0}}));
  EXPECT_NEAR(flag->getHeight(), 0.5001f - 1.2f * M * 0.02f, 1e-6f);
  EXPECT_TRUE(flag->isCaptureInProgress());
  EXPECT_EQ(step(), Events{}) << "below the threshold it sinks on without a report";
  clear();
  // The capture state is worked out in the step, so one must run after the craft have left.
  step();
  EXPECT_FALSE(flag->isCaptureInProgress()) << "nobody in the zone: the flag stands";

  CFlag* first = m_Flags[0]; // owners coalition 1, threshold 0.001
  // Starts on the threshold itself; one owner's frame lifts it to about 0.001167, which counts as
  // crossing upwards.
  command(first, MSPM_CMD_BEHAVIOUR_PARAMETER, std::bit_cast<std::int32_t>(0.001f));
  addMany(first, 101, 1);
  EXPECT_EQ(step(), (Events{{MSPM_EVENT_FLAG_UNBLOCKED, 0}}));
  EXPECT_NEAR(first->getHeight(), 0.001f + M * 0.02f, 1e-6f);
}

TEST_F(FlagTest, GroundCaptureCountsOnlyCraftOnTheGround)
{
  CFlag* flag = m_Flags[2];
  CCaptureCraft* plane = add(flag, 101, GOT_PLANE, 9, {0, 50, 100});
  plane->m_bAirborne = true;
  plane->m_Velocity = {60, 0, 0};
  CCaptureCraft* tank = add(flag, 101, GOT_TANK, 8, {100, 0, 0});
  // The limit for a vehicle is exclusive: 0.1 m/s is too fast, 0.09 m/s further down is slow
  // enough.
  tank->m_Velocity = {0, 0, 0.1f};
  paused([&] {
    EXPECT_FALSE(flag->isInZone(*plane)) << "an aircraft circling low";
    EXPECT_FALSE(flag->isInZone(*tank)) << "a vehicle at 0.1 m/s";
  });
  EXPECT_EQ(evaluate(flag).m_fRate, 0.0f);
  // The speed of 60 m/s stays, so landing alone brings the aircraft into the zone.
  plane->m_bAirborne = false;
  tank->m_Velocity = {0, 0, 0.09f};
  paused([&] {
    EXPECT_TRUE(flag->isInZone(*plane)) << "landed inside the radius, whatever its speed";
    EXPECT_TRUE(flag->isInZone(*tank));
  });
  // Still landed, but now more than 600 m away.
  plane->m_Position[0] += 601;
  paused([&] { EXPECT_FALSE(flag->isInZone(*plane)); });
}

TEST_F(FlagTest, ZonesOfSphereAndCylinder)
{
  // Each offset is below 600 on its own; only the distance, sqrt(500² + 400²) = 640, puts the
  // craft outside.
  CCaptureCraft* high = add(m_Flags[0], 201, GOT_PLANE, 8, {0, 500, 400});
  paused([&] { EXPECT_FALSE(m_Flags[0]->isInZone(*high)) << "sphere: 640 m away"; });
  high->m_Position = m_Flags[1]->getFlagPosition();
  high->m_Position[1] += 3000;
  // Exactly on the radius, which still counts as inside.
  high->m_Position[2] += 600;
  paused([&] { EXPECT_TRUE(m_Flags[1]->isInZone(*high)) << "cylinder: height does not matter"; });
}

TEST_F(FlagTest, EveryFlagToOneCountryByHand)
{
  int handed = 0;
  paused([&] { handed = CFlag::giveAllFlagsTo(m_World, 301); });
  EXPECT_EQ(handed, 3);
  for (const CFlag* flag : m_Flags)
    EXPECT_EQ(flag->getCountry(), 301);
  // One event for each flag, with the coalition of country 301.
  EXPECT_EQ(step(), (Events(3, {MSPM_FLAG_CAPTURED_BY, 3})));
}

// The mission runs (its lobby without craft slots gave way), so its script takes the server input.
namespace
{
class FlagRunningTest : public FlagTest
{
protected:
  // Runs before SetUp, which reads the flag to choose the mission and to wait for its start.
  FlagRunningTest() { m_bWithoutSlots = true; }
};
} // namespace

TEST_F(FlagRunningTest, EveryFlagToOneCountryByTheServerInput)
{
  // The second flag belongs to 201 from the start; handing all three to 301 first makes each of
  // them depend on the input.
  paused([&] { CFlag::giveAllFlagsTo(m_World, 301); });
  // The example's "capture" input: command 59 with country 201 to its three flags.
  paused([&] { m_pMission->relayServerInput("capture"); });
  auto allBlue = [&] {
    return std::all_of(m_Flags.begin(), m_Flags.end(), [](const CFlag* flag) { return flag->getCountry() == 201; });
  };
  // The script may need several frames to carry the input to the flags; the limit turns a lost
  // command into a failure.
  for (int i = 0; i < 20 && !allBlue(); ++i)
    step();
  EXPECT_TRUE(allBlue());
}

TEST_F(FlagTest, PlacementTailAndSnapshotBytes)
{
  CFlag* flag = m_Flags[1];
  command(flag, MSPM_CMD_BEHAVIOUR_PARAMETER, std::bit_cast<std::int32_t>(0.25f));
  // The last field read below starts at 37 and takes four bytes, so it ends exactly at 41.
  std::uint8_t bytes[41];
  paused([&] { flag->packSnapshot(bytes); });
  // The fields are packed without alignment, so they are copied out instead of read through a cast
  // pointer. The second argument only gives the type.
  auto read = [&](std::size_t at, auto value) {
    std::memcpy(&value, bytes + at, sizeof(value));
    return value;
  };
  EXPECT_EQ(read(0, std::int32_t()), flag->getId());
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(read(5, float()), 600.0f);
  EXPECT_EQ(read(9, float()), 0.25f);
  EXPECT_EQ(read(13, std::int16_t()), 201);
  EXPECT_EQ(read(17, std::int32_t()), 2);
  EXPECT_EQ(read(21, float()), 0.0f);
  EXPECT_EQ(read(25, std::int32_t()), -1);
  const Vec3d foot = flag->getFlagPosition();
  // The foot is sent as three floats, narrowed from the doubles of the world position.
  EXPECT_EQ(read(29, float()), 5000.0f);
  EXPECT_EQ(read(33, float()), float(foot[1]));
  EXPECT_EQ(read(37, float()), 4000.0f);

  // The placement packet: the static body's 145 bytes, then the flag's 34; another flag reads it.
  CNetPacket out;
  out.open();
  paused([&] { flag->writePlacement(&out); });
  out.close();
  ASSERT_EQ(out.size(), CStaticBody::PLACEMENT_PACKET_SIZE + 34);
  const std::uint8_t* tail = out.data() + CStaticBody::PLACEMENT_PACKET_SIZE;
  float radius = 0, height = 0, smoothing = 0;
  std::int16_t country = 0;
  std::memcpy(&radius, tail + 12, 4);
  std::memcpy(&height, tail + 16, 4);
  std::memcpy(&country, tail + 20, 2);
  std::memcpy(&smoothing, tail + 30, 4);
  EXPECT_EQ(radius, 600.0f);
  EXPECT_EQ(height, 0.25f);
  EXPECT_EQ(country, 201);
  EXPECT_EQ(smoothing, 0.05f);

  // This flag was neutral, so country 201 and the height of 0.25 can only have come from the
  // packet.
  CFlag* other = m_Flags[2];
  CNetPacket in(SNetPacketHeader{}, out.data(), std::size_t(out.size()));
  paused([&] { other->readPlacement(&in); });
  EXPECT_EQ(other->getCountry(), 201);
  EXPECT_EQ(other->getHeight(), 0.25f);
  // A cut tail changes nothing of the flag.
  CNetPacket cut(SNetPacketHeader{}, out.data(), std::size_t(out.size() - 1));
  // The cut packet still holds 0.25; a different height beforehand makes a partial read visible.
  command(other, MSPM_CMD_BEHAVIOUR_PARAMETER, std::bit_cast<std::int32_t>(0.75f));
  paused([&] { other->readPlacement(&cut); });
  EXPECT_EQ(other->getHeight(), 0.75f);
}

// The flag's heading comes from its owner's placement: one that is huge or not a number never
// stalls the step, and a non-finite one is not taken.
TEST_F(FlagTest, AHugeOrNonFiniteHeadingInAPlacementLeavesTheStepAndTheRotationSound)
{
  CNetPacket out;
  out.open();
  paused([&] { m_Flags[1]->writePlacement(&out); });
  out.close();
  CFlag* other = m_Flags[2];
  struct SCase
  {
    float m_fHeading;
    bool m_bTaken;
  };
  // A finite heading is kept as sent, however large; bringing it into range is left to the
  // rotation value.
  const SCase cases[] = {{1e30f, true},
                         {-1e30f, true},
                         {7.5f, true},
                         {std::numeric_limits<float>::infinity(), false},
                         {std::numeric_limits<float>::quiet_NaN(), false}};
  for (const SCase& c : cases)
  {
    // A fresh copy for each case, so the packets differ in the heading alone, four bytes into the
    // flag's tail.
    std::vector<std::uint8_t> bytes(out.data(), out.data() + out.size());
    std::memcpy(bytes.data() + CStaticBody::PLACEMENT_PACKET_SIZE + 4, &c.m_fHeading, 4);
    // For the last two cases this is the 7.5 taken before them. A NaN that got through would fail
    // the comparison, as it equals nothing.
    const float before = other->getHeading();
    CNetPacket in(SNetPacketHeader{}, bytes.data(), bytes.size());
    paused([&] { other->readPlacement(&in); });
    if (c.m_bTaken)
      EXPECT_EQ(other->getHeading(), c.m_fHeading);
    else
      EXPECT_EQ(other->getHeading(), before) << c.m_fHeading;
    // Returning from here is part of the test: a huge heading must not keep the frame busy. The
    // rotation must then lie within 0 and 1.
    step();
    EXPECT_GE(other->getRotationValue(), 0.0f) << c.m_fHeading;
    EXPECT_LE(other->getRotationValue(), 1.0f) << c.m_fHeading;
  }
}

TEST_F(FlagTest, WindAndAnimation)
{
  CFlag* flag = m_Flags[0]; // at the top of its staff, 35 + 100 m above its foot
  double expected[3] = {};
  paused([&] {
    const Vec3d foot = flag->getFlagPosition();
    // The pod's 35 m plus the whole staff of 100 m, because the flag's height is 1.
    const double top[3] = {foot[0], foot[1] + 135.0, foot[2]};
    TVK::CAtmosphere::instance()->getWind(top, expected);
  });
  step();
  // Points at the flag's own values, so the checks at the end read the wind of a later step
  // through it.
  const double* wind = flag->getWind();
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(wind[i], expected[i], 1e-4 * (1.0 + std::fabs(expected[i])));
  // Stops here in still air, where the heading checks below would prove nothing.
  ASSERT_GT(std::hypot(wind[0], wind[2]), 1.0) << "the example's wind blows there";
  const float heading = flag->getWindHeading();
  EXPECT_NE(heading, 0.0f) << "the flag turns towards the wind";
  // The turn is gradual, so a second step must move the heading again.
  step();
  EXPECT_NE(flag->getWindHeading(), heading);
  EXPECT_GT(flag->getElevationValue(), 0.0f);
  EXPECT_LE(flag->getElevationValue(), 0.5f);
  EXPECT_GE(flag->getRotationValue(), 0.0f);
  EXPECT_LT(flag->getRotationValue(), 1.0f);
  EXPECT_NEAR(flag->getRollValue(), 0.5f, 0.04f);
  EXPECT_GT(flag->getNaturalPhase(), 0.0f);

  // Six pairs; the shown height moves a twentieth of the way each call.
  command(flag, MSPM_CMD_BEHAVIOUR_PARAMETER, std::bit_cast<std::int32_t>(0.5f));
  CQuickVector<SAnimationVal> list;
  float shown[2] = {};
  paused([&] {
    flag->getAnimationState(list);
    shown[0] = list[3].getValue();
    // Emptied so that the size and ids checked below belong to the second call alone.
    list.clear();
    flag->getAnimationState(list);
    shown[1] = list[3].getValue();
  });
  ASSERT_EQ(list.size(), 6);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(list[i].m_iId, i);
  EXPECT_FLOAT_EQ(list[1].getValue(), 0.015f) << "texture of coalition 1";
  // The gap to the real height shrinks by 5 percent per call: a shown 0.975 would become 0.95125
  // on the way to 0.5.
  EXPECT_NEAR(shown[1] - 0.5f, (shown[0] - 0.5f) * 0.95f, 1e-6f);

  // Without the flight model's atmosphere there is no wind.
  paused([&] { TVK::CAtmosphere::closeInstance(); });
  step();
  EXPECT_EQ(wind[0], 0.0);
  EXPECT_EQ(wind[2], 0.0);
  EXPECT_EQ(flag->getWindHeading(), 0.0f);
  // The atmosphere is one shared instance, so it is put back for whatever runs after this test in
  // the same process.
  paused([&] { TVK::CAtmosphere::createInstance(); });
}
