/*
 * Checks how a data context resolves script names to C++ functions and variables, calls them with
 * argument cells and reports what it cannot find. Most tests register a CSample method or use one
 * of the common functions, then go through call(), which hashes the name and passes an extern
 * index along with the arguments. That index picks a slot in the context's function cache, so
 * several tests reuse or skip indices on purpose. CRecordingHost takes the simulation's place and
 * keeps what arrives, which lets a test compare the cells it sent with what came out at the far
 * end.
 */
#include "script/runtime/CodeModule.h"
#include "script/runtime/ExpDataContext.h"
#include "script/runtime/ExpHost.h"
#include "script/runtime/ExpVM.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/VMContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
// Keeps every message as a row of floats or a text, in order of arrival, so that a test can
// compare whole rows at once.
class CRecordingHost : public IExpHost
{
public:
  bool isKalvexHost() const override { return m_bKalvex; }
  void postControlValue(std::int32_t id, float value, float second) override
  {
    // The id is converted explicitly because a braced list of floats refuses a narrowing integer.
    // Integers up to 2^24 stay exact, so 697 compares equal.
    m_Posted.push_back({float(id), value, second});
  }
  void setControlValue(std::int32_t id, float value) override { m_Set.push_back({float(id), value}); }
  void outputText(const char* text) override { m_Texts.emplace_back(text); }

  // True is also what a context without a host answers, so a test has to switch this to false to
  // see that the host is really asked.
  bool m_bKalvex = true;
  std::vector<std::vector<float>> m_Posted;
  std::vector<std::vector<float>> m_Set;
  std::vector<std::string> m_Texts;
};

class CSample : public CExpDataContext
{
public:
  using CExpDataContext::CExpDataContext;
  std::int32_t twice(std::int32_t v) { return 2 * v; }
  float half(float v) const { return v / 2; }
};

SExpCell intCell(std::int32_t v)
{
  SExpCell c;
  setCellInt(c, v);
  return c;
}

// Calls as a script would: index is the extern number that selects the cache slot, and an empty
// args list passes a count of 0. False means that the name was not found or the caller refused the
// arguments.
bool call(CExpDataContext& context, const char* name, std::int32_t index, std::vector<SExpCell> args, SExpCell& out,
          SVMContext* vm = nullptr)
{
  return context.callFunction(makeHashedName(name), index, args.data(), std::int32_t(args.size()), &out, vm);
}
} // namespace

TEST(ExpDataContext, NameKeysCarryTheirFnv1aHash)
{
  EXPECT_EQ(makeHashedName("").hash, 0xcbf29ce484222325ull);
  // FNV-1a xors the byte in before it multiplies. Plain FNV-1 multiplies first and would give
  // another value for the same letter.
  EXPECT_EQ(makeHashedName("a").hash, 0xaf63dc4c8601ec8cull);
}

TEST(ExpDataContext, CommonFunctionsComeFirstAndTheFirstRegistrationWins)
{
  CSample context;
  const CExpDataContext::CClassTable* table = context.classTable();
  ASSERT_EQ(table, &CExpDataContext::commonTable());
  ASSERT_EQ(table->functions().size(), 4u);
  EXPECT_EQ(table->functions()[0].name.text, "AppendText");
  EXPECT_EQ(table->functions()[1].name.text, "IsKalvex");
  CExpDataContext::CFuncCaller* first = table->functions()[0].caller;
  // The name is already in the common table, so registration returns null, the table keeps its
  // caller and the context's own list stays empty.
  EXPECT_EQ(context.registerFunction("AppendText", new CExpDataContext::CDirectFunc<CSample, std::int32_t, std::int32_t>(
                                                       &context, &CSample::twice)),
            nullptr);
  EXPECT_EQ(table->functions()[0].caller, first);
  EXPECT_TRUE(context.functions().empty());
  SExpCell result;
  ASSERT_TRUE(call(context, "AppendText", 0, {}, result));
  EXPECT_EQ(cellToInt(result), 0);
}

TEST(ExpDataContext, AppendTextFormatsEachKindAndCountsWhatItPasses)
{
  CRecordingHost host;
  CSample context(&host);
  SExpCell ch;
  ch.value = 'a';
  ch.kind = CK_CHAR;
  SExpCell dbl;
  setCellDouble(dbl, 2.5);
  SExpCell text;
  makeConstCharPtrCell("x", &text);
  SExpCell none;
  none.kind = CK_NULL;
  SExpCell flag;
  flag.value = 1;
  // An unsigned char cell is written as a number, so 1 comes out as "1", while the plain CK_CHAR
  // cell above comes out as the letter.
  flag.kind = CK_CHAR | CK_UNSIGNED;
  SExpCell structValue;
  structValue.kind = CK_REF;
  SExpCell result;
  ASSERT_TRUE(call(context, "AppendText", 0, {ch, intCell(7), dbl, text}, result));
  EXPECT_EQ(cellToInt(result), 4);
  EXPECT_EQ(host.m_Texts, (std::vector<std::string>{"a", "7", "2.500000", "x"}));
  host.m_Texts.clear();
  ASSERT_TRUE(call(context, "AppendText", 0, {none, flag, structValue}, result));
  // Three cells go in but the CK_REF one is passed over, so the count is 2. The null cell does
  // count, as the word NULL.
  EXPECT_EQ(cellToInt(result), 2);
  EXPECT_EQ(host.m_Texts, (std::vector<std::string>{"NULL", "1"}));
}

