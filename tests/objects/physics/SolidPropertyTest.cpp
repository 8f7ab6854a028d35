// Solid bodies: their keys, contact forces, the integration step, and a box on the ground of a
// mission the world has loaded.
#include "collision/AnimationLibrary.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "tests/mission/MissionWorld.h"
#include "objects/DamageGroups.h"
#include "tests/objects/physics/SolidBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
using namespace PhysicsTest;

// A solid box whose damage is one group that takes collision damage wherever the knock lands.
class CDamageableBox : public CSolidBox, public CDamageGroups
{
public:
  using CSolidBox::CSolidBox;
  CDamage* getDamage() override { return this; }
  bool init(CFGREADER* config, const SObjectAttr* attr) override
  {
    return CSolidBox::init(config, attr) && initFromConfig(config, this);
  }
  bool deinit() override
  {
    CDamageGroups::deinit();
    return CSolidBox::deinit();
  }
};
constexpr const char* HULL = "mass = 1000\n[dgroup Hull]\nCollisionMinImpulse = 100000\n"
                             "CollisionLifeRate = 1000000\nAlwaysColDamage = 1\n[end]\n";

constexpr float PI = 3.14159265f;

class SolidPropertyTest : public ::testing::Test
{
protected:
  void TearDown() override
  {
    for (auto& box : m_Boxes)
      box->deinit();
    m_Boxes.clear();
    Collision::CAnimationLibrary::instance().clear();
  }

  // A unit box with the given keys.
  template <class TBox = CSolidBox>
  TBox* make(const std::string& keys, IObjectWorld* world = nullptr)
  {
    auto config = std::make_unique<CFGREADER>();
    config->LoadFromText("collisionbody = collision/box.col\n" + keys, "Box.txt");
    auto box = std::make_unique<TBox>((5 << 10) | std::int32_t(m_Boxes.size() + 1), world);
    TBox* made = box.get();
    EXPECT_TRUE(box->init(config.get(), nullptr));
    m_Configs.push_back(std::move(config));
    m_Boxes.push_back(std::move(box));
    return made;
  }

  // A contact half a metre under the centre (its arm along the normal), pressing down.
  static SSolidContact below(const CSolidBox& box, float depth, const Vec3f& velocity)
  {
    SSolidContact contact;
    contact.m_Point = box.getCogPosition() + Vec3d{0.0, -0.5, 0.0};
    contact.m_Normal = {0.0f, -1.0f, 0.0f};
    contact.m_fDepth = depth;
    contact.m_Velocity = velocity;
    return contact;
  }

  CDataFolderScope m_Folder;
  std::vector<std::unique_ptr<CFGREADER>> m_Configs;
  std::vector<std::unique_ptr<CSolidBox>> m_Boxes;
};
} // namespace

