/*
 * Turns small configuration texts into node animations and checks the poses that come out. A text
 * goes through loadNode into a CCAnim, whose tracks are sampled alone by sampleTrack or combined
 * by evaluate into an SAnimationState. Channels 0 to 2 are yaw, pitch and roll, channel 3 is
 * visibility, and channel 4 is reported for an argument that drives a keyframe track. evaluate
 * works only on a state still marked dirty, so its input is a fresh state.
 */
#include "Shapes.h"
#include "collision/Animation.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Collision;
using CollisionTest::SBlock;

namespace
{
// Loads the body as one node's block, with an optional second text that supplies the defarg lines.
// Both readers are gone when the animation is returned, so the tests rely on load copying what it
// needs.
CCAnim loadNode(const std::string& body, const char* companionText = nullptr)
{
  SBlock block(body);
  CFGREADER companion;
  if (companionText)
    companion.LoadFromText(companionText);
  CCAnim animation;
  animation.load(*block.get(), companionText ? &companion : nullptr);
  return animation;
}

// Both keys lie inside 0 to 1, so arguments before, between and after them can be tried. The first
// has no vis line and counts as visible; the second hides.
const char* const TWO_KEYS = "[arg 0]\n"
                             "[key]\ntime = 0.2\ntrans = 1 0 0\nrot = 0 0 0 1\n[end]\n"
                             "[key]\ntime = 0.8\ntrans = 3 0 0\nrot = 0 0.7071068 0 0.7071068\nvis = 0\n[end]\n"
                             "[end]\n";

SAnimationState stateWith(int argument, float value)
{
  SAnimationState state;
  state.m_Arguments.insert(argument, value);
  return state;
}
} // namespace

TEST(CollisionAnimation, SamplingEndsAndMiddle)
{
  CCAnim animation = loadNode(TWO_KEYS);
  ASSERT_EQ(animation.getTracks().size(), 1u);
  const CCAnim::STrack& track = animation.getTracks().begin()->second;
  struct SCase
  {
    float x;
    float time, tx;
    bool visible;
  };
  // Ends give the keys exactly; inside the first time the first segment extrapolates.
  const SCase cases[] = {{-1.0f, 0.2f, 1.0f, true}, {0.0f, 0.2f, 1.0f, true},  {1.0f, 0.8f, 3.0f, false},
                         {7.0f, 0.8f, 3.0f, false}, {0.5f, 0.5f, 2.0f, true},  {0.1f, 0.1f, 2.0f / 3.0f, true},
                         {0.51f, 0.51f, 2.0333333f, false}};
  // At 0.5 the fraction is (0.5 - 0.2) / 0.6 = 0.5, so x = 1 + 0.5 * 2 = 2. At 0.1 it is -1/6,
  // which gives 2/3. Visibility switches instead of blending: 0.5 still shows, 0.51 hides.
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.x);
    SKeyframe key;
    CCAnim::sampleTrack(c.x, track, key);
    EXPECT_NEAR(key.m_fTime, c.time, 1e-6f);
    EXPECT_NEAR(key.m_Translation.x, c.tx, 1e-5f);
    EXPECT_EQ(key.m_bVisible != 0, c.visible);
  }
  SKeyframe first;
  CCAnim::sampleTrack(0.0f, track, first);
  EXPECT_EQ(first.m_Rotation, (Math::Rotation3<float>{0, 0, 0, 1}));

  CCAnim single = loadNode("[arg 4]\n[key]\ntime = 0.5\ntrans = 0 2 0\n[end]\n[end]\n");
  for (float x : {0.0f, 0.3f, 0.9f, 1.0f})
  {
    SKeyframe key;
    CCAnim::sampleTrack(x, single.getTracks().begin()->second, key);
    EXPECT_EQ(key.m_Translation.y, 2.0f);
  }
}

TEST(CollisionAnimation, KeysSharingATimeTakeTheLaterOne)
{
  CCAnim animation = loadNode("[arg 0]\n[key]\ntime = 0.5\ntrans = 1 0 0\n[end]\n"
                              "[key]\ntime = 0.5\ntrans = 5 0 0\n[end]\n[end]\n");
  SKeyframe key;
  // The keys span no time, so interpolating between them would divide by zero and leave NaN in the
  // result.
  CCAnim::sampleTrack(0.5f, animation.getTracks().begin()->second, key);
  EXPECT_EQ(key.m_Translation.x, 5.0f);
  EXPECT_FALSE(std::isnan(key.m_Rotation.w));
}

