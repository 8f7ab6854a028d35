// The head's weapon animation: a character in a vehicle draws, fires and reloads its hand guns and
// its head plays "idle", the aim, the fire and reload animations, and reports the zoom pose.
#include "tests/objects/controllers/ControllerWorld.h"

#include "cameras/BotHead.h"
#include "crew/character/BotCharacter.h"
#include "crew/character/CharacterAnimator.h"
#include "crew/HandGun.h"
#include "objects/Controlled.h"

#include <filesystem>
#include <fstream>

using namespace SimulationSystem;
namespace fs = std::filesystem;

namespace
{
// 25 frames a second: "fire" lasts 2 s, the others 0.4 s; blends take 0.1 s.
const char* const HEAD_ANIMATOR = R"(framescount = 100
fps = 25
argalias = 7 1
[animation idle]
range = 0 10
transistion = 0.1
nextanimation = idle
[end]
[animation aiming]
range = 10 20
transistion = 0.1
nextanimation = aiming
[end]
[animation aiming_empty]
range = 10 20
transistion = 0.1
nextanimation = aiming_empty
[end]
[animation zoom_aiming]
range = 10 20
transistion = 0.1
nextanimation = zoom_aiming
[end]
[animation fire]
range = 20 70
transistion = 0.1
nextanimation = idle
[end]
[animation fire_last]
range = 70 80
transistion = 0.1
nextanimation = idle
[end]
[animation reload]
range = 80 90
transistion = 0.1
nextanimation = idle
[end]
)";

class BotHeadAnimationTest : public ControllerTest::ControllerWorldTest
{
protected:
  void SetUp() override
  {
    ControllerWorldTest::SetUp();
    writeData("HeadAnimator.txt", HEAD_ANIMATOR);
    write("Head.txt", "class_name = CBotHead\nanimator = LuaScripts/HeadAnimator.txt\n");
    write("Vehicle.txt", "class_name = CControlled\nmp_site = 1\n[attach 0]\n[end]\n");
    writeData("Guns/Pistol.txt", "VisAnimVal = 0.25\n[clip]\nAmmo = 2\nCapacity = 2\n[end]\n");
    writeData("Guns/Empty.txt", "[clip]\nAmmo = 0\n[end]\n");
    writeData("Guns/Single.txt", "[clip]\nAmmo = 1\nCapacity = 1\n[end]\n");
    writeData("Guns/Spare.txt", "[clip]\nAmmo = 3\nCapacity = 1\n[end]\n");
    writeData("Guns/Long.txt", "LockTime = 0.1\n[clip]\nAmmo = 3\nCapacity = 2\n[end]\n");
    writeData("Guns/Scope.txt", "NarrowFOV = true\nAnim_Aim = zoom_aiming\n[clip]\nAmmo = 5\n[end]\n");
  }

