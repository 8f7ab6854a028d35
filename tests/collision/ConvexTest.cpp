/*
 * Checks what a collision node derives from its text block: normals, areas, edges, planes, bounds
 * and name key, and what it makes of malformed lines. Most tests pass text through an SBlock
 * straight to a CConvex constructor and read the results back, with no file or template between.
 * The baking test links its nodes by hand first, because bakeFrame works down from a parent. The
 * last test takes the longer path, from a file through a template to a live object, over a small
 * world whose ground comes from a mission written to a temporary folder.
 */
#include "Shapes.h"
#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "collision/Outliner.h"
#include "interfaces/mission/MissionManager.h"
#include "tests/interfaces/common/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Collision;
using CollisionTest::SBlock;
using CollisionTest::placedAt;
using Math::Vector3d;
using Math::Vector3f;

namespace
{
void expectNear(const Vector3f& v, float x, float y, float z, float tolerance = 1e-5f)
{
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}
} // namespace

TEST(Convex, UnitBoxDerivesNormalsEdgesPlanesAndBounds)
{
  // The unit box sits off the origin, from (1, 2, 3) to (2, 3, 4), so that a centre left at zero
  // would show.
  SBlock block("name = box\n" + CollisionTest::boxLines(1, 2, 3, 2, 3, 4));
  CConvex box(nullptr, block.get());
  ASSERT_EQ(box.getVertices().size(), 8u);
  ASSERT_EQ(box.getFaces().size(), 12u);
  Vector3f centre{1.5f, 2.5f, 3.5f};
  for (const SConvexFace& face : box.getFaces())
  {
    EXPECT_NEAR(Math::vectorLength3f(face.m_Normal), 1.0f, 1e-6f);
    // Outward: the normal points away from the centre.
    EXPECT_GT(Math::dot(face.m_Normal, box.getVertices()[std::size_t(face.m_A)] - centre), 0.0f);
    EXPECT_FLOAT_EQ(face.m_fArea, 0.5f);
  }
  // Two triangles on each of 6 sides: 12 × 0.5 = 6.
  EXPECT_FLOAT_EQ(box.getSurfaceArea(), 6.0f);
  // The face diagonals lie between coplanar triangles and are dropped.
  ASSERT_EQ(box.getEdges().size(), 12u);
  // 12 triangles have 36 sides, shared in pairs, which makes 18 edges; without the 6 diagonals 12
  // remain.
  for (const SConvexEdge& edge : box.getEdges())
  {
    // The lower vertex index comes first, so an edge reached from either of its two faces has a
    // single form.
    EXPECT_LT(edge.m_Low, edge.m_High);
    // The box is closed, so no edge may be left with one face and a negative second index.
    EXPECT_GE(edge.m_Face2, 0);
    EXPECT_NEAR(Math::vectorLength3f(edge.m_Normal), 1.0f, 1e-6f);
    EXPECT_GT(Math::dot(edge.m_Normal, box.getVertices()[std::size_t(edge.m_Low)] - centre), 0.0f);
  }
  EXPECT_EQ(box.getDistinctPlanes().size(), 6u);
  expectNear(box.getCentre(), 1.5f, 2.5f, 3.5f);
  expectNear(box.getObjectCentre(), 1.5f, 2.5f, 3.5f);
  EXPECT_NEAR(box.getRadius(), std::sqrt(3.0f) / 2, 1e-6f);
  EXPECT_EQ(box.getName(), "box");
}

TEST(Convex, MalformedLines)
{
  struct SCase
  {
    const char* name;
    const char* text;
    std::size_t vertices;
    std::size_t faces;
    int a, b, c; // indices of the last face
  };
  // Indices are checked against the vertices read so far. In the first case face 1 keeps its 3,
  // and 9 and -1 both fall back to it, giving 3 3 3. In the last case no vertex is known yet, so 0
  // 1 2 becomes 0 0 0. Lines that are too short, or whose own index is negative or too large, add
  // nothing.
  const SCase cases[] = {
      {"face naming vertex 9 of 8",
       "vertex = 0 0 0 0\nvertex = 1 1 0 0\nvertex = 2 0 1 0\nvertex = 3 0 0 1\nvertex = 4 1 1 0\n"
       "vertex = 5 1 0 1\nvertex = 6 0 1 1\nvertex = 7 1 1 1\nface = 0 9 2 9\nface = 1 3 9 -1\n",
       8, 2, 3, 3, 3},
      {"vertex 20 first", "vertex = 20 1 2 3\nface = 0 20 0 19\n", 21, 1, 20, 0, 19},
      {"short lines and negative indices", "vertex = 0 1 2\nvertex = -1 0 0 0\nface = -2 0 0 0\n", 0, 0, 0, 0, 0},
      {"indices past 32767", "vertex = 40000 1 2 3\nvertex = 0 0 0 0\nface = 70000 0 0 0\n", 1, 0, 0, 0, 0},
      {"face before its vertices", "face = 0 0 1 2\nvertex = 0 0 0 0\n", 1, 1, 0, 0, 0},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    SBlock block(c.text);
    CConvex node(nullptr, block.get());
    EXPECT_EQ(node.getVertices().size(), c.vertices);
    ASSERT_EQ(node.getFaces().size(), c.faces);
    // back() must not be called on an empty vector, and two of the cases keep no face.
    if (c.faces)
    {
      const SConvexFace& last = node.getFaces().back();
      EXPECT_EQ(last.m_A, c.a);
      EXPECT_EQ(last.m_B, c.b);
      EXPECT_EQ(last.m_C, c.c);
    }
  }
  // The first face of the first case: a bad first index becomes 0, a bad later one the first.
  SBlock block(cases[0].text);
  CConvex node(nullptr, block.get());
  EXPECT_EQ(node.getFaces()[0].m_A, 0);
  EXPECT_EQ(node.getFaces()[0].m_B, 2);
  EXPECT_EQ(node.getFaces()[0].m_C, 0);

  SBlock twenty("vertex = 20 1 2 3\n");
  CConvex gap(nullptr, twenty.get());
  // Naming vertex 20 grows the array to 21 entries; the skipped ones, 0 to 19, are zero.
  EXPECT_EQ(gap.getVertices()[19].x, 0.0f);
  EXPECT_EQ(gap.getVertices()[20].z, 3.0f);
}

