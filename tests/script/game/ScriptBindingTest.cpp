// Object scripts in a world: the simulation's script manager builds them from the factory's
// configurations, and objects made by the factory run them.
#include "interfaces/common/AsyncMessageQueue.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/net/NetIndex.h"
#include "interfaces/registry/CommonSettings.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/NetSimulated.h"
#include "platform/MessageBox.h"
#include "script/game/ExpressionMan.h"
#include "script/game/ScriptCompiler.h"
#include "script/runtime/CodeModule.h"
#include "script/runtime/ExpCell.h"
#include "script/runtime/GameObjectExeInst.h"
#include "simulation/SimulationThread.h"
#include "tests/script/game/CompilingWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <unistd.h>

using namespace SimulationSystem;
namespace fs = std::filesystem;

namespace
{
// m_Bumps counts how often a script called back, which lets the tests see when and for which
// object script code ran.
class CScriptedThing : public CNetSimulated
{
public:
  CScriptedThing(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
    : CNetSimulated(gid, typeId, world, GOT_TRASH)
  {
    // The name registered here is what a script's extern Bump resolves to. Binding to this makes
    // each object's script count on that object alone.
    registerFunction("Bump", new CDirectFunc<CScriptedThing, void>(this, &CScriptedThing::bump));
  }
  void bump() { ++m_Bumps; }
  int m_Bumps = 0;
};

class ScriptBinding : public ScriptGameTest::CCompilingWorld
{
protected:
  ScriptBinding() : CCompilingWorld("kalvex_script_binding", &registerClasses) {}
  static void registerClasses(CGameObjectFactory& factory)
  {
    factory.registerCreator("CScriptedThing", new CNetCreator<CScriptedThing>);
  }
  // An object class of the factory whose configuration names script (and the extra lines).
  std::string addClass(const std::string& name, const std::string& script, const std::string& extra = "")
  {
    // Has to be called before loadMission() for the load to build the script. The returned path is
    // the one create() expects, and extra follows the script line, so it can open device sections.
    const std::string path = "LuaScripts/WorldObjects/" + name + ".txt";
    write(path, "class_name = CScriptedThing\nscript = \"LuaScripts/WorldObjects/" + script + "\"\n" + extra);
    return path;
  }
  CScriptedThing* create(const std::string& path)
  {
    // The cast is unchecked: it holds because addClass() writes class_name = CScriptedThing into
    // each configuration. A null result stays null.
    return static_cast<CScriptedThing*>(world.createObject(path.c_str(), 0, nullptr));
  }
  CExpressionMan& scripts() { return *world.getExpressionMan(); }
};

// The bare call runs once when an object gets its instance, and OnUpdate adds one for each update.
constexpr const char* BUMPING = "extern void Bump();\nBump();\nexport void OnUpdate() { Bump(); }\n";
} // namespace

TEST_F(ScriptBinding, AConfigurationAndItsNestedDevicesLoadTheirScripts)
{
  write("LuaScripts/WorldObjects/body.c", BUMPING);
  write("LuaScripts/WorldObjects/engine.c", "auto e() { return 1; }\n");
  write("LuaScripts/WorldObjects/wheel.c", "auto w() { return 2; }\n");
  // The wheel device opens before the engine device is closed, so it is nested inside it, and the
  // two [end] lines close wheel first, then engine.
  const std::string path = addClass("Machine", "body.c",
                                    "[device]\nscript = \"LuaScripts/WorldObjects/engine.c\"\n"
                                    "[device]\nscript = \"LuaScripts/WorldObjects/wheel.c\"\n[end]\n[end]\n");
  // Calls the script manager directly, without loading a mission, so the compiled files checked
  // below come from this call.
  scripts().preloadScripts({path});
  std::string messages;
  EXPECT_FALSE(scripts().flushBuildMessages(&messages)) << messages;
  for (const char* scb : {"body.scb", "engine.scb", "wheel.scb"})
    EXPECT_TRUE(fs::exists(root / "LuaScripts/scb" / scb)) << scb;
}

TEST_F(ScriptBinding, ObjectsOfOneScriptShareItsModuleEachWithItsOwnInstance)
{
  write("LuaScripts/WorldObjects/bump.c", BUMPING);
  const std::string path = addClass("Bumper", "bump.c");
  loadMission();
  EXPECT_TRUE(scriptTexts().empty());
  // Sets drop duplicates, so their sizes count distinct modules and instances: one shared module,
  // fifty instances.
  std::set<CCodeModule*> modules;
  std::set<CExeInst*> instances;
  std::vector<CScriptedThing*> things;
  for (int i = 0; i < 50; ++i)
  {
    CScriptedThing* thing = create(path);
    ASSERT_NE(thing, nullptr);
    ASSERT_NE(thing->getScriptInstance(), nullptr);
    modules.insert(thing->getScriptInstance()->module());
    instances.insert(thing->getScriptInstance());
    things.push_back(thing);
  }
  EXPECT_EQ(modules.size(), 1u);
  EXPECT_EQ(instances.size(), 50u);
  // The updates start after all fifty objects exist, so a call that landed on another object would
  // show up in the counts.
  for (CScriptedThing* thing : things)
  {
    thing->update(0.02);
    thing->update(0.02);
    EXPECT_EQ(thing->m_Bumps, 3); // the top-level code, then two updates
  }
  for (CScriptedThing* thing : things)
    world.removeObject(thing);
}

TEST_F(ScriptBinding, AnUpdateWithAParameterNeverRuns)
{
  write("LuaScripts/WorldObjects/param.c", "extern void Bump();\nexport void OnUpdate(x) { Bump(); }\n");
  const std::string path = addClass("Param", "param.c");
  loadMission();
  CScriptedThing* thing = create(path);
  ASSERT_NE(thing->getScriptInstance(), nullptr);
  // The instance exists, so the zero bumps come from the missing handler and not from a missing
  // script. OnUpdate(x) takes a parameter and is not accepted as the handler, hence -1.
  EXPECT_EQ(thing->getUpdateHandler(), -1);
  thing->update(0.02);
  EXPECT_EQ(thing->m_Bumps, 0);
  world.removeObject(thing);
}

TEST_F(ScriptBinding, AFailingTopLevelLeavesNoScriptAndReportsOnce)
{
  write("LuaScripts/WorldObjects/fail.c", "extern void Foo();\nFoo();\nexport void OnUpdate() { }\n");
  const std::string path = addClass("Failing", "fail.c");
  loadMission();
  // Foo is declared extern, so the build accepts it; the failure comes when the top-level code
  // runs as the object is made.
  EXPECT_TRUE(scriptTexts().empty());
  CScriptedThing* thing = create(path);
  EXPECT_EQ(thing->getScriptInstance(), nullptr);
  // The machine's first text names the missing function; the failed call follows it.
  const std::vector<std::string> texts = scriptTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(texts[0].find("CScriptedThing' does not define 'Foo'"), std::string::npos) << texts[0];
  // Several texts may follow, but just one may name Foo: the same error must not be reported
  // twice.
  int naming = 0;
  for (const std::string& text : texts)
    naming += text.find("does not define 'Foo'") != std::string::npos ? 1 : 0;
  EXPECT_EQ(naming, 1) << ::testing::PrintToString(texts);
  world.removeObject(thing);
  // A build without errors: the close rewrites the log with the run-time errors alone.
  write("exp.log", "an older text\n");
  // The older text is there to tell a rewrite from an append: it must be gone after the close.
  ASSERT_EQ(world.requestCommand(SCMD_CLOSE_MISSION, nullptr, 0), 0);
  std::ifstream log("exp.log");
  const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(logged.find("an older text"), std::string::npos) << logged;
  EXPECT_NE(logged.find("does not define 'Foo'"), std::string::npos) << logged;
}

// CScriptedThing itself registers no Id, yet the script has to read the same value through it as
// getId() returns.
TEST_F(ScriptBinding, ExternVariablesAreReferencesIntoTheObject)
{
  write("LuaScripts/WorldObjects/id.c", "extern Id;\nexport auto ReadId() { return Id; }\n");
  const std::string path = addClass("Ided", "id.c");
  loadMission();
  CScriptedThing* thing = create(path);
  ASSERT_NE(thing->getScriptInstance(), nullptr) << ::testing::PrintToString(scriptTexts());
  const std::int32_t entry = thing->getScriptInstance()->module()->findFunction("ReadId", 0);
  ASSERT_GT(entry, 0);
  SExpCell result;
  ASSERT_TRUE(thing->runScriptFunction(entry, &result, nullptr, 0));
  EXPECT_EQ(cellToInt(result), thing->getId());
  world.removeObject(thing);
}

TEST_F(ScriptBinding, BuildErrorsReachTheOutQueueAndTheLog)
{
  write("LuaScripts/WorldObjects/broken.c", "auto f( { }\n");
  // No object is created and the returned path is not needed: loading the mission is enough to
  // build the script.
  addClass("Broken", "broken.c");
  loadMission();
  const std::vector<std::string> texts = scriptTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("Errors during scripts build (exp.log)..\n", 0), 0u) << texts[0];
  EXPECT_TRUE(world.hadScriptBuildErrors());
  std::ifstream log("exp.log");
  const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("broken.c"), std::string::npos) << logged;
  // The close keeps the build's messages and appends.
  ASSERT_EQ(world.requestCommand(SCMD_CLOSE_MISSION, nullptr, 0), 0);
  std::ifstream after("exp.log");
  const std::string kept((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>());
  // No object was made here, so the close has no run-time errors to add and the log stays the
  // same.
  EXPECT_EQ(kept, logged);
}

