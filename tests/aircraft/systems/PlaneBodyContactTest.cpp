// A part of a fighter touching another fighter: the penalty force along the normal, its closing
// term, friction and damping, the stored force applied again, the life scaling and an airscrew
// strike through the contact.
#include "tests/aircraft/object/PlaneWorld.h"

#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Constants.h"
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "objects/BodyContact.h"
#include "tests/support/WorldThreadWork.h"

#include <cmath>
#include <functional>

namespace PlaneTest
{
namespace
{
Collision::CConvexInstance* instanceNamed(const CPlane& made, const std::string& name)
{
  Collision::CAnimatedObject* shape = made.getActiveCollisionBounds();
  for (int i = 0; shape && i < shape->getInstanceCount(); ++i)
    if (shape->getInstance(i)->getNode()->getName() == name)
      return shape->getInstance(i);
  return nullptr;
}

Vec3d massCentre(const CPlane& made)
{
  const auto& m = made.getWorldMatrix();
  const Vec3f c = made.getCenterOfMass();
  Vec3d out{};
  for (int k = 0; k < 3; ++k)
    out[k] = m.getRow3(0)[k] * c.x + m.getRow3(1)[k] * c.y + m.getRow3(2)[k] * c.z + m.getRow3(3)[k];
  return out;
}

class PlaneBodyContactTest : public PlaneWorldTest
{
protected:
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    m_pThis = fighter();
    m_pOther = fighter();
    ASSERT_TRUE(m_pThis && m_pOther);
    // Both at the same pose: a contact at their common mass centre has no lever arms, so the
    // inverse effective mass is 1/m1 + 1/m2.
    ASSERT_EQ(massCentre(*m_pThis), massCentre(*m_pOther));
    m_dW = 1.0 / m_pThis->getMass() + 1.0 / m_pOther->getMass();
    // The other body's first contact coefficient is the base 0.1.
    m_dStiffness = TVK::g_SeaLevelGravitation * 10.0 * 1.1 / m_dW;
  }

  CPlane* fighter()
  {
    CPlane* made = make("fighter_a.txt");
    return made && made->initTVK() ? made : nullptr;
  }

  // Normal (0, −1, 0): the force on this body acts along +y.
  SBodyContact contact(const char* part, const char* otherPart, float depth, Vec3f velocity)
  {
    SBodyContact c;
    c.m_Point = massCentre(*m_pThis);
    c.m_Normal = {0.0f, -1.0f, 0.0f};
    c.m_fDepth = depth;
    c.m_Velocity = velocity;
    c.m_pPart = instanceNamed(*m_pThis, part);
    c.m_pOtherPart = instanceNamed(*m_pOther, otherPart);
    c.m_pOther = m_pOther;
    EXPECT_TRUE(c.m_pPart && c.m_pOtherPart);
    return c;
  }

  CPlane* m_pThis = nullptr;
  CPlane* m_pOther = nullptr;
  double m_dW = 0.0;
  double m_dStiffness = 0.0;
};

TEST_F(PlaneBodyContactTest, TheNormalForceIsTheDepthSpringPlusTheClosingTermAndNeverNegative)
{
  const double e = 1.1;
  struct SCase
  {
    float m_fDepth;
    float m_fClosing; // this body's speed against the normal force
    double m_dNormal;
  };
  const SCase cases[] = {
    {0.2f, 0.0f, 0.2f * m_dStiffness},
    // Closing at 1 m/s: the velocity damping and the damping moment are gone.
    {0.2f, -1.0f, 0.2f * m_dStiffness + e * 40.0 / m_dW},
    {0.05f, -1.0f, 0.05f * m_dStiffness + e * 40.0 / m_dW * std::sin(10.0 * 0.05f)},
    {0.2f, 1.0f, std::max(0.2f * m_dStiffness - e * 40.0 / m_dW, 0.0)},
    {0.01f, 50.0f, 0.0},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.m_fDepth) + " " + std::to_string(c.m_fClosing));
    SBodyContact record = contact("Ailer_L_0", "Ailer_R_0", c.m_fDepth, {0.0f, c.m_fClosing, 0.0f});
    EXPECT_TRUE(m_pThis->processBodyContact(record));
    EXPECT_EQ(record.m_Impulse.x, 0.0f);
    EXPECT_EQ(record.m_Impulse.z, 0.0f);
    // At rest the velocity damping has nothing to damp; moving, s1 is 0 from 1 m/s on.
    EXPECT_NEAR(record.m_Impulse.y, c.m_dNormal, 1e-4 * (1.0 + c.m_dNormal));
    EXPECT_GE(record.m_Impulse.y, 0.0f);
  }
}

