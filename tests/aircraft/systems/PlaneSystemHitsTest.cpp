// Hits handed to the on-board systems: hole counts and leaks, engines, radiators, classic tanks,
// guns and ammunition boxes, and the per-type tables of instruments, panels, oxygen and turbos.
#include "aircraft/systems/SystemHitTables.h"
#include "tests/aircraft/systems/GunWorld.h"

#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/OxygenSystem.h"
#include "interfaces/flightmodel/PistonEngine.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "effects/batch/BatchFactory.h"
#include "effects/ordnance/AttachedObject.h"
#include "effects/batch/BatchHandler.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <tuple>
#include <vector>

namespace PlaneTest
{
namespace
{
// Multiplier and increment of the generator state = state * A + C modulo 2^32. They must equal
// those of the flight model's randomizer, or every scripted draw misses its value. The multiplier
// has to be odd, as only then can a step be undone.
constexpr std::uint32_t LCG_A = 1664525u;
constexpr std::uint32_t LCG_C = 1013904223u;
// Ordered by size, so the box of size 1 to 3 is found at size - 1.
constexpr const char* AMMO_BOX[3] = {"LuaScripts/WorldObjects/Explosions/Detonation/AmmoBox_small.txt",
                                     "LuaScripts/WorldObjects/Explosions/Detonation/AmmoBox_medium.txt",
                                     "LuaScripts/WorldObjects/Explosions/Detonation/AmmoBox_large.txt"};

// Finds the number that gives 1 when multiplied by LCG_A modulo 2^32. For an odd number its own
// value is already an inverse in the lowest 3 bits, and each pass doubles the correct bits: 6, 12,
// 24, 48. Four passes cover 32 bits, and the fifth changes nothing.
std::uint32_t inverseOfA()
{
  std::uint32_t x = LCG_A;
  for (int i = 0; i < 5; ++i)
    x *= 2u - LCG_A * x;
  return x;
}

// The seed whose n-th draw (1-based) of the flight model's randomizer is the value.
std::uint32_t seedForDraw(float value, int n = 1)
{
  // A draw is the top 24 bits of the state over 2^24, so the value is scaled and shifted back into
  // place: 0.5 gives 8388608 << 8 = 0x80000000. The low 8 bits don't affect the draw and stay 0.
  // The value must lie below 1, since 1.0 would wrap to 0.
  std::uint32_t state = std::uint32_t(double(value) * 16777216.0) << 8;
  for (int i = 0; i < n; ++i)
    state = (state - LCG_C) * inverseOfA();
  return state;
}

// The draws a seed gives, as the randomizer makes them.
float replayDraw(std::uint32_t& state)
{
  // The state is advanced in place, so successive calls give successive draws, each from 0 up to
  // but not including 1.
  state = state * LCG_A + LCG_C;
  return float(state >> 8) / 16777216.0f;
}

// The seed of the C run-time generator whose next value is the one given (0..32767).
std::uint32_t crtSeedFor(int value)
{
  // The same doubling of correct bits as in inverseOfA(), here for the multiplier 214013.
  std::uint32_t inverse = 214013u;
  for (int i = 0; i < 5; ++i)
    inverse *= 2u - 214013u * inverse;
  // The C generator returns bits 16 to 30 of its state, so the value is put there and one step is
  // undone. Bit 31 is not part of the result and stays 0 for values up to 32767.
  return ((std::uint32_t(value) << 16) - 2531011u) * inverse;
}

// Seeds the one randomizer shared by the whole flight model. Call it directly before the hit under
// test: any draw in between would shift the scripted one.
void scriptDraw(float value, int n = 1)
{
  TVK::CRandomizer::instance()->seed(seedForDraw(value, n));
}

// Armoured and plain damage are equal, so the result doesn't depend on which of the two a system
// reads.
TVK::SDirectHitToArmored bullet(double damage, double calibre = 12.7)
{
  TVK::SDirectHitToArmored hit;
  hit.m_bArmored = true;
  hit.m_dCalibre = calibre;
  hit.m_dDamage = hit.m_dArmoredDamage = damage;
  return hit;
}

// The damage is per fragment, so the total grows with the count. The fragment mass matters too:
// the area of a hole is taken from it, as the calibre gives it for a bullet.
TVK::SExplosionHitToArmored fragments(int count, double damage)
{
  TVK::SExplosionHitToArmored hit;
  hit.m_iCount = 1;
  hit.m_iFragmentHits = count;
  hit.m_dFragmentDamage = hit.m_dFragmentDamageProtected = damage;
  hit.m_dFragmentMass = 0.01;
  return hit;
}

// Only the convex name is filled in, which is what these tests use to choose the system that is
// hit.
TVK::SUnitPart unitPart(const char* name)
{
  TVK::SUnitPart unit;
  unit.m_ConvexName.setName(name);
  return unit;
}
} // namespace

// Gives the tests aircraft of chosen types on one set of flight data, so that differences between
// them come from the per-type tables. Random outcomes are fixed by seeding before each hit.
class SystemHitsTest : public GunWorldTest
{
protected:
  void SetUp() override
  {
    GunWorldTest::SetUp();
    // Written before load(), which has to find the script for the world to have a batch factory;
    // the last check of this method relies on it.
    write("LuaScripts/WorldObjects/BatchFactory.txt", "class_name = CBatchFactory\n");
    for (const char* folder : {"LuaScripts/WorldObjects/Explosions/Detonation", "LuaScripts/WorldObjects/Bombs"})
    {
      // The real explosion and bomb scripts are copied into the test's own root. Only the files
      // directly in each folder are handled, so a subfolder there would need code of its own.
      fs::create_directories(m_Root / folder);
      for (const auto& entry : fs::directory_iterator(m_Source / folder))
        fs::copy_file(entry.path(), m_Root / folder / entry.path().filename());
    }
    load();
    // One registration per listed type. typed() builds its class name from the number, so a test
    // that uses another type must add it here and raise the expected 10.
    ASSERT_EQ(registerFighterTypes({1, 16, 30, 32, 35, 52, 57, 67, 75, 84}, "TurboSupercharger = 1\n"), 10);
    ASSERT_NE(m_World.getBatchFactory(), nullptr);
  }

