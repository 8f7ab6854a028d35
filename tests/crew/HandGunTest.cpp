// The hand gun of a seated character: its clips, lock and reloads, and the batch projectile a real
// shot launches into a world with a batch factory.
#include "BotWorld.h"

#include "crew/HandGun.h"
#include "crew/character/BotCharacter.h"
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "objects/BatchObject.h"

#include <cmath>

using namespace BotTest;

namespace
{
const char* const ROUND = "LuaScripts/WorldObjects/Guns/Round.txt";

class HandGunTest : public BotWorldTest
{
protected:
  void SetUp() override
  {
    BotWorldTest::SetUp();
    write("BatchFactory.txt", "class_name = CBatchFactory\n");
    write("Guns/Round.txt", "class_name = CBatchBallistics\n");
    write("Guns/Blast.txt", "class_name = CBatchExplosion\n");
    // At 0.02 s an update, the ReloadDelay of 0.5 is 25 updates. There is no LockTime here, so
    // tests can fire this gun shot after shot.
    write("Guns/Pistol.txt", "ContentName = old, 3\nContentName = pistol, 17\nFOV = 90\nNeedOpenCockpit = true\n"
                             "SelfShoot = true\nDeviation = 2\nVisAnimVal = 0.1\nBotAimingState = 2\n"
                             "[clip]\nStartSpeed = 300\nAmmo = 10\nCapacity = 7\nReloadDelay = 0.5\n"
                             "FName = \"LuaScripts/WorldObjects/Guns/Round.txt\"\nFireSound = 3, 4\nReloadSound = 5\n"
                             "[end]\n");
    // LockTime 0.5 is 25 updates. Ammo equals Capacity, so there is no reserve to reload, and
    // without Deviation the velocities can be compared directly.
    write("Guns/Locked.txt", "LockTime = 0.5\n[clip]\nStartSpeed = 100\nAmmo = 3\nCapacity = 3\n"
                             "FName = \"LuaScripts/WorldObjects/Guns/Round.txt\"\n[end]\n");
    write("Guns/TwoClips.txt", "[clip]\nAmmo = 3\n[end]\n[clip]\nAmmo = 4\n[end]\n");
    write("Guns/Lost.txt", "[clip]\nStartSpeed = 100\nAmmo = 2\nFName = \"LuaScripts/WorldObjects/Guns/None.txt\"\n"
                           "[end]\n[clip]\nAmmo = 2\nFName = \"LuaScripts/WorldObjects/Guns/Blast.txt\"\n[end]\n");
    write("Guns/Endless.txt", "[clip]\nAmmo = 0\nReloadSound = 2\n[end]\n");
    // The order of these lines gives the index for gun(). Guns/Missing.txt is not written on
    // purpose: its gun still counts as the sixth, but has no clips.
    write("Character.txt", "class_name = CBotCharacter\n[attach 0]\n[end]\n"
                           "gun = LuaScripts/WorldObjects/Guns/Pistol.txt\n"
                           "gun = LuaScripts/WorldObjects/Guns/Locked.txt\n"
                           "gun = LuaScripts/WorldObjects/Guns/TwoClips.txt\n"
                           "gun = LuaScripts/WorldObjects/Guns/Lost.txt\n"
                           "gun = LuaScripts/WorldObjects/Guns/Endless.txt\n"
                           "gun = LuaScripts/WorldObjects/Guns/Missing.txt\n");
    start();
    m_Factory->registerCreator("CBotCharacter", new CNetCreator<CBotCharacter>);
    m_Factory->registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
    SObjectAttr attr;
    m_pBatches = dynamic_cast<CBatchFactory*>(m_World.createObject("LuaScripts/WorldObjects/BatchFactory.txt", 0, &attr));
    // A fatal failure in SetUp keeps the test body from running, so the tests use the fixture's
    // pointers unchecked.
    ASSERT_NE(m_pBatches, nullptr);
    m_pSeat = make<CSeatBody>("Seat.txt");
    m_pCharacter = dynamic_cast<CBotCharacter*>(bot("Character.txt"));
    ASSERT_TRUE(m_pSeat && m_pCharacter);
    ASSERT_TRUE(m_pSeat->attachChild(m_pCharacter, 0));
    ASSERT_EQ(m_pCharacter->getHandGunCount(), 6u);
  }

