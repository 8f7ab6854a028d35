// The guns' animation arguments and the cockpit ammunition counters of the animation state.
#include "tests/aircraft/systems/GunWorld.h"

#include "base/QuickVector.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Carriage.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Gun.h"

#include <optional>
#include <tuple>

namespace PlaneTest
{
namespace
{
// The tests call gunsAnimation() directly, yet its assertions are reported under this name, so the
// count has to filter by it.
constexpr const char* ANIMATION_METHOD = "SimulationSystem::CPlane::getAnimationState";

// Planes are armed from configuration text, and gunsAnimation() is then called by itself, so a
// list holds nothing but the guns' entries. The cockpit counters are not in that list; they are
// read back through cockpitArg().
class PlaneGunAnimationTest : public GunWorldTest
{
protected:
  // Gives guns 0 to guns - 1 the same ammunition index. The default 0 points at the GunAmmunition
  // 0 block that the tests write.
  static std::string payload(int guns, int ammunition = 0)
  {
    std::string text = "[Ammunition 0]\nname = \"a\"\n";
    for (int g = 0; g < guns; ++g)
      text += "GunAmmunition" + std::to_string(g) + " = " + std::to_string(ammunition) + "\n";
    return text + "[end]\n";
  }

  // Gun 0 with the further gun-block lines and one ammunition type of the lines.
  CPlane* oneGun(const std::string& gunLines, const std::string& ammunition, int index = 0)
  {
    // The index goes into the payload alone, while the ammunition block keeps number 0. Any other
    // index therefore makes the gun point at a block this text does not define.
    return armed("[WeaponMode 0]\n" + gunBlock(0, gunLines) + "[end]\n[GunAmmunition 0]\n" + ammunition + "[end]\n" +
                 payload(1, index));
  }

  // Copies the entries out so that they outlive the local list. The call also sets the cockpit
  // counters, and some tests make it for that effect alone.
  static std::vector<SAnimationVal> animate(CPlane& plane)
  {
    CQuickVector<SAnimationVal> list;
    plane.gunsAnimation(list);
    return {list.begin(), list.end()};
  }

  // Returns a copy of the first match, so it can be used directly on the temporary list that
  // animate() returns.
  static std::optional<SAnimationVal> find(const std::vector<SAnimationVal>& list, std::int32_t id)
  {
    for (const SAnimationVal& arg : list)
      if (arg.m_iId == id)
        return arg;
    return std::nullopt;
  }

