// The character animator as its owners see it: durations of the configured ranges, the current
// and the queued animation of a track through blends, the way back from a blend, and follow-ups.
#include "crew/character/CharacterAnimator.h"
#include "interfaces/common/CfgPool.h"
#include "platform/CrtRandom.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using SimulationSystem::CCharacterAnimator;
namespace fs = std::filesystem;

namespace
{
// 25 frames a second over a clip of 100: "walk" lasts 1.2 s and loops, "wave" hands over to
// "idle" after 0.4 s; blends take 1 s.
const char* const CHARACTER_ANIMATOR_FILE = R"(framescount = 100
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

// Fixture for the tests below. It writes the animator text to a temporary file for the animators
// to load by path, and it owns the last animator that make() built.
class CharacterAnimatorTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The process id keeps test processes running side by side off each other's file.
    m_Path = fs::temp_directory_path() / ("kalvex_animator_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(m_Path) << CHARACTER_ANIMATOR_FILE;
    // Tests of one process reuse the same path, so the pool is emptied after writing; a
    // configuration held from an earlier test must not stand in for the new text.
    CCFGPool::inst()->free();
  }
  void TearDown() override
  {
    CCFGPool::inst()->free();
    fs::remove(m_Path);
  }
  // Advances in fixed 0.02 s steps. The added half rounds to the nearest count, so 0.3 s gives 15
  // steps even if the float division lands just below 15.
  void run(CCharacterAnimator& animator, float seconds)
  {
    for (int i = 0; i < int(seconds / 0.02f + 0.5f); ++i)
      animator.update(0.02f);
  }
  // Another animator file beside the fixture's.
  CCharacterAnimator& make(const std::string& text)
  {
    // The file is gone again before make() returns, so the animator has to take all it needs in
    // its constructor. The result belongs to m_Made: a further make() destroys the previous
    // animator and leaves earlier references dangling.
    const fs::path path = m_Path.string() + ".more.txt";
    std::ofstream(path) << text;
    CCFGPool::inst()->free();
    m_Made = std::make_unique<CCharacterAnimator>(path.string().c_str());
    fs::remove(path);
    return *m_Made;
  }
  // The output value of an argument id, NaN when the last update gave none.
  static float arg(const CCharacterAnimator& animator, std::int32_t id)
  {
    for (const auto& entry : animator.getOutput())
      if (entry.m_iId == id)
        return entry.getValue();
    // NaN fails any EXPECT_NEAR, so a missing argument cannot pass for a value of zero.
    return NAN;
  }
  // Slot 0 holds the animation playing and slot 1 the one being blended in. Both helpers read
  // channel 3, the automatic channel of the fixture's file, and give an empty string when the slot
  // is free.
  std::string current(const CCharacterAnimator& animator) const { return animator.getChannelAnimationName(3, 0); }
  std::string queued(const CCharacterAnimator& animator) const { return animator.getChannelAnimationName(3, 1); }

  fs::path m_Path;
  std::unique_ptr<CCharacterAnimator> m_Made;
};

// Channel 7 automatic; "run" and "walk" loop, "kick" does not; "pick" hands over to a (30 %) or
// b (70 %); "sit" renames "wave" and "crouch" renames everything to "sit".
const char* const CLIPS = R"(keyframes = Animations\Bots\FOOT.kfr
framescount = 100
fps = 25
argalias = 7 1
[animation idle]
range = 0 10
nextanimation = idle
[end]
[animation walk]
range = 10 40
nextanimation = walk
userprop = steps
[end]
[animation run]
range = 40 60
nextanimation = run
[end]
[animation kick]
range = 60 70
[end]
[animation back]
range = 40 10
[end]
[animation same]
range = 10 10
[end]
[animation empty]
transistion = 0.5
[end]
[animation pick]
range = 70 75
nextanimation = A, 30
nextanimation = B, 70
[end]
[animation a]
range = 75 80
[end]
[animation b]
range = 80 85
[end]
[animation sit]
range = 85 90
rename = WAVE, Kick
[end]
[animation crouch]
range = 90 95
rename = "", sit
[end]
)";

