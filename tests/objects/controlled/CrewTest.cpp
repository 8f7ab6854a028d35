// The crew of a controlled body: accelerations felt from step 100, control focus, crew state in
// one byte on channel 7 and in message 2000 from the body a place hangs on; configuration and
// entrances.
#include "ControlledWorld.h"

#include "interfaces/input/InputInterface.h"
#include "objects/CommandMonitor.h"

#include <bit>
#include <cmath>
#include <cstring>

using namespace ControlledTest;
using ReplicationTest::CNetRecorder;

namespace
{
// The object messages a bot receives, with their first parameter.
class CMessageMonitor : public CCommandMonitor
{
public:
  CMessageMonitor() : CCommandMonitor(13, nullptr, GOT_NONE) {}
  // Keeps the sender, code and first parameter and leaves the payload out, since its pointer
  // belongs to the sender.
  void onObjectMessage(std::int32_t sender, const SObjectMessage& message) override
  {
    m_Messages.push_back({sender, message.m_iCode, message.m_iParam1});
  }
  struct SMessage
  {
    std::int32_t m_iSender, m_iCode, m_iParam1;
  };
  std::vector<SMessage> m_Messages;
};

// The local input device: what a body in focus hands it, by code.
class CRecordingDevice : public inputinterface::InputInterface
{
public:
  // The bytes are copied, so the record does not depend on the caller's buffer after the call.
  void output(int code, const void* data, int size) override
  {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    m_Output.push_back({code, std::vector<std::uint8_t>(bytes, bytes + size)});
  }
  std::vector<std::pair<int, std::vector<std::uint8_t>>> m_Output;
};

class CrewTest : public ControlledWorldTest
{
protected:
  // The monitors are locals of the test bodies and are gone by now. The bodies still exist, so
  // their pointers are cleared before the base class takes the world down.
  void TearDown() override
  {
    for (CPhysicsBody* body : m_Monitored)
      body->setCommandMonitor(nullptr);
    ControlledWorldTest::TearDown();
  }
  // Monitors are to be attached through this method, because the list it fills is what TearDown
  // detaches. It holds plain pointers and owns nothing.
  void monitor(CPhysicsBody* body, CMessageMonitor& monitor)
  {
    body->setCommandMonitor(&monitor);
    m_Monitored.push_back(body);
  }
  std::vector<CPhysicsBody*> m_Monitored;
};
} // namespace

TEST_F(CrewTest, AccelerationsAreFirstFeltAtStepHundredAndStepHundredOneComparesWithTheStoredOne)
{
  write("SafePlace.txt", "class_name = CControlled\nmp_site = 1\nCockpitSafetyRate = 0.02\n[attach 0]\n[end]\n");
  CMovingVehicle* vehicle = this->vehicle();
  CControlled* seat = place(1.0f, "SafePlace.txt");
  ASSERT_TRUE(vehicle->attachChild(seat, 1));
  auto* crew = dynamic_cast<CBot*>(seat->getCrewMember());
  ASSERT_NE(crew, nullptr);
  ASSERT_EQ(vehicle->getCrewList().size(), 1);
  CMessageMonitor messages;
  monitor(crew, messages);
  step(crew, 4);

  // The stored vector is still exactly zero after 99 steps, and no message has gone out.
  step(vehicle, 99);
  EXPECT_EQ(vehicle->getCrewList().valueAt(0), Vec3f{});
  EXPECT_TRUE(messages.m_Messages.empty());
  // The limit comes to 0.02 × 385 = 7.7, and gravity's 9.81 is above it.
  step(vehicle); // step 100: gravity alone, above 0.02 × 385
  const float g = 9.80665f;
  EXPECT_NEAR(vehicle->getCrewList().valueAt(0).y, g, 1e-4f);
  ASSERT_EQ(messages.m_Messages.size(), 1u);
  EXPECT_EQ(messages.m_Messages[0].m_iCode, CControlled::MSG_CREW_ACCELERATION);
  // The integer parameter carries the bits of a float, so it is cast by bits and not converted.
  EXPECT_NEAR(std::bit_cast<float>(messages.m_Messages[0].m_iParam1), g, 1e-4f);

  // Falling at 0.4 m/s more: a = −20 + g; against the stored vector the change is 20.
  vehicle->m_Velocity = {0.0f, -0.4f, 0.0f};
  // The speed changes by 0.4 m/s within 0.02 s, which is 20 m/s². The message reports the change
  // against the stored vector, 20, and not the size of the new acceleration, which is about 10.2.
  step(vehicle);
  ASSERT_EQ(messages.m_Messages.size(), 2u);
  EXPECT_NEAR(std::bit_cast<float>(messages.m_Messages[1].m_iParam1), 20.0f, 1e-3f);
  EXPECT_NEAR(vehicle->getCrewList().valueAt(0).y, g - 20.0f, 1e-3f);
}

