// The bundled cooperative mission served on loopback: a game client's hit reports (message 12) on
// the map's mill, a block of the blocks array, break its roof until it is destroyed and hidden,
// and a client joining afterwards reads the array's state on channel 27 into its mission library.
#include "PeerProcess.h"

#include "collision/AnimatedObject.h"
#include "collision/ConvexInstance.h"
#include "collision/blocks/StaticBlock.h"
#include "collision/blocksarray/BlocksArray.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "objects/GameObjectFactory.h"
#include "platform/WinTime.h"
#include "tests/mission/MissionWorld.h"
#include "tests/mission/peer/ClientJoin.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace BlocksTest
{
namespace
{
using namespace SimulationSystem;

// The mill: the example's building model at (2600, 3100), its weak roof part 1 on top.
constexpr std::int32_t MILL = 21;
constexpr double MILL_X = 2600, MILL_Z = 3100;
constexpr std::int32_t ROOF = 1;

void registerServerClasses(CGameObjectFactory& factory)
{
  registerMissionClasses(factory);
  factory.registerCreator("CStaticBlock", new CNetCreator<CStaticBlock>);
  factory.registerCreator("CBlocksArray", new CNetCreator<CBlocksArray>);
}

class BlocksNetworkTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGameObjectFactory::setClassTable(&registerServerClasses);
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    m_iPort = startLoopbackServer(m_World, "Blocks test server");
    ASSERT_NE(m_iPort, 0);
    const SMissionRecord record = makeRecord(COOP_MISSION, SNM_SERVER);
    ASSERT_TRUE(m_World.requestLoadMission(&record));
    m_World.setLobbyTime(300);
    m_World.requestStartMission();
  }
  void TearDown() override { stopLoopbackServer(m_World); }

  // Starts a client that joins as Pilot<n>; its net index, or -1.
  int startClient(CPeerProcess& client, int n)
  {
    if (!client.start(MISSION_CLIENT))
      return -1;
    return joinLoopbackServer(client, "u" + std::to_string(n), "Pilot" + std::to_string(n), m_iPort);
  }
  bool waitFor(const std::function<bool()>& done, int timeoutMs = 15000)
  {
    for (int waited = 0; waited < timeoutMs; waited += 10, Sleep(10))
    {
      const int saved = m_World.beginPause();
      const bool met = done();
      m_World.endPause(saved);
      if (met)
        return true;
    }
    return false;
  }
  CBlocksArray* blocksArray()
  {
    for (CGameObject* object : m_World.getFactory()->getObjectList())
      if (auto* array = dynamic_cast<CBlocksArray*>(object); array && array->getKind() == CBlocksArray::KIND_BLOCKS)
        return array;
    return nullptr;
  }
  float millLevel(std::int32_t part)
  {
    auto* mill = dynamic_cast<MissionManagerSpace::MDamageableStatic*>(m_World.getMissionManager()->getObjectByID(MILL));
    return mill ? mill->getDamageLevel(part) : -1.0f;
  }

  CDataFolderScope m_Folder;
  CMissionWorld m_World;
  int m_iPort = 0;
};
} // namespace

TEST_F(BlocksNetworkTest, ClientHitsDestroyTheMillsRoofAndALateJoinerReadsItOnChannel27)
{
  int saved = m_World.beginPause();
  CBlocksArray* array = blocksArray();
  const double ground = m_World.getMissionManager()->getDBLandscape()->getHeight(MILL_X, MILL_Z, nullptr, 6);
  std::uint32_t shell = 0;
  for (const auto& [id, path] : m_World.getFactory()->getTypePaths())
    if (path.find("shell_20mm") != std::string::npos)
      shell = id;
  m_World.endPause(saved);
  ASSERT_NE(array, nullptr);
  ASSERT_NE(shell, 0u);

  CPeerProcess shooter;
  const int index = startClient(shooter, 1);
  ASSERT_GT(index, 0);
  // Shells flying west meet the roof's east face; each takes a quarter of it and more. The second
  // destroys it: it falls after the crash delay, hidden at once, so later shells pass.
  const std::string hit = "hit " + std::to_string(array->getId()) + " " + std::to_string(shell) + " " +
                          std::to_string(MILL_X + 5.5) + " " + std::to_string(ground + 6.5) + " " +
                          std::to_string(MILL_Z) + " " + std::to_string((0x40 << 10) | index);
  for (int i = 0; i < 4; ++i)
  {
    shooter.send(hit);
    ASSERT_FALSE(shooter.expect("sent").empty());
  }
  ASSERT_TRUE(waitFor([&] { return millLevel(ROOF) >= array->getThreshold(); })) << millLevel(ROOF);

  saved = m_World.beginPause();
  const float level = millLevel(ROOF);
  const auto byte = std::uint8_t(level * 255.0f);
  EXPECT_EQ(millLevel(0), 0.0f) << "the walls are too strong for shells";
  EXPECT_EQ(m_World.getMission()->getStaticDamage().at({MILL, std::int16_t(ROOF)}), level);
  EXPECT_EQ(array->getLevelCopy().at(MILL), (std::map<std::int16_t, std::uint8_t>{{ROOF, byte}}));
  m_World.endPause(saved);

  // One more shell places the mill's slot again: the roof hidden.
  shooter.send(hit);
  ASSERT_FALSE(shooter.expect("sent").empty());
  const Collision::CConvexInstance* roof = nullptr;
  EXPECT_TRUE(waitFor([&] {
    const CBlocksArray::SModelRecord* model = array->findModel(0);
    for (int i = 0; model && i < CBlocksArray::SLOTS; ++i)
      if (model->m_Slots[i].m_iObject == MILL)
        roof = model->m_Slots[i].m_pObject->getInstance(ROOF);
    return roof != nullptr;
  }));
  ASSERT_NE(roof, nullptr);
  saved = m_World.beginPause();
  EXPECT_FALSE(roof->isCollidable());
  m_World.endPause(saved);

  // A later client reads the removed statics (the two airfields and the farm house) and the
  // roof's level; its array hands the level to its mission library once that is attached.
  CPeerProcess late;
  ASSERT_GT(startClient(late, 2), 0);
  const std::string ask =
    "blocks " + std::to_string(array->getId()) + " " + std::to_string(MILL) + " " + std::to_string(ROOF);
  const std::string expected = "blocks removed 1,2,15, level " + std::to_string(byte) + " library " +
                               std::to_string(byte);
  std::string answer;
  for (int tries = 0; tries < 100 && answer != expected; ++tries, Sleep(20))
  {
    late.send(ask);
    answer = late.expect("blocks ", 25000);
    if (answer.empty())
      break;
  }
  EXPECT_EQ(answer, expected) << late.expect("noblocks", 100);
  late.send("quit");
  shooter.send("quit");
}
} // namespace BlocksTest
