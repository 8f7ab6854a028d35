// The explosion world object made through the object factory: its keys and variant draw, its
// timing on the owner and on a replica, its one blast wave, its animation and sounds, and its
// channel-8 packet: the first whole one places it, later ones change nothing.
#include "BatchWorld.h"

#include "effects/batch/Explosion.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/RSEExplosion.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/net/NetPacket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace BatchTest;

namespace
{
constexpr const char* EXPLOSION_OBJECT_TIMED = "LuaScripts/WorldObjects/Explosions/Object/Timed.txt";
constexpr const char* QUIET = "LuaScripts/WorldObjects/Explosions/Object/Quiet.txt";
constexpr const char* VARIED = "LuaScripts/WorldObjects/Explosions/Object/Varied.txt";
constexpr float EXPLOSION_OBJECT_STEP = 0.02f;

class ExplosionObject : public BatchWorld
{
protected:
  void SetUp() override
  {
    BatchWorld::SetUp();
    write(EXPLOSION_OBJECT_TIMED, "class_name = CExplosion\nRadius = 12\nTNT_equ = 5\nLiveTime = 6\nAnimationTime = 2\n"
                 "ExplosionPower = 0.6\nAnimation = 63701\nRanges = 2, 0.1, 0.5\nsoundscript = \"explosion_bomb\"\n");
    write(QUIET, "class_name = CExplosion\n");
    write(VARIED, "class_name = CExplosion\nRanges = 4, 0.2, 0.6, 0.1\n");
    ASSERT_NE(start(), nullptr);
    m_World.getFactory()->registerCreator("CExplosion", new CNetCreator<CExplosion>);
  }

  CExplosion* make(const char* path, double delay = 1.0)
  {
    auto* made = dynamic_cast<CExplosion*>(m_World.createObject(path, 0, nullptr));
    EXPECT_NE(made, nullptr) << path;
    if (made)
    {
      made->getParameters()->m_Position = TVK::CVector3D(100.0, 50.0, 200.0);
      made->getParameters()->m_dDelay = delay;
    }
    return made;
  }
  // Frames until the object is gone from the world; -1 when it is still there after most.
  int framesUntilGone(std::int32_t id, int most)
  {
    for (int frame = 1; frame <= most; ++frame)
    {
      m_World.simulateFrame(EXPLOSION_OBJECT_STEP);
      if (!m_World.getObject(id))
        return frame;
    }
    return -1;
  }
  // A channel-8 message to the explosion from the peer of that index.
  static CNetPacket packetOf(const CExplosion& to, int sender, const float (&values)[7],
                             std::vector<std::uint8_t>& bytes, int size = 28)
  {
    bytes.assign(reinterpret_cast<const std::uint8_t*>(values), reinterpret_cast<const std::uint8_t*>(values) + 28);
    bytes.resize(std::size_t(size));
    SNetPacketHeader header = SNetPacketHeader::make(to.getGid(), to.getObjType(), CExplosion::CH_EXPLOSION, NETMODE_MESSAGE);
    header.setSerial(std::uint16_t(sender));
    return CNetPacket(header, bytes.data(), bytes.size());
  }
  // A peer's explosion as its first packet makes it here: index 7's.
  CExplosion* replicaOf(const char* path)
  {
    CFGREADER* config = nullptr;
    auto* replica = dynamic_cast<CExplosion*>(
      m_World.getFactory()->create(CGameObjectFactory::getTypeId(path), (9 << 10) | 7, &config));
    SObjectAttr attr;
    if (!replica || !replica->isNetworkReplica() || !replica->init(config, &attr))
      return nullptr;
    return replica;
  }
};

// Steps of 0.02 s (as the model ages, in double) until the age passes the limit.
int stepsPast(double limit)
{
  int steps = 0;
  for (double age = 0.0; age <= limit; age += double(EXPLOSION_OBJECT_STEP))
    ++steps;
  return steps;
}
} // namespace

TEST_F(ExplosionObject, KeysAndTheVariantDraw)
{
  MissionManagerSpace::CPhysicsRandom& random = m_World.getMissionManager()->getPhysicsRandom();
  random.set(11);
  CExplosion* timed = make(EXPLOSION_OBJECT_TIMED);
  ASSERT_NE(timed, nullptr);
  EXPECT_EQ(timed->getObjectType(), GOT_EXPLOSION);
  EXPECT_EQ(timed->getRadius(), 12.0f);
  EXPECT_EQ(timed->getExplosionPower(), 0.6f);
  EXPECT_EQ(timed->getAnimation(), 63701);
  // Three values of Ranges: the defaults, and the generator is left alone.
  EXPECT_EQ(timed->getVariantCount(), 1);
  EXPECT_EQ(random.get(), 11u);
  const TVK::SRSEExplosionParameters* parameters = timed->getParameters();
  EXPECT_EQ(parameters->m_dAge, -100.0);
  EXPECT_EQ(parameters->m_dTNTMass, 5.0);
  EXPECT_EQ(parameters->m_dLiveTime, 6.0);
  EXPECT_EQ(parameters->m_dAnimationTime, 2.0);
  EXPECT_FALSE(parameters->m_bHaveDirection);
  CExplosion* varied = make(VARIED);
  EXPECT_EQ(varied->getVariantCount(), 4);
  EXPECT_EQ(varied->getVariant(), MissionManagerSpace::CPhysicsRandom::next(11) % 4u);
  EXPECT_EQ(random.get(), MissionManagerSpace::CPhysicsRandom::next(11));
  CExplosion* quiet = make(QUIET);
  EXPECT_EQ(quiet->getParameters()->m_dLiveTime, 6.0);
  EXPECT_EQ(quiet->getAnimation(), 63700);
}

