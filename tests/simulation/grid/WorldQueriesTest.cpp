// The world's queries, run on the world's own thread against bodies the test places.
#include "WorldBodies.h"
#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/Convex.h"
#include "platform/WinTime.h"
#include "simulation/GridDB.h"
#include "tests/collision/Shapes.h"
#include "tests/interfaces/common/TempDir.h"
#include "tests/support/LoadedWorld.h"
#include "tests/support/OnThreadWorld.h"

#include <OpenThreads/ScopedLock>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using namespace SimulationSystem;
using GridTest::CPlacedBody;

namespace
{
// A world of its own, on a thread of its own, with the net mode of the mission the test loads.
class CQueryWorld : public TOnThreadWorld<TestSupport::TLoadedWorld<CSimulationThread>>
{
public:
  CQueryWorld() : TOnThreadWorld(nullptr, false, true) {}
};

class WorldQueries : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f)); }
  void TearDown() override
  {
    {
      OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
      for (auto& body : m_Bodies)
        m_World.unregisterObject(body.get());
    }
    // Closed while the world's sounds are still there.
    if (m_World.isLoaded())
      m_World.unloadMission();
    m_World.terminate();
  }

  // A body registered with the world and filed in the grid.
  CPlacedBody* place(double x, double z, std::int32_t type = GOT_TRASH)
  {
    m_Bodies.push_back(std::make_unique<CPlacedBody>(0x100 + int(m_Bodies.size()), &m_World, x, z, type));
    CPlacedBody* body = m_Bodies.back().get();
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    m_World.addObject(body, true);
    m_World.getGridDB()->insertBody(body, body->getStateBlock());
    return body;
  }

  CQueryWorld m_World;
  std::vector<std::unique_ptr<CPlacedBody>> m_Bodies;
};
} // namespace

TEST_F(WorldQueries, ASegmentWalksAtMostElevenCellsAndAMarginFromItsSmallerEnd)
{
  // Cells of 500 m: the segment runs from cell 1 to cell 20 in x along z = 250 (cell 0).
  CPlacedBody* edge = place(12 * 500 + 250, 250);
  CPlacedBody* beyond = place(13 * 500 + 250, 250);
  CPlacedBody* before = place(0 * 500 + 250, 250);
  const double start[3] = {750, 0, 250}, end[3] = {10250, 0, 250};
  // The bodies stand on the segment; the one at the cut is the nearest tested.
  m_World.onThread([&] { EXPECT_EQ(m_World.intersectSegment(start, end, nullptr, nullptr, 0x10, -1), edge); });
  EXPECT_EQ(before->m_iRayTests, 1);
  EXPECT_EQ(edge->m_iRayTests, 1);
  EXPECT_EQ(beyond->m_iRayTests, 0);
}

TEST_F(WorldQueries, ABodyInTwoCellsGivesItsNearestHitOnce)
{
  CPlacedBody* near = place(800, 250);
  CPlacedBody* far = place(900, 250);
  // Also filed in the next cell, as a body on a cell edge may be.
  m_World.getGridDB()->add(m_World.getGridDB()->cellIndexAt(1250, 250), near->getId());
  CPlacedBody* excluded = place(600, 250);
  CPlacedBody* masked = place(700, 250);
  masked->setContactMask(0x20);
  const double start[3] = {100, 0, 250}, end[3] = {1400, 0, 250};
  double point[3] = {};
  float normal[3] = {};
  CPhysicsBody* hit = nullptr;
  m_World.onThread([&] { hit = m_World.intersectSegment(start, end, point, normal, 0x10, excluded->getId()); });
  EXPECT_EQ(hit, near);
  EXPECT_EQ(near->m_iRayTests, 2);
  EXPECT_EQ(far->m_iRayTests, 1);
  EXPECT_EQ(excluded->m_iRayTests, 0);
  EXPECT_EQ(masked->m_iRayTests, 0);
  EXPECT_DOUBLE_EQ(point[0], 800.0);
  EXPECT_EQ(normal[1], 1.0f);
  // Without 0x10 or 0x20 the grid is not read.
  m_World.onThread([&] { EXPECT_EQ(m_World.intersectSegment(start, end, nullptr, nullptr, 0x1, -1), nullptr); });
  EXPECT_EQ(near->m_iRayTests, 2);
}

