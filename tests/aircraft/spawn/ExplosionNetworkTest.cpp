// An explosion world object made in one player's world over loopback: the server and the other
// player each make its replica from its one channel-8 message, placed where the owner put it; it
// flashes after its delay everywhere and leaves every world after its live time. A later packet of
// the owner moves nothing, and another peer's packet under the owner's index makes nothing.
#include "DogfightClient.h"

#include "effects/batch/Explosion.h"
#include "interfaces/flightmodel/RSEExplosion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
// One explosion as a world reports it; lengths in cm, the delay in ms, the flash × 1000.
struct SBlast
{
  int m_iId = -1;
  int m_iReplica = -1;
  int m_iReceived = -1;
  long m_At[3] = {};
  long m_lDelay = -1;
  long m_lFlash = -1;
};

std::string text(const std::vector<SBlast>& blasts)
{
  std::string out = std::to_string(blasts.size());
  for (const SBlast& b : blasts)
    out += " " + std::to_string(b.m_iId) + ":" + std::to_string(b.m_iReplica) + ":" + std::to_string(b.m_iReceived) +
           ":" + std::to_string(b.m_At[0]) + ":" + std::to_string(b.m_At[1]) + ":" + std::to_string(b.m_At[2]) + ":" +
           std::to_string(b.m_lDelay) + ":" + std::to_string(b.m_lFlash);
  return out;
}

std::vector<SBlast> askBlasts(CPeerProcess& client)
{
  client.send("blasts");
  std::istringstream in(client.expect("blasts ", 10000));
  std::string word;
  int count = 0;
  in >> word >> count;
  std::vector<SBlast> blasts;
  for (std::string item; int(blasts.size()) < count && in >> item;)
  {
    SBlast b;
    if (std::sscanf(item.c_str(), "%d:%d:%d:%ld:%ld:%ld:%ld:%ld", &b.m_iId, &b.m_iReplica, &b.m_iReceived, &b.m_At[0],
                    &b.m_At[1], &b.m_At[2], &b.m_lDelay, &b.m_lFlash) == 8)
      blasts.push_back(b);
  }
  return blasts;
}

const SBlast* find(const std::vector<SBlast>& blasts, int id)
{
  for (const SBlast& b : blasts)
    if (b.m_iId == id)
      return &b;
  return nullptr;
}

// The explosion of that id as a world holds it: its place, delay and flash as the client reports.
void expectPlaced(const SBlast* b, int replica, long x, long y, long z, long delayMs, const char* where)
{
  ASSERT_NE(b, nullptr) << where;
  EXPECT_EQ(b->m_iReplica, replica) << where;
  EXPECT_EQ(b->m_iReceived, replica) << where;
  EXPECT_EQ(b->m_At[0], x) << where;
  EXPECT_EQ(b->m_At[1], y) << where;
  EXPECT_EQ(b->m_At[2], z) << where;
  EXPECT_EQ(b->m_lDelay, delayMs) << where;
}

std::string hexOf(const float (&values)[7])
{
  std::string out;
  const auto* bytes = reinterpret_cast<const unsigned char*>(values);
  char pair[3];
  for (std::size_t i = 0; i < sizeof(values); ++i)
  {
    std::snprintf(pair, sizeof(pair), "%02x", bytes[i]);
    out += pair;
  }
  return out;
}

int madeBlast(CPeerProcess& client, const std::string& where)
{
  client.send("blast " + where);
  int id = -1;
  std::sscanf(client.expect("blast", 10000).c_str(), "blast %d", &id);
  return id;
}
} // namespace

class ExplosionNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  ExplosionNetwork() : TDogfightClientTest("Explosion test server", 2) {}

  // The server's explosions in the clients' report form, read on its thread.
  std::vector<SBlast> serverBlasts()
  {
    std::vector<SBlast> out;
    m_World.onThread([&] {
      for (CGameObject* object : m_World.getFactory()->getObjectList())
        if (auto* blast = dynamic_cast<CExplosion*>(object); blast && !blast->getStateFlag() && blast->getParameters())
        {
          const TVK::SRSEExplosionParameters& parameters = *blast->getParameters();
          float flash = -1.0f;
          blast->getCommand(CExplosion::FLASH_COMMAND, &flash);
          out.push_back({blast->getId(),
                         blast->isNetworkReplica() ? 1 : 0,
                         blast->isReceived() ? 1 : 0,
                         {std::lround(parameters.m_Position.x * 100.0), std::lround(parameters.m_Position.y * 100.0),
                          std::lround(parameters.m_Position.z * 100.0)},
                         std::lround(parameters.m_dDelay * 1000.0),
                         std::lround(flash * 1000.0f)});
        }
    });
    return out;
  }

  std::uint32_t serverTypeOf(int id)
  {
    std::uint32_t type = 0;
    m_World.onThread([&] {
      if (CGameObject* object = m_World.getObject(id))
        type = object->getTypeId();
    });
    return type;
  }

  CDataFolderScope m_Folder;
};