TEST_F(CrewTest, TheFocusMovesToTheNextActiveCrewMemberAndATargetOutsideIsRefused)
{
  write("Human.txt", "class_name = CBotController\ncontrolledtype = GOT_TANK\n");
  write("AI.txt", "class_name = CBotController\nartificial = true\ncontrolledtype = GOT_TANK\n");
  CMovingVehicle* vehicle = this->vehicle();
  CBot* driver = bot();
  auto* human = make<CController>("Human.txt");
  auto* ai = make<CController>("AI.txt");
  // The driver has a human and an artificial controller, so the test can see which of them takes
  // over when the focus comes and goes.
  driver->addController(human);
  driver->addController(ai);
  ASSERT_TRUE(vehicle->attachChild(driver, 0));
  CControlled* gunner = place(1.0f);
  // The second crew member sits in a place and not on the vehicle itself, so the search for the
  // next one has to reach through attached places.
  ASSERT_TRUE(vehicle->attachChild(gunner, 1));
  auto* second = dynamic_cast<CBot*>(gunner->getCrewMember());
  CBot* stranger = bot();
  auto focus = [](CBot* b) { return (b->getLocalFlags() & ICrewMember::LOCAL_CONTROL_FOCUS) != 0; };

  // A null target asks for the next active crew member. With nobody in focus that is the driver,
  // and the human controller becomes current.
  EXPECT_TRUE(vehicle->switchCrewFocus(nullptr));
  EXPECT_TRUE(focus(driver));
  EXPECT_EQ(driver->getCurrentController(), human);
  EXPECT_TRUE(vehicle->switchCrewFocus(nullptr));
  EXPECT_FALSE(focus(driver));
  EXPECT_EQ(driver->getCurrentController(), ai);
  EXPECT_TRUE(focus(second));
  // The stranger is an active bot but not aboard. The call fails and leaves the focus where it
  // was.
  EXPECT_FALSE(vehicle->switchCrewFocus(stranger));
  EXPECT_TRUE(focus(second));
  EXPECT_TRUE(vehicle->switchCrewFocus(driver));
  EXPECT_TRUE(focus(driver));
  EXPECT_FALSE(focus(second));
}

TEST_F(CrewTest, CrewStateIsOneHealthByteSentOnChannelSevenByAPlaceOfItsOwn)
{
  CControlled* seat = place(0.9f);
  // Packets sent while the place and its bot were made would spoil the count below.
  m_Sender.m_Packets.clear();
  step(seat); // step 1: written and, changed, sent
  ASSERT_EQ(seat->getCrewStateStream().GetSize(), 1);
  // Health is scaled by 250: 0.9 × 250 = 225.
  EXPECT_EQ(seat->getCrewStateStream().GetDataPointer()[0], 225);
  std::vector<CNetRecorder::SSent> sent = m_Sender.onChannel(CControlled::CH_CREW_STATE);
  ASSERT_EQ(sent.size(), 1u);
  // The byte at offset 1 is the announced length and the last byte is the state, which the test
  // for a false length relies on below.
  EXPECT_EQ(sent[0].m_Bytes, (std::vector<std::uint8_t>{0, 1, 0, 225}));
  EXPECT_EQ(sent[0].m_uTarget, NET_TARGET_ALL);
  step(seat, 100); // step 101: unchanged, not sent again
  EXPECT_EQ(m_Sender.onChannel(CControlled::CH_CREW_STATE).size(), 1u);

  CControlled* replica = this->replica("mp_site = 1\n");
  CNetRecorder::SSent longer = sent[0];
  longer.m_Bytes[1] = 2; // two bytes announced, one there: dropped
  // Delivery still succeeds for the bad packet, but the stream stays empty. The good packet after
  // it is accepted, so the bad one leaves nothing that blocks later states.
  ASSERT_TRUE(ReplicationTest::deliver(*replica, longer));
  EXPECT_EQ(replica->getCrewStateStream().GetSize(), 0);
  ASSERT_TRUE(ReplicationTest::deliver(*replica, sent[0]));
  ASSERT_EQ(replica->getCrewStateStream().GetSize(), 1);
  EXPECT_EQ(replica->getCrewStateStream().GetDataPointer()[0], 225);
}

