// A dogfight server and a game client in a process of its own, flying the aircraft it spawned: the
// mission's take-off and landing checks log the client's aircraft as the server's image shows it,
// and an aircraft the server flies itself; the image's air data follows what the owner answers;
// the pilot in its seat reports his health, and blacks out in a hard turn.
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "DogfightClient.h"
#include "RedSpawn.h"

#include "RegisteredClasses.h"
#include "aircraft/object/Plane.h"
#include "crew/bot/Bot.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "mission/DFMission.h"
#include "objects/Damage.h"
#include "objects/NetIntake.h"
#include "recording/MissionEvent.h"
#include "tests/support/OnThreadWorld.h"
#include "tests/mission/peer/ClientJoin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace SimulationSystem;

namespace
{
// The server's world, keeping the (type, object) of each take-off and landing it logs.
class CLoggingWorld : public CMissionWorld
{
public:
  void logMissionEvent(const SMissionEvent& event) override
  {
    if (event.m_iAType == MLE_TAKEOFF || event.m_iAType == MLE_LANDING)
    {
      std::lock_guard<std::mutex> guard(m_Lock);
      m_Events.insert({event.m_iAType, event.m_Place.m_iObject});
    }
    CMissionWorld::logMissionEvent(event);
  }
  bool logged(std::int32_t type, std::int32_t object)
  {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Events.count({type, object}) != 0;
  }

private:
  std::mutex m_Lock;
  std::set<std::pair<std::int32_t, std::int32_t>> m_Events;
};

bool waitLong(const std::function<bool()>& done)
{
  return waitFor(done, 15000);
}

// Air data as an aircraft's queries answer it, stamped with the owner's step it stands for. An
// image's attitude and velocity stand for the newest packet's step; its position is carried on to
// the filtered estimate of the owner's step (no further than the intake's extrapolation limit: a
// world that steps slower than the owner's leaves the estimate far behind) and led by the network
// delay: its altitude has a stamp of its own.
struct SAirData
{
  double m_dTick = -1.0;
  double m_dTAS = 0.0;
  double m_dAltitude = 0.0;
  double m_dRoll = 0.0;
  double m_dAltitudeTick = -1.0;
};

// What the image answers, stamped as the owner's step: the two values whose stamps bracket it
// interpolated. False when no two do.
bool shownAt(const std::vector<SAirData>& shown, double tick, double SAirData::*stamp, double SAirData::*value,
             double& out)
{
  for (std::size_t i = 1; i < shown.size(); ++i)
  {
    const SAirData& a = shown[i - 1];
    const SAirData& b = shown[i];
    if (a.*stamp <= tick && tick <= b.*stamp)
    {
      const double f = b.*stamp > a.*stamp ? (tick - a.*stamp) / (b.*stamp - a.*stamp) : 0.0;
      out = a.*value + (b.*value - a.*value) * f;
      return true;
    }
  }
  return false;
}

// The client's pilot as "pilot" answers.
struct SPilot
{
  int m_iState = -1;
  int m_iSite = -1;
  int m_iHuman = -1;
  double m_dHealth = -1.0;
  double m_dLoc = -1.0;
  int m_iModelOut = -1;
  double m_dLoad = 0.0;
  int m_iStep = -1;
};

class PlaneFlight : public TDogfightClientTest<CLoggingWorld>
{
protected:
  PlaneFlight() : TDogfightClientTest("Flight test server") {}

  // The client takes the red side and its airfield's first entry; the id of the server's image of
  // the aircraft, or -1.
  std::int32_t spawnOnRedAirfield()
  {
    EXPECT_TRUE(requestRedSpawn(m_World, m_Client));
    EXPECT_EQ(m_Client.expect("craft", 10000), "craft");
    std::int32_t image = -1;
    waitLong([&] {
      withImage([&](CPlane& plane) { image = plane.getId(); });
      return image != -1;
    });
    return image;
  }

