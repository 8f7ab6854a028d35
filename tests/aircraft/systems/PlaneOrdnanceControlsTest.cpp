// The bomber's bomb buttons as a seated player presses them: the bay-door button opens the manual
// door, five presses of the salvo button release five bombs 0.2 s apart that leave with the
// aircraft's velocity, and a store behind the shut rear door stays; the cargo and control-mode
// duties beside them.
#include "PilotControlsWorld.h"
#include "crew/bot/Bot.h"
#include "effects/ordnance/AttachedStores.h"
#include "interfaces/flightmodel/Pilot.h"

#include <vector>

using namespace PlaneTest;

namespace
{
constexpr double ORDNANCE_CONTROLS_STEP = 0.02;

class PlaneOrdnanceControlsTest : public PilotControlsTest
{
protected:
  void SetUp() override
  {
    PilotControlsTest::SetUp();
    fs::copy(m_Source / "LuaScripts/WorldObjects/Bombs", m_Root / "LuaScripts/WorldObjects/Bombs",
             fs::copy_options::recursive);
    // The pilot also carries an AI controller of the aircraft, which his crew hands control back to.
    write("LuaScripts/WorldObjects/Controllers/PlaneAI.txt",
          "class_name = CBotController\nartificial = true\ncontrolledtype = GOT_PLANE\n");
    write("LuaScripts/WorldObjects/Bots/pilot.txt", "class_name = CBot\n"
                                                    "controller = LuaScripts/WorldObjects/Controllers/Plane.txt\n"
                                                    "controller = LuaScripts/WorldObjects/Controllers/PlaneAI.txt\n");
    load();
  }

  // The bundled bomber in level flight with its pilot at the controls and the variant chosen.
  CPlane* pilotedBomber(int variant)
  {
    CPlane* made = make("bomber_a.txt");
    ICrewMember* pilot = made ? made->getCrewMember() : nullptr;
    if (!pilot)
      return nullptr;
    pilot->takePlayerInput();
    if (!made->initTVK())
      return nullptr;
    const double position[3] = {0.0, 2000.0, 0.0}, angles[3] = {}, speed[3] = {90.0, 0.0, 0.0}, rotation[3] = {};
    EXPECT_EQ(made->getAeroplane()->setInTheFlight(position, angles, speed, rotation, false), TVK::RESULT_OK);
    made->setPayloadVariant(variant);
    return made;
  }

