// The banner made through the object factory: its flutter in still air and in a strong wind, the
// values it shows, its channel-3 attachment (9 bytes, only from its owner, onto a body of that
// owner with the site), hiding for good when its site's part is gone; and the bare dummy body.
#include "effects/scenery/Banner.h"
#include "effects/scenery/DummyObject.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/NetTypes.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"
#include "tests/support/ObjectFolderTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <fstream>
#include <numbers>

using namespace SimulationSystem;

namespace
{
// 50 frames make one simulated second.
constexpr float STEP = 0.02f;
// A peer's number sits in the low ten bits of the ids below, under the object's own index.
constexpr std::uint32_t PEER = 2;

// Banners and poles are real objects of a flat world here, made from small files that the fixture
// writes. Replicas come from hand-made packets passed to the world, so the way from first packet
// to finished object is tested too.
class BannerTest : public TestSupport::CObjectFolderTest
{
protected:
  BannerTest() : CObjectFolderTest("kalvex_banner_") {}
  CSimulationThread& world() override { return m_World; }

  // The files come first, then the world, and then the creators, because the factory is taken from
  // the loaded world. The creators are registered under the names that the files give as
  // class_name.
  void SetUp() override
  {
    CObjectFolderTest::SetUp();
    write("Banner.txt", "class_name = CBanner\nAxisXArg = 1\nAxisYArg = 2\nAxisZArg = 3\nPhaseArg = 4\nColorArg = 5\n"
                        "ColorVal = 0.25\n");
    // The pole's box shows while its argument 7 is below 0.95.
    write("Pole.col", "allobjects = 1\n[object 0]\nname = box\nvisanim = 7\n" + boxLines() + "[end]\n");
    // Site 3 is tied to the convex called box, the part that argument 7 can hide.
    write("Pole.txt", "class_name = CDummyObject\ncollisionbody = LuaScripts/WorldObjects/Pole.col\n"
                      "[attach 3]\n  convex = box\n[end]\n");
    write("Dummy.txt", "class_name = CDummyObject\n");
    ASSERT_TRUE(m_World.loadFlatMission());
    m_Factory = m_World.getFactory();
    m_Factory->registerCreator("CBanner", new CNetCreator<CBanner>);
    m_Factory->registerCreator("CDummyObject", new CNetCreator<CDummyObject>);
  }
  void TearDown() override
  {
    // The atmosphere is shared by the whole process, so a wind set in one test would still blow in
    // the next.
    TVK::CAtmosphere::instance()->setGroundWind(0.0f, 0.0f);
    CObjectFolderTest::TearDown();
  }

  template <class T = CBanner>
  T* make(const char* name = "Banner.txt")
  {
    // The cast gives null for an object of another class as well as for no object. The check does
    // not stop the test, so callers assert on the result before they use it.
    auto* made = dynamic_cast<T*>(
      m_World.createObject((std::string("LuaScripts/WorldObjects/") + name).c_str(), 0, nullptr));
    EXPECT_NE(made, nullptr) << name;
    return made;
  }
  void frames(int count)
  {
    for (int i = 0; i < count; ++i)
      m_World.simulateFrame(STEP);
  }
  // A channel-3 packet of a peer's banner (its GID) as the hub delivers it.
  static std::unique_ptr<CNetPacket> packet(std::uint32_t gid, std::uint32_t typeId, std::int32_t parent, std::uint8_t site, float color,
                           int size = CBanner::ATTACHMENT_PACKET_SIZE)
  {
    // The banner's attachment channel is addressed as slot 0 in the header.
    auto out = std::make_unique<CNetPacket>(SNetPacketHeader::make(gid, typeId, 0, NETMODE_STATE));
    // Bytes 0 to 3 are the parent, 4 the site and 5 to 8 the colour, which is copied bytewise
    // because it is not aligned. The buffer is larger than the nine bytes, so a test can also send
    // ten, the last of them 0.
    std::uint8_t bytes[16] = {};
    std::memcpy(bytes, &parent, 4);
    bytes[4] = site;
    std::memcpy(bytes + 5, &color, 4);
    out->open();
    out->add(size, bytes);
    out->close();
    return out;
  }

