// The physiology of a crew bot: pain, loss of consciousness, sustained load, hypoxia and bail-out,
// driven through a seat whose motion the test sets and the world's steps.
#include "BotWorld.h"

#include "crew/bot/CrewComfort.h"
#include "crew/bot/CrewHead.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Randomizer.h"

#include <cmath>

using namespace BotTest;

namespace
{
constexpr double BOT_PHYSIOLOGY_G = 9.80665;
constexpr double DT = 0.02;

// A cockpit whose motion the test sets: each step its velocity grows by the set acceleration.
// It answers the crew's comfort questions as an aircraft does and can poison its air.
class CTestCockpit : public CSeatBody, public ICrewComfort
{
public:
  using CSeatBody::CSeatBody;
  Vec3f getVelocity() const override { return m_Speed; }
  void simulate(float step) override
  {
    CSeatBody::simulate(step);
    // The base step runs first and still sees the old velocity. At 2 g the set acceleration of
    // 9.80665 m/s² adds about 0.196 m/s in a step of 0.02 s.
    m_Speed += m_Acceleration * step;
  }
  float getPoisoningLevel() override { return m_fPoison; }
  float getPoisoningRate() override { return 0.5f; }
  float getRecoveryRate() override { return 0.1f; }
  bool isAntiGSuitSupported() const override { return false; }
  float getSeatBackAngle() const override { return 0.0f; }
  double getAntiGSuitPressure() const override { return 0.0; }
  std::int32_t getBreathingMode() const override { return 0; }

  Vec3f m_Speed{};
  Vec3f m_Acceleration{};
  float m_fPoison = 0.0f;
};

class BotPhysiologyTest : public BotWorldTest
{
protected:
  void SetUp() override
  {
    BotWorldTest::SetUp();
    write("Cockpit.txt", "class_name = CTestCockpit\nmp_site = 1\n[attach 0]\n[end]\n");
    TVK::CAtmosphere::createInstance();
    TVK::CRandomizer::instance()->seed(12345);
    TVK::CDebugInfo::clearReports();
  }

  // A bot seated in a test cockpit at sea level, settled for a few steps.
  CBot* seated(const std::string& file = "Bot.txt")
  {
    // The factory is started once per test and must know CTestCockpit before the cockpit is made
    // from its file below. A test that needs files of its own writes them before its first call
    // here.
    if (!m_Factory)
    {
      start();
      m_Factory->registerCreator("CTestCockpit", new CNetCreator<CTestCockpit>);
    }
    CBot* crew = bot(file);
    m_pCockpit = make<CTestCockpit>("Cockpit.txt");
    m_pCockpit->setPosition(500.0, 20.0, 500.0);
    // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
    // function that returns the bot.
    EXPECT_TRUE(m_pCockpit->attachChild(crew, 0));
    step(m_pCockpit, 5);
    return crew;
  }

  // The cockpit pulls a vertical load of that many g (1 is level flight) and a lateral one.
  void pull(double loadG, double lateralG = 0.0)
  {
    // The bot feels gravity on top of the motion, so 1 g needs no acceleration at all. A load of 3
    // g gives (3 − 1) × 9.80665 = 19.6 m/s² upward; the lateral load has no share of gravity and
    // goes in whole.
    m_pCockpit->m_Acceleration = {0.0f, float((loadG - 1.0) * BOT_PHYSIOLOGY_G), float(lateralG * BOT_PHYSIOLOGY_G)};
  }

  static std::string lastReport()
  {
    const auto reports = TVK::CDebugInfo::getReports();
    return reports.empty() ? std::string() : reports.back().m_sMethod + ": " + reports.back().m_sText;
  }

  // The cockpit of the latest seated() call. pull() acts on it, so a second call in the same test
  // leaves the first bot's cockpit behind.
  CTestCockpit* m_pCockpit = nullptr;
};

TEST_F(BotPhysiologyTest, PainAddsUpToOneAndRefusesANegativeIncrease)
{
  // PainLOC is off so that the pain can reach 1 while the bot stays conscious, and the sum alone
  // is tested.
  write("Calm.txt", "class_name = CBot\nPainLOC = false\n[attach 0]\n[end]\n");
  CBot* crew = make<CBot>("Calm.txt");
  ASSERT_NE(crew, nullptr);
  crew->addPain(0.4);
  crew->addPain(0.4);
  EXPECT_DOUBLE_EQ(crew->getPain(), 0.8);
  // 0.8 + 0.4 would be 1.2; the pain stops at 1.
  crew->addPain(0.4);
  EXPECT_DOUBLE_EQ(crew->getPain(), 1.0);
  EXPECT_EQ(crew->getLossOfConsciousnessTime(), 0.0) << "PainLOC off";
  TVK::CDebugInfo::clearReports();
  crew->addPain(-0.25);
  EXPECT_DOUBLE_EQ(crew->getPain(), 1.0);
  const auto reports = TVK::CDebugInfo::getReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].m_iLevel, 20);
  EXPECT_EQ(reports[0].m_sMethod, "SimulationSystem::CBotPhysiology::addPain");
  EXPECT_EQ(reports[0].m_sText, "painIncrease < 0!\npainIncrease = -0.250000");
}