TEST_F(CrewTest, AReceivedCrewStateOnlyLowersHealthAndOnlyFromTheBodyThePlaceHangsOn)
{
  CMovingVehicle* vehicle = this->vehicle();
  CControlled* first = place(0.9f);
  CControlled* second = place(0.7f);
  ASSERT_TRUE(vehicle->attachChild(first, 1));
  ASSERT_TRUE(vehicle->attachChild(second, 2));
  CMovingVehicle* stranger = this->vehicle();
  // 200 stands for a health of 200 / 250 = 0.8, which lies between the two crew members' 0.9 and
  // 0.7.
  std::uint8_t state = 200;
  SObjectMessage message;
  message.m_iCode = CControlled::MSG_CREW_STATE;
  message.m_iSize = 1;
  // The message points at the local byte, which therefore has to outlive the three sends below.
  message.m_pData = &state;

  // The vehicle that sends this is not the one the place hangs on, so neither the health nor the
  // valid mark changes.
  stranger->sendObjectMessage(first, message);
  EXPECT_FLOAT_EQ(first->getCrewMember()->getHealth(), 0.9f);
  EXPECT_FALSE(first->isCrewStateValid());
  vehicle->sendObjectMessage(first, message);
  vehicle->sendObjectMessage(second, message);
  // The message acts within the call, without a step. 0.9 drops to 0.8, while 0.7 stays, because
  // taking over 0.8 would heal.
  EXPECT_NEAR(first->getCrewMember()->getHealth(), 0.8f, 1e-6f);
  EXPECT_FLOAT_EQ(second->getCrewMember()->getHealth(), 0.7f);
  EXPECT_TRUE(first->isCrewStateValid());
}

