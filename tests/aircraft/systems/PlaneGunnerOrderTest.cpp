// Gunner orders: the record reaches the turret controllers of the gunners aboard and no other; the
// pilot's order buttons send their codes.
#include "crew/bot/Bot.h"
#include "objects/CommandMonitor.h"
#include "objects/Controller.h"
#include "objects/Creator.h"
#include "objects/GameObjectTypes.h"
#include "tests/aircraft/object/PlaneWorld.h"
#include "tests/aircraft/systems/PilotControlsWorld.h"

#include <cstring>
#include <iterator>
#include <vector>

using namespace PlaneTest;

namespace
{
// A controller that keeps the object messages it receives.
class CGunnerOrderProbe : public CController
{
public:
  // One delivered message: the probe that got it, the sender's id and the bytes. The tests check
  // all three, so a right record at the wrong controller still fails.
  struct SReceived
  {
    const CGunnerOrderProbe* m_pProbe;
    std::int32_t m_iSender;
    // A copy of the bytes, since the message itself carries just a pointer and a size; the record
    // can be compared after the send has returned.
    std::vector<std::uint8_t> m_Record;
  };
  // Shared by all probes, so one count covers both controllers of the gunner. It outlives a single
  // test, which is why both fixtures clear it in SetUp().
  static inline std::vector<SReceived> s_Received;

  CGunnerOrderProbe(std::int32_t gid, IObjectWorld* world) : CController(gid, world) {}
  bool init(CFGREADER* config, const SObjectAttr* attr) override { return initFromConfig(config, attr, 0); }
  void registerControls() override {}
  void onObjectMessage(std::int32_t sender, const SObjectMessage& message) override
  {
    s_Received.push_back({this, sender, std::vector<std::uint8_t>(message.m_pData, message.m_pData + message.m_iSize)});
  }
};

// The stations, the probe gunner and its controllers in the world's catalogue.
void addProbeFiles(const fs::path& source, const fs::path& root)
{
  // The copy has no overwrite option, so it throws if a file is already in the target folder, and
  // the WorldObjects folder must exist under the root beforehand.
  for (const char* folder : {"Turrets", "Guns", "Ballistics"})
    fs::copy(source / "LuaScripts/WorldObjects" / folder, root / "LuaScripts/WorldObjects" / folder,
             fs::copy_options::recursive);
  // An ofstream creates no folders; without these two lines the files below would silently not be
  // written.
  fs::create_directories(root / "LuaScripts/WorldObjects/Controllers");
  fs::create_directories(root / "LuaScripts/WorldObjects/Bots");
  std::ofstream(root / "LuaScripts/WorldObjects/Controllers/TurretProbe.txt")
    << "class_name = CGunnerOrderProbe\ncontrolledtype = GOT_VEHICLE_TURRET\n";
  std::ofstream(root / "LuaScripts/WorldObjects/Controllers/PlaneProbe.txt")
    << "class_name = CGunnerOrderProbe\ncontrolledtype = GOT_PLANE\n";
  // The order of the two controller lines matters: the plane probe becomes controller 0 and the
  // turret probe controller 1, and the tests look for the order at getControllers()[1].
  std::ofstream(root / "LuaScripts/WorldObjects/Bots/probe.txt")
    << "class_name = CBot\ncontroller = LuaScripts/WorldObjects/Controllers/PlaneProbe.txt\n"
       "controller = LuaScripts/WorldObjects/Controllers/TurretProbe.txt\n";
}

// Gives the first turret among the children in the order getChildren() lists them, or null if the
// plane has none or that child is not a CControlled.
CControlled* firstStation(CPlane& made)
{
  for (const auto& [child, link] : made.getChildren())
    if (child->getObjectType() == GOT_VEHICLE_TURRET)
      return dynamic_cast<CControlled*>(child);
  return nullptr;
}

class PlaneGunnerOrderTest : public PlaneWorldTest
{
protected:
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    // The files are written before load() so that the catalogue can include them. The creator's
    // name below must equal the class_name in the two controller files, or no probe can be made
    // from them.
    addProbeFiles(m_Source, m_Root);
    load();
    m_Factory->registerCreator("CGunnerOrderProbe", new CSimCreator<CGunnerOrderProbe>);
    CGunnerOrderProbe::s_Received.clear();
  }

  static CControlled* station(CPlane& made) { return firstStation(made); }
};

// The bomber with a player at the controls and the probe gunner in its first station.
class PlaneGunnerOrderButtonTest : public PilotControlsTest
{
protected:
  void SetUp() override
  {
    PilotControlsTest::SetUp();
    addProbeFiles(m_Source, m_Root);
    load();
    m_Factory->registerCreator("CGunnerOrderProbe", new CSimCreator<CGunnerOrderProbe>);
    CGunnerOrderProbe::s_Received.clear();
  }
  void TearDown() override
  {
    // Takes the gunner out of the station before the base class tears the world down. Either
    // pointer is still null if seatedBomber() gave up early or was not called.
    if (m_pStation && m_pGunner)
      m_pStation->detachChild(m_pGunner);
    PilotControlsTest::TearDown();
  }

