// A turret's machine guns: ammunition presets, sets and belts, round counts, the fire cycle of the
// trigger band, triggers, gun selection and reloading.
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Gun.h"
#include "effects/batch/BatchBallistics.h"
#include "tests/effects/batch/ProjectileCount.h"
#include "effects/batch/BatchFactory.h"
#include "tests/objects/controllers/ControllerWorld.h"
#include "tests/objects/physics/SolidBox.h"
#include "turrets/Turret.h"
#include "turrets/TurretAiming.h"
#include "crew/bot/Bot.h"
#include "turrets/TurretsMachineGun.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;
using namespace ControllerTest;
namespace fs = std::filesystem;

constexpr const char* GUN_TYPE = "GunType = \"LuaScripts/WorldObjects/Guns/TestGun.txt\"\n";

class TurretGunTest : public ControllerWorldTest
{
protected:
  void registerClasses(CGameObjectFactory& factory) override
  {
    factory.registerCreator("CTurret", new CNetCreator<CTurret>);
  }

  void SetUp() override
  {
    ControllerWorldTest::SetUp();
    write("Guns/TestGun.txt", "Name = \"TestGun\"\nGage = 7.92\nShotRate = 600\nShotAnimationPeriod = 0.06\n");
    write("Bullets/A.txt", "Gage = 7.92\nMass = 0.01\nshellType = 3\n");
    write("Bullets/B.txt", "Gage = 7.7\nMass = 0.01\n");
  }

  // A turret of one position with the guns' blocks and the turret's ammunition blocks.
  CTurret* turret(const std::vector<std::string>& guns, const std::string& ammunition, const std::string& keys = "")
  {
    return make<CTurret>(addTurret(guns, ammunition, keys));
  }

  // The text written, its name.
  std::string addTurret(const std::vector<std::string>& guns, const std::string& ammunition,
                        const std::string& keys = "")
  {
    std::string text = "class_name = CTurret\n" + keys + "\n[TurretsPos]\n[end]\n";
    for (const std::string& gun : guns)
      text += "[TurretsGun]\n" + std::string(GUN_TYPE) + gun + "\n[end]\n";
    const std::string name = "Turret" + std::to_string(m_iCount++) + ".txt";
    write(name, text + ammunition);
    return name;
  }

  static CTurretsMachineGun* gun(CTurret* t, int i) { return dynamic_cast<CTurretsMachineGun*>(t->getGun(i)); }

  // One set of the rounds per magazine and reserved magazines of bullet A.
  static std::string preset(int rounds, int reserved = 0, const std::string& extra = "")
  {
    return "[ammunition0]\ngunammunition0 = 1\ngunammunition1 = 1\ngunammunition2 = 1\n[end]\n[gunammunition1]\n"
           "bulletconfig = \"LuaScripts/WorldObjects/Bullets/A.txt\"\nRoundsInMagazine = " +
           std::to_string(rounds) + "\nReservedMagazines = " + std::to_string(reserved) + "\n" + extra + "[end]\n";
  }

  int m_iCount = 0;
};

TEST_F(TurretGunTest, PresetsBuildSetsAndBeltsAndAMissingPresetChangesNothing)
{
  const std::string blocks =
    "[ammunition0]\ngunammunition0 = 3, 3, 9\n[end]\n"
    "[gunammunition3]\nbulletconfig = \"LuaScripts/WorldObjects/Bullets/A.txt\"\nRoundsInMagazine = 30\n"
    "ReservedMagazines = 1\n[end]\n"
    "[ammunition1]\ngunammunition0 = 4\n[end]\n"
    "[gunammunition4]\nbulletconfig = \"LuaScripts/WorldObjects/Bullets/A.txt\"\n"
    "bulletconfig = \"LuaScripts/WorldObjects/Bullets/B.txt\"\nMaxRoundsInMagazine = 7\n[end]\n";
  CTurret* t = turret({"Deviation = 1, 2, 0.5, 0.1, 0.2\nSoundNumber = 12"}, blocks);
  ASSERT_NE(t, nullptr);
  CTurretsMachineGun* g = gun(t, 0);
  ASSERT_NE(g->getGunModel(), nullptr);
  // Block 3 twice, block 9 missing: two identical sets, each with belts of its own.
  ASSERT_EQ(g->getAmmunitionSetCount(), 2);
  EXPECT_NE(g->getBelt(false, 0), g->getBelt(false, 1));
  EXPECT_NE(g->getBelt(true, 0), g->getBelt(true, 0 + 1));
  EXPECT_EQ(g->getBelt(false, 0)->getRoundsLeft(), 60);
  EXPECT_EQ(g->getRounds(true, 1), 60);
  EXPECT_EQ(g->getShellType(-1), 3);
  EXPECT_EQ(g->getAmmunitionSets()[0].m_iMaxRoundsInMagazine, 30);
  EXPECT_EQ(g->getGunModel()->m_pAmmunitionBelt, g->getBelt(false, 0));
  // Five deviation values: the cooling at speed is the cooling at rest.
  EXPECT_FLOAT_EQ(g->getDeviation()[5], 0.2f);
  EXPECT_FLOAT_EQ(g->getDeviation()[4], 0.2f);
  EXPECT_FLOAT_EQ(g->getDeviation()[3], 0.1f);
  // Past the sound tables' ten rows: silent.
  EXPECT_EQ(g->getSoundNumber(), 0);

  EXPECT_FALSE(t->applyAmmunitionPreset(5));
  EXPECT_FALSE(t->applyAmmunitionPreset(128));
  EXPECT_EQ(g->getAmmunitionSetCount(), 2);

  // Gauges 7.92 and 7.7 in one set: both belts stay null, the set still counts.
  ASSERT_TRUE(t->applyAmmunitionPreset(1));
  EXPECT_EQ(g->getAmmunitionSetCount(), 1);
  EXPECT_EQ(g->getBelt(true, 0), nullptr);
  EXPECT_EQ(g->getBelt(false, 0), nullptr);
  EXPECT_EQ(g->getRounds(true, 0), 0);
  EXPECT_EQ(g->getRoundsCapacity(), 0);
  EXPECT_EQ(g->getAmmunitionSets()[0].m_iMaxRoundsInMagazine, 7);
  EXPECT_EQ(g->getFirstBulletConfigName(), "LuaScripts/WorldObjects/Bullets/A.txt");
}

