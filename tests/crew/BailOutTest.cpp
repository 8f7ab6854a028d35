// The way out of a vehicle: the exit a leave takes, the consent, the glide to the entrance pose, the
// release, the parachute's opening, the descent under the canopy and the crew ejector of a tilted
// body.
#include "BotWorld.h"

#include "crew/CrewEjector.h"
#include "crew/EjectionPlace.h"
#include "objects/CommandMonitor.h"
#include "crew/EjectorController.h"
#include "interfaces/mission/MissionMessages.h"
#include "objects/BodyNotification.h"
#include "crew/character/BotCharacter.h"
#include "effects/scenery/Parachute.h"
#include "objects/inputcontrollers/PlaneInputController.h"

#include <cmath>

using namespace BotTest;

namespace
{
constexpr float G = 9.80665f;

// An aircraft seat with its crew ejector, as the turrets and ejection places carry it.
class CExitSeat : public CSeatBody, public CCrewEjector
{
public:
  CExitSeat(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CSeatBody(gid, typeId, world, GOT_PLANE) {}
  bool init(CFGREADER* config, const SObjectAttr* attr) override
  {
    return CSeatBody::init(config, attr) && CCrewEjector::init(config, this);
  }
  void simulate(float step) override
  {
    CSeatBody::simulate(step);
    CCrewEjector::update();
  }
};

// Entrance 0 beside the seat, straight down; entrance 1 a fall-out place; 2 and 3 sideways.
const char* const SEAT = "class_name = CExitSeat\nmp_site = 1\n[attach 0]\n[end]\n"
                         "[entrance]\nEntrancePos = 2, 1, 0\nSelectorDir = 0, -1, 0\nJumpDir = 0, 2, -3\n[end]\n"
                         "[entrance]\nFallOutPlace = 1\nSelectorDir = 0, -1, 0\nEntrancePos = -2, 0, 0\n[end]\n"
                         "[entrance]\nSelectorDir = 1, 0, 0\n[end]\n"
                         "[entrance]\nSelectorDir = 0, 0, 1\n[end]\n";
// Only a sideways entrance and one that is chosen by the gravity: entrance 3.
const char* const SIDE_SEAT = "class_name = CExitSeat\nmp_site = 1\n[attach 0]\n[end]\n"
                              "[entrance]\nSelectorDir = 1, 0, 0\n[end]\n[entrance]\nSelectorDir = 0, 0, 1\n[end]\n"
                              "[entrance]\nSelectorDir = -1, 0, 0\n[end]\n"
                              "[entrance]\nSelectorDir = 0, -1, 0\nEntrancePos = 0, 3, 0\n[end]\n";
const char* const CANOPY = "class_name = CParachute\n";
const char* const CHARACTER = "class_name = CBotCharacter\n[attach 0]\n[end]\n";
const char* const PARACHUTE = "[parachute]\nVisibleParachute = LuaScripts/WorldObjects/Canopy.txt\nMaxRad = 2.9\n[end]\n";

class BailOutTest : public BotWorldTest
{
protected:
  void SetUp() override
  {
    BotWorldTest::SetUp();
    write("ExitSeat.txt", SEAT);
    write("SideSeat.txt", SIDE_SEAT);
    write("TiltSeat3.txt", std::string(SEAT) + "ForceDropByDecline = 3\n");
    write("TiltSeat0.txt", std::string(SEAT) + "ForceDropByDecline = 0\n");
    write("Canopy.txt", CANOPY);
    write("Plain.txt", CHARACTER);
    write("Delays.txt", std::string(CHARACTER) + "ejectdelay = 1.5, 2\nejectdelay = 0.5, 1\n" + PARACHUTE);
    write("Low.txt", std::string(CHARACTER) + "MinEjectAlt = 0\n");
    write("Controllers/Plane.txt", "class_name = CPlaneInputController\ncontrolledtype = GOT_PLANE\n");
    write("Human.txt", std::string(CHARACTER) + "controller = LuaScripts/WorldObjects/Controllers/Plane.txt\n");
    write("Headless.txt", CHARACTER);
    write("Controllers/Ejector.txt", "class_name = CEjectorController\nartificial = true\ncontrolledtype = GOT_PLANE\n");
    write("Controllers/Always.txt", "class_name = CEjectorController\nartificial = true\ncontrolledtype = GOT_PLANE\n"
                                    "AlwaysEject = true\n");
    write("Controllers/Short.txt", "class_name = CEjectorController\nPreEjectDuration = 0\n");
    write("Controllers/Long.txt", "class_name = CEjectorController\nPreEjectDuration = 100\n");
    const std::string ai = std::string(CHARACTER) + "EjectWithoutCanopy = true\nMinEjectAlt = 0\n";
    write("Ejecting.txt", ai + "controller = LuaScripts/WorldObjects/Controllers/Ejector.txt\n");
    write("AlwaysEjecting.txt", ai + "controller = LuaScripts/WorldObjects/Controllers/Always.txt\n");
    write("Vehicle.txt", "class_name = CExitSeat\nmp_site = 1\n[attach 0]\n[end]\n");
    write("Place.txt", "class_name = CEjectionPlace\nmp_site = 1\nCanopyOpenByDefault = 0\n[attach 0]\n[end]\n");
    write("LeaningPlace.txt", "class_name = CEjectionPlace\nmp_site = 1\n[attach 0]\n[end]\n"
                              "[moveBotDeviator]\nMaxDeviation = 0.1\nPeriods = 0.5, 0.7\n[end]\n");
    write("Controllers/PlaceAlways.txt", "class_name = CEjectorController\nartificial = true\n"
                                         "controlledtype = GOT_NONE\nAlwaysEject = true\n");
    write("PlaceGunner.txt", std::string(CHARACTER) + "controller = LuaScripts/WorldObjects/Controllers/PlaceAlways.txt\n");
  }