  // An aircraft of the type with the fighter's data and the lines, its guns built, in the air,
  // damageable and vulnerable.
  CPlane* typed(int type, const std::string& lines = "")
  {
    // The caller's lines stand before the collision body, so a block opened in them must be closed
    // with its own [end] or it would swallow that key.
    CPlane* made = plane("class_name = CPlane\nplane_class = \"t" + std::to_string(type) + "\"\n" + lines +
                         "\ncollisionbody = \"collision/fighter_a.col\"\n");
    EXPECT_TRUE(made && made->initTVK());
    if (!made)
      return nullptr;
    made->setWeaponMods(1);
    made->initGunsAndAmmunition();
    made->setStartMode(0);
    made->setPosition(0.0, 1000.0, 0.0);
    // Options and mission manager each have their own setting, and both are put at full. A 0 from
    // the options alone is enough to stop a tank hit, as ClassicTanksOfTheTypes shows.
    made->setOptionsVulnerable(1.0f);
    made->setMissionManagerVulnerable(1.0f);
    made->setOptionsDamageable(1.0f);
    made->setMissionManagerDamageable(1.0f);
    // Drops what was reported while building, so that texts() starts from an empty list.
    takeReports();
    return made;
  }
  // Type 1 with three guns in the left wing, as the shipped fighter carries them, each with 300
  // rounds and a box further aft.
  CPlane* armedFighter(const std::string& more = "")
  {
    std::string guns;
    // All three guns name the same wing part, so one hit there gives each of them its own chance
    // of 0.1. Only the last coordinate of the box differs: -2, -3 and -4.
    for (int k = 0; k < 3; ++k)
      guns += gunBlock(k, "DamageConvex = \"WingL_Mid_0\"\nProbabilityOfHit = 0.1\nAmmunitionPosition = 0.1, -0.5, -" +
                            std::to_string(2 + k) + "\n");
    return typed(1, "[WeaponMode 0]\n" + guns + "[end]\n[GunAmmunition 0]\nRoundsInMagazine = 300\n" +
                      "object0 = \"" + BULLETS + "Bullet_13mm.txt\"\n[end]\n[Ammunition 0]\nname = \"a\"\n" +
                      "GunAmmunition0 = 0\nGunAmmunition1 = 0\nGunAmmunition2 = 0\n[end]\n" + more);
  }
  // Returns -1 if no handler exists for the script and 0 if there is one without objects. Callers
  // that only want to know that nothing was spawned must accept both.
  std::int32_t count(const char* path)
  {
    CBatchHandler* handler = m_World.getBatchFactory()->findHandlerByScript(path);
    return handler ? handler->getObjectCount() : -1;
  }
  // Takes the reports out of the list and keeps only their texts, so each call shows what was
  // reported since the one before.
  std::vector<std::string> texts()
  {
    std::vector<std::string> out;
    for (const auto& report : takeReports())
      out.push_back(report.second);
    return out;
  }
};

TEST_F(SystemHitsTest, HolesOfAHitAndTheLeakOfOne)
{
  CPlane* made = typed(1);
  ASSERT_NE(made, nullptr);
  struct SCase
  {
    const char* m_sName;
    bool m_bDirect;
    int m_iFragments;
    double m_dDamage;
    // The first value the randomizer gives in this case.
    float m_fDraw;
    std::uint32_t m_uHoles;
  };
  // At damage 200 a single projectile holes with 0.5, hence the draws 0.49 and 0.51. Four
  // fragments have 1 - 0.5^4 = 0.9375, which lies between 0.937 and 0.938, and one success then
  // counts holes for all four. The weak fragments show that the count also depends on the damage:
  // even with draw 0 they make only one.
  const SCase cases[] = {
    {"bullet 200, event", true, 0, 200.0, 0.49f, 1},      {"bullet 200, none", true, 0, 200.0, 0.51f, 0},
    {"bullet 0", true, 0, 0.0, 0.0f, 0},                  {"4 fragments, event", false, 4, 200.0, 0.937f, 4},
    {"4 fragments, none", false, 4, 200.0, 0.938f, 0},    {"1 fragment", false, 1, 200.0, 0.49f, 1},
    {"no fragment hits", false, 0, 200.0, 0.0f, 0},       {"4 weak fragments", false, 4, 20.0, 0.0f, 1},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sName);
    const TVK::SDirectHitToArmored direct = bullet(c.m_dDamage);
    const TVK::SExplosionHitToArmored explosion = fragments(c.m_iFragments, c.m_dDamage);
    scriptDraw(c.m_fDraw);
    // Exactly one of the two records may be given; the other must be null.
    EXPECT_EQ(made->calcNumHitHoles(c.m_bDirect ? &direct : nullptr, c.m_bDirect ? nullptr : &explosion), c.m_uHoles);
  }
  // A 12.7 mm hole leaks 250 to 500 times its cross-section.
  const TVK::SDirectHitToArmored direct = bullet(200.0);
  scriptDraw(0.0f);
  // The cross-section is pi / 4 * 0.0127^2 = 0.000126677 square metres. Draw 0 gives 250 times
  // that, a draw just under 1 gives 500 times.
  EXPECT_NEAR(made->calcHitHoleLeak(&direct, nullptr), 0.0316692, 1e-7);
  scriptDraw(0.9999999f);
  EXPECT_NEAR(made->calcHitHoleLeak(&direct, nullptr), 0.0633384, 1e-7);
  EXPECT_TRUE(texts().empty());

  // Both records at once and none at all are refused with a result of 0 and one report each. The
  // texts are compared in the order of the two calls.
  const TVK::SExplosionHitToArmored explosion = fragments(1, 200.0);
  EXPECT_EQ(made->calcNumHitHoles(&direct, &explosion), 0u);
  EXPECT_EQ(made->calcHitHoleLeak(nullptr, nullptr), 0.0);
  const std::vector<std::string> reports = texts();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], "Input pointers to DirectHitToArmored and ExplosionHitToArmored both are not NULL!\n\nAirplane "
                        "model name: \"" + std::string(made->getModelName()) + "\"");
  EXPECT_EQ(reports[1], "Input pointers to DirectHitToArmored and ExplosionHitToArmored are NULL!\n\nAirplane model "
                        "name: \"" + std::string(made->getModelName()) + "\"");
}

TEST_F(SystemHitsTest, TheFireFadesOverThreeSeconds)
{
  EXPECT_EQ(CPlane::fireDurationFactor(0.0), 1.0);
  // The factor falls in a straight line as 1 - t / 3, so 1.5 s leaves half. At 4 s the formula
  // would be negative and the result is held at 0.
  EXPECT_EQ(CPlane::fireDurationFactor(1.5), 0.5);
  EXPECT_EQ(CPlane::fireDurationFactor(4.0), 0.0);
}

TEST_F(SystemHitsTest, AnEngineTakesTheHitOnItsOwnPart)
{
  CPlane* made = typed(1);
  ASSERT_NE(made, nullptr);
  const TVK::SDirectHitToArmored direct = bullet(200.0);
  TVK::CEngine* engine = made->getAeroplane()->getPointerToEngine(1);
  // The two digits of the part name are the engine's number, counted from 1.
  EXPECT_EQ(made->hitSystems(7, unitPart("~eng01"), &direct, nullptr), 8);
  EXPECT_NEAR(engine->getEfficiency(), 1.0 - 200.0 / TVK::CEngine::HIT_STRENGTH, 1e-9);
  // The explosion's fragments each.
  const TVK::SExplosionHitToArmored explosion = fragments(2, 40.0);
  EXPECT_EQ(made->hitEngines("~eng01", nullptr, &explosion), 8);
  // The 0.5 is what the bullet of 200 left, which holds for a HIT_STRENGTH of 400. Two fragments
  // of 40 take off another 80 / 400 = 0.2, so 0.3 remains.
  EXPECT_NEAR(engine->getEfficiency(), 0.5 - 80.0 / TVK::CEngine::HIT_STRENGTH, 1e-9);
  // A name with a single digit and a number no engine part has are simply not engine parts:
  // nothing is done and nothing reported. That differs from ~eng02 below, which is a valid name
  // for an engine this aircraft lacks.
  EXPECT_EQ(made->hitEngines("~eng1", &direct, nullptr), TVK::RESULT_NOTHING_TO_DO);
  EXPECT_EQ(made->hitEngines("~eng05", &direct, nullptr), TVK::RESULT_NOTHING_TO_DO);
  EXPECT_TRUE(texts().empty());
  // The fighter has no second engine.
  EXPECT_EQ(made->hitEngines("~eng02", &direct, nullptr), TVK::RESULT_MISSING_OBJECT);
  EXPECT_EQ(texts(), std::vector<std::string>{"Engine #2 hit detected but the pointer to the Engine is NULL!\n\n"
                                              "Airplane model name: \"" + std::string(made->getModelName()) + "\""});
  EXPECT_EQ(made->hitEngines(nullptr, &direct, nullptr), TVK::RESULT_MISSING_OBJECT);
  EXPECT_EQ(texts(), std::vector<std::string>{"Input pointer to the ConvexName is NULL!"});
}