TEST_F(TurretGunTest, RoundsKeepAReserveAndTheFillFractionClearsAtMostTheBelt)
{
  CTurret* t = turret({"", ""}, preset(25) + "[ammunition1]\ngunammunition0 = 5\n[end]\n[gunammunition5]\n"
                                             "bulletconfig = \"LuaScripts/WorldObjects/Bullets/A.txt\"\n"
                                             "RoundsInMagazine = 15\n[end]\n");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(gun(t, 0)->getRounds(false, 0), 5);
  EXPECT_EQ(gun(t, 0)->getRounds(true, 0), 25);
  EXPECT_EQ(t->getPosGunRounds(0, 0), 5);
  EXPECT_EQ(t->getPosGunRounds(2, 0), 0);
  // Without a received crew state every set counts full: two guns of one 25-round belt.
  EXPECT_EQ(t->countRemainingRounds(), 50);
  ASSERT_TRUE(t->applyAmmunitionPreset(1));
  EXPECT_EQ(gun(t, 0)->getRounds(false, 0), 0);
  EXPECT_EQ(gun(t, 0)->getRounds(true, 0), 15);
  // Gun 1 of preset 1 has no list: no sets.
  EXPECT_EQ(gun(t, 1)->getAmmunitionSetCount(), 0);
  EXPECT_EQ(gun(t, 1)->getRoundsCapacity(), 0);
  EXPECT_EQ(gun(t, 1)->getFirstBulletConfigName(), "");

  ASSERT_TRUE(t->applyAmmunitionPreset(0));
  t->setLimitAmmo(true);
  CTurretsMachineGun* g = gun(t, 0);
  EXPECT_EQ(g->getRoundsCapacity(), 25);
  g->setFillFraction(1.0f, 0);
  EXPECT_EQ(g->getRounds(true, 0), 25);
  EXPECT_EQ(g->getGunModel()->m_pAmmunitionBelt, g->getBelt(true, 0));
  EXPECT_TRUE(t->isNeedToReArm() == false);
  g->setFillFraction(0.6f, 0);
  // trunc(26 x 0.4 + 0.5) = 10 elements cleared.
  EXPECT_EQ(g->getRounds(true, 0), 15);
  EXPECT_EQ(g->getGunModel()->m_iAmmunitionBeltPosition, 10);
  EXPECT_TRUE(t->isNeedToReArm());
  // Asking for fewer spent rounds changes nothing.
  g->setFillFraction(0.9f, 0);
  EXPECT_EQ(g->getRounds(true, 0), 15);
  EXPECT_EQ(g->getGunModel()->m_iAmmunitionBeltPosition, 10);
  g->setFillFraction(0.0f, 0);
  EXPECT_EQ(g->getRounds(true, 0), 0);
  EXPECT_EQ(g->getSpentRounds(0), 25);
  EXPECT_FALSE(t->posHasAmmo(0, true) && g->getRounds(true, 0) > 0);
}

TEST_F(TurretGunTest, LimitedToUnlimitedAndBackResumesTheLimitedBeltWhereItWasLeft)
{
  CTurret* t = turret({""}, preset(30));
  ASSERT_NE(t, nullptr);
  CTurretsMachineGun* g = gun(t, 0);
  g->setLimitedAmmo(true);
  g->setFillFraction(0.5f, 0);
  const int position = g->getGunModel()->m_iAmmunitionBeltPosition;
  ASSERT_EQ(position, 16);
  g->setLimitedAmmo(false);
  EXPECT_EQ(g->getGunModel()->m_pAmmunitionBelt, g->getBelt(false, 0));
  EXPECT_EQ(g->getGunModel()->m_iAmmunitionBeltPosition, position);
  EXPECT_FALSE(g->hasMoreRoundsThan(1000, 0) == false);
  g->setLimitedAmmo(true);
  EXPECT_EQ(g->getGunModel()->m_pAmmunitionBelt, g->getBelt(true, 0));
  EXPECT_EQ(g->getGunModel()->m_iAmmunitionBeltPosition, position);
  EXPECT_EQ(g->getRounds(true, 0), 14);
  EXPECT_TRUE(g->hasMoreRoundsThan(13, 0));
  EXPECT_FALSE(g->hasMoreRoundsThan(14, 0));
}

