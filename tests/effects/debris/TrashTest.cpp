// Debris pieces made through the object factory in a world over flat ground at 10 m: the
// tumbling piece's first step, drag and end, and the animated piece's landing, rest, ranges,
// argument, world state and last step.
#include "effects/debris/Trash.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"
#include "tests/support/ObjectFolderTest.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SimulationSystem;

namespace
{
constexpr float TRASH_STEP = 0.02f;
constexpr int TRASH_GROUND = 10;

class TrashTest : public TestSupport::CObjectFolderTest
{
protected:
  TrashTest() : CObjectFolderTest("kalvex_trash_") {}
  CSimulationThread& world() override { return m_World; }

  void SetUp() override
  {
    CObjectFolderTest::SetUp();
    write("Trash/Piece.txt", "class_name = CTrash\n");
    write("Trash/Clod.txt", "class_name = CTrashAnimated\nLiveTime = 0.5\nAnimationTime = 0.2\nAnimation = 63761\n"
                            "Ranges = 3, 0.2, 0.6, 0.1\n");
    write("Trash/Plain.txt", "class_name = CTrashAnimated\nRanges = 3, 0.2, 0.6\n");
    ASSERT_TRUE(m_World.loadFlatMission(SNM_SINGLE, TRASH_GROUND));
    m_Factory = m_World.getFactory();
    m_Factory->registerCreator("CTrash", new CNetCreator<CTrash>);
    m_Factory->registerCreator("CTrashAnimated", new CNetCreator<CTrashAnimated>);
  }

  template <class T>
  T* make(const char* name)
  {
    auto* made = dynamic_cast<T*>(m_World.createObject((std::string("LuaScripts/WorldObjects/") + name).c_str(), 0, nullptr));
    EXPECT_NE(made, nullptr) << name;
    return made;
  }
  // Frames until the object is gone from the world; -1 when it is still there after most.
  int framesUntilGone(std::int32_t id, int most)
  {
    for (int frame = 1; frame <= most; ++frame)
    {
      m_World.simulateFrame(TRASH_STEP);
      if (!m_World.getObject(id))
        return frame;
    }
    return -1;
  }

  TestSupport::TLoadedWorld<CSimulationThread> m_World{nullptr, false, true};
};
} // namespace

TEST_F(TrashTest, APieceAtRestFeelsGravityAloneAndTumblesBelowFourRadians)
{
  auto* piece = make<CTrash>("Trash/Piece.txt");
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->getObjectType(), GOT_TRASH);
  const Quatf& q = piece->getOrientation();
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
  const float spin = length(piece->getSpin());
  EXPECT_LT(spin, 4.0f);
  piece->setPosition(0.0, 100.0, 0.0);
  m_World.simulateFrame(TRASH_STEP);
  // Δv = −9.8 × 0.02; the position takes half of it.
  EXPECT_FLOAT_EQ(piece->getTrashVelocity().y, -9.8f * TRASH_STEP);
  EXPECT_EQ(piece->getTrashVelocity().x, 0.0f);
  EXPECT_NEAR(piece->getPosition().y, 100.0 - 0.5 * 9.8 * TRASH_STEP * TRASH_STEP, 1e-6);
  EXPECT_FLOAT_EQ(length(piece->getSpin()), spin * 0.9999f);
}

TEST_F(TrashTest, APieceDragsAlongItsVelocityAndEndsAfterTwoSeconds)
{
  auto* piece = make<CTrash>("Trash/Piece.txt");
  ASSERT_NE(piece, nullptr);
  piece->setPosition(0.0, 100.0, 0.0);
  piece->setInitialVelocity(Vec3f{30.0f, 0.0f, 0.0f}, 0.0f);
  m_World.simulateFrame(TRASH_STEP);
  const float drag = 0.084780015f * 900.0f;
  EXPECT_FLOAT_EQ(piece->getTrashVelocity().x, 30.0f - drag / 0.1f * TRASH_STEP);
  EXPECT_FLOAT_EQ(piece->getTrashVelocity().y, -9.8f * TRASH_STEP);
  // More than 2 s of steps: the 101st.
  EXPECT_EQ(framesUntilGone(piece->getId(), 200), 100);
  // The spread stays within its bounds on each axis.
  auto* scattered = make<CTrash>("Trash/Piece.txt");
  scattered->setInitialVelocity(Vec3f{1.0f, 2.0f, 3.0f}, 0.5f);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(scattered->getTrashVelocity()[i], float(i + 1), 0.5f);
}