int g_iRand = 0;
// The random source is a plain function pointer without state, so the value to return travels
// through g_iRand.
int fixedRand()
{
  return g_iRand;
}
} // namespace

TEST_F(CharacterAnimatorTest, RangesGiveDurationsAndAutomaticTracksStartIdle)
{
  CCharacterAnimator animator(m_Path.string().c_str());
  // Frames 10 to 40 at 25 a second: 30 / 25 = 1.2 s.
  EXPECT_FLOAT_EQ(animator.getDuration("walk"), 1.2f);
  // The first block of a name wins; an empty range lasts 1 s.
  EXPECT_FLOAT_EQ(animator.getDuration("idle"), 1.0f);
  // -1 marks a name the file does not define.
  EXPECT_EQ(animator.getDuration("run"), -1.0f);
  // A repeated channel keeps its first line.
  ASSERT_EQ(animator.getChannelCount(), 2u);
  std::int32_t id = 0;
  bool automatic = false;
  ASSERT_TRUE(animator.getChannelByIndex(0, id, automatic));
  EXPECT_EQ(id, 3);
  // The first line, "3 1", made the channel automatic; the later "3 0" did not turn that off.
  EXPECT_TRUE(automatic);
  EXPECT_FALSE(animator.getChannelByIndex(2, id, automatic));
  EXPECT_EQ(current(animator), "idle");
  // Channel 9 exists but is not automatic, so nothing plays on it until asked; channel 4 does not
  // exist. Both read as empty.
  EXPECT_EQ(animator.getChannelAnimationName(9, 0), "");
  EXPECT_EQ(animator.getChannelAnimationName(4, 0), "");
}

TEST_F(CharacterAnimatorTest, ABlendQueuesThenTakesOverAndTheWayBackTakesAsLongAsTheWayOut)
{
  CCharacterAnimator animator(m_Path.string().c_str());
  // play() finds the name whatever its case, and the slots then report it in lower case.
  animator.play(3, "WALK", 1.0f);
  EXPECT_EQ(current(animator), "idle");
  EXPECT_EQ(queued(animator), "walk");
  // The same animation again changes nothing.
  animator.play(3, "walk", 1.0f);
  run(animator, 0.3f);
  EXPECT_EQ(queued(animator), "walk");
  // Back to idle 0.3 s into the 1 s blend: 0.3 s back.
  animator.play(3, "idle", 1.0f);
  // The two slots swap at once, without an update in between: walk becomes the one being left and
  // idle the target.
  EXPECT_EQ(current(animator), "walk");
  EXPECT_EQ(queued(animator), "idle");
  // 12 steps reach 0.24 s, short of the 0.3 s way back; the 5 steps after them reach 0.34 s and
  // finish it.
  run(animator, 0.24f);
  EXPECT_EQ(queued(animator), "idle");
  run(animator, 0.1f);
  EXPECT_EQ(current(animator), "idle");
  EXPECT_EQ(queued(animator), "");
}

TEST_F(CharacterAnimatorTest, AnAnimationHandsOverToItsFollowUpAtItsEnd)
{
  CCharacterAnimator animator(m_Path.string().c_str());
  // A blend time of zero skips the queue: the animation is current immediately.
  animator.play(3, "wave", 0.0f);
  EXPECT_EQ(current(animator), "wave");
  EXPECT_EQ(queued(animator), "");
  // Wave lasts 10 / 25 = 0.4 s, so 0.36 s is still inside it and 0.46 s is past its end.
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
  // Without animations even the clock stands still through an update.
  EXPECT_EQ(animator.getClock(), 0.0f);
  EXPECT_EQ(current(animator), "");
}

