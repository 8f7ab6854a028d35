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

#include <gtest/gtest.h>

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
class CScriptedThing : public CNetSimulated
{
public:
  CScriptedThing(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
    : CNetSimulated(gid, typeId, world, GOT_TRASH)
  {
    registerFunction("Bump", new CDirectFunc<CScriptedThing, void>(this, &CScriptedThing::bump));
  }
  void bump() { ++m_Bumps; }
  int m_Bumps = 0;
};

// A compiling world (scripts are built from their sources) over a temporary data folder.
class ScriptBinding : public ::testing::Test
{
protected:
  ScriptBinding() : world(nullptr, true, true)
  {
    setMessageBoxQuiet(true);
    root = fs::temp_directory_path() / ("kalvex_script_binding_" + std::to_string(::getpid()));
    fs::create_directories(root / "LuaScripts/WorldObjects");
    fs::create_directories(root / "LuaScripts/scb");
    previous = fs::current_path();
    fs::current_path(root);
    CCFGPool::inst()->free();
    CGNetIndex::sm_p->set(1);
  }
  // The commands run on the simulation's own thread; the objects are made here while it idles.
  void SetUp() override { ASSERT_TRUE(world.startSimulation(nullptr, 1.0f)); }
  ~ScriptBinding() override
  {
    world.terminate();
    CGameObjectFactory::setClassTable(nullptr);
    CCFGPool::inst()->free();
    fs::current_path(previous);
    fs::remove_all(root);
  }
  static void registerClasses(CGameObjectFactory& factory)
  {
    factory.registerCreator("CScriptedThing", new CNetCreator<CScriptedThing>);
  }
  // The example mission, loaded as a client loads it (no mission objects of its own): the load's
  // factory knows the classes written so far, and the load builds their scripts.
  void loadMission()
  {
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    fs::copy_file(fs::path(source ? source : "") / "data/Multiplayer/Cooperative/example.mission", "Test.mission",
                  fs::copy_options::overwrite_existing);
    CGameObjectFactory::setClassTable(&registerClasses);
    SMissionRecord record{};
    std::strcpy(record.m_sMissionPath, "Test.mission");
    record.m_iMode = 1;
    record.m_iNetMode = SNM_CLIENT;
    ASSERT_EQ(world.requestCommand(SCMD_LOAD_MISSION, &record, sizeof(record)), 1);
  }
  static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  // An object class of the factory whose configuration names script (and the extra lines).
  std::string addClass(const std::string& name, const std::string& script, const std::string& extra = "")
  {
    const std::string path = "LuaScripts/WorldObjects/" + name + ".txt";
    write(path, "class_name = CScriptedThing\nscript = \"LuaScripts/WorldObjects/" + script + "\"\n" + extra);
    return path;
  }
  CScriptedThing* create(const std::string& path)
  {
    return static_cast<CScriptedThing*>(world.createObject(path.c_str(), 0, nullptr));
  }
  std::vector<std::string> scriptTexts()
  {
    SStructMessageList messages;
    world.PeekOutMessages(messages);
    std::vector<std::string> texts;
    for (const SStructMessage& message : messages)
      if (message.m_iType == SCRIPT_TEXT_MESSAGE)
        texts.emplace_back(reinterpret_cast<const char*>(message.m_pData));
    CAsyncMessageQueue::freeMessages(messages);
    return texts;
  }
  CExpressionMan& scripts() { return *world.getExpressionMan(); }

  fs::path root;
  fs::path previous;
  CSimulationThread world;
};

constexpr const char* BUMPING = "extern void Bump();\nBump();\nexport void OnUpdate() { Bump(); }\n";
} // namespace

TEST_F(ScriptBinding, AConfigurationAndItsNestedDevicesLoadTheirScripts)
{
  write("LuaScripts/WorldObjects/body.c", BUMPING);
  write("LuaScripts/WorldObjects/engine.c", "auto e() { return 1; }\n");
  write("LuaScripts/WorldObjects/wheel.c", "auto w() { return 2; }\n");
  const std::string path = addClass("Machine", "body.c",
                                    "[device]\nscript = \"LuaScripts/WorldObjects/engine.c\"\n"
                                    "[device]\nscript = \"LuaScripts/WorldObjects/wheel.c\"\n[end]\n[end]\n");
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
  EXPECT_TRUE(scriptTexts().empty());
  CScriptedThing* thing = create(path);
  EXPECT_EQ(thing->getScriptInstance(), nullptr);
  // The machine's first text names the missing function; the failed call follows it.
  const std::vector<std::string> texts = scriptTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(texts[0].find("CScriptedThing' does not define 'Foo'"), std::string::npos) << texts[0];
  int naming = 0;
  for (const std::string& text : texts)
    naming += text.find("does not define 'Foo'") != std::string::npos ? 1 : 0;
  EXPECT_EQ(naming, 1) << ::testing::PrintToString(texts);
  world.removeObject(thing);
  // A build without errors: the close rewrites the log with the run-time errors alone.
  write("exp.log", "an older text\n");
  ASSERT_EQ(world.requestCommand(SCMD_CLOSE_MISSION, nullptr, 0), 0);
  std::ifstream log("exp.log");
  const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(logged.find("an older text"), std::string::npos) << logged;
  EXPECT_NE(logged.find("does not define 'Foo'"), std::string::npos) << logged;
}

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
  EXPECT_EQ(kept, logged);
}

TEST_F(ScriptBinding, ALoadingServerReportsAMissingCompiledFile)
{
  CExpressionMan server(true);
  EXPECT_EQ(server.getModule("LuaScripts/WorldObjects/none.c", CMF_COMPILE | CMF_LOAD | CMF_SAVE), nullptr);
  std::string messages;
  ASSERT_TRUE(server.flushBuildMessages(&messages));
  EXPECT_EQ(messages, "file not found: 'LuaScripts\\scb\\none.scb'\n");
  EXPECT_FALSE(fs::exists("LuaScripts/scb/none.scb"));
}

TEST_F(ScriptBinding, DebugSettingDefinesDebugAndMakesCompiledFilesStale)
{
  write("LuaScripts/WorldObjects/debug.c", "#ifdef _DEBUG\nexport void OnDebug() { }\n#endif\n");
  const std::string path = addClass("Debugged", "debug.c");
  CCommonSettings* saved = g_pCommonSettings;
  // Each manager reads the setting of the store in place at its first preload.
  auto build = [&](const char* settingsText, bool precompiledOnly) {
    CCommonSettings settings;
    settings.LoadFromText(settingsText);
    g_pCommonSettings = &settings;
    CExpressionMan manager(precompiledOnly);
    manager.preloadScripts({path});
    g_pCommonSettings = saved;
    CCodeModule* module = manager.getModule("LuaScripts/WorldObjects/debug.c", CMF_LOAD);
    return module ? module->findFunction("OnDebug", 0) : -2;
  };
  EXPECT_EQ(build("[system]\nsdebug = 0\n", false), -1);
  // A loading server keeps the compiled file; a compiling one finds it stale and compiles again.
  EXPECT_EQ(build("[system]\nsdebug = 1\n", true), -1);
  EXPECT_GT(build("[system]\nsdebug = 1\n", false), 0);
  EXPECT_GT(build("[system]\nsdebug = 1\n", true), 0);
}