TEST_F(TurretGunTest, TriggersReachTheSelectedGunOnlyAndSelectionCycles)
{
  CTurret* t = turret({"", "", "unloadIfSwitched = 1"}, preset(30));
  ASSERT_NE(t, nullptr);
  auto triggered = [&](int i) { return gun(t, i)->getGunModel()->getTriggerMoveTimeCommand() > 0.0; };
  t->setSelectedGun(1);
  t->pullTrigger(true);
  EXPECT_FALSE(triggered(0));
  EXPECT_TRUE(triggered(1));
  EXPECT_FALSE(triggered(2));
  t->pullTrigger(false);
  t->setSelectedGun(-1);
  t->pullTrigger(true);
  EXPECT_TRUE(triggered(0) && triggered(1) && triggered(2));
  // The second trigger reaches only guns that answer it.
  t->pullTrigger(false);
  t->pullSecondTrigger(true);
  EXPECT_FALSE(triggered(0));

  std::vector<int> selected;
  t->setSelectedGun(0);
  for (int i = 0; i < 3; ++i)
  {
    t->selectNextGun();
    selected.push_back(t->getSelectedGun());
  }
  EXPECT_EQ(selected, (std::vector<int>{1, 2, 0}));
  t->setSelectedGun(-1);
  t->selectNextGun();
  EXPECT_EQ(t->getSelectedGun(), -1);

  // The safety lock toggles on every gun.
  const bool locked = gun(t, 0)->isSafetyLockOn();
  t->toggleSafetyLock();
  EXPECT_NE(gun(t, 0)->isSafetyLockOn(), locked);
  EXPECT_NE(gun(t, 2)->isSafetyLockOn(), locked);
}

TEST_F(TurretGunTest, TheFireCycleFollowsChangesOfTheTriggerBand)
{
  CTurret* t = turret({"NumOfAnimations = 1"}, preset(30));
  ASSERT_NE(t, nullptr);
  CTurretsMachineGun* g = gun(t, 0);
  ASSERT_FLOAT_EQ(g->getShotInterval(), 0.1f);
  float band = -1.0f;
  ASSERT_TRUE(t->getCommand(600, &band));
  EXPECT_EQ(band, 0.0f);
  struct SBand
  {
    float m_fValue;
    int m_iSteps;
    int m_iShots;
  };
  // Steps of 0.02 s: a shot at once, then every 0.1001 s, that is every sixth step.
  const SBand sequence[] = {{0.05f, 5, 0}, {0.35f, 13, 3}, {0.05f, 10, 0}, {0.6f, 10, 1}, {0.6f, 10, 0}};
  for (const SBand& s : sequence)
  {
    t->setCommand(600, s.m_fValue, CTurretsGun::BAND_FLAGS);
    int shots = 0;
    for (int i = 0; i < s.m_iSteps; ++i)
    {
      g->updateFireCycle(0.02f);
      shots += g->takeShotFlag() ? 1 : 0;
      EXPECT_EQ(g->getAnimationIndex(), 1);
    }
    EXPECT_EQ(shots, s.m_iShots) << s.m_fValue;
  }
}

TEST_F(TurretGunTest, TheOwnerPublishesItsFiringInTheBandAndAReloadRefillsTheUnlimitedBelt)
{
  CTurret* t = turret({""}, preset(30));
  ASSERT_NE(t, nullptr);
  CTurretsMachineGun* g = gun(t, 0);
  TVK::CGun* model = g->getGunModel();
  TVK::CAtmosphere::createInstance();
  // Cocked by the reload order of the turret's own step, then the trigger pulled.
  t->reloadGuns();
  for (int i = 0; i < 50; ++i)
    t->simulate(0.02f);
  t->pullTrigger(true);
  float band = 0.0f;
  int firingSteps = 0;
  for (int i = 0; i < 100; ++i)
  {
    t->simulate(0.02f);
    ASSERT_TRUE(t->getCommand(600, &band));
    if (band >= 0.3f)
    {
      EXPECT_LT(band, 0.4f);
      ++firingSteps;
    }
    else
      EXPECT_LT(band, 0.1f);
  }
  EXPECT_GT(firingSteps, 0);
  const int spent = 30 - g->getRounds(true, 0);
  EXPECT_GT(spent, 0);
  t->pullTrigger(false);
  for (int i = 0; i < 200; ++i)
    t->simulate(0.02f);
  ASSERT_TRUE(t->getCommand(600, &band));
  EXPECT_LT(band, 0.1f);
  EXPECT_EQ(model->m_pAmmunitionBelt, g->getBelt(false, 0));
  TVK::CAtmosphere::closeInstance();
}
} // namespace

