// The radar picture: the owner's records on channel 32, two a packet, with their wire forms;
// a receiver's tracks, which take newer pictures only, extrapolate and go after 400 silent steps,
// and the distant object that a craft's "DistantLOD" names.
#include "SitesWorld.h"

#include "interfaces/net/NetPacket.h"
#include "mission/Radar.h"
#include "mission/MapIcon.h"
#include "objects/DistantLOD.h"
#include "recording/Encoder.h"

#include <cstring>
#include <vector>

using namespace SitesTest;

namespace
{
// An aircraft whose motion the test sets.
class CRadarCraft : public CControlled
{
public:
  CRadarCraft(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CControlled(gid, typeId, world, GOT_PLANE) {}
  Vec3f getVelocity() const override { return m_Velocity; }
  Vec3f m_Velocity{};
};

class CTestDistant : public CPhysicsBody, public IDistantLOD
{
public:
  CTestDistant(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysicsBody(gid, typeId, world, GOT_NONE) {}
  void linkCraft(std::int32_t craftId) override { m_iCraft = craftId; }
  std::int32_t m_iCraft = -1;
};

constexpr std::size_t HEAD = 8;
constexpr std::size_t RECORD = std::size_t(CRadar::RECORD_BYTES);

class RadarTest : public SitesWorldTest
{
protected:
  void writeConfigs() override
  {
    write("Craft.txt", "class_name = CRadarCraft\n");
    write("LodCraft.txt", "class_name = CRadarCraft\nDistantLOD = LuaScripts/WorldObjects/Distant.txt\n");
    write("Distant.txt", "class_name = CTestDistant\n");
    write("Other.txt", "class_name = CRadarCraft\nDistantLOD = LuaScripts/WorldObjects/Craft.txt\n");
  }
  void registerClasses(CGameObjectFactory& factory) override
  {
    factory.registerCreator("CRadarCraft", new CNetCreator<CRadarCraft>);
    factory.registerCreator("CTestDistant", new CNetCreator<CTestDistant>);
  }
  // A craft of the world's body list as the simulation thread hands it to the mission.
  CRadarCraft* craft(const char* file = "Craft.txt")
  {
    CRadarCraft* made = make<CRadarCraft>(file);
    m_Bodies.push_back(made);
    return made;
  }

  void sendPicture()
  {
    m_Sender.m_Packets.clear();
    m_Mission->getRadar().sendPicture(m_Bodies);
  }
  std::vector<CNetRecorder::SSent> pictures() const { return missionPackets(32); }
  // A receiver's radar takes a recorded packet.
  static void receive(CRadar& radar, const std::vector<std::uint8_t>& bytes)
  {
    CNetPacket packet(SNetPacketHeader{}, bytes.data(), bytes.size());
    radar.onRadarPacket(&packet);
  }
  void stepReceiver(CRadar& radar, int count)
  {
    for (int i = 0; i < count; ++i)
    {
      stepMission();
      radar.extrapolateTracks();
    }
  }

  // The host's icon list as a client's replica of the mission takes it: the crafts' ids and types.
  static void receiveIcons(CGameMission& replica, const std::vector<CRadarCraft*>& crafts)
  {
    std::vector<SMapIcon> icons(crafts.size());
    std::memset(icons.data(), 0, icons.size() * sizeof(SMapIcon));
    for (std::size_t i = 0; i < crafts.size(); ++i)
    {
      icons[i].m_iObjectId = crafts[i]->getId();
      icons[i].m_uTypeId = crafts[i]->getTypeId();
    }
    CEncoderRLE<unsigned char> coder;
    coder.open();
    coder.encode(reinterpret_cast<const unsigned char*>(icons.data()), icons.size() * sizeof(SMapIcon));
    std::vector<std::uint8_t> bytes(8);
    const std::uint32_t head[2] = {std::uint32_t(icons.size()), std::uint32_t(coder.getDataSize())};
    std::memcpy(bytes.data(), head, sizeof(head));
    bytes.insert(bytes.end(), coder.getData(), coder.getData() + coder.getDataSize());
    coder.close();
    CNetPacket packet(SNetPacketHeader{}, bytes.data(), bytes.size());
    replica.readMapIcons(&packet);
  }

