// The dogfight example's red hangar over loopback: its hall destroyed on the server as a bomb's
// blast destroys it, it breaks up into the house debris there, and each client takes every piece
// once, from the piece's one clone packet, and from then on lets it fall by itself.
#include "DogfightClient.h"

#include "collision/AnimatedObject.h"
#include "collision/ConvexInstance.h"
#include "collision/blocks/StaticBlock.h"
#include "effects/debris/SolidTrash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr std::int32_t RED_HANGAR = 23;
constexpr const char* HOUSE_DEBRIS = "LuaScripts/WorldObjects/Trash/SolidDebrisHouse.txt";

// One record of a client's "soliddebris" report; lengths in metres.
struct SPieceImage
{
  int m_iId = -1;
  int m_iReplica = 1;
  int m_iClone = 0;
  double m_At[3] = {};
};

std::vector<SPieceImage> pieces(CPeerProcess& peer)
{
  peer.send("soliddebris");
  std::istringstream in(peer.expect("soliddebris ", 10000));
  std::string word;
  int count = 0;
  in >> word >> count;
  std::vector<SPieceImage> found;
  for (std::string item; int(found.size()) < count && in >> item;)
  {
    SPieceImage image;
    long at[3] = {};
    if (std::sscanf(item.c_str(), "%d:%d:%d:%ld:%ld:%ld", &image.m_iId, &image.m_iReplica, &image.m_iClone, &at[0],
                    &at[1], &at[2]) != 6)
      continue;
    for (int i = 0; i < 3; ++i)
      image.m_At[i] = double(at[i]) * 0.01;
    found.push_back(image);
  }
  return found;
}
} // namespace

class HangarDebrisNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  // The pieces lie a minute here rather than 8 s, so that a loaded machine still sees them.
  HangarDebrisNetwork() : TDogfightClientTest("Hangar test server", 2)
  {
    EXPECT_TRUE(replaceInDataFile(HOUSE_DEBRIS, "DestroyDelay = 8", "DestroyDelay = 60"));
  }

  CStaticBlock* findHangar()
  {
    CStaticBlock* found = nullptr;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* block = dynamic_cast<CStaticBlock*>(body); block && block->getMissionObjectId() == RED_HANGAR)
          found = block;
    });
    return found;
  }

  // The server's solid debris: id and height of each piece.
  std::vector<std::pair<int, double>> serverPieces()
  {
    std::vector<std::pair<int, double>> found;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* piece = dynamic_cast<CSolidDebris*>(body))
        {
          EXPECT_STREQ(piece->getConfigFileName(), HOUSE_DEBRIS);
          found.emplace_back(piece->getId(), piece->getCogPosition().y);
        }
    });
    return found;
  }

  CDataFolderScope m_Folder;
};

TEST_F(HangarDebrisNetwork, TheFallenHallBreaksUpOnceOnEveryMachineAndEachPieceFallsByItself)
{
  CStaticBlock* hangar = findHangar();
  ASSERT_NE(hangar, nullptr) << "the red hangar stands as a block of its own";
  double start = 0.0;
  m_World.onThread([&] {
    const Collision::CConvexInstance* hall = hangar->getMainShape()->getInstance(0);
    // The hall's box middle, 4 m over the block.
    start = hangar->getPlacement().m_Matrix[13] + 4.0;
    // A blast's whole damage to the hall; the block applies it two steps on.
    hangar->damagePart(0, 1.0f, -1, true, hall);
  });
  std::vector<std::pair<int, double>> made;
  ASSERT_TRUE(waitFor([&] { return (made = serverPieces()).size() == 3; }, 10000)) << made.size();
  float level = 0.0f;
  m_World.onThread([&] { level = hangar->getPartLevel(0); });
  EXPECT_EQ(level, 1.0f);

  // Each piece once on each client, its own from the clone packet on, fallen from the hall's middle
  // by itself.
  const auto settled = [&](const std::vector<SPieceImage>& images) {
    if (images.size() != made.size())
      return false;
    for (const SPieceImage& image : images)
      if (image.m_iReplica || !image.m_iClone || image.m_At[1] > start - 2.0)
        return false;
    return true;
  };
  std::vector<SPieceImage> seen[2];
  CPeerProcess* peers[2] = {&m_Client, &m_Second};
  EXPECT_TRUE(waitFor(
    [&] {
      for (int k = 0; k < 2; ++k)
        if (!settled(seen[k]))
          seen[k] = pieces(*peers[k]);
      return settled(seen[0]) && settled(seen[1]);
    },
    15000));
  for (const std::vector<SPieceImage>& images : seen)
  {
    ASSERT_EQ(images.size(), made.size());
    for (const SPieceImage& image : images)
    {
      EXPECT_TRUE(std::any_of(made.begin(), made.end(), [&](const auto& piece) { return piece.first == image.m_iId; }))
        << image.m_iId;
      EXPECT_EQ(image.m_iReplica, 0);
      EXPECT_EQ(image.m_iClone, 1);
      EXPECT_NEAR(image.m_At[0], 1400.0, 20.0);
      EXPECT_NEAR(image.m_At[2], 1900.0, 20.0);
    }
  }
}