TEST_F(SolidPropertyTest, KeysAndTheirDefaults)
{
  const CSolidBox* plain = make("");
  EXPECT_FLOAT_EQ(plain->getRebound(), 0.1f);
  EXPECT_FLOAT_EQ(plain->getFriction(), 0.5f);
  EXPECT_FLOAT_EQ(plain->getMaxDeep(), 0.2f);
  EXPECT_FLOAT_EQ(plain->getConfiguredMass(), 50000.0f);
  EXPECT_FLOAT_EQ(plain->getTotalMass(), 50000.0f);
  EXPECT_TRUE(plain->isFreezeEnabled());
  EXPECT_FALSE(plain->hasDynamicCog());
  EXPECT_FLOAT_EQ(plain->getInertiaScale(), 1.0f);
  EXPECT_FLOAT_EQ(plain->getGravityK(), 1.0f);
  EXPECT_FLOAT_EQ(plain->getStabSpin(), 0.0f);
  EXPECT_FLOAT_EQ(plain->getTLimit(), 200.0f);
  EXPECT_FLOAT_EQ(plain->getSpinLimit(), 0.0f);
  EXPECT_EQ(plain->getCogOffset(), (Vec3f{0.0f, 0.0f, 0.0f}));
  EXPECT_GE(plain->getUpdatePhase(), 0);
  EXPECT_LT(plain->getUpdatePhase(), 64);

  const CSolidBox* set = make("Rebound = 0.3\nFriction = 0.7\nMaxDeep = 0.1\nmass = 1000\nEnableFreeze = false\n"
                              "dynamiccog = true\nik = 2\nGravityK = 0.5\nStabSpin = 1\ntlimit = 0\nSpinLimit = 90\n"
                              "cog = 0 1 0\n");
  EXPECT_FLOAT_EQ(set->getRebound(), 0.3f);
  EXPECT_FLOAT_EQ(set->getFriction(), 0.7f);
  EXPECT_FLOAT_EQ(set->getMaxDeep(), 0.1f);
  EXPECT_FLOAT_EQ(set->getTotalMass(), 1000.0f);
  EXPECT_FALSE(set->isFreezeEnabled());
  EXPECT_TRUE(set->hasDynamicCog());
  EXPECT_FLOAT_EQ(set->getInertiaScale(), 2.0f);
  EXPECT_FLOAT_EQ(set->getGravityK(), 0.5f);
  EXPECT_FLOAT_EQ(set->getStabSpin(), 1.0f);
  EXPECT_FLOAT_EQ(set->getTLimit(), 0.0f);
  EXPECT_FLOAT_EQ(set->getSpinLimit(), PI / 2.0f);
  EXPECT_EQ(set->getCogOffset(), (Vec3f{0.0f, 1.0f, 0.0f}));
}

TEST_F(SolidPropertyTest, PenaltyAtMaxDeepIsEightWeightsAlongMinusTheNormal)
{
  CSolidBox* box = make("mass = 1000\nGravityK = 2\nMaxDeep = 0.25\n");
  SSolidContact contact = below(*box, 0.25f, {});
  contact.m_Flags = SSolidContact::FULL_WEIGHT;
  const Vec3f force = box->computePenaltyForce(contact, false);
  EXPECT_FLOAT_EQ(force.y, 8.0f * 2.0f * 9.8f * 1000.0f);
  EXPECT_EQ(force.x, 0.0f);
  EXPECT_EQ(force.z, 0.0f);
  // Deeper than 2 m counts as 2 m.
  contact.m_fDepth = 5.0f;
  EXPECT_FLOAT_EQ(box->computePenaltyForce(contact, false).y, 8.0f * 2.0f * 9.8f * 1000.0f * 8.0f);
}

TEST_F(SolidPropertyTest, FrictionAlongTheSlideAndASoftReboundUnderZero)
{
  CSolidBox* box = make("mass = 1000\n");
  // Sliding at 0.5 m/s: friction 0.5 × the load × the speed, against the slide.
  SSolidContact contact = below(*box, 0.2f, {0.5f, 0.0f, 0.0f});
  contact.m_Flags = SSolidContact::FULL_WEIGHT;
  const float load = 8.0f * 9.8f * 1000.0f;
  const Vec3f force = box->computePenaltyForce(contact, true);
  EXPECT_FLOAT_EQ(force.y, load);
  EXPECT_FLOAT_EQ(force.x, -0.5f * load * 0.5f);
  // A rebound of −0.5 softens the penalty to (1 − 0.5)².
  CSolidBox* soft = make("mass = 1000\nRebound = -0.5\n");
  EXPECT_FLOAT_EQ(soft->computePenaltyForce(below(*soft, 0.2f, {}), false).y, load * 0.25f);
}