TEST(ExpDataContext, HostFunctionsReachTheSimulation)
{
  CRecordingHost host;
  CSample context(&host);
  SExpCell result;
  SExpCell value;
  setCellFloat(value, 0.5f);
  SExpCell second;
  setCellFloat(second, 2.0f);
  ASSERT_TRUE(call(context, "SendInGameGUIMessage", 0, {intCell(697), value, second}, result));
  EXPECT_EQ(cellToInt(result), 1);
  ASSERT_EQ(host.m_Posted.size(), 1u);
  EXPECT_EQ(host.m_Posted[0], (std::vector<float>{697, 0.5f, 2.0f}));
  ASSERT_TRUE(call(context, "SendInGameGUIMessageAuto", 1, {intCell(12), value}, result));
  EXPECT_EQ(host.m_Set[0], (std::vector<float>{12, 0.5f}));
  // Wrong argument counts fail without touching the host.
  EXPECT_FALSE(call(context, "SendInGameGUIMessageAuto", 1, {intCell(12)}, result));
  EXPECT_EQ(host.m_Set.size(), 1u);

  ASSERT_TRUE(call(context, "IsKalvex", 2, {}, result));
  EXPECT_TRUE(cellToBool(result));
  host.m_bKalvex = false;
  // Slot 2 was filled by the call before. The answer still follows the host, so the cache holds
  // the caller and not its result.
  ASSERT_TRUE(call(context, "IsKalvex", 2, {}, result));
  EXPECT_FALSE(cellToBool(result));
  CSample alone;
  ASSERT_TRUE(call(alone, "IsKalvex", 0, {}, result));
  EXPECT_TRUE(cellToBool(result));
}

TEST(ExpDataContext, CacheGrowsToTheHeapAndKeepsEarlierEntries)
{
  CSample context;
  context.registerFunction("Twice", new CExpDataContext::CDirectFunc<CSample, std::int32_t, std::int32_t>(
                                        &context, &CSample::twice));
  SExpCell result;
  ASSERT_TRUE(call(context, "Twice", 3, {intCell(21)}, result));
  EXPECT_EQ(cellToInt(result), 42);
  EXPECT_FALSE(context.functionCacheOnHeap());
  CExpDataContext::CFuncCaller* cached = context.functionCacheEntry(3);
  ASSERT_NE(cached, nullptr);

  ASSERT_TRUE(call(context, "IsKalvex", 20, {}, result));
  // The size is the highest index used plus one: index 20 gives 21 slots.
  EXPECT_EQ(context.functionCacheSize(), 21);
  // The 21 slots needed plus an eighth of 16 as slack make 23.
  EXPECT_EQ(context.functionCacheCapacity(), 16 / 8 + 20 + 1);
  EXPECT_TRUE(context.functionCacheOnHeap());
  EXPECT_EQ(context.functionCacheEntry(3), cached);
  // Slots between the used indices read as null after the growth, so a gap is not taken for a
  // resolved function.
  EXPECT_EQ(context.functionCacheEntry(4), nullptr);
}

TEST(ExpDataContext, AnIndexReusedForAnotherNameResolvesThatName)
{
  // An evaluated expression runs another module on the same context: its extern 0 is not the
  // object script's extern 0.
  CSample context;
  context.registerFunction("Twice", new CExpDataContext::CDirectFunc<CSample, std::int32_t, std::int32_t>(
                                        &context, &CSample::twice));
  std::int32_t value = 7;
  std::int32_t other = 8;
  auto intType = std::make_shared<CCint>();
  context.registerVariable("Value", &value, intType);
  context.registerVariable("Other", &other, intType);
  SExpCell result;
  ASSERT_TRUE(call(context, "Twice", 0, {intCell(4)}, result));
  EXPECT_EQ(cellToInt(result), 8);
  // Slot 0 still holds Twice from the call above. The name has to be compared as well as the
  // index, or this call would run Twice.
  ASSERT_TRUE(call(context, "IsKalvex", 0, {}, result));
  EXPECT_TRUE(cellToBool(result));
  // A miss on an occupied slot has to fail instead of falling back to the function cached there.
  EXPECT_FALSE(call(context, "Nowhere", 0, {}, result));
  ASSERT_TRUE(call(context, "Twice", 0, {intCell(5)}, result));
  EXPECT_EQ(cellToInt(result), 10);

  ASSERT_TRUE(context.getVariable(makeHashedName("Value"), 0, &result));
  // The cell carries the address of the registered variable itself, not of a copy, so a script can
  // write through it.
  EXPECT_EQ(cellAddress<std::int32_t>(result), &value);
  ASSERT_TRUE(context.getVariable(makeHashedName("Other"), 0, &result));
  EXPECT_EQ(cellAddress<std::int32_t>(result), &other);
  EXPECT_FALSE(context.getVariable(makeHashedName("Missing"), 0, &result));
}