TEST_F(ExplosionObject, AnOwnersExplosionGoesAfterDelayAndLiveTimeWithOneBlastWave)
{
  TVK::CAtmosphere* atmosphere = TVK::CAtmosphere::instance();
  ASSERT_NE(atmosphere, nullptr);
  const std::size_t waves = atmosphere->getBlastWaves().size();
  CExplosion* timed = make(EXPLOSION_OBJECT_TIMED);
  CExplosion* quiet = make(QUIET);
  ASSERT_TRUE(timed && quiet);
  // Waiting out the delay: no value, no sound, no wave.
  for (int i = 0; i < 50; ++i)
    m_World.simulateFrame(EXPLOSION_OBJECT_STEP);
  EXPECT_EQ(timed->getAnimationValue(), 0.0f);
  float flash = -1.0f;
  ASSERT_TRUE(timed->getCommand(CExplosion::FLASH_COMMAND, &flash));
  EXPECT_EQ(flash, 0.0f);
  EXPECT_FALSE(timed->isBlastWaveStarted());
  for (int i = 0; i < 2; ++i)
    m_World.simulateFrame(EXPLOSION_OBJECT_STEP);
  EXPECT_TRUE(timed->isBlastWaveStarted());
  EXPECT_FALSE(quiet->isBlastWaveStarted()) << "TNT_equ 0 asks for no wave";
  ASSERT_GE(atmosphere->getBlastWaves().size(), std::min<std::size_t>(waves + 1, TVK::CAtmosphere::MAX_BLAST_WAVES));
  const TVK::CAtmosphere::SBlastWave& wave = atmosphere->getBlastWaves().back();
  EXPECT_EQ(wave.m_dTNT, 5.0);
  EXPECT_EQ(wave.m_Centre[1], 50.0);
  ASSERT_TRUE(timed->getCommand(CExplosion::FLASH_COMMAND, &flash));
  EXPECT_EQ(flash, 0.75f);
  float power = 0.0f;
  ASSERT_TRUE(timed->getCommand(CExplosion::POWER_COMMAND, &power));
  EXPECT_EQ(power, 0.6f);
  // 0.04 s past the delay of an animation of 2 s over 0.01..0.99.
  const double age = timed->getParameters()->m_dAge;
  EXPECT_NEAR(timed->getAnimationValue(), float(age - 1.0) / 2.0f * 0.98f + 0.01f, 1e-5f);
  // Removed once its age passes 1 + 6.
  EXPECT_EQ(framesUntilGone(timed->getId(), 400) + 52, stepsPast(7.0));
}

TEST_F(ExplosionObject, AReplicaStaysASecondLonger)
{
  CExplosion* replica = replicaOf(EXPLOSION_OBJECT_TIMED);
  ASSERT_NE(replica, nullptr);
  replica->getParameters()->m_dDelay = 1.0;
  int steps = 0;
  while (!replica->getStateFlag() && steps < 1000)
  {
    replica->update(EXPLOSION_OBJECT_STEP);
    ++steps;
  }
  EXPECT_EQ(steps, stepsPast(8.0));
}

