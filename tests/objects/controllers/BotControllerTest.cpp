// The crew member's controllers: neutral head values of their own, the player's buttons on the
// shared input buffer, and unregistration that leaves other controllers' registrations alone.
#include "ControllerWorld.h"

#include "objects/BotController.h"

using namespace ControllerTest;
using inputinterface::ControlValue;
using inputinterface::IControlValue;

namespace
{
class BotControllerTest : public ControllerWorldTest
{
protected:
  void SetUp() override
  {
    ControllerWorldTest::SetUp();
    write("Ai.txt", "class_name = CBotController\nartificial = true\ncontrolledtype = GOT_BOT\n");
    write("Player.txt", "class_name = CBotInputController\ncontrolledtype = GOT_BOT\n");
  }
  void registerClasses(CGameObjectFactory& factory) override
  {
    factory.registerCreator("CBotInputController", new CSimCreator<CBotInputController>);
    factory.registerCreator("CBotController", new CSimCreator<CBotController>);
  }
  static double read(IControlValue* value)
  {
    auto* axis = dynamic_cast<ControlValue<double>*>(value);
    EXPECT_NE(axis, nullptr);
    return axis ? axis->getValue() : -1.0;
  }
  // The buttons of the player's controller, by control id.
  static constexpr std::pair<std::int32_t, const char*> BUTTONS[] = {
    {283, "BC_CHANGE_ROOM"}, {284, "BC_LEAVE"}, {286, "BC_TO_GET_INTO"}, {287, "BC_DOWN_DOWN"},
    {288, "BC_DOWN_UP"}, {289, "BC_LIE"}, {290, "BC_RUN"}, {292, "BC_GO_FORWARD"}, {293, "BC_GO_BACKWARD"},
    {294, "BC_GO_LEFT_STRAFE"}, {295, "BC_GO_RIGHT_STRAFE"}, {296, "BC_GO_LEFT"}, {297, "BC_GO_RIGHT"},
    {298, "BC_SIGNAL_GREETING"}, {299, "BC_SIGNAL_LAUNCH_A_ROCKET"}, {300, "BC_SIGNAL_DENOTE_ENEMY"},
    {301, "BC_SIGNAL_HAND_UP"}, {302, "BC_SIGNAL_ATTACK"}, {303, "BC_SIGNAL_FLAP_TO_HEAD"}, {324, "BC_GUN0"},
    {325, "BC_GUN1"}, {326, "BC_GUN2"}, {327, "BC_GUN3"}, {328, "BC_GUN4"}, {329, "BC_GUN5"}, {330, "BC_GUNFIRE"}};
};
} // namespace

TEST_F(BotControllerTest, AiControllerHasHeadRotationOnly)
{
  auto* ai = make<CBotController>("Ai.txt");
  ASSERT_NE(ai, nullptr);
  EXPECT_TRUE(ai->isArtificial());
  IControlValue* head[3] = {};
  for (int i = 0; i < 3; ++i)
  {
    head[i] = ai->getControlledObject(GOT_BOT, CBotController::HEAD_YAW + i);
    ASSERT_NE(head[i], nullptr);
    EXPECT_EQ(read(head[i]), 0.0);
    EXPECT_EQ(head[i]->getSource(), nullptr);
  }
  EXPECT_NE(head[0], head[1]);
  EXPECT_NE(head[1], head[2]);
  for (std::int32_t id = 0; id < CController::CONTROL_SLOTS; ++id)
  {
    if (id < CBotController::HEAD_YAW || id > CBotController::HEAD_ROLL)
    {
      EXPECT_EQ(ai->getControlledObject(GOT_BOT, id), nullptr) << id;
    }
  }
  // Nothing beside the mission's own controls.
  EXPECT_EQ(input().getControlCount(), missionControls());
}