  // Builds the whole scene or returns null at the first step that fails, so a test needs one
  // assertion on the result. It also fills m_pStation and m_pGunner, which the test and TearDown()
  // use.
  CPlane* seatedBomber()
  {
    CPlane* made = make("bomber_a.txt");
    if (!made || !made->getCrewMember() || !made->initTVK())
      return nullptr;
    auto* pilot = dynamic_cast<CBot*>(made->getCrewMember()->getCrewBody());
    m_pStation = firstStation(*made);
    SObjectAttr attr;
    attr.m_CountryID = 101;
    m_pGunner = dynamic_cast<CBot*>(m_World.createObject("LuaScripts/WorldObjects/Bots/probe.txt", 0, &attr));
    // The attach stands last in the condition, so it runs only once the pilot, the station and the
    // gunner are known to exist.
    if (!pilot || !m_pStation || !m_pGunner || !m_pStation->attachChild(m_pGunner, 0))
      return nullptr;
    // The pilot is marked as human before updatePilotControlMode() runs, so that the update works
    // on a plane with a player in it; the test then asserts isPlayerAboard().
    pilot->setHumanControlled(true);
    made->setStartMode(2);
    made->setPosition(0.0, 0.0, 0.0);
    made->updatePilotControlMode(0.02);
    return made;
  }

  CControlled* m_pStation = nullptr;
  CBot* m_pGunner = nullptr;
};

TEST_F(PlaneGunnerOrderTest, TheOrderReachesTheGunnersTurretControllerWithItsRecord)
{
  CPlane* made = make("bomber_a.txt");
  ASSERT_NE(made, nullptr);
  CControlled* turret = station(*made);
  ASSERT_NE(turret, nullptr);
  // Without a gunner nobody hears it.
  made->sendGunnerOrder(10001);
  EXPECT_TRUE(CGunnerOrderProbe::s_Received.empty());
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* gunner = dynamic_cast<CBot*>(m_World.createObject("LuaScripts/WorldObjects/Bots/probe.txt", 0, &attr));
  ASSERT_NE(gunner, nullptr);
  // Guards the index [1] used below and shows that both controller lines of the probe file took
  // effect.
  ASSERT_EQ(gunner->getControllers().size(), 2u);
  ASSERT_TRUE(turret->attachChild(gunner, 0));
  // Both probes of the gunner write to the same list, so a size of one also proves that the plane
  // controller was passed over.
  made->sendGunnerOrder(10003);
  ASSERT_EQ(CGunnerOrderProbe::s_Received.size(), 1u);
  const auto& received = CGunnerOrderProbe::s_Received[0];
  EXPECT_EQ(received.m_pProbe, gunner->getControllers()[1]);
  EXPECT_EQ(received.m_iSender, made->getId());
  // Bytes 4 to 7 hold the code, lowest byte first: 0x13 + 0x27 * 256 = 19 + 9984 = 10003. Byte 8
  // is 1 and the rest are zero. The vector comparison checks the length of 18 as well.
  const std::uint8_t record[18] = {0, 0, 0, 0, 0x13, 0x27, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(received.m_Record, std::vector<std::uint8_t>(record, record + 18));
  // A station on its way out hears nothing.
  turret->setStateFlag(1);
  // The list is not cleared after the first order, so a delivery here would raise the size to 2.
  made->sendGunnerOrder(10004);
  EXPECT_EQ(CGunnerOrderProbe::s_Received.size(), 1u);
  turret->setStateFlag(0);
  turret->detachChild(gunner);
}

// Each order button and the code its press sends to the gunners.
struct SOrderButton
{
  const char* m_sButton;
  std::int32_t m_iCode;
};
// The codes skip 10007, so a code cannot be worked out from the row's position and each row names
// its own.
constexpr SOrderButton ORDER_BUTTONS[] = {
  {"AI_TURRET_CEASE_FIRE", 10000},      {"AI_TURRET_ACT_BY_YOURSELF", 10001}, {"AI_TURRET_ATTACK_BALLOONS", 10002},
  {"AI_TURRET_ATTACK_GROUND", 10003},   {"AI_TURRET_SHORT_DISTANCE", 10004},  {"AI_TURRET_MEDIUM_DISTANCE", 10005},
  {"AI_TURRET_NORMAL_DISTANCE", 10006}, {"AI_TURRET_CEASE_HEAVY_FIRE", 10008}, {"AI_TURRET_BACK_FIRE", 10009},
};

// A press of an order button sends its code once, on the step it goes down; held or let go, nothing.
TEST_F(PlaneGunnerOrderButtonTest, EachOrderButtonsPressReachesTheGunnersTurretControllerOnce)
{
  CPlane* made = seatedBomber();
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->isPlayerAboard());
  for (const SOrderButton& order : ORDER_BUTTONS)
  {
    SCOPED_TRACE(order.m_sButton);
    CGunnerOrderProbe::s_Received.clear();
    // A change of button is followed by closeStep() and then by the plane's own step, the same
    // order for press, hold and release.
    press(order.m_sButton, true);
    closeStep();
    made->pilotControlsStep(0.02);
    ASSERT_EQ(CGunnerOrderProbe::s_Received.size(), 1u);
    const auto& received = CGunnerOrderProbe::s_Received[0];
    EXPECT_EQ(received.m_pProbe, m_pGunner->getControllers()[1]);
    EXPECT_EQ(received.m_iSender, made->getId());
    std::int32_t code = 0;
    // The size is asserted before the copy, which reads bytes 4 to 7 and would otherwise run past
    // a short record.
    ASSERT_EQ(received.m_Record.size(), 18u);
    std::memcpy(&code, received.m_Record.data() + 4, sizeof code);
    EXPECT_EQ(code, order.m_iCode);
    // Two more steps follow, one with the button still down and one after its release. The list
    // keeps the press's record, so the final count must still be 1.
    closeStep();
    made->pilotControlsStep(0.02);
    press(order.m_sButton, false);
    closeStep();
    made->pilotControlsStep(0.02);
    EXPECT_EQ(CGunnerOrderProbe::s_Received.size(), 1u) << "held and let go";
  }
}
} // namespace
