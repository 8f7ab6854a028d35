// The character animator as its owners see it: durations of the configured ranges, the current
// and the queued animation of a track through blends, the way back from a blend, and follow-ups.
#include "crew/CharacterAnimator.h"
#include "interfaces/common/CfgPool.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using SimulationSystem::CCharacterAnimator;
namespace fs = std::filesystem;

namespace
{
// 25 frames a second over a clip of 100: "walk" lasts 1.2 s and loops, "wave" hands over to
// "idle" after 0.4 s; blends take 1 s.
const char* const ANIMATOR = R"(framescount = 100
fps = 25
argalias = 3 1
argalias = 3 0
argalias = 9 0
[animation idle]
range = 0 0
nextanimation = idle
[end]
[animation walk]
range = 10 40
nextanimation = walk
[end]
[animation wave]
range = 40 50
transistion = 0.5
nextanimation = idle
[end]
[animation idle]
range = 90 99
[end]
)";

class CharacterAnimatorTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Path = fs::temp_directory_path() / ("kalvex_animator_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(m_Path) << ANIMATOR;
    CCFGPool::inst()->free();
  }
  void TearDown() override
  {
    CCFGPool::inst()->free();
    fs::remove(m_Path);
  }
  void run(CCharacterAnimator& animator, float seconds)
  {
    for (int i = 0; i < int(seconds / 0.02f + 0.5f); ++i)
      animator.update(0.02f);
  }
  std::string current(const CCharacterAnimator& animator) const { return animator.getTrackAnimationName(3, 0); }
  std::string queued(const CCharacterAnimator& animator) const { return animator.getTrackAnimationName(3, 1); }

  fs::path m_Path;
};
} // namespace

TEST_F(CharacterAnimatorTest, RangesGiveDurationsAndAutomaticTracksStartIdle)
{
  CCharacterAnimator animator(m_Path.string().c_str());
  EXPECT_FLOAT_EQ(animator.getDuration("walk"), 1.2f);
  // The first block of a name wins; an empty range lasts 1 s.
  EXPECT_FLOAT_EQ(animator.getDuration("idle"), 1.0f);
  EXPECT_EQ(animator.getDuration("run"), -1.0f);
  // A repeated channel keeps its first line.
  ASSERT_EQ(animator.getChannelCount(), 2u);
  std::int32_t id = 0;
  bool automatic = false;
  ASSERT_TRUE(animator.getChannelByIndex(0, id, automatic));
  EXPECT_EQ(id, 3);
  EXPECT_TRUE(automatic);
  EXPECT_FALSE(animator.getChannelByIndex(2, id, automatic));
  EXPECT_EQ(current(animator), "idle");
  EXPECT_EQ(animator.getTrackAnimationName(9, 0), "");
  EXPECT_EQ(animator.getTrackAnimationName(4, 0), "");
}

TEST_F(CharacterAnimatorTest, ABlendQueuesThenTakesOverAndTheWayBackTakesAsLongAsTheWayOut)
{
  CCharacterAnimator animator(m_Path.string().c_str());
  animator.play(3, "WALK", 1.0f);
  EXPECT_EQ(current(animator), "idle");
  EXPECT_EQ(queued(animator), "walk");
  // The same animation again changes nothing.
  animator.play(3, "walk", 1.0f);
  run(animator, 0.3f);
  EXPECT_EQ(queued(animator), "walk");
  // Back to idle 0.3 s into the 1 s blend: 0.3 s back.
  animator.play(3, "idle", 1.0f);
  EXPECT_EQ(current(animator), "walk");
  EXPECT_EQ(queued(animator), "idle");
  run(animator, 0.24f);
  EXPECT_EQ(queued(animator), "idle");
  run(animator, 0.1f);
  EXPECT_EQ(current(animator), "idle");
  EXPECT_EQ(queued(animator), "");
}

TEST_F(CharacterAnimatorTest, AnAnimationHandsOverToItsFollowUpAtItsEnd)
{
  CCharacterAnimator animator(m_Path.string().c_str());
  animator.play(3, "wave", 0.0f);
  EXPECT_EQ(current(animator), "wave");
  EXPECT_EQ(queued(animator), "");
  run(animator, 0.36f);
  EXPECT_EQ(current(animator), "wave");
  run(animator, 0.1f);
  EXPECT_EQ(current(animator), "idle");
  // A looping animation stays.
  animator.play(3, "walk", 0.0f);
  run(animator, 3.0f);
  EXPECT_EQ(current(animator), "walk");
  // Unknown names and tracks change nothing.
  animator.play(3, "run", 0.0f);
  animator.play(5, "wave", 0.0f);
  EXPECT_EQ(current(animator), "walk");
}

TEST_F(CharacterAnimatorTest, AMissingFileGivesAnAnimatorThatDoesNothing)
{
  CCharacterAnimator animator((m_Path.string() + ".missing").c_str());
  EXPECT_FALSE(animator.hasAnimations());
  animator.play(3, "walk", 0.0f);
  animator.update(0.02f);
  EXPECT_EQ(animator.getClock(), 0.0f);
  EXPECT_EQ(current(animator), "");
}
