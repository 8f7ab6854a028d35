// A body read from its configuration in a compiling world: its children stand at their sites and
// its own compiled script reads them, its arguments and its position.
#include "collision/AnimationLibrary.h"
#include "interfaces/common/AsyncMessageQueue.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/net/NetIndex.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/PhysicsBody.h"
#include "platform/MessageBox.h"
#include "script/game/ExpressionMan.h"
#include "script/runtime/CodeModule.h"
#include "script/runtime/ExpCell.h"
#include "script/runtime/GameObjectExeInst.h"
#include "simulation/SimulationThread.h"
#include "tests/script/game/CompilingWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace SimulationSystem;
namespace fs = std::filesystem;

namespace
{
// Fixes the object type to GOT_PLANE, which leaves gid, typeId and world as the constructor's
// arguments.
class CScriptBody : public CPhysicsBody
{
public:
  CScriptBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysicsBody(gid, typeId, world, GOT_PLANE)
  {
  }
};

// Each export returns one number the test can check. The array length and the count passed to
// GetChildren are both 10 and must change together. Arg asks the context function with a fallback
// of 9.0, while MethodArg calls the object's own method with none, so an absent argument shows
// which path answered.
constexpr const char* BODY_SCRIPT = "extern thisptr;\n"
                                    "extern auto GetChildren(body, site, kids, count);\n"
                                    "extern auto GetArgVal(id, fallback);\n"
                                    "extern auto AddArgVal(id, value);\n"
                                    "extern auto GetPosition();\n"
                                    "export auto Children(site) { kids = array<SAttachInfo>[10];\n"
                                    "  return GetChildren(thisptr, site, kids, 10); }\n"
                                    "export auto SiteSum(site) { kids = array<SAttachInfo>[10];\n"
                                    "  n = GetChildren(thisptr, site, kids, 10); s = 0; i = 0;\n"
                                    "  for (i = 0; i < n; i++) s = s + kids[i].m_iAttachSiteID; return s; }\n"
                                    "export auto Arg(id) { return GetArgVal(id, 9.0); }\n"
                                    "export auto MethodArg(id) { return thisptr->GetArgVal(id); }\n"
                                    "export auto Add(id, value) { return AddArgVal(id, value); }\n"
                                    "export auto PositionX() { return GetPosition()->x; }\n"
                                    "export auto PositionZ() { return thisptr->GetPosition()->z; }\n";

class BodyScriptWorld : public ScriptGameTest::CCompilingWorld
{
protected:
  BodyScriptWorld() : CCompilingWorld("kalvex_body_script_world", &registerClasses)
  {
    // The base constructor has already emptied the data folder and made it current. Parent.txt
    // names collision/box.col relative to that folder, so the real shape file is copied in before
    // a body is made.
    fs::create_directories(root / "collision");
    fs::copy_file(source / "data/collision/box.col", root / "collision/box.col");
  }
  // Static, because the base constructor takes a plain function before this class is constructed;
  // loadMission() installs it in the factory.
  static void registerClasses(CGameObjectFactory& factory)
  {
    factory.registerCreator("CBody", new CNetCreator<CScriptBody>);
  }
  // Runs one of the body's exported functions.
  SExpCell run(CPhysicsBody* body, const char* name, std::vector<SExpCell> args = {})
  {
    SExpCell result{};
    // The lookup takes the name and the number of arguments, so args must have exactly the script
    // function's parameter count. EXPECT is used rather than ASSERT because a failed ASSERT
    // returns without a value, and this function must return a cell.
    const std::int32_t entry = body->getScriptInstance()->module()->findFunction(name, std::int32_t(args.size()));
    EXPECT_GT(entry, 0) << name;
    EXPECT_TRUE(body->runScriptFunction(entry, &result, args.data(), std::int32_t(args.size()))) << name << ::testing::PrintToString(scriptTexts());
    return result;
  }
  static SExpCell intArg(std::int32_t value)
  {
    SExpCell cell{};
    setCellInt(cell, value);
    return cell;
  }
  static SExpCell floatArg(float value)
  {
    SExpCell cell{};
    setCellFloat(cell, value);
    return cell;
  }
};
} // namespace

