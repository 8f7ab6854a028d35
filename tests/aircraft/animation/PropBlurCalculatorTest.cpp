// The propeller-blur calculator: its curve, the VR phase factor from the setting, the blur bands
// with their flicker and the drawn phase; the VR-device query of the input interface; and the
// process's calculator, initialised by the first aircraft.
#include "tests/aircraft/object/PlaneWorld.h"

#include "aircraft/animation/PropBlurCalculator.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/input/InputInterface.h"
#include "interfaces/registry/CommonSettings.h"

#include <cmath>

namespace PlaneTest
{
namespace
{
using CCalculator = CPlane::CPropBlurCalculator_forVR;

constexpr double PROP_BLUR_CALCULATOR_STEP = double(0.02f);

// A settings store of its own for each case, so a setting's first reader binds to it.
class PropBlurCalculatorTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_pOld = g_pCommonSettings;
    TVK::CDebugInfo::clearReports();
  }
  void TearDown() override { g_pCommonSettings = m_pOld; }

  // A calculator initialised with these settings lines.
  CCalculator initialised(const std::string& lines, TVK::RESULT expected = TVK::RESULT_OK)
  {
    m_Settings = std::make_unique<CCommonSettings>();
    m_Settings->LoadFromText(lines);
    g_pCommonSettings = m_Settings.get();
    CCalculator calculator;
    EXPECT_EQ(calculator.init(), expected) << lines;
    return calculator;
  }

  // The phase one VR step moves a fully blurred propeller at rpm from 0.
  static float vrStep(const CCalculator& calculator, double rpm)
  {
    const TVK::SAirscrewBlurData blur{0.1, 10.0, 20.0, 30.0, 40.0};
    double timer = -1.0;
    float phase = 0.0f, level = 0.0f;
    calculator.calcPhase(true, rpm, 1.0, blur, timer, phase, level);
    EXPECT_EQ(level, 1.0f);
    return phase;
  }

  CCommonSettings* m_pOld = nullptr;
  std::unique_ptr<CCommonSettings> m_Settings;
};

TEST_F(PropBlurCalculatorTest, TheCurveAndTheDefaultFactor)
{
  const CCalculator calculator = initialised("");
  double speed = 0.0;
  EXPECT_EQ(calculator.calcPropBlurRelativeRotationSpeed_default(200.0, speed), TVK::RESULT_OK);
  EXPECT_DOUBLE_EQ(speed, 2.5839793281653747);
  EXPECT_EQ(calculator.calcPropBlurRelativeRotationSpeed_default(-200.0, speed), TVK::RESULT_OK);
  EXPECT_DOUBLE_EQ(speed, -2.5839793281653747) << "signed as the rpm";
  EXPECT_EQ(calculator.calcPropBlurRelativeRotationSpeed_default(500.0, speed), TVK::RESULT_OK);
  EXPECT_NEAR(speed, 0.485, 0.001);
  EXPECT_EQ(calculator.calcPropBlurRelativeRotationSpeed_default(2000.0, speed), TVK::RESULT_OK);
  EXPECT_NEAR(speed, 0.033, 0.001);
  EXPECT_TRUE(calculator.isInitialized());
  EXPECT_TRUE(calculator.isEnabled());
  EXPECT_NEAR(calculator.getVRPhaseFactor(), 0.99975, 1e-6);
  EXPECT_DOUBLE_EQ(calculator.getVRPhaseFactor(), 155.0 / 60.0 / 2.5839793281653747);
  // A blurred propeller in VR at 200 rpm turns by the configured 155 rpm, at 2000 rpm far slower.
  EXPECT_FLOAT_EQ(vrStep(calculator, 200.0), float(0.05166666551182668));
  EXPECT_NEAR(vrStep(calculator, 2000.0), 0.00066, 0.00002);
  // An uninitialised calculator has no curve.
  const CCalculator empty;
  speed = 1.0;
  EXPECT_EQ(empty.calcPropBlurRelativeRotationSpeed_default(200.0, speed), TVK::RESULT_ASSERTE);
  EXPECT_EQ(speed, 0.0);
  const std::vector<TVK::CDebugInfo::SReport> reports = TVK::CDebugInfo::getReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].m_sText, "Invalalid parameters");
  EXPECT_EQ(reports[0].m_sMethod,
            "SimulationSystem::CPlane::CPropBlurCalculator_forVR::calcPropBlurRelativeRotationSpeed_default");
}