  // Runs on the server's thread with its image of the client's aircraft, when there is one.
  void withImage(const std::function<void(CPlane&)>& work)
  {
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* plane = dynamic_cast<CPlane*>(body);
            plane && plane->isNetworkReplica() && (plane->getId() & 0x3FF) == m_iIndex)
          work(*plane);
    });
  }

  // The image's air data, stamped with the owner's steps it stands for; no stamp without an image.
  SAirData imageAirData()
  {
    SAirData data;
    withImage([&](CPlane& plane) {
      const double limit = SNetIntake::MAX_EXTRAPOLATION / m_World.getStepLength();
      const double latest = plane.getLatestOwnerTick(false);
      const double carried = std::clamp(plane.getEstimatedOwnerTick(false) - latest, -limit, limit);
      data = {latest, plane.getTAS(), plane.getTrueAltitude(), plane.getRollDeg(),
              plane.getLatestOwnerTick(true) + carried};
    });
    return data;
  }

  SAirData ownerAirData()
  {
    m_Client.send("airdata");
    SAirData data;
    std::sscanf(m_Client.expect("airdata ", 10000).c_str(), "airdata %lf %lf %lf %lf", &data.m_dTick, &data.m_dTAS,
                &data.m_dAltitude, &data.m_dRoll);
    data.m_dAltitudeTick = data.m_dTick;
    return data;
  }

  // The owner flies on for that many of its steps, however slowly the machine runs it.
  void flyOn(int steps)
  {
    const double until = ownerAirData().m_dTick + steps;
    waitFor([&] { return ownerAirData().m_dTick >= until; }, 60000);
  }

  void setControl(int control, double value)
  {
    place("control " + std::to_string(control) + " " + std::to_string(value));
  }

  // One answer of the owner and the image's at the same step of the owner's: the image shows the
  // owner late by the network's delay, so its answers are followed past that step and interpolated.
  // False when the image's answers never bracket it.
  bool pairAirData(SAirData& owner, SAirData& image)
  {
    for (int attempt = 0; attempt < 10; ++attempt)
    {
      // Ten of the image's steps before the owner answers: the altitude's stamp leads the others
      // by the delay, or trails them by the estimate's lag, and can stand either side of the
      // owner's step; the image is followed until both stamps are past it.
      std::vector<SAirData> shown{imageAirData()};
      if (shown[0].m_dTick < 0.0)
        continue;
      waitLong([&] {
        shown.push_back(imageAirData());
        return shown.back().m_dTick >= shown.front().m_dTick + 10.0;
      });
      owner = ownerAirData();
      if (owner.m_dTick < 0.0)
        continue;
      waitLong([&] {
        shown.push_back(imageAirData());
        return shown.back().m_dTick >= owner.m_dTick && shown.back().m_dAltitudeTick >= owner.m_dTick;
      });
      image.m_dTick = image.m_dAltitudeTick = owner.m_dTick;
      if (shownAt(shown, owner.m_dTick, &SAirData::m_dTick, &SAirData::m_dTAS, image.m_dTAS) &&
          shownAt(shown, owner.m_dTick, &SAirData::m_dTick, &SAirData::m_dRoll, image.m_dRoll) &&
          shownAt(shown, owner.m_dTick, &SAirData::m_dAltitudeTick, &SAirData::m_dAltitude, image.m_dAltitude))
        return true;
    }
    return false;
  }

  // Five pairs of answers half a second apart, each within 2 % of true airspeed, 1 m of altitude and
  // 1° of roll; the owner's answers.
  std::vector<SAirData> expectImageFollows(const char* phase)
  {
    std::vector<SAirData> flown;
    for (int sample = 0; sample < 5; ++sample)
    {
      SAirData owner, image;
      if (!pairAirData(owner, image))
      {
        ADD_FAILURE() << phase << ": the image's answers never bracket the owner's step";
        break;
      }
      EXPECT_NEAR(image.m_dTAS, owner.m_dTAS, 0.02 * owner.m_dTAS) << phase << " at step " << owner.m_dTick;
      EXPECT_NEAR(image.m_dAltitude, owner.m_dAltitude, 1.0) << phase << " at step " << owner.m_dTick;
      EXPECT_NEAR(image.m_dRoll, owner.m_dRoll, 1.0) << phase << " at step " << owner.m_dTick;
      flown.push_back(owner);
      flyOn(25);
    }
    return flown;
  }

  SPilot pilot()
  {
    m_Client.send("pilot");
    SPilot p;
    std::sscanf(m_Client.expect("pilot", 10000).c_str(), "pilot %d %d %d %lf %lf %d %lf %d", &p.m_iState, &p.m_iSite,
                &p.m_iHuman, &p.m_dHealth, &p.m_dLoc, &p.m_iModelOut, &p.m_dLoad, &p.m_iStep);
    return p;
  }

  // Asks the pilot until done holds or the owner has flown that many steps on; the last answer.
  bool flyUntil(int steps, const std::function<bool(const SPilot&)>& done, SPilot& last)
  {
    last = pilot();
    const int until = last.m_iStep + steps;
    while (last.m_iStep >= 0 && !done(last))
    {
      if (last.m_iStep >= until)
        return false;
      Sleep(100);
      last = pilot();
    }
    return last.m_iStep >= 0;
  }

  // Nose down at full throttle until the true airspeed reaches tas (m/s), within that many steps.
  bool diveTo(double tas, int steps)
  {
    setControl(TVK::CONTROL_THROTTLE, 1.0);
    setControl(TVK::CONTROL_ELEVATOR, -0.1);
    SAirData at = ownerAirData();
    const double until = at.m_dTick + steps;
    while (at.m_dTick >= 0.0 && at.m_dTAS < tas && at.m_dTick < until)
    {
      Sleep(100);
      at = ownerAirData();
    }
    setControl(TVK::CONTROL_ELEVATOR, 0.0);
    return at.m_dTAS >= tas;
  }

  // The values posted for control indicator 6 since the last call.
  std::vector<std::string> lossIndicators()
  {
    m_Client.send("indicators " + std::to_string(CBotPhysiology::LOC_INDICATOR));
    std::vector<std::string> values;
    for (std::string line = m_Client.expect("indicator", 10000); line.starts_with("indicator ");
         line = m_Client.expect("indicator", 10000))
      values.push_back(line.substr(10));
    return values;
  }

  void place(const std::string& command)
  {
    m_Client.send(command);
    const std::string verb = command.substr(0, command.find(' '));
    EXPECT_EQ(m_Client.expect(verb, 10000), verb) << command;
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(PlaneFlight, TheMissionLogsTheTakeOffAndLandingOfAClientsAircraftAndOfTheServersOwn)
{
  const std::int32_t image = spawnOnRedAirfield();
  ASSERT_NE(image, -1);
  // Resting on the field it has not taken off.
  Sleep(1000);
  EXPECT_FALSE(m_World.logged(MLE_TAKEOFF, image));

  // An aircraft the server flies, far from the field.
  std::int32_t own = -1;
  m_World.onThread([&] {
    SObjectAttr attr;
    attr.m_CountryID = 201;
    auto* plane = dynamic_cast<CPlane*>(m_World.createObject("LuaScripts/WorldObjects/Planes/fighter_a.txt", 0, &attr));
    if (!plane || !plane->initTVK())
      return;
    plane->setStartMode(0);
    plane->setMissionAngles(0.0f, 0.0f, 0.0f);
    plane->setPosition(3000.0, 1000.0, 3000.0);
    own = plane->getId();
  });
  ASSERT_NE(own, -1);
  EXPECT_TRUE(waitLong([&] { return m_World.logged(MLE_TAKEOFF, own); }));

  // The client starts again at 600 m: the server's image takes off; parked below, it lands.
  place("airstart 600");
  EXPECT_TRUE(waitLong([&] { return m_World.logged(MLE_TAKEOFF, image); }));
  bool airborne = false;
  withImage([&](CPlane& plane) { airborne = plane.isAirborne(); });
  EXPECT_TRUE(airborne);
  EXPECT_FALSE(m_World.logged(MLE_LANDING, image));
  place("park");
  EXPECT_TRUE(waitLong([&] { return m_World.logged(MLE_LANDING, image); }));
  withImage([&](CPlane& plane) { airborne = plane.isAirborne(); });
  EXPECT_FALSE(airborne);
  EXPECT_FALSE(m_World.logged(MLE_LANDING, own));
}

TEST_F(PlaneFlight, TheServersImageOfAClientsAircraftAnswersAirDataAsTheOwnerDoesOverAClimbAndATurn)
{
  ASSERT_NE(spawnOnRedAirfield(), -1);
  place("airstart 1500");
  // Full throttle and a touch of back stick from level flight: a climb, once the pitch-up has settled.
  setControl(TVK::CONTROL_THROTTLE, 1.0);
  setControl(TVK::CONTROL_ELEVATOR, 0.02);
  flyOn(250);
  const std::vector<SAirData> climb = expectImageFollows("climb");
  ASSERT_FALSE(climb.empty());
  EXPECT_GT(climb.back().m_dAltitude - climb.front().m_dAltitude, 10.0);
  // Rolled into a bank with the stick, then centred: a turn.
  setControl(TVK::CONTROL_AILERON, 0.2);
  flyOn(50);
  setControl(TVK::CONTROL_AILERON, 0.0);
  flyOn(250);
  const std::vector<SAirData> turn = expectImageFollows("turn");
  for (const SAirData& owner : turn)
    EXPECT_GT(owner.m_dRoll, 10.0) << "at step " << owner.m_dTick;
}

TEST_F(PlaneFlight, TheClientsPilotSitsInTheFirstSeatAndReportsHisHealthOnHisFirstStepAndTheServersImageReadsIt)
{
  const std::int32_t image = spawnOnRedAirfield();
  ASSERT_NE(image, -1);
  // The status record: the health, then two zeros.
  EXPECT_EQ(m_Client.expect("status ", 10000), "status 1 1.0000 0.0000 0.0000");
  // He was seated under the default, open canopy and looked out; the flight model shut it and he
  // sits under it.
  const SPilot seated = pilot();
  EXPECT_EQ(seated.m_iState, CBot::BS_SEATED);
  EXPECT_EQ(seated.m_iSite, 0);
  EXPECT_EQ(seated.m_iHuman, 1);
  EXPECT_DOUBLE_EQ(seated.m_dHealth, 1.0);
  EXPECT_EQ(seated.m_iModelOut, 0);

  // The server's image of the pilot, in its image of the aircraft, reads the owner's command 15000.
  float health = -1.0f;
  bool dead = true;
  EXPECT_TRUE(waitLong([&] {
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* bot = dynamic_cast<CBot*>(body); bot && bot->isNetworkReplica() &&
                                                   (bot->getId() & 0x3FF) == m_iIndex &&
                                                   bot->getParentBody() && bot->getParentBody()->getId() == image)
          if (std::int32_t raw = 0; bot->getCommandRaw(DCMD_HEALTH, raw))
          {
            health = getBodyHealth(bot);
            dead = bot->isDead();
          }
    });
    return health >= 0.0f;
  }));
  EXPECT_FLOAT_EQ(health, 1.0f);
  EXPECT_FALSE(dead);
}

