// The night dogfight mission over loopback: the red field's searchlight stays dark while a
// player's aircraft stands on the field, and once the aircraft flies over it, it searches, catches
// the aircraft above its lowest elevation and tracks it within its turn rate and never below the
// horizon, while both players' images of the lamp turn their beam after it. The red influence area
// logs its boundary once and its count when the aircraft is inside.
#include "DogfightClient.h"
#include "RedSpawn.h"

#include "effects/areas/InfluenceArea.h"
#include "effects/scenery/Spotlight.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "mission/GameMission.h"
#include "recording/MissionEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr const char* SEARCHLIGHT_NIGHT_MISSION = "Multiplayer/Dogfight/night.mission";
constexpr const char* RED_LAMP = "Red searchlight";
constexpr std::int32_t RED_AREA = 207;
constexpr std::int32_t BLUE_AREA = 208;
// The searchlight file's yaw, pitch and beam arguments.
constexpr std::int32_t ARG_AXIS_Y = 4;
constexpr std::int32_t ARG_AXIS_Z = 5;
constexpr std::int32_t ARG_BEAM = 2;
constexpr float STEP = 0.02f;

// Keeps the mission log's area lines.
class CAreaLogWorld : public CMissionWorld
{
public:
  void logMissionEvent(const SMissionEvent& event) override
  {
    if (event.m_iAType == MLE_AREA_STATE || event.m_iAType == MLE_AREA_BOUNDARY)
      m_Events.push_back(event);
    CMissionWorld::logMissionEvent(event);
  }
  std::vector<SMissionEvent> m_Events;
};

// One searchlight as a client reports it; arguments × 1000.
struct SLampImage
{
  int m_iId = -1;
  int m_iReplica = -1;
  int m_iTarget = -1;
  long m_lYaw = -1;
  long m_lPitch = -1;
  long m_lBeam = -1;
};

std::vector<SLampImage> lampImages(CPeerProcess& client)
{
  client.send("lamps " + std::to_string(ARG_AXIS_Y) + " " + std::to_string(ARG_AXIS_Z) + " " + std::to_string(ARG_BEAM));
  std::istringstream in(client.expect("lamps ", 10000));
  std::string word;
  int count = 0;
  in >> word >> count;
  std::vector<SLampImage> lamps;
  for (std::string item; int(lamps.size()) < count && in >> item;)
  {
    SLampImage l;
    if (std::sscanf(item.c_str(), "%d:%d:%d:%ld:%ld:%ld", &l.m_iId, &l.m_iReplica, &l.m_iTarget, &l.m_lYaw,
                    &l.m_lPitch, &l.m_lBeam) == 6)
      lamps.push_back(l);
  }
  return lamps;
}

const SLampImage* findLamp(const std::vector<SLampImage>& lamps, int id)
{
  for (const SLampImage& l : lamps)
    if (l.m_iId == id)
      return &l;
  return nullptr;
}

// The server's lamp as one sample reads it.
struct SLampSample
{
  std::int32_t m_iUpdates = 0;
  std::int32_t m_iState = -1;
  std::int32_t m_iTarget = -1;
  bool m_bLit = false;
  bool m_bCovers = false;
  float m_fYaw = 0.0f;
  float m_fPitch = 0.0f;
  float m_fElevation = 0.0f;
  double m_dBeamUp = 0.0;
};
} // namespace

class SearchlightNetwork : public TDogfightClientTest<CAreaLogWorld>
{
protected:
  SearchlightNetwork() : TDogfightClientTest("Searchlight test server", 2, SEARCHLIGHT_NIGHT_MISSION) {}