  void writeData(const std::string& name, const std::string& text)
  {
    const fs::path path = m_Root / "LuaScripts" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  void registerClasses(CGameObjectFactory& factory) override
  {
    factory.registerCreator("CControlled", new CNetCreator<CControlled>);
    factory.registerCreator("CBotCharacter", new CNetCreator<CBotCharacter>);
    factory.registerCreator("CBotHead", new CNetCreator<CBotHead>);
  }

  // A vehicle with a character of the given configuration lines in it, the head on the character.
  void build(const std::string& characterLines)
  {
    write("Character.txt", "class_name = CBotCharacter\n" + characterLines + "\n[attach 0]\n[end]\n");
    m_pVehicle = make<CControlled>("Vehicle.txt");
    m_pCharacter = make<CBotCharacter>("Character.txt");
    m_pHead = make<CBotHead>("Head.txt");
    ASSERT_TRUE(m_pVehicle && m_pCharacter && m_pHead);
    ASSERT_TRUE(m_pVehicle->attachChild(m_pCharacter, 0));
    ASSERT_TRUE(m_pCharacter->attachChild(m_pHead, 0));
    ASSERT_NE(m_pHead->getAnimator(), nullptr);
    ASSERT_EQ(m_pHead->getAnimationTrack(), 7);
  }

  // The character steps before its head, as the world orders parents before children.
  void step(int count = 1)
  {
    for (int i = 0; i < count; ++i)
    {
      m_pCharacter->update(WORLD_STEP_LENGTH);
      m_pHead->update(WORLD_STEP_LENGTH);
    }
  }

  std::string current() const { return m_pHead->getAnimator()->getChannelAnimationName(7, CCharacterAnimator::SLOT_CURRENT); }
  std::string queued() const { return m_pHead->getAnimator()->getChannelAnimationName(7, CCharacterAnimator::SLOT_TARGET); }

  // Draws gun 0 and steps until its aim runs alone on the track (at most 2 s).
  CHandGun* drawAndAim()
  {
    EXPECT_TRUE(m_pCharacter->selectHandGun(0));
    for (int i = 0; i < 100 && (current() == "idle" || !queued().empty()); ++i)
      step();
    return m_pCharacter->getCurrentHandGun();
  }

  CControlled* m_pVehicle = nullptr;
  CBotCharacter* m_pCharacter = nullptr;
  CBotHead* m_pHead = nullptr;
};

TEST_F(BotHeadAnimationTest, DrawingPlaysIdleThenTheAimOnceTheHeadIsIdle)
{
  build("gun = LuaScripts/Guns/Pistol.txt");
  EXPECT_EQ(current(), "idle");
  EXPECT_EQ(m_pHead->getPoseZoom(), -1.0f);
  EXPECT_EQ(m_pHead->getGunVisible(), 0.0f);
  ASSERT_TRUE(m_pCharacter->selectHandGun(0));
  step();
  // The new gun plays "idle" (already playing) and leaves the aim pending.
  EXPECT_EQ(current(), "idle");
  EXPECT_EQ(queued(), "");
  step();
  EXPECT_EQ(current(), "idle");
  EXPECT_EQ(queued(), "aiming");
  EXPECT_EQ(m_pHead->getGunVisible(), 0.25f);
  step(6);
  EXPECT_EQ(current(), "aiming");
  EXPECT_EQ(queued(), "");
  // Without "NarrowFOV" no pose is asked for.
  EXPECT_EQ(m_pHead->getZoomMode(), "");
  EXPECT_FALSE(m_pHead->isZoomPose());
  EXPECT_EQ(m_pHead->getPoseZoom(), -1.0f);
}

TEST_F(BotHeadAnimationTest, AnEmptyMagazineAimsEmpty)
{
  build("gun = LuaScripts/Guns/Empty.txt");
  drawAndAim();
  EXPECT_EQ(current(), "aiming_empty");
}

TEST_F(BotHeadAnimationTest, FiringPlaysFireAndTheLastRoundFireLast)
{
  build("gun = LuaScripts/Guns/Pistol.txt");
  CHandGun* gun = drawAndAim();
  ASSERT_EQ(current(), "aiming");
  // Drawing locks the gun for 25 steps.
  EXPECT_FALSE(gun->shoot(0, {}, {0.0f, 0.0f, 1.0f}, {}, false, false, false));
  step(CHandGun::DRAW_LOCK_STEPS);
  ASSERT_TRUE(gun->shoot(0, {}, {0.0f, 0.0f, 1.0f}, {}, false, false, false));
  step();
  EXPECT_EQ(queued(), "fire");
  step(6);
  EXPECT_EQ(current(), "fire");
  ASSERT_TRUE(gun->shoot(0, {}, {0.0f, 0.0f, 1.0f}, {}, false, false, false));
  ASSERT_EQ(gun->getLoadedRounds(0), 0);
  step();
  EXPECT_EQ(queued(), "fire_last");
  EXPECT_EQ(gun->takeEvent(false), CHandGun::HGE_NONE);
}

TEST_F(BotHeadAnimationTest, AReloadPlaysReload)
{
  build("gun = LuaScripts/Guns/Spare.txt");
  CHandGun* gun = drawAndAim();
  step(CHandGun::DRAW_LOCK_STEPS);
  ASSERT_TRUE(gun->shoot(0, {}, {0.0f, 0.0f, 1.0f}, {}, false, false, false));
  // The character's step reloads the empty clip from its reserve before the head looks.
  step();
  EXPECT_EQ(gun->getLoadedRounds(0), 1);
  EXPECT_EQ(queued(), "reload");
}

TEST_F(BotHeadAnimationTest, FireWhileTheAimIsPendingIsDroppedAndTheAimWaitsForIdle)
{
  build("gun = LuaScripts/Guns/Single.txt\ngun = LuaScripts/Guns/Pistol.txt");
  CHandGun* gun = drawAndAim();
  step(CHandGun::DRAW_LOCK_STEPS);
  ASSERT_TRUE(gun->shoot(0, {}, {0.0f, 0.0f, 1.0f}, {}, false, false, false));
  step();
  ASSERT_EQ(queued(), "fire_last") << current();
  step(6);
  ASSERT_EQ(current(), "fire_last");
  // Drawn again while the firing animation runs: the aim waits.
  gun->setActive(true);
  step();
  EXPECT_EQ(current(), "fire_last");
  EXPECT_EQ(queued(), "");
  // fire_last (0.4 s) hands over to idle; only then does the aim start, empty.
  for (int i = 0; i < 50 && queued().empty(); ++i)
    step();
  EXPECT_EQ(current(), "idle");
  EXPECT_EQ(queued(), "aiming_empty");
}

TEST_F(BotHeadAnimationTest, FireAndReloadEventsWhilePendingAreTakenAndDropped)
{
  build("gun = LuaScripts/Guns/Long.txt");
  CHandGun* gun = drawAndAim();
  step(CHandGun::DRAW_LOCK_STEPS);
  ASSERT_TRUE(gun->shoot(0, {}, {0.0f, 0.0f, 1.0f}, {}, false, false, false));
  step();
  ASSERT_EQ(queued(), "fire");
  step(6);
  ASSERT_EQ(current(), "fire");
  // Drawn again while "fire" (2 s) runs: the aim is pending.
  gun->setActive(true);
  step(CHandGun::DRAW_LOCK_STEPS);
  ASSERT_TRUE(gun->shoot(0, {}, {0.0f, 0.0f, 1.0f}, {}, false, false, false));
  step();
  EXPECT_EQ(gun->takeEvent(false), CHandGun::HGE_NONE);
  // The lock (5 steps) over, the empty clip reloads from the reserve: taken and dropped too.
  step(6);
  ASSERT_EQ(gun->getLoadedRounds(0), 1);
  EXPECT_EQ(gun->takeEvent(false), CHandGun::HGE_NONE);
  EXPECT_EQ(current(), "fire");
  EXPECT_EQ(queued(), "");
  // "fire" hands over to idle, then the aim starts.
  for (int i = 0; i < 100 && queued().empty(); ++i)
    step();
  EXPECT_EQ(current(), "idle");
  EXPECT_EQ(queued(), "aiming");
}

TEST_F(BotHeadAnimationTest, AHiddenGunsEventsStayWithTheGun)
{
  build("GunInClosedCockpit = true\ngun = LuaScripts/Guns/Pistol.txt");
  m_pVehicle->setCanopyState(0.0f);
  ASSERT_TRUE(m_pCharacter->selectHandGun(0));
  step(10);
  EXPECT_TRUE(m_pCharacter->isWeaponDelegated());
  EXPECT_EQ(current(), "idle");
  EXPECT_EQ(queued(), "");
  EXPECT_EQ(m_pCharacter->getCurrentHandGun()->takeEvent(false), CHandGun::HGE_DRAWN);
  // Opened: the hidden flag changes, "idle" again, and the drawn event now starts the aim.
  m_pVehicle->setCanopyState(1.0f);
  step(10);
  EXPECT_FALSE(m_pCharacter->isWeaponDelegated());
  EXPECT_EQ(current(), "aiming");
}

TEST_F(BotHeadAnimationTest, ANarrowFieldOfViewGunMatchesTheZoomPose)
{
  build("gun = LuaScripts/Guns/Scope.txt\ngun = LuaScripts/Guns/Pistol.txt");
  ASSERT_TRUE(m_pCharacter->selectHandGun(0));
  step();
  EXPECT_EQ(m_pHead->getZoomMode(), "zoom");
  EXPECT_FALSE(m_pHead->isZoomPose());
  EXPECT_EQ(m_pHead->getPoseZoom(), -1.0f);
  step(10);
  ASSERT_EQ(current(), "zoom_aiming");
  EXPECT_TRUE(m_pHead->isZoomPose());
  EXPECT_EQ(m_pHead->getPoseZoom(), 1.0f);
  // Another gun: the request empties and the match goes.
  step(CHandGun::DRAW_LOCK_STEPS);
  ASSERT_TRUE(m_pCharacter->selectHandGun(1));
  step();
  EXPECT_EQ(m_pHead->getZoomMode(), "");
  EXPECT_FALSE(m_pHead->isZoomPose());
  EXPECT_EQ(m_pHead->getPoseZoom(), -1.0f);
}
} // namespace