TEST_F(SystemHitsTest, ARadiatorHitLeaksItsEnginesOilOrWater)
{
  CPlane* made = typed(1);
  ASSERT_NE(made, nullptr);
  TVK::CEngine* engine = made->getAeroplane()->getPointerToEngine(1);
  // Too weak: the hit ends here with nothing counted.
  const TVK::SDirectHitToArmored weak = bullet(19.9);
  EXPECT_EQ(made->hitSystems(7, unitPart("~ocooler01"), &weak, nullptr), TVK::RESULT_NOTHING_TO_DO);
  EXPECT_EQ(made->getOilRadiator(0).m_iHits, 0);
  EXPECT_EQ(made->getOilRadiator(0).m_iHoles, 0);
  const TVK::SDirectHitToArmored direct = bullet(200.0);
  scriptDraw(0.1f);
  // The oil tank part counts in the same slot as the oil cooler, so this is the first hit counted
  // there.
  EXPECT_EQ(made->hitSystems(7, unitPart("~otank01"), &direct, nullptr), TVK::RESULT_OK);
  EXPECT_EQ(made->getOilRadiator(0).m_iHits, 1);
  EXPECT_EQ(made->getOilRadiator(0).m_iHoles, 1);
  // The draw for the size of the leak isn't scripted, but a 12.7 mm hole leaks at least 0.03167,
  // so the bound holds for any draw.
  EXPECT_GT(engine->getPointerToOilSystem()->getLeak(), 0.0316);
  // No hole: counted as a hit only.
  scriptDraw(0.9f);
  EXPECT_EQ(made->hitSystems(7, unitPart("~wcooler01"), &direct, nullptr), TVK::RESULT_NOTHING_TO_DO);
  EXPECT_EQ(made->getWaterRadiator(0).m_iHits, 1);
  EXPECT_EQ(made->getWaterRadiator(0).m_iHoles, 0);
  scriptDraw(0.1f);
  EXPECT_EQ(made->hitSystems(7, unitPart("~wtank01"), &direct, nullptr), TVK::RESULT_OK);
  // The slot now has one hole from two hits, as the earlier one at draw 0.9 went without.
  EXPECT_EQ(made->getWaterRadiator(0).m_iHoles, 1);
  EXPECT_GT(engine->getPointerToCoolingSystem()->getLeak(), 0.0316);
  EXPECT_TRUE(texts().empty());
}

TEST_F(SystemHitsTest, ClassicTanksOfTheTypes)
{
  // The damage is so large that a hole is certain, so these cases need no scripted draw.
  const TVK::SDirectHitToArmored direct = bullet(1e9);
  // Type 84's second slot holds tanks 1 to 5, not 11.
  CPlane* t84 = typed(84);
  ASSERT_NE(t84, nullptr);
  EXPECT_EQ(t84->hitFuelSystem(7, "~ftank11", &direct, nullptr), TVK::RESULT_NOTHING_TO_DO);
  EXPECT_EQ(t84->hitFuelSystem(7, "~ftank05", &direct, nullptr), TVK::RESULT_OK);
  EXPECT_EQ(t84->getClassicTankSlot(1).m_iHits, 1);
  EXPECT_EQ(t84->getClassicTankSlot(1).m_iHoles, 1);
  EXPECT_GT(t84->getAeroplane()->getPointerToFuelSystem()->getFuelLeak(), 0.0);
  EXPECT_TRUE(texts().empty());
  // Type 75 has no tank table.
  CPlane* t75 = typed(75);
  ASSERT_NE(t75, nullptr);
  // A type without a table raises the assertion report, whereas a tank name unknown to a covered
  // type, such as ~ftank11 above, stays silent.
  EXPECT_EQ(t75->hitFuelSystem(7, "~ftank01", &direct, nullptr), TVK::RESULT_NOTHING_TO_DO);
  EXPECT_EQ(texts(), std::vector<std::string>{"ASSERTE!"});
  // Type 67's third slot has no part of the classic system.
  CPlane* t67 = typed(67);
  ASSERT_NE(t67, nullptr);
  // The name matches, so the hit is taken and the result is OK, although the slot has no tank and
  // only a report comes of it.
  EXPECT_EQ(t67->hitFuelSystem(7, "~ftank03", &direct, nullptr), TVK::RESULT_OK);
  EXPECT_EQ(texts(), std::vector<std::string>{"Fuel tank 3 is not initialized!"});
  // Too weak, and not damageable.
  const TVK::SDirectHitToArmored weak = bullet(19.9);
  EXPECT_EQ(t84->hitFuelSystem(7, "~ftank05", &weak, nullptr), TVK::RESULT_NOTHING_TO_DO);
  t84->setOptionsDamageable(0.0f);
  EXPECT_EQ(t84->hitFuelSystem(7, "~ftank05", &direct, nullptr), TVK::RESULT_NOTHING_TO_DO);
  // Still the single hit from the start: neither the weak bullet nor the one against the
  // undamageable aircraft was counted.
  EXPECT_EQ(t84->getClassicTankSlot(1).m_iHits, 1);
}