namespace
{
// Shots into a world with batch pools: the projectile records, heat and the tracer rhythm.
class TurretShotTest : public TurretGunTest
{
protected:
  void SetUp() override
  {
    TurretGunTest::SetUp();
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    fs::copy(fs::path(source ? source : ".") / "data/LuaScripts/WorldObjects/Ballistics",
             m_Root / "LuaScripts/WorldObjects/Ballistics", fs::copy_options::recursive);
    write("BatchFactory.txt", "class_name = CBatchFactory\n");
  }

  void registerClasses(CGameObjectFactory& factory) override
  {
    TurretGunTest::registerClasses(factory);
    factory.registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
    factory.registerCreator("CSolidBox", new CSimCreator<PhysicsTest::CSolidBox>);
  }

  // A gun with the set's keys, armed and carried by its turret, and the world's batch pools.
  CTurretsMachineGun* armedGun(const std::string& set, const std::string& gunKeys = "", const std::string& keys = "")
  {
    return makeArmed(addTurret({gunKeys}, "[ammunition0]\ngunammunition0 = 1\n[end]\n[gunammunition1]\n" + set + "[end]\n", keys));
  }

  // The turret of a text written before, with the batch pools.
  CTurretsMachineGun* makeArmed(const std::string& name)
  {
    m_pTurret = make<CTurret>(name);
    m_pBatches = make<CBatchFactory>("BatchFactory.txt");
    EXPECT_NE(m_pTurret, nullptr);
    EXPECT_NE(m_pBatches, nullptr);
    if (!m_pTurret || !m_pBatches)
      return nullptr;
    CTurretsMachineGun* g = gun(m_pTurret, 0);
    g->setCarrier(m_pTurret);
    return g;
  }

  // Single shots through the band: 0.6 and back to 0 between them.
  void fire(CTurretsMachineGun* g, int shots)
  {
    for (int i = 0; i < shots; ++i)
    {
      m_pTurret->setCommand(600, 0.6f, CTurretsGun::BAND_FLAGS);
      g->updateFireCycle(0.02f);
      m_pTurret->setCommand(600, 0.0f, CTurretsGun::BAND_FLAGS);
      g->updateFireCycle(0.02f);
    }
  }

  std::vector<const SBatchProjectileRecord*> records() const { return liveProjectiles(m_pBatches); }

  void checkShots(int tracerEvery, int count, int expectMarked)
  {
    CTurretsMachineGun* g = armedGun(std::string(BULLET) + "AmountRoundsWithOneTracer = " +
                                       std::to_string(tracerEvery) + "\n",
                                     "Deviation = 0, 0, 0, 0.3, 0.2");
    ASSERT_NE(g, nullptr);
    fire(g, count);
    const auto shots = records();
    ASSERT_EQ(int(shots.size()), count);
    int marked = 0;
    for (const SBatchProjectileRecord* record : shots)
    {
      marked += record->isTracer() ? 1 : 0;
      EXPECT_EQ(record->m_iShooterRoot, m_pTurret->getId());
      EXPECT_FALSE(record->hasFlag(SBatchProjectileRecord::PF_REPLICA_SHOT));
      EXPECT_FALSE(record->hasFlag(SBatchProjectileRecord::PF_NO_WIND));
      // The bullet's muzzle speed along the gun's x axis.
      EXPECT_NEAR(record->m_Velocity[0], 760.0f, 1.0f);
    }
    EXPECT_EQ(marked, expectMarked);
    // 0.3 a shot, saturating at 1.
    EXPECT_FLOAT_EQ(g->getHeat(), 1.0f);
  }

  // A replica of an armed gun's turret in a single or server world, the band held at firing for
  // 12 steps; the projectiles it made.
  std::size_t replay(int mode)
  {
    const std::string name = addTurret({"Deviation = 0, 0, 0, 0.3, 0.2"},
                                       std::string("[ammunition0]\ngunammunition0 = 1\n[end]\n[gunammunition1]\n") +
                                         BULLET + "[end]\n");
    // A server's world loads its mission as one before the first object.
    if (mode == SNM_SERVER)
    {
      if (!m_World.loadFlatMission(mode))
        return 1000;
      m_Factory = m_World.getFactory();
      m_Factory->registerCreator("CBot", new CNetCreator<CBot>);
      registerClasses(*m_Factory);
    }
    m_pGun = makeArmed(name);
    if (!m_pGun)
      return 1000;
    m_pTurret->setNetworkReplica();
    m_pTurret->setCommand(600, 0.35f, CTurretsGun::BAND_FLAGS);
    int shots = 0;
    for (int i = 0; i < 12; ++i)
    {
      m_pGun->simulateImage(0.02f);
      shots += m_pGun->takeShotFlag() ? 1 : 0;
    }
    // 0.1 s apart: at once and six steps on.
    EXPECT_EQ(shots, 2);
    return records().size();
  }

