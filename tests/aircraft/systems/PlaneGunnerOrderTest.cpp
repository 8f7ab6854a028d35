// Gunner orders: the record reaches the turret controllers of the gunners aboard and no other.
#include "crew/bot/Bot.h"
#include "objects/CommandMonitor.h"
#include "objects/Controller.h"
#include "objects/Creator.h"
#include "objects/GameObjectTypes.h"
#include "tests/aircraft/object/PlaneWorld.h"

#include <cstring>
#include <vector>

using namespace PlaneTest;

namespace
{
// A controller that keeps the object messages it receives.
class CGunnerOrderProbe : public CController
{
public:
  struct SReceived
  {
    const CGunnerOrderProbe* m_pProbe;
    std::int32_t m_iSender;
    std::vector<std::uint8_t> m_Record;
  };
  static inline std::vector<SReceived> s_Received;

  CGunnerOrderProbe(std::int32_t gid, IObjectWorld* world) : CController(gid, world) {}
  bool init(CFGREADER* config, const SObjectAttr* attr) override { return initFromConfig(config, attr, 0); }
  void registerControls() override {}
  void onObjectMessage(std::int32_t sender, const SObjectMessage& message) override
  {
    s_Received.push_back({this, sender, std::vector<std::uint8_t>(message.m_pData, message.m_pData + message.m_iSize)});
  }
};

class PlaneGunnerOrderTest : public PlaneWorldTest
{
protected:
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    for (const char* folder : {"Turrets", "Guns", "Ballistics"})
      fs::copy(m_Source / "LuaScripts/WorldObjects" / folder, m_Root / "LuaScripts/WorldObjects" / folder,
               fs::copy_options::recursive);
    fs::create_directories(m_Root / "LuaScripts/WorldObjects/Controllers");
    fs::create_directories(m_Root / "LuaScripts/WorldObjects/Bots");
    write("LuaScripts/WorldObjects/Controllers/TurretProbe.txt",
          "class_name = CGunnerOrderProbe\ncontrolledtype = GOT_VEHICLE_TURRET\n");
    write("LuaScripts/WorldObjects/Controllers/PlaneProbe.txt",
          "class_name = CGunnerOrderProbe\ncontrolledtype = GOT_PLANE\n");
    write("LuaScripts/WorldObjects/Bots/probe.txt",
          "class_name = CBot\ncontroller = LuaScripts/WorldObjects/Controllers/PlaneProbe.txt\n"
          "controller = LuaScripts/WorldObjects/Controllers/TurretProbe.txt\n");
    load();
    m_Factory->registerCreator("CGunnerOrderProbe", new CSimCreator<CGunnerOrderProbe>);
    CGunnerOrderProbe::s_Received.clear();
  }

  static CControlled* station(CPlane& made)
  {
    for (const auto& [child, link] : made.getChildren())
      if (child->getObjectType() == GOT_VEHICLE_TURRET)
        return dynamic_cast<CControlled*>(child);
    return nullptr;
  }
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
  ASSERT_EQ(gunner->getControllers().size(), 2u);
  ASSERT_TRUE(turret->attachChild(gunner, 0));
  made->sendGunnerOrder(10003);
  ASSERT_EQ(CGunnerOrderProbe::s_Received.size(), 1u);
  const auto& received = CGunnerOrderProbe::s_Received[0];
  EXPECT_EQ(received.m_pProbe, gunner->getControllers()[1]);
  EXPECT_EQ(received.m_iSender, made->getId());
  const std::uint8_t record[18] = {0, 0, 0, 0, 0x13, 0x27, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(received.m_Record, std::vector<std::uint8_t>(record, record + 18));
  // A station on its way out hears nothing.
  turret->setStateFlag(1);
  made->sendGunnerOrder(10004);
  EXPECT_EQ(CGunnerOrderProbe::s_Received.size(), 1u);
  turret->setStateFlag(0);
  turret->detachChild(gunner);
}
} // namespace