  CSpotlight* findRedLamp()
  {
    CSpotlight* found = nullptr;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* lamp = dynamic_cast<CSpotlight*>(body); lamp && lamp->getMissionObjectName() == RED_LAMP)
          found = lamp;
    });
    return found;
  }

  SLampSample sample(CSpotlight& lamp, std::int32_t image)
  {
    SLampSample s;
    m_World.onThread([&] {
      s.m_iUpdates = lamp.getUpdateCount();
      s.m_iState = lamp.getStateId();
      s.m_iTarget = lamp.getTarget();
      s.m_bLit = lamp.isLit();
      s.m_fYaw = lamp.getYaw();
      s.m_fPitch = lamp.getPitch();
      s.m_dBeamUp = lamp.getBeamDirection().y;
      if (auto* craft = dynamic_cast<CPhysicsBody*>(m_World.getObject(image)))
      {
        s.m_bCovers = lamp.coversBody(*craft);
        s.m_fElevation = lamp.getElevationTo(*craft);
      }
    });
    return s;
  }

  // The server's image of the client's aircraft, -1 before it exists.
  std::int32_t imageOf(std::int32_t plane)
  {
    bool found = false;
    m_World.onThread([&] { found = plane >= 0 && dynamic_cast<CPhysicsBody*>(m_World.getObject(plane)) != nullptr; });
    return found ? plane : -1;
  }

  void place(const std::string& command)
  {
    m_Client.send(command);
    const std::string verb = command.substr(0, command.find(' '));
    EXPECT_EQ(m_Client.expect(verb, 10000), verb) << command;
  }

  std::int32_t areaId(std::int32_t entity)
  {
    std::int32_t id = -1;
    m_World.onThread([&] {
      if (CGameObject* area = m_World.getMission()->findEntityObject(entity))
        id = area->getId();
    });
    return id;
  }

  std::vector<SMissionEvent> areaEvents(std::int32_t type, std::int32_t area)
  {
    std::vector<SMissionEvent> found;
    m_World.onThread([&] {
      for (const SMissionEvent& event : m_World.m_Events)
        if (event.m_iAType == type && event.m_Area.m_iArea == area)
          found.push_back(event);
    });
    return found;
  }

  CDataFolderScope m_Folder;
};