TEST_F(BotControllerTest, PlayerControllerSharesHeadTranslationAndRegistersItsButtons)
{
  std::vector<std::string> names;
  for (const auto& [id, name] : BUTTONS)
    names.push_back(name);
  const std::map<std::string, int> mission = registrationsOf(names);
  auto* player = make<CBotInputController>("Player.txt");
  ASSERT_NE(player, nullptr);
  EXPECT_FALSE(player->isArtificial());
  IControlValue* translation = player->getControlledObject(GOT_BOT, CBotController::HEAD_TRANS_X);
  ASSERT_NE(translation, nullptr);
  EXPECT_EQ(read(translation), 0.0);
  EXPECT_EQ(player->getControlledObject(GOT_BOT, CBotController::HEAD_TRANS_Y), translation);
  EXPECT_EQ(player->getControlledObject(GOT_BOT, CBotController::HEAD_TRANS_Z), translation);
  for (std::int32_t id : {CBotController::HEAD_YAW, CBotController::HEAD_PITCH, CBotController::HEAD_ROLL})
  {
    IControlValue* value = player->getControlledObject(GOT_BOT, id);
    ASSERT_NE(value, nullptr);
    EXPECT_NE(value, translation);
    EXPECT_EQ(read(value), 0.0);
  }
  EXPECT_EQ(player->getControlledObject(GOT_BOT, 285), nullptr);
  EXPECT_EQ(player->getControlledObject(GOT_BOT, 291), nullptr);
  // A control for each button the mission does not hold already.
  std::size_t added = 0;
  for (const auto& [name, count] : mission)
    added += count == 0;
  EXPECT_EQ(input().getControlCount(), missionControls() + added);
  for (const auto& [id, name] : BUTTONS)
  {
    EXPECT_EQ(input().getRegistrationCount(name), mission.at(name) + 1) << name;
    inputinterface::IControl* control = input().findControl(name);
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(control->getKind(), inputinterface::ICK_BUTTON);
    EXPECT_EQ(player->getControlledObject(GOT_BOT, id), control->getValue()) << name;
  }
}

TEST_F(BotControllerTest, UnregistrationLeavesOtherRegistrationsOfTheSameNames)
{
  const std::map<std::string, int> mission = registrationsOf({"BC_CHANGE_ROOM", "BC_RUN", "BC_LIE"});
  // Another controller's head and seat controls on the same buffer, one of them under a kind
  // that refuses the player's registration of "BC_LIE".
  ASSERT_NE(input().regControl(inputinterface::ICK_BUTTON, "bc_change_room", nullptr), nullptr);
  ASSERT_NE(input().regControl(inputinterface::ICK_AXIS, "BC_LIE", nullptr), nullptr);
  auto* first = make<CBotInputController>("Player.txt");
  auto* second = make<CBotInputController>("Player.txt");
  EXPECT_EQ(first->getControlledObject(GOT_BOT, 289), nullptr);
  EXPECT_EQ(input().getRegistrationCount("BC_CHANGE_ROOM"), mission.at("BC_CHANGE_ROOM") + 3);
  EXPECT_EQ(input().getRegistrationCount("BC_RUN"), mission.at("BC_RUN") + 2);
  EXPECT_EQ(first->getControlledObject(GOT_BOT, 290), second->getControlledObject(GOT_BOT, 290));

  first->deinit();
  // Its slots no longer hold the buttons it gave back.
  EXPECT_EQ(first->getControlledObject(GOT_BOT, 290), nullptr);
  EXPECT_NE(first->getControlledObject(GOT_BOT, CBotController::HEAD_TRANS_X), nullptr);
  ASSERT_TRUE(m_World.removeObject(first));
  EXPECT_EQ(input().getRegistrationCount("BC_CHANGE_ROOM"), mission.at("BC_CHANGE_ROOM") + 2);
  EXPECT_EQ(input().getRegistrationCount("BC_RUN"), mission.at("BC_RUN") + 1);
  EXPECT_EQ(input().getRegistrationCount("BC_LIE"), mission.at("BC_LIE") + 1);
  EXPECT_NE(second->getControlledObject(GOT_BOT, 290), nullptr);

  ASSERT_TRUE(m_World.removeObject(second));
  // What is left is the other controller's.
  EXPECT_EQ(input().getControlCount(), missionControls() + 2);
  EXPECT_EQ(input().getRegistrationCount("BC_CHANGE_ROOM"), mission.at("BC_CHANGE_ROOM") + 1);
  EXPECT_EQ(input().getRegistrationCount("BC_LIE"), mission.at("BC_LIE") + 1);
}

TEST_F(BotControllerTest, WithoutAnInputBufferInitAndDeinitSaySo)
{
  CNoInputWorld world;
  CFGREADER config;
  config.LoadFromText("class_name = CBotInputController\ncontrolledtype = GOT_BOT\n", "Player.txt");
  CBotInputController player(9, &world);
  EXPECT_FALSE(player.init(&config, nullptr));
  EXPECT_EQ(player.getControlledObject(GOT_BOT, CBotController::HEAD_YAW), nullptr);
  EXPECT_FALSE(player.deinit());
  CBotController ai(10, &world);
  EXPECT_FALSE(ai.init(&config, nullptr));
}
