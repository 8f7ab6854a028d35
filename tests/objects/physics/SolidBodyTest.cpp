// The solid body: its rigid state stepped through the body, the world state it publishes, and
// placement by origin or centre of mass.
#include "collision/AnimationLibrary.h"
#include "interfaces/common/CfgReader.h"
#include "objects/GameObjectTypes.h"
#include "objects/SolidBody.h"
#include "tests/mission/MissionWorld.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;
using Mat3 = Math::Matrix<3, float>;

// Drives a solid body through its public calls and compares velocity, spin, position and published
// world state with values worked out by hand or by Eigen. The fixture builds bodies from key text,
// owns them with their configs and deinitialises them after each test. The tests place a body,
// give it motion, advance it by whole world steps and then read it back. Several need a few steps
// first, because mass properties and the meaning of a position depend on the body having been
// updated.
class SolidBodyTest : public ::testing::Test
{
protected:
  void TearDown() override
  {
    // Every body is deinitialised while all the others still exist; the library is cleared once no
    // body is left.
    for (auto& body : m_Bodies)
      body->deinit();
    m_Bodies.clear();
    Collision::CAnimationLibrary::instance().clear();
  }

  CSolidBody* make(const std::string& keys)
  {
    auto config = std::make_unique<CFGREADER>();
    config->LoadFromText("collisionbody = collision/box.col\nmass = 100\n" + keys, "Solid.txt");
    // The low bits count from 1 with the bodies made so far, giving 6145, 6146 and so on. Ids must
    // differ within a test because recorded contacts are looked up by the other body's id.
    auto body = std::make_unique<CSolidBody>((6 << 10) | std::int32_t(m_Bodies.size() + 1), 0x501eu, nullptr, GOT_TRASH);
    CSolidBody* made = body.get();
    EXPECT_TRUE(body->init(config.get(), nullptr));
    m_Configs.push_back(std::move(config));
    m_Bodies.push_back(std::move(body));
    return made;
  }

  // One world step of the body as the frame runs it.
  static void step(CSolidBody& body, int count = 1)
  {
    for (int i = 0; i < count; ++i)
    {
      body.update(WORLD_STEP_LENGTH);
      body.propagateWorldMatrix(nullptr);
      body.rotateWorldStates();
    }
  }

  // Weightless at 1000 m, moving fast enough that the damping of slow bodies stays out, stepped
  // until its mass properties are set; a contact record at its centre of mass.
  CSolidBody* moving(const std::string& keys, const Vec3f& velocity, SBodyContact& contact)
  {
    // The caller's keys follow the gravity key in the same text. The contact is filled after the
    // three steps, so its point and velocity match the body at the moment of the strike; at 20 m/s
    // a body moves 0.4 m per step, and an earlier copy would be stale.
    CSolidBody* body = make("GravityK = 0\n" + keys);
    body->setPosition(0.0, 1000.0, 0.0);
    body->setInitialVelocity(velocity);
    step(*body, 3);
    contact.m_Point = body->getCogPosition();
    contact.m_Velocity = body->getLinearVelocity();
    return body;
  }

  // The rows are the body's x, y and z axes expressed in world directions.
  static Mat3 rows(const Vec3f& x, const Vec3f& y, const Vec3f& z)
  {
    Mat3 m = Mat3::identity();
    m.setRow3(0, x);
    m.setRow3(1, y);
    m.setRow3(2, z);
    return m;
  }

  // Turns the body about its centre of mass: the translation row is filled with the present
  // centre, so only the orientation changes.
  static void orient(CSolidBody& body, const Mat3& m)
  {
    Math::Matrix<4, double> transform = Math::Matrix<4, double>::identity();
    for (int row = 0; row < 3; ++row)
      transform.setRow3(row, Math::convert<double>(m.getRow3(row)));
    transform.setRow3(3, body.getCogPosition());
    body.setTransform(transform);
  }

  // Members are destroyed in reverse order: bodies first, then the configs they were initialised
  // from, and the folder scope last.
  CDataFolderScope m_Folder;
  std::vector<std::unique_ptr<CFGREADER>> m_Configs;
  std::vector<std::unique_ptr<CSolidBody>> m_Bodies;
};
} // namespace

TEST_F(SolidBodyTest, StartsInTheSolidControlStateAndAnswersItsContactPairOnlyWhenAsked)
{
  CSolidBody* body = make("Rebound = 0.3\nFriction = 0.7\n");
  EXPECT_EQ(body->getControlState(), -97);
  float pair[2] = {};
  body->getContactCoefficients(pair);
  EXPECT_FLOAT_EQ(pair[0], 0.3f);
  EXPECT_FLOAT_EQ(pair[1], 0.7f);
  // A null output must be accepted; the check is simply that the call returns.
  body->getContactCoefficients(static_cast<float*>(nullptr));
}