TEST_F(SearchlightNetwork, TheFieldsLampCatchesAndTracksAnAircraftFlyingOverAndBothPlayersSeeItsBeamTurn)
{
  CSpotlight* lamp = findRedLamp();
  ASSERT_NE(lamp, nullptr) << "the night mission's red searchlight";
  const int lampId = lamp->getId();
  // Both players hold an image of it, dark.
  for (CPeerProcess* peer : {&m_Client, &m_Second})
  {
    std::vector<SLampImage> seen;
    EXPECT_TRUE(waitFor([&] { return findLamp(seen = lampImages(*peer), lampId) != nullptr; }, 15000));
    const SLampImage* image = findLamp(seen, lampId);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->m_iReplica, 1);
    EXPECT_EQ(image->m_iTarget, -1);
    EXPECT_EQ(std::max(image->m_lBeam, 0L), 0L);
  }

  // An empty area has no count to log.
  const std::int32_t red = areaId(RED_AREA), blue = areaId(BLUE_AREA);
  ASSERT_GE(red, 0);
  ASSERT_GE(blue, 0);
  EXPECT_TRUE(areaEvents(MLE_AREA_STATE, red).empty());

  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 15000), "craft");
  const std::int32_t plane = ownPlane(m_Client);
  ASSERT_GE(plane, 0);
  ASSERT_TRUE(waitFor([&] { return imageOf(plane) == plane; }, 15000));
  // Standing on the field a few hundred metres from the lamp, below its lowest elevation: dark.
  const std::int32_t parked = sample(*lamp, plane).m_iUpdates;
  SLampSample s;
  ASSERT_TRUE(waitFor([&] { return (s = sample(*lamp, plane)).m_iUpdates > parked + CSpotlight::CHECK_PERIOD + 10; },
                      15000));
  EXPECT_EQ(s.m_iState, CSpotlight::SLS_IDLE);
  EXPECT_FALSE(s.m_bLit);
  EXPECT_LT(s.m_fElevation, lamp->getMinZAngle());

  // In the air 900 m short of the lamp and 500 m above it, flying at it at full throttle.
  place("behind " + std::to_string(lampId) + " 900 500");
  place("control " + std::to_string(TVK::CONTROL_THROTTLE) + " 1");

  bool searched = false;
  double fastest = 0.0, lowest = 0.0, lowestBeam = 0.0;
  SLampSample previous = sample(*lamp, plane), caught;
  std::int32_t trackedFrom = -1;
  const bool tracked = waitFor(
    [&] {
      s = sample(*lamp, plane);
      const int steps = s.m_iUpdates - previous.m_iUpdates;
      if (steps > 0)
      {
        const double turn = std::max(std::fabs(std::remainder(s.m_fYaw - previous.m_fYaw, 2.0 * std::numbers::pi)),
                                     std::fabs(double(s.m_fPitch - previous.m_fPitch)));
        fastest = std::max(fastest, turn / (steps * STEP));
      }
      lowest = std::min(lowest, double(s.m_fPitch));
      lowestBeam = std::min(lowestBeam, s.m_dBeamUp);
      searched = searched || s.m_iState == CSpotlight::SLS_SEARCH;
      previous = s;
      const bool on = s.m_iState == CSpotlight::SLS_TRACK && s.m_iTarget == plane && s.m_bCovers && s.m_bLit;
      if (on && trackedFrom < 0)
      {
        trackedFrom = s.m_iUpdates;
        caught = s;
      }
      // A second on it.
      return on && s.m_iUpdates >= trackedFrom + 50;
    },
    40000);
  ASSERT_TRUE(tracked) << "state " << s.m_iState << ", target " << s.m_iTarget << " (the aircraft " << plane
                       << "), covered " << s.m_bCovers << ", elevation " << s.m_fElevation;
  EXPECT_TRUE(searched) << "from dark through searching";
  EXPECT_GT(caught.m_fElevation, lamp->getMinZAngle());
  EXPECT_LE(fastest, double(CSpotlight::RATE_LIMIT) * 1.0001) << "the beam turns at 30 degrees a second at most";
  EXPECT_EQ(lowest, 0.0) << "never below the horizon";
  EXPECT_GE(lowestBeam, 0.0);

  // Each player's image names the aircraft and turns its lit beam after it.
  for (CPeerProcess* peer : {&m_Client, &m_Second})
  {
    std::set<std::pair<long, long>> aims;
    const SLampImage* image = nullptr;
    std::vector<SLampImage> seen;
    EXPECT_TRUE(waitFor(
      [&] {
        seen = lampImages(*peer);
        image = findLamp(seen, lampId);
        if (image && image->m_iTarget == plane && image->m_lBeam == 1000)
          aims.insert({image->m_lYaw, image->m_lPitch});
        return aims.size() >= 3;
      },
      15000))
      << (peer == &m_Client ? "the pilot" : "the other player") << ": " << aims.size() << " aims, target "
      << (image ? image->m_iTarget : -2) << ", beam " << (image ? image->m_lBeam : -2);
    for (const auto& [yaw, pitch] : aims)
      EXPECT_GE(pitch, 0) << "above the horizon";
  }

  // With the aircraft inside, the red area logged its count; each area logged its boundary once and
  // the empty blue area nothing more.
  std::vector<SMissionEvent> counted;
  EXPECT_TRUE(waitFor(
    [&] {
      counted = areaEvents(MLE_AREA_STATE, red);
      return !counted.empty() && counted.back().m_Area.m_Counters[1] == 1;
    },
    15000));
  ASSERT_FALSE(counted.empty());
  // The record is packed: its fields are read by value.
  const SAreaBody& state = counted.back().m_Area;
  const std::int32_t country = state.m_iCountry;
  const int enabled = state.m_bEnabled;
  EXPECT_EQ(country, 101);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(std::vector<int>(state.m_Counters, state.m_Counters + 5), (std::vector<int>{0, 1, 0, 0, 0}));
  const std::vector<SMissionEvent> redBoundary = areaEvents(MLE_AREA_BOUNDARY, red);
  ASSERT_EQ(redBoundary.size(), 1u);
  const std::int32_t points = redBoundary[0].m_Area.m_iPointCount;
  const float corner[2] = {redBoundary[0].m_Area.m_Points[2][0], redBoundary[0].m_Area.m_Points[2][1]};
  EXPECT_EQ(points, 4);
  EXPECT_EQ(corner[0], 5000.0f);
  EXPECT_EQ(corner[1], 4900.0f);
  EXPECT_EQ(areaEvents(MLE_AREA_BOUNDARY, blue).size(), 1u);
  EXPECT_TRUE(areaEvents(MLE_AREA_STATE, blue).empty());
}