TEST_F(SolidPropertyTest, AResolvedContactIsHardOverThirtyG)
{
  CSolidBox* box = make("mass = 1000\n");
  SSolidContact deep = below(*box, 2.0f, {});
  EXPECT_TRUE(box->resolveContact(deep));
  EXPECT_FLOAT_EQ(deep.m_Force.y, 8.0f * 9.8f * 1000.0f * 10.0f);
  SSolidContact shallow = below(*box, 0.01f, {});
  EXPECT_FALSE(box->resolveContact(shallow));
  // Pressing in at 1 m/s adds the impulse that stops it within a step, with its rebound.
  SSolidContact moving = below(*box, 0.01f, {0.0f, -1.0f, 0.0f});
  box->resolveContact(moving);
  EXPECT_NEAR(moving.m_Force.y, 8.0f * 9.8f * 1000.0f * 0.05f * (1.0f - 0.5f / box->getShapeRadius(0)) + 50.0f * 1100.0f,
              0.5f);
  // A force the generator set stays.
  SSolidContact given = below(*box, 2.0f, {});
  given.m_Force = {0.0f, 10.0f, 0.0f};
  EXPECT_FALSE(box->resolveContact(given));
  EXPECT_EQ(given.m_Force, (Vec3f{0.0f, 10.0f, 0.0f}));
}

TEST_F(SolidPropertyTest, ALeavingContactIsPulledBackOnlyWhenSlowerThanAFifthOfTheRadius)
{
  CSolidBox* box = make("mass = 1000\n");
  const float radius = box->getShapeRadius(0);
  // Closing speed −R/10: caught up by half, halved again, no restitution.
  const Vec3f slow = box->computeImpulse(below(*box, 0.1f, {0.0f, radius / 10.0f, 0.0f}), true);
  EXPECT_NEAR(slow.y, -radius / 40.0f * 1000.0f, 1e-3f);
  EXPECT_EQ(slow.x, 0.0f);
  const Vec3f fast = box->computeImpulse(below(*box, 0.1f, {0.0f, radius / 5.0f * 1.01f, 0.0f}), true);
  EXPECT_EQ(fast, (Vec3f{0.0f, 0.0f, 0.0f}));
  // Pressing in at 1 m/s: (1 + e) × the momentum along the normal, outwards.
  const Vec3f in = box->computeImpulse(below(*box, 0.1f, {0.0f, -1.0f, 0.0f}), true);
  EXPECT_NEAR(in.y, 1.1f * 1000.0f, 1e-2f);
}

TEST_F(SolidPropertyTest, TorqueIsCutToTLimitTimesMassUnlessTheLimitIsOff)
{
  struct SCase
  {
    const char* keys;
    float torque;
  } cases[] = {{"mass = 1000\ntlimit = 2\n", 2000.0f}, {"mass = 1000\ntlimit = 0\n", 10000.0f}};
  for (const SCase& c : cases)
  {
    CSolidBox* box = make(c.keys);
    const Vec3d arm = box->getCogPosition() + Vec3d{10.0, 0.0, 0.0};
    box->addForceAtPoint({0.0f, 0.0f, 1000.0f}, &arm);
    // Forces under a hundredth of a newton are dropped.
    box->addForceAtPoint({0.001f, 0.0f, 0.0f}, &arm);
    EXPECT_EQ(box->getForceSum(), (Vec3f{0.0f, 0.0f, 1000.0f})) << c.keys;
    EXPECT_FLOAT_EQ(box->getTorqueSum().y, c.torque) << c.keys;
    EXPECT_EQ(box->getTorqueSum().x, 0.0f) << c.keys;
  }
}