TEST(ExpDataContext, UnknownFunctionsAreReportedOnEveryCall)
{
  CExpVM vm;
  CCodeModule module;
  module.sources.push_back(SSourceFile{"LuaScripts/test.scr"});
  vm.context()->m_Module = &module;
  vm.setLogPath((::testing::TempDir() + "exp_context_test.log").c_str());
  CSample context;
  SExpCell result;
  std::string logged;
  for (int round = 0; round < 2; ++round)
  {
    EXPECT_FALSE(call(context, "Nowhere", 0, {}, result, vm.context()));
    // The machine keeps each distinct text once until it is flushed.
    EXPECT_EQ(vm.flushErrors(true, &logged), 1);
  }
  // The first and last positions differ only if the text occurs at least twice, which also needs
  // flushErrors to append to logged across the rounds.
  EXPECT_NE(logged.find("Object '"), logged.rfind("Object '")) << logged; // reported twice
  EXPECT_NE(logged.find("does not define 'Nowhere'"), std::string::npos) << logged;
  EXPECT_NE(logged.find("CSample"), std::string::npos) << logged;
  // A late registration is found, since misses are not cached.
  context.registerFunction("Nowhere", new CExpDataContext::CDirectFunc<CSample, std::int32_t, std::int32_t>(
                                          &context, &CSample::twice));
  EXPECT_TRUE(call(context, "Nowhere", 0, {intCell(1)}, result, vm.context()));
}

TEST(ExpDataContext, DirectCallersRefuseWrongCountsAndNullObjects)
{
  CSample context;
  context.registerFunction("Half", new CExpDataContext::CDirectFuncConst<CSample, float, float>(&context, &CSample::half));
  context.registerFunction("Lost", new CExpDataContext::CDirectFunc<CSample, std::int32_t, std::int32_t>(
                                       nullptr, &CSample::twice));
  // The 99 is a marker: it is still there after the two refused calls, so a wrong count leaves the
  // result cell untouched.
  SExpCell result = intCell(99);
  SExpCell value;
  setCellFloat(value, 3.0f);
  EXPECT_FALSE(call(context, "Half", 0, {}, result));
  EXPECT_FALSE(call(context, "Half", 0, {value, value}, result));
  EXPECT_EQ(cellToInt(result), 99);
  ASSERT_TRUE(call(context, "Half", 0, {value}, result));
  EXPECT_FLOAT_EQ(cellToFloat(result), 1.5f);
  // The argument count is right here, so the null object given at registration is what makes the
  // call fail.
  EXPECT_FALSE(call(context, "Lost", 1, {intCell(1)}, result));
}

TEST(ExpDataContext, VariablesResolveAsReferencesAndThisPointerRebinds)
{
  CSample context;
  std::int32_t first = 1;
  std::int32_t second = 2;
  auto intType = std::make_shared<CCint>();
  context.registerVariable("Value", &first, intType);
  // For variables the later registration wins, so the lookup below finds second. A function name
  // already in the common table keeps its first caller instead.
  context.registerVariable("Value", &second, intType);
  SExpCell result;
  ASSERT_TRUE(context.getVariable(makeHashedName("Value"), 0, &result));
  EXPECT_EQ(cellAddress<std::int32_t>(result), &second);
  EXPECT_EQ(result.kind, 23);
  EXPECT_FALSE(context.getVariable(makeHashedName("Missing"), 1, &result));

  EXPECT_EQ(context.selfType(), CExpDataContext::nullType().get());
  auto firstType = std::make_shared<CCint>();
  auto secondType = std::make_shared<CCdouble>();
  context.bindThisPointer(firstType);
  context.bindThisPointer(secondType);
  ASSERT_TRUE(context.getVariable(makeHashedName("thisptr"), 2, &result));
  EXPECT_EQ(result.type, secondType.get());
  // The cell addresses a pointer to the context, not the context itself, so it takes one more
  // dereference to reach the object.
  EXPECT_EQ(*cellAddress<void*>(result), static_cast<void*>(&context));
  // The lookup alone could not tell a replaced entry from an old one hidden behind the new, so the
  // entries are counted.
  int thisEntries = 0;
  for (const auto& entry : context.variables())
    thisEntries += entry.name.text == "thisptr";
  EXPECT_EQ(thisEntries, 1);
}