TEST(CollisionAnimation, VisibilityKeysHideAboveTheMiddle)
{
  CCAnim animation = loadNode("[arg 2]\n[key]\ntime = 0\nvis = 1\n[end]\n[key]\ntime = 1\nvis = 0\n[end]\n[end]\n");
  EXPECT_TRUE(animation.hidesWithArgument(2));
  for (float x : {0.0f, 0.25f, 0.5f, 0.51f, 1.0f})
  {
    SCOPED_TRACE(x);
    SAnimationState state = stateWith(2, x);
    CCAnim::evaluate(state, &animation);
    // The new pose leaves the matrix stale, to be rebuilt in a later step.
    EXPECT_EQ(state.m_bDirty, 0);
    EXPECT_EQ(state.m_bMatrixStale, 1);
    EXPECT_EQ(isConvexStateActive(state), x <= 0.5f);
  }
  // A clean state and a missing animation are left alone.
  SAnimationState clean = stateWith(2, 1.0f);
  clean.m_bDirty = 0;
  CCAnim::evaluate(clean, &animation);
  EXPECT_TRUE(clean.m_bVisible);
  SAnimationState orphan = stateWith(2, 1.0f);
  CCAnim::evaluate(orphan, nullptr);
  EXPECT_EQ(orphan.m_bDirty, 1);
}

// A negative visanim binds the argument without its sign and feeds the channel 1 - x. With -3,
// argument 3 at 0.06 gives 0.94 and the part stays; at 0.05 it gives 0.95 and the part is hidden.
TEST(CollisionAnimation, InvertedVisibilityChannel)
{
  SBlock block("visanim = -3\nyawanim = 0\n" + CollisionTest::cubeLines(1));
  CConvex node(nullptr, block.get());
  CCAnim animation = loadNode("visanim = -3\nyawanim = 0\n");
  int channel = -1;
  ASSERT_TRUE(animation.findArgumentChannel(3, channel));
  EXPECT_EQ(channel, 3);
  // Argument 0 is a real binding, distinct from the -1 that marks an unbound channel.
  ASSERT_TRUE(animation.findArgumentChannel(0, channel));
  EXPECT_EQ(channel, 0);
  EXPECT_FALSE(animation.findArgumentChannel(1, channel));

  CConvexInstance instance(nullptr, &node);
  instance.setNodeAnimation(&animation);
  struct SCase
  {
    float x;
    bool present;
  };
  for (SCase c : {SCase{1.0f, true}, SCase{0.06f, true}, SCase{0.05f, false}, SCase{0.0f, false}})
  {
    SCOPED_TRACE(c.x);
    instance.setAnimationArgumentById(3, c.x);
    EXPECT_NEAR(instance.getAnimationState().m_Channels[3], 1.0f - c.x, 1e-6f);
    EXPECT_EQ(instance.isCollidable(), c.present);
  }

  // Only a negative visanim: the argument is still bound to the visibility channel.
  CCAnim hidden = loadNode("visanim = -3\n");
  EXPECT_TRUE(hidden.isAngleAnimated());
  ASSERT_TRUE(hidden.findArgumentChannel(3, channel));
  EXPECT_EQ(channel, 3);

  // The lowest integer has no argument to invert: refused like a missing line.
  for (const char* line : {"visanim = -2147483648\n", "visanim = -1e12\n"})
  {
    SCOPED_TRACE(line);
    CCAnim refused = loadNode(line);
    EXPECT_FALSE(refused.isAngleAnimated());
    EXPECT_EQ(refused.getChannelArgument(3), -1);
  }
}

TEST(CollisionAnimation, AngleRangesMapArguments)
{
  CCAnim animation = loadNode("yawanim = 1\nyawrange = 0 90\nyawanimrange = 0.5 1\n"
                              "pitchanim = 2\npitchanimrange = 0.3 0.3\nrollanim = 3\n");
  const float pi = std::numbers::pi_v<float>;
  // 0.75 is halfway through 0.5 to 1, hence halfway through 0 to 90 degrees: 45 degrees.
  EXPECT_NEAR(animation.mapChannel(0, 0.75f), pi / 4, 1e-6f);
  EXPECT_NEAR(animation.mapChannel(0, 0.2f), 0.0f, 1e-6f);     // clamped to the low end
  // Start and end are equal, so the fraction is taken as 0 without a division. That leaves the low
  // end of the default pitch range, -90 degrees.
  EXPECT_NEAR(animation.mapChannel(1, 0.9f), -pi / 2, 1e-6f);  // an empty interval maps to 0
  // Roll defaults to -pi to pi, so 2 gives -pi + 2 * 2pi = 3pi.
  EXPECT_NEAR(animation.mapChannel(2, 2.0f), 3 * pi, 1e-5f);   // (0, 1) is used unclamped
  EXPECT_NEAR(animation.mapChannel(3, 0.25f), 0.25f, 1e-6f);
}