  // Keeps an argument the plane does not answer, which gives no value, apart from one that answers
  // with 0. The tests rely on that difference.
  static std::optional<float> cockpitArg(CPlane& plane, std::int32_t group, int index)
  {
    float value = 0.0f;
    if (!plane.getCommandByte(28000 + group, index, &value))
      return std::nullopt;
    return value;
  }
};

TEST_F(PlaneGunAnimationTest, TheBundledFighterShowsTheRoundsLeftOfItsFirstFourGuns)
{
  CPlane* made = make("fighter_a.txt");
  ASSERT_TRUE(made && made->initTVK());
  // The weapon mods are set before the guns are built, since they decide what is fitted; the type
  // 11 test gets its drums this way.
  made->setWeaponMods(1);
  made->initGunsAndAmmunition();
  const std::vector<SAnimationVal> list = animate(*made);
  ASSERT_EQ(list.size(), 4u) << "its carriages and guns name no arguments";
  for (int g = 0; g < 4; ++g)
  {
    SCOPED_TRACE(g);
    // The counters lie ten ids apart: 9049, 9059, 9069 and 9079. A value of 0.3 stands for 300
    // rounds.
    EXPECT_EQ(list[g].m_iId, 9049 + 10 * g);
    EXPECT_FLOAT_EQ(list[g].getValue(), 0.3f);
    EXPECT_EQ(list[g].m_uFlags, 2);
  }
}

TEST_F(PlaneGunAnimationTest, RoundsLeftAreAThousandthOfTheBeltAndOnlyUpToAThousand)
{
  // 250 rounds give 250 / 1000 = 0.25 and 1000 give exactly 1, while 1001 would pass 1 and is left
  // out. The -1 in the table stands for no entry. The magazine size stays at 2000, so the limit
  // does not come from it.
  for (const auto& [rounds, expected] : {std::tuple{1000, 1.0f}, std::tuple{1001, -1.0f}, std::tuple{250, 0.25f}})
  {
    SCOPED_TRACE(rounds);
    CPlane* made = oneGun("", "RoundsInMagazine = " + std::to_string(rounds) + "\nMaxRoundsInMagazine = 2000\n");
    ASSERT_NE(made, nullptr);
    const std::optional<SAnimationVal> arg = find(animate(*made), 9049);
    if (expected < 0.0f)
      EXPECT_FALSE(arg) << "above 1, not appended";
    else
    {
      ASSERT_TRUE(arg);
      EXPECT_EQ(arg->getValue(), expected);
    }
  }
  // The flight model's count may go below 0; it shows as none.
  CPlane* made = oneGun("", "RoundsInMagazine = 10\n");
  ASSERT_NE(made, nullptr);
  // Written straight into the belt after the guns are built, to reach a count the configuration
  // does not give. The entry must stay in the list at 0, neither negative nor left out.
  made->getGun(0).m_pGun->m_pAmmunitionBelt->m_iRoundsLeft = -5;
  const std::optional<SAnimationVal> arg = find(animate(*made), 9049);
  ASSERT_TRUE(arg);
  EXPECT_EQ(arg->getValue(), 0.0f);
}

TEST_F(PlaneGunAnimationTest, ReservedMagazinesShowWhatIsLeftOfTheMost)
{
  struct SCase
  {
    int m_iMost;
    int m_iReserved;
    float m_fValue;
  };
  // 3 at most with 2 magazines left: 1 - 1.5 / 4; none at most shows full.
  for (const SCase& c : {SCase{3, 1, 0.625f}, SCase{3, 3, 0.125f}, SCase{0, 1, 1.0f}})
  {
    SCOPED_TRACE(c.m_iMost);
    SCOPED_TRACE(c.m_iReserved);
    CPlane* made = oneGun("ReservedMagazinesArgIdx = 300\nMaxReservedMagazines = " + std::to_string(c.m_iMost) + "\n",
                          "RoundsInMagazine = 10\nMaxRoundsInMagazine = 10\nReservedMagazines = " +
                            std::to_string(c.m_iReserved) + "\n");
    ASSERT_NE(made, nullptr);
    const std::optional<SAnimationVal> arg = find(animate(*made), 300);
    ASSERT_TRUE(arg);
    // The value falls as the reserve grows: with 3 at most, a reserve of 3 gives 1 - 3.5 / 4 =
    // 0.125 against 0.625 for a reserve of 1.
    EXPECT_FLOAT_EQ(arg->getValue(), c.m_fValue);
    EXPECT_EQ(arg->m_uFlags, 2);
  }
}

TEST_F(PlaneGunAnimationTest, DeviationAnglesTurnIntoTurnsAboutTheMiddle)
{
  CPlane* made = oneGun("AzimuthDeviationArgIdx = 310\nElevationDeviationArgIdx = 311\n", "RoundsInMagazine = 10\n");
  ASSERT_NE(made, nullptr);
  TVK::CGun& gun = *made->getGun(0).m_pGun;
  // The value is the angle as a part of a full turn plus 0.5, so half pi gives 0.25 + 0.5 = 0.75.
  // An angle of 4.0 gives about 1.14 and its opposite about -0.14; both are outside 0 to 1 and are
  // not appended.
  for (const auto& [angle, expected] : {std::tuple{TVK::g_Pi, 1.0f}, std::tuple{-TVK::g_Pi, 0.0f},
                                        std::tuple{TVK::g_Pi / 2, 0.75f}, std::tuple{4.0, -1.0f}})
  {
    SCOPED_TRACE(angle);
    gun.m_dAzimuthDeviation = angle;
    gun.m_dElevationDeviation = -angle;
    // One short step runs between setting the angles and reading the list, so the arguments show
    // what the gun's own step leaves.
    gun.simulation(0.001);
    const std::vector<SAnimationVal> list = animate(*made);
    const std::optional<SAnimationVal> azimuth = find(list, 310);
    const std::optional<SAnimationVal> elevation = find(list, 311);
    if (expected < 0.0f)
    {
      EXPECT_FALSE(azimuth);
      EXPECT_FALSE(elevation);
      continue;
    }
    ASSERT_TRUE(azimuth && elevation);
    EXPECT_EQ(azimuth->getValue(), expected);
    // The elevation is given the opposite angle, so it mirrors the azimuth about 0.5: 0.75 on one
    // is 0.25 on the other.
    EXPECT_EQ(elevation->getValue(), 1.0f - expected);
    EXPECT_EQ(azimuth->m_uFlags, 1);
  }
}

TEST_F(PlaneGunAnimationTest, ASlotWithoutAGunShowsOnlyItsCarriage)
{
  CPlane* made = armed("[WeaponMode 0]\n[Gun 0]\nGunType = \"\"\nAttachToPart = \"WingL_Mid_0\"\nGunPositionArgIdx = 320\n"
                       "FireButtonArgIdx = 321\nFlashAnimationArgIdx = 322\n[end]\n[end]\n[GunAmmunition 0]\n"
                       "RoundsInMagazine = 10\n[end]\n" +
                       payload(1));
  ASSERT_NE(made, nullptr);
  // Checks the setup first: the slot must have a carriage and no gun, or the single entry expected
  // below would prove nothing.
  ASSERT_TRUE(made->getGun(0).m_pCarriage);
  ASSERT_FALSE(made->getGun(0).m_pGun);
  const std::vector<SAnimationVal> list = animate(*made);
  // The block also names 321 and 322, but without a gun neither appears, and there is no 9049
  // counter either.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].m_iId, 320);
  EXPECT_EQ(list[0].m_uFlags, 1);
  EXPECT_FLOAT_EQ(list[0].getValue(), float(made->getGun(0).m_pCarriage->getGunPositionArg()));
}

// The step walks the slots up to the last one fitted: a gun only in the last slot, after an empty
// carriage in the first, still shows, and nothing after it is read.
TEST_F(PlaneGunAnimationTest, TheLastSlotsGunShowsBehindEmptySlots)
{
  const int last = CPlane::MAX_GUNS - 1;
  CPlane* made = armed("[WeaponMode 0]\n[Gun 0]\nGunType = \"\"\nAttachToPart = \"WingL_Mid_0\"\nGunPositionArgIdx = 320\n"
                       "[end]\n" +
                       gunBlock(last, "GunPositionArgIdx = 340\nFireButtonArgIdx = 341\n") +
                       "[end]\n[GunAmmunition 0]\nRoundsInMagazine = 10\n[end]\n" + payload(CPlane::MAX_GUNS));
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->getGun(last).m_pGun);
  // Makes sure the slots in between are really empty, so that a walk which stops at the first gap
  // would miss the last gun.
  for (int g = 1; g < last; ++g)
    ASSERT_FALSE(made->getGun(g).m_pCarriage) << g;
  const std::vector<SAnimationVal> list = animate(*made);
  // One entry for the first carriage and two for the last gun. That gun has 10 rounds but no
  // counter, because just the first four guns have one.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].m_iId, 320);
  EXPECT_EQ(list[1].m_iId, 340);
  EXPECT_EQ(list[2].m_iId, 341);
}

TEST_F(PlaneGunAnimationTest, AGunShowsItsArgumentsInOrder)
{
  CPlane* made = oneGun("GunPositionArgIdx = 320\nFireButtonArgIdx = 321\nFlashAnimationArgIdx = 322\n"
                        "SafetyLockPositionArgIdx = 330\nTriggerPositionArgIdx = 331\nFiringPinPositionArgIdx = 332\n"
                        "AmmunitionMovingArgIdx = 333\nRoundsInMagazineArgIdx = 334\nHideAmmunitionArgIdx = 335\n"
                        "AzimuthDeviationArgIdx = 336\nElevationDeviationArgIdx = 337\nReLoadingArgIdx = 338\n"
                        "ReservedMagazinesArgIdx = 339\n",
                        "RoundsInMagazine = 40\nMaxRoundsInMagazine = 80\n");
  ASSERT_NE(made, nullptr);
  const std::vector<SAnimationVal> list = animate(*made);
  // The order is fixed by the code and not by the configuration: 322 is named third but comes
  // after 339. The thirteen named arguments are followed by the rounds counter 9049.
  const std::vector<std::pair<std::int32_t, std::uint16_t>> expected = {
    {320, 1}, {321, 1}, {330, 1}, {331, 1}, {332, 1}, {333, 0x80}, {334, 1}, {335, 2},
    {336, 1}, {337, 1}, {338, 0x82}, {339, 2}, {322, 0}, {9049, 2}};
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t i = 0; i < list.size(); ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].m_iId, expected[i].first);
    EXPECT_EQ(list[i].m_uFlags, expected[i].second);
  }
  // 40 of the 80 a magazine holds.
  EXPECT_FLOAT_EQ(find(list, 334)->getValue(), 0.5f);
  EXPECT_FLOAT_EQ(find(list, 336)->getValue(), 0.5f) << "no deviation";
}