// A tank catches fire with 1 − 1/(v + 1), v = leak × u × 0.04 (twice for an explosion), u halved
// for type 30; an explosion hit blows the tanks up with vulnerable × (0.02 − 0.015 × fuel/cap).
TEST_F(SystemHitsTest, HoledTanksCatchFireAndBlowUpByTheirOdds)
{
  struct SCase
  {
    int m_iType;
    const char* m_sTank;
    int m_iSlot;
    bool m_bExplosion;
    // The factor for u in the fire formula: 1, or 0.5 for type 30.
    double m_dShare;
  };
  for (const SCase& c : {SCase{1, "~ftank01", 1, false, 1.0}, SCase{30, "~ftank02", 1, false, 0.5},
                         SCase{1, "~ftank05", 2, true, 1.0}})
  {
    SCOPED_TRACE(c.m_iType);
    CPlane* made = typed(c.m_iType);
    ASSERT_NE(made, nullptr);
    TVK::CFuelSystem* fuel = made->getAeroplane()->getPointerToFuelSystem();
    // A 100 mm hole always; the leak's draw, then the fire's and the explosion's.
    const TVK::SDirectHitToArmored direct = bullet(1e9, 100.0);
    const TVK::SExplosionHitToArmored explosion = fragments(1, 1e9);
    // Hole area in square metres. For the bullet, pi * d^2 / 4 with d in millimetres needs the
    // factor 0.25 * 10^-6: a 100 mm hole has 0.00785.
    const double area = c.m_bExplosion ? TVK::CDamageModel::getSteelFragmentProjectionArea(explosion.m_dFragmentMass)
                                       : M_PI * 100.0 * 100.0 * 2.5e-7;
    bool burnt = false, exploded = false;
    // Tries seed after seed on the same aircraft until the awaited event happens: a fire for
    // bullets, an explosion for fragments. Leaks add up from hit to hit, so the chance of fire
    // grows. If 2000 is reached without the event, the checks after the loop fail.
    for (std::uint32_t seed = 1; seed < 2000 && !(c.m_bExplosion ? exploded : burnt); ++seed)
    {
      TVK::CRandomizer::instance()->seed(seed);
      // The replay starts from the same seed and must draw in the same order as the hit does:
      // hole, leak, fire, explosion. A draw added to or removed from the aircraft's code has to be
      // mirrored here.
      std::uint32_t replay = seed;
      // The draw for the hole is used up but its value ignored, since the hole is certain at this
      // damage.
      replayDraw(replay);
      // The leak after the hit: what already runs out plus 250 to 500 times the area. The smallest
      // first leak of a 100 mm hole is 250 * 0.00785 = 1.96, which gives v = 0.079 and a chance of
      // fire of about 0.07. It must be worked out before the hit changes the leak.
      const double leak = fuel->getFuelLeak() + (replayDraw(replay) + 1.0) * 0.5 * area * 500.0;
      // Also read before the hit. A tank already alight makes no further draw for fire.
      const bool burning = made->getClassicTankSlot(c.m_iSlot).m_dFireLevel >= 0.01;
      // A full system gives 0.005 and an empty one 0.02, so the risk rises as the fuel runs out.
      const double p = 0.02 - 0.015 * fuel->getFuel() / fuel->getFuelSystemCapacity();
      made->hitFuelSystem(9, c.m_sTank, c.m_bExplosion ? nullptr : &direct, c.m_bExplosion ? &explosion : nullptr);
      const double v = leak * c.m_dShare * 0.04 * (c.m_bExplosion ? 2.0 : 1.0);
      // The short circuit matters: with the tank already burning the replay skips this draw, just
      // as the aircraft does. The chance is cut to float so that both sides compare at the same
      // precision.
      const bool ignites = !burning && replayDraw(replay) < float(1.0 - 1.0 / (v + 1.0));
      exploded = c.m_bExplosion && replayDraw(replay) < float(p);
      const double fire = made->getClassicTankSlot(c.m_iSlot).m_dFireLevel;
      // An explosion sets the level to 1 whatever was there before. A fire that is new or still
      // burning stands at 0.01, because no simulation step runs between the hits.
      EXPECT_EQ(fire, exploded ? 1.0 : (burning || ignites ? 0.01 : 0.0)) << seed;
      EXPECT_EQ(made->areTanksExploded(), exploded) << seed;
      burnt = burnt || ignites;
    }
    // An explosion may come before a fire.
    EXPECT_TRUE(burnt || exploded);
    // Only fragments may blow the tanks up, so after the bullet cases this must still be false.
    EXPECT_EQ(exploded, c.m_bExplosion);
  }
}

TEST_F(SystemHitsTest, AmmunitionBoxes)
{
  CPlane* made = armedFighter();
  ASSERT_NE(made, nullptr);
  // 300 is a full box, which both the chance of 0.03 and the size formula below assume.
  ASSERT_EQ(made->getGun(1).m_iRounds, 300);
  const TVK::SDirectHitToArmored direct = bullet(1000.0);
  // Absorbed by a box without a gun behind it.
  EXPECT_EQ(made->hitSystems(7, unitPart("~gun01_ammo"), &direct, nullptr), TVK::RESULT_OK);
  // A full box at energy 1000 cooks off with 0.03.
  scriptDraw(0.031f);
  // The result is OK although nothing exploded: the box has taken the hit.
  EXPECT_EQ(made->hitSystems(7, unitPart("~gun02_ammo"), &direct, nullptr), TVK::RESULT_OK);
  EXPECT_FALSE(made->getGun(1).m_pGun->getDamageModel().isDestroyed());
  // The size from the second draw r: min(3, 1 − trunc((r² − 1) × 3)) for a full box.
  for (const auto& [r, size] : {std::pair{0.95f, 1}, std::pair{0.8f, 2}, std::pair{0.3f, 3}})
  {
    // Worked through for a full box: 0.95 gives (0.9025 - 1) * 3 = -0.29, cut to 0, so size 1. 0.8
    // gives -1.08, cut to -1, so size 2. 0.3 gives -2.73, cut to -2, so size 3.
    SCOPED_TRACE(size);
    // A seed whose first draw is below 0.03 and whose second is near r.
    std::uint32_t seed = seedForDraw(r, 2);
    // One seed must satisfy two draws, but only the second can be set. So r is raised in steps of
    // 0.000001 until the first draw happens to be low enough, which about 3 in 100 seeds satisfy.
    // The shift stays below 0.0041, too little to change any of the three sizes.
    for (std::uint32_t low = 0; low < 4096; ++low)
    {
      std::uint32_t replay = seedForDraw(r + float(low) * 1e-6f, 2);
      // 0.029 keeps a little distance from the limit of 0.03.
      if (replayDraw(replay) < 0.029f)
      {
        seed = seedForDraw(r + float(low) * 1e-6f, 2);
        break;
      }
    }
    const std::int32_t before = count(AMMO_BOX[size - 1]);
    CPlane* fresh = armedFighter();
    // Seeded after the aircraft is built, so that draws made while building it cannot use up the
    // prepared ones.
    TVK::CRandomizer::instance()->seed(seed);
    EXPECT_EQ(fresh->hitSystems(7, unitPart("~gun02_ammo"), &direct, nullptr), TVK::RESULT_OK);
    EXPECT_TRUE(fresh->getGun(1).m_pGun->getDamageModel().isDestroyed());
    // Exactly one more object of the expected size must exist than before the hit.
    EXPECT_EQ(count(AMMO_BOX[size - 1]), before + 1);
  }
  EXPECT_TRUE(texts().empty());
}

TEST_F(SystemHitsTest, ABoxLessThanATenthFullNeverCooksOff)
{
  const TVK::SDirectHitToArmored direct = bullet(1000.0);
  // A tenth of 300 is 30. At exactly 30 the box stays whole, and with one round more it can
  // explode.
  for (const auto& [left, explodes] : {std::pair{30, false}, std::pair{31, true}})
  {
    SCOPED_TRACE(left);
    CPlane* made = armedFighter();
    ASSERT_NE(made, nullptr);
    while (made->getGun(1).m_iRounds > left)
      ASSERT_EQ(made->releaseRoundMass(1), TVK::RESULT_OK);
    // A draw of 0 is below any chance above zero, so the box survives only if its chance is zero.
    scriptDraw(0.0f);
    EXPECT_EQ(made->hitSystems(7, unitPart("~gun02_ammo"), &direct, nullptr), TVK::RESULT_OK);
    EXPECT_EQ(made->getGun(1).m_pGun->getDamageModel().isDestroyed(), explodes);
  }
}

