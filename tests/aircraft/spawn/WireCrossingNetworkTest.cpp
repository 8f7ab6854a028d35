// A wire cut by a player's aircraft over loopback, on the dogfight example: the server stretches
// the bundled wire level in the air between two weightless pieces, square to client A's fighter,
// which (its shape swept over the step, as the wire's is) starts again 400 m before it and flies
// through. The server owns the wire and meets it with its image of A's aircraft: the crossing cuts
// it there and A's fighter flies on; a replica takes no contacts, so the owner's removal is what
// reaches both players, whose wires go while the pieces stay, tied to nothing.
#include "DogfightClient.h"
#include "RedSpawn.h"

#include "effects/debris/Rope.h"
#include "effects/debris/SolidTrash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr const char* CROSSED_WIRE = "LuaScripts/WorldObjects/Ropes/Wire.txt";
constexpr const char* HELD_PIECE = "LuaScripts/WorldObjects/WireEnd.txt";
// Half the wire's span (m) and how high over the fighter's parking place it is stretched.
constexpr double HALF_SPAN = 20.0;
constexpr double WIRE_HEIGHT = 500.0;
// How far before the wire the fighter starts again (m).
constexpr double RUN_IN = 400.0;
// How far before the wire the server's image of the fighter must be seen flying level with it.
constexpr double RUN_IN_SEEN = 30.0;
// How far past the wire a pass ends, and how many passes there may be.
constexpr double FLOWN_PAST = 60.0;
constexpr int MAX_PASSES = 4;
// Image updates in one place that count as parked.
constexpr std::int32_t SETTLED_UPDATES = 50;

// One record of a client's "wires" report; lengths in metres.
struct SWireImage
{
  int m_iId = -1;
  int m_iReplica = -1;
  int m_Ends[2] = {-1, -1};
  double m_At[3] = {};
};

std::vector<SWireImage> wireImages(CPeerProcess& peer)
{
  peer.send("wires");
  std::istringstream in(peer.expect("wires ", 10000));
  std::string word;
  int count = 0;
  in >> word >> count;
  std::vector<SWireImage> found;
  for (std::string item; in >> item;)
  {
    SWireImage image;
    long at[3] = {};
    if (std::sscanf(item.c_str(), "%d:%d:%d:%d:%ld:%ld:%ld", &image.m_iId, &image.m_iReplica, &image.m_Ends[0],
                    &image.m_Ends[1], &at[0], &at[1], &at[2]) != 7)
      continue;
    for (int i = 0; i < 3; ++i)
      image.m_At[i] = double(at[i]) * 0.01;
    found.push_back(image);
  }
  EXPECT_EQ(int(found.size()), count);
  return found;
}

// How many links hold the body in the peer's world; "none" without the body.
std::string ties(CPeerProcess& peer, std::int32_t body)
{
  peer.send("tied " + std::to_string(body));
  const std::string reply = peer.expect("tied ", 10000);
  return reply.size() > 5 ? reply.substr(5) : reply;
}
} // namespace

class WireCrossingNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  WireCrossingNetwork() : TDogfightClientTest("Wire crossing test server", 2)
  {
    // The bundled fighter with its shape swept over the step: 5 cm of wire would otherwise fall
    // between two steps of its parts at its speed unless one happened to hold it.
    std::ifstream in("LuaScripts/WorldObjects/Planes/fighter_a.txt");
    std::string fighter((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream("LuaScripts/WorldObjects/Planes/fighter_sweep.txt") << fighter << "\nExtrudeCollisions = true\n";
    offerOnRedField("fighter_sweep.txt");
    // Each piece goes once to every peer, which then holds it itself.
    std::ofstream(HELD_PIECE) << "class_name = CSolidTrash\ncollisionbody = collision/box.col\nmass = 50\n"
                                 "GravityK = 0\nSpin = false\nDestroyDelay = 0\nnetworkclone = true\n";
  }

  CDataFolderScope m_Folder;
};

TEST_F(WireCrossingNetwork, AClientsFighterCutsTheServersWireAndEveryWorldLosesItWhileItsEndsStay)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  int plane = -1;
  ASSERT_TRUE(waitFor([&] { return (plane = ownPlane(m_Client)) != -1; }, 10000));
  CPhysicsBody* image = nullptr;
  ASSERT_TRUE(waitFor(
    [&] {
      m_World.onThread([&] { image = dynamic_cast<CPhysicsBody*>(m_World.getObject(plane)); });
      return image != nullptr;
    },
    10000));

  // The image stands where the parked fighter is once it has held one place for a second.
  Vec3d settled;
  std::int32_t since = -1;
  ASSERT_TRUE(waitFor(
    [&] {
      Vec3d at;
      std::int32_t updates = 0;
      m_World.onThread([&] {
        at = image->getWorldPosition();
        updates = image->getUpdateCount();
      });
      if (since < 0 || Math::length(at - settled) > 0.5)
      {
        settled = at;
        since = updates;
      }
      return updates - since >= SETTLED_UPDATES;
    },
    20000));

  // The wire level over the parking place, square to the fighter's heading, between two pieces.
  CSolidTrash* ends[2] = {};
  CWireRope* wire = nullptr;
  Vec3d middle, forward;
  m_World.onThread([&] {
    middle = image->getWorldPosition() + Vec3d{0.0, WIRE_HEIGHT, 0.0};
    const CPhysicsBody::Mat4d& frame = image->getWorldMatrix();
    forward = Math::normalized(Vec3d{frame.m[0][0], 0.0, frame.m[0][2]});
    const Vec3d side{-forward.z, 0.0, forward.x};
    for (int end = 0; end < 2; ++end)
    {
      ends[end] = dynamic_cast<CSolidTrash*>(m_World.createObject(HELD_PIECE, 0, nullptr));
      const Vec3d at = middle + side * (end ? HALF_SPAN : -HALF_SPAN);
      if (ends[end])
        ends[end]->setPosition(at.x, at.y, at.z);
    }
  });
  ASSERT_NE(ends[0], nullptr);
  ASSERT_NE(ends[1], nullptr);
  const std::int32_t firstEnd = ends[0]->getId(), secondEnd = ends[1]->getId();
  std::int32_t wireId = -1;
  bool tied = false;
  // The wire is made and tied in one go: one without ends goes at its first step.
  ASSERT_TRUE(waitFor(
    [&] {
      m_World.onThread([&] {
        if (ends[0]->getUpdateCount() <= 1 || ends[1]->getUpdateCount() <= 1)
          return;
        wire = dynamic_cast<CWireRope*>(m_World.createObject(CROSSED_WIRE, 0, nullptr));
        tied = wire && wire->attach(ends[0], ends[1]);
        if (wire)
          wireId = wire->getId();
      });
      return tied;
    },
    10000));
  for (CPeerProcess* peer : {&m_Client, &m_Second})
  {
    // The image stands at the middle of the pieces it is tied to once it has stepped.
    std::vector<SWireImage> images;
    EXPECT_TRUE(waitFor(
      [&] {
        images = wireImages(*peer);
        return images.size() == 1 && images[0].m_Ends[0] == firstEnd && ties(*peer, firstEnd) == "1" &&
               ties(*peer, secondEnd) == "1" &&
               std::hypot(images[0].m_At[0] - middle.x, images[0].m_At[1] - middle.y, images[0].m_At[2] - middle.z) < 0.05;
      },
      10000))
      << "each player holds the wire between the two pieces";
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].m_iId, wireId);
    EXPECT_EQ(images[0].m_iReplica, 1);
    EXPECT_EQ(images[0].m_Ends[1], secondEnd);
  }

  // A's fighter starts again level on its heading, the wire's middle (its image's place) on its nose
  // line, and flies through. The server meets the wire with its image of the fighter, which under
  // load may lose A's states for a while or be set right past the wire: then A flies through again.
  bool cut = false;
  Vec3d at, velocity;
  float mass = 0.0f;
  // How far the server's image of the fighter is past the wire along its heading (m).
  bool gone = false;
  const auto past = [&] {
    m_World.onThread([&] {
      cut = m_World.getObject(wireId) == nullptr;
      image = dynamic_cast<CPhysicsBody*>(m_World.getObject(plane));
      gone = image == nullptr;
      if (gone)
        return;
      at = image->getWorldPosition();
      if (!cut)
      {
        velocity = Math::convert<double>(image->getVelocity());
        mass = image->getMass();
      }
    });
    const double along = Math::dot(Vec3d{at.x - middle.x, 0.0, at.z - middle.z}, forward);
    return along;
  };
  int passes = 0;
  for (; passes < MAX_PASSES && !cut; ++passes)
  {
    m_Client.send("behind " + std::to_string(wireId) + " " + std::to_string(RUN_IN));
    ASSERT_EQ(m_Client.expect("behind", 10000), "behind");
    // The image level with the wire and before it (it follows A some way behind).
    ASSERT_TRUE(waitFor([&] { return (past() < -RUN_IN_SEEN && std::fabs(at.y - middle.y) < 2.0) || cut || gone; },
                        20000))
      << "back before the wire";
    ASSERT_FALSE(gone);
    if (cut)
      break;
    double beyond = 0.0;
    waitFor([&] { return (beyond = past()) > FLOWN_PAST || cut || gone; }, 30000);
    ASSERT_FALSE(gone);
    // Cut when the image reached the wire, not before.
    if (cut)
    {
      EXPECT_GT(beyond, -10.0);
    }
  }
  ASSERT_TRUE(cut) << "cut on the server in " << passes << " passes";
  const double speed = Math::length(velocity);
  EXPECT_GE(mass * speed, 250000.0f) << "heavy and fast enough";
  // The wire broke rather than stopping A's fighter: A's states show it flying on at its speed.
  EXPECT_TRUE(waitFor([&] { return past() > FLOWN_PAST || gone; }, 20000));
  ASSERT_FALSE(gone);
  m_World.onThread([&] { velocity = Math::convert<double>(image->getVelocity()); });
  EXPECT_GT(Math::length(velocity), 0.9 * speed);
  m_World.onThread([&] {
    for (std::int32_t id : {firstEnd, secondEnd})
    {
      const CGameObject* end = m_World.getObject(id);
      EXPECT_NE(end, nullptr) << "the piece stays";
      if (end)
      {
        EXPECT_TRUE(end->getListeners().empty()) << "untied";
      }
    }
  });

  // The owner's removal reaches both players: the wire goes, the pieces stay, tied to nothing.
  for (CPeerProcess* peer : {&m_Client, &m_Second})
  {
    EXPECT_TRUE(waitFor([&] { return wireImages(*peer).empty(); }, 10000)) << "the wire went";
    EXPECT_EQ(ties(*peer, firstEnd), "0");
    EXPECT_EQ(ties(*peer, secondEnd), "0");
  }
}