TEST_F(WorldQueries, BodiesInTheCellsAroundAPointAndTheOutsideListOnce)
{
  CPlacedBody* centre = place(1250, 1250);
  CPlacedBody* corner = place(750, 1750);
  place(2750, 1250);
  CPlacedBody* outside = place(-5, 1250);
  CSimulationThread::CBodyList found;
  m_World.onThread([&] { m_World.collectBodiesNear(1300, 1300, found, 0x10); });
  ASSERT_EQ(found.size(), 2);
  EXPECT_TRUE((found[0] == centre && found[1] == corner) || (found[0] == corner && found[1] == centre));
  m_World.onThread([&] { m_World.collectBodiesInCells(0, 2, found, 0x10); });
  // Cells −1 of x stand for the outside list, read once.
  ASSERT_EQ(found.size(), 2);
  EXPECT_EQ(found[0], outside);
  EXPECT_EQ(found[1], corner);
}

TEST_F(WorldQueries, NextTargetOfTheOwnBodyWithRelationMinusOne)
{
  CPlacedBody* own = place(100, 100, GOT_PLANE);
  own->setFlags(0, 1);
  CPlacedBody* bot = place(100, 100, GOT_BOT);
  const std::int32_t bots[] = {GOT_BOT}, planes[] = {GOT_PLANE};
  m_World.onThread([&] {
    // Without children or parent: the own body itself.
    EXPECT_EQ(m_World.findNextTarget(-1, bots, 1, -1, -1.0f, false, nullptr), own);
    EXPECT_EQ(m_World.findNextTarget(-1, planes, 1, -1, -1.0f, false, nullptr), own);
  });
  SAttachSite site{};
  site.m_iId = 1;
  own->insertAttachSite(site);
  ASSERT_TRUE(own->attachChild(bot, 1));
  m_World.onThread([&] {
    EXPECT_EQ(m_World.findNextTarget(-1, bots, 1, -1, -1.0f, false, nullptr), bot);
    // Other types: the own body's parent, else the body.
    EXPECT_EQ(m_World.findNextTargetFrom(nullptr, own->getWorldMatrix().m[3], -1, GOT_PLANE, -1, -1.0f, false), own);
    EXPECT_EQ(m_World.findNextTargetFrom(nullptr, own->getWorldMatrix().m[3], -1, GOT_BOT, -1, -1.0f, false), nullptr);
    EXPECT_EQ(m_World.findViewTarget(-1, 0, -2, -1.0f, false, nullptr), nullptr);
  });
  own->detachChild(bot);
}

// A bomb-sight head on a craft with its sight in use is found only by its key, which the
// bomb-sight class brings: until then none is found.
TEST_F(WorldQueries, BombAimNeedsTheKeyOfItsClass)
{
  CPlacedBody* craft = place(100, 100, GOT_PLANE);
  craft->setFlags(0, 2);
  CPlacedBody* aim = place(100, 100, GOT_BOMBAIM);
  SAttachSite site{};
  site.m_iId = 1;
  craft->insertAttachSite(site);
  ASSERT_TRUE(craft->attachChild(aim, 1));
  m_World.onThread([&] {
    for (int key : {0, 1, 255})
      EXPECT_EQ(m_World.findBombAim(std::uint8_t(key)), nullptr) << key;
  });
  craft->detachChild(aim);
}

