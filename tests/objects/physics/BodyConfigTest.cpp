// A body read from its configuration text in a test world on a temporary data tree.
#include "collision/AnimatedObject.h"
#include "collision/AnimationLibrary.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/net/NetIndex.h"
#include "objects/CommandMonitor.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/PhysicsBody.h"
#include "platform/CrtRandom.h"
#include "platform/MessageBox.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"
#include "tests/platform/CrtSeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace SimulationSystem;
namespace fs = std::filesystem;

namespace
{
// The class behind "class_name = CBody" in the test texts. It opens the inherited m_KfGroup to the
// checks.
class CConfigBody : public CPhysicsBody
{
public:
  CConfigBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysicsBody(gid, typeId, world, GOT_PLANE)
  {
  }
  std::int32_t getKfGroup() const { return m_KfGroup; }
};

class CTestMonitor : public CCommandMonitor
{
public:
  CTestMonitor(std::int32_t gid, IObjectWorld* world) : CCommandMonitor(gid, world, GOT_GROUP) {}
};

// A simulated object that is no physics body, so an attach block can create it but cannot hang it
// on a parent.
class CPlainObject : public CSimulated
{
public:
  CPlainObject(std::int32_t gid, IObjectWorld* world) : CSimulated(gid, world, GOT_GROUP) {}
};

// Lets a test change the season between two creations in the same loaded mission.
class CWorld : public CSimulationThread
{
public:
  CWorld() : CSimulationThread(nullptr, false, true) {}
  const char* getSeason() const override { return m_Season.c_str(); }
  std::string m_Season = "su";
};

// A constant source keeps random draws repeatable; 16384 is just over half of 32767.
int fixedRand()
{
  return 16384;
}

// A test writes its texts first, then calls start(), then make(): the factory catalogues the
// folder during start(), and a text written later cannot be created. The working directory,
// configuration pool, random source and net index belong to the whole process, so SetUp replaces
// them and TearDown restores or clears them.
class BodyConfigTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Old = fs::current_path();
    // The process id keeps test processes running at the same time out of each other's trees.
    m_Root = fs::temp_directory_path() / ("kalvex_bodyconfig_" + std::to_string(::getpid()));
    fs::remove_all(m_Root);
    fs::create_directories(m_Root / "LuaScripts/WorldObjects");
    fs::create_directories(m_Root / "collision");
    // KALVEX_SOURCE_DIR must be set in the environment, because a path cannot be built from the
    // null that getenv gives otherwise.
    fs::copy_file(fs::path(std::getenv("KALVEX_SOURCE_DIR")) / "data/collision/box.col", m_Root / "collision/box.col");
    write("Child.txt", "class_name = CBody\n");
    write("Monitor.txt", "class_name = CTestMonitor\n");
    write("Plain.txt", "class_name = CPlain\n");
    // Object and model paths in the texts are relative, so they resolve only while the temporary
    // root is the working directory.
    fs::current_path(m_Root);
    // File names such as Body0.txt come back in every test, so texts pooled under the same name
    // must not survive from an earlier one.
    CCFGPool::inst()->free();
    crtSetRandSource(&fixedRand);
    m_OldIndex = CGNetIndex::sm_p->get();
    CGNetIndex::sm_p->set(2);
  }

  // The mission's factory catalogues the files written so far.
  void start()
  {
    // The factory comes from the loaded mission, so the creators can be registered only after this
    // succeeds. The names given to them must match the class_name lines in the texts.
    ASSERT_TRUE(m_World.loadFlatMission());
    m_Factory = m_World.getFactory();
    m_Factory->registerCreator("CBody", new CNetCreator<CConfigBody>);
    m_Factory->registerCreator("CTestMonitor", new CSimCreator<CTestMonitor>);
    m_Factory->registerCreator("CPlain", new CSimCreator<CPlainObject>);
  }
  void TearDown() override
  {
    // The mission goes first, while its data tree and the test settings still stand; the factory
    // pointer is dropped with it. The working directory must be restored before the tree is
    // deleted, or the process would be left standing in a removed folder.
    m_World.unloadMission();
    m_Factory = nullptr;
    Collision::CAnimationLibrary::instance().clear();
    crtSetRandSource(nullptr);
    CGNetIndex::sm_p->set(m_OldIndex);
    CCFGPool::inst()->free();
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }

  void write(const std::string& name, const std::string& text)
  {
    // The stream is a temporary, so the text is flushed and closed when the statement ends and can
    // be read at once.
    std::ofstream(m_Root / "LuaScripts/WorldObjects" / name) << text;
  }

  // The path of a body configuration text, written now.
  std::string body(const std::string& text)
  {
    // The counter gives each text its own file, so several configurations can be prepared before
    // start().
    const std::string name = "Body" + std::to_string(m_iFiles++) + ".txt";
    write(name, "class_name = CBody\n" + text);
    return "LuaScripts/WorldObjects/" + name;
  }
  // A body made from its configuration, registered in the world.
  CConfigBody* make(const std::string& path, const SObjectAttr& attr = {})
  {
    // The collision phase draws from the world's generator: 16384 for each body.
    m_World.getCrtRandom().seed(PlatformTest::seedGiving(16384));
    // Null means that nothing was created or that the object is not a CConfigBody; callers check
    // before use where that can happen.
    return dynamic_cast<CConfigBody*>(m_World.createObject(path.c_str(), 0, &attr));
  }

  fs::path m_Old;
  fs::path m_Root;
  short m_OldIndex = -1;
  int m_iFiles = 0;
  TestSupport::TLoadedWorld<CWorld> m_World;
  // The loaded mission's.
  CGameObjectFactory* m_Factory = nullptr;
};
} // namespace