TEST_F(CharacterAnimatorTest, RangesAreFractionsOfTheClipAndThePhaseRunsThroughThem)
{
  CCharacterAnimator& animator = make(CLIPS);
  EXPECT_EQ(animator.getKeyframesHash(), 0xdb00dc45u) << "animations/bots/foot.kfr";
  EXPECT_EQ(CCharacterAnimator::keyframesHash(""), 0u);
  EXPECT_FLOAT_EQ(animator.getDuration("walk"), 1.2f);
  EXPECT_FLOAT_EQ(animator.getDuration("same"), 1.0f);
  EXPECT_FLOAT_EQ(animator.getDuration("back"), 1.2f) << "a range written backwards";
  EXPECT_EQ(animator.getDuration("WALK"), -1.0f) << "taken as given";
  EXPECT_EQ(animator.getUserProp("walk"), "steps");
  EXPECT_EQ(animator.getUserProp("run"), "");
  EXPECT_EQ(animator.getUserProp("none"), "");

  animator.play(7, "walk", 0.0f);
  // 30 steps make 0.6 s, half of the 1.2 s walk. The output is a fraction of the whole clip of 100
  // frames, so the phase runs from 0.1 to 0.4.
  for (int i = 0; i < 30; ++i)
    animator.update(0.02f);
  ASSERT_EQ(animator.getOutput().size(), 1);
  const auto& entry = animator.getOutput()[0];
  EXPECT_EQ(entry.m_iId, 7);
  EXPECT_NEAR(entry.getValue(), 0.25f, 1e-5f) << "0.1 + 0.3 x 0.5";
  EXPECT_EQ(entry.m_uFlags, 0);
  EXPECT_EQ(entry.m_iExtra, 0);

  // Without a range there is nothing to play.
  EXPECT_EQ(animator.getDuration("empty"), -1.0f);
  // The request is dropped whole: walk stays current and no blend begins.
  animator.play(7, "empty", 1.0f);
  EXPECT_EQ(current(animator), "");
  EXPECT_EQ(animator.getChannelAnimationName(7, CCharacterAnimator::SLOT_CURRENT), "walk");
  EXPECT_EQ(animator.getChannelAnimationName(7, CCharacterAnimator::SLOT_TARGET), "");

  animator.reset(true);
  EXPECT_EQ(animator.getClock(), 0.0f);
  EXPECT_EQ(animator.getChannelAnimationName(7, CCharacterAnimator::SLOT_CURRENT), "");
  // The reset leaves even the automatic channel without an animation, and an update does not start
  // idle again, so there is no output.
  animator.update(0.02f);
  EXPECT_TRUE(animator.getOutput().empty());
}

TEST_F(CharacterAnimatorTest, TheBlendArgumentsComeOnlyWhileABlendRuns)
{
  CCharacterAnimator& animator = make(CLIPS);
  animator.play(7, "kick", 1.0f);
  animator.update(0.2f);
  // During a blend the channel id is joined by two more: id + 65536 carries the target's position,
  // 0.6 + 0.1 x 0.5 = 0.65, and id + 2 x 65536 = 131079 the share of the blend done.
  ASSERT_EQ(animator.getOutput().size(), 3);
  // Half of the 0.4 s kick, a fifth of the 1 s blend.
  EXPECT_NEAR(arg(animator, 7 + 65536), 0.65f, 1e-5f);
  EXPECT_NEAR(arg(animator, 131079), 0.2f, 1e-5f);
  // The total of 1.0 s completes the blend. Kick ran out after 0.4 s, but it has no follow-up and
  // so stays current.
  animator.update(0.8f);
  ASSERT_EQ(animator.getOutput().size(), 1) << "the blend is over";
  EXPECT_EQ(animator.getOutput()[0].m_iId, 7);
  EXPECT_EQ(animator.getChannelAnimationName(7, 0), "kick");
}

