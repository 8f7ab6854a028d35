// Cockpit vibration: the engine table and its weights, firing guns, smoothing, the pilot's two
// vibration inputs and the replicated shake of the listed types.
#include "tests/aircraft/systems/PilotControlsWorld.h"

#include "aircraft/systems/CockpitIndicators.h"
#include "crew/bot/Bot.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/Timer.h"

#include <fstream>
#include <iterator>

namespace PlaneTest
{
namespace
{
// Runs the cockpit shake step on a parked aircraft whose engines are cold, so the firing guns are
// the source of the shake. A test sets the guns' firing flags, calls cockpitShakeSimulate and then
// reads the result from the aircraft's own shake, the pilot's two vibration inputs or command
// 2005.
class PlaneCockpitShakeTest : public PilotControlsTest
{
protected:
  void SetUp() override
  {
    PilotControlsTest::SetUp();
    // The guns are built from these scripts, so they must be in place before pilotedOfType.
    // Without overwrite_existing, fs::copy would throw on a file that is already there.
    for (const char* folder : {"Guns", "Ballistics", "Trash"})
      fs::copy(m_Source / "LuaScripts/WorldObjects" / folder, m_Root / "LuaScripts/WorldObjects" / folder,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

  // The bundled fighter flown as the type, parked cold with its pilot aboard and its guns built.
  CPlane* pilotedOfType(int type)
  {
    CPlane* made = pilotedFighterOfType(type);
    if (!made)
      return nullptr;
    made->setWeaponMods(1);
    made->initGunsAndAmmunition();
    return made;
  }

  // Needs a pilot aboard whose body is a CBot. Index 0 carries channel A and index 1 channel B.
  static const CBot::SVibration& input(CPlane& plane, int index)
  {
    return dynamic_cast<CBot*>(plane.getCrewMember()->getCrewBody())->getVibration(index);
  }

  // Returns void because ASSERT_NE needs it; a missing gun ends this helper, not the calling test.
  static void fire(CPlane& plane, int guns, bool on)
  {
    for (int i = 0; i < guns; ++i)
    {
      ASSERT_NE(plane.getGun(i).m_pGun, nullptr) << i;
      plane.getGun(i).m_pGun->m_bFiring = on;
    }
  }
};

TEST(CockpitShakeTerms, EnginesFollowTheTableWithTheirWeights)
{
  struct SCase
  {
    const char* m_sName;
    int m_iType;
    double m_dRPM;
    bool m_bRunning;
    double m_AmpA, m_FreqA, m_AmpB, m_FreqB;
  };
  // The table runs from 200 to 3000 rpm, and its line is extended below the first point: at 50 rpm
  // frequency A is 10 − 0.0536 × 10 = 9.46.
  const double low = 150.0 / 2800.0; // 50 rpm lies 150 rpm before the table's first point
  // 2000 rpm lies 1800 of 2800 along the table, so frequency B is 8 + 0.643 × 7 = 12.5.
  const double mid = 1800.0 / 2800.0;
  const SCase cases[] = {
    {"50 rpm running weighs 0.25", 1, 50.0, true, 0.25 * (0.0018 + low * 0.0017), 10.0 - low * 10.0,
     0.25 * (0.02 + low * 0.015), 8.0 - low * 7.0},
    {"2000 rpm", 1, 2000.0, true, 0.0018 - mid * 0.0017, 10.0 + mid * 10.0, 0.02 - mid * 0.015, 8.0 + mid * 7.0},
    {"turning backwards counts its size", 1, -2000.0, true, 0.0018 - mid * 0.0017, 10.0 + mid * 10.0,
     0.02 - mid * 0.015, 8.0 + mid * 7.0},
    {"stopped takes a fifth", 1, 2000.0, false, 0.2 * (0.0018 - mid * 0.0017), 10.0 + mid * 10.0,
     0.2 * (0.02 - mid * 0.015), 8.0 + mid * 7.0},
    {"a heavy type at 200 rpm", 7, 200.0, true, 0.0005, 10.0, 0.01, 8.0},
    {"a heavy type at 3000 rpm", 84, 3000.0, true, 0.0002, 20.0, 0.005, 15.0},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sName);
    // Fresh channels for each case, since the engine's share is added to what they already hold.
    // The weights 0.25 and 0.2 scale the amplitudes and leave the frequencies alone.
    TVK::CShake a, b;
    SimulationSystem::addEngineShake(c.m_iType, c.m_dRPM, c.m_bRunning, a, b);
    EXPECT_NEAR(a.getAmplitude(), c.m_AmpA, 1e-12);
    EXPECT_NEAR(a.getFrequency(), c.m_FreqA, 1e-9);
    EXPECT_NEAR(b.getAmplitude(), c.m_AmpB, 1e-12);
    EXPECT_NEAR(b.getFrequency(), c.m_FreqB, 1e-9);
  }
  TVK::CShake a, b;
  SimulationSystem::addEngineShake(1, 0.0, true, a, b);
  EXPECT_EQ(a.getAmplitude(), 0.0) << "a still engine adds nothing";
  EXPECT_EQ(b.getAmplitude(), 0.0);
}

TEST_F(PlaneCockpitShakeTest, FourGunsFiringShakeThePilotAtTwentyEightHertzAndASmallStepMovesAFifthOfTheWay)
{
  CPlane* plane = pilotedOfType(1);
  ASSERT_NE(plane, nullptr);
  fire(*plane, 4, true);
  // A step of 0.1 s or more takes the new values whole.
  plane->cockpitShakeSimulate(0.1);
  // A reference, so the checks after the second step read the updated values.
  const SCockpitShake& shake = plane->getCockpitShake();
  EXPECT_NEAR(shake.m_dAmpA, 0.0008, 1e-12);
  EXPECT_NEAR(shake.m_dFreqA, 28.0, 1e-9);
  EXPECT_NEAR(shake.m_dAmpB, 0.08, 1e-12);
  EXPECT_NEAR(shake.m_dFreqB, 28.0, 1e-9);
  // Each axis shakes at its own multiple of the channel's frequency, 43.96, 28 and 35.56 Hz here,
  // with one amplitude for all three.
  const float axes[3] = {1.57f, 1.0f, 1.27f};
  for (int k = 0; k < 3; ++k)
  {
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(input(*plane, 0).m_Amplitudes[k], 0.0008f);
    EXPECT_FLOAT_EQ(input(*plane, 0).m_Frequencies[k], axes[k] * 28.0f);
    EXPECT_FLOAT_EQ(input(*plane, 1).m_Amplitudes[k], 0.08f);
    EXPECT_FLOAT_EQ(input(*plane, 1).m_Frequencies[k], axes[k] * 28.0f);
  }
  // The guns stopping fade the shake by a = 0.2.
  fire(*plane, 4, false);
  // The share taken is 0.02 / 0.1 = 0.2, so amplitude A falls from 0.0008 to 0.00064 and frequency
  // A from 28 to 22.4.
  plane->cockpitShakeSimulate(0.02);
  EXPECT_NEAR(shake.m_dAmpA, 0.8 * 0.0008, 1e-12);
  EXPECT_NEAR(shake.m_dAmpB, 0.8 * 0.08, 1e-12);
  // An empty channel has frequency 0, which the smoothed one fades towards too.
  EXPECT_NEAR(shake.m_dFreqA, 0.8 * 28.0, 1e-9);
}

TEST_F(PlaneCockpitShakeTest, OnlyTheListedTypesReplicateTheirShakeInCommand2005)
{
  for (const int type : {10, 1})
  {
    SCOPED_TRACE(type);
    CPlane* plane = pilotedOfType(type);
    ASSERT_NE(plane, nullptr);
    fire(*plane, 2, true);
    plane->cockpitShakeSimulate(0.1);
    std::int32_t value = 0;
    const bool sent = plane->getCommandValue(2005, &value);
    EXPECT_EQ(sent, type == 10);
    if (!sent)
      continue;
    // ampA 0.0004 / 0.015, freqA 14 / 30, ampB 0.04 × 1.25, freqB 14 / 30 as bytes.
    const std::uint32_t bytes = std::uint32_t(value);
    // The lowest byte is amplitude A. The conversion cuts the fraction off: 6.8 is sent as 6, and
    // amplitude B's 12.75 as 12.
    EXPECT_EQ(bytes & 0xFF, std::uint32_t(0.0004 * 66.67 * 255.0));
    EXPECT_EQ((bytes >> 8) & 0xFF, std::uint32_t(14.0 / 30.0 * 255.0));
    EXPECT_EQ((bytes >> 16) & 0xFF, std::uint32_t(0.04 * 1.25 * 255.0));
    EXPECT_EQ(bytes >> 24, std::uint32_t(14.0 / 30.0 * 255.0));
  }
}

TEST_F(PlaneCockpitShakeTest, WithoutAPilotNothingMoves)
{
  CPlane* plane = make("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  ICrewMember* pilot = plane->getCrewMember();
  ASSERT_NE(pilot, nullptr);
  // Only the body leaves; the crew member stays, so the aircraft has a pilot's place with nobody
  // in it.
  plane->detachChild(pilot->getCrewBody());
  ASSERT_TRUE(plane->initTVK());
  plane->cockpitShakeSimulate(0.1);
  EXPECT_EQ(plane->getCockpitShake().m_dFreqA, 0.0);
}
} // namespace
} // namespace PlaneTest
