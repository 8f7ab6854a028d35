// A fragment's own life after the break: its effects dying away through the aircraft's curves and
// their reports, its contacts (a partner's stored response, the item accumulators, airscrew strikes
// with splinters at most every tenth of a second), its animation list, dust raised once where it
// lands, and the atmosphere's shared zone left alone.
#include "PlaneWorld.h"

#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "effects/batch/AeroplaneFragment.h"
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "effects/debris/StaticEmitter.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/DamageModel.h"
#include "interfaces/flightmodel/HitRecords.h"
#include "interfaces/flightmodel/Item.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "objects/BodyContact.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

namespace PlaneTest
{
namespace
{
constexpr double STEP = 0.02;
// Indices into the flight model's item table, which wingOf() uses to choose the part to break.
constexpr int WING_L = 2;
constexpr int RIGHT_WING_ITEM = 4;
constexpr const char* SPLINTERS = "LuaScripts\\WorldObjects\\Trash\\BatchTrashPlane.txt";

// Finds a part of the aircraft's active collision shape by its node's name. It gives null both
// when there is no shape and when no part matches, so callers that need the part must check it.
Collision::CConvexInstance* instanceNamed(const CPlane& made, const std::string& name)
{
  Collision::CAnimatedObject* shape = made.getActiveCollisionBounds();
  for (int i = 0; shape && i < shape->getInstanceCount(); ++i)
    if (shape->getInstance(i)->getNode()->getName() == name)
      return shape->getInstance(i);
  return nullptr;
}

class AeroplaneFragmentTest : public PlaneWorldTest
{
protected:
  // The base set-up runs first, then the scripts are put under the test's root, and only then is
  // the world loaded: the batch factory and the fragment, splinter and emitter scripts have to be
  // in place by that time.
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    write("LuaScripts/WorldObjects/BatchFactory.txt", "class_name = CBatchFactory\n");
    for (const char* file : {"Trash/PlaneFragment.txt", "Trash/BatchTrashPlane.txt", "Emitters/DustBlow1.txt",
                             "Emitters/WaterSpray1.txt"})
    {
      fs::create_directories((m_Root / "LuaScripts/WorldObjects" / file).parent_path());
      fs::copy_file(m_Source / "LuaScripts/WorldObjects" / file, m_Root / "LuaScripts/WorldObjects" / file);
    }
    load();
    // Without a batch factory splinters() would dereference null, so the set-up stops here.
    ASSERT_NE(m_World.getBatchFactory(), nullptr);
  }

  // Makes an aircraft with its flight model, level at the given height. Null means that either the
  // making or initTVK() failed.
  CPlane* flying(const char* file = "fighter_a.txt", double height = 1000.0)
  {
    CPlane* made = make(file);
    if (!made || !made->initTVK())
      return nullptr;
    made->setStartMode(0);
    made->setMissionAngles(0.0f, 0.0f, 0.0f);
    made->setPosition(0.0, height, 0.0);
    // One step with the new position and angles, so the tests start from an aircraft that has
    // already been stepped.
    made->CPhysicsBody::update(STEP);
    // The qualified call runs the body's own update() directly, without stepping the rest of the
    // world.
    return made;
  }
  // The aircraft's left wing broken off: its fragment.
  CAeroplaneFragment* wingOf(CPlane& plane, int item = WING_L)
  {
    // Setting the item's life to 0 only marks the damage; the step after it is what breaks the
    // part off and puts the fragment among the world's root bodies.
    plane.getAeroplane()->getPointersToItems()[item]->getDamageModel().setLife(0.0);
    plane.CPhysicsBody::update(STEP);
    for (CPhysicsBody* body : m_World.getRootBodies())
      if (auto* fragment = dynamic_cast<CAeroplaneFragment*>(body))
        if (m_Seen.insert(fragment).second)
          return fragment;
    return nullptr;
  }
  // Counts the splinter objects now alive. The handler may not exist before the first puff, which
  // counts as 0, so tests compare against a starting count.
  int splinters()
  {
    CBatchHandler* handler = m_World.getBatchFactory()->findHandlerByScript(SPLINTERS);
    return handler ? handler->getObjectCount() : 0;
  }