TEST_F(CharacterAnimatorTest, OneLoopTakesOverFromAnotherAtItsPhaseAndAnythingElseStartsAtZero)
{
  CCharacterAnimator& animator = make(CLIPS);
  animator.play(7, "run", 0.0f);
  for (int i = 0; i < 10; ++i)
    animator.update(0.02f);
  // 0.2 s of a 0.8 s run: a quarter.
  animator.play(7, "walk", 0.0f);
  // A step of zero refreshes the output without moving the phase.
  animator.update(0.0f);
  EXPECT_NEAR(arg(animator, 7), 0.1f + 0.3f * 0.25f, 1e-5f);
  animator.play(7, "kick", 0.0f);
  animator.update(0.0f);
  // Kick does not loop, so walk's phase is not carried over and it begins at frame 60 of 100.
  EXPECT_NEAR(arg(animator, 7), 0.6f, 1e-6f);
}

TEST_F(CharacterAnimatorTest, AFollowUpIsDrawnByItsWeightFromTheLastEntryDown)
{
  struct Case
  {
    int m_iRand;
    const char* m_sChosen;
  };
  // r = trunc(rand x 100 / 32767): 0, 1, 70, 71, 100.
  for (const Case c : {Case{0, "a"}, Case{328, "b"}, Case{22937, "b"}, Case{23265, "a"}, Case{32767, "a"}})
  {
    CCharacterAnimator& animator = make(CLIPS);
    g_iRand = c.m_iRand;
    crtSetRandSource(&fixedRand);
    animator.play(7, "pick", 0.0f);
    // Pick lasts 5 / 25 = 0.2 s. Ten steps bring it to its end without handing over; the eleventh
    // draws the follow-up and queues the event.
    for (int i = 0; i < 10; ++i)
      animator.update(0.02f);
    EXPECT_EQ(animator.getChannelAnimationName(7, 0), "pick");
    EXPECT_TRUE(animator.getEvents().empty());
    animator.update(0.02f);
    // Taken back before the ASSERT below, which would leave the test on failure with the fixed
    // source still set.
    crtSetRandSource(nullptr);
    EXPECT_EQ(animator.getChannelAnimationName(7, 0), c.m_sChosen) << c.m_iRand;
    ASSERT_EQ(animator.getEvents().size(), 1u);
    EXPECT_EQ(animator.getEvents()[0].m_iKind, 1);
    // The event names the animation that ended, not the one drawn to follow it.
    EXPECT_EQ(animator.getEvents()[0].m_sName, "pick");
    EXPECT_EQ(animator.getEvents()[0].m_iChannel, 7);
    animator.update(0.02f);
    EXPECT_TRUE(animator.getEvents().empty()) << "dropped at the next update";
  }
}

TEST_F(CharacterAnimatorTest, ALoopQueuesAnEndEventAtEveryWrap)
{
  CCharacterAnimator& animator = make(CLIPS);
  animator.play(7, "run", 0.0f);
  int ends = 0;
  for (int i = 0; i < 100; ++i)
  {
    animator.update(0.02f);
    // Events last until the next update, so they are counted after every step.
    ends += int(animator.getEvents().size());
  }
  EXPECT_EQ(ends, 2) << "2 s of a 0.8 s loop";
  EXPECT_EQ(animator.getChannelAnimationName(7, 0), "run");
}

TEST_F(CharacterAnimatorTest, TheAnimationPlayingRenamesWhatIsAskedFor)
{
  CCharacterAnimator& animator = make(CLIPS);
  animator.play(7, "sit", 0.0f);
  animator.play(7, "wave", 0.0f);
  EXPECT_EQ(animator.getChannelAnimationName(7, 0), "kick") << "sit plays kick for wave";
  // Kick is playing now and has no renames, so crouch is taken as asked.
  animator.play(7, "crouch", 0.0f);
  animator.play(7, "walk", 0.0f);
  EXPECT_EQ(animator.getChannelAnimationName(7, 0), "sit") << "crouch's default rename";
  // Sit is playing now and renames wave alone, so walk goes through. The renames of crouch ended
  // with crouch.
  animator.play(7, "walk", 0.0f);
  EXPECT_EQ(animator.getChannelAnimationName(7, 0), "walk");
}