  // The vertices and faces of the repository's unit box.
  std::string boxLines() const
  {
    std::ifstream in(sourceData("collision/box.col"));
    std::string lines, line;
    // Searching backwards from position 0 matches only at the start of a line. The rest of the
    // file is dropped, because the pole's file puts its own object header with visanim around
    // these lines.
    while (std::getline(in, line))
      if (line.rfind("vertex", 0) == 0 || line.rfind("face", 0) == 0)
        lines += line + "\n";
    return lines;
  }
  // With argument 7 at 1 the part is hidden, as that is not below 0.95. At 0 it shows again.
  static void showPart(CPhysicsBody& body, float value)
  {
    CQuickVector<SAnimationVal> list;
    SAnimationVal argument;
    argument.m_iId = 7;
    argument.setValue(value);
    list.push_back(argument);
    body.applyCollisionAnimationList(list, false);
  }

  TestSupport::TLoadedWorld<CSimulationThread> m_World{nullptr, false, true};
};
} // namespace

TEST_F(BannerTest, StillAirHangsItDownAndAdvancesThePhaseSlowly)
{
  CBanner* banner = make();
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->getObjectType(), GOT_BANNER);
  // 50 frames are one second: 3 per second at full strength times 0.02 gives 0.06.
  frames(50);
  EXPECT_NEAR(banner->getPhase(), 0.06f, 1e-4f) << "strength 0.02, one second";
  // Ten seconds in all, time enough for the flow direction to settle before it is compared.
  frames(450);
  EXPECT_NEAR(banner->getFlowDirection()[0], 0.0f, 1e-4f);
  EXPECT_NEAR(banner->getFlowDirection()[1], -1.0f, 1e-4f) << "the pull straight down";
  EXPECT_NEAR(banner->getFlowDirection()[2], 0.0f, 1e-4f);
}

TEST_F(BannerTest, AStrongWindGivesFullStrengthAndTheValuesStayInRange)
{
  CBanner* banner = make();
  ASSERT_NE(banner, nullptr);
  TVK::CAtmosphere::instance()->setGroundWind(0.0f, 25.0f);
  // Five frames are 0.1 s, and at 3 per second the phase reaches 0.3, still short of its first
  // wrap.
  frames(5);
  EXPECT_NEAR(banner->getPhase(), 0.3f, 1e-4f) << "3 per second";
  // Eight seconds at this rate carry the phase through about 24 rounds, so its wrap is passed many
  // times. The range is checked after each frame and would catch one value outside it.
  for (int i = 0; i < 400; ++i)
  {
    frames(1);
    ASSERT_GE(banner->getPhase(), 0.0f);
    ASSERT_LE(banner->getPhase(), 1.0f);
    ASSERT_GE(banner->getWave(), 0.0f);
    ASSERT_LE(banner->getWave(), 1.0f);
  }
  // Blown along +x: the flow leans towards x, the pull 62.5 along the wind against 9.8 down.
  EXPECT_GT(banner->getFlowDirection()[0], 0.9f);
  CQuickVector<SAnimationVal> list;
  banner->getAnimationState(list);
  const SAnimationVal* shown = nullptr;
  // The value is looked up by its id, 3, which the file gives as AxisZArg.
  for (const SAnimationVal& value : list)
    if (value.m_iId == 3)
      shown = &value;
  ASSERT_NE(shown, nullptr);
  // The arcsine over pi plus one half maps −1 to 1 onto 0 to 1. No lean shows as 0.5, and a full
  // lean towards +x as 0.
  EXPECT_NEAR(shown->getValue(), std::asin(-banner->getFlowDirection()[0]) / std::numbers::pi_v<float> + 0.5f, 1e-6f);
  EXPECT_EQ(shown->m_uFlags, CBanner::FLUTTER_FLAGS);
  // The colour comes last in the list and has no flags, unlike the flutter values before it.
  EXPECT_EQ(list.back().m_iId, 5);
  EXPECT_EQ(list.back().getValue(), 0.25f) << "ColorVal";
  EXPECT_EQ(list.back().m_uFlags, 0);
}