TEST_F(CrewTest, ConfigurationEntrancesFocusLimitsAndBlockedControls)
{
  // Both files have to be written before the first vehicle is made, since that starts the factory,
  // which catalogues the files present at that moment.
  write("Human.txt", "class_name = CBotController\ncontrolledtype = GOT_TANK\n");
  const std::string configuredFile = vehicleConfig(
    "CanopyOpenByDefault = 0\nWindowOpenByDefault = 1\nCockpitFocus = 0, 0, 2, 90\n"
    "[entrance]\nEntrancePos = 1, 2, 3\nEntranceRot = 90, 0, 0\nSelectorDir = 0, 0, 2\n[end]\n"
    "[entrance]\nFallOutPlace = 1\nSelectorDir = 1, 0, 0\n[end]\n"
    "[cockpit_limits]\nx = -0.5, 0.5\ny = -0.2, 0.8\n[end]\n[open_cockpit_limits]\nx = -0.7, 0.3\n[end]\n");
  CMovingVehicle* plain = vehicle();
  // Without an entrance section the body still has one entrance, and an index outside the list, −1
  // or 5, answers an entrance at the origin without rotation.
  ASSERT_EQ(plain->getEntrances().size(), 1u);
  EXPECT_EQ(plain->getEntrance(-1).m_Rotation, (Math::Matrix<3, float>::identity()));
  EXPECT_EQ(plain->getEntrance(5).m_Position, Vec3f{});
  EXPECT_EQ(plain->getCanopyState(), 1.0f);
  EXPECT_EQ(plain->getWindowState(), 0.0f);

  CMovingVehicle* configured = vehicle(configuredFile);
  EXPECT_EQ(configured->getCanopyState(), 0.0f);
  EXPECT_EQ(configured->getWindowState(), 1.0f);
  // The configured direction 0, 0, 2 is brought to unit length.
  EXPECT_EQ(configured->getCockpitFocusDirection(), (Vec3f{0.0f, 0.0f, 1.0f}));
  // The angle is turned into radians with 0.017444445, a little less than π / 180, so the exact
  // comparison has to use the same factor: 90 gives about 1.57.
  EXPECT_EQ(configured->getCockpitFocusAngle(), 90.0f * 0.017444445f);
  ASSERT_EQ(configured->getEntrances().size(), 2u);
  const CControlled::SEntrance& entrance = configured->getEntrance(0);
  EXPECT_EQ(entrance.m_Position, (Vec3f{1.0f, 2.0f, 3.0f}));
  // 90° by the first angle turns about the vertical axis: x goes to −z.
  const Vec3f turned = Math::transformVector(Vec3f{1.0f, 0.0f, 0.0f}, entrance.m_Rotation);
  EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(turned.z), 1.0f, 1e-6f);
  // Along +z beyond the selector's length the first entrance is the one; the fall-out key picks
  // among the fall-out places only.
  EXPECT_EQ(configured->findEntrance({0.0f, 0.0f, 5.0f}, 0), 0);
  // Looking against the selector finds nothing. The answer is −1, because 0 is a valid index.
  EXPECT_EQ(configured->findEntrance({0.0f, 0.0f, -5.0f}, 0), -1);
  EXPECT_EQ(configured->findEntrance({3.0f, 0.0f, 0.0f}, 1), 1);
  float low[3], high[3];
  configured->getCockpitBounds(low, high);
  // The bounds enclose both sets of limits: on x the lower end is the smaller of −0.5 and −0.7,
  // the upper end the larger of 0.5 and 0.3.
  EXPECT_EQ(low[0], -0.7f);
  EXPECT_EQ(high[0], 0.5f);
  // The open limits name no y, which counts as −1 to 1 and so covers the −0.2 to 0.8 of the closed
  // ones.
  EXPECT_EQ(low[1], -1.0f);
  EXPECT_EQ(high[1], 1.0f);

  // The body reads the controls its crew member's controller holds for it, by id; what the body
  // sent the crew member (a stick output of the same id) is no input.
  CBot* driver = bot();
  auto* human = make<CController>("Human.txt");
  ASSERT_NE(human, nullptr);
  driver->addController(human);
  ASSERT_TRUE(configured->attachChild(driver, 0));
  ASSERT_EQ(driver->getCurrentController(), human);
  // The value is held as a double, and the cast would give null for a control of another type.
  auto* held = dynamic_cast<inputinterface::ControlValue<double>*>(
    human->getControlledObject(GOT_TANK, CBotController::HEAD_YAW));
  ASSERT_NE(held, nullptr);
  held->setValue(0.25);
  const double sent = 0.75;
  // A different value is sent under the same id, so a mix-up of input and output would show as
  // 0.75 in place of 0.25.
  configured->sendControlToCrew(1, CBotController::HEAD_YAW, &sent, sizeof(sent));
  const inputinterface::IControlValue* yaw = configured->getInputControl(CBotController::HEAD_YAW);
  EXPECT_EQ(yaw, held);
  EXPECT_EQ(inputinterface::getCurvedAxisValue(yaw), 0.25);
  EXPECT_EQ(configured->getInputControl(331), nullptr) << "no such control";
  // Suspending the controller hides its control although the object behind the held pointer still
  // exists.
  human->setSuspended(true);
  EXPECT_EQ(configured->getInputControl(CBotController::HEAD_YAW), nullptr) << "a suspended controller";
}

// A value sent to the crew is kept whole, 16 bytes at most: a stick output's four floats all
// arrive; a shorter value after it leaves no byte of the older one behind.
TEST_F(CrewTest, AControlValueSentToTheCrewIsKeptWholeAndNoLongerThanSent)
{
  CControlled* seat = place(1.0f);
  ASSERT_NE(seat->getCrewMember(), nullptr);
  // Five floats make 20 bytes, of which the record keeps the first 16, so the 99 is cut off.
  const float output[5] = {-0.25f, 0.5f, 0.125f, 12.5f, 99.0f};
  seat->sendControlToCrew(1, 4, output, sizeof(output));
  const SCrewControl* kept = seat->getCrewMember()->getControlValue(4);
  ASSERT_NE(kept, nullptr);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(kept->getField<float>(i), output[i]) << i;
  // Reading a field past the 16 bytes answers 0 and not whatever lies behind the record.
  EXPECT_EQ(kept->getField<float>(4), 0.0f) << "beyond the record";
  const double axis = 0.75;
  // The record for an id is reused, so the pointer fetched above shows the new value. The double
  // covers bytes 0 to 7, and fields 2 and 3 have to be cleared of the older 0.125 and 12.5.
  seat->sendControlToCrew(1, 4, &axis, sizeof(axis));
  EXPECT_EQ(kept->getAxis(), 0.75);
  EXPECT_EQ(kept->getField<float>(2), 0.0f);
  EXPECT_EQ(kept->getField<float>(3), 0.0f);
  // A button keeps its state byte and the one before.
  const std::uint8_t down = 1;
  // The first argument is 0 for this button and 1 for the axis values above.
  seat->sendControlToCrew(0, 331, &down, sizeof(down));
  EXPECT_EQ(seat->getCrewMember()->getControlValue(331)->m_Down, 1);
  EXPECT_EQ(seat->getCrewMember()->getControlValue(331)->m_WasDown, 0);
}

