// The shake of a moving body: its configuration, its easing, its bound and the owner's switch.
#include "interfaces/common/CfgReader.h"
#include "interfaces/registry/CommonRecord.h"
#include "objects/Deviator.h"
#include "platform/CrtRandom.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SimulationSystem;

namespace
{
constexpr float STEP = 0.02f;

// The reader lives for this call alone, so the deviator has to take its values during init.
// Without a shakeSetting there is no owner's switch, and the offset is shown whatever the settings
// hold.
void initFromText(SMoveDeviator& deviator, const char* text, CCommonRecord<int>* shakeSetting = nullptr)
{
  CFGREADER config;
  config.LoadFromText(text);
  deviator.init(shakeSetting, &config);
}

// A settings store of the given text in place for the test's length.
struct SSettingsText
{
  CCommonSettings m_Store;
  // Member initialisers run before the constructor's body, so this keeps the earlier store before
  // the body replaces it; the destructor puts it back.
  CCommonSettings* m_pSaved = g_pCommonSettings;
  explicit SSettingsText(const char* text)
  {
    g_pCommonSettings = &m_Store;
    m_Store.LoadFromText(text);
  }
  ~SSettingsText() { g_pCommonSettings = m_pSaved; }
};
} // namespace

TEST(MoveDeviatorTest, HiFreqAmpIsReadWithItsDefault)
{
  struct SCase
  {
    const char* m_Text;
    float m_HiFreqAmp;
  };
  // A missing key gives 0.5, while a written 0 stays 0 and is not taken for a missing value.
  const SCase cases[] = {{"Periods = 1, 2\n", 0.5f}, {"HiFreqAmp = 0.2\n", 0.2f}, {"HiFreqAmp = 0\n", 0.0f}};
  for (const SCase& c : cases)
  {
    SMoveDeviator deviator;
    initFromText(deviator, c.m_Text);
    EXPECT_EQ(deviator.m_fHiFreqAmp, c.m_HiFreqAmp) << c.m_Text;
  }
  SMoveDeviator bare;
  bare.init(nullptr);
  EXPECT_EQ(bare.m_fHiFreqAmp, 0.5f);
}

// The two period draws come first, then the phases from the last term to the first.
TEST(MoveDeviatorTest, SeededDrawsStretchThePeriodsThenSetThePhasesLastFirst)
{
  constexpr std::uint32_t SEED = 4242;
  // The seed has to be set before the deviator is initialised, because its draws come from the
  // shared generator.
  crtSrand(SEED);
  SMoveDeviator deviator;
  initFromText(deviator, "Periods = 0.5, 0.25\n");

  // A second generator with the same seed replays the sequence: draws 0 and 1 stretch the periods,
  // draws 2 to 5 set the phases.
  CCrtRandom reference(SEED);
  int draws[6];
  for (int& draw : draws)
    draw = reference.next();
  EXPECT_EQ(deviator.m_Periods[0], 0.5f);
  // A configured period gets a slightly longer partner: a draw of 0 leaves 0.5 as it is, a draw of
  // 32767 makes it 0.5 × 1.2 = 0.6.
  EXPECT_EQ(deviator.m_Periods[1], 0.5f * (1.0f + float(draws[0]) * 0.2f / 32767.0f));
  EXPECT_EQ(deviator.m_Periods[2], 0.25f);
  EXPECT_EQ(deviator.m_Periods[3], 0.25f * (1.0f + float(draws[1]) * 0.2f / 32767.0f));
  // Phase 3 takes draw 2 and phase 0 takes draw 5. The largest draw gives 32767 × 0.00019165625,
  // about 6.28.
  for (int i = 0; i < SDeviator::TERMS; ++i)
    EXPECT_EQ(deviator.m_Phases[i], float(draws[5 - i]) * 0.00019165625f) << "phase " << i;
}

TEST(MoveDeviatorTest, NoAmplitudeNoOffsetWhateverThePhases)
{
  const float phaseSets[][SDeviator::TERMS] = {{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f, 4.0f}, {6.2f, 0.1f, 4.4f, 2.9f}};
  for (const auto& phases : phaseSets)
  {
    SMoveDeviator deviator;
    initFromText(deviator, "MaxDeviation = 3\nPeriods = 0.3, 0.1\n");
    // Written after init, which draws phases of its own and would overwrite these.
    std::copy(std::begin(phases), std::end(phases), deviator.m_Phases);
    // The frequency is raised so that the zero offset can be put down to the amplitude alone,
    // which is never set here.
    deviator.setFrequency(1.0f);
    for (int i = 0; i < 50; ++i)
    {
      deviator.update(STEP);
      const Math::Vector<3, float> offset = deviator.getOffset();
      ASSERT_EQ(offset.x, 0.0f);
      ASSERT_EQ(offset.y, 0.0f);
      ASSERT_EQ(offset.z, 0.0f);
    }
  }
}