TEST_F(BannerTest, TheOwnerSendsItsAttachmentOnceAfterAChange)
{
  CBanner* banner = make();
  auto* pole = make<CDummyObject>("Pole.txt");
  ASSERT_TRUE(banner && pole);
  // A new banner has its first state still to send. One frame has to clear that, or the check
  // after attaching would prove nothing.
  EXPECT_TRUE(banner->isSendPending());
  frames(1);
  EXPECT_FALSE(banner->isSendPending());
  ASSERT_TRUE(pole->attachChild(banner, 3));
  EXPECT_TRUE(banner->isSendPending());
  frames(1);
  EXPECT_FALSE(banner->isSendPending());
  EXPECT_FALSE(banner->isHidden());
}

// A replica of peer 2's banner made by its first packet: a packet of another length, of another
// peer, or naming a body that peer does not own or a site the body lacks changes nothing.
TEST_F(BannerTest, ChannelThreeTakesOnlyItsOwnersAttachment)
{
  // This pole belongs to the local world and not to peer 2, which makes it the wrong body in the
  // table below.
  auto* pole = make<CDummyObject>("Pole.txt");
  ASSERT_NE(pole, nullptr);
  const std::uint32_t typeId = CGameObjectFactory::getTypeId("LuaScripts/WorldObjects/Banner.txt");
  // Index 5 of peer 2: 5 × 1024 + 2 = 5122.
  const std::uint32_t gid = (5u << 10) | PEER;
  auto first = packet(gid, typeId, -1, 0, 0.5f);
  // The first packet both makes the replica and is read by it: the colour is the packet's 0.5 and
  // not the file's 0.25.
  ASSERT_TRUE(m_World.onNetObjectMissing(first.get()));
  auto* banner = dynamic_cast<CBanner*>(m_World.getObject(std::int32_t(gid)));
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->isNetworkReplica());
  EXPECT_EQ(banner->getColorVal(), 0.5f);
  EXPECT_FALSE(banner->isNetworkActive()) << "hangs on nothing";

  // Each row breaks one rule. The third names a body that exists and has site 3, so its owner is
  // the only thing wrong with it.
  const struct
  {
    std::int32_t m_iParent;
    std::uint8_t m_Site;
    int m_iSize;
    const char* m_Name;
  } refused[] = {
    {-1, 0, 8, "eight bytes"},
    {-1, 0, 10, "ten bytes"},
    {pole->getId(), 3, 9, "a body of another peer"},
    {12345, 0, 9, "no body"},
  };
  for (const auto& c : refused)
  {
    // The packets carry 0.75 where the banner has 0.5, so the colour would give away a packet that
    // was taken even in part.
    auto in = packet(gid, typeId, c.m_iParent, c.m_Site, 0.75f, c.m_iSize);
    banner->parse(in.get());
    EXPECT_EQ(banner->getColorVal(), 0.5f) << c.m_Name;
    EXPECT_FALSE(banner->isNetworkActive()) << c.m_Name;
  }
  // The low ten bits are 0, so this packet is from another peer. It is handed over through
  // onStatePacket and is well formed otherwise.
  auto other = packet((6u << 10) | 0, typeId, -1, 0, 0.75f);
  banner->onStatePacket(other.get());
  EXPECT_EQ(banner->getColorVal(), 0.5f) << "the banner's own owner only";

  // The parent is −1 as before, so nothing is queued and the banner still hangs on nothing. 0.125
  // is exact in a float, which allows the plain comparison.
  auto same = packet(gid, typeId, -1, 0, 0.125f);
  banner->parse(same.get());
  EXPECT_EQ(banner->getColorVal(), 0.125f) << "the same parent: only the colour";
}