TEST_F(BodyConfigTest, BodyStandsWithItsShapesImagesSitesChildrenAndMonitor)
{
  SObjectAttr attr;
  // Both values differ from the defaults, which lets the checks below tell inherited attributes
  // from untouched ones: the children take 201 and 7, the monitor keeps 0 and -1.
  attr.m_CountryID = 201;
  attr.m_BelongsToID = 7;
  // Several lines are there to be turned down: image 1 comes twice and the first one stays, image
  // 4 lacks its number and is dropped, and IA_UNKNOWN adds no bit.
  const std::string path = body("collisionbody = collision/box.col\n"
                           "hitbody = collision/box.col\n"
                           "sendrate = 10 3\n"
                           "visualimage = 1 models/hull.epl 3\n"
                           "visualimage = 2 models/GUNS.EPL 260 true\n"
                           "visualimage = 3 models/wheel.eplx 5 false\n"
                           "visualimage = 1 models/again.epl 9\n"
                           "visualimage = 4 models/short.epl\n"
                           "imageattr = 0x10003\n"
                           "imageattrs = IA_NOMINZ IA_SLOW_DECALS IA_UNKNOWN\n"
                           "commandmonitor = LuaScripts/WorldObjects/Monitor.txt\n"
                           "[attach 1]\nposition = 1 2 3\nobject = LuaScripts/WorldObjects/Child.txt\n[end]\n"
                           "[attach 2]\nrotation = 90 0 0\nposition = 0 0 -4\n"
                           "object = LuaScripts/WorldObjects/Child.txt\n[end]\n"
                           "[attach 2]\nposition = 9 9 9\nobject = LuaScripts/WorldObjects/Child.txt\n[end]\n"
                           "[attach 3]\nobject = LuaScripts/WorldObjects/Plain.txt\n[end]\n");
  start();
  CConfigBody* body = make(path, attr);
  ASSERT_NE(body, nullptr);
  ASSERT_TRUE(body->isInitialised());
  ASSERT_NE(body->getMainShape(), nullptr);
  ASSERT_NE(body->getHitShape(), nullptr);
  EXPECT_DOUBLE_EQ(body->getMainShape()->getBoundingRadius(), body->getHitShape()->getBoundingRadius());
  EXPECT_EQ(body->getSendPeriod(), 10);
  EXPECT_EQ(body->getSendPeriodNow(), 10);
  // The 3 asked for in the second number is raised to 5.
  EXPECT_EQ(body->getAttachedSendPeriod(), 5);
  // 0x10003 keeps only its low sixteen bits, 0x0003. The names then add 0x0008 for IA_NOMINZ and
  // 0x8000 for IA_SLOW_DECALS, giving 0x800B.
  EXPECT_EQ(body->getImageAttrs(), 0x0003 | 0x0008 | 0x8000);

  const auto& images = body->getVisualImages();
  ASSERT_EQ(images.size(), 3u);
  const SVisualImage& hull = images.at(1);
  EXPECT_STREQ(hull.m_FileName, "models/hull.epl");
  EXPECT_EQ(hull.m_Shown, 0);
  EXPECT_EQ(hull.m_Parameter, 3);
  EXPECT_EQ(hull.m_Option, 0);
  EXPECT_EQ(hull.m_State, 255);
  // The mesh flag follows the file ending without regard to case, and the ending must match whole:
  // hull.epl and GUNS.EPL carry it, wheel.eplx does not.
  EXPECT_EQ(hull.m_MeshFlag, 1);
  const SVisualImage& guns = images.at(2);
  EXPECT_EQ(guns.m_Shown, 1);
  EXPECT_EQ(guns.m_Parameter, 4); // low byte of 260
  EXPECT_EQ(guns.m_Option, 1);
  EXPECT_EQ(guns.m_MeshFlag, 1);
  EXPECT_EQ(images.at(3).m_MeshFlag, 0);

  // Two bodies at sites 1 and 2 (the repeated block 2 adds nothing); the plain object at site 3
  // stays in the world unattached.
  ASSERT_EQ(body->getChildren().size(), 2u);
  ASSERT_EQ(body->getAttachSites().size(), 3u);
  const SAttachSite& first = body->getAttachSites().at(1);
  // Row 3 holds the translation, so m[3][0] is x and m[3][2] is z of "position = 1 2 3".
  EXPECT_DOUBLE_EQ(first.m_SiteMatrix.m[3][0], 1.0);
  EXPECT_DOUBLE_EQ(first.m_ChildMatrix.m[3][2], 3.0);
  const SAttachSite& second = body->getAttachSites().at(2);
  EXPECT_DOUBLE_EQ(second.m_ChildMatrix.m[3][2], -4.0);
  // A quarter turn about x puts the sine, 1, into the y and z rows with opposite signs.
  EXPECT_NEAR(second.m_SiteMatrix.m[1][2], -1.0, 1e-7);
  EXPECT_NEAR(second.m_SiteMatrix.m[2][1], 1.0, 1e-7);
  // The quaternion of a 90 degree turn holds the sine and cosine of 45 degrees, both √0.5. Signs
  // are ignored because a quaternion and its negative are the same rotation.
  EXPECT_NEAR(std::fabs(second.m_Orientation.x), std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(std::fabs(second.m_Orientation.w), std::sqrt(0.5), 1e-6);
  for (const auto& [child, link] : body->getChildren())
  {
    EXPECT_EQ(child->getParentBody(), body);
    EXPECT_EQ(child->getAttr().m_CountryID, 201);
    EXPECT_EQ(child->getAttr().m_BelongsToID, 7);
    EXPECT_TRUE(child->getChildren().empty());
  }
  // Attached children are not roots, and the plain object is no body, so the parent stands alone
  // in this list.
  ASSERT_EQ(m_World.getRootBodies().size(), 1);
  EXPECT_EQ(m_World.getRootBodies()[0], body);

  // Placed at their sites, the children stand where the sites are.
  Math::Matrix<4, double> place = Math::Matrix<4, double>::identity();
  place.m[3][0] = 100.0;
  body->setLocalMatrix(place);
  // No step has run, so the children's local matrices are set by hand from their sites. The walk
  // from the root then adds the parent's place: x is 100 + 1 at site 1 and 100 + 0 at site 2.
  for (const auto& [child, link] : body->getChildren())
    child->setLocalMatrix(body->getAttachSites().at(link.m_iAttachSiteID).m_ChildMatrix);
  body->propagateWorldMatrix(nullptr);
  for (const auto& [child, link] : body->getChildren())
  {
    const Vec3d at = child->getWorldPosition();
    EXPECT_DOUBLE_EQ(at.x, link.m_iAttachSiteID == 1 ? 101.0 : 100.0);
    EXPECT_DOUBLE_EQ(at.z, link.m_iAttachSiteID == 1 ? 3.0 : -4.0);
  }

  auto* monitor = dynamic_cast<CTestMonitor*>(body->getCommandMonitor());
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(monitor->getMonitoredBody(), body);
  EXPECT_EQ(monitor->getAttr().m_CountryID, 0);
  EXPECT_EQ(monitor->getAttr().m_BelongsToID, -1);
  EXPECT_EQ(m_Factory->getErrorCount(), 0u);
}

TEST_F(BodyConfigTest, KeysReadAsTheirTablesSay)
{
  struct SCase
  {
    const char* text;
    std::int32_t period;
    std::int32_t phase;
    // Four numbers times 32, rounded and packed as signed bytes, the first one lowest. 1, 2, -0.5
    // and 4 give 32, 64, -16 and 128; the last is limited to 127, hence 0x7FF04020. In the next
    // case -5 is limited to -127 (0x81), 0.01 rounds to 0, and the halves round away from zero to
    // 1 and -1. With only three numbers the result is 0.
    std::int32_t closeSphere;
    std::int32_t kfGroup;
    // A rate of 1 is raised to 2; without the key it is 10.
    std::int32_t send;
    // The second number of sendrate is optional: 25 when left out, and at least 5 when given.
    std::int32_t attachedSend;
  };
  // Periods count fifty steps to the second. A delay of 0.1 s is raised to 25 steps and one of 30
  // s is limited to 1000, while 0 stays 0. The phase is cut to a whole number: 16384 × 25 ÷ 32767
  // is just over 12.5 and gives 12.
  const SCase cases[] = {
    // Defaults: 2 s of collision delay, phase 16384 × 100 ÷ 32767.
    {"", 100, 50, 0, 0, 10, 25},
    {"CollisionUpdateDelay = 0.1\n", 25, 12, 0, 0, 10, 25},
    {"CollisionUpdateDelay = 30\n", 1000, 500, 0, 0, 10, 25},
    {"CollisionUpdateDelay = 0\n", 0, 0, 0, 0, 10, 25},
    {"CollisionUpdateDelay = -1\n", -49, 0, 0, 0, 10, 25},
    {"closesphere = 1.0 2.0 -0.5 4.0\n", 100, 50, 0x7FF04020, 0, 10, 25},
    {"closesphere = -5 0.01 0.015625 -0.015625\n", 100, 50, std::int32_t(0xFF010081), 0, 10, 25},
    {"closesphere = 1 2 3\n", 100, 50, 0, 0, 10, 25},
    {"kfgroup = abc\n", 100, 50, 0, 0x0541574B, 10, 25},
    {"kfgroup = \"\"\n", 100, 50, 0, 0, 10, 25},
    {"sendrate = 1\n", 100, 50, 0, 0, 2, 25},
    {"sendrate = 10 3\n", 100, 50, 0, 0, 10, 5},
    {"sendrate = 40 60\n", 100, 50, 0, 0, 40, 60},
  };
  // All texts are written before start(), so the paths are collected here and the bodies made from
  // them afterwards by index.
  std::vector<std::string> paths;
  for (const SCase& c : cases)
    paths.push_back(body(c.text));
  const std::string plainPath = body("");
  const std::string setPath = body("ExtrudeCollisions = true\ncollidechildren = 1\nConvexAnimThreshold = 3\n"
                                   "visualradius = 12.5\nNetSpinSmooth = 0.25\nRotPredict = 0.75\nsoundscript = engine\n"
                                   "hitbody = collision/box.col\n");
  start();
  for (std::size_t i = 0; i < std::size(cases); ++i)
  {
    const SCase& c = cases[i];
    SCOPED_TRACE(c.text);
    CConfigBody* body = make(paths[i]);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getCollisionPeriod(), c.period);
    EXPECT_EQ(body->getCollisionPhase(), c.phase);
    EXPECT_EQ(body->getCloseSphere(), c.closeSphere);
    EXPECT_EQ(body->getKfGroup(), c.kfGroup);
    EXPECT_EQ(body->getSendPeriod(), c.send);
    EXPECT_EQ(body->getAttachedSendPeriod(), c.attachedSend);
  }
  CConfigBody* plain = make(plainPath);
  EXPECT_FALSE(plain->getExtrudeCollisions());
  EXPECT_FALSE(plain->getCollideChildren());
  EXPECT_FLOAT_EQ(plain->getVisualRadius(), 0.5f);
  EXPECT_FLOAT_EQ(plain->getNetSpinSmooth(), 0.5f);
  EXPECT_FLOAT_EQ(plain->getConvexAnimThreshold(), 0.001f);
  EXPECT_EQ(plain->getMainShape(), nullptr);
  CConfigBody* set = make(setPath);
  EXPECT_TRUE(set->getExtrudeCollisions());
  EXPECT_TRUE(set->getCollideChildren());
  // The configured 3 is limited to 1.
  EXPECT_FLOAT_EQ(set->getConvexAnimThreshold(), 1.0f);
  EXPECT_FLOAT_EQ(set->getVisualRadius(), 12.5f);
  EXPECT_FLOAT_EQ(set->getNetSpinSmooth(), 0.25f);
  EXPECT_FLOAT_EQ(set->getRotPredict(), 0.75f);
  EXPECT_EQ(set->getSoundScript(), "engine");
  // A hit shape is read only beside a main shape.
  EXPECT_EQ(set->getHitShape(), nullptr);
}

