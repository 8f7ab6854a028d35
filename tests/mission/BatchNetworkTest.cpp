// Batch objects over loopback: a server runs the example cooperative mission, a game client in a
// process of its own joins; an explosion the server spawns to be broadcast reaches the client's
// batch factory byte for byte as a peer copy, is stepped there, and ends on both sides.
#include "MissionWorld.h"
#include "PeerProcess.h"

#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "objects/BatchObject.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "tests/effects/batch/RecordText.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <sstream>
#include <string>

using namespace SimulationSystem;

namespace
{
constexpr const char* GROUND = "LuaScripts/WorldObjects/Explosions/Bomb/Ground.txt";
constexpr std::size_t EXPLOSION_AGE_OFFSET = 196;
constexpr std::size_t EXPLOSION_BLAST_DONE_OFFSET = 89;
constexpr std::size_t EXPLOSION_GROUND_IMAGE_OFFSET = 90;

void registerBatchServerClasses(CGameObjectFactory& factory)
{
  registerMissionClasses(factory);
  factory.registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
}

struct SClientObject
{
  std::string m_sClass;
  int m_iFlags = 0;
  int m_iSteps = 0;
  std::string m_sRecord;
};

// The client's "batch" report: whether it has a factory, and its objects.
bool askBatch(CPeerProcess& client, bool& factory, std::vector<SClientObject>& objects)
{
  client.send("batch");
  const std::string line = client.expect("batch ", 5000);
  if (line.empty())
    return false;
  std::istringstream in(line.substr(6));
  int hasFactory = 0, count = 0;
  in >> hasFactory >> count;
  factory = hasFactory != 0;
  objects.clear();
  std::string item;
  while (in >> item)
  {
    SClientObject object;
    std::istringstream fields(item);
    std::string flags, steps;
    std::getline(fields, object.m_sClass, ':');
    std::getline(fields, flags, ':');
    std::getline(fields, steps, ':');
    std::getline(fields, object.m_sRecord);
    object.m_iFlags = std::stoi(flags);
    object.m_iSteps = std::stoi(steps);
    objects.push_back(object);
  }
  return int(objects.size()) == count;
}

// A record's text without what an explosion's step changes: its animation arguments, its age and
// the blast byte the world's explosion pass sets once the delay has run (on a copy too).
std::string unstepped(std::string text)
{
  const auto clear = [&](std::size_t offset, std::size_t length) {
    if (2 * (offset + length) <= text.size())
      text.replace(2 * offset, 2 * length, 2 * length, '0');
  };
  clear(offsetof(SBatchObject, m_ArgIds), 9);
  clear(EXPLOSION_AGE_OFFSET, sizeof(float));
  clear(EXPLOSION_BLAST_DONE_OFFSET, 1);
  // Set by the step that lays the ground image, 0.15 s in: a loaded client may be past it.
  clear(EXPLOSION_GROUND_IMAGE_OFFSET, 1);
  return text;
}

class BatchNetworkTest : public ::testing::Test
{
protected:
  void TearDown() override { stopLoopbackServer(m_World); }

  // The server's live batch objects.
  int serverObjects()
  {
    int saved = m_World.beginPause();
    int count = 0;
    if (CBatchFactory* factory = m_World.getBatchFactory())
      for (std::int32_t h = 0; h < factory->getHandlerCount(); ++h)
        count += factory->getHandler(h)->getObjectCount();
    m_World.endPause(saved);
    return count;
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
  CMissionWorld m_World;
};
} // namespace

TEST_F(BatchNetworkTest, ABroadcastExplosionArrivesAsAPeerCopyIsSteppedAndEndsOnBothSides)
{
  CGameObjectFactory::setClassTable(&registerBatchServerClasses);
  ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
  const int port = startLoopbackServer(m_World, "Batch test server");
  ASSERT_NE(port, 0);
  const SMissionRecord record = makeRecord(COOP_MISSION, SNM_SERVER);
  ASSERT_TRUE(m_World.requestLoadMission(&record));
  m_World.requestStartMission();

  CPeerProcess client;
  ASSERT_TRUE(client.start(MISSION_CLIENT));
  client.send("connect 127.0.0.1:" + std::to_string(port));
  ASSERT_FALSE(client.expect("connected ", 15000).empty());
  ASSERT_FALSE(client.expect("mission", 10000).empty());
  bool factory = false;
  std::vector<SClientObject> objects;
  ASSERT_TRUE(waitFor([&] { return askBatch(client, factory, objects) && factory; }))
    << "the server's factory announced itself and the client made its own";
  EXPECT_TRUE(objects.empty());

  std::string sent;
  int saved = m_World.beginPause();
  auto* explosion = static_cast<SBatchExplosionRecord*>(m_World.spawnBatchObject(GROUND, SBatchExplosionRecord::SIZE));
  if (explosion)
  {
    const double position[3] = {1234.5, 56.25, -789.125};
    std::memcpy(explosion->m_Position, position, sizeof(position));
    explosion->m_Orientation[3] = 1.0f;
    explosion->m_Direction[1] = 1.0f;
    explosion->m_ArgIds[0] = 4;
    explosion->m_Flags |= SBatchObject::BOF_BROADCAST;
    sent = sharedRecordText(explosion, SBatchExplosionRecord::SIZE);
  }
  m_World.endPause(saved);
  ASSERT_NE(explosion, nullptr);

  ASSERT_TRUE(waitFor([&] {
    return askBatch(client, factory, objects) && objects.size() == 1 && objects[0].m_iSteps > 0;
  })) << "the copy arrives and is stepped";
  EXPECT_EQ(objects[0].m_sClass, "CBatchExplosion");
  EXPECT_EQ(unstepped(objects[0].m_sRecord), unstepped(sent))
    << "byte for byte, but for what is each machine's own and what its steps change";
  EXPECT_TRUE(objects[0].m_iFlags & SBatchObject::BOF_PEER_COPY);
  EXPECT_FALSE(objects[0].m_iFlags & SBatchObject::BOF_BROADCAST) << "a copy never broadcasts again";

  // An explosion lasts its LiveTime (6 s) on each side.
  EXPECT_TRUE(waitFor([&] { return serverObjects() == 0; }));
  EXPECT_TRUE(waitFor([&] { return askBatch(client, factory, objects) && objects.empty(); }));
  client.send("quit");
}