  // Fragments already handed out by wingOf(). The pointers are only compared, not followed.
  std::set<CAeroplaneFragment*> m_Seen;
};

TEST_F(AeroplaneFragmentTest, FadesRunDownOverTheirShutOffTimesAndReportBadInputs)
{
  CPlane* plane = flying();
  ASSERT_NE(plane, nullptr);
  CAeroplaneFragment* fragment = wingOf(*plane);
  ASSERT_NE(fragment, nullptr);
  // Smoke in 10 s, fire in 20 s, the rest in 3 s while burning: steps of 0.02 s until 0.
  for (const double shutOff : {10.0, 20.0, 3.0})
  {
    // A negative airspeed means it has not been taken yet. The call fills it in, which the check
    // after the loop relies on.
    double intensity = 1.0, output = 0.0, tas = -1.0;
    int steps = 0;
    // The cap of 5000 steps is 100 s, five times the longest fade, so a fade that stalls ends the
    // loop and fails the time check instead of hanging.
    while (intensity > 0.0 && steps < 5000)
    {
      fragment->decreaseFX(shutOff, STEP, true, 10.0, tas, intensity, output);
      ++steps;
      // The last step brings both intensity and output to 0, so the output is required to be
      // positive only while some intensity is left.
      if (intensity > 0.0)
      {
        EXPECT_GT(output, 0.0);
      }
    }
    // A 10 s fade takes about 500 steps of 0.02 s. Two steps of slack, 0.04 s, allow for rounding
    // in the repeated subtraction.
    EXPECT_NEAR(steps * STEP, shutOff, 2.0 * STEP) << shutOff;
    EXPECT_EQ(output, 0.0);
    EXPECT_GE(tas, 0.0) << "the fragment's airspeed was taken once";
  }
  double intensity = 0.0, output = 0.7, tas = -1.0, wind = -1.0;
  // With the intensity already 0 the call returns early and leaves the output at 0.7, so a caller
  // must not expect it to be cleared.
  EXPECT_EQ(fragment->decreaseFX(10.0, STEP, true, 10.0, tas, intensity, output), TVK::RESULT_NOTHING_TO_DO);
  EXPECT_EQ(output, 0.7);
  intensity = 0.5;
  // A shut-off time of 0 is valid input, unlike a negative one: the effect ends within this one
  // step.
  EXPECT_EQ(fragment->decreaseFX(0.0, STEP, true, 10.0, tas, intensity, output), TVK::RESULT_OK);
  EXPECT_EQ(intensity, 0.0);
  EXPECT_EQ(output, 0.0);

  const std::string name = fragment->getFragmentAeroplane()->getModelName();
  // The reports checked below all end with this text, built from the model name the fragment's own
  // flight model gives.
  const std::string tail = "\n\nFragment of airplane model name: \"" + name + "\"";
  struct SCase
  {
    double m_dShutOff, m_dTime, m_dSwitch, m_dIntensity;
    bool m_bEngine;
    const char* m_sMethod;
    std::string m_sText;
    double m_dLeft; // the intensity afterwards
  };
  // The rows differ in what a refusal leaves behind. A bad time or switch speed keeps the
  // intensity at 0.5, while a negative intensity is itself set to 0. The engine variant words its
  // switch speed report without the unit.
  const SCase cases[] = {
    {-1.0, STEP, 10.0, 0.5, false, "decreaseFX", "Input fShutOffTime < 0!\n\nfShutOffTime = -1.000000" + tail, 0.5},
    {10.0, -0.5, 10.0, 0.5, false, "decreaseFX", "Input dTime < 0!\n\ndTime = -0.500000" + tail, 0.5},
    {10.0, STEP, -2.0, 0.5, false, "decreaseFX", "Input fSwitchTAS < 0!\n\nfSwitchTAS = -2.000000 m/sec" + tail, 0.5},
    {10.0, STEP, -2.0, 0.5, true, "decreaseEngineFX", "Input fSwitchTAS < 0!\n\nfSwitchTAS = -2.000000" + tail, 0.5},
    {10.0, STEP, 10.0, -0.25, true, "decreaseEngineFX", "Input rIntensity < 0.0!\n\nrIntensity = -0.250000" + tail,
     0.0},
    {10.0, STEP, 10.0, -0.25, false, "decreaseFX", "Input rIntensity < 0.0!\n\nrIntensity = -0.250000" + tail, 0.0},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sText);
    // Empties the report list, so that the single report counted below belongs to this call.
    takeReports();
    double in = c.m_dIntensity, out = 0.3;
    // Both are marked as not taken again, since an earlier row may have filled them in.
    tas = wind = -1.0;
    const TVK::RESULT result = c.m_bEngine
                                 ? fragment->decreaseEngineFX(1, c.m_dShutOff, c.m_dTime, true, c.m_dSwitch, tas, wind,
                                                              in, out, false)
                                 : fragment->decreaseFX(c.m_dShutOff, c.m_dTime, true, c.m_dSwitch, tas, in, out);
    EXPECT_EQ(result, TVK::RESULT_BAD_INPUT);
    EXPECT_EQ(in, c.m_dLeft);
    // The output follows the intensity: cleared to 0 when the intensity was reset, otherwise still
    // the 0.3 it came in with.
    EXPECT_EQ(out, c.m_dLeft == 0.0 ? 0.0 : 0.3);
    ASSERT_EQ(TVK::CDebugInfo::getReports().size(), 1u);
    EXPECT_EQ(TVK::CDebugInfo::getReports()[0].m_iLevel, TVK::RESULT_BAD_INPUT);
    EXPECT_EQ(TVK::CDebugInfo::getReports()[0].m_sMethod, std::string("SimulationSystem::CAeroplaneFragment::") + c.m_sMethod);
    EXPECT_EQ(TVK::CDebugInfo::getReports()[0].m_sText, c.m_sText);
  }
  // An engine the aircraft never had: no air to take there.
  takeReports();
  // The earlier fades ran the intensity down to 0, so it is raised again to give the call
  // something to decrease.
  intensity = 0.5;
  tas = wind = -1.0;
  // Two codes are involved: the flight model reports the engine number as out of range, and the
  // fragment's method returns its own fault code to the caller.
  EXPECT_EQ(fragment->decreaseEngineFX(3, 10.0, STEP, true, 10.0, tas, wind, intensity, output, false),
            TVK::RESULT_FAULT_15);
  const auto reports = takeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first, TVK::RESULT_OUT_OF_RANGE);
  EXPECT_EQ(reports[0].second, "numEngine is out of range: [1...1]! numEngine = 3" + tail);
}