// Type 32's radiator parts are also its panels' parts: a radiator that is matched ends the hit,
// even when too weak for it; a gear leg's panel is reached.
TEST_F(SystemHitsTest, AMatchedRadiatorEndsTheHit)
{
  CPlane* made = typed(32);
  ASSERT_NE(made, nullptr);
  for (const double energy : {19.9, 200.0})
    for (const auto& [part, panel] : {std::pair{"~ocooler01", 14161}, std::pair{"~wcooler01", 14181}})
    {
      const TVK::SDirectHitToArmored direct = bullet(energy);
      // With a draw of 0 the panel would come off if the hit got as far as the panel table, so an
      // argument that stays 0 shows that the radiator ended it.
      scriptDraw(0.0f);
      made->hitSystems(7, unitPart(part), &direct, nullptr);
      EXPECT_EQ(made->getAeroplane()->getDrawArgument(panel), 0.0f) << energy << " " << part;
    }
  // One hit each out of two: the weak bullet ended at the radiator without being counted.
  EXPECT_EQ(made->getOilRadiator(0).m_iHits, 1);
  EXPECT_EQ(made->getWaterRadiator(0).m_iHits, 1);
  const TVK::SDirectHitToArmored direct = bullet(19.9);
  scriptDraw(0.0f);
  EXPECT_EQ(made->hitSystems(7, unitPart("GearL_0"), &direct, nullptr), TVK::RESULT_NOTHING_TO_DO);
  // The panel came off although hitSystems() returned that nothing was done: its result does not
  // tell of panels.
  EXPECT_EQ(made->getAeroplane()->getDrawArgument(13200), 1.0f);
}

// Without fragment hits an explosion brings no energy, yet the control links take its record.
TEST_F(SystemHitsTest, AnExplosionWithoutFragmentsStillReachesTheControlLinks)
{
  CPlane* made = typed(1);
  ASSERT_NE(made, nullptr);
  TVK::CControlSystem::SControlLinkSpecification link;
  // The link sits in the part that also belongs to this type's oxygen row, so one explosion can
  // show that the links are reached and the oxygen is not.
  link.m_sConvexName = "Fuse_Ctl_3";
  link.m_iItem = 1;
  link.m_iControlSurface = TVK::CONTROL_SURFACE_RUDDER;
  ASSERT_EQ(made->getAeroplane()->getPointerToControlSystem()->addDamageableLink(link), TVK::RESULT_OK);
  TVK::SExplosionHitToArmored blast = fragments(0, 500.0);
  // The only damage that counts here. The 500 per fragment has no effect with a fragment count of
  // 0.
  blast.m_dBlastDamageProtected = 100.0;
  const double oxygen = made->getAeroplane()->getPointerToOxygenSystem()->getDamageModel().getLife();
  scriptDraw(0.0f);
  EXPECT_EQ(made->hitSystems(7, unitPart("Fuse_Ctl_3"), nullptr, &blast), TVK::RESULT_NOTHING_TO_DO);
  EXPECT_LT(made->getAeroplane()->getControlSystem().getLife(), 1.0);
  // An exact comparison, because the life must be untouched: at draw 0 any energy above the oxygen
  // row's limit would have lowered it.
  EXPECT_EQ(made->getAeroplane()->getPointerToOxygenSystem()->getDamageModel().getLife(), oxygen);
}

TEST_F(SystemHitsTest, ABoxOfAnAmmunitionIndexPastTheTableIsAnAssertion)
{
  // Loaded by variant 0; variant 1 names ammunition 16 for the second gun.
  CPlane* made = armedFighter("[Ammunition 1]\nname = \"b\"\nGunAmmunition0 = 0\nGunAmmunition1 = 16\n[end]\n");
  ASSERT_NE(made, nullptr);
  made->setPayloadVariant(1);
  // Changing the variant leaves the rounds in place, so the box is still full and at draw 0 it
  // would explode if its ammunition index were valid.
  ASSERT_EQ(made->getGun(1).m_iRounds, 300);
  takeReports();
  const TVK::SDirectHitToArmored direct = bullet(1000.0);
  scriptDraw(0.0f);
  EXPECT_EQ(made->hitSystems(7, unitPart("~gun02_ammo"), &direct, nullptr), TVK::RESULT_OK);
  EXPECT_EQ(texts(), std::vector<std::string>{"ASSERTE!"});
  EXPECT_FALSE(made->getGun(1).m_pGun->getDamageModel().isDestroyed());
}

TEST_F(SystemHitsTest, AnExplodedAircraftsBoxDestroysItsGunOnly)
{
  CPlane* made = armedFighter();
  ASSERT_NE(made, nullptr);
  made->getAeroplane()->getAirframe().setExplosion();
  // The explosion set on the airframe is carried out by updateExplosion(); the assertion below
  // makes sure it has happened before the box is hit.
  made->updateExplosion(0.02);
  made->updateExplosion(0.02);
  ASSERT_TRUE(made->isExploded());
  takeReports();
  const TVK::SDirectHitToArmored direct = bullet(1000.0);
  // Below 0.03, so the box does cook off and takes its gun with it.
  scriptDraw(0.01f);
  EXPECT_EQ(made->hitSystems(7, unitPart("~gun02_ammo"), &direct, nullptr), TVK::RESULT_OK);
  EXPECT_TRUE(made->getGun(1).m_pGun->getDamageModel().isDestroyed());
  // No box of any size may appear in the world. The count is -1 if the script has no handler and 0
  // if it has one without objects.
  for (const char* path : AMMO_BOX)
    EXPECT_LE(count(path), 0) << path;
}

TEST_F(SystemHitsTest, GunsTakeHitsAboveEnergy50AndNoFragmentsMeanNoEnergy)
{
  CPlane* made = armedFighter();
  ASSERT_NE(made, nullptr);
  // The guns sit in the left wing with a chance of 0.1 each.
  const TVK::SExplosionHitToArmored none = fragments(0, 500.0);
  // The draw of 0 would destroy the first gun if the explosion carried any energy.
  scriptDraw(0.0f);
  EXPECT_EQ(made->hitSystems(7, unitPart("WingL_Mid_0"), nullptr, &none), TVK::RESULT_NOTHING_TO_DO);
  for (int gun = 0; gun < 3; ++gun)
    EXPECT_FALSE(made->getGun(gun).m_pGun->getDamageModel().isDestroyed()) << gun;
  // Exactly 50 is still too little and 51 is enough, so the limit itself is excluded.
  const TVK::SDirectHitToArmored weak = bullet(50.0);
  scriptDraw(0.0f);
  made->hitSystems(7, unitPart("WingL_Mid_0"), &weak, nullptr);
  EXPECT_FALSE(made->getGun(0).m_pGun->getDamageModel().isDestroyed());
  // Each of the three guns draws once: the first under 0.1, the second over it.
  const TVK::SDirectHitToArmored direct = bullet(51.0);
  scriptDraw(0.099f);
  made->hitSystems(7, unitPart("WingL_Mid_0"), &direct, nullptr);
  EXPECT_TRUE(made->getGun(0).m_pGun->getDamageModel().isDestroyed());
  // The second draw belongs to the second gun; the first is used up by gun 0, even though that one
  // is already destroyed.
  scriptDraw(0.101f, 2);
  made->hitSystems(7, unitPart("WingL_Mid_0"), &direct, nullptr);
  EXPECT_FALSE(made->getGun(1).m_pGun->getDamageModel().isDestroyed());
  EXPECT_TRUE(texts().empty());
}

