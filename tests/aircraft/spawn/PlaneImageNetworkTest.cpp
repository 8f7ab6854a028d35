// A dogfight server and two game clients in processes of their own: client A's aircraft shows as a
// network image in client B's world and in the server's, with its own flight model, its guns set
// up from A's weapon modes, at A's place, with A's engine through the image's filters and A's
// firing; while A's process stands still the images hide, and they show again when it goes on.
// A's pilot sits in B's image of his aircraft and plays the seated animation A's pilot plays, as
// A's state and animator commands (0 and 1) tell it, through a knock-out and back.
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "RedSpawn.h"

#include "RegisteredClasses.h"
#include "aircraft/object/Plane.h"
#include "crew/bot/Bot.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "tests/support/OnThreadWorld.h"
#include "tests/mission/peer/ClientJoin.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
struct SNetPlane
{
  int m_iIndex = -1;
  int m_iImage = 0;
  int m_iModel = 0;
  double m_Position[3] = {};
  int m_iHidden = 0;
  long m_iActive = -1;
  int m_iGuns = 0;
  int m_iBurst = 0;
  int m_iGun0 = 0;
  long m_iRpm = 0;
};

// The entry of one net index and image flag in a peer's answer "<command> item item …", each item
// read by `parse`; false when the peer does not answer or holds no such entry.
template <class T, class F>
bool askEntry(CPeerProcess& peer, const char* command, int index, int image, F parse, T& out)
{
  peer.send(command);
  const std::string line = peer.expect(command, 5000);
  std::istringstream in(line.substr(std::min(line.find(' '), line.size())));
  std::string item;
  while (in >> item)
  {
    T entry;
    if (parse(item, entry) && entry.m_iIndex == index && entry.m_iImage == image)
    {
      out = entry;
      return true;
    }
  }
  return false;
}

// One aircraft of a "netplanes" answer.
bool parsePlane(const std::string& item, SNetPlane& plane)
{
  long x = 0, y = 0, z = 0;
  if (std::sscanf(item.c_str(), "%d:%d:%d:%ld:%ld:%ld:%d:%ld:%d:%d:%d:%ld", &plane.m_iIndex, &plane.m_iImage,
                  &plane.m_iModel, &x, &y, &z, &plane.m_iHidden, &plane.m_iActive, &plane.m_iGuns, &plane.m_iBurst,
                  &plane.m_iGun0, &plane.m_iRpm) != 12)
    return false;
  plane.m_Position[0] = x / 1000.0;
  plane.m_Position[1] = y / 1000.0;
  plane.m_Position[2] = z / 1000.0;
  return true;
}

bool askPlane(CPeerProcess& peer, int index, int image, SNetPlane& out)
{
  return askEntry(peer, "netplanes", index, image, parsePlane, out);
}

double distance(const SNetPlane& a, const SNetPlane& b)
{
  double sum = 0.0;
  for (int k = 0; k < 3; ++k)
    sum += (a.m_Position[k] - b.m_Position[k]) * (a.m_Position[k] - b.m_Position[k]);
  return std::sqrt(sum);
}

// A crew figure seated in an aircraft, from a peer's "crew" answer.
struct SCrew
{
  int m_iIndex = -1;
  int m_iImage = -1;
  int m_iState = -1;
  long long m_iWord = -1;
  long long m_iHash = -1;
  unsigned m_uAnimator = 0;
  std::string m_sAnimation;
  int m_iStep = -1;
  int m_iCanopy = -1;
};

std::ostream& operator<<(std::ostream& out, const SCrew& crew)
{
  return out << "state " << crew.m_iState << ", command 0 " << crew.m_iWord << ", command 1 " << crew.m_iHash
             << ", animator " << crew.m_uAnimator << ", \"" << crew.m_sAnimation << "\", canopy " << crew.m_iCanopy
             << " at step " << crew.m_iStep;
}

// One seated figure of a "crew" answer.
bool parseCrew(const std::string& item, SCrew& crew)
{
  char animation[64] = {};
  if (std::sscanf(item.c_str(), "%d:%d:%d:%lld:%lld:%u:%63[^:]:%d:%d", &crew.m_iIndex, &crew.m_iImage,
                  &crew.m_iState, &crew.m_iWord, &crew.m_iHash, &crew.m_uAnimator, animation, &crew.m_iStep,
                  &crew.m_iCanopy) != 9)
    return false;
  crew.m_sAnimation = animation;
  return true;
}

bool askCrew(CPeerProcess& peer, int index, int image, SCrew& out)
{
  return askEntry(peer, "crew", index, image, parseCrew, out);
}

