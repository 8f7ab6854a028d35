// Map icons and the passing-bullet effect of the mission on the dogfight example: the 80-byte
// records of airfields, flags, aircraft and spotters, the list posted as type 4, and when a
// bullet passes near enough to the view.
#include "MissionWorld.h"

#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "interfaces/net/NetPacket.h"
#include "mission/MapIcon.h"
#include "recording/Encoder.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace SimulationSystem;

namespace
{

// A world body of a type at a place the test gives; stepped once already.
class CIconBody : public CPhysicsBody
{
public:
  CIconBody(std::int32_t gid, IObjectWorld* world, std::int32_t type) : CPhysicsBody(gid, 0, world, type) {}
  Vec3d getWorldPosition() const override { return m_Position; }
  std::int32_t getInfoFlags() const override { return m_iInfo; }

  Vec3d m_Position{0, 0, 0};
  std::int32_t m_iInfo = 8;
};

// An aircraft that names its call sign word and third call-sign byte.
class CIconPlane : public CIconBody, public IMapIconSource
{
public:
  CIconPlane(std::int32_t gid, IObjectWorld* world) : CIconBody(gid, world, GOT_PLANE) {}
  std::uint16_t getIconCallSign() const override { return 5 * 256 + 3; }
  std::uint8_t getIconExtraByte() const override { return 9; }
  float getIconValue() const override { return 0.0f; }
};

class CIconSpotter : public CIconBody, public ISpotterIcon
{
public:
  CIconSpotter(std::int32_t gid, IObjectWorld* world) : CIconBody(gid, world, GOT_SPOTTER) {}
  bool isSpotting() const override { return true; }
  std::uint8_t getSpotterValueByte() const override { return 6; }
  std::uint16_t getSpotterValueWord() const override { return 0x1234; }
};

class MapIconsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    ASSERT_TRUE(m_World.requestClientInit());
    const SMissionRecord record = makeRecord(DOGFIGHT_MISSION, SNM_SERVER, true);
    ASSERT_TRUE(m_World.requestLoadMission(&record));
    m_pMission = m_World.getMission();
    ASSERT_NE(m_pMission, nullptr);
  }
  void TearDown() override
  {
    m_World.onThread([&] {
      for (CGameObject* object : m_Joined)
        m_World.leave(object);
    });
    stopMissionThread(m_World);
  }
  template <class T>
  T* add(std::unique_ptr<T> object)
  {
    T* made = object.get();
    m_World.onThread([&] { m_World.join(made); });
    m_Joined.push_back(made);
    m_Owned.emplace_back(std::move(object));
    return made;
  }
  std::int32_t nextGid() { return (1 << 10) | std::int32_t(m_Owned.size() + 1); }
  // The records of the list, each as its 80 bytes.
  std::vector<SMapIcon> build()
  {
    std::vector<SMapIcon> icons;
    std::vector<SStructMessage> earlier = m_World.take(4);
    freeAll(earlier);
    m_World.onThread([&] {
      m_pMission->buildMapIcons();
      for (const SMapIcon& icon : m_pMission->getMapIcons())
        icons.push_back(icon);
    });
    return icons;
  }
  static const SMapIcon* find(const std::vector<SMapIcon>& icons, std::int32_t id)
  {
    for (const SMapIcon& icon : icons)
      if (icon.m_iObjectId == id)
        return &icon;
    return nullptr;
  }
  template <class T>
  static T at(const SMapIcon& icon, std::size_t offset)
  {
    T value;
    std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&icon) + offset, sizeof(value));
    return value;
  }

  CDataFolderScope m_Folder;
  TOnThreadWorld<CMissionWorld> m_World;
  CGameMission* m_pMission = nullptr;
  std::vector<std::unique_ptr<CSimulated>> m_Owned;
  std::vector<CGameObject*> m_Joined;
};
} // namespace