// Rows of the instrument, panel, oxygen and turbo tables: the draw just under and just over the
// row's probability.
TEST_F(SystemHitsTest, RowsOfTheTables)
{
  struct SCase
  {
    const char* m_sName;
    int m_iType;
    const char* m_sPart;
    double m_dEnergy;
    // The draw argument set first (−1 none) and its value.
    std::int32_t m_iWornArgument;
    float m_fWear;
    // The chance expected from the table row. 0 marks a row whose energy or wear sits exactly on
    // its limit, where nothing may happen at any draw.
    double m_dProbability;
    // Reads the value the hit should change. It is compared before and after, so it may be a
    // counter that rises or a life that falls.
    std::function<double(CPlane&)> m_Effect;
  };
  const auto drawArgument = [](std::int32_t id) {
    return [id](CPlane& made) { return double(made.getAeroplane()->getDrawArgument(id)); };
  };
  // Chooses between the two hit counters of the supercharger: hits on the exhaust manifold or on
  // the turbine itself.
  const auto turbo = [](bool manifold) {
    return [manifold](CPlane& made) {
      TVK::CTurboSupercharger* found = made.getEngineRecord(0).m_pPistonEngine->getPointerToTurboSupercharger();
      return double(manifold ? found->getManifoldHits() : found->getTurboHits());
    };
  };
  // The first row expects 0.2 from a factor of 0.4, so a wear of 0.625 counts as one half. The
  // rows at energy 10, 20 and 60 and at wear 0.25 have a neighbour slightly higher that does take
  // effect, which shows that each limit is excluded.
  const SCase cases[] = {
    {"panel 0.4 × wear 11700 at 0.625", 1, "WingL_In_0", 30.0, 11700, 0.625f, 0.2, drawArgument(13200)},
    {"panel 0.1 while 11700 is worn", 16, "WingL_pod_0", 30.0, 11700, 0.3f, 0.1, drawArgument(13200)},
    {"panel 0.1 while 11700 is worn, at 0.25", 16, "WingL_pod_0", 30.0, 11700, 0.25f, 0.0, drawArgument(13200)},
    {"instrument 1 of type 1", 1, "~Instr_C", 11.0, -1, 0.0f, 0.1,
     [](CPlane& made) { return made.getAeroplane()->getAirframe().getCockpitDamage(1); }},
    {"instrument at energy 10", 1, "~Instr_C", 10.0, -1, 0.0f, 0.0,
     [](CPlane& made) { return made.getAeroplane()->getAirframe().getCockpitDamage(1); }},
    {"exhaust of type 52", 52, "Fuse_Ctl_2", 61.0, -1, 0.0f, 0.05, turbo(true)},
    {"exhaust of type 52 at energy 60", 52, "Fuse_Ctl_2", 60.0, -1, 0.0f, 0.0, turbo(true)},
    {"turbo of type 57", 57, "Beam_Lft_0", 61.0, -1, 0.0f, 0.03, turbo(true)},
    {"oxygen of type 1", 1, "Fuse_Ctl_3", 21.0, -1, 0.0f, 0.03,
     [](CPlane& made) { return made.getAeroplane()->getPointerToOxygenSystem()->getDamageModel().getLife(); }},
    {"oxygen at energy 20", 1, "Fuse_Ctl_3", 20.0, -1, 0.0f, 0.0,
     [](CPlane& made) { return made.getAeroplane()->getPointerToOxygenSystem()->getDamageModel().getLife(); }},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sName);
    for (bool under : {true, false})
    {
      // A new aircraft for each of the two draws, so the change made by the lower one cannot carry
      // over into the upper.
      CPlane* made = typed(c.m_iType);
      ASSERT_NE(made, nullptr);
      if (c.m_iWornArgument >= 0)
        made->setAnimationArg(c.m_iWornArgument, c.m_fWear);
      // Read after the wear is set, so that the wear itself does not pass for an effect of the
      // hit.
      const double before = c.m_Effect(*made);
      const TVK::SDirectHitToArmored direct = bullet(c.m_dEnergy);
      // For a chance of 0 the lower draw is held at 0, the most favourable value there is, and
      // still nothing may change.
      scriptDraw(float(under ? std::max(c.m_dProbability - 0.001, 0.0) : c.m_dProbability + 0.001));
      made->hitSystems(7, unitPart(c.m_sPart), &direct, nullptr);
      EXPECT_EQ(c.m_Effect(*made) != before, under && c.m_dProbability > 0.0) << under;
    }
  }
  // This test compares effects only and drops whatever was reported.
  takeReports();
}

TEST_F(SystemHitsTest, TurboSuperchargersAndTheInjectionTank)
{
  CPlane* t52 = typed(52);
  ASSERT_NE(t52, nullptr);
  TVK::CTurboSupercharger* turbo = t52->getEngineRecord(0).m_pPistonEngine->getPointerToTurboSupercharger();
  ASSERT_NE(turbo, nullptr);
  // Exactly 100 does not count and 101 does.
  const TVK::SDirectHitToArmored hundred = bullet(100.0), strong = bullet(101.0);
  EXPECT_EQ(t52->hitSystems(7, unitPart("~turbocomp"), &hundred, nullptr), TVK::RESULT_NOTHING_TO_DO);
  EXPECT_EQ(turbo->getTurboHits(), 0);
  // The counter rises although the result says that nothing was done, so the result alone does not
  // show a hit on this type's compressor.
  EXPECT_EQ(t52->hitSystems(7, unitPart("~turbocomp"), &strong, nullptr), TVK::RESULT_NOTHING_TO_DO);
  EXPECT_EQ(turbo->getTurboHits(), 1);
  // Type 57's second engine has none.
  CPlane* t57 = typed(57);
  ASSERT_NE(t57, nullptr);
  EXPECT_EQ(t57->hitSystems(7, unitPart("~turbocomp01"), &strong, nullptr), TVK::RESULT_OK);
  EXPECT_EQ(t57->getEngineRecord(0).m_pPistonEngine->getPointerToTurboSupercharger()->getTurboHits(), 1);
  // The part is known for type 57, so the hit is taken with OK, and the absent supercharger only
  // shows in the report.
  EXPECT_EQ(t57->hitSystems(7, unitPart("~turbocomp02"), &strong, nullptr), TVK::RESULT_OK);
  EXPECT_EQ(texts(), std::vector<std::string>{"Can not get the pointer to the PistonEngine or TurboSupercharger!"});
  // The fighter's data has no injection fluid.
  CPlane* t35 = typed(35);
  ASSERT_NE(t35, nullptr);
  EXPECT_EQ(t35->hitSystems(7, unitPart("~MW50tank"), &hundred, nullptr), TVK::RESULT_MISSING_OBJECT);
  EXPECT_EQ(texts(), std::vector<std::string>{"Can not get the pointer to the Injection System!"});
  const TVK::SDirectHitToArmored weak = bullet(19.0);
  // The energy is tested before the tank is looked up: the same part gives the missing object only
  // when the hit is strong enough.
  EXPECT_EQ(t35->hitSystems(7, unitPart("~MW50tank"), &weak, nullptr), TVK::RESULT_NOTHING_TO_DO);
}
} // namespace PlaneTest