  CHandGun& gun(std::size_t index) { return *m_pCharacter->getHandGun(index); }
  bool fire(CHandGun& g, bool replay = false, bool real = true, int clip = 0)
  {
    // The constant false is the broadcast flag. The shot points straight along z and the carrier
    // moves at 5 along x, which the velocity checks have to take off.
    return g.shoot(clip, {1.0, 2.0, 3.0}, {0.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 0.0f}, replay, false, real);
  }
  static void updates(CHandGun& g, int count)
  {
    for (int i = 0; i < count; ++i)
      g.update();
  }
  std::int32_t projectiles(const char* path = ROUND)
  {
    CBatchHandler* handler = m_pBatches->findHandlerByScript(path);
    return handler ? handler->getObjectCount() : 0;
  }
  const SBatchProjectileRecord* last()
  {
    // Call this only once a round has been launched: the newest record is at count - 1, so there
    // must be a handler with at least one.
    CBatchHandler* handler = m_pBatches->findHandlerByScript(ROUND);
    return static_cast<const SBatchProjectileRecord*>(
      handler->getRecordAddress(handler->getObjectCount() - 1, CBatchHandler::AREA_LIVE));
  }
  float sound(std::int32_t id)
  {
    float value = 0.0f;
    m_pCharacter->getCommand(id, &value);
    return value;
  }

  CBatchFactory* m_pBatches = nullptr;
  CSeatBody* m_pSeat = nullptr;
  CBotCharacter* m_pCharacter = nullptr;
};
} // namespace

TEST_F(HandGunTest, TheFileGivesTheGunsKeysAndClips)
{
  const CHandGun& pistol = gun(0);
  EXPECT_EQ(pistol.getContentName(), "pistol") << "the last line wins";
  EXPECT_EQ(pistol.getContentId(), 17);
  EXPECT_FLOAT_EQ(pistol.getFov(), 1.5707964f);
  EXPECT_TRUE(pistol.needsOpenCockpit());
  EXPECT_TRUE(pistol.canSelfShoot());
  EXPECT_FLOAT_EQ(pistol.getDispersion(), 0.034906585f);
  EXPECT_FLOAT_EQ(pistol.getVisAnimValue(), 0.1f);
  EXPECT_EQ(pistol.getAimingState(), 2);
  EXPECT_EQ(pistol.getLoadedRounds(0), 7);
  // The rounds held include the loaded ones: 7 in the clip and 3 in reserve.
  EXPECT_EQ(pistol.getRoundsHeld(0), 10);
  EXPECT_EQ(pistol.getCapacity(0), 7);
  EXPECT_EQ(pistol.getAmmunition(0), 10);
  EXPECT_EQ(pistol.getRoundsHeld(1), 0);
  EXPECT_EQ(pistol.getRoundsHeld(-1), 0);

  const CHandGun& plain = gun(2);
  EXPECT_EQ(plain.getContentId(), -1);
  // The default is -1 degree, given in radians like the file's 90.
  EXPECT_FLOAT_EQ(plain.getFov(), -0.017453292f);
  EXPECT_FLOAT_EQ(plain.getVisAnimValue(), 0.046875f);
  EXPECT_EQ(plain.getCapacity(1), 7);
  EXPECT_EQ(plain.getAimAnimation(), "aiming");
  EXPECT_EQ(plain.getFireLastAnimation(), "fire_last");

  CHandGun& missing = gun(5);
  EXPECT_EQ(missing.getClipCount(), 0u);
  // A replay passes a lock and an empty clip, but it still needs a clip to fire from.
  EXPECT_FALSE(fire(missing, true));
}