// Asks for the figure, once it is there, until done holds or it has stepped that many times on;
// the last answer.
bool watchCrew(CPeerProcess& peer, int index, int image, int steps, const std::function<bool(const SCrew&)>& done,
               SCrew& last)
{
  if (!waitFor([&] { return askCrew(peer, index, image, last); }, 20000))
    return false;
  const int until = last.m_iStep + steps;
  while (!done(last))
  {
    if (last.m_iStep >= until)
      return false;
    Sleep(50);
    if (!askCrew(peer, index, image, last))
      return false;
  }
  return true;
}

// The figure plays the state: its own state, the state in its command 0, its animator the one
// command 1 names, and the state's animation on its automatic channels.
bool plays(const SCrew& crew, int state, const char* animation)
{
  return crew.m_iState == state && crew.m_iWord >= 0 && (crew.m_iWord & 0xFF) == state &&
         crew.m_iHash == crew.m_uAnimator && crew.m_sAnimation == animation;
}

// The peer's own aircraft, nose down at full throttle until its true airspeed reaches tas (m/s),
// within that many of its steps.
bool diveTo(CPeerProcess& peer, double tas, int steps)
{
  const auto control = [&](int id, double value) {
    peer.send("control " + std::to_string(id) + " " + std::to_string(value));
    return peer.expect("control", 10000) == "control";
  };
  const auto airData = [&](double& step, double& speed) {
    peer.send("airdata");
    return std::sscanf(peer.expect("airdata ", 10000).c_str(), "airdata %lf %lf", &step, &speed) == 2;
  };
  double step = 0.0, speed = 0.0;
  if (!control(TVK::CONTROL_THROTTLE, 1.0) || !control(TVK::CONTROL_ELEVATOR, -0.1) || !airData(step, speed))
    return false;
  const double until = step + steps;
  while (speed < tas && step < until)
  {
    Sleep(100);
    if (!airData(step, speed))
      return false;
  }
  return control(TVK::CONTROL_ELEVATOR, 0.0) && speed >= tas;
}

// The server's image of the net index.
CPlane* serverImage(TOnThreadWorld<CMissionWorld>& world, int index)
{
  CPlane* found = nullptr;
  world.onThread([&] {
    for (CPhysicsBody* body : world.getBodies())
      if (auto* plane = dynamic_cast<CPlane*>(body); plane && (plane->getId() & 0x3FF) == index)
        found = plane;
  });
  return found;
}

// The dogfight example served, two client processes joined and A's aircraft spawned at the red
// airfield; both leave and the server stops at the end.
class PlaneImageNetwork : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGameObjectFactory::setClassTable(&registerObjectClasses);
    SServerDesc rules;
    rules.m_iRoundTime = -1;
    const int port = startDogfightServer(m_World, rules, "Aircraft image test server");
    ASSERT_NE(port, 0);
    ASSERT_TRUE(m_A.start(MISSION_CLIENT));
    ASSERT_TRUE(m_B.start(MISSION_CLIENT));
    m_iIndex = joinLoopbackServer(m_A, "pilotA", "pilotA", port, "dogfight");
    ASSERT_GE(m_iIndex, 0);
    ASSERT_GE(joinLoopbackServer(m_B, "pilotB", "pilotB", port, "dogfight"), 0);
    ASSERT_TRUE(requestRedSpawn(m_World, m_A));
    ASSERT_EQ(m_A.expect("craft", 10000), "craft");
  }
  void TearDown() override
  {
    for (CPeerProcess* peer : {&m_A, &m_B})
    {
      peer->send("disconnect");
      EXPECT_EQ(peer->expect("disconnected", 15000), "disconnected");
      peer->send("quit");
    }
    stopLoopbackServer(m_World);
    CGameObjectFactory::setClassTable(nullptr);
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
  TOnThreadWorld<CMissionWorld> m_World;
  CPeerProcess m_A, m_B;
  int m_iIndex = -1;
};
} // namespace