TEST_F(PropBlurCalculatorTest, TheSettingClampsTheApparentRpmOrSwitchesTheVRPhaseOff)
{
  struct SCase
  {
    const char* m_sLines;
    double m_dApparent;
  };
  for (const SCase& c : {SCase{"[graphics]\nprop_blur_max_rpm_for_vr = 1000\n", 310.0},
                         SCase{"[graphics]\nprop_blur_max_rpm_for_vr = 0\n", 23.25},
                         SCase{"[graphics]\nprop_blur_max_rpm_for_vr = 100\n", 100.0}})
  {
    SCOPED_TRACE(c.m_sLines);
    const CCalculator calculator = initialised(c.m_sLines);
    EXPECT_TRUE(calculator.isEnabled());
    EXPECT_FLOAT_EQ(vrStep(calculator, 200.0), float(c.m_dApparent / 60.0 * PROP_BLUR_CALCULATOR_STEP));
  }
  // Off: initialised but never enabled, so the phase is always the propeller's own.
  const CCalculator off = initialised("[graphics]\nprop_blur_max_rpm_for_vr = -1\n");
  EXPECT_TRUE(off.isInitialized());
  EXPECT_FALSE(off.isEnabled());
  const TVK::SAirscrewBlurData blur{0.1, 10.0, 20.0, 30.0, 40.0};
  for (double angle : {0.0, 1.0, 3.0, 6.0})
  {
    double timer = -1.0;
    float phase = 0.7f, level = 0.0f;
    off.calcPhase(true, 2000.0, angle, blur, timer, phase, level);
    EXPECT_EQ(level, 1.0f);
    EXPECT_FLOAT_EQ(phase, float(angle / TVK::g_Pi2)) << angle;
  }
  EXPECT_TRUE(TVK::CDebugInfo::getReports().empty());
}

TEST_F(PropBlurCalculatorTest, ASecondInitIsReportedAndKeepsTheFactor)
{
  CCalculator calculator = initialised("[graphics]\nprop_blur_max_rpm_for_vr = 300\n");
  const double factor = calculator.getVRPhaseFactor();
  // The setting no longer matters.
  m_Settings->LoadFromText("[graphics]\nprop_blur_max_rpm_for_vr = 50\n");
  EXPECT_EQ(calculator.init(), TVK::RESULT_NOTHING_TO_DO);
  EXPECT_EQ(calculator.getVRPhaseFactor(), factor);
  EXPECT_TRUE(calculator.isEnabled());
  const std::vector<TVK::CDebugInfo::SReport> reports = TVK::CDebugInfo::getReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].m_iLevel, 5);
  EXPECT_EQ(reports[0].m_sText, "PropBlurCalculator is allready initialized");
  EXPECT_EQ(reports[0].m_sMethod, "SimulationSystem::CPlane::CPropBlurCalculator_forVR::init");
}

// Sharp below g (never 0), flickering between g and d and between e and f, steady in between.
TEST_F(PropBlurCalculatorTest, TheBlurBandsAndTheirFlicker)
{
  const CCalculator calculator = initialised("");
  struct SCase
  {
    double m_dRPM;
    double m_dTimer;
    float m_fBlur;
  };
  const TVK::SAirscrewBlurData blur{0.1, 200.0, 400.0, 600.0, 800.0};
  const SCase cases[] = {
    {0.0, 0.05, 0.001f},   {199.0, 0.09, 0.001f},
    // Between g and d the half blur shows for the share of the band the rpm has passed.
    {200.0, 0.0, 0.001f},  {300.0, 0.04, 0.5f},   {300.0, 0.06, 0.001f}, {400.0, 0.099, 0.5f},
    {500.0, 0.0, 0.5f},    {-500.0, 0.0, 0.5f},
    // Between e and f the full blur shows for its share.
    {600.0, 0.0, 0.5f},    {700.0, 0.04, 1.0f},   {700.0, 0.06, 0.5f},   {800.0, 0.099, 1.0f},
    {801.0, 0.0, 1.0f},    {-3000.0, 0.0, 1.0f},
    // The timer wraps into the period.
    {300.0, 0.26, 0.001f}, {300.0, 0.23, 0.5f},
  };
  for (const SCase& c : cases)
  {
    double timer = c.m_dTimer;
    float phase = 0.0f, level = -1.0f;
    calculator.calcPhase(false, c.m_dRPM, 0.0, blur, timer, phase, level);
    EXPECT_EQ(level, c.m_fBlur) << c.m_dRPM << " at " << c.m_dTimer;
    EXPECT_GE(timer, 0.0);
    EXPECT_LT(timer, 0.1);
  }
  // A timer not started starts somewhere in the period.
  double timer = -1.0;
  float phase = 0.0f, level = 0.0f;
  calculator.calcPhase(false, 300.0, 0.0, blur, timer, phase, level);
  EXPECT_GE(timer, 0.0);
  EXPECT_LT(timer, 0.1);
}