// With a target of 1 the amplitude after n updates is 1 − 0.9^n: 0.1 after the first, 1 − 0.3487 =
// 0.6513 after the tenth.
TEST(MoveDeviatorTest, AmplitudeEasesInByATenthEachUpdate)
{
  SMoveDeviator deviator;
  initFromText(deviator, "MaxDeviation = 1\nPeriods = 0.3, 0.1\n");
  deviator.setAmplitude(1.0f);
  deviator.update(STEP);
  EXPECT_FLOAT_EQ(deviator.m_fAmplitude, 0.1f);
  for (int i = 1; i < 10; ++i)
    deviator.update(STEP);
  EXPECT_NEAR(deviator.m_fAmplitude, 0.6513f, 1e-4f);
}

// Both factors are held to 0..1; NaN counts as 0.
TEST(MoveDeviatorTest, FactorsAreClampedToTheUnitRange)
{
  const float cases[][2] = {{2.0f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}, {NAN, 0.0f}, {INFINITY, 1.0f}};
  for (const auto& c : cases)
  {
    SMoveDeviator deviator;
    deviator.setAmplitude(c[0]);
    deviator.setFrequency(c[0]);
    // The setters store the limited target at once, so no update is needed before reading it.
    EXPECT_EQ(deviator.m_fAmplitudeTarget, c[1]) << c[0];
    EXPECT_EQ(deviator.m_fFrequencyTarget, c[1]) << c[0];
  }
}

// MaxDeviation 0.01 with the faster pair at half weight: no component leaves ±0.015.
TEST(MoveDeviatorTest, FullShakeStaysWithinOneAndAHalfMaxDeviation)
{
  crtSrand(7);
  SMoveDeviator deviator;
  initFromText(deviator, "MaxDeviation = 0.01\nHiFreqAmp = 0.5\nPeriods = 0.4, 0.07\n");
  deviator.setAmplitude(1.0f);
  deviator.setFrequency(1.0f);
  float largest = 0.0f;
  for (int i = 0; i < 10000; ++i)
  {
    deviator.update(STEP);
    const Math::Vector<3, float> offset = deviator.getOffset();
    for (int axis = 0; axis < 3; ++axis)
      largest = std::fmax(largest, std::fabs(offset[axis]));
  }
  // The bound is 0.01 × (1 + 0.5), with a little room for float rounding. The lower limit of
  // 0.0125 is above 0.01, so the slower pair could not reach it without the faster one.
  EXPECT_LE(largest, 0.015f * (1.0f + 1e-6f));
  EXPECT_GT(largest, 0.0125f) << "the shake reaches near its bound";
}

// The owner's "camera\shake" of 0 hides the offset; any other value, or no owner, shows it.
TEST(MoveDeviatorTest, OwnersShakeSettingSwitchesTheOffset)
{
  struct SCase
  {
    const char* m_Settings;
    bool m_Owner;
    bool m_Shown;
  };
  const SCase cases[] = {{"[camera]\nshake = 0\n", true, false},
                         {"[camera]\nshake = 1\n", true, true},
                         {"", true, true},
                         {"[camera]\nshake = 0\n", false, true}};
  for (const SCase& c : cases)
  {
    SSettingsText settings(c.m_Settings);
    // Declared after the settings, so the record is made while the test's store is in place and is
    // destroyed before the old store returns.
    CCommonRecord<int> shake("camera\\shake", 1);
    SMoveDeviator deviator;
    initFromText(deviator, "MaxDeviation = 1\nPeriods = 0.3, 0.1\n", c.m_Owner ? &shake : nullptr);
    deviator.setAmplitude(1.0f);
    deviator.setFrequency(1.0f);
    for (int i = 0; i < 5; ++i)
      deviator.update(STEP);
    const Math::Vector<3, float> inner = deviator.m_Offset;
    // The switch acts in getOffset, not on the inner offset, which keeps moving. It must be
    // non-zero here, or a hidden offset would look the same as a shown one.
    ASSERT_GT(std::fabs(inner.x) + std::fabs(inner.y) + std::fabs(inner.z), 0.0f);
    const Math::Vector<3, float> offset = deviator.getOffset();
    const Math::Vector<3, float> expected = c.m_Shown ? inner : Math::Vector<3, float>{};
    EXPECT_EQ(offset.x, expected.x) << c.m_Settings << c.m_Owner;
    EXPECT_EQ(offset.y, expected.y) << c.m_Settings << c.m_Owner;
    EXPECT_EQ(offset.z, expected.z) << c.m_Settings << c.m_Owner;
  }
}