TEST(Convex, NodeWithoutVerticesTakesItsPivot)
{
  SBlock block("pivot = 4 5 6\n");
  CConvex node(nullptr, block.get());
  expectNear(node.getCentre(), 4, 5, 6);
  EXPECT_EQ(node.getRadius(), 0.0f);
  EXPECT_FALSE(node.hasFaces());

  CConvex empty;
  EXPECT_TRUE(empty.getFrameMatrix() == Math::Matrix4f::identity());
  // A node that was never named holds the FNV-1a 64-bit start value, which is the hash of no
  // bytes.
  EXPECT_EQ(empty.getNameKey(), 0xcbf29ce484222325ull);
  EXPECT_EQ(empty.getIndex(), -1);
}

TEST(Convex, NameKeyIsFnv1a64)
{
  SBlock block("name = a\n");
  CConvex node(nullptr, block.get());
  EXPECT_EQ(node.getNameKey(), 0xaf63dc4c8601ec8cull);
}

TEST(Convex, BakingMovesGeometryIntoTheNodeFrame)
{
  SBlock parentBlock("pivot = 0 10 0\n" + CollisionTest::cubeLines(2));
  SBlock childBlock("ax = 0 0 -1\naz = 1 0 0\n" + CollisionTest::boxLines(0, 11, 0, 1, 12, 1));
  SBlock plainBlock(CollisionTest::boxLines(0, 11, 0, 1, 12, 1));
  CConvex parent(nullptr, parentBlock.get());
  CConvex child(nullptr, plainBlock.get());
  CConvex turned(nullptr, childBlock.get());
  EXPECT_EQ(parent.addChild(&child), 1);
  EXPECT_EQ(parent.addChild(&turned), 2);
  EXPECT_EQ(child.getParent(), &parent);

  // One call on the parent bakes the children as well, so they must be linked before it.
  parent.bakeFrame(Math::Matrix4f::identity());
  // Identity frame under a parent translated by (0, 10, 0): everything moves by (0, −10, 0).
  expectNear(child.getVertices()[0], 0, 1, 0);
  expectNear(child.getVertices()[7], 1, 2, 1);
  expectNear(child.getCentre(), 0.5f, 1.5f, 0.5f);
  // The object centre stays in the coordinates of the file, at y = 11.5, while getCentre follows
  // the baked vertices to 1.5.
  expectNear(child.getObjectCentre(), 0.5f, 11.5f, 0.5f);
  expectNear(parent.getVertices()[0], -1, -11, -1);
  // A turned frame turns the normals too: the +X face of the object faces the node's +Z.
  Math::Matrix4f chain;
  turned.calcTransform(chain);
  // Row 0 holds the node's own X axis, from its ax line; row 3 holds the translation, here
  // inherited from the parent's pivot.
  EXPECT_EQ(chain.m[0][2], -1.0f);
  EXPECT_EQ(chain.m[3][1], 10.0f);
  // The baked normal holds the components along the node's axes: (1, 0, 0) gives 0 along ax = (0,
  // 0, -1) and 1 along az = (1, 0, 0).
  expectNear(turned.getFaces()[2].m_Normal, 0, 0, 1);
}