TEST_F(BodyConfigTest, SeasonMarkAndImageAttributeNames)
{
  struct SCase
  {
    const char* season;
    const char* expected;
  };
  // Only the first %s of a name is filled in, so the second one must still be there in the result.
  const std::string images = body("visualimage = 5 %s/%s.epl 0\nvisualimage = 6 plain.epl 0\n");
  const std::string seasonal = body("collisionbody = collision/%s_box.col\n");
  start();
  // A season other than "wi" falls back to "su" here, as "au" and the empty one show.
  for (const SCase& c : {SCase{"wi", "wi/%s.epl"}, SCase{"su", "su/%s.epl"}, SCase{"au", "su/%s.epl"},
                         SCase{"", "su/%s.epl"}})
  {
    // The mission stays loaded while the season changes, so the mark has to be filled in when a
    // body is made and not when its text is first read.
    m_World.m_Season = c.season;
    CConfigBody* body = make(images);
    EXPECT_STREQ(body->getVisualImages().at(5).m_FileName, c.expected) << c.season;
    EXPECT_STREQ(body->getVisualImages().at(6).m_FileName, "plain.epl");
  }
  m_World.m_Season = "wi";
  CConfigBody* winter = make(seasonal);
  EXPECT_EQ(winter->getMainShape(), nullptr); // collision/wi_box.col does not exist
  // A missing model stays missing for the mission, so the found case takes another season.
  m_World.m_Season = "su";
  fs::copy_file("collision/box.col", "collision/su_box.col");
  EXPECT_NE(make(seasonal)->getMainShape(), nullptr);

  EXPECT_EQ(CPhysicsBody::imageAttrBits("IA_DEFAULT"), 0);
  EXPECT_EQ(CPhysicsBody::imageAttrBits("IA_NOCLIP"), 0x0001);
  EXPECT_EQ(CPhysicsBody::imageAttrBits("IA_SHOW_CLOSEVIEW_IMAGE"), 0x0400);
  EXPECT_EQ(CPhysicsBody::imageAttrBits("IA_SLOW_DECALS"), 0x8000);
  // Names are matched by exact case; one that is not recognised, like a null name, adds no bits.
  EXPECT_EQ(CPhysicsBody::imageAttrBits("ia_noclip"), 0);
  EXPECT_EQ(CPhysicsBody::imageAttrBits(nullptr), 0);
}