TEST_F(AeroplaneFragmentTest, AStoredResponseIsGatheredUnchangedAndItem200IsRefused)
{
  CPlane* plane = flying();
  CPlane* other = flying();
  ASSERT_TRUE(plane && other);
  CAeroplaneFragment* fragment = wingOf(*plane);
  ASSERT_NE(fragment, nullptr);
  fragment->CPhysicsBody::update(STEP);
  fragment->CPhysicsBody::update(STEP);
  // The contact's impulse is turned into a force with this internal step, so the expected values
  // are worked out from it and not from STEP.
  const float dt = fragment->getInternalStep();

  SBodyContact record;
  const TVK::CVector3D at = fragment->getFragmentAeroplane()->getDynamicBody().getPosition();
  record.m_Point = {at.x, at.y, at.z};
  record.m_Normal = {0.0f, -1.0f, 0.0f};
  record.m_fDepth = 0.05f;
  // The struck part is looked up on the aircraft, not on the fragment: the fragment's contacts
  // name parts by the instances of the aircraft it came from.
  record.m_pPart = instanceNamed(*plane, "Ailer_L_0");
  record.m_pOtherPart = instanceNamed(*other, "Ailer_R_0");
  record.m_pOther = other;
  record.m_Impulse = {0.0f, 300.0f, 0.0f};
  record.m_Second = {0.0f, 0.0f, 40.0f};
  ASSERT_NE(record.m_pPart, nullptr);
  // A copy from before the call, to show that the stored response is not altered and to serve as
  // the base of the stray contact below.
  const SBodyContact before = record;
  ASSERT_TRUE(fragment->handleContact(record, 1));
  EXPECT_EQ(record.m_Impulse.y, before.m_Impulse.y);
  EXPECT_EQ(record.m_Second.z, before.m_Second.z);
  // The impulse is the force over the internal step, weighted by its own size.
  double weight = fragment->getForceWeight();
  EXPECT_NEAR(weight, 300.0 * dt, 1e-9);
  bool found = false;
  for (int i = 0; i < CAeroplaneFragment::MAX_ITEMS; ++i)
    if (fragment->getItemContact(i).m_bForce)
    {
      found = true;
      // The accumulator holds the vector times its weight. With an internal step of 0.02 s, say,
      // the vector would be 300 * 0.02 = 6, the weight 6 and the stored value 36.
      EXPECT_NEAR(fragment->getItemContact(i).m_Force[1], weight * 300.0 * dt, 1e-6);
      EXPECT_TRUE(fragment->getItemContact(i).m_bMoment);
    }
  // Without this flag the loop would pass even if no item had received the force.
  EXPECT_TRUE(found);

  // A part outside the map leaves the contact to the world.
  SBodyContact stray = before;
  stray.m_pPart = nullptr;
  EXPECT_FALSE(fragment->handleContact(stray, 1));

  takeReports();
  const double point[3] = {at.x, at.y, at.z}, impulse[3] = {0.0, 10.0, 0.0};
  // The item table has 200 entries, so 199 is the last valid index; 200 and -1 test both sides of
  // the range.
  EXPECT_EQ(fragment->addExternalForce(200, point, impulse), TVK::RESULT_OUT_OF_RANGE);
  EXPECT_EQ(fragment->addExternalMoment(200, impulse), TVK::RESULT_OUT_OF_RANGE);
  EXPECT_EQ(fragment->addExternalMoment(-1, impulse), TVK::RESULT_OUT_OF_RANGE);
  const auto reports = takeReports();
  ASSERT_EQ(reports.size(), 3u);
  // The second report comes from the moment call with 200; the force call made the first and the
  // -1 call the third.
  EXPECT_EQ(reports[1].second, "Input iItemIdx is out of range: [0...199]!\niItemIdx = 200");
  // A refused call must not add to the weight, or the next hand-over would be averaged with a
  // force that no item holds.
  EXPECT_EQ(fragment->getForceWeight(), weight);

  // The next step hands everything over and starts afresh.
  fragment->CPhysicsBody::update(STEP);
  EXPECT_EQ(fragment->getForceWeight(), 0.0);
  for (int i = 0; i < CAeroplaneFragment::MAX_ITEMS; ++i)
    EXPECT_FALSE(fragment->getItemContact(i).m_bForce);
}