TEST_F(MapIconsTest, AirfieldsCarryTheirCallSignsAndFlagsTheirRadius)
{
  const std::vector<SMapIcon> icons = build();
  std::vector<std::uint16_t> fields;
  int flags = 0;
  for (const SMapIcon& icon : icons)
  {
    if (icon.m_uObjectType == GOT_AIRFIELD)
      fields.push_back(at<std::uint16_t>(icon, 76));
    if (icon.m_uObjectType == GOT_FLAG)
    {
      ++flags;
      EXPECT_EQ(at<float>(icon, 68), 600.0f);
      EXPECT_EQ(at<std::int32_t>(icon, 4), -1) << "no parent";
    }
  }
  // Red field 3-1, blue field 7-2.
  EXPECT_EQ(fields, (std::vector<std::uint16_t>{3 * 256 + 1, 7 * 256 + 2}));
  EXPECT_EQ(flags, 3);

  std::vector<SStructMessage> posted = m_World.take(4);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].m_iParam1, std::int32_t(icons.size()));
  ASSERT_EQ(posted[0].m_iSize, std::int32_t(icons.size() * 80));
  EXPECT_EQ(std::memcmp(posted[0].m_pData, icons.data(), icons.size() * 80), 0);
  freeAll(posted);
}

TEST_F(MapIconsTest, AnAircraftsIconHoldsItsCallSignAndPlace)
{
  CIconPlane* plane = add(std::make_unique<CIconPlane>(nextGid(), &m_World));
  plane->m_Position = {100.0, 200.0, 300.0};
  plane->getAttr().m_CountryID = 201;
  m_World.onThread([&] { plane->setMissionObjectName("A rather long pilot name"); });
  CIconBody* off = add(std::make_unique<CIconBody>(nextGid(), &m_World, GOT_PLANE));
  m_World.onThread([&] { off->setEnabled(false); });
  CIconBody* bot = add(std::make_unique<CIconBody>(nextGid(), &m_World, GOT_BOT));

  const std::vector<SMapIcon> icons = build();
  EXPECT_EQ(find(icons, off->getId()), nullptr) << "a disabled body has no icon";
  EXPECT_EQ(find(icons, bot->getId()), nullptr) << "nor has a bot";
  const SMapIcon* icon = find(icons, plane->getId());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(at<std::uint16_t>(*icon, 76), 5 * 256 + 3);
  EXPECT_EQ(at<std::uint16_t>(*icon, 78), 9);
  EXPECT_EQ(at<float>(*icon, 16), 100.0f);
  EXPECT_EQ(at<float>(*icon, 20), 200.0f);
  EXPECT_EQ(at<float>(*icon, 24), 300.0f);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(icon) + 32), "A rather long pilot") << "19 characters";
  EXPECT_EQ(at<std::uint8_t>(*icon, 52), GOT_PLANE);
  EXPECT_EQ(at<std::int16_t>(*icon, 56), 201);
  EXPECT_EQ(at<std::int32_t>(*icon, 60), 8);
  EXPECT_EQ(at<std::int32_t>(*icon, 8), 0) << "no group";
}

TEST_F(MapIconsTest, ASpotterIconNamesItsFirstTarget)
{
  CIconSpotter* spotter = add(std::make_unique<CIconSpotter>(nextGid(), &m_World));
  CIconBody* target = add(std::make_unique<CIconBody>(nextGid(), &m_World, GOT_TANK));
  CIconBody* other = add(std::make_unique<CIconBody>(nextGid(), &m_World, GOT_TANK));
  m_World.onThread([&] {
    target->setCommand(CGameMission::CMD_SPOTTER, 2.5f, 0);
    m_pMission->registerSpotter(spotter->getId(), target->getId());
    m_pMission->registerSpotter(spotter->getId(), other->getId());
  });
  EXPECT_EQ(m_pMission->getSpotters().at(spotter->getId()), target->getId()) << "the first target is kept";

  const std::vector<SMapIcon> icons = build();
  const SMapIcon* icon = find(icons, spotter->getId());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(at<std::int32_t>(*icon, 72), target->getId());
  EXPECT_EQ(at<std::uint8_t>(*icon, 53), 4) << "spotting";
  EXPECT_EQ(at<float>(*icon, 68), 2.5f);
  EXPECT_EQ(at<std::uint8_t>(*icon, 55), 6);
  EXPECT_EQ(at<std::uint16_t>(*icon, 76), 0x1234);
  EXPECT_EQ(at<std::int32_t>(*icon, 8), 0);
  EXPECT_EQ(at<std::uint16_t>(*icon, 78), 0);
  EXPECT_EQ(at<std::uint8_t>(*icon, 52), GOT_SPOTTER);

  // A spotter whose target left the world has no icon.
  m_World.onThread([&] { m_World.leave(target); });
  m_Joined.erase(std::find(m_Joined.begin(), m_Joined.end(), target));
  EXPECT_EQ(find(build(), spotter->getId()), nullptr);
}

