// Influence areas and points of interest as a running server's mission places them: the settings
// of their mission objects, and the live aircraft an area counts every five seconds.
#include "tests/mission/MissionWorld.h"

#include "effects/areas/AIPoi.h"
#include "effects/areas/InfluenceArea.h"
#include "effects/scenery/AnimationOperator.h"
#include "interfaces/net/NetPacket.h"
#include "objects/InfoFlags.h"
#include "recording/MissionEvent.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

using namespace SimulationSystem;

namespace
{
// Runs a small server mission from text written at run time and checks the area, the point of
// interest and the animation operator it creates. SetUp registers the classes, writes the mission,
// starts the world thread and finds the two main objects; the tests then add bodies, advance held
// frames and compare the results. Once the thread runs, the helpers reach the world through
// onThread and copy out what they need. CAreaWorld keeps the area events so that a test can count
// them by type.
constexpr const char* AREAS_MISSION = "Multiplayer/areas.mission";
// Both ids must match the [MCU 500] and [MCU 600] blocks that SetUp writes, since the objects are
// looked up by them.
constexpr int AREA = 500;
constexpr int POI = 600;

// An aircraft (or a body of another type) at a position the test sets.
class CCountedPlane : public CPhysicsBody
{
public:
  CCountedPlane(std::int32_t gid, IObjectWorld* world, std::int32_t type) : CPhysicsBody(gid, 0, world, type) {}
  Vec3d getWorldPosition() const override { return m_Position; }
  Vec3d m_Position{0, 0, 0};
};

void registerAreaClasses(CGameObjectFactory& factory)
{
  // The usual mission classes stay in the table and the three below are added to them.
  registerMissionClasses(factory);
  factory.registerCreator("CInfluenceArea", new CNetCreator<CInfluenceArea>);
  factory.registerCreator("CAIPoi", new CNetCreator<CAIPoi>);
  factory.registerCreator("CAnimationOperator", new CNetCreator<CAnimationOperator>);
}

// Keeps the mission log's area events.
class CAreaWorld : public CMissionWorld
{
public:
  void logMissionEvent(const SMissionEvent& event) override
  {
    // Keeping just the two area types stops other mission events from disturbing the counts; each
    // event still goes on to the base class.
    if (event.m_iAType == MLE_AREA_STATE || event.m_iAType == MLE_AREA_BOUNDARY)
      m_Events.push_back(event);
    CMissionWorld::logMissionEvent(event);
  }
  std::vector<SMissionEvent> m_Events;
};

class AreaMissionTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The table must be set before the mission starts, as its objects are created through it. The
    // setting is static and outlives the test, so TearDown puts the plain mission table back.
    CGameObjectFactory::setClassTable(&registerAreaClasses);
    std::filesystem::create_directories("Multiplayer");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // mission thread starts. The Country options put 101 on side 1 and 201 on side 2, which
    // decides where an aircraft is counted. The area is a 1000 m square from (0, 0) on flat ground
    // 20 m high.
    std::ofstream(AREAS_MISSION)
      << "[Options]\n  Name = \"Areas\"\n  Type = 2\n  Date = 1942 8 15\n  Time = 22 0 0\n  Season = su\n"
         "  Country = 101 1\n  Country = 201 2\n[end]\n"
         "[Landscape]\n  Size = 4000 4000\n  PixelSize = 50\n  BaseHeight = 20\n  Slope = 0 0\n"
         "  StaticsCellSize = 500\n[end]\n"
         "[MCU 500]\n  Type = InfluenceArea\n  Name = \"Field\"\n  Country = 201\n  Position = 500 0 500\n"
         "  Boundary = 0 0\n  Boundary = 1000 0\n  Boundary = 1000 1000\n  Boundary = 0 1000\n[end]\n"
         "[MCU 600]\n  Type = AIPoi\n  Country = 101\n  Position = 300 55.5 700\n  Orientation = 0 90 0\n"
         "  AttractPlanes = true\n  AttackGroundTargets = true\n  Priority = 3\n  Radius = 1500.257\n"
         "  PoiType = 2\n[end]\n"
         "[MCU 700]\n  Type = AnimationOperator\n  Position = 50 30 60\n  Orientation = 0 90 0\n"
         "  Config = \"Animations/crane.chr\"\n  SoundConfig = \"Sounds/crane.cfg\"\n  ConfigIsFile = false\n[end]\n";
    ASSERT_TRUE(startMissionThread(m_World, AREAS_MISSION));
    m_pMission = m_World.getMission();
    ASSERT_NE(m_pMission, nullptr);
    m_World.onThread([&] {
      m_pArea = dynamic_cast<CInfluenceArea*>(m_pMission->findEntityObject(AREA));
      m_pPoi = dynamic_cast<CAIPoi*>(m_pMission->findEntityObject(POI));
    });
    ASSERT_NE(m_pArea, nullptr);
    ASSERT_NE(m_pPoi, nullptr);
  }
  void TearDown() override
  {
    m_World.onThread([&] {
      // m_Planes owns the bodies and, being declared after m_World, is destroyed before it.
      // Without leaving first, the world would still hold pointers to freed bodies.
      for (auto& body : m_Planes)
        m_World.leave(body.get());
    });
    stopMissionThread(m_World);
    CGameObjectFactory::setClassTable(&registerMissionClasses);
  }
  CCountedPlane* addPlane(std::int16_t country, double x, double z, bool alive = true, std::int32_t type = GOT_PLANE)
  {
    // The size is read before the body is added, so the first id is 1024 | 1 = 1025 and the next
    // 1026; they stay distinct for the first 1023 bodies.
    m_Planes.push_back(
      std::make_unique<CCountedPlane>((1 << 10) | std::int32_t(m_Planes.size() + 1), &m_World, type));
    CCountedPlane* plane = m_Planes.back().get();
    plane->m_Position = Vec3d{x, 300, z};
    // Country and life flag are set before the join, in one call on the world thread, so no frame
    // sees a half-prepared body.
    m_World.onThread([&] {
      plane->getAttr().m_CountryID = country;
      plane->setInfoFlags(alive ? BIF_ALIVE : 0);
      m_World.join(plane);
    });
    return plane;
  }
  std::vector<std::uint8_t> counts()
  {
    std::vector<std::uint8_t> found;
    m_World.onThread([&] { found.assign(m_pArea->getCounts(), m_pArea->getCounts() + 5); });
    return found;
  }
  std::size_t events(std::int32_t type)
  {
    std::size_t count = 0;
    m_World.onThread([&] {
      for (const SMissionEvent& event : m_World.m_Events)
        count += event.m_iAType == type ? 1 : 0;
    });
    return count;
  }
  void frames(int count)
  {
    for (int i = 0; i < count; ++i)
      stepHeldFrame(m_World);
  }

  CDataFolderScope m_Folder;
  TOnThreadWorld<CAreaWorld> m_World;
  CGameMission* m_pMission = nullptr;
  CInfluenceArea* m_pArea = nullptr;
  CAIPoi* m_pPoi = nullptr;
  std::vector<std::unique_ptr<CCountedPlane>> m_Planes;
};
} // namespace