  void register_()
  {
    if (m_Factory)
      return;
    start();
    m_Factory->registerCreator("CBotCharacter", new CNetCreator<CBotCharacter>);
    m_Factory->registerCreator("CExitSeat", new CNetCreator<CExitSeat>);
    m_Factory->registerCreator("CParachute", new CNetCreator<CParachute>);
    m_Factory->registerCreator("CPlaneInputController", new CSimCreator<CPlaneInputController>);
    m_Factory->registerCreator("CEjectorController", new CSimCreator<CEjectorController>);
    m_Factory->registerCreator("CEjectionPlace", new CNetCreator<CEjectionPlace>);
  }

  // A character of the file seated in a seat of the file at height h above the ground.
  std::pair<CExitSeat*, CBotCharacter*> seated(const char* seatFile, const char* file, double h, double x = 500.0)
  {
    register_();
    auto* seat = make<CExitSeat>(seatFile);
    auto* pilot = std::string(file) == "Headless.txt" ? make<CBotCharacter>(file)
                                                       : dynamic_cast<CBotCharacter*>(bot(file, x));
    EXPECT_TRUE(seat && pilot);
    if (!seat || !pilot)
      return {nullptr, nullptr};
    seat->setPosition(x, GROUND + h, 500.0);
    EXPECT_TRUE(seat->attachChild(pilot, 0));
    step(seat);
    return {seat, pilot};
  }

  // Steps a figure that has left its seat, and its canopy once it has one.
  void stepFree(CBotCharacter* figure, int count = 1)
  {
    for (int i = 0; i < count; ++i)
    {
      step(figure);
      if (auto* canopy = dynamic_cast<CPhysicsBody*>(figure->findCanopy(*figure)))
        step(canopy);
    }
  }
};
} // namespace

TEST_F(BailOutTest, TheExitTakesTheEntranceOfTheGravityLimitedByTheEjectDelays)
{
  struct Case
  {
    const char* m_pSeat;
    const char* m_pFile;
    bool m_bImmediate;
    std::int32_t m_iSelected;
    std::int32_t m_iDelaySteps;
    const char* m_pAnimation;
  };
  const Case cases[] = {
    // Entrance 3, but only two delays: entrance 1, its 0.5 s and "leave1".
    {"SideSeat.txt", "Delays.txt", false, 1, 25, "leave1"},
    // No delays: entrance 0's pose, no delay, "leave".
    {"SideSeat.txt", "Human.txt", false, -1, 0, "leave"},
    {"ExitSeat.txt", "Delays.txt", false, 0, 75, "leave"},
    // An immediate leave takes the fall-out place and no delay.
    {"ExitSeat.txt", "Delays.txt", true, 1, 0, "leave1"},
  };
  double x = 300.0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.m_pSeat) + " " + c.m_pFile + (c.m_bImmediate ? " immediate" : ""));
    auto [seat, pilot] = seated(c.m_pSeat, c.m_pFile, 100.0, x += 20.0);
    ASSERT_TRUE(pilot);
    const std::int32_t now = pilot->getUpdateCount();
    ASSERT_TRUE(pilot->startLeave(c.m_bImmediate));
    EXPECT_EQ(pilot->getSelectedEjectDelay(), c.m_iSelected);
    EXPECT_EQ(pilot->getLeaveEnd(), now + c.m_iDelaySteps);
    EXPECT_EQ(pilot->getState(), CBot::BS_LEAVING);
    EXPECT_EQ(pilot->getStateAnimationName(pilot->getState(), pilot->getStateVariant()), c.m_pAnimation);
    EXPECT_EQ(pilot->isImmediateLeave(), c.m_bImmediate);
  }
}