TEST_F(SolidPropertyTest, SpinLimitAndTheDampingOfSlowBodies)
{
  // Fast: the spin stops at 90 degrees per second and nothing is damped.
  CSolidBox* fast = make("mass = 1000\ntlimit = 0\nSpinLimit = 90\n");
  const Vec3d arm = fast->getCogPosition() + Vec3d{10.0, 0.0, 0.0};
  fast->addForceAtPoint({0.0f, 0.0f, 1000.0f}, &arm);
  fast->addForceAtPoint({100000.0f, 0.0f, 0.0f}, nullptr);
  fast->integrate(0.02f);
  EXPECT_FLOAT_EQ(Math::length(fast->getSpin()), PI / 2.0f);
  EXPECT_FLOAT_EQ(fast->getLinearVelocity().x, 2.0f);
  EXPECT_EQ(fast->getForceSum(), (Vec3f{0.0f, 0.0f, 0.0f}));

  // Under 1.5 m/s both speeds lose 0.2 % per step.
  CSolidBox* slow = make("mass = 1000\ntlimit = 0\n");
  slow->setLinearVelocity({1.0f, 0.0f, 0.0f});
  slow->addForceAtPoint({0.0f, 0.0f, 1000.0f}, &arm);
  slow->integrate(0.02f);
  EXPECT_FLOAT_EQ(slow->getLinearVelocity().x, 0.998f);
  EXPECT_FLOAT_EQ(slow->getLinearVelocity().z, 0.02f * 0.998f);
  EXPECT_FLOAT_EQ(slow->getSpin().y, 200.0f * 0.998f);

  // A slow spin that swings back past zero stops under StabSpin.
  for (const char* keys : {"mass = 1000\ntlimit = 0\nStabSpin = 1\n", "mass = 1000\ntlimit = 0\n"})
  {
    CSolidBox* swinging = make(keys);
    const Vec3d side = swinging->getCogPosition() + Vec3d{10.0, 0.0, 0.0};
    swinging->addForceAtPoint({0.0f, 0.0f, 1.0f}, &side);
    swinging->integrate(0.02f);
    swinging->addForceAtPoint({0.0f, 0.0f, -1.5f}, &side);
    swinging->integrate(0.02f);
    const float expected = swinging->getStabSpin() > 0.0f ? 0.0f : (0.2f * 0.998f - 0.3f) * 0.998f;
    EXPECT_NEAR(swinging->getSpin().y, expected, 1e-6f) << keys;
  }
}

TEST_F(SolidPropertyTest, TransformPlacesTheOriginAwayFromTheCentreOfGravity)
{
  CSolidBox* box = make("cog = 0 1 0\n");
  Math::Matrix<4, double> placed = Math::Matrix<4, double>::identity();
  placed.setRow3(0, {0.0, 1.0, 0.0});
  placed.setRow3(1, {-1.0, 0.0, 0.0});
  placed.setRow3(3, {10.0, 5.0, 3.0});
  box->setTransform(placed);
  EXPECT_EQ(box->getCogPosition(), (Vec3d{10.0, 5.0, 3.0}));
  const Math::Matrix<4, double> transform = box->getTransform();
  EXPECT_EQ(transform.getRow3(0), (Vec3d{0.0, 1.0, 0.0}));
  EXPECT_EQ(transform.getRow3(1), (Vec3d{-1.0, 0.0, 0.0}));
  EXPECT_EQ(transform.getRow3(3), (Vec3d{11.0, 5.0, 3.0}));
  EXPECT_EQ(transform.m[3][3], 1.0);
}

