// A network image's effects rebuilt from its owner's bits and bytes: leaks fading over a fire's
// first 3 s, the pipeline's least leak, engine fire through its filter, heavy smoke's ramp, the
// siren's wail, smoke-generator holders from the wire, and a stopped engine's cylinders heard.
#include "tests/aircraft/network/PlaneNetWorld.h"

#include "interfaces/flightmodel/Impeller.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace PlaneTest
{
namespace
{
using CArgs = CPhysicsBody::CCommandMap;
constexpr std::uint16_t FLAG_LOCAL = 0x200;

class PlaneNetEffectsTest : public PlaneNetWorldTest
{
protected:
  // An image of the configuration with its flight model, its guns and position data flowing.
  CPlane* activeImage(const std::string& text)
  {
    CPlane* made = image(text);
    if (!made)
      return nullptr;
    armGuns(*made, 1);
    made->setNetworkActive(true);
    made->CPhysicsBody::update(STEP);
    takeReports();
    return made;
  }
  std::string bundled(const char* file) const
  {
    std::ifstream in(m_Source / "LuaScripts/WorldObjects/Planes" / file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void steps(CPlane& plane, CArgs& arguments, int count)
  {
    for (int i = 0; i < count; ++i)
      plane.receiveNetArguments(arguments);
  }
  static const SAnimationVal* find(const CArgs& arguments, std::int32_t id)
  {
    const int at = arguments.find(id);
    return at >= 0 ? &arguments.valueAt(at) : nullptr;
  }
};

// A leak of 0.5 seen through a fire: P = 1 − fire time / 3, so 0.25 after 1.5 s and 0 after 3 s.
TEST_F(PlaneNetEffectsTest, AClassicTankLeakFadesOverTheFirstThreeSecondsOfAnEngineFire)
{
  CPlane* made = activeImage(fighter(GUNS_0_3));
  ASSERT_NE(made, nullptr);
  CArgs arguments;
  made->setCommandI(NET_CMD_FUEL_LEAKS, 128u, 2);
  made->setCommandI(NET_CMD_FUEL_EFFECTS, 1u, 2);
  steps(*made, arguments, 100);
  const double leak = 128.0 / 255.0;
  const double& filtered = made->getEffectsState().m_TankLeak[0];
  ASSERT_NEAR(filtered, float(leak), 1e-6);
  const std::int32_t id = made->getFragmentState().m_FuelTanks[0].m_iFirstArgument;
  ASSERT_GE(id, 0);
  const SAnimationVal* shown = find(arguments, id);
  ASSERT_NE(shown, nullptr);
  EXPECT_GT(shown->getValue(), 0.0f);
  EXPECT_EQ(shown->m_uFlags, FLAG_LOCAL);
  // Engine 0 burns from now on: the leak of step k sees k − 1 steps of fire.
  made->setCommandI(NET_CMD_ENGINES, 1u << 12, 2);
  made->setCommandI(NET_CMD_FIRE, 255u, 2);
  steps(*made, arguments, 76);
  EXPECT_NEAR(filtered, float(leak) * 0.5, 1e-6);
  steps(*made, arguments, 75);
  EXPECT_NEAR(filtered, 0.0, 1e-9);
  EXPECT_NEAR(made->getFragmentState().m_Engines[0].m_dFireLevel, 151 * 0.006, 1e-9);
  EXPECT_GT(find(arguments, 50300)->getValue(), 0.0f);
  EXPECT_EQ(find(arguments, 50300)->m_uFlags, FLAG_LOCAL);
}

// The owner's fire bit and byte reach the image's argument at 0.3 a second; once the bit clears
// the fire fades at the same rate instead of going out at once.
TEST_F(PlaneNetEffectsTest, AnEngineFireFollowsTheOwnersByteThroughTheFilterBothWays)
{
  CPlane* made = activeImage(fighter(GUNS_0_3));
  ASSERT_NE(made, nullptr);
  CArgs arguments;
  made->setCommandI(NET_CMD_ENGINES, 1u << 12, 2);
  made->setCommandI(NET_CMD_FIRE, 51u, 2);
  const double& level = made->getFragmentState().m_Engines[0].m_dFireLevel;
  steps(*made, arguments, 1);
  EXPECT_NEAR(level, 0.006, 1e-12);
  steps(*made, arguments, 49);
  EXPECT_NEAR(level, 0.2, 1e-7);
  EXPECT_NEAR(find(arguments, 50300)->getValue(), float(made->getFragmentState().m_Engines[0].m_dFire), 1e-4f);
  made->setCommandI(NET_CMD_ENGINES, 0u, 2);
  steps(*made, arguments, 10);
  EXPECT_NEAR(level, 0.14, 1e-7);
  EXPECT_GT(find(arguments, 50300)->getValue(), 0.0f);
  steps(*made, arguments, 30);
  EXPECT_EQ(level, 0.0);
  EXPECT_EQ(find(arguments, 50300)->getValue(), 0.0f);
}

// A stopped engine that the owner's rpm still turns is heard by its cylinders on the image as on the
// owner: each turn at least 0.2 s after the last toggles suction (5056) and exhaust (5057), 0.8
// then 0.9; a running engine's cylinders are not heard one by one.
TEST_F(PlaneNetEffectsTest, AStoppedEngineTurnedByTheReceivedRpmSoundsItsCylinders)
{
  constexpr int RUNNING_BIT = 6;
  CPlane* made = activeImage(fighter(GUNS_0_3));
  ASSERT_NE(made, nullptr);
  CArgs arguments;
  // 300 rpm: one turn each 0.2 s.
  made->setCommand(NET_CMD_RPM, 300.0f, 2);
  const auto listen = [&](int count) {
    std::vector<float> heard[2];
    for (int i = 0; i < count; ++i)
    {
      steps(*made, arguments, 1);
      for (int k = 0; k < 2; ++k)
        if (float value = 0.0f; made->getCommand(5056 + k, &value) && (heard[k].empty() || heard[k].back() != value))
          heard[k].push_back(value);
    }
    return std::vector<std::vector<float>>{heard[0], heard[1]};
  };
  const std::vector<std::vector<float>> stopped = listen(100);
  for (const std::vector<float>& heard : stopped)
  {
    ASSERT_GE(heard.size(), 3u);
    EXPECT_LE(heard.size(), 10u) << "at most one a turn";
    for (std::size_t n = 0; n < heard.size(); ++n)
      EXPECT_EQ(heard[n], n % 2 ? 0.9f : 0.8f) << n;
  }
  float level = 0.0f;
  EXPECT_TRUE(made->getCommand(5063, &level));
  EXPECT_EQ(level, 0.999f);
  made->setCommandI(NET_CMD_ENGINES, 1u << RUNNING_BIT, 2);
  for (const std::vector<float>& heard : listen(100))
    EXPECT_EQ(heard.size(), 1u) << "the last toggle stays";
}

// Heavy smoke: 0.51 at once, then the owner's growth per step to 1 after 150 more steps, with the
// filter held at 0 so that light smoke starts again from nothing.
TEST_F(PlaneNetEffectsTest, HeavySmokeRampsToOneAndLightSmokeResumesFromZero)
{
  CPlane* made = activeImage(fighter(GUNS_0_3));
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->getContentType(), 1);
  CArgs arguments;
  made->setCommandI(NET_CMD_ENGINES, 1u << 3, 2);
  const SAeroplaneFragment::SEngine& engine = made->getFragmentState().m_Engines[0];
  steps(*made, arguments, 1);
  EXPECT_EQ(engine.m_dSmoke, 0.51);
  steps(*made, arguments, 149);
  EXPECT_LT(engine.m_dSmoke, 1.0);
  steps(*made, arguments, 1);
  EXPECT_NEAR(engine.m_dSmoke, 1.0, 1e-7);
  steps(*made, arguments, 1);
  EXPECT_EQ(engine.m_dSmoke, 1.0);
  EXPECT_EQ(engine.m_dSmokeTarget, 0.0);
  for (std::int32_t id : {57000, 57010, 57001, 57011, 57050, 57060})
  {
    ASSERT_NE(find(arguments, id), nullptr) << id;
    EXPECT_EQ(find(arguments, id)->getValue(), 1.0f) << id;
  }
  made->setCommandI(NET_CMD_ENGINES, 1u << 9, 2);
  made->setCommandI(NET_CMD_SMOKE, 255u, 2);
  steps(*made, arguments, 1);
  EXPECT_NEAR(engine.m_dSmokeTarget, 0.006, 1e-12);
}

// A pipeline leak whose byte is 0 still shows 0.01 while nothing burns; any time of fire puts it
// below the least leak, so it goes.
TEST_F(PlaneNetEffectsTest, APipelineLeakShowsItsLeastUntilAnyFireHasBurned)
{
  CPlane* made = activeImage(bundled("twin_a.txt"));
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->getNetImage().m_bNetFuelSystem);
  STankEffect* leak = nullptr;
  std::int32_t id = -1;
  for (const auto& [argument, effect] : made->getTankEffects())
    if (effect.m_iKind == STankEffect::KIND_LEAK && !leak)
    {
      leak = const_cast<STankEffect*>(&effect);
      id = argument;
    }
  ASSERT_NE(leak, nullptr);
  CArgs arguments;
  made->setCommandI(NET_CMD_FUEL_EFFECTS, 1u << leak->m_iOrdinal, 2);
  steps(*made, arguments, 1);
  EXPECT_NEAR(leak->m_Values[0], 0.006, 1e-12);
  steps(*made, arguments, 1);
  EXPECT_NEAR(leak->m_Values[0], 0.01, 1e-12);
  ASSERT_NE(find(arguments, id), nullptr);
  EXPECT_EQ(find(arguments, id)->m_uFlags, FLAG_LOCAL);
  made->setCommandI(NET_CMD_ENGINES, 1u << 12, 2);
  made->setCommandI(NET_CMD_FIRE, 255u, 2);
  steps(*made, arguments, 1);
  EXPECT_NEAR(leak->m_Values[0], 0.01, 1e-12) << "the fire has not burned yet when the leak is read";
  steps(*made, arguments, 2);
  EXPECT_NEAR(leak->m_Values[0], 0.0, 1e-12);
  EXPECT_TRUE(takeReports().empty());
}

// Thresholds 1000 and 2500 at 1750 rpm: the siren wails in the first half of each 1/35 s cycle.
TEST_F(PlaneNetEffectsTest, ASirenWailsInTheFirstHalfOfEachCycleBetweenItsThresholds)
{
  CPlane* made = activeImage(bundled("bomber_a.txt"));
  ASSERT_NE(made, nullptr);
  const SAeroplaneFragment::SSiren& siren = made->getFragmentState().m_Sirens[0];
  ASSERT_NE(siren.m_pImpeller, nullptr);
  ASSERT_EQ(siren.m_pImpeller->getLowerThreshold(), 1000.0);
  ASSERT_EQ(siren.m_pImpeller->getUpperThreshold(), 2500.0);
  CArgs arguments;
  made->setCommandI(NET_CMD_STATE, 1u << 11, 2);
  made->setCommand(NET_CMD_SIRENS, 1750.0f, 2);
  int wails = 0, quiet = 0;
  for (int i = 0; i < 70; ++i)
  {
    steps(*made, arguments, 1);
    SCOPED_TRACE(siren.m_dTimer);
    const double half = 1.0 / 70.0;
    if (std::abs(siren.m_dTimer - half) < 1e-9)
      continue;
    EXPECT_EQ(siren.m_dWail, siren.m_dTimer < half ? 0.5 : 0.0);
    EXPECT_EQ(find(arguments, 20002)->getValue(), float(siren.m_dWail));
    (siren.m_dWail > 0.0 ? wails : quiet) += 1;
  }
  EXPECT_GT(wails, 20);
  EXPECT_GT(quiet, 20);
  EXPECT_EQ(siren.m_dLevel, 1.0);
  EXPECT_EQ(made->getFragmentState().m_Sirens[1].m_dWail, 0.0) << "siren 1's bit is clear";
  // Off: no wail, no level, the phase stays.
  const float phase = find(arguments, 20001)->getValue();
  made->setCommandI(NET_CMD_STATE, 0u, 2);
  steps(*made, arguments, 1);
  EXPECT_EQ(siren.m_dWail, 0.0);
  EXPECT_EQ(siren.m_dLevel, 0.0);
  EXPECT_EQ(find(arguments, 20001)->getValue(), phase);
}
} // namespace
} // namespace PlaneTest