TEST_F(BailOutTest, TheConsentAsksForMinEjectAltAboveTheGroundUnlessTheLeaveIsImmediate)
{
  struct Case
  {
    const char* m_pFile;
    double m_dHeight;
    bool m_bImmediate;
    bool m_bStarts;
  };
  const Case cases[] = {{"Human.txt", 8.0, false, false},
                        {"Human.txt", 10.5, false, true},
                        {"Human.txt", 8.0, true, true},
                        // An AI crew member without a parachute stays, unless it may leave anywhere.
                        {"Plain.txt", 100.0, false, false},
                        {"Low.txt", 0.5, false, true},
                        {"Delays.txt", 100.0, false, true}};
  double x = 300.0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.m_pFile) + " " + std::to_string(c.m_dHeight));
    auto [seat, pilot] = seated("ExitSeat.txt", c.m_pFile, c.m_dHeight, x += 20.0);
    ASSERT_TRUE(pilot);
    EXPECT_EQ(pilot->startLeave(c.m_bImmediate), c.m_bStarts);
    EXPECT_EQ(pilot->getState() == CBot::BS_LEAVING, c.m_bStarts);
  }
  EXPECT_FALSE(make<CBotCharacter>("Plain.txt")->startLeave(true)) << "no parent";
}

// 1.5 s with exponent 2: 75 steps, and 30 steps in the figure is 0.4² = 0.16 of the way to the
// entrance pose. Then it leaves with the aircraft's velocity and the entrance's jump.
TEST_F(BailOutTest, TheFigureGlidesToTheEntranceAndIsReleasedWithTheJump)
{
  auto [seat, pilot] = seated("ExitSeat.txt", "Delays.txt", 300.0);
  ASSERT_TRUE(pilot);
  ASSERT_TRUE(pilot->startLeave(false));
  const std::int32_t end = pilot->getLeaveEnd();
  step(seat, 30);
  EXPECT_NEAR(pilot->getOwnPosition().x, 0.16 * 2.0, 1e-5);
  EXPECT_NEAR(pilot->getOwnPosition().y, 0.16 * 1.0, 1e-5);
  EXPECT_EQ(pilot->getParentBody(), seat);
  step(seat, 44);
  EXPECT_EQ(pilot->getParentBody(), seat) << "74 steps";
  step(seat);
  EXPECT_EQ(pilot->getUpdateCount(), end);
  ASSERT_EQ(pilot->getParentBody(), nullptr) << "released on the 75th";
  EXPECT_EQ(pilot->getLeaveEnd(), 0);
  EXPECT_TRUE(pilot->isTumbling());
  EXPECT_EQ(pilot->getState(), CBot::BS_LEAVING);
  EXPECT_EQ(pilot->getParachuteOpenStep(), end + 150);
  const Vec3d at = pilot->getOwnPosition();
  EXPECT_NEAR(at.x, 502.0, 1e-6);
  EXPECT_NEAR(at.y, GROUND + 301.0, 1e-6);
  const Vec3f v = pilot->getOwnVelocity();
  EXPECT_NEAR(v.y, 2.0f, 1e-5f);
  EXPECT_NEAR(v.z, -3.0f, 1e-5f);
}

TEST_F(BailOutTest, AFigureWithoutAHeadLeavesAllTheSame)
{
  auto [seat, pilot] = seated("ExitSeat.txt", "Headless.txt", 300.0);
  ASSERT_TRUE(pilot);
  ASSERT_EQ(pilot->getHead(), nullptr);
  ASSERT_TRUE(pilot->startLeave(true));
  step(seat);
  EXPECT_EQ(pilot->getParentBody(), nullptr);
}