TEST_F(BodyConfigTest, AttachObjectsAndMonitorFollowTheFlagsAndTheParts)
{
  // Site 4 names a part of the shape and carries an object. Site 5 names a part that the box does
  // not have and has no object, and still counts as a site.
  const std::string path = body("collisionbody = collision/box.col\ncommandmonitor = LuaScripts/WorldObjects/Monitor.txt\n"
                           "[attach 4]\nposition = 0 1 0\nconvex = box\nobject = LuaScripts/WorldObjects/Child.txt\n"
                           "[end]\n[attach 5]\nconvex = nothing\n[end]\n");
  const std::string empty = body("");
  start();
  SObjectAttr alone;
  // With this flag value the body is made without its attached objects and its monitor, but it
  // keeps its attach sites.
  alone.m_Flags0 = 1;
  CConfigBody* body = make(path, alone);
  EXPECT_TRUE(body->getChildren().empty());
  EXPECT_EQ(body->getCommandMonitor(), nullptr);
  EXPECT_EQ(body->getAttachSites().size(), 2u);
  // The unit box's part sits at the body's origin: the site keeps its own place.
  EXPECT_DOUBLE_EQ(body->getAttachSites().at(4).m_SiteMatrix.m[3][1], 1.0);

  CConfigBody* full = make(path);
  EXPECT_EQ(full->getChildren().size(), 1u);
  EXPECT_NE(full->getCommandMonitor(), nullptr);

  // A site added by hand is kept over the block of the same id.
  CConfigBody* manual = make(empty);
  ASSERT_NE(manual, nullptr);
  CFGREADER block;
  ASSERT_TRUE(block.LoadFromText("[attach 4]\nposition = 5 5 5\nobject = LuaScripts/WorldObjects/Child.txt\n[end]\n"));
  // The first load adds the site and its child. The second finds id 4 taken, answers null and
  // makes no further child, so the count stays at one. A null block also answers null.
  EXPECT_NE(manual->loadAttachSite(block.GetBlock(0), nullptr), nullptr);
  EXPECT_EQ(manual->loadAttachSite(block.GetBlock(0), nullptr), nullptr);
  EXPECT_EQ(manual->getChildren().size(), 1u);
  EXPECT_EQ(manual->loadAttachSite(nullptr, nullptr), nullptr);
}

