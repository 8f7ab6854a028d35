/*
 * Exercises the library that loads collision templates once per path and owns the objects made
 * from them. The library is a single instance that outlives each test, so the fixture clears it in
 * TearDown. Faults in files reach the tests through a sink on the global error log, which collects
 * lines into a local vector and must be removed before that vector goes. Outlines are checked with
 * a recorder in place of a real world. Pointers got from the library are not deleted by the tests;
 * they end with releaseObject or clear.
 */
#include "DataFolder.h"
#include "Shapes.h"
#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/AnimationLibrary.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "collision/Outliner.h"
#include "interfaces/core/Error.h"
#include "tests/interfaces/common/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Collision;

namespace
{
// Clears the shared library before the base class restores the working directory. Members are
// destroyed after TearDown, so m_Prototype is still alive while the templates made from it go.
class CLibrary : public CollisionTest::CDataFolderTest
{
protected:
  void TearDown() override
  {
    CAnimationLibrary::instance().clear();
    CDataFolderTest::TearDown();
  }
  CAnimationLibrary& m_Library = CAnimationLibrary::instance();
  CConvex m_Prototype;
};

// Records the outlines it is given.
class CRecordingOutliner : public IOutliner
{
public:
  // The values are copied, so the records do not depend on the caller's arrays after the call.
  void drawLine(const double* from, const double* to, const float* colour) override
  {
    m_Lines.push_back({from[0], from[1], from[2], to[0], to[1], to[2]});
    m_Colours.push_back({colour[0], colour[1], colour[2], colour[3]});
  }
  // Returning true is what lets the box outlines and the contact marks reach drawLine.
  bool isOutlineEnabled() const override { return true; }
  const double* getViewPoint() const override { return m_Eye; }
  double m_Eye[3] = {10.0, 0.0, 0.0};
  std::vector<std::vector<double>> m_Lines;
  std::vector<std::vector<float>> m_Colours;
};
} // namespace

TEST_F(CLibrary, EmptyObjectsAreSetApartAndLaterSlotsMoveDown)
{
  CTempDir dir;
  std::string path = dir.write("three.col", "allobjects = 3\n[object 0]\nname = base\nchildid = 1\nchildid = 2\n" +
                                                CollisionTest::cubeLines(1) +
                                                "[end]\n[object 1]\nname = empty\n[end]\n[object 2]\nname = top\n" +
                                                CollisionTest::boxLines(0, 1, 0, 1, 2, 1) + "[end]\n");
  CAnimatedObjectTemplate* shape = m_Library.getTemplate(nullptr, path, m_Prototype);
  ASSERT_EQ(shape->getNodes().size(), 2u);
  // The node without geometry is counted but takes no slot in getNodes.
  EXPECT_EQ(shape->getEmptyNodeCount(), 1);
  ASSERT_EQ(shape->getRoots().size(), 1u);
  const CConvex* top = shape->findNode("top");
  ASSERT_NE(top, nullptr);
  // "top" was object 2 in the file and moves down to slot 1. The link "childid = 2" must still
  // lead to it, which the parent check confirms.
  EXPECT_EQ(top->getIndex(), 1);
  EXPECT_EQ(top->getParent(), shape->getNodes()[0]);
  EXPECT_EQ(shape->findNode("empty"), nullptr);
  // A second request for the same path returns the same template and does not load it again.
  EXPECT_EQ(m_Library.getTemplate(nullptr, path, m_Prototype), shape);
}