TEST_F(WorldQueries, NextTargetWalksOnFromTheStartAndByTypeWraps)
{
  CPlacedBody* a = place(100, 100, GOT_TANK);
  CPlacedBody* b = place(200, 100, GOT_VEHICLE);
  CPlacedBody* c = place(300, 100, GOT_SHIP);
  place(400, 100, GOT_PLANE);
  const double from[3] = {0, 0, 0};
  m_World.onThread([&] {
    EXPECT_EQ(m_World.findViewTarget(-1, GOT_VEHICLE, -2, -1.0f, false, from), a);
    EXPECT_EQ(m_World.findViewTarget(a->getId(), GOT_VEHICLE, -2, -1.0f, false, from), b);
    EXPECT_EQ(m_World.findViewTarget(c->getId(), GOT_VEHICLE, -2, -1.0f, false, from), a);
    EXPECT_EQ(m_World.findViewTarget(-1, GOT_VEHICLE, -2, 150.0f, false, from), a);
    EXPECT_EQ(m_World.findViewTarget(a->getId(), GOT_VEHICLE, -2, 150.0f, false, from), a);
    // Without a mission every body is of coalition 0, the viewer's.
    EXPECT_EQ(m_World.findViewTarget(-1, GOT_VEHICLE, 0, -1.0f, false, from), a);
    EXPECT_EQ(m_World.findViewTarget(-1, GOT_VEHICLE, 1, -1.0f, false, from), nullptr);
    // Relation −1 meets no candidate without an own body.
    EXPECT_EQ(m_World.findViewTarget(-1, GOT_VEHICLE, -1, -1.0f, false, from), nullptr);
    // Sight: 1000 times the 0.5 m radius of a body without a shape.
    EXPECT_EQ(m_World.findViewTarget(-1, GOT_PLANE, -2, -1.0f, true, from), m_Bodies[3].get());

    EXPECT_EQ(m_World.findBodyByType(GOT_VEHICLE, nullptr), b);
    EXPECT_EQ(m_World.findBodyByType(GOT_VEHICLE, b), b);
    EXPECT_EQ(m_World.findBodyByType(GOT_TANK, a), a);
    EXPECT_EQ(m_World.findBodyByType(GOT_BOT, nullptr), nullptr);
    const std::int32_t types[] = {GOT_SHIP};
    EXPECT_EQ(m_World.findNearestBody(nullptr, types, 1, -2, -1.0f, false, c->getWorldMatrix().m[3]), b);
  });
  CPlacedBody* d = place(500, 100, GOT_VEHICLE);
  m_Bodies[3]->moveTo(600, 0);
  m_World.onThread([&] {
    EXPECT_EQ(m_World.findViewTarget(-1, GOT_PLANE, -2, -1.0f, true, from), nullptr);
    EXPECT_EQ(m_World.findBodyByType(GOT_VEHICLE, b), d);
    EXPECT_EQ(m_World.findBodyByType(GOT_VEHICLE, d), b);
  });
}

TEST_F(WorldQueries, BestTargetScoresAngleAndDistance)
{
  CPlacedBody* reference = place(0, 0, GOT_PLANE);
  // Near but facing away; farther and facing the reference; far and side-on.
  CPlacedBody* away = place(100, 0, GOT_PLANE);
  away->face(1, 0, 0);
  CPlacedBody* facing = place(250, 0, GOT_PLANE);
  facing->face(-1, 0, 0);
  CPlacedBody* side = place(0, 400, GOT_PLANE);
  side->face(1, 0, 0);
  for (CPlacedBody* body : {away, facing, side})
    body->setFlags(1, 0);
  // Angles 180, 0, 90; distances 100, 250, 400: the facing one scores highest.
  CPhysicsBody* best = nullptr;
  m_World.onThread([&] { best = m_World.findBestTarget(reference, GOT_PLANE, -2, -1.0f, false); });
  EXPECT_EQ(best, facing);
  m_World.onThread([&] { best = m_World.findBestTarget(reference, GOT_PLANE, -2, 200.0f, false); });
  EXPECT_EQ(best, away);
  // An aircraft without info flag 1 or 8 cannot be selected.
  for (CPlacedBody* body : {away, facing, side})
    body->setFlags(0, 0);
  m_World.onThread([&] { best = m_World.findBestTarget(reference, GOT_PLANE, -2, -1.0f, false); });
  EXPECT_EQ(best, nullptr);

  facing->setFlags(8, 0);
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  m_World.onThread([&] { best = m_World.findTargetNearLine(a, b, reference, nullptr, GOT_PLANE, -2, -1.0f, false); });
  // On the line itself the distance is 0, which does not count.
  EXPECT_EQ(best, nullptr);
  facing->moveTo(250, 3);
  m_World.onThread([&] { best = m_World.findTargetNearLine(a, b, reference, nullptr, GOT_PLANE, -2, -1.0f, false); });
  EXPECT_EQ(best, facing);
}