TEST_F(BodyConfigTest, SelfAttachingObjectStopsAtSixteenLevelsWithOneError)
{
  // The text attaches itself, so creation would never end without a limit on the depth.
  write("Loop.txt", "class_name = CBody\n[attach 1]\nobject = LuaScripts/WorldObjects/Loop.txt\n[end]\n");
  start();
  auto* top = dynamic_cast<CPhysicsBody*>(m_World.createObject("LuaScripts/WorldObjects/Loop.txt", 0, nullptr));
  ASSERT_NE(top, nullptr);
  // Counts links, not bodies: sixteen links make a chain of seventeen bodies including the top
  // one.
  int depth = 0;
  for (const CPhysicsBody* body = top; !body->getChildren().empty(); body = body->getChildren().begin()->first)
    ++depth;
  EXPECT_EQ(depth, CPhysicsBody::MAX_ATTACH_DEPTH);
  ASSERT_EQ(m_Factory->getErrorCount(), 1u);
  std::string text;
  // Taking the error out empties the list, so the count of 1 after the second chain is that
  // chain's own report.
  ASSERT_TRUE(m_Factory->popError(text));
  EXPECT_EQ(text, "Attached objects nest deeper than 16 levels: 'LuaScripts/WorldObjects/Loop.txt' not created under "
                  "'LuaScripts/WorldObjects/Loop.txt'");
  // A second chain reports again.
  ASSERT_NE(m_World.createObject("LuaScripts/WorldObjects/Loop.txt", 0, nullptr), nullptr);
  EXPECT_EQ(m_Factory->getErrorCount(), 1u);
}