  CTurretsMachineGun* m_pGun = nullptr;
  static constexpr const char* BULLET = "bulletconfig = \"LuaScripts/WorldObjects/Ballistics/Bullet_7_92mm.txt\"\n";
  CTurret* m_pTurret = nullptr;
  CBatchFactory* m_pBatches = nullptr;
};

// The factory catalogues its folder once: one armed gun a test.
TEST_F(TurretShotTest, ShotsAreTheTurretsOwnWithHeatAndTwoTracersOfThree)
{
  checkShots(3, 6, 4);
}

TEST_F(TurretShotTest, OneRoundWithOneTracerMarksNone)
{
  checkShots(1, 4, 0);
}

TEST_F(TurretShotTest, ARefusedProjectileStillAdvancesTheBulletCycle)
{
  CTurretsMachineGun* g = armedGun("bulletconfig = \"LuaScripts/WorldObjects/Ballistics/Missing.txt\"\n" +
                                   std::string(BULLET) + "bulletconfig = \"LuaScripts/WorldObjects/Ballistics/Missing.txt\"\n");
  ASSERT_NE(g, nullptr);
  fire(g, 1);
  EXPECT_EQ(g->getBulletCycle(), 1);
  EXPECT_TRUE(records().empty());
  fire(g, 2);
  EXPECT_EQ(g->getBulletCycle(), 3);
  EXPECT_EQ(records().size(), 1u);
  fire(g, 1);
  EXPECT_EQ(g->getBulletCycle(), 1);
}

// The gun keeps its bullets' and its flash's batch handlers between shots; a new batch factory in
// the world (its handlers all new) gets the next shots, and every one lands in a pool.
TEST_F(TurretShotTest, ShotsAndFlashesFollowTheWorldsBatchFactoryWhenItIsReplaced)
{
  constexpr const char* FLASH = "LuaScripts/WorldObjects/Effects/Flash.txt";
  write("Effects/Flash.txt", "class_name = CBatchFreeEffect\nvisualimage = \"flash.epl\", 1\n");
  CTurretsMachineGun* g = armedGun(BULLET, std::string("BushConfig = \"") + FLASH + "\"\n");
  ASSERT_NE(g, nullptr);
  for (int round = 0; round < 3; ++round)
  {
    SCOPED_TRACE(round);
    fire(g, 4);
    EXPECT_EQ(records().size(), 4u);
    const CBatchHandler* flashes = m_pBatches->findHandlerByScript(FLASH);
    ASSERT_NE(flashes, nullptr);
    EXPECT_EQ(flashes->getObjectCount(), 4);
    ASSERT_TRUE(m_World.removeObject(m_pBatches));
    fire(g, 1);
    m_pBatches = make<CBatchFactory>("BatchFactory.txt");
    ASSERT_NE(m_pBatches, nullptr);
    ASSERT_EQ(m_World.getBatchFactory(), m_pBatches);
    EXPECT_TRUE(records().empty());
  }
}

TEST_F(TurretShotTest, TheMuzzleStateFollowsTheMountAndTheCarrier)
{
  CTurretsMachineGun* g = armedGun(BULLET, "Displacement = 1, 2, 3\nDeviation = 1, 1, 0.5, 0, 0");
  ASSERT_NE(g, nullptr);
  // The gun's x axis along world z, y along world x, z along world y, at (10, 20, 30).
  Matrix4d mount;
  mount.set(0.0);
  mount.m[0][2] = 1.0;
  mount.m[1][0] = 1.0;
  mount.m[2][1] = 1.0;
  mount.m[3][0] = 10.0;
  mount.m[3][1] = 20.0;
  mount.m[3][2] = 30.0;
  mount.m[3][3] = 1.0;
  g->setMountMatrix(mount);
  Vec3d p;
  Vec3d v;
  g->getMuzzleState(false, 800.0, p, v);
  EXPECT_DOUBLE_EQ(p.x, 12.0);
  EXPECT_DOUBLE_EQ(p.y, 23.0);
  EXPECT_DOUBLE_EQ(p.z, 31.0);
  // At heat 0 no speed is lost and nothing spreads.
  EXPECT_DOUBLE_EQ(v.x, 0.0);
  EXPECT_DOUBLE_EQ(v.y, 0.0);
  EXPECT_DOUBLE_EQ(v.z, 800.0);

  // The lateral parts are standard normal (deviation 1) on the mission's physics sequence.
  constexpr int N = 100000;
  std::vector<double> values;
  values.reserve(2 * N);
  double sum = 0.0;
  double squares = 0.0;
  for (int i = 0; i < N; ++i)
  {
    g->getMuzzleState(true, 0.0, p, v);
    for (double x : {v.x, v.y})
    {
      values.push_back(x);
      sum += x;
      squares += x * x;
    }
  }
  const double mean = sum / values.size();
  EXPECT_NEAR(mean, 0.0, 0.01);
  EXPECT_NEAR(squares / values.size() - mean * mean, 1.0, 0.02);
  std::sort(values.begin(), values.end());
  double distance = 0.0;
  for (std::size_t i = 0; i < values.size(); ++i)
  {
    const double cdf = 0.5 * std::erfc(-values[i] / std::sqrt(2.0));
    distance = std::max({distance, std::fabs(cdf - double(i) / values.size()),
                         std::fabs(cdf - double(i + 1) / values.size())});
  }
  EXPECT_LT(distance, 0.005);
}
} // namespace