TEST_F(PlaneBodyContactTest, FrictionGrowsWithTheSlideUpToSevenTenthsOfTheNormalForce)
{
  const double normal = 0.2 * m_dStiffness;
  // Sliding along x: friction 0.7 N min(v, 1), and the velocity damping 0.5 N (1 − v) v below 1 m/s.
  for (const auto& [slide, braking] : {std::pair{0.5f, 0.7 * 0.5 + 0.5 * 0.5 * 0.5}, {1.0f, 0.7}, {3.0f, 0.7}})
  {
    SCOPED_TRACE(slide);
    SBodyContact record = contact("Ailer_L_0", "Ailer_R_0", 0.2f, {slide, 0.0f, 0.0f});
    ASSERT_TRUE(m_pThis->processBodyContact(record));
    EXPECT_NEAR(record.m_Impulse.y, normal, 1e-4 * normal);
    EXPECT_NEAR(record.m_Impulse.x, -braking * normal, 1e-4 * normal);
  }
}

TEST_F(PlaneBodyContactTest, ARecordCarryingAForceIsAppliedAgainUnchangedAtTheScale)
{
  SBodyContact record = contact("Eng0_Spin0", "Ailer_R_0", 0.2f, {0.0f, 0.0f, 50.0f});
  record.m_Impulse = {0.0f, 100.0f, 0.0f};
  ASSERT_TRUE(m_pThis->processBodyContact(record));
  EXPECT_EQ(record.m_Impulse, (Vec3f{0.0f, 100.0f, 0.0f}));
  // No strike: the airscrew stays whole at 50 m/s.
  EXPECT_FALSE(m_pThis->getPointerToAirscrew(1)->getDamageModel().isDestroyed());
  // The impulse 100 × 0.02 gathered as |J| J.
  int item = -1;
  for (int i = 0; i < SPartCollisionsInfo::MAX_ITEMS; ++i)
    if (m_pThis->getPartCollisionsInfo(i).m_bForcePending)
      item = i;
  ASSERT_GE(item, 0);
  EXPECT_NEAR(m_pThis->getPartCollisionsInfo(item).m_ForceSum[1], 4.0, 1e-9);
}

TEST_F(PlaneBodyContactTest, AnAirscrewStrikingAtAboveItsThresholdBreaksThroughTheContact)
{
  for (const auto& [speed, broken] : {std::pair{29.0f, false}, {31.0f, true}})
  {
    SCOPED_TRACE(speed);
    CPlane* plane = fighter();
    ASSERT_NE(plane, nullptr);
    SBodyContact record = contact("Ailer_L_0", "Ailer_R_0", 0.01f, {0.0f, 0.0f, speed});
    record.m_pPart = instanceNamed(*plane, "Eng0_Spin0");
    ASSERT_TRUE(plane->processBodyContact(record));
    EXPECT_EQ(plane->getPointerToAirscrew(1)->getDamageModel().isDestroyed(), broken);
  }
  // The other aircraft's airscrew struck by this part breaks as well.
  SBodyContact record = contact("Ailer_L_0", "Eng0_Spin0", 0.01f, {0.0f, 0.0f, 31.0f});
  ASSERT_TRUE(m_pThis->processBodyContact(record));
  EXPECT_TRUE(m_pOther->getPointerToAirscrew(1)->getDamageModel().isDestroyed());
  EXPECT_FALSE(m_pThis->getPointerToAirscrew(1)->getDamageModel().isDestroyed());
}

TEST_F(PlaneBodyContactTest, APartOutsideTheMapLeavesTheContactToTheWorld)
{
  SBodyContact record = contact("Ailer_L_0", "Ailer_R_0", 0.2f, {});
  record.m_pPart = nullptr;
  EXPECT_FALSE(m_pThis->processBodyContact(record));
  EXPECT_EQ(record.m_Impulse, (Vec3f{}));
}

