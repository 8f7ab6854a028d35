/*
 * Compiles short sources held in memory and checks the module, return value and messages each one
 * leaves. The fixture's compile helper stores the text as main.c and compiles it into the
 * fixture's module, while messages wait in the compiler until a test takes or flushes them. Some
 * tests go below whole compiles: they build a grammar from the language rules and pass hand-made
 * rule frames to the compiler's handlers. Every test has its own log file, removed before and
 * after it.
 */
#include "MemorySources.h"
#include "script/compiler/RuleIds.h"
#include "script/compiler/grammar/GrammarTexts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace
{
using TLines = std::vector<std::string>;

// A file that cannot be opened also gives an empty string. Binary mode keeps the bytes as written,
// so line ends compare exactly.
std::string readFile(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class CompilerFrame : public testing::Test
{
protected:
  // Members are built in declaration order, so the log name exists before the compiler gets its
  // pointer, and the compiler before the module that refers to it. Removing the log here drops
  // what an interrupted run may have left.
  CompilerFrame()
    : logName(std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log")
    , compiler(logName.c_str())
    , module(&compiler)
  {
    std::remove(logName.c_str());
  }
  ~CompilerFrame() override { std::remove(logName.c_str()); }

  bool compile(const std::string& source)
  {
    compiler.sources.files["main.c"] = source;
    return compiler.compile("main.c", module);
  }

  std::string logName;
  CMemoryCompiler compiler;
  CCodeModule module;
};
} // namespace

TEST_F(CompilerFrame, EmptySourceGivesAnEmptyModule)
{
  // Set to false first, so the check below proves that the compile itself sets the flag.
  module.compiledOk = false;
  EXPECT_TRUE(compile(""));
  EXPECT_TRUE(module.compiledOk);
  EXPECT_TRUE(module.code().empty());
  EXPECT_TRUE(module.functions.empty());
  ASSERT_EQ(module.sources.size(), 1u);
  EXPECT_EQ(module.sources[0].path, "main.c");
  EXPECT_EQ(module.sources[0].relative, 1);
  EXPECT_EQ(module.definitionsStamp, 0);
  EXPECT_EQ(compiler.getCompilerVersion(), 9473);
  EXPECT_EQ(compiler.takeMessages(), TLines{});
}

TEST_F(CompilerFrame, MissingSourceHasNoPositionPrefix)
{
  EXPECT_FALSE(compiler.compile("x.c", module));
  EXPECT_FALSE(module.compiledOk);
  EXPECT_EQ(compiler.takeMessages(), TLines{"file not found: 'x.c'"});
}

TEST_F(CompilerFrame, RepeatedMessageIsCountedButQueuedOnce)
{
  // Both signs on the line give the same text: the count goes to 2, while the flush delivers one
  // line.
  EXPECT_FALSE(compile("@ @;\n"));
  EXPECT_EQ(compiler.messageCount(), 2);
  std::string text = "kept";
  EXPECT_EQ(compiler.flushMessages(&text), 1);
  EXPECT_EQ(text, "main.c (1): invalid characters found\n");
  EXPECT_EQ(readFile(logName), "main.c (1): invalid characters found\n");
  EXPECT_EQ(compiler.flushMessages(&text), 0);
  EXPECT_EQ(text, "main.c (1): invalid characters found\n");

  compiler.reportHere(27);
  compiler.report(makePositionWord(1, 4), 27);
  compiler.report(makePositionWord(1, 4), 27);
  EXPECT_EQ(compiler.flushMessages(nullptr), 2);
  // Preprocessing failed, so no rule event moved the position from its start.
  EXPECT_EQ(readFile(logName), "main.c (1): invalid characters found\nmain.c (0): invalid characters found\n"
                               "?? (4): invalid characters found\n");
  compiler.clearLogFile();
  EXPECT_EQ(readFile(logName), "");
}

TEST_F(CompilerFrame, SyntaxMessagesOfTheRules)
{
  struct SCase
  {
    const char* source;
    TLines messages;
  };
  const SCase cases[] = {
    {"a = 1;\nvoid f() { }\nif (a) a++; else a--;\n", {}},
    {"void f() x;\n", {"main.c (1): '{' is expected, found 'x'"}},
    {"a = 1;\nif (a\n", {"main.c (2): unexpected end of file"}},
    {"}\n", {"main.c (1): unexpected '}'"}},
    {"array;\n", {"main.c (1): invalid array definition"}},
    {"case;\n", {"main.c (1): unexpected ';'"}},
    {"extern void f();\nextern x, y;\n", {}},
  };
  for (const auto& item : cases)
  {
    EXPECT_EQ(compile(item.source), item.messages.empty()) << item.source;
    EXPECT_EQ(compiler.takeMessages(), item.messages) << item.source;
  }
}

TEST_F(CompilerFrame, RuleIdsFollowTheLanguageList)
{
  EXPECT_EQ(compiler.ruleId("root"), 1);
  EXPECT_EQ(compiler.ruleId("kw_if"), 44);
  EXPECT_EQ(compiler.ruleId("kw_continue"), 58);
  // An unknown name gets a new id on each request, beginning above the listed rules, so asking
  // twice for the same name gives two ids.
  std::int32_t first = compiler.ruleId("no_such_rule");
  EXPECT_GE(first, 59);
  EXPECT_EQ(compiler.ruleId("no_such_rule"), first + 1);
  EXPECT_EQ(compiler.tokenId("ETN_PREP_SPACE"), 80);
}

TEST_F(CompilerFrame, DeclarationContextIsTheNearestBlockOrRoot)
{
  CParseGrammar grammar(&compiler, builtinGrammarText(GRAMMAR_LANGUAGE_RULES));
  auto frames = [&](std::initializer_list<const char*> names) {
    std::vector<SRuleFrame> result;
    for (const char* name : names)
      result.push_back({grammar.findRule(name).get(), 0, {}});
    return result;
  };
  auto inRoot = frames({"root", "any_sentence", "sentence", "single_expression"});
  // With kw_if as the nearest enclosing construct declarations are barred, although root lies
  // further out; a block inside it allows them again.
  auto inIf = frames({"root", "any_sentence", "sentence", "kw_if", "any_sentence", "sentence"});
  auto inBlock = frames({"root", "any_sentence", "sentence", "kw_if", "any_sentence", "block", "any_sentence"});
  EXPECT_TRUE(compiler.isDeclarationContext(inRoot.data(), int(inRoot.size())));
  EXPECT_FALSE(compiler.isDeclarationContext(inIf.data(), int(inIf.size())));
  EXPECT_TRUE(compiler.isDeclarationContext(inBlock.data(), int(inBlock.size())));
}

TEST_F(CompilerFrame, IncludedSourcesBecomeRelativeToTheMainFile)
{
  // Sources are keyed with backslashes while the compile and the include use forward slashes, so
  // finding them depends on the separators being unified.
  compiler.sources.files["scripts\\lib\\util.h"] = "u;\n";
  compiler.sources.files["other.h"] = "o;\n";
  compiler.sources.files["scripts\\main.c"] = "#include \"lib/util.h\"\n#include <other.h>\nm;\n";
  compiler.preprocessor().m_definitions["_DEBUG"] = "";
  EXPECT_TRUE(compiler.compile("scripts/main.c", module));
  ASSERT_EQ(module.sources.size(), 3u);
  EXPECT_EQ(module.sources[0].path, "main.c");
  EXPECT_EQ(module.sources[1].path, "lib\\util.h");
  EXPECT_EQ(module.sources[1].relative, 1);
  EXPECT_EQ(module.sources[2].path, "other.h");
  EXPECT_EQ(module.sources[2].relative, 0);
  EXPECT_EQ(module.definitionsStamp, std::int32_t(0xCEFAAE35u));
}

TEST_F(CompilerFrame, EventsAfterAReturnInTheBlockAreIgnored)
{
  EXPECT_TRUE(compile("a;\n"));
  CParseGrammar grammar(&compiler, builtinGrammarText(GRAMMAR_LANGUAGE_RULES));
  auto rule = [&](const char* name) { return grammar.findRule(name).get(); };
  std::vector<SRuleFrame> frames = {
    {rule("root"), 0, {}}, {rule("block"), 1, {}}, {rule("any_sentence"), 0, {}}, {rule("exception_symbols"), 0, {}}};

  // Word 3 of a block's frame marks that a return was seen; while it is set, the completed rule
  // reports nothing.
  frames[1].handlerWords[3] = 1;
  compiler.onRuleComplete(*rule("exception_symbols"), frames.data(), 4, 0, 1);
  EXPECT_EQ(compiler.takeMessages(), TLines{});

  // A block opened after the return is dead inside as well.
  std::vector<SRuleFrame> inner = {frames[0], frames[1], frames[2], {rule("block"), 0, {}}};
  compiler.onElement(*rule("block"), inner.data(), 4, 0, 1);
  EXPECT_EQ(inner[3].handlerWords[3], 1u);

  // With the mark cleared the same event reports the token, which shows that the mark alone
  // silenced it.
  frames[1].handlerWords[3] = 0;
  compiler.onRuleComplete(*rule("exception_symbols"), frames.data(), 4, 0, 1);
  EXPECT_EQ(compiler.takeMessages(), TLines{"main.c (1): unexpected 'a'"});
}