namespace PlaneTest
{
TEST_F(SystemHitsTest, AHitOnARacksPartKnocksItsStoreOffNowAndThen)
{
  // AttachIdx ties the rack to the block attach 20, and Bomb0 puts the store on rack 0. Convex
  // names the part whose hits can shake the store loose.
  CPlane* made = typed(1, "[BombHolder 0]\nAttachIdx = 20\nConvex = \"WingL_In_0\"\n[end]\n[attach 20]\n"
                          "position = 0, -1, 0\n[end]\n[Ammunition 0]\nname = \"One\"\nBomb0 = 0, "
                          "\"LuaScripts/WorldObjects/Bombs/SC50.txt\"\n[end]\n");
  ASSERT_NE(made, nullptr);
  made->setPayloadVariant(0);
  made->payloadSimulate(0.02);
  // Kept in a variable of its own because the rack's pointer is cleared once the store falls, and
  // its flight is checked after that.
  CAttachedObject* store = made->getBombHolder(0).m_pObject;
  ASSERT_NE(store, nullptr);
  takeReports();
  const TVK::SDirectHitToArmored direct = bullet(30.0);
  // The default chance 0.002 of the world's 15-bit draw over 32767: 66 keeps the store, 65 not.
  m_World.getCrtRandom().seed(crtSeedFor(66));
  made->hitSystems(7, unitPart("WingL_In_0"), &direct, nullptr);
  EXPECT_EQ(made->getBombHolder(0).m_pObject, store);
  EXPECT_FALSE(store->isInFreeFlight());
  // 65 / 32767 = 0.00198 is below 0.002, while 66 / 32767 = 0.00201 is above it. This is the
  // world's generator, not the flight model's, so scriptDraw() would have no influence here.
  m_World.getCrtRandom().seed(crtSeedFor(65));
  made->hitSystems(7, unitPart("WingL_In_0"), &direct, nullptr);
  EXPECT_EQ(made->getBombHolder(0).m_pObject, nullptr);
  EXPECT_EQ(made->getBombHolder(0).m_iStatus, BHS_EMPTY);
  // A store knocked off leaves the rack empty but does not mark it as lost.
  EXPECT_FALSE(made->getBombHolder(0).m_bLost);
  EXPECT_TRUE(store->isInFreeFlight());
  EXPECT_TRUE(texts().empty());
}

// A gun without a damage part and a rack without a part are not struck by a hit on a convex that
// has no name.
TEST_F(SystemHitsTest, AnUnnamedPartIsNoGunsAndNoRacks)
{
  // Both chances are set to 1, so a gun or rack that took the unnamed part for its own would be
  // struck for certain.
  CPlane* made = typed(1, "[WeaponMode 0]\n" + gunBlock(0, "ProbabilityOfHit = 1\n") + "[end]\n[GunAmmunition 0]\n" +
                            "RoundsInMagazine = 30\nobject0 = \"" + BULLETS + "Bullet_13mm.txt\"\n[end]\n" +
                            "[Ammunition 0]\nname = \"One\"\nGunAmmunition0 = 0\nBomb0 = 0, " +
                            "\"LuaScripts/WorldObjects/Bombs/SC50.txt\"\n[end]\n[BombHolder 0]\nAttachIdx = 20\n" +
                            "DamagedPushProp = 1\n[end]\n[attach 20]\nposition = 0, -1, 0\n[end]\n");
  ASSERT_NE(made, nullptr);
  made->setPayloadVariant(0);
  made->payloadSimulate(0.02);
  // Without a store and a gun in place the two checks at the end would have nothing to test.
  ASSERT_NE(made->getBombHolder(0).m_pObject, nullptr);
  ASSERT_NE(made->getGun(0).m_pGun, nullptr);
  takeReports();
  const TVK::SDirectHitToArmored direct = bullet(100.0);
  // Both generators are set to give 0 first, since the rack draws from the world's and the gun
  // from the flight model's.
  m_World.getCrtRandom().seed(crtSeedFor(0));
  scriptDraw(0.0f);
  made->hitSystems(7, unitPart(""), &direct, nullptr);
  EXPECT_NE(made->getBombHolder(0).m_pObject, nullptr);
  EXPECT_FALSE(made->getGun(0).m_pGun->getDamageModel().isDestroyed());
}
} // namespace PlaneTest