namespace
{
// A world on a mission whose ground rises by 1 m per 4 m of X from 2 m at x = 0.
class CSlopeWorld : public IOutliner, public ITerrainWorld
{
public:
  // Ground height is 2 + 0.25 x, from BaseHeight and Slope. The result of opening is kept in
  // m_bOpen, since a constructor cannot use ASSERT; the test must check it before relying on the
  // ground.
  explicit CSlopeWorld(const CTempDir& dir)
  {
    std::string path = dir.write("slope.mission", "[Options]\n  Type = 0\n  Date = 1942 8 15\n  Time = 12 0 0\n"
                                                  "  Country = 101 1\n[end]\n[Landscape]\n  Size = 1000 1000\n"
                                                  "  PixelSize = 50\n  BaseHeight = 2\n  Slope = 0.25 0\n[end]\n");
    m_bOpen = m_Manager.openMission(path.c_str());
  }
  void drawLine(const double*, const double*, const float*) override {}
  bool isOutlineEnabled() const override { return false; }
  const double* getViewPoint() const override { return m_Eye; }
  MissionManagerSpace::MissionManager* getMissionManager() const override { return &m_Manager; }
  double m_Eye[3] = {0, 0, 0};
  // Mutable because the const getMissionManager hands out a pointer through which the mission can
  // be changed.
  mutable MissionManagerSpace::MissionManager m_Manager;
  bool m_bOpen = false;
};
} // namespace

TEST(Convex, GroundRootsStandOnTheSlope)
{
  CTempDir dir;
  std::string path = dir.write("tile.col", "allobjects = 2\n[object 0]\nname = tile\nchildid = 1\n" +
                                               CollisionTest::boxLines(-5, -1, -5, 5, 0, 5) +
                                               "[end]\n[object 1]\nname = post\npivot = 1 0 0\n" +
                                               CollisionTest::boxLines(0, 0, 0, 1, 3, 1) + "[end]\n");
  CSlopeWorld world(dir);
  ASSERT_TRUE(world.m_bOpen);
  CGMeshConvex meshPrototype;
  CAnimatedObjectTemplate mesh(&world, meshPrototype, path);
  ASSERT_EQ(mesh.getNodes().size(), 2u);
  CAnimatedObject object(&mesh);

  // The flag is static and so shared by all CGMeshConvex nodes; it is cleared right after the one
  // placement that needs it.
  CGMeshConvex::terrainAlignment = true;
  object.applyAnimation(placedAt(4, 0, 3));
  CGMeshConvex::terrainAlignment = false;
  const Math::Matrix4d& w = object.getInstance(0)->getMatrix();
  // A surface rising 0.25 per metre of X has its normal along (-0.25, 1, 0). Row 1 of the root's
  // matrix, its up axis, must match it.
  Vector3f n = Math::normalizedVector3f({-0.25f, 1.0f, 0.0f});
  EXPECT_NEAR(w.m[1][0], n.x, 1e-5);
  EXPECT_NEAR(w.m[1][1], n.y, 1e-5);
  EXPECT_NEAR(w.m[1][2], n.z, 1e-5);
  EXPECT_NEAR(w.m[3][0], 4.0, 1e-9);
  EXPECT_NEAR(w.m[3][1], 3.0, 1e-5); // the ground height at x = 4
  EXPECT_NEAR(w.m[3][2], 3.0, 1e-9);
  // A child is placed under its root as usual.
  const Math::Matrix4d& post = object.getInstance(1)->getMatrix();
  // The post's pivot lies 1 m along the root's X axis. That axis, tilted with the slope, is (n.y,
  // -n.x, 0), so the post stands about 0.24 m above the root's 3.0.
  EXPECT_NEAR(post.m[3][1], 3.0 - n.x, 1e-5);

  // Without alignment the root keeps its axes; blocks take only the height.
  object.applyAnimation(placedAt(8, 100, 10));
  EXPECT_EQ(object.getInstance(0)->getMatrix().m[1][1], 1.0);
  // The given height of 100 is replaced by the ground at x = 8: 2 + 0.25 × 8 = 4.
  EXPECT_NEAR(object.getInstance(0)->getMatrix().m[3][1], 4.0, 1e-5);

  CBlockConvex blockPrototype;
  CAnimatedObjectTemplate block(&world, blockPrototype, path);
  CAnimatedObject house(&block);
  house.applyAnimation(placedAt(40, 50, 10));
  // 2 + 0.25 × 40 = 12, in place of the given 50.
  EXPECT_NEAR(house.getInstance(0)->getMatrix().m[3][1], 12.0, 1e-5);

  // Without a loaded mission there is no ground to stand on.
  world.m_Manager.clearMission();
  house.applyAnimation(placedAt(40, 50, 10));
  EXPECT_EQ(house.getInstance(0)->getMatrix().m[3][1], 50.0);

  // Shapes loaded without the world's outliner are not put on the ground.
  CAnimatedObjectTemplate loose(nullptr, blockPrototype, path);
  CAnimatedObject stone(&loose);
  stone.applyAnimation(placedAt(40, 50, 10));
  EXPECT_EQ(stone.getInstance(0)->getMatrix().m[3][1], 50.0);
}