TEST_F(PlaneGunAnimationTest, AMagazineIndexBeyondTheRecordsIsReportedAndReadsNothing)
{
  // 16 and -2 are each reported once. -1 is passed over without a report, and just index 0 leads
  // to a magazine that can be shown.
  for (const auto& [index, reported] : {std::tuple{16, 1}, std::tuple{-2, 1}, std::tuple{-1, 0}, std::tuple{0, 0}})
  {
    SCOPED_TRACE(index);
    CPlane* made = oneGun("RoundsInMagazineArgIdx = 334\n", "RoundsInMagazine = 10\n", index);
    ASSERT_NE(made, nullptr);
    // Drops the reports made while arming the plane, so the count below covers the animation call
    // alone.
    reports();
    const std::vector<SAnimationVal> list = animate(*made);
    EXPECT_EQ(countAssertions(reports(), ANIMATION_METHOD), reported);
    EXPECT_EQ(bool(find(list, 334)), index == 0);
  }
}

TEST_F(PlaneGunAnimationTest, Type2CountsItsFirstThreeGunsOnCylinders)
{
  ASSERT_EQ(registerFighterTypes({2}), 1);
  std::string guns;
  // Five guns are fitted although three have counters, so the test can show that the fourth has
  // none.
  for (int g = 0; g < 5; ++g)
    guns += gunBlock(g);
  CPlane* made = plane("class_name = CPlane\nplane_class = \"t2\"\ncollisionbody = \"collision/fighter_a.col\"\n"
                       "[WeaponMode 0]\n" +
                       guns + "[end]\n[GunAmmunition 0]\nRoundsInMagazine = 300\nMaxRoundsInMagazine = 300\n[end]\n" +
                       payload(5));
  ASSERT_TRUE(made && made->initTVK());
  ASSERT_EQ(made->getPlaneType(), 2);
  made->setWeaponMods(1);
  made->initGunsAndAmmunition();
  // The list is not needed; the call is made because it sets the cockpit counters read below.
  animate(*made);
  // Counters of 500, 500 and 200: 300 rounds fill 3/5 of the first two; the third shows the 100
  // beyond its 200.
  const float tolerance = 1.0f / 255.0f;
  for (const auto& [slot, value] : {std::tuple{0, 0.4f}, std::tuple{1, 0.4f}, std::tuple{2, 0.5f}})
  {
    SCOPED_TRACE(slot);
    ASSERT_TRUE(cockpitArg(*made, 470, slot));
    // The first two counters show 1 - 300 / 500 = 0.4. One step of 255 is allowed, as the value
    // comes back through a byte command.
    EXPECT_NEAR(*cockpitArg(*made, 470, slot), value, tolerance);
  }
  EXPECT_EQ(*cockpitArg(*made, 470, 3), 0.0f) << "no counter for gun 3";
  EXPECT_TRUE(cockpitArg(*made, 473, 0)) << "cocking lamps";
  // Type 2 does not answer these groups at all, which is different from answering 0; type 11 uses
  // two of them.
  for (std::int32_t group : {476, 477, 478})
    EXPECT_FALSE(cockpitArg(*made, group, 0)) << group;
}