// Released at 1,000 m: the canopy opens on the 151st step, pulls at most 98.0665 N while its slings
// pay out, and the figure settles in still air and lands standing. The two masses settle at 5.76 m/s
// (the canopy's velocity changes over the body's mass), inside the 5 to 7 m/s of personnel
// canopies; a drag that carried the 75 kg alone would give 6.2 m/s.
TEST_F(BailOutTest, TheParachuteOpensAfterItsDelayAndTheDescentSettles)
{
  auto [seat, pilot] = seated("ExitSeat.txt", "Delays.txt", 1000.0);
  ASSERT_TRUE(pilot);
  ASSERT_TRUE(pilot->startLeave(true));
  step(seat);
  ASSERT_EQ(pilot->getParentBody(), nullptr);
  const std::int32_t release = pilot->getUpdateCount();
  stepFree(pilot, 149);
  EXPECT_EQ(pilot->getState(), CBot::BS_FALLING);
  stepFree(pilot);
  EXPECT_EQ(pilot->getUpdateCount(), release + 150);
  EXPECT_EQ(pilot->getState(), CBot::BS_FALLING) << "the 150th step";
  stepFree(pilot);
  ASSERT_EQ(pilot->getState(), CBot::BS_PARACHUTE) << "the 151st step";
  EXPECT_FLOAT_EQ(pilot->getSlings(), 1.0f);
  EXPECT_FLOAT_EQ(pilot->getCanopyRadius(), 0.5f);
  auto* canopy = dynamic_cast<CParachute*>(pilot->findCanopy(*pilot));
  ASSERT_NE(canopy, nullptr);
  EXPECT_EQ(canopy->getOwnerId(), pilot->getId());
  EXPECT_EQ(canopy->getAttr().m_BelongsToID, pilot->getId());
  float pull = 0.0f;
  int opening = 0;
  while (pilot->getSlings() < 5.4f)
  {
    const Vec3f before = pilot->getOwnVelocity();
    stepFree(pilot);
    const Vec3f f = ((pilot->getOwnVelocity() - before) / float(WORLD_STEP_LENGTH) + Vec3f{0.0f, G, 0.0f}) * 70.0f;
    pull = std::max(pull, Math::length(f));
    ++opening;
  }
  EXPECT_LE(pull, 98.0665f * 1.0001f);
  EXPECT_GT(pull, 90.0f);
  EXPECT_EQ(opening, 37) << "0.733 s";
  // With the slings out and the canopy nearer than their length the body falls under gravity alone.
  int slack = 0;
  for (int i = 0; i < 50 * 40; ++i)
  {
    const bool loose = Math::length(pilot->getCanopyPosition() - pilot->getHookPoint()) < pilot->getSlings() - 0.01;
    const Vec3f before = pilot->getOwnVelocity();
    stepFree(pilot);
    if (!loose)
      continue;
    ++slack;
    const Vec3f change = pilot->getOwnVelocity() - before;
    ASSERT_NEAR(change.x, 0.0f, 1e-6f) << i;
    ASSERT_NEAR(change.y, -G * float(WORLD_STEP_LENGTH), 1e-4f) << i;
    ASSERT_NEAR(change.z, 0.0f, 1e-6f) << i;
  }
  EXPECT_GT(slack, 0);
  double speed = 0.0;
  const double start = pilot->getOwnPosition().y;
  stepFree(pilot, 50 * 10);
  speed = (start - pilot->getOwnPosition().y) / 10.0;
  EXPECT_NEAR(speed, 5.7627, 0.01);
  EXPECT_NEAR(pilot->getCanopyVelocity().y, -4.3968f, 0.01f);
  EXPECT_EQ(canopy->getCanopyState(), IParachuteCanopy::CS_OPEN);
  for (int i = 0; i < 50 * 200 && pilot->getState() == CBot::BS_PARACHUTE; ++i)
    stepFree(pilot);
  EXPECT_EQ(pilot->getState(), CBot::BS_STANDING);
  EXPECT_FALSE(pilot->isDead());
}

