// The AI pilot on the AI test world: its configuration from the data tree, the faults it logs,
// the gain schedule, the formation geometry, the group queries and the terrain view.
#include "ai/aircraft/pilot/PlaneAI.h"
#include "ai/aircraft/pilot/PlaneAIConfigStore.h"
#include "ai/aircraft/pilot/PlaneAIVision.h"
#include "ai/aircraft/pilot/PendingTasks.h"
#include "ai/aircraft/pilot/PlaneSchedule.h"
#include "crew/bot/Bot.h"
#include "interfaces/core/Error.h"
#include "tests/ai/support/AIWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace AITest
{
namespace
{
using namespace AI;
namespace fs = std::filesystem;

class PlaneAITest : public AIWorldTest
{
protected:
  static constexpr const char* PILOT = "LuaScripts/WorldObjects/Pilot.txt";
  static constexpr const char* CONTROLLER = "LuaScripts/WorldObjects/PilotAI.txt";

  void SetUp() override
  {
    AIWorldTest::SetUp();
    m_World.m_bSteppedLookups = true;
    for (const char* file : {"CPlaneAI", "CAeroplane", "fighter_a", "bomber_a", "twin_a", "biplane_a", "drone_a"})
      fs::copy_file(m_Source / "LuaScripts/AI" / (std::string(file) + ".txt"),
                    m_Root / "LuaScripts/AI" / (std::string(file) + ".txt"), fs::copy_options::overwrite_existing);
    write(CONTROLLER, "class_name = CPlaneAI\ncontrolledtype = GOT_PLANE\nartificial = true\n");
    write(PILOT, std::string("class_name = CBot\ncontroller = ") + CONTROLLER + "\n[attach 0]\n[end]\n");
    CGlobalError::ms_pErr->setSink([this](const std::string&, const std::string& text) { m_Faults.push_back(text); });
    load();
  }
  void TearDown() override
  {
    CGlobalError::ms_pErr->setSink({});
    AIWorldTest::TearDown();
  }

  CPlaneAI* seat(CPlane* plane)
  {
    SObjectAttr attr;
    auto* bot = dynamic_cast<CBot*>(m_World.createObject(PILOT, 0, &attr));
    if (!bot || !plane || !plane->attachChild(bot, 0))
      return nullptr;
    auto* pilot = dynamic_cast<CPlaneAI*>(bot->getCurrentController());
    if (pilot)
      pilot->setActiveType(GOT_PLANE);
    return pilot;
  }
  // The bundled fighter (with its crew sites) in level flight, or at rest for speed 0, its pilot
  // seated.
  CPlaneAI* flying(double altitude, float speed, float heading = 0.0f, double x = 0.0, double z = 0.0)
  {
    std::ifstream in(m_Root / PLANES / "fighter_a.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string bundled = "InitialSpeedInAir = 350";
    EXPECT_NE(text.find(bundled), std::string::npos);
    text.replace(text.find(bundled), bundled.size(), "InitialSpeedInAir = " + std::to_string(speed));
    CPlane* made = plane(text);
    if (!made || !made->initTVK())
      return nullptr;
    // Speed 0: standing on the ground.
    made->setStartMode(speed > 0.0f ? 0 : 1);
    made->setMissionAngles(0.0f, -heading * 0.017453292f, 0.0f);
    made->setPosition(x, altitude, z);
    m_Planes.push_back(made);
    CPlaneAI* pilot = seat(made);
    EXPECT_NE(pilot, nullptr);
    EXPECT_NE(pilot ? pilot->getAircraft() : nullptr, nullptr);
    return pilot;
  }
  std::string fileText(const std::string& name)
  {
    std::ifstream in(m_Root / "LuaScripts/AI" / (name + ".txt"));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // A type file of that text, loaded at the skill; the faults it gave.
  std::vector<std::string> loadType(const std::string& text, SPlaneTypeAIConfig& config, int skill = 4)
  {
    write("LuaScripts/AI/test_a.txt", text);
    CCFGPool::inst()->free();
    std::vector<std::string> faults;
    config.load("test_a", skill, [&faults](const std::string& line) { faults.push_back(line); });
    return faults;
  }
  // The fighter's file with one block's text replaced.
  std::string fighterWith(const std::string& from, const std::string& to)
  {
    std::string text = fileText("fighter_a");
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  }

  std::vector<std::string> m_Faults;
};

TEST_F(PlaneAITest, TheShippedDataLoadsEveryTypeWithoutAFault)
{
  for (const char* type : {"fighter_a", "bomber_a", "twin_a", "biplane_a", "drone_a"})
    for (int skill = 1; skill <= 4; ++skill)
    {
      SPlaneTypeAIConfig config;
      std::vector<std::string> faults;
      config.load(type, skill, [&faults](const std::string& line) { faults.push_back(line); });
      EXPECT_TRUE(faults.empty()) << type << " " << skill << ": " << (faults.empty() ? "" : faults[0]);
      EXPECT_GT(config.m_fMaxSpeed, 0.0f) << type;
      EXPECT_EQ(config.m_AdaptRoll.size(), 2.0f) << type;
    }
  CPlaneAI* pilot = flying(1000.0, 300.0f);
  ASSERT_NE(pilot, nullptr);
  const SPlaneTypeAIConfig* config = pilot->getTypeConfig();
  ASSERT_NE(config, nullptr);
  EXPECT_FLOAT_EQ(config->m_fMinCruiseCAS, 380.0f);
  // The taxiing defaults follow the landing speeds.
  EXPECT_FLOAT_EQ(config->m_fTaxiingPIDSpeed, config->m_fTakeOffCAS + 10.0f);
  EXPECT_FLOAT_EQ(config->m_fSwitch_2_TaxiingPIDSpeed, config->m_fLandingTouchDownCAS - 20.0f);
  EXPECT_FLOAT_EQ(pilot->getParams().m_fStandByRadius, 1000.0f);
  EXPECT_TRUE(m_Faults.empty()) << m_Faults.front();
}

TEST_F(PlaneAITest, SkillBytesChooseTheirBlocks)
{
  EXPECT_EQ(SPlaneTypeAIConfig::skillLevel(0), 4);
  EXPECT_EQ(SPlaneTypeAIConfig::skillLevel(7), 4);
  EXPECT_EQ(SPlaneTypeAIConfig::skillLevel(-3), 1);
  EXPECT_EQ(SPlaneTypeAIConfig::skillLevel(2), 2);
  const struct
  {
    int m_nSkill;
    float m_fTimeout;
    std::int32_t m_nHitRate;
  } cases[] = {{1, 1.5f, 1}, {2, 1.2f, 1}, {3, 1.0f, 2}, {4, 0.8f, 3}};
  for (const auto& c : cases)
  {
    SPlaneTypeAIConfig config;
    config.load("fighter_a", c.m_nSkill, [](const std::string&) {});
    EXPECT_FLOAT_EQ(config.m_fSituationTimeout, c.m_fTimeout) << c.m_nSkill;
    EXPECT_EQ(config.m_nHitRateToDodge, c.m_nHitRate) << c.m_nSkill;
    EXPECT_FLOAT_EQ(config.m_fMaxFireDistance, 250.0f + 50.0f * c.m_nSkill) << c.m_nSkill;
  }
}

TEST_F(PlaneAITest, ValuesAreBoundedAsTheirKeysSay)
{
  std::string ids = "Salvo2WeaponSet =";
  for (int i = 0; i < 200; ++i)
    ids += (i ? ", " : " ") + std::to_string(i);
  const struct
  {
    const char* m_sFrom;
    std::string m_sTo;
    float SPlaneTypeAIConfig::*m_pField;
    float m_fExpected;
  } floats[] = {
    {"SpiralAttackApproach = false\n", "SpiralAttackApproach = false\nShallowDiveAngle = 5\n",
     &SPlaneTypeAIConfig::m_fShallowDiveAngle, 10.0f},
    {"SpiralAttackApproach = false\n", "SpiralAttackApproach = false\nShallowDiveAngle = 95\n",
     &SPlaneTypeAIConfig::m_fShallowDiveAngle, 80.0f},
  };
  for (const auto& c : floats)
  {
    SPlaneTypeAIConfig config;
    loadType(fighterWith(c.m_sFrom, c.m_sTo), config);
    EXPECT_FLOAT_EQ(config.*c.m_pField, c.m_fExpected);
  }
  SPlaneTypeAIConfig config;
  loadType(fighterWith("FlapsPosQuantity = 0", "FlapsPosQuantity = 1"), config);
  EXPECT_EQ(config.m_nFlapsPosQuantity, 2);
  loadType(fighterWith("SpiralAttackApproach = false\n", "SpiralAttackApproach = false\n" + ids +
                                                          "\nSalvo4WeaponSet = 3, 4, -1, 5\n"),
           config);
  EXPECT_EQ(config.weaponSet(EWeaponSet::SALVO_2).m_nCount, 127);
  EXPECT_EQ(config.weaponSet(EWeaponSet::SALVO_2).m_Ids[126], 126);
  EXPECT_EQ(config.weaponSet(EWeaponSet::SALVO_4).m_nCount, 2);
  EXPECT_TRUE(config.weaponSet(EWeaponSet::SALVO_4).contains(4));
  EXPECT_FALSE(config.weaponSet(EWeaponSet::SALVO_4).contains(5));
}

TEST_F(PlaneAITest, GainTablesKeepTheFirstOfACasAndStopAtAGap)
{
  SPlaneTypeAIConfig config;
  // A third block numbered 3 is past the gap; a second block at the first one's CAS is dropped.
  std::string text = fighterWith("[adapt_pid_1]\nCAS = 679", "[adapt_pid_1]\nCAS = 190");
  text += "[adapt_pid_3]\nCAS = 500\nRoll = 1, 1, 1, 1\nPitch = 1, 1, 1, 1\nPitchVy = 1, 1, 1, 1\nYaw = 1, 1, 1, 1\n"
          "Speed = 1, 1, 1, 1\n[end]\n";
  EXPECT_TRUE(loadType(text, config).empty());
  EXPECT_EQ(config.m_AdaptRoll.size(), 1.0f);
  EXPECT_FLOAT_EQ(config.m_AdaptRoll.interpolate(190.0f)[0], 30.0f);
  // One block: the flight gains stay zero, and the load says so.
  const std::vector<std::string> faults =
    loadType(fighterWith("[adapt_pid_1]", "[unused_1]"), config);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0], "fewer than two adapt_pid entries for test_a: flight gains are zero");
}

TEST_F(PlaneAITest, FaultTextsAreExact)
{
  const struct
  {
    const char* m_sFrom;
    const char* m_sTo;
    const char* m_sFault;
  } cases[] = {
    {"[pid_taxiing]", "[pid]", "Not used block \"pid\" in test_a"},
    {"[approach]", "[unused]", "Block \"approach\" is missing in test_a"},
    {"[ace]", "[unused]", "Block \"[dogfight[ace]]\" is missing in test_a"},
    {"WheelBrakes = 1, 0, 0\n", "", "WheelBrakes taxiing PID info is missing in test_a"},
    {"PitchVy = 7.5, 7.5, 3, 0.5\n", "", "Pitch Vy taxiing PID info is missing in test_a"},
    {"MaxSpeed = 679\n", "", "Key \"MaxSpeed\" is missing in block \"performance\" of test_a"},
  };
  for (const auto& c : cases)
  {
    SPlaneTypeAIConfig config;
    const std::vector<std::string> faults = loadType(fighterWith(c.m_sFrom, c.m_sTo), config);
    EXPECT_NE(std::find(faults.begin(), faults.end(), c.m_sFault), faults.end()) << c.m_sFault;
  }
  SPlaneTypeAIConfig config;
  config.load("nothing_a", 4, [this](const std::string& line) { m_Faults.push_back(line); });
  EXPECT_EQ(m_Faults.back(), "Missing configuration file: nothing_a");
}

TEST_F(PlaneAITest, ABrokenTypeFileIsReportedOncePerMission)
{
  write("LuaScripts/AI/fighter_a.txt", fighterWith("[pid_taxiing]", "[unused_taxiing]"));
  CCFGPool::inst()->free();
  for (int i = 0; i < 2; ++i)
  {
    CPlaneAI* pilot = flying(1000.0, 300.0f, 0.0f, 100.0 * i);
    ASSERT_NE(pilot, nullptr);
    ASSERT_NE(pilot->getTypeConfig(), nullptr);
    EXPECT_FLOAT_EQ(pilot->getTypeConfig()->m_RollGains[1].m_fP, 0.0f);
  }
  EXPECT_EQ(m_Faults, std::vector<std::string>{"Block \"pid_taxiing\" is missing in fighter_a"});
}

TEST_F(PlaneAITest, GainsSwitchAtTheirThresholdsAndFollowTheTables)
{
  SPlaneTypeAIConfig config;
  config.load("fighter_a", 4, [](const std::string&) {});
  CPlaneAIGains gains;
  gains.m_nGainSet = 1;
  // Accelerating on the runway: flight gains once CAS and the speed error pass TaxiingPIDSpeed.
  float switched = -1.0f;
  for (float cas = 0.0f; cas < 400.0f && switched < 0.0f; cas += 1.0f)
  {
    gains.m_Speed.update(cas, 0.02f);
    gains.schedule(config, cas, 0.0f, false, false);
    if (gains.m_nGainSet == 0)
      switched = cas;
  }
  EXPECT_FLOAT_EQ(switched, std::floor(config.m_fTaxiingPIDSpeed) + 1.0f);
  // Slowing down low over the ground: taxiing gains below Switch_2_TaxiingPIDSpeed.
  switched = -1.0f;
  for (float cas = 400.0f; cas > 0.0f && switched < 0.0f; cas -= 1.0f)
  {
    gains.m_Speed.update(cas, 0.02f);
    gains.schedule(config, cas, 1.0f, true, false);
    if (gains.m_nGainSet == 1)
      switched = cas;
  }
  EXPECT_FLOAT_EQ(switched, std::ceil(config.m_fSwitch_2_TaxiingPIDSpeed) - 1.0f);
  EXPECT_FLOAT_EQ(gains.m_Roll.m_fP, config.m_RollGains[1].m_fP);
  EXPECT_FLOAT_EQ(gains.m_fYawLead, config.m_YawGains[1].m_fLeadTime);
  // In flight, halfway between the two entries, and the vertical-speed pitch table while flagged.
  gains.m_nGainSet = 0;
  gains.schedule(config, 434.5f, 500.0f, false, false);
  EXPECT_FLOAT_EQ(gains.m_Roll.m_fP, 22.0f);
  EXPECT_FLOAT_EQ(gains.m_Pitch.m_fP, 8.25f);
  gains.schedule(config, 190.0f, 500.0f, false, true);
  EXPECT_FLOAT_EQ(gains.m_Pitch.m_fP, 7.5f);
}

TEST_F(PlaneAITest, SlotOffsetsByTypeAndVariant)
{
  const SSlotFrame low{10.0f, 100.0};
  const struct
  {
    std::int32_t m_nType, m_nVariant, m_nSlot;
    Vec3f m_Expected;
  } cases[] = {
    // Type 0 at 100 m: 50 m behind, 20 m above; variant 0 steps (3, 1) doubled along.
    {0, 0, 2, {-50.0f, 20.0f, 0.0f}},
    {1, 0, 2, {-60.0f, 10.0f, -60.0f}},
    {1, 0, 3, {-60.0f, 10.0f, 60.0f}},
    {2, 1, 2, {-80.0f, 15.0f, -80.0f}},
    {3, 2, 2, {-100.0f, 20.0f, 100.0f}},
    {3, 2, 1, {0.0f, 0.0f, 0.0f}},
    {4, 0, 2, {-200.0f, 20.0f, 0.0f}},
    {5, 0, 2, {0.0f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases)
  {
    const Vec3f offset = getSlotOffset(c.m_nType, c.m_nVariant, c.m_nSlot, low);
    EXPECT_NEAR(offset.x, c.m_Expected.x, 1e-3f) << c.m_nType << "/" << c.m_nVariant;
    EXPECT_NEAR(offset.y, c.m_Expected.y, 1e-3f) << c.m_nType << "/" << c.m_nVariant;
    EXPECT_NEAR(offset.z, c.m_Expected.z, 1e-3f) << c.m_nType << "/" << c.m_nVariant;
  }
  // High up the slots stack downward.
  const Vec3f high = getSlotOffset(0, 0, 2, {10.0f, 700.0});
  EXPECT_NEAR(high.x, -50.0f, 1e-3f);
  EXPECT_NEAR(high.y, -20.0f, 1e-3f);
  // No shape: a radius of 5 m.
  EXPECT_NEAR(getSlotOffset(0, 0, 2, {0.0f, 100.0}).x, -25.0f, 1e-3f);
}

TEST_F(PlaneAITest, BlendingWeighsTheFormationsAndTheWorldPointTurnsWithTheTrack)
{
  const SSlotFrame frame{10.0f, 100.0};
  SFormationState state;
  state.m_Current = {0, 0, 0.75f};
  state.m_BlendOut.push_back({4, 0, 0.25f});
  const Vec3f blended = getBlendedSlotOffset(state, 2, frame);
  EXPECT_NEAR(blended.x, 0.75f * -50.0f + 0.25f * -200.0f, 1e-3f);
  state.m_Current.m_fWeight = 1.0f;
  EXPECT_NEAR(getBlendedSlotOffset(state, 2, frame).x, -50.0f, 1e-3f);
  // Flying toward +z: behind is -z, the across axis points to -x.
  const SReference reference{{1000.0, 500.0, 2000.0}, {0.0f, 3.0f, 80.0f}};
  const Vec3f point = getWorldSlotPoint(reference, {-50.0f, 20.0f, 10.0f});
  EXPECT_NEAR(point.x, 990.0f, 1e-2f);
  EXPECT_NEAR(point.y, 520.0f, 1e-2f);
  EXPECT_NEAR(point.z, 1950.0f, 1e-2f);
  // Straight up: no track, the offset lies along the world axes unturned but for height.
  const Vec3f up = getWorldSlotPoint({{0.0, 0.0, 0.0}, {0.0f, 50.0f, 0.0f}}, {-50.0f, 20.0f, 10.0f});
  EXPECT_NEAR(up.x, 0.0f, 1e-3f);
  EXPECT_NEAR(up.y, 20.0f, 1e-3f);
}

TEST_F(PlaneAITest, GroupQueriesFollowTheSharedGroup)
{
  CPlaneAI* leader = flying(1000.0, 300.0f, 0.0f, 0.0);
  CPlaneAI* wingman = flying(1000.0, 300.0f, 0.0f, -200.0);
  CPlaneAI* third = flying(1000.0, 300.0f, 0.0f, -400.0);
  ASSERT_TRUE(leader && wingman && third);
  CSharedGroup* made = group({leader->getAircraft(), wingman->getAircraft(), third->getAircraft()});
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(third->getGroupSize(), 3);
  EXPECT_EQ(third->getIndexInGroup(), 3);
  EXPECT_EQ(third->getGroupMember(3), nullptr);
  EXPECT_EQ(third->getGroupMember(0), leader->getAircraft());
  EXPECT_EQ(third->getPreviousMember(), wingman->getAircraft());
  EXPECT_EQ(wingman->getPreviousMember(), leader->getAircraft());
  EXPECT_EQ(leader->getCoveredPlane(), nullptr);
  EXPECT_EQ(wingman->getCoveredPlane(), leader->getAircraft());
  EXPECT_EQ(third->getFormationLateralIndex(), 2);
  // Across offsets of the default formation run -1, 0, 1 steps: slot 0 is the widest to the left.
  EXPECT_FLOAT_EQ(third->getSlotLateralSpan(0), 0.0f);
  EXPECT_FLOAT_EQ(third->getSlotLateralSpan(2), 2.0f * third->getSlotOffset(3, 2, 0).z);
  // The wingman's own point is slot 2 of the default formation behind the leader.
  const Vec3f expected = getWorldSlotPoint(
    {leader->getAircraft()->getWorldPosition(), leader->getAircraft()->getWorldVelocity()},
    getSlotOffset(3, 2, 2, {std::max(leader->getAircraft()->getShapeRadius(0), 0.0f) > 0.0f
                                ? leader->getAircraft()->getShapeRadius(0)
                                : 5.0f,
                            leader->getAircraft()->getWorldPosition().y}));
  const Vec3f own = wingman->getOwnFormationPoint();
  EXPECT_NEAR(own.x, expected.x, 0.01f);
  EXPECT_NEAR(own.z, expected.z, 0.01f);
  // Index 1 holds no member: the third member does not reach back to the leader.
  SGroupTable table = made->getTable();
  table.m_Members[1].m_iGid = 0x7fff0000;
  made->setMembers(table);
  EXPECT_EQ(third->getPreviousMember(), nullptr);
}

TEST_F(PlaneAITest, IgnitionPulsesRepeatAfterAQuarterSecond)
{
  CPlaneAI* pilot = flying(1000.0, 300.0f);
  ASSERT_NE(pilot, nullptr);
  CPendingTask host(pilot, 0);
  EXPECT_EQ(host.getPilot(), pilot);
  CPlaneIgnitionController ignition(pilot, 0);
  auto& all = pilot->getEngineSwitch(0);
  int writes = 0;
  for (int step = 0; step < 10; ++step)
  {
    ignition.update(step == 0 ? 0.02 : 0.2);
    ignition.pulseIgnition();
    writes += all.getStored() == 73;
    all.setStored(0);
    if (step == 1)
      EXPECT_EQ(writes, 1);
  }
  // 0.2 s apart: every other pulse writes.
  EXPECT_EQ(writes, 5);
  ignition.switchEngine(2);
  EXPECT_EQ(pilot->getEngineSwitch(2).getStored(), 73);
  ignition.switchEngine(5);
  EXPECT_EQ(all.getStored(), 0);
}

TEST_F(PlaneAITest, ARetiredTaskOutlivesTheCallThatReplacedIt)
{
  CPlaneAI* pilot = flying(1000.0, 300.0f);
  ASSERT_NE(pilot, nullptr);
  // A task whose message handling has its schedule replace it, from inside its own call.
  struct SSelfReplacing : CPendingTask
  {
    using CPendingTask::CPendingTask;
    void onMessage(std::int32_t, const SObjectMessage*) override
    {
      getPilot()->getSchedule()->setCurrent(new CPlaneBraking(getPilot(), 0));
      m_iAfter = getTaskId();
    }
    std::int32_t m_iAfter = -1;
  };
  auto* task = new SSelfReplacing(pilot, 5);
  pilot->getSchedule()->setCurrent(task);
  SObjectMessage message;
  pilot->getSchedule()->onMessage(0, &message);
  EXPECT_EQ(task->m_iAfter, 5);
  EXPECT_EQ(pilot->getRetireList().size(), 1u);
  // The emergency slot hands its old task over the same way.
  pilot->setEmergencyTask(new CPlaneSpinRecovery(pilot, 0));
  pilot->setEmergencyTask(new CPlaneCollisionEvasion(pilot, 0));
  EXPECT_EQ(pilot->getRetireList().size(), 2u);
  frames(1);
  EXPECT_EQ(pilot->getRetireList().size(), 0u);
}

TEST_F(PlaneAITest, VisionFindsTheRiseAheadAndTheSlopeUnderfoot)
{
  loadTerrain(ETerrain::RAMP);
  CPlaneAI* pilot = flying(5.0, 200.0f);
  ASSERT_NE(pilot, nullptr);
  CPlaneAI::CVision vision(pilot);
  EXPECT_NEAR(vision.getHighestTerrain(), 0.0f, 0.05f);
  vision.update(0.02f);
  // The farthest sample, 5000 m ahead, is the highest on ground rising ahead.
  EXPECT_NEAR(vision.getHighestPoint().x, 5000.0f, 1.0f);
  EXPECT_NEAR(vision.getHighestPoint().z, 0.0f, 1.0f);
  EXPECT_GT(vision.getHighestTerrain(), 100.0f);
  EXPECT_FLOAT_EQ(vision.getHighestPoint().y, vision.getHighestTerrain());
  EXPECT_NEAR(vision.getSteepestRise(), 2.0f, 0.05f);
  EXPECT_NEAR(vision.getSteepestFall(), 2.0f, 0.05f);
  EXPECT_FLOAT_EQ(vision.getScanTimer(), 1.0f);
}

TEST_F(PlaneAITest, VisionLooksBackUnderTheAircraftWhenThePointLeavesTheTrack)
{
  loadTerrain(ETerrain::RAMP);
  // Heading down the ramp: every sample ahead is lower than the ground underneath.
  CPlaneAI* pilot = flying(2000.0 * 0.0349208 + 5.0, 200.0f, 180.0f, 2000.0);
  ASSERT_NE(pilot, nullptr);
  CPlaneAI::CVision vision(pilot);
  vision.update(0.02f);
  EXPECT_NEAR(vision.getHighestPoint().x, 2000.0f, 1.0f);
  EXPECT_NEAR(vision.getSteepestRise(), -2.0f, 0.05f);
}

TEST_F(PlaneAITest, VisionChecksTheSlopeOnceASecondAtRestAndEvery40msAtSpeed)
{
  const struct
  {
    float m_fSpeed;
    double m_dAltitude;
    int m_nExpected;
  } cases[] = {{0.0f, 0.0, 3}, {420.0f, 5.0, 75}};
  // The slope timer runs with the scan timer at rest and 0.04 s at MinCruiseCAS and above.
  for (const auto& c : cases)
  {
    CPlaneAI* pilot = flying(c.m_dAltitude, c.m_fSpeed);
    ASSERT_NE(pilot, nullptr);
    CPlaneAI::CVision vision(pilot);
    EXPECT_NEAR(Math::length(pilot->getAircraft()->getWorldVelocity()) * 3.6f, c.m_fSpeed, 1.0f);
    int checks = 0;
    // 3 s of steps: a check sets the slope timer up again.
    for (int step = 0; step < 150; ++step)
    {
      const float before = vision.getSlopeTimer();
      vision.update(0.02f);
      checks += vision.getSlopeTimer() > before;
    }
    EXPECT_NEAR(checks, c.m_nExpected, 1) << c.m_fSpeed;
  }
}
TEST_F(PlaneAITest, PredictionsAndLimitersReadTheAircraft)
{
  // Negative attack-angle limits around 0, so that a zero angle shows which limits it takes.
  write("LuaScripts/AI/fighter_a.txt",
        fighterWith("FlapsPosQuantity = 0\n", "FlapsPosQuantity = 0\nMinNegativeAttackAngle = 1\nMaxNegativeAttackAngle = -1\n"));
  CCFGPool::inst()->free();
  CPlaneAI* pilot = flying(0.0, 0.0f);
  ASSERT_NE(pilot, nullptr);
  ASSERT_NE(pilot->getTypeConfig(), nullptr);
  CPlane* plane = pilot->getAircraft();
  // Lead times are 0 until the gains are scheduled: the predictions are the angles themselves.
  EXPECT_FLOAT_EQ(pilot->getPredictedPitch(), plane->getPitchDeg());
  EXPECT_FLOAT_EQ(pilot->getPredictedRoll(), plane->getRollDeg());
  EXPECT_FLOAT_EQ(pilot->getPredictedYaw(), plane->getYawDeg());
  ASSERT_EQ(pilot->getPredictedAttackAngle(0.1f), 0.0f);
  // At rest the angle of attack is exactly 0: the negative limits, which halve the input here.
  float pitch = 0.8f;
  pilot->limitPitchByAttackAngle(pitch);
  EXPECT_FLOAT_EQ(pitch, 0.4f);
  EXPECT_FLOAT_EQ(pilot->getTerrainMargin(), 100.0f);
  // No black-out at rest: the airframe's limit.
  EXPECT_FLOAT_EQ(pilot->getStructureAlertOverload(), pilot->getTypeConfig()->m_fStructureAlertNy);
}

TEST_F(PlaneAITest, LimitersLeaveAnInputAgainstTheAngleAlone)
{
  CPlaneAI* pilot = flying(1000.0, 300.0f);
  ASSERT_NE(pilot, nullptr);
  frames(25);
  const float attack = pilot->getPredictedAttackAngle(0.1f);
  ASSERT_NE(attack, 0.0f);
  const float against = attack > 0.0f ? -0.5f : 0.5f;
  float pitch = against;
  pilot->limitPitchByAttackAngle(pitch);
  EXPECT_EQ(pitch, against);
  const float slip = pilot->getPredictedSlipAngle();
  if (slip != 0.0f)
  {
    float yaw = slip > 0.0f ? -0.5f : 0.5f;
    const float before = yaw;
    pilot->limitYawBySlip(yaw);
    EXPECT_EQ(yaw, before);
  }
  // Along the angle the input is only ever scaled down.
  float along = -against;
  pilot->limitPitchByAttackAngle(along);
  EXPECT_LE(std::fabs(along), 0.5f);
  EXPECT_GE(along * -against, 0.0f);
  EXPECT_NEAR(pilot->getCAS(), 300.0f, 40.0f);
}
TEST_F(PlaneAITest, VisionForgetsAPointThatLeavesTheTrackAndKeepsOneThatHolds)
{
  loadTerrain(ETerrain::RAMP);
  // Moved 1000 m aside the stored point is 11 degrees off the track; 2000 m aside, 22.
  const struct
  {
    double m_dAside;
    bool m_bForgotten;
  } cases[] = {{1000.0, false}, {2000.0, true}};
  for (const auto& c : cases)
  {
    CPlaneAI* pilot = flying(5.0, 200.0f);
    ASSERT_NE(pilot, nullptr);
    CPlaneAI::CVision vision(pilot);
    vision.update(0.02f);
    ASSERT_GT(vision.getHighestTerrain(), 100.0f);
    pilot->getAircraft()->setPosition(0.0, 5.0, c.m_dAside);
    vision.update(0.02f);
    // Forgotten, the scan starts again from underneath and finds the rise ahead of the new place.
    EXPECT_FLOAT_EQ(vision.getHighestPoint().z, c.m_bForgotten ? float(c.m_dAside) : 0.0f) << c.m_dAside;
    EXPECT_NEAR(vision.getHighestPoint().x, 5000.0f, 1.0f);
  }
}
} // namespace
} // namespace AITest