namespace
{
// The sign of normalY picks the side of the contact: a negative value is recorded as flag 1, a
// positive one as flag 2.
SBodyContact contactWith(CPhysicsBody* other, float normalY)
{
  SBodyContact contact;
  contact.m_pOther = other;
  contact.m_Normal = {0.0f, normalY, 0.0f};
  return contact;
}

// Steps a still body until it rests (its smoothed speed settles, then fifty rest samples), the
// contact, when given, renewed before every step as the world's contact pass would.
void stepUntilRest(CPhysicsBody& body, std::vector<SBodyContact> contacts = {})
{
  // A fixed number of steps instead of a wait for isFrozen(), so a body that must stay awake gets
  // as much time as one that freezes.
  for (int i = 0; i < 400; ++i)
  {
    // A record lasts fewer than ten steps without renewal, so a single one made before the loop
    // would be gone long before the body could rest.
    for (const SBodyContact& contact : contacts)
      body.recordCollisionWith(contact, 1.0f);
    body.update(WORLD_STEP_LENGTH);
  }
}
} // namespace

TEST_F(BodyConfigTest, ContactRecordsAgeOutAndBlockOrLinkFreezing)
{
  const std::string path = body("");
  start();
  CConfigBody* ground = make(path);
  CConfigBody* crate = make(path);
  CConfigBody* other = make(path);
  ASSERT_TRUE(ground && crate && other);

  crate->recordCollisionWith(contactWith(ground, -1.0f), 1.0f);
  crate->recordCollisionWith(contactWith(other, 0.5f), 1.0f);
  ASSERT_EQ(crate->getContacts().size(), 2u);
  // Records are kept by the other body's id, with one bit for each side touched.
  EXPECT_EQ(crate->getContacts().at(ground->getId()).m_Flags, 1);
  EXPECT_EQ(crate->getContacts().at(other->getId()).m_Flags, 2);
  // Nine steps without renewal keep both records; the tenth removes them.
  for (int i = 0; i < 9; ++i)
    crate->simulate(0.02f);
  EXPECT_EQ(crate->getContacts().size(), 2u);
  crate->simulate(0.02f);
  EXPECT_TRUE(crate->getContacts().empty());

  // Resting on an awake body blocks freezing.
  const SBodyContact onGround = contactWith(ground, -1.0f);
  stepUntilRest(*crate, {onGround});
  EXPECT_FALSE(crate->isFrozen());
  // The rest count may reach REST_SAMPLES without a freeze, but it must not run past it.
  EXPECT_LE(crate->getRestCount(), CPhysicsBody::REST_SAMPLES);
  // So does a body touched from both sides.
  stepUntilRest(*other);
  // The touched body has to be frozen already. Awake, it would hold the crate back by itself and
  // the two-sided contact would prove nothing.
  ASSERT_TRUE(other->isFrozen());
  stepUntilRest(*crate, {contactWith(other, 1.0f), contactWith(other, -1.0f)});
  EXPECT_FALSE(crate->isFrozen());
  // The two contacts share one record, where the bits for the sides add up: 1 | 2 is 3.
  EXPECT_EQ(crate->getContacts().at(other->getId()).m_Flags, 3);

  // On a frozen body it freezes and links to it; pushing the lower body wakes both.
  stepUntilRest(*ground);
  ASSERT_TRUE(ground->isFrozen());
  // A new body is used because the crate still carries its two-sided contact from the case before.
  CConfigBody* top = make(path);
  stepUntilRest(*top, {onGround});
  ASSERT_TRUE(top->isFrozen());
  EXPECT_EQ(top->getFrozenAgainst().count(ground), 1u);
  EXPECT_EQ(ground->getFrozenBy().count(top), 1u);
  // Each of the two bodies holds a link to the other, so waking must clear both lists; a leftover
  // entry would still name a body that no longer rests there.
  ground->unfreeze();
  EXPECT_FALSE(ground->isFrozen());
  EXPECT_FALSE(top->isFrozen());
  EXPECT_TRUE(top->getFrozenAgainst().empty());
  EXPECT_TRUE(ground->getFrozenBy().empty());
}