TEST_F(BailOutTest, TheCrewEjectorActsPastItsDeclineOnly)
{
  register_();
  struct Case
  {
    const char* m_pSeat;
    float m_fTilt;
    bool m_bLeaves;
  };
  const Case cases[] = {{"TiltSeat0.txt", 3.1f, false},
                        {"TiltSeat3.txt", 2.9f * CCrewEjector::DEGREE, false},
                        {"TiltSeat3.txt", 3.1f * CCrewEjector::DEGREE, true}};
  EXPECT_TRUE(make<CExitSeat>("ExitSeat.txt")->isEjectorDone()) << "no decline: disabled";
  double x = 300.0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.m_pSeat) + " " + std::to_string(c.m_fTilt));
    auto [seat, pilot] = seated(c.m_pSeat, "Plain.txt", 100.0, x += 20.0);
    ASSERT_TRUE(pilot);
    seat->setOrientation(c.m_fTilt, 0.0f, 0.0f);
    step(seat);
    EXPECT_EQ(pilot->getState() == CBot::BS_LEAVING, c.m_bLeaves);
    EXPECT_EQ(pilot->isImmediateLeave(), c.m_bLeaves);
    EXPECT_EQ(pilot->getParentBody() == nullptr, c.m_bLeaves) << "released in the step it was told";
    EXPECT_FALSE(seat->isEjectorDone());
    step(seat);
    EXPECT_EQ(seat->isEjectorDone(), c.m_bLeaves) << "nobody left to tell";
  }
  EXPECT_NEAR(make<CExitSeat>("TiltSeat3.txt")->getDeclineLimit(), std::cos(3.0f * 0.017453292f), 1e-7f);
  // Upside down without a crew: done at once.
  auto* empty = make<CExitSeat>("TiltSeat3.txt");
  empty->setOrientation(3.1f, 0.0f, 0.0f);
  step(empty);
  EXPECT_TRUE(empty->isEjectorDone());
}

TEST_F(BailOutTest, TheEjectorControllerClampsItsDuration)
{
  register_();
  struct Case
  {
    const char* m_pFile;
    float m_fDuration;
  };
  for (const Case& c : {Case{"Controllers/Short.txt", 0.1f}, Case{"Controllers/Long.txt", 60.0f},
                        Case{"Controllers/Ejector.txt", 1.0f}})
  {
    auto* controller = make<CEjectorController>(c.m_pFile);
    ASSERT_NE(controller, nullptr) << c.m_pFile;
    EXPECT_EQ(controller->getPreEjectDuration(), c.m_fDuration) << c.m_pFile;
  }
}

// "AlwaysEject" presses eject on the first step; otherwise the controller looks every 64th step and
// presses for a living figure in a place on a vehicle. The figure then bails out.
TEST_F(BailOutTest, TheEjectorControllerPressesEjectAndTheFigureBailsOut)
{
  struct Case
  {
    const char* m_pFile;
    int m_iPressStep;
  };
  double x = 300.0;
  for (const Case& c : {Case{"AlwaysEjecting.txt", 1}, Case{"Ejecting.txt", 64}})
  {
    SCOPED_TRACE(c.m_pFile);
    auto [place, figure] = seated("ExitSeat.txt", c.m_pFile, 100.0, x += 20.0);
    ASSERT_TRUE(figure);
    auto* vehicle = make<CExitSeat>("Vehicle.txt");
    ASSERT_NE(vehicle, nullptr);
    vehicle->setPosition(x, GROUND + 100.0, 500.0);
    ASSERT_TRUE(vehicle->attachChild(place, 0));
    auto* controller = dynamic_cast<CEjectorController*>(figure->getCurrentController());
    ASSERT_NE(controller, nullptr);
    for (int i = 1; i < c.m_iPressStep; ++i)
      controller->update(WORLD_STEP_LENGTH);
    EXPECT_FALSE(controller->isEjecting());
    controller->update(WORLD_STEP_LENGTH);
    ASSERT_TRUE(controller->isEjecting());
    EXPECT_EQ(controller->getEjectValue(), char(136));
    EXPECT_EQ(controller->getStepCount(), std::uint32_t(c.m_iPressStep));
    controller->update(WORLD_STEP_LENGTH);
    EXPECT_FLOAT_EQ(controller->getEjectProgress(), 0.02f);
    step(vehicle);
    EXPECT_EQ(figure->getState(), CBot::BS_LEAVING);
    step(vehicle, 20);
    EXPECT_EQ(figure->getParentBody(), nullptr) << "bailed out";
  }
  auto* controller = make<CEjectorController>("Controllers/Ejector.txt");
  SBodyNotification country;
  country.m_iCommand = MissionManagerSpace::MSPM_CMD_BEHAVIOUR_COUNTRY;
  country.m_iParam = 201;
  controller->onNotification(&country);
  EXPECT_EQ(controller->getAttr().m_CountryID, 201);
}

