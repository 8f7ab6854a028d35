// The animation state of the twin step for step, bit for bit: every argument it appends and every
// command it publishes, over a flight and a take-off run with engines, gear, lights, canopy, guns,
// damage and the clock all moving.
#include "tests/aircraft/systems/PilotControlsWorld.h"

#include "crew/bot/Bot.h"
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "interfaces/common/CRC.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Gun.h"
#include "mission/GameMission.h"

#include <bit>
#include <cmath>
#include <string>

namespace PlaneTest
{
namespace
{
constexpr double STEP_SECONDS = 0.02;

// Buttons pressed at one step and let go at the next: every period, at its phase.
struct SClick
{
  const char* m_sButton;
  int m_iPeriod;
  int m_iPhase;
};
constexpr SClick CLICKS[] = {
  {"Engine_2_Switch", 900, 200},   {"Gear", 700, 100},          {"Landing_Lights", 400, 50},
  {"Navigation_Lights", 550, 75},  {"Formation_Lights", 650, 90}, {"Canopy_Open_Close", 800, 300},
  {"Cockpit_Lights", 1000, 500},   {"BombDoors_Toggle", 1200, 600},
};

// Damage-state and cockpit arguments the flight model would write, some held for a while (so their
// latches publish them), some moving every step.
struct SDamageArgument
{
  std::int32_t m_iId;
  int m_iHold;
};
constexpr SDamageArgument DAMAGE_ARGUMENTS[] = {
  {22001, 300}, {22031, 1},   {12600, 120}, {12611, 1},  {12620, 250}, {12860, 90},  {13100, 200},
  {13112, 60},  {13134, 1},   {13300, 150}, {9523, 70},  {22072, 1},   {3291, 40},   {7000, 1},
  {8513, 30},   {9041, 500},  {9061, 1},    {2410, 20},  {461, 80},    {9500, 1},    {4510, 45},
};

// Commands the step publishes: the engine, wheel, trail and latch words and the cockpit groups.
bool followed(std::int32_t command)
{
  return (command >= 2000 && command < 2100) ||
         (command >= CControlled::COCKPIT_COMMAND_BASE && command < CControlled::COCKPIT_COMMAND_BASE + 2000);
}

class PlaneAnimationStepBitsTest : public PilotControlsTest
{
protected:
  void SetUp() override
  {
    PilotControlsTest::SetUp();
    // The twin's guns and their rounds.
    for (const char* folder : {"Guns", "Ballistics"})
      fs::copy(m_Source / "LuaScripts/WorldObjects" / folder, m_Root / "LuaScripts/WorldObjects" / folder,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The mission load makes the world's mission object, whose time of day the clock shows.
    write("LuaScripts/WorldObjects/GameMission.txt", "class_name = CGameMission\n");
    load();
  }

  // The twin at 3000 m, engines running, its pilot a player at the controls, its guns loaded.
  CPlane* flyingTwin()
  {
    CPlane* made = make("twin_a.txt");
    if (!made || !made->getCrewMember() || !made->initTVK())
      return nullptr;
    auto* bot = dynamic_cast<CBot*>(made->getCrewMember()->getCrewBody());
    if (!bot)
      return nullptr;
    made->getCrewMember()->takePlayerInput();
    bot->setHumanControlled(true);
    made->setWeaponMods(1);
    made->initGunsAndAmmunition();
    made->setPayloadVariant(0);
    made->setStartMode(0);
    made->setMissionAngles(0.0f, 0.0f, 0.0f);
    made->setPosition(0.0, 3000.0, 0.0);
    made->updatePilotControlMode(STEP_SECONDS);
    return made;
  }

  // A second twin on the ground at full throttle: its wheels roll, then leave the ground.
  CPlane* rollingTwin()
  {
    CPlane* made = make("twin_a.txt");
    if (!made || !made->initTVK())
      return nullptr;
    made->setWeaponMods(1);
    made->initGunsAndAmmunition();
    made->setPayloadVariant(0);
    made->setStartMode(1);
    made->setMissionAngles(0.0f, 0.0f, 0.0f);
    made->setPosition(500.0, 0.0, 0.0);
    made->getAeroplane()->setControl(TVK::CONTROL_THROTTLE, 1.0);
    return made;
  }

  void fold(const CPlane& plane)
  {
    for (const SAnimationVal& entry : plane.getWriteState()->m_Animation)
      for (std::uint32_t v : {std::uint32_t(entry.m_iId), entry.m_uValue, std::uint32_t(entry.m_uFlags),
                              std::uint32_t(entry.m_iExtra)})
        foldWord(v);
    const CPhysicsBody::CCommandMap& commands = plane.getCommands();
    for (int i = 0; i < commands.size(); ++i)
      if (const SAnimationVal& entry = commands.valueAt(i); followed(commands.keyAt(i)))
        for (std::uint32_t v : {std::uint32_t(commands.keyAt(i)), entry.m_uValue, entry.m_uPrevValue,
                                std::uint32_t(entry.m_uFlags)})
          foldWord(v);
  }
  void foldWord(std::uint32_t word) { m_uCrc = CCRC::CalcCRC(&word, sizeof word, m_uCrc); }

  std::uint32_t m_uCrc = 0;
};

// The same world with the batch factory and the cases' trash, so the twin's rounds and cases are
// made and leave it.
class PlaneFiringStepBitsTest : public PlaneAnimationStepBitsTest
{
protected:
  void SetUp() override
  {
    PlaneAnimationStepBitsTest::SetUp();
    const fs::path objects = "LuaScripts/WorldObjects";
    fs::copy(m_Source / objects / "BatchFactory.txt", m_Root / objects / "BatchFactory.txt");
    fs::copy(m_Source / objects / "Trash", m_Root / objects / "Trash", fs::copy_options::recursive);
    load();
  }