namespace
{
TEST_F(TurretShotTest, TheAimingTakesTheSelectedGunsDragFactorAndElseTheTargetingTable)
{
  write("Ballistics/Massless.txt", "class_name = CBatchBallistics\nMass = 0\nR = 0.004\nCx_0 = 0.2\n");
  const std::string set = std::string("[ammunition0]\ngunammunition0 = 1\ngunammunition1 = 2\n[end]\n[gunammunition1]\n") +
                          BULLET + "[end]\n[gunammunition2]\n" +
                          "bulletconfig = \"LuaScripts/WorldObjects/Ballistics/Massless.txt\"\n[end]\n";
  // The factory catalogues its folder at its first object: every text is written first.
  for (const auto& [name, keys] : {std::pair{"Aiming0.txt", "defaultgun = 0"}, std::pair{"Aiming1.txt", "defaultgun = 1"},
                                   std::pair{"Aiming.txt", ""}})
    write(name, std::string("class_name = CTurret\n") + keys + "\n[TurretsPos]\n[end]\n[TurretsGun]\n" + GUN_TYPE +
                  "[end]\n[TurretsGun]\n" + GUN_TYPE + "[end]\n" + set);
  CTurret* first = make<CTurret>("Aiming0.txt");
  CTurret* second = make<CTurret>("Aiming1.txt");
  CTurret* all = make<CTurret>("Aiming.txt");
  ASSERT_TRUE(first && second && all);

  const CTurretAiming aiming(first);
  // The set names no firing table: none is loaded and none remembered.
  EXPECT_EQ(aiming.getFiringTableGun(), -1);
  EXPECT_EQ(aiming.getFiringTable(), nullptr);
  // The 7.92 mm bullet: Cx_0 0.19, R 0.00396 m, 11.8 g.
  EXPECT_NEAR(aiming.getDragFactor(), 0.19 * 0.6125 * M_PI * 0.00396 * 0.00396 / 0.0118, 1e-6);
  EXPECT_FLOAT_EQ(CTurretAiming(second).getDragFactor(), 0.0f);
  // All guns selected: the turret's targeting table and no drag factor.
  const CTurretAiming none(all);
  EXPECT_NE(none.getFiringTable(), nullptr);
  EXPECT_FLOAT_EQ(none.getDragFactor(), 0.0f);
}
} // namespace

namespace
{
// A replica turret replays the owner's band: a peer's copy makes replica shots, the server's none
// and the server's copy leaves the gun cold.
TEST_F(TurretShotTest, APeersCopyReplaysTheBandAsReplicaShots)
{
  ASSERT_EQ(replay(SNM_SINGLE), 2u);
  for (const SBatchProjectileRecord* record : records())
  {
    EXPECT_TRUE(record->hasFlag(SBatchProjectileRecord::PF_REPLICA_SHOT));
    EXPECT_EQ(record->m_iShooterRoot, m_pTurret->getId());
  }
  EXPECT_GT(m_pGun->getHeat(), 0.5f);
}

TEST_F(TurretShotTest, TheServersReplicaSpawnsNoProjectile)
{
  ASSERT_EQ(replay(SNM_SERVER), 0u);
  EXPECT_FLOAT_EQ(m_pGun->getHeat(), 0.0f);
}

// An AI gunner's shots carry the carrier's owner and the AI mark.
TEST_F(TurretShotTest, AnAIGunnersShotsCarryTheCarriersOwner)
{
  write("Gunner.txt", "class_name = CBot\n");
  CTurretsMachineGun* g = armedGun(BULLET, "", "[attach 0]\n[end]");
  auto* gunner = make<CBot>("Gunner.txt");
  ASSERT_TRUE(g && gunner);
  gunner->setInfoFlags(ICrewMember::INFO_ACTIVE_CREW);
  ASSERT_TRUE(m_pTurret->attachChild(gunner, 0));
  ASSERT_EQ(m_pTurret->getCrewMember(), gunner);
  m_pTurret->setOriginatorId(4711);
  fire(g, 2);
  const auto shots = records();
  ASSERT_EQ(shots.size(), 2u);
  for (const SBatchProjectileRecord* record : shots)
  {
    EXPECT_EQ(record->m_iOwner, 4711);
    EXPECT_TRUE(record->hasFlag(SBatchProjectileRecord::PF_NO_WIND));
  }
}
} // namespace