TEST_F(HandGunTest, SevenShotsEmptyTheClipAndTheReserveReloadsThree)
{
  CHandGun& pistol = gun(0);
  for (int i = 0; i < 7; ++i)
  {
    ASSERT_TRUE(fire(pistol)) << i;
    EXPECT_EQ(pistol.takeEvent(true), CHandGun::HGE_FIRED);
    // The update after the seventh shot finds the clip empty and starts the reload. The 3 reserve
    // rounds count as loaded at once, while the gun stays blocked for the delay.
    pistol.update();
    EXPECT_EQ(pistol.takeEvent(true), i < 6 ? CHandGun::HGE_NONE : CHandGun::HGE_RELOAD);
  }
  EXPECT_EQ(projectiles(), 7);
  EXPECT_EQ(pistol.getLoadedRounds(0), 3);
  EXPECT_EQ(pistol.getRoundsHeld(0), 3);
  // The reload takes 0.5 s.
  EXPECT_FALSE(fire(pistol));
  // 24 updates are 0.48 s, one short of the delay. The update that started the reload does not
  // count towards it.
  updates(pistol, 24);
  EXPECT_FALSE(fire(pistol));
  pistol.update();
  EXPECT_TRUE(fire(pistol));
  EXPECT_EQ(pistol.getLoadedRounds(0), 2);
}

TEST_F(HandGunTest, TheLockRefusesShotsAfterAShotAndAfterDrawing)
{
  CHandGun& locked = gun(1);
  ASSERT_TRUE(fire(locked));
  // A shot is tried before each of the 25 updates, so this also shows that refused attempts do not
  // prolong the lock.
  for (int i = 0; i < 25; ++i)
  {
    EXPECT_FALSE(fire(locked)) << i;
    locked.update();
  }
  EXPECT_TRUE(fire(locked));
  // Runs out the lock of the second shot, so that the busy state below comes from the drawing.
  updates(locked, 25);
  locked.setActive(true);
  EXPECT_EQ(locked.takeEvent(false), CHandGun::HGE_DRAWN);
  EXPECT_TRUE(locked.isBusy());
  updates(locked, 24);
  EXPECT_FALSE(fire(locked));
  locked.update();
  EXPECT_FALSE(locked.isBusy());
  EXPECT_TRUE(fire(locked));
  locked.setActive(false);
  EXPECT_EQ(locked.takeEvent(false), CHandGun::HGE_NONE);
}

TEST_F(HandGunTest, AReplayFiresThroughTheLockAndTheReloadAndKeepsTheRounds)
{
  CHandGun& locked = gun(1);
  ASSERT_TRUE(fire(locked));
  ASSERT_TRUE(fire(locked, true));
  // 3 - 1 = 2: the first shot took a round, the replay none.
  EXPECT_EQ(locked.getLoadedRounds(0), 2);
  EXPECT_EQ(last()->m_ProjectileFlags & SBatchProjectileRecord::PF_REPLICA_SHOT, SBatchProjectileRecord::PF_REPLICA_SHOT);
  for (int i = 0; i < 2; ++i)
  {
    updates(locked, 25);
    ASSERT_TRUE(fire(locked));
  }
  EXPECT_EQ(locked.getLoadedRounds(0), 0);
  EXPECT_TRUE(fire(locked, true)) << "an empty clip";
  // Three shots of the gun's own and two replays make 5 projectiles from a clip of 3.
  EXPECT_EQ(projectiles(), 5);
}

TEST_F(HandGunTest, WithoutDeviationTheProjectileLeavesAtTheStartSpeedPlusTheCarrierVelocity)
{
  CHandGun& locked = gun(1);
  // Start speed 100 along (0, 0.6, 0.8) gives (0, 60, 80). With the carrier's (5, 0, -1) added,
  // the projectile leaves at (5, 60, 79).
  ASSERT_TRUE(locked.shoot(0, {1.0, 2.0, 3.0}, {0.0f, 0.6f, 0.8f}, {5.0f, 0.0f, -1.0f}, false, true, true));
  const SBatchProjectileRecord* record = last();
  EXPECT_EQ(record->m_Velocity[0], 5.0f);
  EXPECT_FLOAT_EQ(record->m_Velocity[1], 60.0f);
  EXPECT_FLOAT_EQ(record->m_Velocity[2], 79.0f);
  EXPECT_EQ(record->m_Position[2], 3.0);
  EXPECT_EQ(record->m_iOwner, m_pSeat->getId()) << "the body the character sits in";
  EXPECT_EQ(record->m_Flags & SBatchObject::BOF_BROADCAST, SBatchObject::BOF_BROADCAST);
  EXPECT_EQ(record->m_ProjectileFlags & SBatchProjectileRecord::PF_REPLICA_SHOT, 0);
  // A shot that is not real takes its round and launches nothing.
  updates(locked, 25);
  ASSERT_TRUE(fire(locked, false, false));
  EXPECT_EQ(projectiles(), 1);
  EXPECT_EQ(locked.getLoadedRounds(0), 1);
}