// A slow touch anchors the item to the other part; touching another part moves the anchor, a fast
// touch of another part only clears it.
TEST_F(PlaneBodyContactTest, ASlowTouchAnchorsTheItemToThePartItTouches)
{
  SPlanePartValue value;
  ASSERT_TRUE(m_pThis->getPlanePart(instanceNamed(*m_pThis, "Ailer_L_0"), value));
  const SContactAnchor& anchor = m_pThis->getPartCollisionsInfo(value.m_iItemIdx).m_Anchor;
  struct SCase
  {
    const char* m_sOtherPart;
    float m_fSpeed;
    const char* m_sAnchoredTo; // null: no anchor
  };
  for (const SCase& c : {SCase{"Ailer_R_0", 0.5f, "Ailer_R_0"}, SCase{"Ailer_R_0", 5.0f, "Ailer_R_0"},
                         SCase{"Ailer_L_0", 0.2f, "Ailer_L_0"}, SCase{"Ailer_R_0", 2.0f, nullptr}})
  {
    SCOPED_TRACE(std::string(c.m_sOtherPart) + " " + std::to_string(c.m_fSpeed));
    SBodyContact record = contact("Ailer_L_0", c.m_sOtherPart, 0.05f, {c.m_fSpeed, 0.0f, 0.0f});
    ASSERT_TRUE(m_pThis->processBodyContact(record));
    EXPECT_EQ(anchor.m_pOtherPart, c.m_sAnchoredTo ? instanceNamed(*m_pOther, c.m_sAnchoredTo) : nullptr);
    // Nothing moved since the touch: the two anchor points meet.
    EXPECT_NEAR(anchor.m_dSeparationLength, 0.0, 1e-6);
  }
}

// Both fighters flying with their engines running, on a world with a batch factory for the sparks.
class PlaneStrikeSparksTest : public PlaneBodyContactTest
{
protected:
  static constexpr const char* SPARKS = "LuaScripts\\WorldObjects\\Trash\\BTBulletPlane.txt";

  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    write("LuaScripts/WorldObjects/BatchFactory.txt", "class_name = CBatchFactory\n");
    fs::create_directories(m_Root / "LuaScripts/WorldObjects/Trash");
    fs::copy_file(m_Source / "LuaScripts/WorldObjects/Trash/BTBulletPlane.txt",
                  m_Root / "LuaScripts/WorldObjects/Trash/BTBulletPlane.txt");
    // The mission load makes the world's batch factory.
    load();
    ASSERT_NE(m_World.getBatchFactory(), nullptr);
    m_pThis = flying();
    m_pOther = flying();
    ASSERT_TRUE(m_pThis && m_pOther);
    for (CPlane* plane : {m_pThis, m_pOther})
      ASSERT_GT(plane->getEngineRecord(0).m_pEngine->getRPM(1), 1000.0);
  }

  CPlane* flying()
  {
    CPlane* made = fighter();
    if (!made)
      return nullptr;
    made->setStartMode(0);
    made->setMissionAngles(0.0f, 0.0f, 0.0f);
    made->setPosition(0.0, 1000.0, 0.0);
    made->CPhysicsBody::update(0.02);
    return made;
  }

  int sparks() { return m_World.getBatchFactory()->findHandlerByScript(SPARKS)->getObjectCount(); }

  // A slow strike of a turning airscrew: it rams the struck part and stays whole.
  bool strike(CPlane& by, const char* part, const char* otherPart)
  {
    CPlane* const planes[2] = {m_pThis, m_pOther};
    m_pOther = &by == planes[0] ? planes[1] : planes[0];
    m_pThis = &by;
    SBodyContact record = contact(part, otherPart, 0.01f, {0.0f, 0.0f, 1.0f});
    m_pThis = planes[0];
    m_pOther = planes[1];
    return by.processBodyContact(record);
  }
};

