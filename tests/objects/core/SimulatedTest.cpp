/*
 * Tests scripted and networked objects without a real script engine or a connected client. The
 * fixture puts a fake script manager into the world; init reads the script key, asks the manager
 * for the module, runs its initialisation and looks up OnUpdate, and update() then calls that
 * handler. The fake records module requests and function indices, which the tests compare with the
 * expected order. The NetSimulated tests work with a null world and cover the enabled flag, the
 * channels and the creator that passes on a type id.
 */
#include "interfaces/common/CfgReader.h"
#include "interfaces/net/NetPacket.h"
#include "objects/Creator.h"
#include "objects/NetSimulated.h"
#include "script/runtime/CodeModule.h"
#include "script/runtime/ExpressionMan.h"
#include "script/runtime/GameObjectExeInst.h"
#include "tests/support/ServiceWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
// Knows one module and records the functions it runs.
class CFakeScripts : public IExpressionMan
{
public:
  CCodeModule* getModule(const std::string& path, std::uint32_t mode) override
  {
    // Recorded before the path is compared, so requests for unknown modules are seen too.
    m_Requests.emplace_back(path);
    EXPECT_EQ(mode, CMF_LOAD);
    return path == "known.scr" ? &m_Module : nullptr;
  }
  bool callFunction(CExeInst* instance, std::int32_t index, SExpCell*, SExpCell*, std::int32_t) override
  {
    m_Calls.push_back(index);
    // Index 0 is the module's initialisation, the one call that m_bInitWorks can make fail.
    return index != 0 || m_bInitWorks;
  }

  // Handed out by address, so functions added to it before an object's init are found by that
  // init.
  CCodeModule m_Module;
  bool m_bInitWorks = true;
  std::vector<std::string> m_Requests;
  std::vector<std::int32_t> m_Calls;
};

class CScripted : public CNetSimulated
{
public:
  CScripted(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
    : CNetSimulated(gid, typeId, world, GOT_GROUP)
  {
  }
  // Called from init; it gives the object its single channel, 25, with one packet handler.
  void initNetChannels() override { initNetChannel(25, this, &CScripted::onPacket, 3, true); }
  bool onPacket(CNetPacket*) { return true; }
};

void addFunction(CCodeModule& module, const char* name, std::int32_t entry, int parameters = 0)
{
  SFunctionRecord record;
  record.name = name;
  record.entry = entry;
  // The names stay empty, since the number of parameters is what the handler lookup is tested on.
  record.parameterNames.resize(std::size_t(parameters));
  // Assignment by name replaces an earlier record, which lets a test redefine OnUpdate for a
  // second object.
  module.functions[name] = record;
}

class SimulatedTest : public ::testing::Test
{
protected:
  // Has to come before an object's init, which gets its script manager through the world.
  void SetUp() override { m_World.m_pScripts = &m_Scripts; }

  bool initWith(CScripted& object, const char* text)
  {
    // One reader serves the whole fixture: a second call loads new text into the reader that
    // earlier objects were given.
    m_Config.LoadFromText(text, "LuaScripts/WorldObjects/Scripted.txt");
    return object.init(&m_Config, nullptr);
  }

  CFakeScripts m_Scripts;
  TestSupport::CServiceWorld m_World;
  CFGREADER m_Config;
};
} // namespace

TEST_F(SimulatedTest, NoScriptKeyMeansNoModuleRequest)
{
  CScripted object(1025, 1, &m_World);
  ASSERT_TRUE(initWith(object, "class_name = CScripted\nscript = \"\"\n"));
  EXPECT_TRUE(m_Scripts.m_Requests.empty());
  EXPECT_EQ(object.getScriptInstance(), nullptr);
  ASSERT_TRUE(initWith(object, "class_name = CScripted\nscript = missing.scr\n"));
  // A missing module is requested once and init still succeeds; the object simply has no script
  // instance.
  EXPECT_EQ(m_Scripts.m_Requests, std::vector<std::string>{"missing.scr"});
  EXPECT_EQ(object.getScriptInstance(), nullptr);
  EXPECT_EQ(object.getObjName(), "CScripted");
  object.deinit();
}