TEST_F(PlaneGunAnimationTest, Type11LightsTheLampOfAGunLowOnRoundsOnlyWithItsDrums)
{
  ASSERT_EQ(registerFighterTypes({11}), 1);
  std::string guns;
  for (int g = 0; g < 4; ++g)
    guns += gunBlock(g);
  // The lamp needs both few rounds and the 0x10 mod: 50 rounds light it and 150 do not, and
  // without the mod 50 rounds leave it dark.
  for (const auto& [rounds, mods, lamp] : {std::tuple{50, 0x11, 1.0f}, std::tuple{150, 0x11, 0.0f}, std::tuple{50, 0x01, 0.0f}})
  {
    SCOPED_TRACE(rounds);
    SCOPED_TRACE(mods);
    CPlane* made = plane("class_name = CPlane\nplane_class = \"t11\"\ncollisionbody = \"collision/fighter_a.col\"\n"
                         "[WeaponMode 0]\n" +
                         guns + "[end]\n[GunAmmunition 0]\nRoundsInMagazine = " + std::to_string(rounds) +
                         "\nMaxRoundsInMagazine = 500\n[end]\n" + payload(4));
    ASSERT_TRUE(made && made->initTVK());
    made->setWeaponMods(mods);
    made->initGunsAndAmmunition();
    animate(*made);
    for (int g : {2, 3})
    {
      // The lamp answers in all three cases, so a dark lamp reads 0 and is not missing.
      ASSERT_TRUE(cockpitArg(*made, 476, g));
      EXPECT_EQ(*cockpitArg(*made, 476, g), lamp) << g;
    }
    // Here the argument itself comes and goes with the 0x10 mod, so its presence is checked and
    // not its value.
    EXPECT_EQ(bool(cockpitArg(*made, 477, 0)), (mods & 0x10) != 0) << "the drums of guns 2 and 3";
  }
}
} // namespace
} // namespace PlaneTest