namespace
{
TEST_F(TurretGunTest, PositionRequestsWrapAndTheAccessorsReadTheCurrentPosition)
{
  write("Three.txt", "class_name = CTurret\n[TurretsPos]\nBotSwitchArg = 7\n[end]\n[TurretsPos]\n[end]\n"
                     "[TurretsPos]\nBotSwitchArg = 9\nHMDSingleEye = 1\nSightPosition = 1, 2, 3\n[end]\n");
  write("One.txt", "class_name = CTurret\n[TurretsPos]\n[end]\n");
  CTurret* three = make<CTurret>("Three.txt");
  CTurret* one = make<CTurret>("One.txt");
  ASSERT_TRUE(three && one);
  ASSERT_EQ(three->getCurrentPosIndex(), 2);
  EXPECT_EQ(three->getPosBotArg(CTurretsPos::ARG_SWITCH), 9);
  EXPECT_TRUE(three->isHMDSingleEye());
  EXPECT_EQ(three->getCurrentPos()->getSightPosition().z, 3.0);
  // Asking for the current position changes nothing; the next one past the last is the first.
  // A change takes PositionChangeTime (1 s).
  auto second = [](CTurret* t) {
    for (int i = 0; i < 51; ++i)
      t->simulate(0.02f);
  };
  three->requestPosition(2);
  second(three);
  EXPECT_EQ(three->getCurrentPosIndex(), 2);
  three->requestPosition(-1);
  second(three);
  EXPECT_EQ(three->getCurrentPosIndex(), 0);
  EXPECT_EQ(three->getPosBotArg(CTurretsPos::ARG_SWITCH), 7);
  EXPECT_FALSE(three->isHMDSingleEye());
  one->requestPosition(-1);
  second(one);
  EXPECT_EQ(one->getCurrentPosIndex(), 0);
}
} // namespace

namespace
{
TEST_F(TurretGunTest, AGunsDamageGroupGivesItsDamageAndARecentHit)
{
  CTurret* t = turret({"DGroup = \"Gun1\""}, "", "[dgroup Gun1]\nLifeRate = 1\n[end]\n");
  ASSERT_NE(t, nullptr);
  CTurretsGun* gun = t->getGun(0);
  SDamageGroup* group = t->findGroupByName("Gun1");
  ASSERT_NE(group, nullptr);
  EXPECT_FLOAT_EQ(gun->getDamage(), 0.0f);
  EXPECT_FALSE(gun->wasRecentlyHit());
  group->applyDamage(-1, 0.25f);
  EXPECT_FLOAT_EQ(gun->getDamage(), 0.25f);
  // Within ten of the turret's steps of the hit.
  for (int i = 0; i < 9; ++i)
    t->update(0.02);
  EXPECT_TRUE(gun->wasRecentlyHit());
  t->update(0.02);
  EXPECT_FALSE(gun->wasRecentlyHit());
}
} // namespace

namespace
{
// A turret on a vehicle whose owner asks for rearming at level 1 (factor 1) is rearmed after its
// ReArmTime: 60 s, 3000 steps, whole at once from the preset the vehicle names, or preset 0.
TEST_F(TurretGunTest, ATurretOnAVehicleIsRearmedAfterItsReArmTime)
{
  write("Vehicle.txt", "class_name = CTurret\n[attach 0]\n[end]\n");
  const std::string name = addTurret({""}, preset(30), "ReArmTime = 60");
  CTurret* vehicle = make<CTurret>("Vehicle.txt");
  CTurret* t = make<CTurret>(name);
  ASSERT_TRUE(vehicle && t);
  // The vehicle is a peer's: its published maintenance request is the one its turrets take.
  vehicle->setNetworkReplica();
  vehicle->setCommandI(DCMD_MAINTENANCE_REQUEST, 1u << 8, 0);
  vehicle->setCommandI(CTurret::PRESET_COMMAND, 5, 0);
  ASSERT_TRUE(vehicle->attachChild(t, 0));
  t->setLimitAmmo(true);
  CTurretsGun* g = t->getGun(0);
  g->setFillFraction(0.5f, 0);
  ASSERT_EQ(g->getRounds(true, 0), 14);
  ASSERT_TRUE(t->isNeedToReArm());
  int restored = -1;
  for (int step = 1; step <= 3200 && restored < 0; ++step)
  {
    t->CDamageGroups::update();
    t->update(0.02);
    if (g->getRounds(true, 0) == 30)
    {
      restored = step;
      continue;
    }
    // Once the request has arrived the turret is rearming.
    ASSERT_TRUE(step <= CDamage::MAINTENANCE_PERIOD || t->isReArming()) << step;
  }
  // The request reaches the turret within one maintenance period.
  EXPECT_GE(restored, 2995);
  EXPECT_LE(restored, 3000 + CDamage::MAINTENANCE_PERIOD + 5);
  EXPECT_FALSE(t->isReArming());
  EXPECT_FALSE(t->isNeedToReArm());
}
} // namespace