TEST_F(WorldQueries, VisibilityServicesAndCameras)
{
  CPlacedBody* observer = place(0, 0);
  CPlacedBody* target = place(99, 0);
  CPlacedBody* far = place(5000, 0);
  m_World.onThread([&] {
    EXPECT_EQ(m_World.getTargetVisibility(observer, target, 0.0), 1.0f);
    EXPECT_FALSE(m_World.isSkyOccluded(observer, far, 0.0));
    EXPECT_EQ(m_World.getTargetVisibility(observer, far, 0.0), 1.0f);
    EXPECT_FALSE(m_World.checkMissionType());
    EXPECT_TRUE(m_World.isInsideMapLimits(far));
    EXPECT_EQ(m_World.getLogPartFileName(0), "");
  });
  EXPECT_FLOAT_EQ(m_World.getSightDivisor(), 0.001f);
  EXPECT_EQ(CSimulationThread::getStepTime(), 0.02);
}

// The dedicated server in network mode 1 attaches no cameras: the world and the vehicle stay as they were.
TEST_F(WorldQueries, TheDedicatedServerAttachesNoCameras)
{
  ASSERT_TRUE(m_World.loadEmptyMission(SNM_SERVER));
  CPlacedBody* observer = place(0, 0);
  m_World.onThread([&] {
    ASSERT_TRUE(m_World.isDedicated());
    const std::size_t bodies = m_World.getBodies().size();
    m_World.createAttachedCameras(observer, nullptr);
    EXPECT_EQ(m_World.getBodies().size(), bodies);
    EXPECT_TRUE(observer->getChildren().empty());
  });
}

// A frame takes a shaped root's children into its hit-shape radius, a child listed before its
// root too.
TEST_F(WorldQueries, ThePostStepRadiusTakesInTheChildrenOfAShapedRoot)
{
  CTempDir dir;
  Collision::CConvex prototype;
  const std::string cube = "allobjects = 1\n[object 0]\nname = cube\n" + CollisionTest::cubeLines(1) + "[end]\n";
  Collision::CAnimatedObjectTemplate shapes(nullptr, prototype, dir.write("cube.col", cube));
  Collision::CAnimatedObject childShape(&shapes), rootShape(&shapes);
  CPlacedBody* child = place(0, 0);
  CPlacedBody* root = place(0, 0);
  SAttachSite site{};
  site.m_iId = 1;
  root->insertAttachSite(site);
  ASSERT_TRUE(root->attachChild(child, 1));
  child->setMainShape(&childShape);
  root->setMainShape(&rootShape);
  root->collideEveryStep();
  for (CPlacedBody* body : {child, root})
    body->countStep();
  root->setLocalOffset(100.0, 0.0, 100.0);
  child->setLocalOffset(3.0, 0.0, 0.0);
  const float own = rootShape.getBoundingRadius();
  m_World.onThread([&] { m_World.simulateFrame(0.02f); });
  EXPECT_NEAR(child->getWorldPosition().x, 103.0, 1e-9);
  EXPECT_NEAR(root->getShapeRadius(1), 3.0f + childShape.getBoundingRadius(), 1e-4f);
  EXPECT_GT(root->getShapeRadius(1), own + 1.0f);
  root->detachChild(child);
  child->setMainShape(nullptr);
  root->setMainShape(nullptr);
}