TEST_F(AeroplaneFragmentTest, TwoAirscrewStrikesWithinATenthOfASecondThrowOneSplinterPuff)
{
  CPlane* plane = flying();
  CPlane* other = flying();
  ASSERT_TRUE(plane && other);
  // The partner's airscrew has to be turning fast, since the splinters under test come from a
  // strike on a running one.
  ASSERT_GT(other->getEngineRecord(0).m_pEngine->getRPM(1), 1000.0);
  CAeroplaneFragment* fragment = wingOf(*plane);
  ASSERT_NE(fragment, nullptr);
  const int start = splinters();
  // Each strike builds a new record at the fragment's present position, because the fragment moves
  // in the steps between strikes.
  const auto strike = [&]() {
    SBodyContact record;
    const TVK::CVector3D at = fragment->getFragmentAeroplane()->getDynamicBody().getPosition();
    record.m_Point = {at.x, at.y, at.z};
    record.m_Normal = {0.0f, -1.0f, 0.0f};
    record.m_fDepth = 0.01f;
    record.m_Velocity = {0.0f, 0.0f, 1.0f};
    record.m_pPart = instanceNamed(*plane, "Ailer_L_0");
    record.m_pOtherPart = instanceNamed(*other, "Eng0_Spin0");
    record.m_pOther = other;
    return fragment->handleContact(record, 1);
  };
  ASSERT_TRUE(strike());
  EXPECT_EQ(splinters(), start + 1);
  // The puff puts the timer below 0, and until the steps have run it back up further strikes throw
  // no splinters.
  EXPECT_LT(fragment->getDebrisTimer(), 0.0);
  // The contact is still handled, as the return value shows; only the puff is held back.
  ASSERT_TRUE(strike());
  EXPECT_EQ(splinters(), start + 1);
  for (int i = 0; i < 3; ++i)
    fragment->CPhysicsBody::update(STEP);
  ASSERT_TRUE(strike());
  EXPECT_EQ(splinters(), start + 1) << "0.06 s later";
  // Three more steps make 6 * 0.02 = 0.12 s since the first puff, past the tenth of a second, so
  // the next strike may throw again. The refused strikes in between did not restart the wait.
  for (int i = 0; i < 3; ++i)
    fragment->CPhysicsBody::update(STEP);
  ASSERT_TRUE(strike());
  EXPECT_EQ(splinters(), start + 2) << "0.12 s later";
  // A slow strike leaves the partner's airscrew whole.
  EXPECT_FALSE(other->getPointerToAirscrew(1)->getDamageModel().isDestroyed());
}