  // One step of the bomb commands and the holders, in the aircraft's order.
  void ordnanceStep(CPlane* plane)
  {
    closeStep();
    plane->updatePilotControlMode(ORDNANCE_CONTROLS_STEP);
    plane->bombsControl();
    plane->rocketsControl();
    plane->payloadSimulate(ORDNANCE_CONTROLS_STEP);
    plane->bombsThrowSimulation(ORDNANCE_CONTROLS_STEP);
    plane->rocketsLaunchSimulation(ORDNANCE_CONTROLS_STEP);
  }
};

TEST_F(PlaneOrdnanceControlsTest, FivePressesReleaseFiveBombsAFifthOfASecondApart)
{
  CPlane* made = pilotedBomber(2);
  ASSERT_NE(made, nullptr);
  ordnanceStep(made);
  EXPECT_EQ(made->getOrdnanceRelease().m_uPilotControlMode, 2);
  ASSERT_EQ(made->getBombHolder(0).m_iStatus, BHS_LOADED);
  // The bay-door button opens the manual front door; the rear one stays shut.
  press("BombDoors_Toggle", true);
  ordnanceStep(made);
  press("BombDoors_Toggle", false);
  for (int i = 0; i < 110; ++i)
    ordnanceStep(made);
  ASSERT_EQ(made->getBombDoors().getDoor(0).m_iState, BDS_OPEN);
  EXPECT_EQ(made->getBombDoors().getDoor(1).m_iState, BDS_CLOSED);
  std::vector<CAttachedObject*> stores;
  for (int h = 0; h < 10; ++h)
    stores.push_back(made->getBombHolder(h).m_pObject);
  for (int i = 0; i < 5; ++i)
  {
    press("Throw_Bombs", true);
    closeStep();
    made->bombsControl();
    press("Throw_Bombs", false);
    closeStep();
    made->bombsControl();
  }
  EXPECT_EQ(made->getOrdnanceRelease().m_Bombs.m_iSalvoCount, 5);
  std::vector<int> releasedAt(10, -1);
  for (int step = 0; step < 80; ++step)
  {
    made->payloadSimulate(ORDNANCE_CONTROLS_STEP);
    made->bombsThrowSimulation(ORDNANCE_CONTROLS_STEP);
    for (int h = 0; h < 10; ++h)
      if (releasedAt[std::size_t(h)] < 0 && made->getBombHolder(h).m_iStatus != BHS_LOADED)
        releasedAt[std::size_t(h)] = step;
  }
  for (int h = 0; h < 5; ++h)
  {
    SCOPED_TRACE(h);
    ASSERT_GE(releasedAt[std::size_t(h)], 0);
    if (h > 0)
    {
      EXPECT_GE(releasedAt[std::size_t(h)] - releasedAt[std::size_t(h - 1)], 9);
      EXPECT_LE(releasedAt[std::size_t(h)] - releasedAt[std::size_t(h - 1)], 11);
    }
    EXPECT_EQ(made->getBombHolder(h).m_iStatus, BHS_EMPTY);
    ASSERT_TRUE(stores[std::size_t(h)]->isInFreeFlight());
    EXPECT_FALSE(stores[std::size_t(h)]->isHidden());
    EXPECT_EQ(stores[std::size_t(h)]->getLauncherId(), made->getId());
  }
  EXPECT_EQ(releasedAt[0], 0);
  // The sixth bay bomb and the rear bay's stay.
  for (int h = 5; h < 10; ++h)
    EXPECT_EQ(made->getBombHolder(h).m_iStatus, BHS_LOADED) << h;
  EXPECT_TRUE(stores[6]->isHidden());
}

TEST_F(PlaneOrdnanceControlsTest, CargoUnloadsOnlyOnTheGroundAtRestWithTheDoorsOpen)
{
  CPlane* made = pilotedBomber(0);
  ASSERT_NE(made, nullptr);
  // In flight: not on the ground for 5 s, not at rest.
  made->getAeroplane()->getOrdnanceControls().setDoorsPosition(0.995);
  EXPECT_FALSE(made->canUnloadCargo());
  const double position[3] = {0.0, 0.0, 0.0};
  ASSERT_EQ(made->getAeroplane()->setOnTheGround(position, 0.0, 0.0, 0), TVK::RESULT_OK);
  // Placed on the ground, it touched down long ago and stands still.
  EXPECT_TRUE(made->canUnloadCargo());
  made->getAeroplane()->getOrdnanceControls().setDoorsPosition(0.99);
  EXPECT_FALSE(made->canUnloadCargo());
}
TEST_F(PlaneOrdnanceControlsTest, TheControlModeFollowsThePilotAndIsPublishedOnlyOnAChange)
{
  CPlane* made = pilotedBomber(0);
  ASSERT_NE(made, nullptr);
  TVK::COrdnanceControls& controls = made->getAeroplane()->getOrdnanceControls();
  made->updatePilotControlMode(ORDNANCE_CONTROLS_STEP);
  EXPECT_EQ(made->getOrdnanceRelease().m_uPilotControlMode, 2);
  EXPECT_EQ(controls.getPlayerPresence(), made->getCrewMember()->isHumanControlled());
  EXPECT_FALSE(controls.isControlledByAI());
  EXPECT_EQ(made->getPilot()->getSwitch(TVK::PILOT_SWITCH_AI_CONTROLLED), 0);
  // The same mode is not published again.
  controls.setControlledByAI(true);
  made->updatePilotControlMode(ORDNANCE_CONTROLS_STEP);
  EXPECT_TRUE(controls.isControlledByAI());
  // A dead pilot flies nothing.
  made->getCrewMember()->reduceHealth(1.0f);
  made->updatePilotControlMode(ORDNANCE_CONTROLS_STEP);
  EXPECT_EQ(made->getOrdnanceRelease().m_uPilotControlMode, 0);
  EXPECT_FALSE(controls.isControlledByAI());
}

// A bomber made without a player has a pilot with no controller of it: mode 0. Control handed to
// his AI controller flies it in mode 1, and the flight model and the pilot are told; a pilot
// leaving the aircraft (state 8) flies nothing, his controller kept.
TEST_F(PlaneOrdnanceControlsTest, ThePilotsAIControllerFliesInModeOneNoControllerOrLeavingInModeZero)
{
  CPlane* made = make("bomber_a.txt");
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->initTVK());
  auto* bot = dynamic_cast<CBot*>(made->getCrewMember()->getCrewBody());
  ASSERT_NE(bot, nullptr);
  ASSERT_EQ(bot->getControllers().size(), 2u);
  TVK::COrdnanceControls& controls = made->getAeroplane()->getOrdnanceControls();
  const auto expectMode = [&](int mode) {
    made->updatePilotControlMode(ORDNANCE_CONTROLS_STEP);
    EXPECT_EQ(made->getOrdnanceRelease().m_uPilotControlMode, mode);
    EXPECT_EQ(controls.isControlledByAI(), mode == 1);
    EXPECT_EQ(made->getPilot()->getSwitch(TVK::PILOT_SWITCH_AI_CONTROLLED), mode == 1 ? 1 : 0);
    EXPECT_FALSE(controls.getPlayerPresence());
  };
  ASSERT_EQ(bot->getCurrentController(), nullptr);
  expectMode(0);
  ASSERT_TRUE(bot->activateController(CBot::CONTROLLER_AI));
  ASSERT_TRUE(bot->isControllerArtificial());
  expectMode(1);
  bot->setState(CBot::BS_LEAVING);
  ASSERT_NE(bot->getCurrentController(), nullptr);
  expectMode(0);
}
} // namespace
