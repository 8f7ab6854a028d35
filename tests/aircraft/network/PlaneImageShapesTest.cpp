// A network image fed its owner's packets lays its collision shapes where the owner's lie: a parked
// aircraft is met by others at the parts where they see it.
#include "tests/aircraft/network/PlaneNetWorld.h"

#include "collision/AnimatedObject.h"
#include "collision/ConvexInstance.h"

#include <fstream>
#include <iterator>

namespace PlaneTest
{
namespace
{
class PlaneImageShapesTest : public PlaneNetWorldTest
{
protected:
  // The server's world: its own aircraft send their state.
  void SetUp() override
  {
    // The base's mission is replaced by one loaded in the server's role, and the factory is then
    // fetched again so that it belongs to the world now loaded.
    PlaneNetWorldTest::SetUp();
    m_World.unloadMission();
    ASSERT_TRUE(m_World.loadMission("kalvex_flat.mission", SNM_SERVER));
    m_Factory = m_World.getFactory();
    CCFGPool::inst()->free();
  }

  std::string bundledFighter() const
  {
    std::ifstream in(m_Source / "LuaScripts/WorldObjects/Planes/fighter_a.txt");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Everything the owner sent since the last call, delivered to the image as its owner's peer.
  void relay(const CPlane& owner, CPlane& image)
  {
    // Packets of other objects are passed over. The owner's bytes are kept as they are, but the
    // header is made anew with the image's own id, channel mode and index, so that parse() takes
    // the packet as meant for it.
    for (const ReplicationTest::CNetRecorder::SSent& sent : m_Recorder.m_Packets)
    {
      if (sent.m_uGid != std::uint32_t(owner.getGid()))
        continue;
      SNetPacketHeader header =
        SNetPacketHeader::make(std::uint32_t(image.getGid()), 0, sent.m_iSlot, image.getChannelMode(sent.m_iSlot));
      header.setSerial(std::uint16_t(image.getMyIndex()));
      CNetPacket packet(header, sent.m_Bytes.data(), sent.m_Bytes.size());
      image.parse(&packet);
    }
    // Cleared after each delivery, so that no packet reaches the image twice.
    m_Recorder.m_Packets.clear();
  }
};

TEST_F(PlaneImageShapesTest, AParkedImagesShapesLieWhereItsOwnersLie)
{
  CPlane* owner = make("fighter_a.txt");
  ASSERT_NE(owner, nullptr);
  ASSERT_TRUE(owner->initTVK());
  // Start mode, angles and position are set before the first frame, so that the first state sent
  // is already that of the parked aircraft.
  owner->setStartMode(2);
  owner->setMissionAngles(30.0f, 0.0f, 0.0f);
  owner->setPosition(20.0, 0.0, -10.0);
  CPlane* replica = image(bundledFighter());
  ASSERT_NE(replica, nullptr);
  // The relay runs after each frame, so the image receives the states one by one, as it would over
  // a network, and has time to settle.
  for (int step = 0; step < 100; ++step)
  {
    m_World.simulateFrame(float(STEP));
    relay(*owner, *replica);
  }
  // Both aircraft lay out their shapes from their present state before anything is compared;
  // otherwise shapes of an earlier frame could be measured.
  for (CPlane* plane : {owner, replica})
    plane->syncCollisionShapes(nullptr, 0.0f, nullptr);
  const Vec3d own = owner->getWorldPosition(), seen = replica->getWorldPosition();
  EXPECT_NEAR(seen.x, own.x, 0.01);
  EXPECT_NEAR(seen.y, own.y, 0.01);
  EXPECT_NEAR(seen.z, own.z, 0.01);
  // Slot 0 is the main set of shapes and slot 1 the active one.
  for (int slot : {0, 1})
  {
    SCOPED_TRACE(slot);
    Collision::CAnimatedObject* owned = slot ? owner->getActiveCollisionBounds() : owner->getMainCollisionBounds();
    Collision::CAnimatedObject* imaged = slot ? replica->getActiveCollisionBounds() : replica->getMainCollisionBounds();
    ASSERT_NE(owned, nullptr);
    ASSERT_NE(imaged, nullptr);
    ASSERT_EQ(imaged->getInstanceCount(), owned->getInstanceCount());
    for (int i = 0; i < owned->getInstanceCount(); ++i)
    {
      SCOPED_TRACE(owned->getInstance(i)->getNode()->getName());
      const Math::Matrix4d& a = owned->getInstance(i)->getMatrix();
      const Math::Matrix4d& b = imaged->getInstance(i)->getMatrix();
      // Twelve numbers of each matrix are compared, with the last column left out, so a part that
      // is turned is caught as well as one that is shifted.
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
          EXPECT_NEAR(b.m[r][c], a.m[r][c], 0.02) << r << "," << c;
    }
  }
}
} // namespace
} // namespace PlaneTest