// The bundled fighter as it is, then its data with content type 2 in place of 1.
TEST_F(AeroplaneFragmentTest, TheAnimationListEndsWithTheFragmentsArgumentsByContentType)
{
  for (const int content : {1, 2})
  {
    SCOPED_TRACE(content);
    if (content == 2)
    {
      // The type is changed in a copy of the bundled data, and the plane table is reloaded from it
      // before the next aircraft is made, as the type is read when the flight model is created.
      std::ifstream in(m_Source / "FlightModels/fighter_a.txt");
      std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::size_t at = data.find("ContentType = 1\n");
      ASSERT_NE(at, std::string::npos);
      // The 16 characters are the whole searched text with its line end, so the replacement keeps
      // the rest of the file in place.
      data.replace(at, 16, "ContentType = 2\n");
      fs::create_directories(m_Root / "Types");
      write("Types/fighter_a.txt", data);
      write("Types/PlaneTypes.txt", "PlaneType = \"fighter_a\", 1, \"fighter_a.txt\"\n");
      ASSERT_EQ(TVK::CAeroplane::loadPlaneTypes((m_Root / "Types/PlaneTypes.txt").string().c_str()), 1);
    }
    CPlane* plane = flying();
    ASSERT_NE(plane, nullptr);
    CAeroplaneFragment* fragment = wingOf(*plane);
    ASSERT_NE(fragment, nullptr);
    ASSERT_EQ(fragment->getFragmentAeroplane()->getContentType().getContentType(), content);
    CQuickVector<SAnimationVal> list;
    fragment->getAnimationState(list);
    // Only the first four engines have arguments in the list, whatever the aircraft carries.
    const int engines = std::min(plane->getEnginesCount(), 4);
    std::vector<std::pair<std::int32_t, float>> expected = {{20100, 0.0f}, {60205, 0.0f}, {60220, 0.0f},
                                                            {60230, 0.0f}, {60240, 0.0f}, {50070, 0.0f},
                                                            {50071, 0.0f}};
    for (int i = 0; i < engines; ++i)
      for (auto [id, value] : {std::pair{14131, 0.0f}, {14136, 0.0f}, {14139, 0.4f}})
        expected.emplace_back(id + 100 * i, value);
    // The content type moves just this block of three ids; the rest of the tail is the same for
    // both types.
    const std::int32_t marks = content == 2 ? 45400 : 50400;
    for (int k = 0; k < 3; ++k)
      expected.emplace_back(marks + k, 0.0f);
    expected.emplace_back(50010, 0.0f);
    expected.emplace_back(50011, 0.0f);
    ASSERT_GE(list.size(), expected.size());
    // The expected entries are compared with the end of the list. The size check above has to come
    // first, since this unsigned subtraction would wrap on a shorter list.
    const std::size_t first = list.size() - expected.size();
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
      EXPECT_EQ(list[first + i].m_iId, expected[i].first) << i;
      EXPECT_EQ(list[first + i].getValue(), expected[i].second) << i;
      EXPECT_EQ(list[first + i].m_uFlags, 0);
    }
    EXPECT_GT(first, 0u) << "the aircraft's exterior comes first";
  }
}