namespace PlaneTest
{
// The tables looked up by type and whole name: ranges of names, the weapon-mode rows, defaults and
// the types outside them.
TEST(SystemHitTablesTest, LookupsOfTheFourTablesAndTheTanks)
{
  namespace T = SimulationSystem::SystemHitTables;
  struct STank
  {
    int m_iType;
    const char* m_sName;
    int m_iSlot;
  };
  // Slots count from 0 and do not follow the number in the name: for type 1, tank 4 is slot 0 and
  // tank 1 is slot 1. NO_MATCH means that the type is covered but the name is not, OUTSIDE that
  // the type itself has no entry. The last row shows that the beginning of a name is not enough.
  for (const STank& c : {STank{1, "~ftank04", 0}, STank{1, "~ftank01", 1}, STank{12, "~ftank07", 1},
                         STank{12, "~ftank08", 2}, STank{12, "~ftank14", 4}, STank{12, "~ftank15", T::NO_MATCH},
                         STank{84, "~ftank10", 2}, STank{84, "~ftank11", T::NO_MATCH}, STank{74, "^2aftank02", 1},
                         STank{46, "~ftank02", 0}, STank{100, "~ftank01", T::NO_MATCH}, STank{75, "~ftank01", T::OUTSIDE},
                         STank{90, "~ftank01", T::OUTSIDE}, STank{0, "~ftank01", T::OUTSIDE},
                         STank{101, "~ftank01", T::OUTSIDE}, STank{1, "~ftank0", T::NO_MATCH}})
    EXPECT_EQ(T::tankSlot(c.m_iType, c.m_sName), c.m_iSlot) << c.m_iType << " " << c.m_sName;

  struct SBox
  {
    int m_iType;
    // A mask of weapon mods, one bit each. The value 32 is bit 5, and 0x21 is bits 5 and 0.
    std::uint32_t m_uMods;
    const char* m_sName;
    int m_iSlot;
  };
  // The same part can change its meaning with the mods: for type 13 the box of gun 1 is only
  // absorbed without bit 5 and belongs to slot 2 with it. For type 17 bit 0 alone is not enough
  // either.
  for (const SBox& c : {SBox{1, 0, "~gun02_ammo", 1}, SBox{1, 0, "~gun01_ammo", T::ABSORBED},
                        SBox{1, 0, "~gun03_ammo", T::NO_MATCH}, SBox{13, 0, "~gun01_ammo", T::ABSORBED},
                        SBox{13, 32, "~gun01_ammo", 2}, SBox{13, 32, "~gun04_ammo", 3},
                        SBox{17, 0x21, "~gun02_ammo", 1}, SBox{17, 1, "~gun02_ammo", T::ABSORBED},
                        SBox{2, 32, "~gun06_ammo", 3}, SBox{63, 0, "~gun28_ammo", 3}, SBox{63, 0, "~gun26_ammo", T::ABSORBED},
                        SBox{67, 0, "~gun12_ammo", 11}, SBox{85, 0, "~gun01_ammo", T::OUTSIDE}})
    EXPECT_EQ(T::ammunitionSlot(c.m_iType, c.m_uMods, c.m_sName), c.m_iSlot) << c.m_iType << " " << c.m_sName;

  struct SInstrument
  {
    int m_iType;
    const char* m_sName;
    // -1 stands for a null result, that is, no row for this part.
    int m_iIndex;
    double m_dProbability;
  };
  for (const SInstrument& c : {SInstrument{1, "~Instr_C", 1, 0.1}, SInstrument{2, "~Instr_C", 1, 0.05},
                               SInstrument{2, "~Instr_R", 2, 0.1}, SInstrument{3, "~Instr_L", 0, 0.05},
                               SInstrument{10, "Fuse_Ctl_1_1", 1, 0.1}, SInstrument{22, "Blister2", 3, 0.1},
                               SInstrument{31, "~Instr_C", 1, 0.05}, SInstrument{51, "~Instr_1_R", 3, 0.1},
                               SInstrument{84, "~Instr_C", -1, 0.0}, SInstrument{100, "~Instr_C", -1, 0.0}})
  {
    // Preset to the wrong answer, so the check below passes only if the lookup really writes the
    // flag. The same is done the other way round for type 99.
    bool outside = true;
    const T::SInstrumentHit* hit = T::instrumentHit(c.m_iType, c.m_sName, outside);
    EXPECT_FALSE(outside);
    EXPECT_EQ(hit ? hit->m_iIndex : -1, c.m_iIndex) << c.m_iType << " " << c.m_sName;
    EXPECT_EQ(hit ? hit->m_dProbability : 0.0, c.m_dProbability) << c.m_iType << " " << c.m_sName;
  }
  bool outside = false;
  // Type 99 is outside the table although 100 is inside, so the covered types are not one unbroken
  // range.
  EXPECT_EQ(T::instrumentHit(99, "~Instr_C", outside), nullptr);
  EXPECT_TRUE(outside);

  const T::SPanelHit* panel = T::panelHit(19, "Fuse_Ctl_4");
  ASSERT_NE(panel, nullptr);
  // One row can name several panels. Only the first m_iCount entries are compared.
  EXPECT_EQ(std::vector<int>(panel->m_Panels, panel->m_Panels + panel->m_iCount),
            (std::vector<int>{22005, 22015, 22025, 22035, 22105, 22115, 22125, 22135}));
  EXPECT_EQ(panel->m_eRule, T::PANEL_WEAR);
  EXPECT_EQ(panel->m_dFactor, 0.1);
  EXPECT_EQ(panel->m_iArgument, 10210);
  panel = T::panelHit(71, "GearL_1");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->m_iCount, 1);
  EXPECT_EQ(panel->m_Panels[0], 13200);
  // With this rule the factor is the chance itself, which needs no draw argument.
  EXPECT_EQ(panel->m_eRule, T::PANEL_CONSTANT);
  EXPECT_EQ(panel->m_dFactor, 0.4);
  panel = T::panelHit(54, "Fuse_Ctl_9");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->m_eRule, T::PANEL_WHILE_WORN);
  EXPECT_EQ(panel->m_iArgument, 10240);
  // Compared exactly, so every digit of the factor in the table counts.
  EXPECT_EQ(T::panelHit(31, "WingL_In_0")->m_dFactor, 0.062428625808907505);
  // A part without a panel row gives null and not a row with chance 0, so a caller must test the
  // pointer.
  EXPECT_EQ(T::panelHit(1, "WingL_Mid_0"), nullptr);

  for (const auto& [type, name, w] : {std::tuple{1, "Fuse_Ctl_3", 0.03}, std::tuple{4, "WingR_Out_1", 0.03},
                                      std::tuple{19, "Fuse_Ctl_15", 0.05}, std::tuple{54, "^_Fuse_Ctl_7", 0.15},
                                      std::tuple{78, "~oxygen02", 0.1}, std::tuple{1, "Fuse_Ctl_2", 0.0},
                                      std::tuple{3, "Fuse_Ctl_3", 0.0}})
  {
    // A part that isn't listed gives 0 with the flag false. Type -1 below gives 0 as well, and
    // only the flag tells the two apart.
    EXPECT_EQ(T::oxygenProbability(type, name, outside), w) << type << " " << name;
    EXPECT_FALSE(outside);
  }
  EXPECT_EQ(T::oxygenProbability(-1, "Fuse_Ctl_3", outside), 0.0);
  EXPECT_TRUE(outside);
}
} // namespace PlaneTest

namespace PlaneTest
{
// The bundled twin: a hit on its second engine's part takes that engine only.
TEST_F(PlaneWorldTest, TheTwinsSecondEngineTakesItsHit)
{
  CPlane* twin = make("twin_a.txt");
  ASSERT_TRUE(twin && twin->initTVK());
  takeReports();
  TVK::SDirectHitToArmored direct;
  direct.m_bArmored = true;
  // Only the armoured damage is filled in, here and in the fragment record, so the result shows
  // that engines read those fields.
  direct.m_dArmoredDamage = 100.0;
  TVK::SExplosionHitToArmored explosion;
  explosion.m_iFragmentHits = 1;
  explosion.m_dFragmentDamageProtected = 40.0;
  EXPECT_EQ(twin->hitSystems(7, unitPart("~eng02"), &direct, nullptr), 8);
  EXPECT_EQ(twin->hitSystems(7, unitPart("~eng02"), nullptr, &explosion), 8);
  // Exactly 1, because a hit on the second engine must not touch the first.
  EXPECT_EQ(twin->getAeroplane()->getPointerToEngine(1)->getEfficiency(), 1.0);
  // The bullet's 100 and one fragment of 40 add up to 140.
  EXPECT_NEAR(twin->getAeroplane()->getPointerToEngine(2)->getEfficiency(), 1.0 - 140.0 / TVK::CEngine::HIT_STRENGTH,
              1e-9);
  EXPECT_TRUE(takeReports().empty());
}
} // namespace PlaneTest