  CQuickVector<CPhysicsBody*> m_Bodies;
};
} // namespace

TEST_F(RadarTest, FiveCraftsGoOutInThreePacketsOfTwoTwoAndOneRecordsWithTheirOwnCounters)
{
  std::vector<std::int32_t> ids;
  for (int i = 0; i < 5; ++i)
    ids.push_back(craft()->getId());
  m_Bodies.push_back(vehicle()); // no aircraft, ship or submarine: no record
  m_Bodies.push_back(nullptr);
  stepMission(7);
  sendPicture();
  const auto sent = pictures();
  ASSERT_EQ(sent.size(), 3u);
  const std::size_t records[3] = {2, 2, 1};
  std::size_t next = 0;
  for (std::size_t p = 0; p < 3; ++p)
  {
    EXPECT_EQ(sent[p].m_uTarget, NET_TARGET_ALL);
    ASSERT_EQ(sent[p].m_Bytes.size(), HEAD + records[p] * RECORD) << p;
    EXPECT_EQ(fieldAt<std::int32_t>(sent[p].m_Bytes, 0), std::int32_t(p + 1));
    EXPECT_EQ(fieldAt<std::int32_t>(sent[p].m_Bytes, 4), 7);
    for (std::size_t r = 0; r < records[p]; ++r)
      EXPECT_EQ(fieldAt<std::int32_t>(sent[p].m_Bytes, HEAD + r * RECORD), ids[next++]);
  }
  EXPECT_EQ(m_Mission->getRadar().getCounter(), 3);
  // The owner keeps tracks of what it sent.
  EXPECT_NE(m_Mission->getRadar().findTrack(ids[4]), nullptr);
}

TEST_F(RadarTest, VelocityAltitudeAndOrientationTakeTheirWireFormsAndComeBackScaled)
{
  CRadarCraft* plane = craft();
  plane->m_Velocity = Vec3f{300.0f, -0.9f, -300.0f};
  plane->setPosition(1000.25, -0.3, -20.5);
  sendPicture();
  ASSERT_EQ(pictures().size(), 1u);
  const std::vector<std::uint8_t> bytes = pictures()[0].m_Bytes;
  ASSERT_EQ(bytes.size(), HEAD + RECORD);
  EXPECT_EQ(fieldAt<float>(bytes, HEAD + 4), 1000.25f);
  EXPECT_EQ(fieldAt<std::int16_t>(bytes, HEAD + 8), 0); // −0.1 truncated
  EXPECT_EQ(fieldAt<float>(bytes, HEAD + 10), -20.5f);
  EXPECT_EQ(std::int8_t(bytes[HEAD + 14]), 127);
  EXPECT_EQ(std::int8_t(bytes[HEAD + 15]), 0); // floor(0.05)
  EXPECT_EQ(std::int8_t(bytes[HEAD + 16]), -127);
  // The identity orientation: w = 127.
  EXPECT_EQ(std::int8_t(bytes[HEAD + 17]) | std::int8_t(bytes[HEAD + 18]) | std::int8_t(bytes[HEAD + 19]), 0);
  EXPECT_EQ(std::int8_t(bytes[HEAD + 20]), 127);
  EXPECT_EQ(CRadar::packAltitude(10.3), 21);
  EXPECT_EQ(CRadar::packAltitude(1.0e6), 32767);

  CRadar receiver(*m_Mission, &m_World);
  receive(receiver, bytes);
  const SRadarTrack* track = receiver.findTrack(plane->getId());
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->m_Velocity.x, 254.0f);
  EXPECT_EQ(track->m_Velocity.y, 0.0f);
  EXPECT_EQ(track->m_Velocity.z, -254.0f);
  EXPECT_FLOAT_EQ(track->m_ReceivedOrientation.w, 1.0f);
  EXPECT_EQ(track->m_Position.y, 0.0);
}

TEST_F(RadarTest, APictureWithACounterNotNewerIsIgnoredWhole)
{
  CRadarCraft* plane = craft();
  sendPicture();
  std::vector<std::uint8_t> bytes = pictures()[0].m_Bytes;
  CRadar receiver(*m_Mission, &m_World);
  receive(receiver, bytes);
  ASSERT_EQ(receiver.getCounter(), 1);
  // The same counter with another position, then an older one.
  std::memcpy(bytes.data() + HEAD + 4, "\0\0\x7a\x44", 4); // x = 1000
  receive(receiver, bytes);
  EXPECT_EQ(receiver.findTrack(plane->getId())->m_Received.x, 0.0);
  const std::int32_t older = 0;
  std::memcpy(bytes.data(), &older, 4);
  receive(receiver, bytes);
  EXPECT_EQ(receiver.findTrack(plane->getId())->m_Received.x, 0.0);
  const std::int32_t newer = 2;
  std::memcpy(bytes.data(), &newer, 4);
  receive(receiver, bytes);
  EXPECT_EQ(receiver.findTrack(plane->getId())->m_Received.x, 1000.0);
  EXPECT_EQ(receiver.getCounter(), 2);
}

TEST_F(RadarTest, ATrackIsKeptAt400SilentStepsAndGoneAt401)
{
  CRadarCraft* plane = craft();
  plane->m_Velocity = Vec3f{100.0f, 0.0f, 0.0f};
  stepMission(3);
  sendPicture();
  CRadar receiver(*m_Mission, &m_World);
  receive(receiver, pictures()[0].m_Bytes);
  // Between pictures the track moves on with the craft's velocity.
  stepReceiver(receiver, 25);
  const SRadarTrack* track = receiver.findTrack(plane->getId());
  ASSERT_NE(track, nullptr);
  EXPECT_GT(track->m_Position.x, 0.0);
  stepReceiver(receiver, 375);
  ASSERT_NE(receiver.findTrack(plane->getId()), nullptr);
  EXPECT_EQ(receiver.findTrack(plane->getId())->m_bHasSample, 0); // silent more than 4 seconds
  stepReceiver(receiver, 1);
  EXPECT_EQ(receiver.findTrack(plane->getId()), nullptr);
}

TEST_F(RadarTest, TheDistantObjectIsMadeFromTheCraftsKeyOnceTheIconListNamesItsType)
{
  CRadarCraft* plain = craft();
  CRadarCraft* lod = craft("LodCraft.txt");
  CRadarCraft* other = craft("Other.txt");
  // A client's replica of the mission, whose icon list comes from the host.
  CGameMission replica(5 << 10, 0, &m_World);
  replica.setNetworkReplica();
  CRadar receiver(replica, &m_World);
  sendPicture();
  for (const auto& sent : pictures())
    receive(receiver, sent.m_Bytes);
  // Before the icon list names the craft its type is unknown: asked again with the next picture.
  ASSERT_NE(receiver.findTrack(lod->getId()), nullptr);
  EXPECT_EQ(receiver.findTrack(lod->getId())->m_bDistantLooked, 0);
  EXPECT_EQ(receiver.findTrack(lod->getId())->m_iDistantId, -1);

  receiveIcons(replica, {plain, lod, other});
  sendPicture();
  for (const auto& sent : pictures())
    receive(receiver, sent.m_Bytes);
  const SRadarTrack* plainTrack = receiver.findTrack(plain->getId());
  ASSERT_NE(plainTrack, nullptr);
  EXPECT_EQ(plainTrack->m_bDistantLooked, 1);
  EXPECT_EQ(plainTrack->m_iDistantId, -1);

  const SRadarTrack* lodTrack = receiver.findTrack(lod->getId());
  ASSERT_NE(lodTrack, nullptr);
  auto* distant = dynamic_cast<CTestDistant*>(m_World.getObject(lodTrack->m_iDistantId));
  ASSERT_NE(distant, nullptr);
  EXPECT_EQ(distant->m_iCraft, lod->getId());

  // A key naming an object that is no distant object: made and marked for removal.
  const SRadarTrack* otherTrack = receiver.findTrack(other->getId());
  ASSERT_NE(otherTrack, nullptr);
  EXPECT_EQ(otherTrack->m_bDistantLooked, 1);
  EXPECT_EQ(otherTrack->m_iDistantId, -1);

  // The plain craft's file now names a distant object: it is not read again.
  write("Craft.txt", "class_name = CRadarCraft\nDistantLOD = LuaScripts/WorldObjects/Distant.txt\n");
  CCFGPool::inst()->free();
  stepMission();
  sendPicture();
  for (const auto& sent : pictures())
    receive(receiver, sent.m_Bytes);
  EXPECT_EQ(receiver.findTrack(plain->getId())->m_iDistantId, -1);

  // Clearing the tracks marks the distant objects for removal.
  receiver.clearTracks();
  EXPECT_EQ(receiver.getTrackCount(), 0u);
  EXPECT_NE(distant->getStateFlag(), 0);
}
