// The night dogfight mission's flag waver over loopback: placed without a model, it takes the
// model an order gives it and plays the ordered animation on the server, on a player's machine and
// on the machine of a player who joins afterwards.
#include "DogfightClient.h"

#include "crew/character/CharacterAnimator.h"
#include "effects/scenery/AnimationOperator.h"
#include "mission/GameMission.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr const char* NIGHT_MISSION = "Multiplayer/Dogfight/night.mission";
constexpr std::int32_t FLAG_WAVER = 211;
constexpr const char* WAVER_MODEL = "LuaScripts/Animations/wave.txt";

// One operator as a client reports it.
struct SOperatorImage
{
  int m_iId = -1;
  int m_iReplica = -1;
  std::string m_sModel;
  std::string m_sPlaying;
};

std::vector<SOperatorImage> operatorImages(CPeerProcess& client)
{
  client.send("operators");
  std::istringstream in(client.expect("operators ", 10000));
  std::string word;
  int count = 0;
  in >> word >> count;
  std::vector<SOperatorImage> found;
  for (std::string item; int(found.size()) < count && in >> item;)
  {
    SOperatorImage image;
    std::istringstream fields(item);
    std::string id, replica;
    std::getline(fields, id, ':');
    std::getline(fields, replica, ':');
    std::getline(fields, image.m_sModel, ':');
    std::getline(fields, image.m_sPlaying, ':');
    image.m_iId = std::atoi(id.c_str());
    image.m_iReplica = std::atoi(replica.c_str());
    found.push_back(image);
  }
  return found;
}

std::string text(const SOperatorImage* image)
{
  return image ? std::to_string(image->m_iReplica) + ":" + image->m_sModel + ":" + image->m_sPlaying : "none";
}

SAnimationOrder order(std::int32_t command, const std::string& name)
{
  SAnimationOrder made;
  made.m_iCommand = command;
  made.m_sName = name;
  return made;
}
} // namespace

class AnimationOperatorNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  AnimationOperatorNetwork() : TDogfightClientTest("Operator test server", 1, NIGHT_MISSION) {}

  void TearDown() override
  {
    if (m_bLateStarted)
      m_Late.send("quit");
    TDogfightClientTest::TearDown();
  }

  // Waits for the client's image of the operator to show the model and play the animation.
  void expectShown(CPeerProcess& peer, int id, const std::string& model, const std::string& playing,
                   const char* who)
  {
    std::vector<SOperatorImage> images;
    const SOperatorImage* image = nullptr;
    EXPECT_TRUE(waitFor(
      [&] {
        images = operatorImages(peer);
        image = nullptr;
        for (const SOperatorImage& one : images)
          if (one.m_iId == id)
            image = &one;
        return image && image->m_sModel == model && image->m_sPlaying == playing;
      },
      20000))
      << who << ": " << text(image);
    if (image)
    {
      EXPECT_EQ(image->m_iReplica, 1) << who;
    }
  }

  std::string serverPlaying(CAnimationOperator& waver)
  {
    std::string playing;
    m_World.onThread([&] {
      if (const CCharacterAnimator* animator = waver.getAnimator())
      {
        playing = animator->getChannelAnimationName(0, CCharacterAnimator::SLOT_TARGET);
        if (playing.empty())
          playing = animator->getChannelAnimationName(0, CCharacterAnimator::SLOT_CURRENT);
      }
    });
    return playing;
  }

  CDataFolderScope m_Folder;
  CPeerProcess m_Late;
  bool m_bLateStarted = false;
};

TEST_F(AnimationOperatorNetwork, TheOrderedModelPlaysTheOrderedAnimationOnEveryMachineAndForAPlayerJoiningLater)
{
  CAnimationOperator* waver = nullptr;
  m_World.onThread([&] { waver = dynamic_cast<CAnimationOperator*>(m_World.getMission()->findEntityObject(FLAG_WAVER)); });
  ASSERT_NE(waver, nullptr);
  const int id = waver->getId();
  // Placed without a model, it shows none anywhere.
  expectShown(m_Client, id, "-", "-", "the player before the orders");

  // Its model, then its wave, as the mission's commands give them.
  m_World.onThread([&] {
    waver->executeOrder(order(CAnimationOperator::ORDER_MODEL, WAVER_MODEL));
    waver->executeOrder(order(CAnimationOperator::ORDER_ANIMATION, "Wave"));
  });
  EXPECT_TRUE(waitFor([&] { return serverPlaying(*waver) == "wave"; }, 10000)) << serverPlaying(*waver);
  m_World.onThread([&] { EXPECT_EQ(waver->getModel(), WAVER_MODEL); });
  expectShown(m_Client, id, WAVER_MODEL, "wave", "the player");

  // A player joining now takes the model and the wave from the operator's state.
  ASSERT_TRUE(m_Late.start(MISSION_CLIENT));
  m_bLateStarted = true;
  ASSERT_GE(joinLoopbackServer(m_Late, "u3", "Pilot3", m_iPort, "dogfight " + std::string(NIGHT_MISSION)), 0);
  expectShown(m_Late, id, WAVER_MODEL, "wave", "the player joining later");
}