// A place without "moveBotDeviator" never leans: its arguments 662 and 663 stay at 0.5. Held eject
// opens its hatch a quarter of the way a step; message 5001 of this world kills its crew, not the
// place, and the same message through a peer's body does nothing.
TEST_F(BailOutTest, AnEjectionPlaceOpensForItsEjectingCrewAndKillsItOnlyOnItsWorldsWord)
{
  register_();
  auto* vehicle = make<CExitSeat>("Vehicle.txt");
  auto* place = make<CEjectionPlace>("Place.txt");
  auto* gunner = dynamic_cast<CBotCharacter*>(bot("PlaceGunner.txt", 300.0));
  ASSERT_TRUE(vehicle && place && gunner);
  vehicle->setPosition(300.0, GROUND + 100.0, 500.0);
  ASSERT_TRUE(vehicle->attachChild(place, 0));
  ASSERT_TRUE(place->attachChild(gunner, 0));
  EXPECT_EQ(place->getGasFactors()[0], 0.05f);
  EXPECT_FLOAT_EQ(place->getRecoveryRate(), 0.05f);
  EXPECT_EQ(place->getMoveDeviator(), nullptr);
  auto lean = [&] {
    CQuickVector<SAnimationVal> list;
    place->getAnimationState(list);
    std::pair<float, float> found{-1.0f, -1.0f};
    for (const SAnimationVal& value : list)
      if (value.m_iId == 662)
        found.first = value.getValue();
      else if (value.m_iId == 663)
        found.second = value.getValue();
    return found;
  };
  auto* controller = dynamic_cast<CEjectorController*>(gunner->getCurrentController());
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(place->getCanopyState(), 0.0f);
  controller->update(WORLD_STEP_LENGTH);
  ASSERT_TRUE(controller->isEjecting());
  const float hatch[] = {0.25f, 0.4375f, 0.578125f};
  for (float expected : hatch)
  {
    step(vehicle);
    EXPECT_FLOAT_EQ(place->getCanopyState(), expected);
  }
  EXPECT_TRUE(place->isEjectLatched());
  EXPECT_EQ(lean(), std::make_pair(0.5f, 0.5f));

  auto* peer = make<CExitSeat>("Vehicle.txt");
  ASSERT_NE(peer, nullptr);
  peer->setNetworkReplica();
  SObjectMessage kill;
  kill.m_iCode = CEjectionPlace::MSG_KILL_CREW;
  place->receiveObjectMessage(peer->getId(), kill);
  EXPECT_FALSE(gunner->isDead()) << "a peer's word";
  place->receiveObjectMessage(vehicle->getId(), kill);
  EXPECT_TRUE(gunner->isDead());
  EXPECT_EQ(place->getStateFlag(), 0);
}

// A place at rest pitched 30°: the seat's tilt alone leans its figure along (the shake is scaled by
// the speed, here none), smoothed by 0.15 a step; nothing sideways.
TEST_F(BailOutTest, AnEjectionPlaceLeansItsFigureWithTheSeatsTilt)
{
  register_();
  auto* place = make<CEjectionPlace>("LeaningPlace.txt");
  ASSERT_NE(place, nullptr);
  ASSERT_NE(place->getMoveDeviator(), nullptr);
  place->setPosition(300.0, GROUND + 100.0, 500.0);
  place->setOrientation(0.0f, 0.0f, 30.0f * 0.017453292f);
  step(place);
  EXPECT_NEAR(std::fabs(place->getAlongLean()), 0.15f, 1e-5f);
  EXPECT_NEAR(place->getSideLean(), 0.0f, 1e-5f);
  step(place);
  EXPECT_NEAR(std::fabs(place->getAlongLean()), 0.2775f, 1e-5f);
  CQuickVector<SAnimationVal> list;
  place->getAnimationState(list);
  for (const SAnimationVal& value : list)
  {
    if (value.m_iId == 662)
    {
      EXPECT_NEAR(std::fabs(value.getValue() - 0.5f), 0.13875f, 1e-5f);
    }
    else if (value.m_iId == 663)
    {
      EXPECT_FLOAT_EQ(value.getValue(), 0.5f);
    }
  }
}