TEST_F(PlaneFlight, AClientsAirStartLeavesItsPilotAndItsAircraftWhole)
{
  ASSERT_NE(spawnOnRedAirfield(), -1);
  // Long after the spawn: the jump to flight speed is no load the pilot feels.
  Sleep(3000);
  place("airstart 1500");
  SPilot p;
  EXPECT_FALSE(flyUntil(250, [](const SPilot& at) { return at.m_dHealth < 1.0; }, p));
  EXPECT_GE(p.m_iStep, 0);
  EXPECT_DOUBLE_EQ(p.m_dHealth, 1.0);
  EXPECT_EQ(p.m_iModelOut, 0);
  bool imaged = false;
  withImage([&](CPlane&) { imaged = true; });
  EXPECT_TRUE(imaged);
}

TEST_F(PlaneFlight, TheClientsPilotBlacksOutInASevenGTurnAndComesBackOnceTheLoadIsOff)
{
  ASSERT_NE(spawnOnRedAirfield(), -1);
  // Fast enough for seven g first, then rolled into the turn.
  place("airstart 6000");
  ASSERT_TRUE(diveTo(200.0, 2000));
  place("hold 7 90");
  SPilot p;
  // Within a minute of the turn.
  ASSERT_TRUE(flyUntil(3000, [](const SPilot& at) { return at.m_dLoc == 1.0; }, p))
    << "load " << p.m_dLoad << ", loss " << p.m_dLoc << " at step " << p.m_iStep;
  // He slumps and the flight model's pilot goes out within the next steps.
  EXPECT_TRUE(flyUntil(
    50, [](const SPilot& at) { return at.m_iState == CBot::BS_KNOCKED_OUT && at.m_iModelOut == 1; }, p))
    << "state " << p.m_iState << ", out " << p.m_iModelOut << " at step " << p.m_iStep;
  EXPECT_EQ(lossIndicators(), std::vector<std::string>{"1.000000"});

  // His hands came off the stick; the load off, he wakes in his seat.
  place("hold 0 0");
  ASSERT_TRUE(flyUntil(3000, [](const SPilot& at) { return at.m_dLoc == 0.0; }, p))
    << "load " << p.m_dLoad << ", loss " << p.m_dLoc << " at step " << p.m_iStep;
  EXPECT_TRUE(flyUntil(500, [](const SPilot& at) { return at.m_iState == CBot::BS_SEATED; }, p));
  EXPECT_EQ(p.m_iModelOut, 0);
  EXPECT_EQ(lossIndicators(), std::vector<std::string>{"0.000000"});
}

TEST_F(PlaneFlight, AMinuteAtThreeGLeavesTheClientsPilotAwake)
{
  ASSERT_NE(spawnOnRedAirfield(), -1);
  // High enough for a minute of the descending turn.
  place("airstart 9000");
  ASSERT_TRUE(diveTo(200.0, 2000));
  place("hold 3 70");
  // A minute of the turn, its load averaged over the answers.
  double loads = 0.0;
  int answers = 0;
  SPilot p;
  EXPECT_FALSE(flyUntil(3000,
                        [&](const SPilot& at) {
                          loads += at.m_dLoad;
                          ++answers;
                          return at.m_dLoc != 0.0 || at.m_iState == CBot::BS_KNOCKED_OUT || at.m_iModelOut != 0;
                        },
                        p))
    << "state " << p.m_iState << ", loss " << p.m_dLoc << " at step " << p.m_iStep;
  ASSERT_GT(answers, 0);
  EXPECT_NEAR(loads / answers, 3.0, 0.3);
  EXPECT_TRUE(lossIndicators().empty());
}
} // namespace
