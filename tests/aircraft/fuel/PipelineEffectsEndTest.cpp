// The shipped fighter's pipeline tank effects end as their cause does: a wing tank's fire put out,
// and its leak once the tank has run dry, clear their bits in command 2004, their bytes and their
// exterior arguments.
#include "FuelWorld.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Tank.h"

#include <gtest/gtest.h>

namespace
{
constexpr int LEFT_TANK = 1;
constexpr std::int32_t CMD_FUEL_EFFECTS = 2004;
constexpr std::int32_t CMD_FIRE_BYTES = 2031;
constexpr std::int32_t CMD_LEAK_BYTES = 2033;
// Leak and fire share the one word of command 2004: the left tank's leak is bit 0 and its fire bit
// 8, so each test masks its own bit.
constexpr std::uint32_t LEFT_LEAK_BIT = 1u << 0;
constexpr std::uint32_t LEFT_FIRE_BIT = 1u << 8;
constexpr std::int32_t ARG_LEFT_LEAK = 50602;
constexpr std::int32_t ARG_LEFT_FIRE = 50603;

class PipelineEffectsEndTest : public FuelWorldTest
{
protected:
  // The flight model has to exist before the aircraft can be put in the air, and the tank is
  // looked up last, from the pipeline that initTVK() built.
  void SetUp() override
  {
    FuelWorldTest::SetUp();
    m_pPlane = plane(shipped("fighter_a.txt"));
    ASSERT_TRUE(m_pPlane && m_pPlane->initTVK());
    const double position[3] = {0.0, 1000.0, 0.0}, angles[3] = {}, speed[3] = {100.0, 0.0, 0.0}, rotation[3] = {};
    ASSERT_EQ(m_pPlane->getAeroplane()->setInTheFlight(position, angles, speed, rotation, true), TVK::RESULT_OK);
    m_pTank = pipeline(m_pPlane)->getPointerToTankByID(LEFT_TANK);
    ASSERT_NE(m_pTank, nullptr);
  }

  void step(int frames)
  {
    for (int i = 0; i < frames; ++i)
      m_World.simulateFrame(0.02f);
  }

  std::uint32_t word(std::int32_t command) const
  {
    // Starts at 0, so a command that gives no value reads as no effect.
    std::int32_t value = 0;
    m_pPlane->getCommandValue(command, &value);
    return std::uint32_t(value);
  }

  double shown(std::int32_t argument) const
  {
    // An argument missing from the map counts as 0: an effect that has ended may be erased or set
    // to zero, and the tests accept both.
    const auto& effects = m_pPlane->getFragmentState().m_PipelineEffects;
    const auto found = effects.find(argument);
    return found == effects.end() ? 0.0 : found->second;
  }

  CPlane* m_pPlane = nullptr;
  TVK::CTank* m_pTank = nullptr;
};
} // namespace

TEST_F(PipelineEffectsEndTest, AFirePutOutClearsItsBitByteArgumentAndIntensity)
{
  m_pTank->setFire(1.0);
  step(5);
  // The fire has to be showing first, otherwise the zeros checked after the extinguisher would
  // prove nothing.
  ASSERT_NE(word(CMD_FUEL_EFFECTS) & LEFT_FIRE_BIT, 0u);
  EXPECT_NE(word(CMD_FIRE_BYTES) & 0xFFu, 0u);
  EXPECT_GT(shown(ARG_LEFT_FIRE), 0.0);

  pipeline(m_pPlane)->fireExtinguish();
  step(2);
  EXPECT_EQ(word(CMD_FUEL_EFFECTS) & LEFT_FIRE_BIT, 0u);
  EXPECT_EQ(word(CMD_FIRE_BYTES) & 0xFFu, 0u);
  EXPECT_EQ(shown(ARG_LEFT_FIRE), 0.0);
}

TEST_F(PipelineEffectsEndTest, ALeakEndsWhenItsTankRunsDry)
{
  m_pTank->hitHole(1.0);
  step(5);
  ASSERT_NE(word(CMD_FUEL_EFFECTS) & LEFT_LEAK_BIT, 0u);
  EXPECT_GT(shown(ARG_LEFT_LEAK), 0.0);

  // The hole is not repaired; only the empty tank can end the leak. The two frames let the effects
  // be worked out again.
  m_pTank->setQuantity(0.0);
  step(2);
  EXPECT_EQ(word(CMD_FUEL_EFFECTS) & LEFT_LEAK_BIT, 0u);
  // Only the lowest byte is the left tank's, hence the mask.
  EXPECT_EQ(word(CMD_LEAK_BYTES) & 0xFFu, 0u);
  EXPECT_EQ(shown(ARG_LEFT_LEAK), 0.0);
}