namespace
{
// A shot pushes the vehicle back with the shot's momentum over one step, and its heat cools faster
// the faster the vehicle goes.
TEST_F(TurretShotTest, AShotPushesTheVehicleAndSpeedCoolsTheGun)
{
  write("Box.txt", "class_name = CSolidBox\nmass = 1000\n[attach 0]\n[end]\n");
  const std::string name = addTurret({"Deviation = 0, 0, 0, 0.3, 0.1, 0.5"},
                                     std::string("[ammunition0]\ngunammunition0 = 1\n[end]\n[gunammunition1]\n") +
                                       BULLET + "[end]\n");
  auto* box = make<PhysicsTest::CSolidBox>("Box.txt");
  CTurretsMachineGun* g = makeArmed(name);
  ASSERT_TRUE(box && g);
  // Carried by itself the turret is its own root, no solid body: nothing to push.
  fire(g, 1);
  ASSERT_TRUE(box->attachChild(m_pTurret, 0));
  box->getPhysModel()->m_fMass = 1000.0f;
  g->setCarrier(box);
  fire(g, 1);
  // 11.8 g at 760 m/s against 1000 kg, over 0.02 s, back along the barrel (x).
  const double reduced = 1.0 / (1.0 / 0.0118 + 1.0 / 1000.0);
  EXPECT_NEAR(box->getForceSum().x, -reduced * 760.0 / 0.02, 0.05);
  EXPECT_NEAR(box->getForceSum().y, 0.0, 1e-3);

  struct SCase
  {
    float m_fSpeed;
    float m_fHeatAfterHalfASecond;
  };
  // At rest 0.1 a second, from 100 m/s on 0.5, between them in proportion.
  for (const SCase& c : {SCase{0.0f, 0.95f}, SCase{50.0f, 0.85f}, SCase{150.0f, 0.75f}})
  {
    fire(g, 4);
    ASSERT_FLOAT_EQ(g->getHeat(), 1.0f);
    box->getPhysModel()->m_Velocity = {0.0f, 0.0f, c.m_fSpeed};
    g->simulateImage(0.5f);
    EXPECT_NEAR(g->getHeat(), c.m_fHeatAfterHalfASecond, 1e-5) << c.m_fSpeed;
  }
}
} // namespace

namespace
{
TEST_F(TurretGunTest, GunStatusRecordsLayOutEachGunIn48Bytes)
{
  CTurret* t = turret({"", "DGroup = \"Gun2\""}, preset(25, 2), "[dgroup Gun2]\nLifeRate = 1\n[end]\n");
  ASSERT_NE(t, nullptr);
  t->setSelectedGun(1);
  t->findGroupByName("Gun2")->applyDamage(-1, 0.25f);
  std::array<std::uint8_t, CTurret::GUN_STATUS_BYTES * 3> records;
  records.fill(0xEE);
  EXPECT_EQ(t->getGunStatus(records.data(), 0), 0);
  EXPECT_EQ(records[0], 0xEE);
  ASSERT_EQ(t->getGunStatus(records.data(), 8), 2);
  for (int i = 0; i < 2; ++i)
  {
    const std::uint8_t* r = records.data() + i * CTurret::GUN_STATUS_BYTES;
    CTurretsMachineGun* g = gun(t, i);
    EXPECT_EQ(r[0], g->isReadyForFire() ? 1 : g->isServicing() ? 2 : 0);
    EXPECT_EQ(r[1], 1); // sets
    EXPECT_EQ(r[2], 0); // selected set
    EXPECT_EQ(r[3], 1); // on the current position
    EXPECT_EQ(r[4], i == 1 ? 1 : 0);
    EXPECT_EQ(r[6], 1);
    EXPECT_EQ(r[7], 0);
    std::int16_t rounds = 0, magazine = 0;
    std::memcpy(&rounds, r + 8, 2);
    std::memcpy(&magazine, r + 24, 2);
    EXPECT_EQ(rounds, g->getRounds(true, 0));
    EXPECT_EQ(magazine, g->getRoundsInMagazine(0));
    EXPECT_GT(rounds, 0);
    // The other set slots and offset 40 stay zero.
    EXPECT_TRUE(std::all_of(r + 10, r + 24, [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(r + 26, r + 44, [](std::uint8_t b) { return b == 0; }));
    float damage = -1.0f;
    std::memcpy(&damage, r + 44, 4);
    EXPECT_FLOAT_EQ(damage, i == 1 ? 0.25f : 0.0f);
  }
  EXPECT_EQ(records[2 * CTurret::GUN_STATUS_BYTES], 0xEE);
}

TEST_F(TurretGunTest, CrewLossStopsEveryFiringGunOnceAndRestsItsSoundVariables)
{
  CTurret* t = turret({"", ""}, preset(25));
  ASSERT_NE(t, nullptr);
  gun(t, 0)->triggerShot();
  t->ceaseFireOnCrewLoss();
  EXPECT_FALSE(gun(t, 0)->isFiring());
  float value = 0.0f;
  ASSERT_TRUE(t->getCommand(5211, &value));
  EXPECT_EQ(value, 0.5f);
  ASSERT_TRUE(t->getCommand(5238, &value));
  EXPECT_EQ(value, 0.5f);
  // Once for the present loss.
  gun(t, 1)->triggerShot();
  t->ceaseFireOnCrewLoss();
  EXPECT_TRUE(gun(t, 1)->isFiring());
}
} // namespace