TEST_F(BotPhysiologyTest, LossOfConsciousnessRefusesBadTimes)
{
  CBot* crew = make<CBot>("Bot.txt");
  ASSERT_NE(crew, nullptr);
  struct Case
  {
    double m_dMin, m_dMax;
    const char* m_Text;
  };
  // Each row breaks one rule alone: −1 to 5 is in order but starts below zero, 6 to 5 is positive
  // but reversed. The time and the episode count must both stay at zero.
  const Case cases[] = {
    {-1.0, 5.0, "time_min < 0!\ntime_min = -1.000000"},
    {6.0, 5.0, "time_min > time_max!\n\ntime_min = 6.000000\ntime_max = 5.000000"},
  };
  for (const Case& c : cases)
  {
    TVK::CDebugInfo::clearReports();
    crew->lossOfConsciousness(c.m_dMin, c.m_dMax);
    EXPECT_EQ(crew->getLossOfConsciousnessTime(), 0.0) << c.m_Text;
    EXPECT_EQ(crew->getLossOfConsciousnessEpisodes(), 0) << c.m_Text;
    const auto reports = TVK::CDebugInfo::getReports();
    ASSERT_EQ(reports.size(), 1u) << c.m_Text;
    EXPECT_EQ(reports[0].m_iLevel, 20);
    EXPECT_EQ(reports[0].m_sMethod, "SimulationSystem::CBotPhysiology::lossOfConsciousness");
    EXPECT_EQ(reports[0].m_sText, c.m_Text);
  }
}

TEST_F(BotPhysiologyTest, TheSecondEpisodeLastsTwiceAsLongOnAverage)
{
  double first = 0.0;
  double second = 0.0;
  constexpr int FIGURES = 12;
  for (int i = 0; i < FIGURES; ++i)
  {
    CBot* crew = bot("Bot.txt", 100.0 + 10.0 * i);
    crew->lossOfConsciousness(5.0, 10.0);
    first += crew->getLossOfConsciousnessTime();
    EXPECT_GE(crew->getLossOfConsciousnessTime(), 5.0);
    EXPECT_LE(crew->getLossOfConsciousnessTime(), 10.0);
    // A running episode is renewed, not counted again.
    crew->lossOfConsciousness(5.0, 10.0);
    EXPECT_EQ(crew->getLossOfConsciousnessEpisodes(), 1);
    // 520 steps are 10.4 s, longer than the 10 s a first episode can last, so the next call opens
    // a second episode instead of renewing the first.
    step(crew, 520);
    ASSERT_EQ(crew->getLossOfConsciousnessTime(), 0.0);
    crew->lossOfConsciousness(5.0, 10.0);
    EXPECT_EQ(crew->getLossOfConsciousnessEpisodes(), 2);
    second += crew->getLossOfConsciousnessTime();
  }
  // The lengths are drawn at random, so the sums over twelve bots are compared and the ratio may
  // run from 1.65 to 2.35.
  EXPECT_NEAR(second / first, 2.0, 0.35);
}

TEST_F(BotPhysiologyTest, SustainedHighLoadFlag)
{
  CBot* crew = seated();
  struct Phase
  {
    double m_dLoad;
    int m_iSteps;
    bool m_bFlag;
    const char* m_Name;
  };
  // The phases run on one bot and each starts from the timer and flag the last one left, so their
  // order matters. 45 steps are 0.9 s and 10 more make 1.1 s. The 4.9 g phase proves the reset:
  // without it 30 + 45 steps would be 1.5 s above 5 g and would set the flag too early.
  const Phase phases[] = {
    {5.5, 45, false, "5.5 g under a second"},
    {5.5, 10, true, "5.5 g a second"},
    {4.5, 100, true, "4.5 g keeps it"},
    {3.9, 3, false, "3.9 g clears it"},
    {5.5, 30, false, "the timer starts again"},
    {4.9, 2, false, "5 g or less resets the timer"},
    {5.5, 45, false, "so a second more is needed"},
    {5.5, 10, true, "and sets it"},
  };
  for (const Phase& phase : phases)
  {
    pull(phase.m_dLoad);
    step(m_pCockpit, phase.m_iSteps);
    EXPECT_NEAR(crew->getAccelerationVector()[1], phase.m_dLoad, 1e-3) << phase.m_Name;
    EXPECT_EQ(crew->isSustainedHighG(), phase.m_bFlag) << phase.m_Name;
  }
  // The loads so far have cost no consciousness, so the flag is still up when the episode starts
  // and it is the episode that clears it.
  EXPECT_EQ(crew->getLossOfConsciousness(), 0.0);
  crew->lossOfConsciousness(5.0, 10.0);
  step(m_pCockpit, 2);
  EXPECT_FALSE(crew->isSustainedHighG()) << "a loss of consciousness clears it";
}