TEST_F(HandGunTest, ADeviationKeepsTheShotWithinItsCone)
{
  CHandGun& pistol = gun(0);
  for (int i = 0; i < 5; ++i)
  {
    ASSERT_TRUE(fire(pistol));
    // Taking off the carrier's 5 and the straight 300 leaves the sideways part. For 2 degrees it
    // is at most 300 * tan(0.0349), about 10.48, and a value above 0 shows that the deviation was
    // applied.
    const float* v = last()->m_Velocity;
    const float off = std::sqrt((v[0] - 5.0f) * (v[0] - 5.0f) + v[1] * v[1] + (v[2] - 300.0f) * (v[2] - 300.0f));
    EXPECT_LE(off, 300.0f * std::tan(0.034906585f) + 1e-3f);
    EXPECT_GT(off, 0.0f);
  }
}

TEST_F(HandGunTest, AClipWithoutAProjectileKeepsItsRound)
{
  CHandGun& lost = gun(3);
  // A real shot costs its round only if a projectile is launched. The first clip names a file that
  // does not exist, so the shot fails and both rounds stay.
  EXPECT_FALSE(fire(lost));
  EXPECT_EQ(lost.getLoadedRounds(0), 2);
  EXPECT_FALSE(fire(lost, false, true, 1)) << "an explosion is no projectile";
  EXPECT_EQ(lost.getLoadedRounds(1), 2);
  EXPECT_EQ(projectiles("LuaScripts/WorldObjects/Guns/Blast.txt"), 0);
  // A shot that is not real needs no projectile, so the same clip now fires and uses a round.
  EXPECT_TRUE(fire(lost, false, false));
  EXPECT_EQ(lost.getLoadedRounds(0), 1);
}

TEST_F(HandGunTest, SetRoundsFillsTheClipsInOrderUpToTheirAmmunition)
{
  CHandGun& two = gun(2);
  // The first clip takes 3, its whole ammunition, and the second the remaining 2. The default
  // capacity of 7 limits neither.
  two.setRounds(5);
  EXPECT_EQ(two.getLoadedRounds(0), 3);
  EXPECT_EQ(two.getLoadedRounds(1), 2);
  // The number replaces the old total instead of adding to it, so the second clip is emptied.
  two.setRounds(2);
  EXPECT_EQ(two.getLoadedRounds(0), 2);
  EXPECT_EQ(two.getLoadedRounds(1), 0);
  // Emptied first, so that the 3 and 4 below can come only from the refill.
  two.setRounds(0);
  two.refillAll();
  EXPECT_EQ(two.getLoadedRounds(0), 3);
  EXPECT_EQ(two.getLoadedRounds(1), 4);
}

TEST_F(HandGunTest, ShotsAndReloadsFlipTheOwnersSoundToggles)
{
  // Toggles 3 and 4 (fire) and 5 (reload) of the character.
  CHandGun& pistol = gun(0);
  ASSERT_TRUE(fire(pistol));
  // One shot flips both toggles of FireSound. An untouched toggle reads 0 and its first flip gives
  // 0.85.
  EXPECT_EQ(sound(5213), 0.85f);
  EXPECT_EQ(sound(5241), 0.85f);
  EXPECT_EQ(sound(5188), 0.0f);

  // An unlimited gun without ammunition sounds its reload at every update.
  CHandGun& endless = gun(4);
  endless.setUnlimited(true);
  endless.update();
  EXPECT_EQ(endless.takeEvent(true), CHandGun::HGE_RELOAD);
  EXPECT_EQ(sound(5187), 0.85f);
  // The second flip gives 0.8 after 0.85, so two reloads in a row still change the value that is
  // sent.
  endless.update();
  EXPECT_EQ(endless.takeEvent(true), CHandGun::HGE_RELOAD);
  EXPECT_EQ(sound(5187), 0.8f);
  EXPECT_EQ(endless.getLoadedRounds(0), 0);
}