TEST_F(PlaneImageNetwork, AClientsAircraftShowsInTheOtherClientAndTheServerAndHidesWhileItsOwnerStands)
{
  auto& world = m_World;
  CPeerProcess &a = m_A, &b = m_B;
  const int index = m_iIndex;

  // B's image: made on the first packet, with its own flight model, guns set up, shown at A's
  // place, its engine running through the filters.
  SNetPlane own, image;
  ASSERT_TRUE(waitFor(
    [&] {
      return askPlane(b, index, 1, image) && image.m_iModel == 1 && image.m_iGuns == 1 && image.m_iActive == 100 &&
             image.m_iRpm >= 300;
    },
    20000))
    << image.m_iModel << image.m_iGuns << image.m_iActive << " " << image.m_iRpm;
  EXPECT_EQ(image.m_iHidden, 0);
  ASSERT_TRUE(waitFor(
    [&] { return askPlane(a, index, 0, own) && askPlane(b, index, 1, image) && distance(own, image) < 0.5; }, 10000))
    << distance(own, image);

  // A fires: the burst reaches B's image.
  a.send("fire 1");
  ASSERT_FALSE(a.expect("sent").empty());
  EXPECT_TRUE(waitFor([&] { return askPlane(b, index, 1, image) && image.m_iBurst == 1; }, 10000));
  CPlane* onServer = serverImage(world, index);
  ASSERT_NE(onServer, nullptr);
  const auto serverState = [&](bool& hidden, int& burst, bool& model) {
    world.onThread([&] {
      hidden = onServer->getNetImage().m_bHidden;
      burst = onServer->getNetImage().m_Firing[0];
      model = onServer->getAeroplane() != nullptr;
    });
  };
  bool hidden = true, model = false;
  int burst = 0;
  EXPECT_TRUE(waitFor([&] { return serverState(hidden, burst, model), burst == 1 && !hidden && model; }, 10000));

  // A stands still: after 8 s without its positions both images hide, then show again.
  ASSERT_EQ(::kill(a.pid(), SIGSTOP), 0);
  EXPECT_TRUE(waitFor([&] { return askPlane(b, index, 1, image) && image.m_iHidden == 1 && image.m_iActive == 0; }, 20000));
  EXPECT_TRUE(waitFor([&] { return serverState(hidden, burst, model), hidden; }, 5000));
  ASSERT_EQ(::kill(a.pid(), SIGCONT), 0);
  EXPECT_TRUE(waitFor([&] { return askPlane(b, index, 1, image) && image.m_iHidden == 0 && image.m_iActive == 100; }, 20000));
  EXPECT_TRUE(waitFor([&] { return serverState(hidden, burst, model), !hidden; }, 10000));
}

TEST_F(PlaneImageNetwork, AClientsPilotPlaysTheSeatedAnimationInTheOtherClientsImageThroughHisStateAndAnimatorCommands)
{
  CPeerProcess &a = m_A, &b = m_B;
  const int index = m_iIndex;

  // On the field A's pilot sits: seated under the default, open canopy he looked out, and sat down
  // as the flight model shut it.
  SCrew own, shown;
  ASSERT_TRUE(
    watchCrew(a, index, 0, 200, [](const SCrew& at) { return plays(at, CBot::BS_SEATED, "idle"); }, own))
    << own;
  ASSERT_NE(own.m_uAnimator, 0u);
  // B's copy of him, in B's image of the aircraft, with A's state word and animator.
  EXPECT_TRUE(
    watchCrew(b, index, 1, 200, [](const SCrew& at) { return plays(at, CBot::BS_SEATED, "idle"); }, shown))
    << shown;
  EXPECT_EQ(shown.m_iWord, own.m_iWord);
  EXPECT_EQ(shown.m_iHash, own.m_iHash);
  EXPECT_EQ(shown.m_uAnimator, own.m_uAnimator);

  // In the air a seven-g turn knocks him out and he slumps; B's copy slumps with him.
  a.send("airstart 6000");
  ASSERT_EQ(a.expect("airstart", 10000), "airstart");
  ASSERT_TRUE(diveTo(a, 200.0, 2000));
  a.send("hold 7 90");
  ASSERT_EQ(a.expect("hold", 10000), "hold");
  ASSERT_TRUE(watchCrew(
    a, index, 0, 3000, [](const SCrew& at) { return plays(at, CBot::BS_KNOCKED_OUT, "sit_knockout"); }, own))
    << own;
  EXPECT_TRUE(watchCrew(
    b, index, 1, 200, [](const SCrew& at) { return plays(at, CBot::BS_KNOCKED_OUT, "sit_knockout"); }, shown))
    << shown;
  EXPECT_EQ(shown.m_iWord, own.m_iWord);

  // The load off, he wakes seated under the shut canopy, and so does B's copy.
  a.send("hold 0 0");
  ASSERT_EQ(a.expect("hold", 10000), "hold");
  ASSERT_TRUE(
    watchCrew(a, index, 0, 3000, [](const SCrew& at) { return plays(at, CBot::BS_SEATED, "idle"); }, own))
    << own;
  EXPECT_TRUE(
    watchCrew(b, index, 1, 200, [](const SCrew& at) { return plays(at, CBot::BS_SEATED, "idle"); }, shown))
    << shown;
  EXPECT_EQ(shown.m_iWord, own.m_iWord);
  EXPECT_EQ(shown.m_uAnimator, own.m_uAnimator);
}