TEST_F(AreaMissionTest, TheMissionPlacesTheAreaAndThePointFromTheirObjects)
{
  m_World.onThread([&] {
    EXPECT_EQ(m_pArea->getMissionObjectId(), AREA);
    EXPECT_EQ(m_pArea->getAttr().m_CountryID, 201);
    EXPECT_EQ(m_pPoi->getMissionObjectId(), POI);
    EXPECT_EQ(m_pPoi->getAttr().m_CountryID, 101);
    EXPECT_TRUE(m_pPoi->getAttractPlanes());
    EXPECT_FALSE(m_pPoi->getAttractVehicles());
    EXPECT_TRUE(m_pPoi->getAttackGroundTargets());
    EXPECT_EQ(m_pPoi->getPriority(), 3u);
    // The tolerance leaves room for single precision, whose neighbouring values lie about 0.00012
    // apart at this size.
    EXPECT_NEAR(m_pPoi->getRadius(), 1500.257, 1e-4);
    EXPECT_EQ(m_pPoi->getPoiType(), 2);
    EXPECT_EQ(m_pPoi->getPlacement().m_Matrix[13], 55.5) << "the height given";
    // Element 13 is the height. The mission gives the area y = 0, yet it stands at the landscape's
    // BaseHeight of 20, while the point above keeps its own 55.5.
    EXPECT_EQ(m_pArea->getPlacement().m_Matrix[13], 20.0) << "the ground's";
  });
  EXPECT_EQ(events(MLE_AREA_STATE), 0u) << "an enabled area has nothing to report at placement";

  // The animation operator takes its angles, position, model and sound configuration.
  m_World.onThread([&] {
    auto* animation = dynamic_cast<CAnimationOperator*>(m_pMission->findEntityObject(700));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->getModel(), "Animations/crane.chr");
    EXPECT_EQ(animation->getSoundConfig(), "Sounds/crane.cfg");
    EXPECT_EQ(animation->getRecord().m_bIsFile, 0);
    EXPECT_EQ(animation->getCurrentPosition(), (Vec3d{50, 30, 60}));
    // The mission text gives 90 degrees and the object holds radians, hence half of pi.
    EXPECT_NEAR(animation->getCurrentAngles()[1], 3.14159265 / 2, 1e-6);
    EXPECT_EQ(animation->getVisualImages().at(0).m_FileName, std::string("Animations/crane.mgm"));
  });
}