TEST_F(PlaneStrikeSparksTest, AnAircraftsStrikesRaiseOneSparkEffectPerTenthOfASecond)
{
  CPlane& first = *m_pThis;
  CPlane& second = *m_pOther;
  // Its own airscrew striking, then the other's airscrew striking it, in one step: one effect.
  ASSERT_TRUE(strike(first, "Eng0_Spin0", "Ailer_R_0"));
  EXPECT_EQ(sparks(), 1);
  ASSERT_TRUE(strike(first, "Ailer_L_0", "Eng0_Spin0"));
  EXPECT_EQ(sparks(), 1);
  // The other aircraft keeps its own pace.
  ASSERT_TRUE(strike(second, "Eng0_Spin0", "Ailer_R_0"));
  EXPECT_EQ(sparks(), 2);
  EXPECT_FALSE(first.getPointerToAirscrew(1)->getDamageModel().isDestroyed());
  // 0.08 s later still none; by 0.12 s the next.
  for (int i = 0; i < 4; ++i)
    first.CPhysicsBody::update(0.02);
  ASSERT_TRUE(strike(first, "Eng0_Spin0", "Ailer_R_0"));
  EXPECT_EQ(sparks(), 2);
  for (int i = 0; i < 2; ++i)
    first.CPhysicsBody::update(0.02);
  ASSERT_TRUE(strike(first, "Ailer_L_0", "Eng0_Spin0"));
  EXPECT_EQ(sparks(), 3);
}

TEST(PlaneContactLifeScale, ADamagedAircraftGetsItsLifeShareUpToTwentySecondsBlendingToAllAtThirty)
{
  const double cases[][3] = {{0.5, 0.0, 0.5},  {0.5, 20.0, 0.5}, {0.5, 25.0, 0.75},
                             {0.5, 30.0, 1.0}, {0.5, 90.0, 1.0}, {1.0, 0.0, 1.0}, {0.0, 10.0, 0.0}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(CPlane::contactLifeScale(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}
} // namespace
} // namespace PlaneTest
namespace PlaneTest
{
namespace
{
// The world's own contact pass: it files and pairs its bodies on its own thread only.
class PlaneWorldContactTest : public PlaneWorldTest
{
protected:
  void TearDown() override
  {
    PlaneWorldTest::TearDown();
    m_World.terminate();
  }

  void start() { ASSERT_TRUE(m_World.startSimulation(&sounds(), 1.0f)); }
  void onThread(const std::function<void()>& work)
  {
    ASSERT_TRUE(runOnWorldThread(m_World, sounds().m_Runner, work));
  }
  // Outlives the world, which still calls its sounds as it ends.
  static CWorkRunnerSounds& sounds()
  {
    static CWorkRunnerSounds runner;
    return runner;
  }

  // The item forces an aircraft gathered, summed over its items.
  static Vec3d gatheredForce(const CPlane& plane, int& items)
  {
    Vec3d sum{};
    items = 0;
    for (int i = 0; i < SPartCollisionsInfo::MAX_ITEMS; ++i)
      if (const SPartCollisionsInfo& info = plane.getPartCollisionsInfo(i); info.m_bForcePending)
      {
        ++items;
        sum = sum + Vec3d{info.m_ForceSum[0], info.m_ForceSum[1], info.m_ForceSum[2]};
      }
    return sum;
  }
};

TEST_F(PlaneWorldContactTest, TwoFightersWhoseWingsOverlapAreFiledAndPushedApartByTheWorldsPass)
{
  start();
  onThread([&] {
    CPlane* left = make("fighter_a.txt");
    CPlane* right = make("fighter_a.txt");
    ASSERT_TRUE(left && right && left->initTVK() && right->initTVK());
    left->setPosition(0.0, 500.0, 0.0);
    right->setPosition(3.0, 500.0, 0.0);
    // Filed in the grid only after their first step.
    m_World.runCollisions(0.02f);
    EXPECT_EQ(left->getStateBlock().m_iCellCount, 0);
    left->CPhysicsBody::update(0.02);
    right->CPhysicsBody::update(0.02);
    m_World.runCollisions(0.02f);
    for (CPlane* plane : {left, right})
    {
      ASSERT_EQ(plane->getStateBlock().m_iCellCount, 1);
      EXPECT_EQ(plane->getStateBlock().m_Cells[0], left->getStateBlock().m_Cells[0]);
    }
    int leftItems = 0, rightItems = 0;
    const Vec3d onLeft = gatheredForce(*left, leftItems), onRight = gatheredForce(*right, rightItems);
    EXPECT_GT(leftItems, 0);
    EXPECT_GT(rightItems, 0);
    // Each is pushed away from the other along the line between them.
    EXPECT_LT(onLeft[0], 0.0);
    EXPECT_GT(onRight[0], 0.0);
  });
}
} // namespace
} // namespace PlaneTest