// Bands of no width or no period (the flight-model data refuses them) step instead of dividing by 0.
TEST_F(PropBlurCalculatorTest, DegenerateBandsStep)
{
  const CCalculator calculator = initialised("");
  struct SCase
  {
    TVK::SAirscrewBlurData m_Blur;
    double m_dRPM;
    float m_fBlur;
  };
  const SCase cases[] = {
    {{0.1, 400.0, 400.0, 600.0, 800.0}, 400.0, 0.5f}, {{0.1, 200.0, 400.0, 600.0, 600.0}, 600.0, 1.0f},
    {{0.0, 200.0, 400.0, 600.0, 800.0}, 250.0, 0.001f}, {{0.0, 200.0, 400.0, 600.0, 800.0}, 350.0, 0.5f},
    {{-1.0, 200.0, 400.0, 600.0, 800.0}, 750.0, 1.0f},
  };
  for (const SCase& c : cases)
  {
    for (double start : {-1.0, 0.0, 0.05})
    {
      double timer = start;
      float phase = 0.0f, level = -1.0f;
      calculator.calcPhase(false, c.m_dRPM, 0.0, c.m_Blur, timer, phase, level);
      EXPECT_EQ(level, c.m_fBlur) << c.m_dRPM << " from " << start;
      EXPECT_TRUE(std::isfinite(timer));
    }
  }
  // The flight-model data check refuses such bands.
  EXPECT_FALSE((TVK::SAirscrewBlurData{0.1, 400.0, 400.0, 600.0, 800.0}.isValid()));
  EXPECT_FALSE((TVK::SAirscrewBlurData{0.0, 200.0, 400.0, 600.0, 800.0}.isValid()));
  EXPECT_FALSE((TVK::SAirscrewBlurData{0.1, 200.0, 400.0, 300.0, 800.0}.isValid()));
  EXPECT_TRUE((TVK::SAirscrewBlurData{0.1, 200.0, 400.0, 600.0, 800.0}.isValid()));
}

// Outside VR, or while the propeller is not blurred, the drawn phase is the propeller's own.
TEST_F(PropBlurCalculatorTest, ThePhaseIsThePropellersOwnUnlessBlurredInVR)
{
  const CCalculator calculator = initialised("");
  const TVK::SAirscrewBlurData blur{0.1, 200.0, 400.0, 600.0, 800.0};
  struct SCase
  {
    bool m_bVR;
    double m_dRPM;
    float m_fPhase;
  };
  const float own = float(2.0 / TVK::g_Pi2);
  double speed = 0.0;
  ASSERT_EQ(calculator.calcPropBlurRelativeRotationSpeed_default(500.0, speed), TVK::RESULT_OK);
  for (const SCase& c : {SCase{false, 2000.0, own}, SCase{true, 100.0, own},
                         SCase{true, 500.0, float(0.9 + calculator.getVRPhaseFactor() * speed * PROP_BLUR_CALCULATOR_STEP)}})
  {
    double timer = 0.0;
    float phase = 0.9f, level = 0.0f;
    calculator.calcPhase(c.m_bVR, c.m_dRPM, 2.0, blur, timer, phase, level);
    EXPECT_FLOAT_EQ(phase, c.m_fPhase) << c.m_bVR << " " << c.m_dRPM;
  }
  // The VR phase wraps into a turn.
  double timer = 0.0;
  float phase = 0.99f, level = 0.0f;
  calculator.calcPhase(true, 200.0, 2.0, TVK::SAirscrewBlurData{0.1, 10.0, 20.0, 30.0, 40.0}, timer, phase, level);
  EXPECT_NEAR(phase, 0.99 + 0.05166666551182668 - 1.0, 1e-6);
}

TEST_F(PropBlurCalculatorTest, AServerHasNoVRDevice)
{
  inputinterface::InputInterface input;
  EXPECT_EQ(input.getVRDevice(), nullptr);
  EXPECT_FALSE(isVRDeviceInUse());
}

// The first aircraft initialises the process's calculator; later ones find it done.
class SharedPropBlurTest : public PlaneWorldTest
{
};

TEST_F(SharedPropBlurTest, TheFirstAircraftInitialisesTheProcesssCalculator)
{
  ASSERT_NE(make("twin_a.txt"), nullptr);
  EXPECT_TRUE(CCalculator::instance().isInitialized());
  TVK::CDebugInfo::clearReports();
  ASSERT_NE(make("fighter_a.txt"), nullptr);
  for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
    EXPECT_NE(report.m_sMethod, "SimulationSystem::CPlane::CPropBlurCalculator_forVR::init") << report.m_sText;
}
} // namespace
} // namespace PlaneTest