TEST_F(MapIconsTest, ABulletPassingWithin50MetresOfTheViewWhizzes)
{
  // The bundled mission's batch factory, or one of the test's when its class table has none.
  CBatchFactory* batches = m_World.getBatchFactory();
  if (!batches)
    batches = add(std::make_unique<CBatchFactory>(1024 * 60 + 1, 0, &m_World));
  CBatchHandler* bullets = nullptr;
  m_World.onThread([&] { bullets = batches->findHandlerByScript("LuaScripts\\WorldObjects\\Trash\\AirBullet.txt"); });
  ASSERT_NE(bullets, nullptr);
  const std::int32_t before = bullets->getObjectCount();
  const double view[3] = {0.0, 0.0, 0.0};
  const double path[3] = {2000.0, 0.0, 0.0};
  struct SCase
  {
    double m_Origin[3];
    bool m_bWhizz;
  };
  const SCase cases[] = {
    {{-1000.0, 50.0, 0.0}, false},  // 50 m away
    {{10.0, 0.0, 0.0}, false},      // already past the view
    {{-3000.0, 0.0, 0.0}, false},   // ends before it
    {{-1000.0, 0.0, 49.0}, true},   // 49 m away
    {{-1000.0, 0.0, 0.0}, false},   // within 25 steps of the last
  };
  for (const SCase& c : cases)
  {
    bool made = false;
    m_World.onThread([&] { made = m_pMission->makeBulletWhizz(view, c.m_Origin, path); });
    EXPECT_EQ(made, c.m_bWhizz) << c.m_Origin[0] << " " << c.m_Origin[1] << " " << c.m_Origin[2];
  }
  EXPECT_EQ(bullets->getObjectCount(), before + 1);
}

TEST_F(MapIconsTest, AReplicaTakesTheHostsListAndNoCountItsBytesCannotHold)
{
  // A replica of a mission that net index 0 owns.
  CGameMission replica(5 << 10, 0, &m_World);
  replica.setNetworkReplica();
  SMapIcon sent[2];
  std::memset(sent, 0, sizeof(sent));
  sent[0].m_iObjectId = 11;
  sent[1].m_iObjectId = 12;
  sent[1].m_fValue = 600.0f;
  CEncoderRLE<unsigned char> coder;
  coder.open();
  coder.encode(reinterpret_cast<const unsigned char*>(sent), sizeof(sent));
  const std::vector<std::uint8_t> coded(coder.getData(), coder.getData() + coder.getDataSize());
  coder.close();
  auto packet = [&](std::uint32_t count) {
    std::vector<std::uint8_t> bytes(8 + coded.size());
    const std::uint32_t head[2] = {count, std::uint32_t(coded.size())};
    std::memcpy(bytes.data(), head, sizeof(head));
    std::copy(coded.begin(), coded.end(), bytes.begin() + 8);
    return bytes;
  };
  auto read = [&](const std::vector<std::uint8_t>& bytes) {
    CNetPacket in(SNetPacketHeader{}, bytes.data(), bytes.size());
    m_World.onThread([&] { replica.readMapIcons(&in); });
    std::vector<SStructMessage> posted = m_World.take(4);
    const int count = posted.empty() ? -1 : posted.back().m_iParam1;
    freeAll(posted);
    return count;
  };
  std::vector<SStructMessage> earlier = m_World.take(4);
  freeAll(earlier);

  EXPECT_EQ(read(packet(2)), 2);
  ASSERT_EQ(replica.getMapIcons().size(), 2);
  EXPECT_EQ(replica.getMapIcons()[1].m_iObjectId, 12);
  EXPECT_EQ(replica.getMapIcons()[1].m_fValue, 600.0f);
  // Counts that the coded bytes cannot hold change nothing.
  EXPECT_EQ(read(packet(0x7FFFFFFF)), -1);
  EXPECT_EQ(read(packet(3)), -1);
  EXPECT_EQ(replica.getMapIcons().size(), 2);
  // An empty packet is an empty list.
  EXPECT_EQ(read({}), 0);
  EXPECT_EQ(replica.getMapIcons().size(), 0);
}