TEST_F(BotPhysiologyTest, BailOutLimits)
{
  struct Case
  {
    const char* m_Name;
    bool m_bHuman;
    float m_fHealthLost;
    double m_dLoad;
    double m_dLateral;
    bool m_bInverted;
    double m_dSpeedKmh;
    bool m_bCan;
  };
  // The rows stand in pairs on either side of a limit: about 3 g for a healthy AI, 1.5 g for a
  // human at half health, 2 g sideways, 400 km/h upright and 500 km/h inverted.
  const Case cases[] = {
    {"healthy AI 3.1 g", false, 0.0f, 3.1, 0.0, false, 0.0, false},
    {"healthy AI 2.9 g", false, 0.0f, 2.9, 0.0, false, 0.0, true},
    {"human at half health 1.6 g", true, 0.5f, 1.6, 0.0, false, 0.0, false},
    {"human at half health 1.4 g", true, 0.5f, 1.4, 0.0, false, 0.0, true},
    {"lateral 2.1 g", false, 0.0f, 1.0, 2.1, false, 0.0, false},
    {"lateral 1.9 g", false, 0.0f, 1.0, 1.9, false, 0.0, true},
    {"just below 400 km/h at 1 g", false, 0.0f, 1.0, 0.0, false, 399.0, true},
    {"just above 400 km/h at 1 g", false, 0.0f, 1.0, 0.0, false, 401.0, false},
    {"just below 500 km/h at -1 g", false, 0.0f, 1.0, 0.0, true, 499.0, true},
    {"just above 500 km/h at -1 g", false, 0.0f, 1.0, 0.0, true, 501.0, false},
  };
  for (const Case& c : cases)
  {
    // A new bot and cockpit for each row keep lost health, speed and attitude from reaching the
    // next one.
    CBot* crew = seated();
    if (c.m_bHuman)
      crew->setHumanControlled(true);
    crew->reduceHealth(c.m_fHealthLost);
    // Half a turn points the cockpit's up axis at the ground, so the 1 g of level flight reads as
    // −1 g on the bot's own axis.
    if (c.m_bInverted)
      m_pCockpit->setOrientation(0.0f, 0.0f, float(TVK::g_Pi));
    m_pCockpit->m_Speed = {float(c.m_dSpeedKmh / 3.6), 0.0f, 0.0f};
    pull(c.m_dLoad, c.m_dLateral);
    step(m_pCockpit, 3);
    EXPECT_NEAR(crew->getAccelerationVector()[1], c.m_bInverted ? -1.0 : c.m_dLoad, 1e-3) << c.m_Name;
    EXPECT_EQ(crew->canBailOut(), c.m_bCan) << c.m_Name;
  }
}

TEST_F(BotPhysiologyTest, PoisonedAirKnocksOutUntilHypoxiaFallsBelowThreeQuarters)
{
  CBot* crew = seated();
  m_pCockpit->m_fPoison = 1.0f;
  // 90 steps are 1.8 s; at 0.5 a second that gives a hypoxia of 0.9, not yet enough for the flag.
  step(m_pCockpit, 90);
  EXPECT_FALSE(crew->isHypoxic()) << crew->getHypoxia();
  // 105 steps would give 1.05; the value stops at exactly 1 and the flag goes up.
  step(m_pCockpit, 15);
  EXPECT_EQ(crew->getHypoxia(), 1.0);
  EXPECT_TRUE(crew->isHypoxic());
  step(m_pCockpit, 60);
  EXPECT_EQ(crew->getLossOfConsciousness(), 1.0);
  EXPECT_EQ(crew->getState(), CBot::BS_KNOCKED_OUT);
  m_pCockpit->m_fPoison = 0.0f;
  step(m_pCockpit, 100); // 0.1 a second: 0.8
  EXPECT_NEAR(crew->getHypoxia(), 0.8, 1e-6);
  EXPECT_TRUE(crew->isHypoxic());
  // Another 1.1 s takes it to 0.69. The flag held at 0.8 and falls only below 0.75, so a small
  // recovery does not switch it off.
  step(m_pCockpit, 55);
  EXPECT_LT(crew->getHypoxia(), 0.75);
  EXPECT_FALSE(crew->isHypoxic());
}

