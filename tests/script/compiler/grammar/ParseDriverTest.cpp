/*
 * Runs compiled rule grammars over lists of token kinds and checks which rules complete or fail,
 * at which positions, and how many tokens are taken. The fixture turns script source into kinds
 * with the builtin token grammar and matches them with the language rules, while the plain tests
 * use tiny grammars with hand-picked token ids. Results are read from the recorder, whose event
 * lists grow until a test clears them.
 */
#include "GrammarRecorder.h"

#include <gtest/gtest.h>

namespace
{
using TNames = std::vector<std::string>;

// The recorder must stay declared before the grammar: members are built in that order, and the
// grammar calls the recorder for ids while its constructor compiles the rules.
class LanguageParse : public testing::Test
{
protected:
  LanguageParse()
    : grammar(&recorder, builtinGrammarText(GRAMMAR_LANGUAGE_RULES))
  {
  }

  // The statement-level rules that completed for a source.
  TNames statementsOf(const std::string& source)
  {
    // Kept in the fixture so that tests can compare the match result with the length of the list,
    // closing ETN_NONE included.
    kinds = scriptTokenKinds(source);
    result = parseKinds(grammar, kinds);
    return recorder.statements();
  }

  CParseRecorder recorder;
  CParseGrammar grammar;
  std::vector<std::int32_t> kinds;
  int result = 0;
};
} // namespace

TEST_F(LanguageParse, EmptyListCompletesTheRootOnce)
{
  std::vector<std::int32_t> none;
  EXPECT_EQ(parseKinds(grammar, none), 0);
  ASSERT_EQ(recorder.completed.size(), 1u);
  EXPECT_EQ(recorder.completed[0].rule, "root");
  EXPECT_EQ(recorder.completed[0].count, 0);
  EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(LanguageParse, StatementsMatchTheirRules)
{
  struct SCase
  {
    const char* source;
    TNames statements;
  };
  // Expected entries read rule@first+count, counted in tokens. "if (a) b; else c;" has nine, hence
  // kw_if@0+9; its inner statements complete too, but statements() leaves out those nested deeper.
  const SCase cases[] = {
    {"if (a) b; else c;", {"kw_if@0+9"}},
    {"else c;", {"kw_else@0+1", "single_expression_no_array@1+2"}},
    {"a = array<int>[3];", {"single_create_array@0+10"}},
    {"a = {1, 2};", {"single_init_array@0+8"}},
    {"case 1:", {"kw_case@0+3"}},
    {"auto f(a, b = 2, ...) { return a; }", {"func_def@0+16"}},
    {"void g();", {"func_decl@0+5"}},
    {"extern x, y;", {"ext_vars@0+5"}},
    {"while (i < 3) i++;", {"kw_while@0+9"}},
    {"enum E { A = 1, B, };", {"kw_enum@0+11"}},
  };
  for (const auto& item : cases)
  {
    // Completions of the previous source would otherwise be listed again with this one.
    recorder.completed.clear();
    EXPECT_EQ(statementsOf(item.source), item.statements) << item.source;
    EXPECT_EQ(result, int(kinds.size())) << item.source;
  }
  EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(LanguageParse, CaseWithConditionalIsNoCase)
{
  TNames statements = statementsOf("case 1 ? 2 : 3:");
  for (const auto& statement : statements)
    EXPECT_NE(statement.rfind("kw_case", 0), 0u) << statement;
  // Every token is still taken, one exception symbol at a time.
  EXPECT_EQ(result, int(kinds.size()));
}

TEST_F(LanguageParse, RootResumesAfterAStatementError)
{
  // For a rule named here the recorder answers a failure with true, which makes it a statement
  // error instead of a quiet retry.
  recorder.errorRules = {"kw_if"};
  // "if ( a" fails at ";" after three tokens; the sentence loop resumes at the ";".
  TNames statements = statementsOf("if (a; b = 1;");
  EXPECT_EQ(statements, (TNames{"single_expression_no_array@3+1", "single_expression_no_array@4+4"}));
  ASSERT_FALSE(recorder.failed.empty());
  EXPECT_EQ(recorder.failed[0].rule, "kw_if");
  // The event gives the token that did not fit, the ";" at index 3, not the token where the rule
  // began.
  EXPECT_EQ(recorder.failed[0].start, 3);
  EXPECT_EQ(recorder.completed.back().rule, "root");
  EXPECT_EQ(recorder.completed.back().count, int(kinds.size()));
}

TEST_F(LanguageParse, ListWithoutEndTokenStillCompletes)
{
  std::vector<std::int32_t> ids = scriptTokenKinds("a; b;");
  ids.pop_back();
  EXPECT_EQ(parseKinds(grammar, ids), int(ids.size()));
  EXPECT_EQ(recorder.completed.back().rule, "root");
}

TEST(ParseDriver, FailedSequenceIsRetriedByTheNextAlternative)
{
  CParseRecorder recorder;
  recorder.tokenIds = {{"X", 1}, {"Y", 2}, {"Z", 3}};
  // Rule a takes X and fails at index 1 on Z. The choice then goes back to index 0 for b, so the
  // failure is recorded at 1 and the completion at 0 with both tokens.
  CParseGrammar grammar(&recorder, "root={a} | {b}\na=[X][Y]\nb=[X][Z]");
  EXPECT_EQ(parseKinds(grammar, {1, 3}), 2);
  ASSERT_EQ(recorder.failed.size(), 1u);
  EXPECT_EQ(recorder.failed[0].rule, "a");
  EXPECT_EQ(recorder.failed[0].start, 1);
  ASSERT_EQ(recorder.completed.size(), 1u);
  EXPECT_EQ(recorder.completed[0].rule, "b");
  EXPECT_EQ(recorder.completed[0].start, 0);
  EXPECT_EQ(recorder.completed[0].count, 2);
}

TEST(ParseDriver, UnmetOptionalElementGetsNoElementEvent)
{
  CParseRecorder recorder;
  recorder.tokenIds = {{"X", 1}, {"Y", 2}, {"Z", 3}};
  CParseGrammar grammar(&recorder, "r=[X][Y]?[Z]*[X]");
  EXPECT_EQ(parseKinds(grammar, {1, 1}), 2);
  // Y and Z match nothing and are passed without an event, which leaves the two X elements.
  ASSERT_EQ(recorder.elements.size(), 2u);
  EXPECT_EQ(recorder.elements[0].start, 0);
  EXPECT_EQ(recorder.elements[1].start, 1);
}

TEST(ParseDriver, UnknownReferenceIsReportedAtEachUse)
{
  CParseRecorder recorder;
  recorder.tokenIds = {{"X", 1}};
  // The missing rule is looked up again in each round of the repetition, so two tokens give two
  // messages, and the X alternative still takes both.
  CParseGrammar grammar(&recorder, "r=({nowhere} | [X])*");
  EXPECT_EQ(parseKinds(grammar, {1, 1}), 2);
  EXPECT_EQ(recorder.messages, TNames(2, "Referenced rule 'nowhere' not found"));
}

TEST(ParseDriver, RepetitionOfAnEmptyMatchEnds)
{
  CParseRecorder recorder;
  recorder.tokenIds = {{"X", 1}};
  // The inner group can succeed without taking a token. The outer repetition has to stop after
  // such a round, or it would go on forever at the same position.
  CParseGrammar grammar(&recorder, "r=([X]?)*[X]?");
  EXPECT_EQ(parseKinds(grammar, {2}), 0);
}