// Peer 2's pole and banner: the attachment queued by the packet hangs the banner there.
TEST_F(BannerTest, AnAttachmentOntoTheOwnersBodyIsQueuedAndTaken)
{
  const std::uint32_t poleType = CGameObjectFactory::getTypeId("LuaScripts/WorldObjects/Pole.txt");
  const std::uint32_t bannerType = CGameObjectFactory::getTypeId("LuaScripts/WorldObjects/Banner.txt");
  // Both ids end in the same peer number, which is what permits the attachment: 7170 for the pole
  // and 8194 for the banner.
  const std::uint32_t poleGid = (7u << 10) | PEER, bannerGid = (8u << 10) | PEER;
  // The dummy has no channels, so a packet without contents is enough. The pole has to exist
  // before a packet names it as parent.
  CNetPacket poleFirst(SNetPacketHeader::make(poleGid, poleType, 0, NETMODE_STATE));
  poleFirst.open();
  poleFirst.close();
  m_World.onNetObjectMissing(&poleFirst);
  auto* pole = dynamic_cast<CDummyObject*>(m_World.getObject(std::int32_t(poleGid)));
  ASSERT_NE(pole, nullptr);
  // The refusal covers the whole packet: the banner is made, but the packet's colour is dropped
  // along with the site.
  auto noSite = packet(bannerGid, bannerType, std::int32_t(poleGid), 4, 0.5f);
  m_World.onNetObjectMissing(noSite.get());
  auto* banner = dynamic_cast<CBanner*>(m_World.getObject(std::int32_t(bannerGid)));
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->getColorVal(), 0.25f) << "its file's: no site 4 on the pole";
  // The same packet with site 3, which the pole's file defines.
  auto onPole = packet(bannerGid, bannerType, std::int32_t(poleGid), 3, 0.5f);
  banner->parse(onPole.get());
  EXPECT_TRUE(banner->isNetworkActive());
  // The packet only queued the attachment. The parent is looked at after a frame, which carries it
  // out.
  frames(1);
  EXPECT_EQ(banner->getParentBody(), pole);
}

// The part the banner hangs on made invisible: the banner hides, and stays hidden when it shows.
TEST_F(BannerTest, ItHidesForGoodWhenItsSitesPartIsGone)
{
  CBanner* banner = make();
  auto* pole = make<CDummyObject>("Pole.txt");
  ASSERT_TRUE(banner && pole);
  ASSERT_TRUE(pole->attachChild(banner, 3));
  // The banner hangs on a visible part first, so the later hiding can only come from the change of
  // argument 7.
  frames(2);
  EXPECT_FALSE(banner->isHidden());
  ASSERT_NE(pole->getMainShape(), nullptr);
  // The site must be tied to a part of the collision body. With a negative part number there would
  // be nothing whose hiding the banner could follow.
  const SAttachSite* site = pole->findAttachSite(3);
  ASSERT_TRUE(site && site->m_iPart >= 0);
  showPart(*pole, 1.0f);
  frames(1);
  EXPECT_TRUE(banner->isHidden());
  // The part is visible again, and a banner that simply copied its state would show too. The frame
  // after it gives the banner the chance to do so.
  showPart(*pole, 0.0f);
  frames(1);
  EXPECT_TRUE(banner->isHidden()) << "for good";
}

// The dummy's file names only its class, so there is no collision body and no attachment site
// here.
TEST_F(BannerTest, TheDummyIsABareBodyWithoutChannels)
{
  auto* dummy = make<CDummyObject>("Dummy.txt");
  ASSERT_NE(dummy, nullptr);
  EXPECT_EQ(dummy->getObjectType(), GOT_TRASH);
  // Without channels the dummy has no state of its own to send, and its replica is made from a
  // packet's header alone.
  EXPECT_EQ(dummy->getChannelCount(), 0);
}