TEST_F(SolidBodyTest, AFreeBodyGainsGTimesTheElapsedTimeInSpeed)
{
  CSolidBody* body = make("");
  body->setPosition(0.0, 1000.0, 0.0);
  // Fast enough along x that the damping of slow bodies stays out.
  body->setInitialVelocity(Vec3f{20.0f, 0.0f, 0.0f});
  step(*body, 3);
  // The baseline is taken after the settling steps, so what they added does not count. From here
  // 100 steps of 0.02 s make 2 s, or −19.6 m/s along y.
  const Vec3f before = body->getLinearVelocity();
  constexpr int STEPS = 100;
  step(*body, STEPS);
  const float elapsed = float(STEPS) * float(WORLD_STEP_LENGTH);
  EXPECT_NEAR(body->getLinearVelocity().y - before.y, -9.8f * elapsed, 1e-4f);
  EXPECT_NEAR(body->getLinearVelocity().x, 20.0f, 1e-4f);
  SWorldState state;
  body->getWorldState(state);
  EXPECT_EQ(state.m_Position, body->getCogPosition());
  EXPECT_EQ(state.m_Velocity, body->getLinearVelocity());
  EXPECT_FLOAT_EQ(state.m_fMass, 100.0f);
}

TEST_F(SolidBodyTest, ATorqueFreeSpinKeepsItsRateAboutEachAxis)
{
  for (int axis = 0; axis < 3; ++axis)
  {
    CSolidBody* body = make("GravityK = 0\n");
    body->setPosition(0.0, 1000.0, 0.0);
    body->setInitialVelocity(Vec3f{20.0f, 0.0f, 0.0f});
    Vec3f spin{};
    spin[axis] = 2.0f;
    body->setSpin(spin);
    // 150 steps are 3 s, so at 2 rad/s the body turns by about 6 rad, nearly a full circle, long
    // enough for drift between axes to show.
    step(*body, 150);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(body->getSpin()[i], spin[i], 1e-4f) << "axis " << axis;
    SWorldState state;
    body->getWorldState(state);
    EXPECT_NEAR(state.m_AngularVelocity[axis], -2.0f, 1e-4f) << "reported the other way round";
  }
}

TEST_F(SolidBodyTest, TheWorldStateQuaternionAgreesWithEigenOnEveryBranch)
{
  CSolidBody* body = make("");
  // 2.6 rad is about 149 degrees with a cosine near −0.857, so the trace 1 + 2c is about −0.71. A
  // negative trace rules out starting from w, and the largest diagonal element selects x, y or z
  // instead. The identity and the 45 degree case have a positive trace and start from w.
  const float c = std::cos(2.6f), s = std::sin(2.6f);
  const float h = std::sqrt(0.5f);
  const Mat3 cases[] = {
    Mat3::identity(),
    rows({1, 0, 0}, {0, c, s}, {0, -s, c}),               // past a half turn about x
    rows({c, 0, -s}, {0, 1, 0}, {s, 0, c}),               // about y
    rows({c, s, 0}, {-s, c, 0}, {0, 0, 1}),               // about z
    rows({0, 1, 0}, {1, 0, 0}, {0, 0, -1}),               // half turn about (1, 1, 0): x and y tie
    rows({h, h, 0}, {-h, h, 0}, {0, 0, 1}),
  };
  for (const Mat3& m : cases)
  {
    orient(*body, m);
    SWorldState state;
    body->getWorldState(state);
    Eigen::Matrix3f rotation;
    // Copied index for index, without a transpose. The components are compared directly, so the
    // sign must match too, although q and −q are the same rotation: the case about z gives z near
    // 0.964 with w near −0.267, not the negated pair.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        rotation(i, j) = m.m[i][j];
    const Eigen::Quaternionf expected(rotation);
    EXPECT_NEAR(state.m_Orientation.x, expected.x(), 1e-5f);
    EXPECT_NEAR(state.m_Orientation.y, expected.y(), 1e-5f);
    EXPECT_NEAR(state.m_Orientation.z, expected.z(), 1e-5f);
    EXPECT_NEAR(state.m_Orientation.w, expected.w(), 1e-5f);
  }
}

TEST_F(SolidBodyTest, APointIsTheCentreOfMassBeforeTheFirstUpdateAndTheOriginAfterIt)
{
  CSolidBody* body = make("cog = 0 0.5 0\nGravityK = 0\n");
  body->setPosition(1.0, 2.0, 3.0);
  EXPECT_EQ(body->getCogPosition(), (Vec3d{1.0, 2.0, 3.0}));
  // On its side: the body's up axis points along −x.
  orient(*body, rows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}));
  // This first update switches what setPosition() means. Afterwards the 0.5 m offset along the
  // body's up axis, now −x, puts the centre at 10 − 0.5 = 9.5 for an origin at 10.
  step(*body);
  body->setPosition(10.0, 5.0, 0.0);
  EXPECT_NEAR(body->getCogPosition().x, 9.5, 1e-6);
  EXPECT_NEAR(body->getCogPosition().y, 5.0, 1e-6);
  const Vec3d origin = body->getWorldPosition();
  EXPECT_NEAR(origin.x, 10.0, 1e-5);
  EXPECT_NEAR(origin.y, 5.0, 1e-5);
}