TEST_F(ScriptBinding, ALoadingServerReportsAMissingCompiledFile)
{
  CExpressionMan server(true);
  // The constructor's true makes a manager that only loads compiled files, so asking for
  // CMF_COMPILE and CMF_SAVE does not make it build or write one.
  EXPECT_EQ(server.getModule("LuaScripts/WorldObjects/none.c", CMF_COMPILE | CMF_LOAD | CMF_SAVE), nullptr);
  std::string messages;
  ASSERT_TRUE(server.flushBuildMessages(&messages));
  // It reads the game root's LuaScripts/scb/ (the current folder's), wherever it was built, and
  // writes nothing there.
  EXPECT_EQ(messages, "file not found: 'LuaScripts\\scb\\none.scb'\n");
  EXPECT_FALSE(fs::exists("LuaScripts/scb/none.scb"));
}

TEST_F(ScriptBinding, ALoadingServerReadsTheCompiledFilesOfTheGameRoot)
{
  write("LuaScripts/WorldObjects/root.c", "export void OnRoot() { }\n");
  {
    // This manager's scope ends before the server starts, so the compiled file on disk is all that
    // passes between them.
    CExpressionMan compiling(false);
    ASSERT_NE(compiling.getModule("LuaScripts/WorldObjects/root.c", CMF_COMPILE | CMF_LOAD | CMF_SAVE), nullptr);
  }
  ASSERT_TRUE(fs::exists("LuaScripts/scb/root.scb"));
  // Without the source, as a server's data tree holds only the compiled file.
  fs::remove("LuaScripts/WorldObjects/root.c");
  CExpressionMan server(true);
  CCodeModule* module = server.getModule("LuaScripts/WorldObjects/root.c", CMF_LOAD);
  ASSERT_NE(module, nullptr);
  EXPECT_GT(module->findFunction("OnRoot", 0), 0);
  EXPECT_FALSE(server.flushBuildMessages(nullptr));
}