TEST_F(WorldQueries, TheFrameFilesBodiesWithShapesAgainWhenTheyLeaveTheirCell)
{
  CTempDir dir;
  Collision::CConvex prototype;
  const std::string cube = "allobjects = 1\n[object 0]\nname = cube\n" + CollisionTest::cubeLines(1) + "[end]\n";
  Collision::CAnimatedObjectTemplate shapes(nullptr, prototype, dir.write("cube.col", cube));
  Collision::CAnimatedObject shape(&shapes);
  m_Bodies.push_back(std::make_unique<CPlacedBody>(0x900, &m_World, 250, 250));
  CPlacedBody* mover = m_Bodies.back().get();
  mover->setMainShape(&shape);
  CPlacedBody* shapeless = place(250, 250);
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    m_World.addObject(mover, true);
  }
  CGridDB& grid = *m_World.getGridDB();
  int first = grid.cellIndexAt(250, 250), second = grid.cellIndexAt(750, 250);
  // Not before its first step.
  m_World.onThread([&] { m_World.refileBodiesInGrid(); });
  EXPECT_EQ(grid.getCount(first), 1);
  mover->countStep();
  m_World.onThread([&] { m_World.refileBodiesInGrid(); });
  EXPECT_EQ(grid.getCount(first), 2);
  mover->moveTo(400, 250);
  m_World.onThread([&] { m_World.refileBodiesInGrid(); });
  EXPECT_EQ(grid.getCount(first), 2);
  mover->moveTo(750, 250);
  m_World.onThread([&] { m_World.refileBodiesInGrid(); });
  EXPECT_EQ(grid.getCount(first), 1);
  EXPECT_EQ(grid.getCount(second), 1);
  EXPECT_EQ(mover->getStateBlock().m_Cells[0], second);
  // Attached, it leaves the grid.
  SAttachSite site{};
  site.m_iId = 1;
  shapeless->insertAttachSite(site);
  ASSERT_TRUE(shapeless->attachChild(mover, 1));
  m_World.onThread([&] { m_World.refileBodiesInGrid(); });
  EXPECT_EQ(grid.getCount(second), 0);
  EXPECT_EQ(mover->getStateBlock().m_iCellCount, 0);
  shapeless->detachChild(mover);
  mover->setMainShape(nullptr);
}

// The grid refresh files the bodies in the order they joined, never a store, and not one that left.
TEST_F(WorldQueries, TheFrameFilesBodiesInTheirOrderPassingOverStoresAndThoseThatLeft)
{
  CTempDir dir;
  Collision::CConvex prototype;
  const std::string cube = "allobjects = 1\n[object 0]\nname = cube\n" + CollisionTest::cubeLines(1) + "[end]\n";
  Collision::CAnimatedObjectTemplate shapes(nullptr, prototype, dir.write("cube.col", cube));
  Collision::CAnimatedObject shape(&shapes);
  std::vector<CPlacedBody*> joined;
  for (std::int32_t type : {GOT_TRASH, GOT_AMMO, GOT_TRASH, GOT_ROCKET, GOT_TRASH})
  {
    m_Bodies.push_back(std::make_unique<CPlacedBody>(0x900 + int(joined.size()), &m_World, 250, 250, type));
    CPlacedBody* body = m_Bodies.back().get();
    body->setMainShape(&shape);
    body->countStep();
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    m_World.addObject(body, true);
    joined.push_back(body);
  }
  CGridDB& grid = *m_World.getGridDB();
  auto filed = [&](int cell) {
    std::vector<std::int32_t> out;
    std::int32_t gid = 0;
    for (int n = 0; grid.getElement(cell, n, gid); ++n)
      out.push_back(gid);
    return out;
  };
  const int first = grid.cellIndexAt(250, 250), second = grid.cellIndexAt(750, 250);
  m_World.onThread([&] { m_World.refileBodiesInGrid(); });
  EXPECT_EQ(filed(first), (std::vector<std::int32_t>{0x900, 0x902, 0x904}));
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    grid.removeBody(0x902, joined[2]->getStateBlock());
    m_World.unregisterObject(joined[2]);
  }
  for (CPlacedBody* body : joined)
    body->moveTo(750, 250);
  m_World.onThread([&] { m_World.refileBodiesInGrid(); });
  EXPECT_EQ(filed(first), std::vector<std::int32_t>{});
  EXPECT_EQ(filed(second), (std::vector<std::int32_t>{0x900, 0x904}));
  for (CPlacedBody* body : joined)
    body->setMainShape(nullptr);
}
