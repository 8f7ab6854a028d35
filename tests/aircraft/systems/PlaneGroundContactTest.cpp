// The airframe's scrape on the ground: the impact emitters' paths and placing, the pacing of the
// dust of a belly landing, the airborne bit and the crash fire's rules.
#include "tests/aircraft/object/PlaneWorld.h"

#include "effects/debris/GroundImpactEffect.h"
#include "effects/debris/StaticEmitter.h"
#include "interfaces/flightmodel/LandingGear.h"

#include <cmath>

namespace PlaneTest
{
namespace
{
constexpr double GROUND_CONTACT_STEP = 0.02;

class PlaneGroundContactTest : public PlaneWorldTest
{
protected:
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    fs::create_directories(m_Root / "LuaScripts/WorldObjects");
    fs::copy(m_Source / "LuaScripts/WorldObjects/Emitters", m_Root / "LuaScripts/WorldObjects/Emitters");
    // The factory catalogues the emitters that are there now.
    load();
  }

  std::vector<CStaticEmitter*> emitters()
  {
    std::vector<CStaticEmitter*> out;
    for (CPhysicsBody* body : m_World.getRootBodies())
      if (auto* emitter = dynamic_cast<CStaticEmitter*>(body))
        out.push_back(emitter);
    return out;
  }

  // The bundled fighter sliding on its belly along the flat ground at the speed, gear up.
  CPlane* bellySlide(double speed)
  {
    CPlane* plane = make("fighter_a.txt");
    if (!plane || !plane->initTVK())
      return nullptr;
    plane->setStartMode(1);
    plane->setMissionAngles(0.0f, 0.0f, 0.0f);
    plane->setPosition(0.0, 0.0, 0.0);
    TVK::CAeroplane& aeroplane = *plane->getAeroplane();
    aeroplane.getPointerToLandingGear()->setGearPosition(0.0);
    aeroplane.getPointerToDynamicBody()->setSpeedX_bcs(speed);
    return plane;
  }

  static void steps(CPlane& plane, int count)
  {
    for (int i = 0; i < count; ++i)
      plane.CPhysicsBody::update(GROUND_CONTACT_STEP);
  }
};

TEST_F(PlaneGroundContactTest, TheEmitterPathHasASuffixForSizesNoughtToThreeOnly)
{
  const std::string dust = "LuaScripts/WorldObjects/Emitters/DustBlow";
  const std::string spray = "LuaScripts/WorldObjects/Emitters/WaterSpray";
  const char* suffixes[6] = {"1.txt", "2.txt", "3.txt", "4.txt", "", ""};
  for (int size = 0; size < 6; ++size)
  {
    SCOPED_TRACE(size);
    EXPECT_EQ(groundImpactEffectPath(size, false), dust + suffixes[size]);
    EXPECT_EQ(groundImpactEffectPath(size, true), spray + suffixes[size]);
  }
  EXPECT_EQ(groundImpactEffectPath(-1, false), dust);
}

TEST_F(PlaneGroundContactTest, AnImpactEffectIsAnEmitterOnTheGroundWithItsDurationAndOwner)
{
  ASSERT_TRUE(emitters().empty());
  EXPECT_FALSE(calcGroundImpactEffect(nullptr, &m_World, {201, 77}, 12.0, -30.0, 2, 1.5f, false));
  EXPECT_TRUE(calcGroundImpactEffect(nullptr, &m_World, {101, 78}, 1.0, 2.0, 3, 1.0f, true));
  // Size 4 names a file nobody ships: no object.
  EXPECT_FALSE(calcGroundImpactEffect(nullptr, &m_World, {101, 78}, 1.0, 2.0, 4, 1.0f, false));
  // The flat terrain is land: the water flag given stays.
  TVK::CEarth_Terrain terrain;
  terrain.init();
  EXPECT_FALSE(calcGroundImpactEffect(&terrain, &m_World, {101, 79}, 5.0, 5.0, 0, 2.0f, false));
  const std::vector<CStaticEmitter*> made = emitters();
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0]->getTypeId(), CGameObjectFactory::getTypeId("LuaScripts/WorldObjects/Emitters/DustBlow3.txt"));
  EXPECT_EQ(made[1]->getTypeId(), CGameObjectFactory::getTypeId("LuaScripts/WorldObjects/Emitters/WaterSpray4.txt"));
  EXPECT_EQ(made[2]->getTypeId(), CGameObjectFactory::getTypeId("LuaScripts/WorldObjects/Emitters/DustBlow1.txt"));
  EXPECT_EQ(made[0]->getAttr().m_CountryID, 201);
  EXPECT_EQ(made[0]->getAttr().m_BelongsToID, 77);
  EXPECT_FLOAT_EQ(made[0]->getDuration(), 1.5f);
  EXPECT_FLOAT_EQ(made[2]->getDuration(), 2.0f);
  // An emitter is a static: it stands where its placement puts it.
  const double* at = made[0]->getPlacement().m_Matrix;
  EXPECT_DOUBLE_EQ(at[12], 12.0);
  EXPECT_DOUBLE_EQ(at[13], 0.0);
  EXPECT_DOUBLE_EQ(at[14], -30.0);
}