TEST_F(TrashTest, AnAnimatedPieceSlidesWithoutGravitySettlesAndRests)
{
  auto* clod = make<CTrashAnimated>("Trash/Plain.txt");
  ASSERT_NE(clod, nullptr);
  clod->setPosition(0.0, 12.0, 0.0);
  clod->setVelocity(Vec3f{2.0f, -100.0f, 0.0f});
  m_World.simulateFrame(TRASH_STEP);
  EXPECT_FLOAT_EQ(clod->getPosition().y, 10.0f) << "below the ground, still coming from above it";
  EXPECT_FLOAT_EQ(clod->getTrashVelocity().y, -100.0f) << "no gravity, no drag in its first 0.1 s";
  m_World.simulateFrame(TRASH_STEP);
  EXPECT_FLOAT_EQ(clod->getPosition().y, 10.5f) << "the step after: on the ground";
  // On the ground friction 0.4 slows it, from the first step past 0.1 s.
  Vec3f before = clod->getTrashVelocity();
  while (clod->getTrashVelocity() == before)
  {
    m_World.simulateFrame(TRASH_STEP);
    EXPECT_FLOAT_EQ(clod->getPosition().y, 10.5f);
  }
  EXPECT_FLOAT_EQ(clod->getTrashVelocity().x, 2.0f * (1.0f - length(before) * 0.4f * TRASH_STEP));
}

TEST_F(TrashTest, AnAnimatedPieceSlowerThanATenthStopsForGood)
{
  auto* clod = make<CTrashAnimated>("Trash/Clod.txt");
  clod->setPosition(0.0, 30.0, 0.0);
  clod->setVelocity(Vec3f{0.05f, 0.0f, 0.0f});
  for (int i = 0; i < 7; ++i)
    m_World.simulateFrame(TRASH_STEP);
  EXPECT_TRUE(clod->isResting());
  EXPECT_EQ(clod->getTrashVelocity().x, 0.0f);
  const float x = clod->getPosition().x;
  m_World.simulateFrame(TRASH_STEP);
  EXPECT_EQ(clod->getPosition().x, x);
  // Air friction 0.2 in the air: a piece at 1 m/s keeps moving.
  auto* moving = make<CTrashAnimated>("Trash/Clod.txt");
  moving->setPosition(0.0, 30.0, 0.0);
  moving->setVelocity(Vec3f{1.0f, 0.0f, 0.0f});
  for (int i = 0; i < 7; ++i)
    m_World.simulateFrame(TRASH_STEP);
  EXPECT_FLOAT_EQ(moving->getTrashVelocity().x, 1.0f - 1.0f * 0.2f * TRASH_STEP);
}

TEST_F(TrashTest, RangesArgumentAndWorldState)
{
  MissionManagerSpace::CPhysicsRandom& random = m_World.getMissionManager()->getPhysicsRandom();
  random.set(5);
  auto* clod = make<CTrashAnimated>("Trash/Clod.txt");
  ASSERT_NE(clod, nullptr);
  const std::uint32_t index = MissionManagerSpace::CPhysicsRandom::next(5) % 3u;
  EXPECT_EQ(clod->getRangeIndex(), index);
  // Three values of Ranges are not enough: defaults, and the generator is left alone.
  auto* plain = make<CTrashAnimated>("Trash/Plain.txt");
  EXPECT_EQ(random.get(), MissionManagerSpace::CPhysicsRandom::next(5));
  EXPECT_EQ(plain->getRangeIndex(), 0u);
  EXPECT_FLOAT_EQ(plain->getAnimationValue(), 0.01f);
  clod->setPosition(1.0, 30.0, 2.0);
  clod->setVelocity(Vec3f{1.0f, 0.0f, 0.0f});
  for (int i = 0; i < 5; ++i)
    m_World.simulateFrame(TRASH_STEP);
  // Life 0.1 of 0.2: 0.2 + 0.4 × 0.5 + index × 0.1.
  EXPECT_NEAR(clod->getAnimationValue(), 0.4f + float(index) * 0.1f, 1e-5f);
  CQuickVector<SAnimationVal> list;
  clod->getAnimationState(list);
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].m_iId, 63761);
  EXPECT_EQ(list[0].m_uFlags, 0);
  SWorldState state;
  clod->getWorldState(state);
  EXPECT_EQ(state.m_Orientation, Quatf(1.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(state.m_Velocity, clod->getTrashVelocity());
  EXPECT_EQ(state.m_Position.x, double(clod->getPosition().x));
}

TEST_F(TrashTest, AnAnimatedPieceAtExactlyItsLifeLivesOneMoreStep)
{
  auto* clod = make<CTrashAnimated>("Trash/Clod.txt");
  clod->setPosition(0.0, 30.0, 0.0);
  // The frame whose step starts with the life at or below 0.5 keeps the piece.
  int frames = 1;
  for (float life = 0.0f; life <= 0.5f; life += TRASH_STEP)
    ++frames;
  EXPECT_EQ(framesUntilGone(clod->getId(), 100), frames);
}