TEST_F(CLibrary, BadLinksAreDroppedWithOneLineEach)
{
  CTempDir dir;
  // Four slots are announced but object 3 is never defined, and object 2 is defined twice.
  std::string text = "allobjects = 4\n[object 0]\nname = a\nchildid = 0\nchildid = 1\nchildid = 3\nchildid = 9\n" +
                     CollisionTest::cubeLines(1) + "[end]\n[object 1]\nname = b\nchildid = 0\nchildid = 2\n" +
                     CollisionTest::cubeLines(1) + "[end]\n[object 2]\nname = c\nchildid = 1\n" +
                     CollisionTest::cubeLines(1) + "[object 2]\nname = again\n[end]\n";
  std::string path = dir.write("loops.col", text);
  std::vector<std::string> lines;
  // The sink holds a reference to the local vector, so it is reset as soon as the load is over.
  CGlobalError::ms_pErr->setSink([&lines](const std::string&, const std::string& line) { lines.push_back(line); });
  CAnimatedObjectTemplate* shape = m_Library.getTemplate(nullptr, path, m_Prototype);
  CGlobalError::ms_pErr->setSink({});
  // Self-link, undefined object 3, a cycle back to 0 and a second parent for 1; 9 is out of range.
  ASSERT_EQ(lines.size(), 4u);
  // Each line has to name the file, or a reader of the log could not tell which one to mend.
  for (const std::string& line : lines)
    EXPECT_NE(line.find(path), std::string::npos) << line;
  EXPECT_NE(lines[0].find("childid 0 of object 0 names the object itself"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("childid 3 of object 0 names no object"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("childid 0 of object 1 closes a cycle"), std::string::npos) << lines[2];
  // This link would close a cycle too, as "c" already hangs under "b"; it is reported as a second
  // parent because "b" already belongs to "a".
  EXPECT_NE(lines[3].find("childid 1 of object 2 gives a second parent"), std::string::npos) << lines[3];
  ASSERT_EQ(shape->getNodes().size(), 3u);
  ASSERT_EQ(shape->getRoots().size(), 1u);
  // Dropping the bad links leaves the sound ones in place: the chain a, b, c with "a" as its one
  // root.
  EXPECT_EQ(shape->findNode("c")->getParent(), shape->findNode("b"));
  // The first definition of an object number wins; the later block with the same number leaves no
  // node.
  EXPECT_EQ(shape->findNode("again"), nullptr);
  CAnimatedObject object(shape);
  object.applyAnimation(Math::Matrix4d::identity());
}

TEST_F(CLibrary, BodiesShareATemplateAndReleaseTheirOwnObjects)
{
  CAnimatedObject* first = m_Library.createAnimatedObject(nullptr, "collision/box.col", m_Prototype);
  CAnimatedObject* second = m_Library.createAnimatedObject(nullptr, "collision/box.col", m_Prototype);
  EXPECT_EQ(first->getTemplate(), second->getTemplate());
  EXPECT_EQ(m_Library.getTemplateCount(), 1);
  EXPECT_EQ(m_Library.getObjectCount(), 2);
  EXPECT_TRUE(m_Library.releaseObject(first));
  // A pointer that was already released, or null, gives false and leaves the count alone, as the
  // count of 1 below shows.
  EXPECT_FALSE(m_Library.releaseObject(first));
  EXPECT_FALSE(m_Library.releaseObject(nullptr));
  second->applyAnimation(Math::Matrix4d::identity());
  // Releasing one body must not disturb the template it shares with the other. The box reaches 0.5
  // from its centre.
  EXPECT_DOUBLE_EQ(second->getInstance(0)->getWorldVertices()[7].x, 0.5);
  EXPECT_EQ(m_Library.getObjectCount(), 1);
  // Clearing drops the remaining object as well as the template, so "second" must not be used from
  // here on.
  m_Library.clear();
  EXPECT_EQ(m_Library.getTemplateCount(), 0);
  EXPECT_EQ(m_Library.getObjectCount(), 0);
}

TEST_F(CLibrary, MissingFileGivesNoObjectAndOneLine)
{
  std::vector<std::string> lines;
  CGlobalError::ms_pErr->setSink([&lines](const std::string&, const std::string& line) { lines.push_back(line); });
  for (int i = 0; i < 3; ++i)
  {
    // Six requests fail in this loop, yet one line is logged: the library remembers that the path
    // was not found.
    EXPECT_EQ(m_Library.createAnimatedObject(nullptr, "collision/nothing.col", m_Prototype), nullptr);
    EXPECT_EQ(m_Library.getTemplate(nullptr, "collision/nothing.col", m_Prototype), nullptr);
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Collision object file not found: collision/nothing.col");
  EXPECT_EQ(m_Library.getTemplateCount(), 0);
  EXPECT_EQ(m_Library.getObjectCount(), 0);
  // A cleared library looks again.
  m_Library.clear();
  // clear also drops the memory of missing files, so this request logs the second line.
  EXPECT_EQ(m_Library.getTemplate(nullptr, "collision/nothing.col", m_Prototype), nullptr);
  CGlobalError::ms_pErr->setSink({});
  EXPECT_EQ(lines.size(), 2u);
}

TEST_F(CLibrary, BrokenFilesAreReportedOnceAndRefusedWithoutAUsablePart)
{
  const std::string cube = CollisionTest::cubeLines(1);
  // The cube's text lists its vertices before its faces. Cutting it at the first "face" lets the
  // cases below reorder or replace either half.
  const std::string vertices = cube.substr(0, cube.find("face"));
  const std::string faces = cube.substr(cube.find("face"));
  // The fault is the end of the expected log line, after the path; refused tells whether the
  // library returns null in place of an object.
  struct SCase
  {
    const char* name;
    std::string text;
    bool refused;
    std::string fault;
  };
  // One line reports the first fault found, so face 1 is not mentioned when face 0 is already bad.
  // A bad index costs a file its use only when no usable face is left: the cube with an extra face
  // 12 is kept. A coordinate that is NaN or beyond 1e6 refuses the whole file, even with a sound
  // part beside it. The three points of "line" are collinear, so both of its triangles have zero
  // area.
  const SCase cases[] = {
      {"empty", "", true, "no objects; no usable part, refused"},
      {"garbage", "\x01\x7f]]] [[[ == ?\n<html>\n", true, "no objects; no usable part, refused"},
      {"objects without vertices", "allobjects = 1\n[object 0]\nname = box\n[end]\n", true,
       "no faces; no usable part, refused"},
      {"faces before vertices", "allobjects = 1\n[object 0]\nname = box\n" + faces + vertices + "[end]\n", true,
       "object \"box\": face 0 names vertex 0, not among the 0 read before it; no usable part, refused"},
      {"every index out of range",
       "allobjects = 1\n[object 0]\nname = box\n" + vertices + "face = 0 8 9 10\nface = 1 0 -1 12\n[end]\n", true,
       "object \"box\": face 0 names vertex 8, not among the 8 read before it; no usable part, refused"},
      {"one index out of range", "allobjects = 1\n[object 0]\nname = box\n" + cube + "face = 12 0 1 99\n[end]\n",
       false, "object \"box\": face 12 names vertex 99, not among the 8 read before it"},
      {"a NaN vertex", "allobjects = 1\n[object 0]\nname = box\n" + cube + "vertex = 3 nan 0 0\n[end]\n", true,
       "object \"box\": vertex 3 is not a number within 1e6; refused"},
      {"a huge vertex", "allobjects = 1\n[object 0]\nname = box\n" + cube + "vertex = 5 0 3e6 0\n[end]\n", true,
       "object \"box\": vertex 5 is not a number within 1e6; refused"},
      {"a huge part beside a sound one",
       "allobjects = 2\n[object 0]\nname = box\n" + cube + "[end]\n[object 1]\nname = far\n" + cube +
           "vertex = 0 1e39 0 0\n[end]\n",
       true, "object \"far\": vertex 0 is not a number within 1e6; refused"},
      {"faces without area",
       "allobjects = 1\n[object 0]\nname = line\nvertex = 0 0 0 0\nvertex = 1 1 0 0\nvertex = 2 2 0 0\n"
       "face = 0 0 1 2\nface = 1 2 1 0\n[end]\n",
       true, "only faces without area; no usable part, refused"},
  };
  CTempDir dir;
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Each case gets its own file name, since the library remembers results by path.
    const std::string path = dir.write(std::string(c.name) + ".col", c.text);
    std::vector<std::string> lines;
    CGlobalError::ms_pErr->setSink([&lines](const std::string&, const std::string& line) { lines.push_back(line); });
    // The file is asked for twice: the second request must give the same outcome without a second
    // line.
    CAnimatedObject* first = m_Library.createAnimatedObject(nullptr, path, m_Prototype);
    CAnimatedObject* second = m_Library.createAnimatedObject(nullptr, path, m_Prototype);
    CGlobalError::ms_pErr->setSink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Broken collision object file " + path + ": " + c.fault);
    EXPECT_EQ(first == nullptr, c.refused);
    EXPECT_EQ(second == nullptr, c.refused);
    if (c.refused)
      continue;
    // What is kept collides.
    second->applyAnimation(Math::Matrix4d::identity());
    const CConvexInstance& box = *second->getInstance(0);
    // The segment enters the unit cube at x = -0.5 and leaves at 0.5, hence 2. With y = 0.1 and z
    // = 0.2 it misses the diagonals where two triangles meet.
    EXPECT_EQ(box.intersectSegment({-2, 0.1, 0.2}, {2, 0.1, 0.2}, nullptr, nullptr, 2, 0), 2);
    EXPECT_EQ(second->getInstanceCount(), 1);
  }
}

TEST_F(CLibrary, KeyframeAnimationsAreCached)
{
  CAnimatedObject* door = m_Library.createAnimatedObject(nullptr, "collision/door.col", m_Prototype);
  CAnimatedObjectTemplate* shape = m_Library.getTemplate(nullptr, "collision/door.col", m_Prototype);
  const CAnimation* open = shape->getAnimation(CAnimatedObjectTemplate::animationKey("open"));
  EXPECT_EQ(shape->getAnimation(CAnimatedObjectTemplate::animationKey("open")), open);
  // An unknown key falls back to the default animation and not to null, so callers always get one
  // to play.
  EXPECT_EQ(shape->getAnimation(12345u), &shape->getDefaultAnimation());
  EXPECT_EQ(shape->getAnimation(0x84222325u), &shape->getDefaultAnimation());
  door->setAnimation(open);
  // Null takes the keyframe animation off again, and the instance goes back to its node's own
  // animation.
  door->setAnimation(nullptr);
  const CConvexInstance& leaf = *door->getInstance(shape->findNode("leaf")->getIndex());
  EXPECT_EQ(leaf.getNodeAnimation(), shape->findNode("leaf")->getNodeAnimation());
}

TEST_F(CLibrary, OutlinesFaceTheViewPointInThePalette)
{
  CRecordingOutliner outliner;
  CAnimatedObject* box = m_Library.createAnimatedObject(&outliner, "collision/box.col", m_Prototype);
  box->applyAnimation(Math::Matrix4d::identity());
  // With no colour given, each node takes one from the palette.
  box->drawDebugShapes(nullptr);
  // Seen from straight ahead on +X only the +X face turns to the eye: its 4 edges.
  EXPECT_EQ(outliner.m_Lines.size(), 4u);
  // The +X face lies in the plane x = 0.5, so its edges all start there.
  for (const auto& line : outliner.m_Lines)
    EXPECT_EQ(line[0], 0.5);
  // From (10, 10, 0) the +Y face turns to the eye as well; the eye's z of 0 keeps both Z faces
  // hidden. 4 + 4 - 1 = 7.
  outliner.m_Eye[1] = 10.0;
  outliner.m_Lines.clear();
  box->drawDebugShapes(nullptr);
  EXPECT_EQ(outliner.m_Lines.size(), 7u); // the +X and +Y faces share one edge
  outliner.m_Colours.clear();
  box->drawDebugShapes(nullptr);
  const float palette[8][4] = {{1, 0, 0, 1},       {0, 1, 0, 1}, {0.25f, 0.25f, 1, 1}, {1, 1, 0, 1},
                               {1, 0, 1, 1},       {0, 1, 1, 1}, {1, 0.5f, 0.5f, 1},  {0.5f, 1, 0.5f, 1}};
  // The low three bits of the name key give an index from 0 to 7, so a node keeps its colour from
  // one drawing to the next.
  const float* expected = palette[box->getInstance(0)->getNode()->getNameKey() & 7];
  EXPECT_EQ(outliner.m_Colours[0], std::vector<float>(expected, expected + 4));
  const float white[4] = {1, 1, 1, 1};
  outliner.m_Colours.clear();
  // A colour passed in replaces the palette.
  box->drawDebugShapes(white);
  EXPECT_EQ(outliner.m_Colours[0], std::vector<float>(white, white + 4));

  // A contact is drawn in magenta while outlines are on.
  CAnimatedObject* other = m_Library.createAnimatedObject(&outliner, "collision/box.col", m_Prototype);
  Math::Matrix4d apart = Math::Matrix4d::identity();
  // Two boxes 0.5 deep on each side of their centres leave a gap of 1.03 - 1 = 0.03, which still
  // counts as one contact.
  apart.m[3][0] = 1.03;
  other->applyAnimation(apart);
  outliner.m_Colours.clear();
  Math::Vector3d point;
  Math::Vector3f normal;
  float depth;
  const CConvexInstance& a = *box->getInstance(0);
  ASSERT_EQ(a.getNode()->collide(a, *other->getInstance(0), point, normal, depth), 1);
  // The contact is drawn during collide itself, with no call to drawDebugShapes, so the newest
  // colour is the mark's.
  EXPECT_EQ(outliner.m_Colours.back(), (std::vector<float>{1, 0, 1, 1}));
}

TEST_F(CLibrary, ATemplateForgetsAGoneOutlinerAndTheNextWorldTakesItOver)
{
  CTempDir dir;
  std::string path = dir.write("cube.col", "allobjects = 1\n[object 0]\nname = cube\n" + CollisionTest::cubeLines(1) +
                                               "[end]\n");
  CRecordingOutliner first, second, third;
  CAnimatedObjectTemplate* shape = m_Library.getTemplate(&first, path, m_Prototype);
  ASSERT_NE(shape, nullptr);
  // The first world to load a template stays its outliner; a later request does not replace it.
  EXPECT_EQ(m_Library.getTemplate(&second, path, m_Prototype)->getOutliner(), &first);

  // Forgetting an outliner the template does not use changes nothing.
  m_Library.forgetOutliner(&second);
  EXPECT_EQ(shape->getOutliner(), &first);
  // The template outlives the world, so its pointer is turned to the shared empty outliner and
  // does not dangle.
  m_Library.forgetOutliner(&first);
  EXPECT_EQ(shape->getOutliner(), &CEmptyOutliner::instance());
  EXPECT_EQ(m_Library.getTemplate(nullptr, path, m_Prototype)->getOutliner(), &CEmptyOutliner::instance());
  // Only a template left on the empty outliner takes a new one: second gets it, and third comes
  // too late.
  EXPECT_EQ(m_Library.getTemplate(&second, path, m_Prototype)->getOutliner(), &second);
  EXPECT_EQ(m_Library.getTemplate(&third, path, m_Prototype)->getOutliner(), &second);
}