TEST_F(AeroplaneFragmentTest, AFallingWingRaisesDustOnceAndLeavesTheSharedZoneAlone)
{
  CPlane* plane = flying("fighter_a.txt", 30.0);
  ASSERT_NE(plane, nullptr);
  CAeroplaneFragment* fragment = wingOf(*plane);
  ASSERT_NE(fragment, nullptr);
  TVK::CAtmosphere* atmosphere = TVK::CAtmosphere::createInstance();
  std::set<std::int32_t> emitters;
  float duration = 0.0f;
  // At most 1500 steps, 30 s of falling from 30 m; the loop ends sooner once the fragment's state
  // flag is set.
  for (int step = 0; step < 1500 && fragment->getStateFlag() == 0; ++step)
  {
    // Another worker's aircraft holds the zone through the fragment's step.
    atmosphere->setCurrentObject(77);
    fragment->CPhysicsBody::update(STEP);
    EXPECT_EQ(atmosphere->getCurrentObject(), 77);
    for (CPhysicsBody* body : m_World.getRootBodies())
      if (auto* emitter = dynamic_cast<CStaticEmitter*>(body); emitter && emitters.insert(emitter->getId()).second)
        duration = emitter->getDuration();
  }
  // The atmosphere is a shared instance, so the zone is put back to 0 for the tests that follow.
  atmosphere->setCurrentObject(0);
  EXPECT_TRUE(fragment->isDustSpawned());
  EXPECT_EQ(emitters.size(), 1u);
  EXPECT_EQ(duration, 0.5f);
}
// Each wing takes over its own tank's leak at the level the aircraft showed it at when the wing
// broke, and only that tank's; the fragment then runs it down without ever raising it.
TEST_F(AeroplaneFragmentTest, EachWingTakesOverItsOwnTanksLeakAsItStoodAtTheBreak)
{
  // The classic fuel system's wing tanks.
  fighterOnClassicFuel();
  CPlane* plane = flying();
  ASSERT_NE(plane, nullptr);
  // Holes without fire: these draws start no fire.
  TVK::CRandomizer::instance()->seed(7);
  TVK::SDirectHitToArmored round;
  round.m_bArmored = true;
  round.m_dCalibre = 12.7;
  // Damage this large makes each hit count as a hole, so the number of hits sets the number of
  // holes.
  round.m_dDamage = round.m_dArmoredDamage = 1e9;
  // Left wing tank (slot 1) five holes, leaking its most; right (slot 2) one, a fifth of that.
  for (int i = 0; i < 5; ++i)
    plane->hitFuelSystem(7, "~ftank01", &round, nullptr);
  plane->hitFuelSystem(7, "~ftank05", &round, nullptr);
  ASSERT_EQ(plane->getClassicTankSlot(1).m_iHoles, 5);
  ASSERT_EQ(plane->getClassicTankSlot(2).m_iHoles, 1);
  // The leaks grow at 0.2 a second toward 1 and 0.2.
  for (int step = 0; step < 150; ++step)
    plane->CPhysicsBody::update(STEP);
  // A burning tank would bring its fire effect into the same records, so both must be free of fire
  // before the wings go.
  ASSERT_EQ(plane->getClassicTankSlot(1).m_dFireLevel, 0.0);
  ASSERT_EQ(plane->getClassicTankSlot(2).m_dFireLevel, 0.0);
  // The levels are read before either wing breaks, since the fragments must start from exactly
  // these values and not from a later step's.
  const double left = plane->getEffectsState().m_TankLeak[1];
  const double right = plane->getEffectsState().m_TankLeak[2];
  EXPECT_NEAR(left, 0.6, 0.01);
  EXPECT_NEAR(right, 0.2, 0.01);

  CAeroplaneFragment* leftWing = wingOf(*plane, WING_L);
  ASSERT_NE(leftWing, nullptr);
  CAeroplaneFragment* rightWing = wingOf(*plane, RIGHT_WING_ITEM);
  ASSERT_NE(rightWing, nullptr);
  // The effect record has the same index as the tank slot: 1 for the left wing, 2 for the right.
  EXPECT_EQ(leftWing->getEffects().m_FX[1].m_Second.m_dIntensity, left);
  EXPECT_EQ(rightWing->getEffects().m_FX[2].m_Second.m_dIntensity, right);
  // The first animation pass keeps only the tanks of the items the fragment holds.
  CQuickVector<SAnimationVal> list;
  // This call is more than a query: it also clears the effects of tanks the fragment does not
  // hold, so the checks of the other records have to come after it.
  leftWing->getAnimationState(list);
  rightWing->getAnimationState(list);
  for (int d = 0; d < SFragmentEffects::FX_RECORDS; ++d)
  {
    SCOPED_TRACE(d);
    EXPECT_EQ(leftWing->getEffects().m_FX[d].m_Second.m_dIntensity, d == 1 ? left : 0.0);
    EXPECT_EQ(rightWing->getEffects().m_FX[d].m_Second.m_dIntensity, d == 2 ? right : 0.0);
  }
  double before = left;
  for (int step = 0; step < 100; ++step)
  {
    leftWing->CPhysicsBody::update(STEP);
    const double now = leftWing->getEffects().m_FX[1].m_Second.m_dIntensity;
    // Equal values are allowed, a rise is not. Asserting at each step shows the first one that
    // goes wrong.
    ASSERT_LE(now, before) << step;
    before = now;
  }
  // Two seconds are too short to empty the leak, so it must have fallen but not ended.
  EXPECT_GT(before, 0.0);
  EXPECT_LT(before, left);
}
} // namespace
} // namespace PlaneTest