TEST_F(ExplosionObject, TheFirstWholePacketPlacesItLaterOnesChangeNothing)
{
  CExplosion* timed = replicaOf(EXPLOSION_OBJECT_TIMED);
  ASSERT_NE(timed, nullptr);
  std::vector<std::uint8_t> bytes;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Cut, long, not finite, or from a peer that does not own it: not taken.
  CNetPacket cut = packetOf(*timed, 7, {1, 2, 3, 0, 1, 0, 0.5f}, bytes, 27);
  EXPECT_TRUE(timed->onExplosionPacket(&cut));
  CNetPacket poisoned = packetOf(*timed, 7, {1, 2, 3, 0, nan, 0, 0.5f}, bytes);
  EXPECT_TRUE(timed->onExplosionPacket(&poisoned));
  CNetPacket stranger = packetOf(*timed, 8, {1, 2, 3, 0, 0, 2, 0.5f}, bytes);
  EXPECT_TRUE(timed->onExplosionPacket(&stranger));
  EXPECT_FALSE(timed->isReceived());
  // The owner's own explosion takes none.
  CExplosion* own = make(EXPLOSION_OBJECT_TIMED, 0.0);
  ASSERT_NE(own, nullptr);
  CNetPacket toOwner = packetOf(*own, own->getMyIndex(), {1, 2, 3, 0, 0, 2, 0.5f}, bytes);
  EXPECT_TRUE(own->onExplosionPacket(&toOwner));
  EXPECT_FALSE(own->isReceived());
  CNetPacket first = packetOf(*timed, 7, {1, 2, 3, 0, 0, 2, 0.5f}, bytes);
  EXPECT_TRUE(timed->onExplosionPacket(&first));
  EXPECT_TRUE(timed->isReceived());
  const TVK::SRSEExplosionParameters* parameters = timed->getParameters();
  EXPECT_EQ(parameters->m_Position.x, 1.0);
  EXPECT_EQ(parameters->m_Position.z, 3.0);
  EXPECT_EQ(parameters->m_Direction.z, 2.0);
  EXPECT_EQ(parameters->m_dDelay, 0.5);
  std::vector<std::uint8_t> other;
  CNetPacket second = packetOf(*timed, 7, {9, 9, 9, 1, 0, 0, 3.0f}, other);
  EXPECT_TRUE(timed->onExplosionPacket(&second));
  EXPECT_EQ(parameters->m_Position.x, 1.0);
  EXPECT_EQ(parameters->m_dDelay, 0.5);
  // The state the explosion publishes: its place, still, its first axis along the direction.
  timed->update(EXPLOSION_OBJECT_STEP);
  SWorldState state;
  timed->getWorldState(state);
  EXPECT_EQ(state.m_Position.y, 2.0);
  EXPECT_EQ(state.m_Velocity, Vec3f{});
  Math::Matrix<3, float> axes;
  state.m_Orientation.getBasis(axes);
  EXPECT_NEAR(axes.m[2][0], 1.0f, 1e-5f) << "the first axis's z";
}

// The artillery turrets' helpers: a manager of the seed with the turret's dispersions, bursts
// spread about the aimed point by those fractions of the range, and no manager reported.
TEST(ExplosionArtillery, TheManagerTakesTheDispersionsAndScattersAboutTheTarget)
{
  TVK::CRSEArtilleryExplosionManager* holder = nullptr;
  CExplosion::createArtilleryManager(holder, 1234u, 0.02f, 0.005f);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->getDispersionX(), 0.02f);
  EXPECT_EQ(holder->getDispersionZ(), 0.005f);
  TVK::CRSEArtilleryExplosionManager* twin = nullptr;
  CExplosion::createArtilleryManager(twin, 1234u, 0.02f, 0.005f);

  // Fired along +x over 10 km: σ 200 m along, 50 m across.
  const TVK::CVector3D from(0.0, 0.0, 0.0), to(10000.0, 30.0, 500.0);
  double sumAlong = 0.0, sumAlong2 = 0.0, sumAcross2 = 0.0;
  constexpr int COUNT = 2000;
  for (int i = 0; i < COUNT; ++i)
  {
    TVK::CVector3D p, q;
    ASSERT_EQ(CExplosion::getArtilleryExplosionPos(holder, from, to, nullptr, p), TVK::RESULT_OK);
    ASSERT_EQ(CExplosion::getArtilleryExplosionPos(twin, from, to, nullptr, q), TVK::RESULT_OK);
    ASSERT_EQ(p.x, q.x);
    EXPECT_EQ(p.y, 30.0);
    const double ux = 10000.0 / std::hypot(10000.0, 500.0), uz = 500.0 / std::hypot(10000.0, 500.0);
    const double along = (p.x - to.x) * ux + (p.z - to.z) * uz;
    const double across = -(p.x - to.x) * uz + (p.z - to.z) * ux;
    sumAlong += along;
    sumAlong2 += along * along;
    sumAcross2 += across * across;
  }
  const double range = std::hypot(10000.0, 500.0);
  EXPECT_LT(std::fabs(sumAlong / COUNT), 0.02 * range * 0.1);
  EXPECT_NEAR(std::sqrt(sumAlong2 / COUNT), 0.02 * range, 0.02 * range * 0.1);
  EXPECT_NEAR(std::sqrt(sumAcross2 / COUNT), 0.005 * range, 0.005 * range * 0.1);

  CExplosion::destroyArtilleryManager(holder);
  CExplosion::destroyArtilleryManager(twin);
  EXPECT_EQ(holder, nullptr);
  CExplosion::destroyArtilleryManager(holder);

  TVK::CDebugInfo::clearReports();
  TVK::CVector3D out(1.0, 2.0, 3.0);
  EXPECT_EQ(CExplosion::getArtilleryExplosionPos(nullptr, from, to, nullptr, out), TVK::RESULT_MISSING_OBJECT);
  EXPECT_EQ(out.x, 1.0);
  ASSERT_FALSE(TVK::CDebugInfo::getReports().empty());
  EXPECT_EQ(TVK::CDebugInfo::getReports().back().m_sMethod, "SimulationSystem::CExplosion::getArtilleryExplosionPos");
  EXPECT_EQ(TVK::CDebugInfo::getReports().back().m_sText, "The pointer to the ArtilleryExplosionManager is NULL!");
}