TEST_F(ScriptBinding, DebugSettingDefinesDebugAndMakesCompiledFilesStale)
{
  write("LuaScripts/WorldObjects/debug.c", "#ifdef _DEBUG\nexport void OnDebug() { }\n#endif\n");
  const std::string path = addClass("Debugged", "debug.c");
  CCommonSettings* saved = g_pCommonSettings;
  // Each manager reads the setting of the store in place at its first preload.
  auto build = [&](const char* settingsText, bool precompiledOnly) {
    // The settings live just inside this lambda, so the global pointer is put back before they go;
    // a pointer left behind would dangle.
    CCommonSettings settings;
    settings.LoadFromText(settingsText);
    g_pCommonSettings = &settings;
    CExpressionMan manager(precompiledOnly);
    // Both read and write this data folder's compiled files, not the build's.
    manager.setScbFolder("LuaScripts/scb");
    manager.preloadScripts({path});
    g_pCommonSettings = saved;
    CCodeModule* module = manager.getModule("LuaScripts/WorldObjects/debug.c", CMF_LOAD);
    // -2 means no module was loaded, -1 a module without OnDebug, and a positive number the
    // function's entry.
    return module ? module->findFunction("OnDebug", 0) : -2;
  };
  // The four calls share one compiled file, so their order matters: the first writes it without
  // OnDebug, the third replaces it, and the fourth loads the replacement.
  EXPECT_EQ(build("[system]\nsdebug = 0\n", false), -1);
  // A loading server keeps the compiled file; a compiling one finds it stale and compiles again.
  EXPECT_EQ(build("[system]\nsdebug = 1\n", true), -1);
  EXPECT_GT(build("[system]\nsdebug = 1\n", false), 0);
  EXPECT_GT(build("[system]\nsdebug = 1\n", true), 0);
}