TEST_F(SimulatedTest, ScriptRunsItsInitialisationAndThenOnUpdate)
{
  addFunction(m_Scripts.m_Module, "OnUpdate", 40);
  CScripted object(1025, 1, &m_World);
  ASSERT_TRUE(initWith(object, "script = known.scr\n"));
  ASSERT_NE(object.getScriptInstance(), nullptr);
  EXPECT_EQ(object.getScriptInstance()->owner(), &object);
  EXPECT_EQ(object.getUpdateHandler(), 40);
  object.update(0.02);
  object.update(0.02);
  // Index 0 comes from init, then one 40 from each of the two updates.
  EXPECT_EQ(m_Scripts.m_Calls, (std::vector<std::int32_t>{0, 40, 40}));
  SExpCell result;
  EXPECT_TRUE(object.runScriptFunction(40, &result, nullptr, 0));
  object.deinit();
  EXPECT_EQ(object.getScriptInstance(), nullptr);
  // After deinit() the instance is gone, and a direct call reports failure instead of reaching the
  // manager.
  EXPECT_FALSE(object.runScriptFunction(40, &result, nullptr, 0));
}

TEST_F(SimulatedTest, HandlerAtIndexZeroOrWithParametersIsNotAnUpdate)
{
  // Entry 0 is already the initialisation, so an OnUpdate there must not run it again at each
  // step: the calls stay at {0}.
  addFunction(m_Scripts.m_Module, "OnUpdate", 0);
  CScripted object(1025, 1, &m_World);
  ASSERT_TRUE(initWith(object, "script = known.scr\n"));
  object.update(0.02);
  EXPECT_EQ(m_Scripts.m_Calls, std::vector<std::int32_t>{0});

  // update() has no arguments to pass, so a handler that wants one is refused and the index
  // becomes -1.
  addFunction(m_Scripts.m_Module, "OnUpdate", 40, 1);
  CScripted other(2049, 1, &m_World);
  ASSERT_TRUE(initWith(other, "script = known.scr\n"));
  EXPECT_EQ(other.getUpdateHandler(), -1);
}

TEST_F(SimulatedTest, FailedInitialisationLeavesNoScript)
{
  m_Scripts.m_bInitWorks = false;
  CScripted object(1025, 1, &m_World);
  // A failing script does not fail the object: init returns true and only the script instance is
  // dropped.
  EXPECT_TRUE(initWith(object, "script = known.scr\n"));
  EXPECT_EQ(object.getScriptInstance(), nullptr);
  EXPECT_TRUE(object.init(nullptr, nullptr));
}

TEST(NetSimulated, EnabledChangeIsReportedOnceAfterDisabling)
{
  CScripted object(1025, 1, nullptr);
  CFGREADER config;
  config.LoadFromText("class_name = CScripted\n", "x.txt");
  ASSERT_TRUE(object.init(&config, nullptr));
  EXPECT_TRUE(object.checkEnabledChange());
  object.setEnabled(false);
  // Asking consumes the change: the first check after setEnabled(false) returns true, the next two
  // false, until the flag is set again.
  EXPECT_TRUE(object.checkEnabledChange());
  EXPECT_FALSE(object.checkEnabledChange());
  EXPECT_FALSE(object.checkEnabledChange());
  object.setEnabled(true);
  EXPECT_TRUE(object.checkEnabledChange());
  object.deinit();
}

TEST(NetSimulated, ChannelsAreEmptyUntilAttachedAndReleasedWithTheirHandlers)
{
  CScripted object(1025, 7, nullptr);
  EXPECT_EQ(object.getObjName(), "0");
  // Releasing before init has to cope with a handler list that does not exist yet.
  object.releaseChannels();
  EXPECT_EQ(object.getHandlerList(), nullptr);

  CFGREADER config;
  config.LoadFromText("class_name = CScripted\n", "x.txt");
  ASSERT_TRUE(object.init(&config, nullptr));
  ASSERT_NE(object.getHandlerList(), nullptr);
  EXPECT_EQ(object.getHandlerList()->size(), 1u);
  EXPECT_EQ(object.getChannelCount(), 1);
  // Not attached to a client: writers get the empty record and send nothing.
  const CNetSimulated::SChannel& channel = object.getChannel(25);
  EXPECT_EQ(channel.m_pPacket, nullptr);
  EXPECT_FALSE(object.send(channel, 0xFFFF, 500));
  object.deinit();
  EXPECT_EQ(object.getHandlerList(), nullptr);
}

TEST(NetSimulated, NetCreatorPassesTheTypeId)
{
  CNetCreator<CScripted> creator;
  // The fourth argument becomes the object type here, while the name is still built from class and
  // gid.
  CGameObject* object = creator.create("CScripted", nullptr, 5121, 0xABCDu);
  auto* scripted = dynamic_cast<CScripted*>(object);
  ASSERT_NE(scripted, nullptr);
  EXPECT_EQ(scripted->getObjType(), 0xABCDu);
  EXPECT_EQ(scripted->getGid(), 5121u);
  EXPECT_STREQ(object->getName(), "CScripted_5121");
  EXPECT_FALSE(scripted->isNetworkReplica());
  EXPECT_TRUE(creator.destroy(object));
}
