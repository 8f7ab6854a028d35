// The blocks array's channel-27 packet: its layout, what a receiver keeps and forgets, and a
// packet cut short.
#include "BlocksWorld.h"
#include "fuzz/ReadPlacement.h"

#include "collision/AnimatedObject.h"
#include "collision/ConvexInstance.h"
#include "interfaces/net/NetPacket.h"
#include "mission/GameMission.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace BlocksTest;

namespace
{
// Little-endian fields in order.
class CBytes
{
public:
  template <class T>
  CBytes& operator<<(T value)
  {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    m_Bytes.insert(m_Bytes.end(), p, p + sizeof(T));
    return *this;
  }
  void into(CNetPacket& packet) const
  {
    packet.open();
    packet.add(int(m_Bytes.size()), m_Bytes.data());
    packet.close();
  }
  std::vector<std::uint8_t> m_Bytes;
};

CBytes housePacket(std::uint8_t walls, std::uint8_t roof)
{
  CBytes bytes;
  bytes << std::int16_t(2) << std::int32_t(5) << std::int32_t(9) << std::int16_t(1) << std::int32_t(HOUSE)
        << std::int16_t(2) << std::int16_t(0) << walls << std::int16_t(1) << roof;
  return bytes;
}
} // namespace

TEST_F(BlocksWorldTest, PacketLayoutAndWhatAReceiverKeeps)
{
  m_pArray->update(0.02);
  const Vec3d at{VILLAGE_X, ground(VILLAGE_X, VILLAGE_Z) + 3, VILLAGE_Z};
  m_pArray->gatherSlots(at, 1.0f);
  CBlocksArray::SSlot* slot = gathered(HOUSE);
  ASSERT_NE(slot, nullptr);

  CNetPacket packet;
  const CBytes sent = housePacket(200, 10);
  sent.into(packet);
  m_pArray->readPlacement(&packet);
  EXPECT_EQ(m_pArray->getRemoved(), (std::set<std::int32_t>{5, 9}));
  EXPECT_EQ(m_pArray->getLevelCopy().at(HOUSE), (std::map<std::int16_t, std::uint8_t>{{0, 200}, {1, 10}}));
  EXPECT_FLOAT_EQ(block(HOUSE).getDamageLevel(0), 200.0f / 255.0f);
  EXPECT_FLOAT_EQ(block(HOUSE).getDamageLevel(1), 10.0f / 255.0f);
  // The mission keeps the levels it was given too.
  EXPECT_FLOAT_EQ(m_World.getMission()->getStaticDamage().at({HOUSE, std::int16_t(0)}), 200.0f / 255.0f);
  // The walls crossed the threshold: the slot is placed again, the walls hidden.
  EXPECT_EQ(slot->m_iObject, -1);
  m_pArray->gatherSlots(at, 1.0f);
  ASSERT_NE(gathered(HOUSE), nullptr);
  EXPECT_FALSE(gathered(HOUSE)->m_pObject->getInstance(0)->isCollidable());
  EXPECT_TRUE(gathered(HOUSE)->m_pObject->getInstance(1)->isCollidable());

  // The sender's packet is the same bytes.
  CNetPacket written;
  written.open();
  m_pArray->writePlacement(&written);
  written.close();
  ASSERT_EQ(written.size(), int(sent.m_Bytes.size()));
  EXPECT_EQ(std::memcmp(written.data(), sent.m_Bytes.data(), sent.m_Bytes.size()), 0);

  // Known bytes change nothing, not even the slot of the roof below the threshold.
  slot = gathered(HOUSE);
  housePacket(200, 10).into(packet);
  m_pArray->readPlacement(&packet);
  EXPECT_EQ(slot->m_iObject, HOUSE);
  // The walls back below the threshold: shown again at the next placing.
  housePacket(100, 10).into(packet);
  m_pArray->readPlacement(&packet);
  EXPECT_EQ(slot->m_iObject, -1);
  m_pArray->gatherSlots(at, 1.0f);
  EXPECT_TRUE(gathered(HOUSE)->m_pObject->getInstance(0)->isCollidable());
}

TEST_F(BlocksWorldTest, ACutPacketIsReadUpToItsEnd)
{
  CNetPacket packet;
  CBytes bytes;
  // 1000 removed ids announced, two sent.
  bytes << std::int16_t(1000) << std::int32_t(3) << std::int32_t(4);
  bytes.into(packet);
  m_pArray->readPlacement(&packet);
  EXPECT_EQ(m_pArray->getRemoved(), (std::set<std::int32_t>{3, 4}));
  EXPECT_TRUE(m_pArray->getLevelCopy().empty());

  // An object whose part list stops inside a part.
  CBytes cut;
  cut << std::int16_t(0) << std::int16_t(3) << std::int32_t(HOUSE) << std::int16_t(9) << std::int16_t(1)
      << std::uint8_t(40) << std::int16_t(0);
  cut.into(packet);
  m_pArray->readPlacement(&packet);
  EXPECT_TRUE(m_pArray->getRemoved().empty());
  EXPECT_EQ(m_pArray->getLevelCopy().at(HOUSE), (std::map<std::int16_t, std::uint8_t>{{1, 40}}));
  m_pArray->readPlacement(nullptr);
}

TEST_F(BlocksWorldTest, Channel27CorpusIsReadUpToEachPacketsEnd)
{
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(BLOCKS_CORPUS_DIR))
  {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Whatever was read, the array still answers queries and writes its own placement.
    EXPECT_GE(readArrayPlacementBytes(m_pArray, bytes.data(), bytes.size()), 4);
    ++files;
  }
  EXPECT_GE(files, 7);
}