TEST(CollisionAnimation, DefaultArguments)
{
  // The sign of -1 is dropped, so argument 1 gets 0.5. The last line names argument 1 again but
  // has no value, and must not replace that default.
  CCAnim animation =
      loadNode("[arg 1]\n[key]\ntime = 0\n[end]\n[end]\n[arg 2]\n[key]\ntime = 0\n[end]\n[end]\n",
               "defarg = -1 0.5\ndefarg = 2 0.25\ndefarg = 7 0.9\ndefarg = 1\n");
  const CArgumentValues& defaults = animation.getDefaultArguments();
  ASSERT_EQ(defaults.size(), 2);
  EXPECT_EQ(defaults.valueAt(defaults.find(1)), 0.5f);
  EXPECT_EQ(defaults.valueAt(defaults.find(2)), 0.25f);
  EXPECT_LT(defaults.find(7), 0); // only arguments with a track of this node

  CCAnim bare = loadNode("[arg 1]\n[key]\ntime = 0\n[end]\n[end]\n");
  EXPECT_EQ(bare.getDefaultArguments().size(), 0);
}

TEST(CollisionAnimation, HigherOrderIsTheLeftFactor)
{
  // Argument 0: 90° about X at order 0; argument 1: 90° about Y at order 1.
  const float s = std::sqrt(0.5f);
  CCAnim animation = loadNode("[arg 0]\norder = 0\n[key]\ntime = 0\nrot = 0.7071068 0 0 0.7071068\n[end]\n[end]\n"
                              "[arg 1]\norder = 1\n[key]\ntime = 0\nrot = 0 0.7071068 0 0.7071068\n[end]\n[end]\n");
  // No argument is set here; with a single key per track the pose does not depend on one.
  SAnimationState state;
  CCAnim::evaluate(state, &animation);
  Math::Rotation3<float> aboutX{s, 0, 0, s};
  Math::Rotation3<float> aboutY{0, s, 0, s};
  Math::Rotation3<float> expected = aboutY * aboutX;
  Math::Rotation3<float> other = aboutX * aboutY;
  EXPECT_NEAR(state.m_Rotation.x, expected.x, 1e-6f);
  EXPECT_NEAR(state.m_Rotation.y, expected.y, 1e-6f);
  EXPECT_NEAR(state.m_Rotation.z, expected.z, 1e-6f);
  EXPECT_NEAR(state.m_Rotation.w, expected.w, 1e-6f);
  EXPECT_GT(std::fabs(expected.z - other.z), 0.5f); // the turns do not commute
  EXPECT_EQ(animation.getTracks().begin()->second.m_iArgument, 1);
}

TEST(CollisionAnimation, TracksAddTranslationsAndAndVisibility)
{
  CCAnim animation = loadNode("[arg 0]\n[key]\ntime = 0\ntrans = 1 0 0\n[end]\n[end]\n"
                              "[arg 1]\n[key]\ntime = 0\ntrans = 0 2 0\nvis = 0\n[end]\n[end]\n[arg 2]\n[end]\n");
  SAnimationState state;
  // Argument 2's track has no keys and must add nothing to the pose.
  CCAnim::evaluate(state, &animation);
  EXPECT_EQ(state.m_Translation.x, 1.0f);
  EXPECT_EQ(state.m_Translation.y, 2.0f);
  EXPECT_FALSE(state.m_bVisible);
  int channel = -1;
  ASSERT_TRUE(animation.findArgumentChannel(2, channel)); // an empty track still drives
  EXPECT_EQ(channel, 4);
}

TEST(CollisionAnimation, ObjectSetKeepsTheFirstBlockOfAName)
{
  CFGREADER reader;
  reader.LoadFromText("[object 0]\nname = door\nyawanim = 1\n[end]\n[object 1]\nname = door\nyawanim = 5\n[end]\n"
                      "[object 2]\nyawanim = 6\n[end]\n[object 3]\nname = hatch\n[end]\n");
  CAnimation set;
  set.load(reader, nullptr);
  // Four blocks leave two entries: the second door is a duplicate, and the block without a name is
  // dropped.
  EXPECT_EQ(set.getNodeAnimationCount(), 2);
  EXPECT_EQ(set.findNodeAnimation("door")->getChannelArgument(0), 1);
  // An unknown name gives the shared empty animation instead of null, so the result can be used
  // without a null check.
  EXPECT_EQ(set.findNodeAnimation("missing"), &CCAnim::empty());
  EXPECT_EQ(&CCAnim::empty(), &CCAnim::empty());
}