TEST_F(SolidBodyTest, OrientationTakesTheHeadingAloneAndTranslateSkipsAReplica)
{
  CSolidBody* body = make("");
  body->setPosition(4.0, 5.0, 6.0);
  // The first and last angles are nonzero to show that they are ignored; the quarter turn of
  // heading alone sends the body's x axis to +z and its z axis to −x.
  body->setOrientation(0.3f, std::numbers::pi_v<float> / 2.0f, -1.0f);
  const Mat3& m = body->getOrientation();
  const Mat3 expected = rows({0, 0, 1}, {0, 1, 0}, {-1, 0, 0});
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(m.m[i][j], expected.m[i][j], 1e-6f) << i << "," << j;
  EXPECT_EQ(body->getCogPosition(), (Vec3d{4.0, 5.0, 6.0}));

  body->translate(Vec3f{1.0f, -1.0f, 0.5f});
  EXPECT_EQ(body->getCogPosition(), (Vec3d{5.0, 4.0, 6.5}));
  // From here the same call must leave the position as it was.
  body->setNetworkReplica();
  body->translate(Vec3f{1.0f, 1.0f, 1.0f});
  EXPECT_EQ(body->getCogPosition(), (Vec3d{5.0, 4.0, 6.5}));
}

TEST_F(SolidBodyTest, ARecordedContactAddsItsShareOfThePairsForce)
{
  CSolidBody* other = make("GravityK = 0\n");
  other->setPosition(0.0, 1001.0, 0.0);
  SBodyContact contact;
  CSolidBody* body = moving("", Vec3f{20.0f, 0.0f, 0.0f}, contact);
  contact.m_Normal = {0.0f, 1.0f, 0.0f};
  contact.m_pOther = other;
  contact.m_Impulse = {0.0f, 0.0f, 300.0f};
  // Half the pair's weight: 150 N through the centre of mass, 100 kg, one step.
  body->recordCollisionWith(contact, 600.0f);
  EXPECT_EQ(body->getContacts().count(other->getId()), 1u) << "kept for the rest test";
  step(*body);
  EXPECT_NEAR(body->getLinearVelocity().z, 150.0f / 100.0f * float(WORLD_STEP_LENGTH), 1e-6f);
  // Without weight it is recorded and adds nothing.
  body->recordCollisionWith(contact, 0.0f);
  // The earlier force acted for one step only, so the speed stays at the 0.03 m/s it gave; a force
  // applied again would make it 0.06. The zero weight must not produce a NaN either.
  step(*body);
  EXPECT_NEAR(body->getLinearVelocity().z, 0.03f, 1e-6f);
  EXPECT_TRUE(std::isfinite(body->getLinearVelocity().z));
}

TEST_F(SolidBodyTest, AnAirscrewStrikeStopsTheBladesApproachAndReportsAHardKnock)
{
  struct SCase
  {
    float m_fBladeSpeed;
    bool m_bHard;
  } cases[] = {{5.0f, true}, {0.5f, false}};
  for (const SCase& c : cases)
  {
    SBodyContact contact;
    // The 20 m/s is along y, across the contact normal, so it keeps slow-body damping out without
    // adding to the blade's approach along x.
    CSolidBody* body = moving("Rebound = 0.1\n", Vec3f{0.0f, 20.0f, 0.0f}, contact);
    // The blade comes from +x: the strike pushes the body along −x.
    contact.m_Normal = {1.0f, 0.0f, 0.0f};
    contact.m_OtherVelocity = {-c.m_fBladeSpeed, 0.0f, 0.0f};
    EXPECT_EQ(body->collisionByAirscrew(contact), c.m_bHard) << c.m_fBladeSpeed;
    // The qualified call bypasses the override. It comes before the step, so any force it added
    // would also show in the final speed, expected at −5.5 m/s for the fast blade and −0.55 m/s
    // for the slow one.
    EXPECT_FALSE(body->CPhysicsBody::collisionByAirscrew(contact)) << "a plain body does not answer";
    step(*body);
    // The approach stopped with the rebound: 1.1 × the blade's speed.
    EXPECT_NEAR(body->getLinearVelocity().x, -1.1f * c.m_fBladeSpeed, 1e-4f) << c.m_fBladeSpeed;
  }
}