TEST_F(ExplosionNetwork, APlayersExplosionIsPlacedFlashesAndLeavesOnTheServerAndTheOtherPlayer)
{
  // Far from the example's balloon and fields; its owner keeps it 3.5 s.
  const int id = madeBlast(m_Client, "-1500.5 300.25 -2500 0.5 3");
  ASSERT_GT(id, 0);
  EXPECT_EQ(id & 0x3FF, m_iIndex);

  std::vector<SBlast> own, server, other;
  EXPECT_TRUE(waitFor(
    [&] {
      server = serverBlasts();
      other = askBlasts(m_Second);
      return find(server, id) && find(other, id);
    },
    15000))
    << "server " << text(server) << ", second client " << text(other);
  own = askBlasts(m_Client);
  expectPlaced(find(own, id), 0, -150050, 30025, -250000, 500, "owner");
  expectPlaced(find(server, id), 1, -150050, 30025, -250000, 500, "server");
  expectPlaced(find(other, id), 1, -150050, 30025, -250000, 500, "second client");

  // Past its delay every world sounds its flash.
  bool flashed[3] = {};
  EXPECT_TRUE(waitFor(
    [&] {
      own = askBlasts(m_Client);
      server = serverBlasts();
      other = askBlasts(m_Second);
      int w = 0;
      for (const std::vector<SBlast>* seen : {&own, &server, &other})
      {
        const SBlast* b = find(*seen, id);
        flashed[w] = flashed[w] || (b && b->m_lFlash == 750);
        ++w;
      }
      return flashed[0] && flashed[1] && flashed[2];
    },
    10000))
    << "owner " << text(own) << ", server " << text(server) << ", second client " << text(other);

  // Past its live time the owner removes it, and with it every replica.
  EXPECT_TRUE(waitFor(
    [&] {
      own = askBlasts(m_Client);
      server = serverBlasts();
      other = askBlasts(m_Second);
      return !find(own, id) && !find(server, id) && !find(other, id);
    },
    20000))
    << "owner " << text(own) << ", server " << text(server) << ", second client " << text(other);
}

TEST_F(ExplosionNetwork, OnlyTheOwnersFirstPacketPlacesItAndAStrangersMakesNothing)
{
  const int id = madeBlast(m_Client, "-1500 300 -2500 20");
  ASSERT_GT(id, 0);
  std::vector<SBlast> server, other;
  ASSERT_TRUE(waitFor(
    [&] {
      server = serverBlasts();
      other = askBlasts(m_Second);
      return find(server, id) && find(other, id);
    },
    15000))
    << "server " << text(server) << ", second client " << text(other);
  const std::uint32_t type = serverTypeOf(id);
  ASSERT_NE(type, 0u);

  // The owner's second packet elsewhere, then a stranger's first packet of a new explosion under the
  // owner's index: each as a whole finite 28 bytes straight to the hub.
  const float elsewhere[7] = {100.0f, 50.0f, 100.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  const std::string packet = " " + std::to_string(type) + " " + std::to_string(CExplosion::CH_EXPLOSION) + " " +
                             std::to_string(NETMODE_MESSAGE) + " " + hexOf(elsewhere);
  m_Client.send("raw 1 0 65535 " + std::to_string(id) + packet);
  EXPECT_EQ(m_Client.expect("sent ", 10000), "sent 1");
  const int stranger = (900 << 10) | m_iIndex;
  m_Second.send("raw 1 0 65535 " + std::to_string(stranger) + packet);
  EXPECT_EQ(m_Second.expect("sent ", 10000), "sent 1");
  // Explosions each sender makes after them: once those arrived, so had the packets before them.
  const int ownMarker = madeBlast(m_Client, "-1400 300 -2500 20");
  const int otherMarker = madeBlast(m_Second, "-1300 300 -2500 20");
  ASSERT_GT(ownMarker, 0);
  ASSERT_GT(otherMarker, 0);
  std::vector<SBlast> own;
  EXPECT_TRUE(waitFor(
    [&] {
      own = askBlasts(m_Client);
      server = serverBlasts();
      other = askBlasts(m_Second);
      return find(own, otherMarker) && find(server, ownMarker) && find(server, otherMarker) && find(other, ownMarker);
    },
    15000))
    << "owner " << text(own) << ", server " << text(server) << ", second client " << text(other);
  expectPlaced(find(server, id), 1, -150000, 30000, -250000, 20000, "server");
  expectPlaced(find(other, id), 1, -150000, 30000, -250000, 20000, "second client");
  EXPECT_EQ(find(server, stranger), nullptr) << text(server);
  EXPECT_EQ(find(own, stranger), nullptr) << text(own);
  expectPlaced(find(server, otherMarker), 1, -130000, 30000, -250000, 20000, "server, the other's own");
  expectPlaced(find(own, otherMarker), 1, -130000, 30000, -250000, 20000, "owner, the other's own");
}