  // The flight's state beside what the step writes: position, velocities, mass and the guns' heat.
  void foldFlight(CPlane& plane)
  {
    const TVK::CAeroplane& aeroplane = *plane.getAeroplane();
    const TVK::CDynamicBody& body = aeroplane.getDynamicBody();
    std::vector<double> values = {aeroplane.getMass()};
    for (const TVK::CVector3D& v : {body.getPosition(), body.getSpeed_bcs(), body.getRotationSpeed_bcs()})
      values.insert(values.end(), {v.x, v.y, v.z});
    for (int gun = 0; gun < 2; ++gun)
      values.push_back(plane.getGun(gun).m_pGun->getBarrelTemperature());
    for (double value : values)
    {
      const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
      foldWord(std::uint32_t(bits));
      foldWord(std::uint32_t(bits >> 32));
    }
  }

  std::int32_t batchCount(const char* path)
  {
    CBatchFactory* factory = m_World.getBatchFactory();
    const CBatchHandler* handler = factory ? factory->findHandlerByScript(path) : nullptr;
    return handler ? handler->getObjectCount() : 0;
  }
};
} // namespace

// The twin's animation state after each of 3000 steps: the flying twin's pilot moves the stick and
// levers, fires in bursts, stops and restarts an engine, works the gear, lights, canopy and bomb
// doors; its damage and cockpit arguments change, some settling and some moving every step; the
// mission's clock is set forward. The rolling twin runs and takes off. Folded into one CRC with
// each command's previous value: any change to what the step writes, or its order, shows.
TEST_F(PlaneAnimationStepBitsTest, TheStepWritesTheSameBitsStepForStep)
{
  CPlane* flying = flyingTwin();
  ASSERT_NE(flying, nullptr);
  ASSERT_TRUE(flying->isPlayerAboard());
  CPlane* rolling = rollingTwin();
  ASSERT_NE(rolling, nullptr);
  CGameMission* mission = m_World.getMission();
  ASSERT_NE(mission, nullptr);
  for (int gun = 0; gun < 2; ++gun)
    ASSERT_NE(flying->getGun(gun).m_pGun, nullptr) << gun;
  TVK::CDebugInfo::clearReports();
  TVK::CAeroplane* aeroplane = flying->getAeroplane();
  constexpr int STEPS = 3000;
  constexpr int LIFT_STEP = 2200;
  bool rolled = false, fired = false;
  for (int step = 0; step < STEPS; ++step)
  {
    if (step % 250 == 0)
      mission->setTimeOfDay(6 + step / 250, (7 * step) % 60, float(step % 61) + 0.25f);
    set("RPC_PITCH", 0.3 * std::sin(0.011 * step));
    set("RPC_ROLL", 0.4 * std::sin(0.017 * step + 1.0));
    set("RPC_YAW", 0.5 * std::sin(0.023 * step));
    set("RPC_ALL_ENGINES_THROTTLES", 0.6 + 0.4 * std::sin(0.005 * step));
    set("RPC_ENGINE_1_PROP_PITCH", 0.5 + 0.5 * std::cos(0.007 * step));
    set("RPC_ALL_ENGINES_MIXTURES", 0.75 + 0.25 * std::sin(0.003 * step));
    for (const SClick& click : CLICKS)
      if (step % click.m_iPeriod == click.m_iPhase || step % click.m_iPeriod == click.m_iPhase + 1)
        press(click.m_sButton, step % click.m_iPeriod == click.m_iPhase);
    // Bursts of a second every four.
    press("All_Guns_Fire", step % 200 < 50);
    for (const SDamageArgument& argument : DAMAGE_ARGUMENTS)
      if (step % argument.m_iHold == 0)
        aeroplane->setDrawArgument(argument.m_iId, float(0.5 + 0.5 * std::sin(0.37 * step + argument.m_iId)));
    closeStep();
    flying->CPhysicsBody::update(STEP_SECONDS);
    rolling->CPhysicsBody::update(STEP_SECONDS);
    fold(*flying);
    fold(*rolling);
    rolled = rolled || rolling->getAverageGroundSpeed() > 1.0;
    // Lifted into the air: its wheels stop.
    if (step == LIFT_STEP)
    {
      rolling->setStartMode(0);
      rolling->setPosition(500.0, 1000.0, 0.0);
    }
    fired = fired || flying->isGunFireCommand(0);
  }
  EXPECT_TRUE(rolled);
  // The triggers are pulled on guns that are not cocked: no round leaves (the firing twin has its own
  // pin below) and no gun step reports.
  EXPECT_TRUE(fired);
  for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
    EXPECT_EQ(report.m_sMethod.find("gun"), std::string::npos) << report.m_sMethod << ": " << report.m_sText;
  EXPECT_EQ(m_uCrc, 0x11faaebau) << std::hex << "0x" << m_uCrc;
}

// The flying twin cocks its guns and fires bursts while its pilot moves the stick and levers: every
// round leaves with its recoil, mass and dispersion, the barrels heat, cases are thrown. Its
// animation state, commands and flight (position, velocities, mass, barrel heat) after each of 1500
// steps fold into one CRC, the same in every build. The cases thrown depend on the wall clock (at
// most one a gun per 0.1 s) and must change no bit of the flight.
TEST_F(PlaneFiringStepBitsTest, TheFiringTwinFliesTheSameBitsStepForStep)
{
  CPlane* flying = flyingTwin();
  ASSERT_NE(flying, nullptr);
  for (int gun = 0; gun < 2; ++gun)
    ASSERT_NE(flying->getGun(gun).m_pGun, nullptr) << gun;
  const int rounds[2] = {flying->getGun(0).m_iRounds, flying->getGun(1).m_iRounds};
  TVK::CDebugInfo::clearReports();
  constexpr int STEPS = 1500;
  bool cocked = false;
  for (int step = 0; step < STEPS; ++step)
  {
    set("RPC_PITCH", 0.3 * std::sin(0.011 * step));
    set("RPC_ROLL", 0.4 * std::sin(0.017 * step + 1.0));
    set("RPC_YAW", 0.5 * std::sin(0.023 * step));
    set("RPC_ALL_ENGINES_THROTTLES", 0.6 + 0.4 * std::sin(0.005 * step));
    // Cocked before the first burst; bursts of 1.2 s every 3 s from the second.
    if (step == 10 || step == 11)
      press("All_Guns_reLoad", step == 10);
    press("All_Guns_Fire", step >= 100 && step % 150 < 60);
    closeStep();
    flying->CPhysicsBody::update(STEP_SECONDS);
    fold(*flying);
    foldFlight(*flying);
    cocked = cocked || (flying->getGun(0).m_pGun->isCocked() && flying->getGun(1).m_pGun->isCocked());
  }
  EXPECT_TRUE(cocked);
  const int fired = rounds[0] - flying->getGun(0).m_iRounds + rounds[1] - flying->getGun(1).m_iRounds;
  EXPECT_GT(flying->getGun(0).m_iRounds, 0);
  EXPECT_GT(fired, 200);
  EXPECT_EQ(batchCount("LuaScripts/WorldObjects/Ballistics/Bullet_13mm.txt"), fired);
  EXPECT_GE(batchCount("LuaScripts/WorldObjects/Trash/BatchTrashBush.txt"), 2);
  for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
  {
    EXPECT_EQ(report.m_sMethod.find("gun"), std::string::npos) << report.m_sMethod << ": " << report.m_sText;
    EXPECT_EQ(report.m_sText.find("is shooting but"), std::string::npos) << report.m_sText;
  }
  EXPECT_EQ(m_uCrc, 0x691d0364u) << std::hex << "0x" << m_uCrc;
}
} // namespace PlaneTest