TEST_F(BotPhysiologyTest, SevenGKnocksAPlayerOutAndThreeGDoesNot)
{
  CBot* crew = seated();
  crew->setHumanControlled(true);
  pull(3.0);
  step(m_pCockpit, 60 * 50);
  EXPECT_EQ(crew->getLossOfConsciousness(), 0.0);
  EXPECT_EQ(crew->getLossOfConsciousnessEpisodes(), 0);
  EXPECT_TRUE(controlValues(CBotPhysiology::LOC_INDICATOR).empty());

  CBot* pilot = seated();
  pilot->setHumanControlled(true);
  pull(7.0);
  int steps = 0;
  // The step limit ends the loop if he never blacks out; the checks below then fail instead of the
  // test hanging.
  while (pilot->getLossOfConsciousness() < 1.0 && steps < 60 * 50)
  {
    step(m_pCockpit);
    ++steps;
  }
  EXPECT_EQ(pilot->getLossOfConsciousness(), 1.0);
  EXPECT_GT(steps, 5 * 50);
  EXPECT_LT(steps, 60 * 50);
  EXPECT_EQ(pilot->getState(), CBot::BS_KNOCKED_OUT);
  step(m_pCockpit, 20);
  // The player's head sees the black-out and sways.
  auto* head = dynamic_cast<CBotHead*>(pilot->getHeadBody());
  ASSERT_NE(head, nullptr);
  EXPECT_FLOAT_EQ(head->getPhysioArgs()[ICrewHead::PA_BLACKOUT], 1.0f);
  EXPECT_FLOAT_EQ(head->getPhysioArgs()[ICrewHead::PA_TUNNEL], 1.0f);
  EXPECT_TRUE(head->isDizzy());
  EXPECT_EQ(controlValues(CBotPhysiology::LOC_INDICATOR), std::vector<float>{1.0f});
  pull(1.0);
  step(m_pCockpit, 60 * 50);
  EXPECT_EQ(pilot->getLossOfConsciousness(), 0.0);
  EXPECT_NE(pilot->getState(), CBot::BS_KNOCKED_OUT);
  EXPECT_EQ(controlValues(CBotPhysiology::LOC_INDICATOR), std::vector<float>{0.0f});
}
} // namespace

namespace
{
TEST_F(BotPhysiologyTest, ASustainedLoadMakesTheAircrewStrainTheirBreath)
{
  write("Female.txt", "class_name = CBot\nFemale = true\n[attach 0]\n[end]\n");
  struct Case
  {
    const char* m_File;
    double m_dVoice;
  };
  for (const Case& c : {Case{"Bot.txt", 0.0}, Case{"Female.txt", 0.5}})
  {
    CBot* crew = seated(c.m_File);
    step(m_pCockpit, 50);
    EXPECT_EQ(crew->getBreathVolume(), 1.0) << c.m_File << ": a calm breath";
    EXPECT_EQ(crew->getBreathSelector(), 0.0) << c.m_File;
    pull(5.5);
    int steps = 0;
    while (crew->getBreathPeriod() != CBotPhysiology::STRAIN_PERIOD && steps < 10 * 50)
    {
      step(m_pCockpit);
      ++steps;
    }
    ASSERT_TRUE(crew->isSustainedHighG()) << c.m_File;
    EXPECT_EQ(crew->getBreathPeriod(), 2.0) << c.m_File;
    EXPECT_EQ(crew->getBreathVolume(), 1.0) << c.m_File;
    const double selector = crew->getBreathSelector() - c.m_dVoice;
    // Either of two breaths may be picked, so both values pass: 0.90625 / 6 is about 0.151 and
    // 0.96875 / 6 about 0.161. With the female voice the selector itself is 0.651 or 0.661.
    EXPECT_TRUE(std::abs(selector - 0.90625 / 6.0) < 1e-12 || std::abs(selector - 0.96875 / 6.0) < 1e-12)
      << c.m_File << " " << selector;
    EXPECT_EQ(crew->getLossOfConsciousness(), 0.0) << c.m_File;
    // This cockpit stops accelerating before the next row puts another in m_pCockpit.
    pull(1.0);
  }
}
} // namespace