TEST_F(SolidPropertyTest, AModelWithoutVolumeLeavesTheInertiaUnscaled)
{
  // A flat square: a collision model of mass 0.
  const std::filesystem::path folder =
    std::filesystem::temp_directory_path() / ("kalvex_solid_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "collision");
  std::ofstream(folder / "collision/flat.col")
    << "allobjects = 1\n[object 0]\nname = flat\nvertex = 0 -0.5 0 -0.5\nvertex = 1 0.5 0 -0.5\n"
       "vertex = 2 -0.5 0 0.5\nvertex = 3 0.5 0 0.5\nface = 0 0 2 3\nface = 1 0 3 1\n[end]\n";
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  CFGREADER config;
  config.LoadFromText("collisionbody = collision/flat.col\nmass = 1000\n", "Flat.txt");
  CSolidBox flat((5 << 10) | 99, nullptr);
  EXPECT_TRUE(flat.init(&config, nullptr));
  std::filesystem::current_path(old);
  for (int i = 0; i < 3; ++i)
    flat.step();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
    {
      EXPECT_TRUE(std::isfinite(flat.getInertiaTensor().m[i][j]));
      // The singular tensor keeps the inverse it was built with.
      EXPECT_EQ(flat.getWorldInverseInertiaTensor().m[i][j], i == j ? 1.0f : 0.0f);
    }
  flat.deinit();
  std::filesystem::remove_all(folder);
}

TEST_F(SolidPropertyTest, RoughnessCommandOnSteps1And9And17)
{
  CSolidBox* box = make("");
  for (int i = 0; i < 17; ++i)
    box->step();
  EXPECT_EQ(box->m_RoughnessSteps, (std::vector<std::int32_t>{1, 9, 17}));
}

TEST_F(SolidPropertyTest, MassOfAttachedChildrenMovesADynamicCentreOfGravity)
{
  CSolidBox* box = make("mass = 3\ndynamiccog = true\n[attach 1]\n[end]\n");
  // A child of mass 1 whose state stands 4 m up (its inertia still the constructed identity).
  CSolidBox* child = make("mass = 1\n");
  Math::Matrix<4, double> up = Math::Matrix<4, double>::identity();
  up.setRow3(3, {0.0, 4.0, 0.0});
  child->setTransform(up);
  child->step();
  ASSERT_TRUE(box->attachChild(child, 1));
  box->step();
  box->step();
  EXPECT_FLOAT_EQ(box->getTotalMass(), 4.0f);
  EXPECT_FLOAT_EQ(box->getCogOffset().y, 1.0f);
  // The box's own 1/6 moved 1 m and scaled by 3/1, plus the child's 1 and its 3 m arm.
  EXPECT_FLOAT_EQ(box->getInertiaTensor().m[0][0], (1.0f / 6.0f + 1.0f) * 3.0f + 1.0f + 9.0f);
  EXPECT_FLOAT_EQ(box->getInertiaTensor().m[1][1], 0.5f + 1.0f);
  EXPECT_FLOAT_EQ(box->getInertiaTensor().m[2][2], box->getInertiaTensor().m[0][0]);
}

namespace
{
class SolidWorldTest : public SolidPropertyTest
{
protected:
  void SetUp() override { ASSERT_EQ(loadServerMission(m_World), 1); }
  void TearDown() override
  {
    SolidPropertyTest::TearDown();
    closeServerMission(m_World);
  }
  MissionManagerSpace::DBLandscape& landscape() { return *m_World.getMissionManager()->getDBLandscape(); }

  CMissionWorld m_World;
};
} // namespace

TEST_F(SolidWorldTest, AUnitBoxDroppedFromOneMetreComesToRestOnItsFourBottomCorners)
{
  // Open flat ground of the example mission, away from its hills and river.
  const double x = 5000.0, z = 2000.0;
  const double ground = landscape().getHeight(x, z);
  CSolidBox* box = make("mass = 1000\n", &m_World);
  Math::Matrix<4, double> start = Math::Matrix<4, double>::identity();
  start.setRow3(3, {x, ground + 1.5, z});
  box->setTransform(start);

  box->step();
  // The first step samples the ground's roughness and publishes 5 % of it.
  EXPECT_FLOAT_EQ(box->getTargetRoughness(), 0.2f);
  float published = 0.0f;
  ASSERT_TRUE(box->getCommand(COMMAND_GROUND_ROUGHNESS, &published));
  EXPECT_FLOAT_EQ(published, 0.2f * 0.05f);

  int steps = 1;
  for (; steps < 1500 && !box->isFrozen(); ++steps)
    box->step();
  ASSERT_TRUE(box->isFrozen()) << "still moving after " << steps << " steps";
  EXPECT_GT(steps, 50); // a fall of 1 m takes 0.45 s
  EXPECT_EQ(box->getContactList().size(), 4u);
  const Math::Matrix<4, double> rest = box->getTransform();
  // Weighted by their share, the four corners carry the weight as one would: its penalty
  // 8 g / (K MaxDeep) per metre, K = (1 + 3 for the corner's turn) / mass, holds it 0.1 m deep.
  EXPECT_NEAR(rest.m[3][1] - 0.5, ground - 0.1, 0.005);
  EXPECT_NEAR(rest.m[3][0], x, 0.01);
  EXPECT_NEAR(rest.m[3][2], z, 0.01);
  EXPECT_GT(rest.m[1][1], 0.999);
  // Frozen, it stays put.
  box->step();
  EXPECT_EQ(box->getLinearVelocity(), (Vec3f{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(box->getSpin(), (Vec3f{0.0f, 0.0f, 0.0f}));
}

TEST_F(SolidWorldTest, DistortedGroundHeightAddsTheCratersScaledByTheFactor)
{
  float normal[4] = {};
  const double flat = getDistortedGroundHeight(&m_World, 1.0f, 3000.0, 3000.0, normal, 0x300);
  EXPECT_DOUBLE_EQ(flat, landscape().getHeight(3000.0, 3000.0, nullptr, 0x300));
  EXPECT_FLOAT_EQ(normal[1], 1.0f);
  EXPECT_EQ(getDistortedGroundHeight(nullptr, 1.0f, 3000.0, 3000.0, nullptr, 0x300), 0.0);

  ASSERT_NE(m_World.createStaticObject(MissionManagerSpace::MOT_CRATER, "crater", 3000, 20, 3000, 0, 1, 0), nullptr);
  // A crater sinks its centre by 1 m.
  EXPECT_DOUBLE_EQ(getDistortedGroundHeight(&m_World, 0.5f, 3000.0, 3000.0, nullptr, 0x300), flat - 0.5);
  EXPECT_DOUBLE_EQ(getDistortedGroundHeight(&m_World, 0.0f, 3000.0, 3000.0, nullptr, 0x300), flat);
  // On its east slope the normal leans west.
  getDistortedGroundHeight(&m_World, 0.5f, 3002.0, 3000.0, normal, 0x300);
  EXPECT_LT(normal[0], 0.0f);
  EXPECT_NEAR(std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]), 1.0f, 1e-5f);
}

TEST_F(SolidWorldTest, HeightUnderABodyTakesTheCraterByItsRoughnessUnlessInfoFlagBit0IsSet)
{
  const double plain = landscape().getHeight(3000.0, 3000.0, nullptr, 0x301);
  ASSERT_NE(m_World.createStaticObject(MissionManagerSpace::MOT_CRATER, "crater", 3000, 20, 3000, 0, 1, 0), nullptr);
  CSolidBox* box = make("mass = 1000\n", &m_World);
  Math::Matrix<4, double> start = Math::Matrix<4, double>::identity();
  start.setRow3(3, {3000.0, plain + 0.4, 3000.0});
  box->setTransform(start);
  box->step();
  // One step smooths 5 % of the ground's 0.2 in.
  ASSERT_FLOAT_EQ(box->getRoughness(), 0.01f);
  EXPECT_NEAR(box->getHeight(3000.0, 3000.0, 0.0, nullptr, 0x301), plain - 0.01, 1e-6);
  float normal[4] = {};
  box->getHeight(3002.0, 3000.0, 0.0, normal, 0x301);
  EXPECT_LT(normal[0], 0.0f);
  box->setInfoFlags(1);
  EXPECT_DOUBLE_EQ(box->getHeight(3000.0, 3000.0, 0.0, nullptr, 0x301), plain);
}

TEST_F(SolidWorldTest, APointAskedAgainInOneStepAnswersAsBeforeAndACraterCountsFromTheNextStep)
{
  const double plain = landscape().getHeight(3002.0, 3000.0, nullptr, 0x301);
  CSolidBox* box = make("mass = 1000\n", &m_World);
  Math::Matrix<4, double> start = Math::Matrix<4, double>::identity();
  start.setRow3(3, {3000.0, plain + 0.4, 3000.0});
  box->setTransform(start);
  box->step();
  EXPECT_DOUBLE_EQ(box->getHeight(3002.0, 3000.0, 0.0, nullptr, 0x301), plain);
  // Asked again with a normal, and again into a record holding other values: the same answers.
  float first[4] = {}, again[4] = {7.0f, 7.0f, 7.0f, 7.0f};
  EXPECT_DOUBLE_EQ(box->getHeight(3002.0, 3000.0, 0.0, first, 0x301), plain);
  EXPECT_DOUBLE_EQ(box->getHeight(3002.0, 3000.0, 0.0, again, 0x301), plain);
  EXPECT_FLOAT_EQ(first[1], 1.0f);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(first[i], again[i]) << i;

  ASSERT_NE(m_World.createStaticObject(MissionManagerSpace::MOT_CRATER, "crater", 3000, 20, 3000, 0, 1, 0), nullptr);
  box->step();
  // 2 m from the centre the bowl is 0.75 m deep, scaled by the roughness.
  EXPECT_NEAR(box->getHeight(3002.0, 3000.0, 0.0, again, 0x301), plain - 0.75 * box->getRoughness(), 1e-6);
  EXPECT_LT(again[0], 0.0f);
}

TEST_F(SolidWorldTest, AKnockOverFiftyTimesTheMassClosingFasterThanOneMetreASecondCostsImpulseOverTheLifeRate)
{
  struct SCase
  {
    const char* m_sName;
    float m_fForce;   // preset, so the record keeps it
    float m_fClosing; // metres a second into the ground
    float m_fHealth;
  };
  // 1000 kg: the knock needs over 50 × the mass, 50,000 N; the group starts at 100,000 and loses 1 per 1,000,000.
  const SCase cases[] = {
      {"hard", 300000.0f, 2.0f, 0.7f},
      {"whole life at most", 3000000.0f, 2.0f, 0.0f},
      {"closing slowly", 300000.0f, 0.5f, 1.0f},
      {"leaving", 300000.0f, -2.0f, 0.7f},
      {"under 50 g", 45000.0f, 5.0f, 1.0f},
      {"under the group's least impulse", 90000.0f, 5.0f, 1.0f},
  };
  for (const SCase& c : cases)
  {
    CDamageableBox* box = make<CDamageableBox>(HULL, &m_World);
    ASSERT_EQ(box->getGroupCount(), 1);
    SSolidContact contact = below(*box, 0.01f, {0.0f, -c.m_fClosing, 0.0f});
    contact.m_Force = {0.0f, c.m_fForce, 0.0f};
    box->resolveContact(contact);
    EXPECT_FLOAT_EQ(box->getGroup(0)->getLife(), c.m_fHealth) << c.m_sName;
    EXPECT_FLOAT_EQ(box->evaluateHealth(), c.m_fHealth) << c.m_sName;
  }
}

TEST_F(SolidWorldTest, ADamageableBoxThrownAtTheGroundLosesHealthAndOneSetDownGentlyNone)
{
  const double x = 5000.0, z = 2000.0;
  const double ground = landscape().getHeight(x, z);
  const auto settle = [&](double height, float speed) {
    CDamageableBox* box = make<CDamageableBox>(HULL, &m_World);
    Math::Matrix<4, double> start = Math::Matrix<4, double>::identity();
    start.setRow3(3, {x, ground + height, z});
    box->setTransform(start);
    box->setLinearVelocity({0.0f, -speed, 0.0f});
    for (int step = 0; step < 300 && !box->isFrozen(); ++step)
      box->step();
    return box->evaluateHealth();
  };
  EXPECT_FLOAT_EQ(settle(0.45, 0.0f), 1.0f) << "resting on its corners";
  EXPECT_FLOAT_EQ(settle(1.5, 0.0f), 1.0f) << "a fall of a metre";
  const float thrown = settle(0.6, 20.0f);
  EXPECT_LT(thrown, 0.9f);
  EXPECT_GE(thrown, 0.0f);
}