TEST_F(AreaMissionTest, TheAreaCountsLiveAircraftInsideItOnTheFirstFrameAfterFiveSeconds)
{
  // Two of these five bodies should count, one live aircraft of each side. The others each fail
  // one condition: not alive, a vehicle, and x = 1500 beyond the 1000 m edge.
  addPlane(101, 100, 100);
  addPlane(201, 900, 900);
  addPlane(201, 500, 500, false);
  addPlane(101, 500, 400, true, GOT_VEHICLE);
  addPlane(101, 1500, 500);
  frames(1);
  EXPECT_EQ(events(MLE_AREA_BOUNDARY), 1u);
  // 250 steps of 0.02 s come to just under 5 s: the count waits for the next one.
  frames(249);
  EXPECT_EQ(counts(), std::vector<std::uint8_t>(5, 0));
  frames(1);
  // The index is the side: country 101 adds to place 1 and country 201 to place 2.
  EXPECT_EQ(counts(), (std::vector<std::uint8_t>{0, 1, 1, 0, 0}));
  EXPECT_EQ(events(MLE_AREA_STATE), 1u);
  frames(251);
  EXPECT_EQ(events(MLE_AREA_STATE), 1u) << "unchanged";
  EXPECT_EQ(events(MLE_AREA_BOUNDARY), 1u);

  // The counts go out with the area's state, after the country.
  m_World.onThread([&] {
    CNetPacket packet(SNetPacketHeader{});
    packet.open();
    m_pArea->packNetState(&packet);
    packet.close();
    // Before the counts come the placement, the mission object id (4 bytes), an empty level list
    // (2) and the country (2).
    const std::size_t at = CStaticBody::PLACEMENT_PACKET_SIZE + 4 + 2 + 2;
    ASSERT_GT(std::size_t(packet.size()), at + 5);
    EXPECT_EQ(std::vector<std::uint8_t>(packet.data() + at, packet.data() + at + 5),
              (std::vector<std::uint8_t>{0, 1, 1, 0, 0}));
  });

  // Linked to a mission object of another type, or to none, it keeps its counts for ever.
  addPlane(101, 300, 300);
  // Object 600 exists but is a point of interest; 9999 is in no block of the mission. Each gets
  // 251 frames, enough for a count to fall due.
  for (int other : {POI, 9999})
  {
    m_World.onThread([&] { m_pArea->linkDamageableStatic(other); });
    frames(251);
    EXPECT_EQ(counts(), (std::vector<std::uint8_t>{0, 1, 1, 0, 0})) << other;
  }
  EXPECT_EQ(events(MLE_AREA_STATE), 1u);
}