TEST_F(BodyScriptWorld, ConfiguredBodyStandsWithItsChildrenAndItsScriptReadsThem)
{
  write("LuaScripts/WorldObjects/body.c", BODY_SCRIPT);
  write("LuaScripts/WorldObjects/Child.txt", "class_name = CBody\n");
  write("LuaScripts/WorldObjects/Parent.txt",
        "class_name = CBody\n"
        "script = \"LuaScripts/WorldObjects/body.c\"\n"
        "collisionbody = collision/box.col\n"
        "hitbody = collision/box.col\n"
        "sendrate = 10 3\n"
        "visualimage = 1 models/hull.epl 3\n"
        "visualimage = 2 models/guns.epl 4 true\n"
        "visualimage = 3 models/wheel.epl 5\n"
        "[attach 1]\nposition = 1 2 3\nobject = LuaScripts/WorldObjects/Child.txt\n[end]\n"
        "[attach 2]\nposition = 0 0 -4\nobject = LuaScripts/WorldObjects/Child.txt\n[end]\n");
  // The load builds the scripts of the configurations present at that moment, so the files above
  // have to be written first.
  loadMission();
  auto* body = dynamic_cast<CScriptBody*>(world.createObject("LuaScripts/WorldObjects/Parent.txt", 0, nullptr));
  ASSERT_NE(body, nullptr);
  ASSERT_TRUE(body->isInitialised());
  ASSERT_NE(body->getScriptInstance(), nullptr) << ::testing::PrintToString(scriptTexts());
  ASSERT_NE(body->getMainShape(), nullptr);
  ASSERT_NE(body->getHitShape(), nullptr);
  EXPECT_EQ(body->getSendPeriod(), 10);
  EXPECT_EQ(body->getAttachedSendPeriod(), 5);
  EXPECT_EQ(body->getVisualImages().size(), 3u);
  ASSERT_EQ(body->getChildren().size(), 2u);
  ASSERT_EQ(world.getRootBodies().size(), 1);
  EXPECT_EQ(world.getRootBodies()[0], body);

  // Row 3 holds the translation: x is 100 and z is 7.
  Math::Matrix<4, double> place = Math::Matrix<4, double>::identity();
  place.m[3][0] = 100.0;
  place.m[3][2] = 7.0;
  body->setLocalMatrix(place);
  // Each child's local matrix comes from the site its link names. The local matrices have to be
  // set before propagateWorldMatrix(), which derives the world positions from them.
  for (const auto& [child, link] : body->getChildren())
    child->setLocalMatrix(body->getAttachSites().at(link.m_iAttachSiteID).m_ChildMatrix);
  body->propagateWorldMatrix(nullptr);
  for (const auto& [child, link] : body->getChildren())
  {
    EXPECT_EQ(child->getParentBody(), body);
    const Vec3d at = child->getWorldPosition();
    // Site 1 lies at (1, 2, 3) and gives x 100 + 1 = 101 and z 7 + 3 = 10; site 2 lies at (0, 0,
    // -4) and gives x 100 and z 7 - 4 = 3.
    EXPECT_DOUBLE_EQ(at.x, link.m_iAttachSiteID == 1 ? 101.0 : 100.0);
    EXPECT_DOUBLE_EQ(at.z, link.m_iAttachSiteID == 1 ? 10.0 : 3.0);
  }

  // Site -1 selects every site and counts both children; site 2 has one child and site 5 has none.
  EXPECT_EQ(cellToInt(run(body, "Children", {intArg(-1)})), 2);
  EXPECT_EQ(cellToInt(run(body, "Children", {intArg(2)})), 1);
  EXPECT_EQ(cellToInt(run(body, "Children", {intArg(5)})), 0);
  // One child at site 1 and one at site 2: 1 + 2 = 3.
  EXPECT_EQ(cellToInt(run(body, "SiteSum", {intArg(-1)})), 3);
  EXPECT_DOUBLE_EQ(cellToDouble(run(body, "PositionX")), 100.0);
  EXPECT_DOUBLE_EQ(cellToDouble(run(body, "PositionZ")), 7.0);
  // An absent argument: the context function's own fallback, the method's -1.
  EXPECT_FLOAT_EQ(cellToFloat(run(body, "Arg", {intArg(12)})), 9.0f);
  EXPECT_FLOAT_EQ(cellToFloat(run(body, "MethodArg", {intArg(12)})), -1.0f);
  // Adding only queues the argument: it sits in the body's own list, with flags 0, until an update
  // takes it.
  EXPECT_EQ(cellToInt(run(body, "Add", {intArg(12), floatArg(0.75f)})), 1);
  ASSERT_EQ(body->getOwnArgs().size(), 1);
  EXPECT_EQ(body->getOwnArgs()[0].m_iId, 12);
  EXPECT_EQ(body->getOwnArgs()[0].m_uFlags, 0);
  // The body's own arguments join the state its next update writes, read once the frame turns.
  body->update(0.02);
  body->rotateWorldStates();
  // The update has emptied the list, so the 0.75 below comes from the rotated world state, and
  // neither 9.0 nor -1 is returned any more.
  EXPECT_TRUE(body->getOwnArgs().empty());
  EXPECT_FLOAT_EQ(cellToFloat(run(body, "Arg", {intArg(12)})), 0.75f);
  EXPECT_FLOAT_EQ(cellToFloat(run(body, "MethodArg", {intArg(12)})), 0.75f);
  world.removeObject(body);
}