TEST_F(BodyConfigTest, ABodyLeavingTheWorldTakesItsMonitorAlong)
{
  const std::string path = body("commandmonitor = LuaScripts/WorldObjects/Monitor.txt\n");
  start();
  CConfigBody* leaving = make(path);
  CConfigBody* staying = make(path);
  ASSERT_TRUE(leaving && staying && leaving->getCommandMonitor() && staying->getCommandMonitor());
  // The id is read before the removal, since neither the body nor its monitor may be reached
  // through its pointer afterwards.
  const std::int32_t monitorId = leaving->getCommandMonitor()->getId();
  EXPECT_TRUE(m_World.removeObject(leaving));
  EXPECT_EQ(m_World.getObject(monitorId), nullptr);
  // A monitor that leaves first leaves its body without it.
  EXPECT_TRUE(m_World.removeObject(staying->getCommandMonitor()));
  EXPECT_EQ(staying->getCommandMonitor(), nullptr);
  // A body whose monitor has already gone can still be removed.
  EXPECT_TRUE(m_World.removeObject(staying));
}

TEST_F(BodyConfigTest, WriteStateNamesTheParentAndItsSite)
{
  const std::string path = body("[attach 4]\nobject = LuaScripts/WorldObjects/Child.txt\n[end]\n");
  start();
  CConfigBody* parent = make(path);
  ASSERT_EQ(parent->getChildren().size(), 1u);
  CPhysicsBody* child = parent->getChildren().begin()->first;
  // The parent id and the site are written during update, so the body must step before its write
  // state is read.
  child->update(WORLD_STEP_LENGTH);
  EXPECT_EQ(child->getWriteState()->m_iParentId, parent->getId());
  EXPECT_EQ(child->getWriteState()->m_iAttachSite, 4);
  parent->update(WORLD_STEP_LENGTH);
  // A body without a parent reports -1 as the parent id and 255 as the site.
  EXPECT_EQ(parent->getWriteState()->m_iParentId, -1);
  EXPECT_EQ(parent->getWriteState()->m_iAttachSite, 255);
  // A parent that keeps no link to the body.
  CConfigBody* stray = make(body(""));
  EXPECT_EQ(stray, nullptr); // written after the factory catalogued its folder
  CPhysicsBody* loose = make(path);
  // This sets only the upward link. The parent has no child entry for the body, so the parent id
  // can be reported but there is no site to look up, and 255 stands for it.
  loose->setParent(parent);
  loose->update(WORLD_STEP_LENGTH);
  EXPECT_EQ(loose->getWriteState()->m_iParentId, parent->getId());
  EXPECT_EQ(loose->getWriteState()->m_iAttachSite, 255);
  // The link was made by hand and is undone by hand, because the parent's own list of children has
  // no entry for it.
  loose->clearParent(parent);
}