TEST_F(CrewTest, APlaceBreathesTheAirOfItsRootBody)
{
  CMovingVehicle* vehicle = this->vehicle();
  CControlled* seat = place(1.0f);
  // A place on its own has no supply. Once attached, it answers the 0.7 of the vehicle at its
  // root, and its crew member gets the same through its crew body.
  EXPECT_EQ(seat->getOxygenSupply(), 0.0f);
  ASSERT_TRUE(vehicle->attachChild(seat, 1));
  EXPECT_EQ(seat->getOxygenSupply(), 0.7f);
  EXPECT_EQ(seat->getCrewMember()->getCrewBody()->getOxygenSupply(), 0.7f);
  // Attached or not, the place remains its own linked object. It also answers fixed values for the
  // gases: no poisoning, full ventilation, and 0 for added gun gas.
  EXPECT_EQ(seat->getLinkedObject(), seat);
  EXPECT_EQ(seat->getPoisoningLevel(), 0.0f);
  EXPECT_EQ(seat->getVentilation(), 1.0f);
  EXPECT_EQ(seat->addGunGas(nullptr, 5.0f), 0);
}

TEST_F(CrewTest, TheBodyInFocusNamesItselfToTheInputDeviceAndBindsItWithItsCoalition)
{
  CMovingVehicle* vehicle = this->vehicle();
  CBot* driver = bot();
  ASSERT_TRUE(vehicle->attachChild(driver, 0));
  vehicle->getAttr().m_CountryID = 201;
  // The name is longer than 32 characters, to show where the message cuts it.
  vehicle->setName("Tank of a rather long name, longer than 32");
  CRecordingDevice device;
  // With an active crew member but no focus, the step hands the device nothing.
  step(vehicle);
  EXPECT_TRUE(device.m_Output.empty());
  ASSERT_TRUE(vehicle->switchCrewFocus(nullptr));
  // The second step adds no output: two messages in all, the name and then the binding.
  step(vehicle, 2);
  ASSERT_TRUE(vehicle->getInputOwner());
  ASSERT_EQ(device.m_Output.size(), 2u);
  EXPECT_EQ(device.m_Output[0].first, 0);
  // The first byte counts what follows: 32 characters and the closing zero make 33.
  std::vector<std::uint8_t> named{33};
  named.insert(named.end(), vehicle->getName(), vehicle->getName() + 32);
  named.push_back(0);
  EXPECT_EQ(device.m_Output[0].second, named);
  EXPECT_EQ(device.m_Output[1].first, 14);
  // The vehicle hangs on no other body, which the binding reports as −1.
  const std::int32_t parent = -1;
  const std::int16_t coalition =
    std::int16_t(m_Manager.getMission()->getMissionCountryCoalition(201));
  // The binding is four bytes of parent and two of coalition without padding, so it is built by
  // copying and not from a struct.
  std::vector<std::uint8_t> bound(6);
  std::memcpy(bound.data(), &parent, 4);
  std::memcpy(bound.data() + 4, &coalition, 2);
  EXPECT_EQ(device.m_Output[1].second, bound);
  // While the body is in focus, feedback reaches the device in the same call, under the code
  // given.
  vehicle->sendInputFeedback(3, "ab", 2);
  EXPECT_EQ(device.m_Output.back().first, 3);

  ASSERT_TRUE(vehicle->switchCrewFocus(nullptr)); // the one crew member keeps it
  // Clearing the flags takes the focus away behind the vehicle's back. It notices and gives up the
  // input at its next step.
  driver->setLocalFlags(0);
  step(vehicle);
  EXPECT_FALSE(vehicle->getInputOwner());
}