TEST_F(PlaneGroundContactTest, ABellySlideRaisesDustAtMostEveryFifthOfASecondAfterThreeSeconds)
{
  CPlane* plane = bellySlide(60.0);
  ASSERT_NE(plane, nullptr);
  // Nothing in the first three seconds.
  steps(*plane, 145);
  EXPECT_TRUE(emitters().empty());
  TVK::CVector3D point;
  ASSERT_GT(plane->getAeroplane()->getDust(point), 3.0);
  // Then one as soon as the scrape is seen, and the next once a fifth of a second has passed.
  std::vector<int> madeAt;
  for (int step = 145; step < 245; ++step)
  {
    const std::size_t before = emitters().size();
    steps(*plane, 1);
    if (emitters().size() > before)
      madeAt.push_back(step);
    EXPECT_LE(emitters().size(), before + 1);
  }
  ASSERT_GE(madeAt.size(), 5u);
  EXPECT_LE(madeAt.front(), 151);
  for (std::size_t i = 1; i < madeAt.size(); ++i)
  {
    EXPECT_GE(madeAt[i] - madeAt[i - 1], 10);
    EXPECT_LE(madeAt[i] - madeAt[i - 1], 11);
  }
  const std::vector<CStaticEmitter*> made = emitters();
  for (CStaticEmitter* emitter : made)
  {
    EXPECT_EQ(emitter->getTypeId(), CGameObjectFactory::getTypeId("LuaScripts/WorldObjects/Emitters/DustBlow3.txt"));
    EXPECT_EQ(emitter->getAttr().m_BelongsToID, plane->getId());
  }
  // Never airborne: bit 0 of command 2001 stays clear; the fighter's content type has no crash fire.
  std::int32_t state = -1;
  plane->getCommandValue(CPlane::CMD_ENGINE_STATE, &state);
  EXPECT_EQ(state & 1, 0);
  EXPECT_FALSE(plane->areTanksExploded());
}

TEST_F(PlaneGroundContactTest, ABellySlideOnTheSeaRaisesSprayAndNeverTheCrashFire)
{
  // The flat map 20 m under the sea.
  m_World.unloadMission();
  std::ofstream("kalvex_sea.mission") << TestSupport::flatMissionText(-20);
  ASSERT_TRUE(m_World.loadMission("kalvex_sea.mission"));
  m_Factory = m_World.getFactory();
  CCFGPool::inst()->free();
  CPlane* plane = bellySlide(30.0);
  ASSERT_NE(plane, nullptr);
  steps(*plane, 250);
  const std::vector<CStaticEmitter*> made = emitters();
  ASSERT_GE(made.size(), 5u);
  for (CStaticEmitter* emitter : made)
  {
    EXPECT_EQ(emitter->getTypeId(), CGameObjectFactory::getTypeId("LuaScripts/WorldObjects/Emitters/WaterSpray3.txt"));
    // The world has no mission manager, so no landscape height: 0.
    EXPECT_DOUBLE_EQ(emitter->getWorldMatrix().m[3][1], 0.0);
  }
  EXPECT_FALSE(plane->areTanksExploded());
}

// The biplane (content type 2) or the fighter started at 400 m at minus 60 degrees loops over and
// dives into the ground at about 300 km/h downwards, past its type's fatal impact speed: a
// vulnerable aircraft is destroyed, tanks and all, whatever the chance damageable; an invulnerable
// one is not.
TEST_F(PlaneGroundContactTest, AHardCrashDestroysAVulnerableAircraftWhateverTheChanceDamageable)
{
  struct SCase
  {
    const char* m_sFile;
    int m_iContentType;
    float m_fDamageable;
    float m_fVulnerable;
    bool m_bExplodes;
  };
  for (const SCase& c : {SCase{"biplane_a.txt", 2, 1.0f, 1.0f, true}, SCase{"biplane_a.txt", 2, 0.0f, 1.0f, true},
                         SCase{"fighter_a.txt", 1, 1.0f, 1.0f, true}, SCase{"fighter_a.txt", 1, 1.0f, 0.0f, false},
                         SCase{"biplane_a.txt", 2, 0.0f, 0.0f, false}})
  {
    SCOPED_TRACE(std::string(c.m_sFile) + " " + std::to_string(c.m_fDamageable) + " " + std::to_string(c.m_fVulnerable));
    CPlane* plane = make(c.m_sFile);
    ASSERT_TRUE(plane && plane->initTVK());
    ASSERT_EQ(plane->getContentType(), c.m_iContentType);
    plane->setOptionsDamageable(c.m_fDamageable);
    plane->setOptionsVulnerable(c.m_fVulnerable);
    plane->setStartMode(0);
    plane->setMissionAngles(0.0f, 0.0f, -60.0f);
    plane->setPosition(0.0, 400.0, 0.0);
    int step = 0;
    for (; step < 1000 && !plane->areTanksExploded(); ++step)
      steps(*plane, 1);
    EXPECT_EQ(plane->areTanksExploded(), c.m_bExplodes) << step;
  }
}

TEST_F(PlaneGroundContactTest, AnAircraftAtRestOnItsWheelsRaisesNoDust)
{
  CPlane* plane = make("fighter_a.txt");
  ASSERT_TRUE(plane && plane->initTVK());
  plane->setStartMode(1);
  plane->setPosition(0.0, 0.0, 0.0);
  steps(*plane, 300);
  EXPECT_TRUE(emitters().empty());
}
} // namespace
} // namespace PlaneTest
