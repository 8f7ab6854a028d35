/*
 * Compiles small grammar texts and inspects what comes out: the messages sent to the handler, the
 * states built for rules and tokens, and the ids they draw. Compilation happens in the grammar
 * constructors, so most tests only construct a grammar on a recorder and then look at the recorder
 * or the finished states. A few also feed characters, where the effect of a definition shows only
 * in the tokens handed out.
 */
#include "GrammarRecorder.h"
#include "script/compiler/grammar/GroupTState.h"

#include <gtest/gtest.h>

namespace
{
// The constructor reports its messages while it compiles, so the list is complete as soon as the
// grammar exists. The recorder is declared first because the grammar keeps working with it and
// must be destroyed before it.
std::vector<std::string> tokenMessages(const std::string& text)
{
  CTokenRecorder recorder;
  CTokenGrammar grammar(&recorder, text);
  return recorder.messages;
}

std::vector<std::string> ruleMessages(const std::string& text)
{
  CParseRecorder recorder;
  CParseGrammar grammar(&recorder, text);
  return recorder.messages;
}

using TMessages = std::vector<std::string>;
} // namespace

TEST(GrammarCompiler, BuiltinTextsCompileWithoutMessages)
{
  for (int id : {GRAMMAR_SOURCE_TOKENS, GRAMMAR_DIRECTIVE_TOKENS, GRAMMAR_MACRO_ARGUMENT_TOKENS})
    EXPECT_EQ(tokenMessages(builtinGrammarText(id)), TMessages{}) << id;
  CParseRecorder recorder;
  CParseGrammar rules(&recorder, builtinGrammarText(GRAMMAR_LANGUAGE_RULES));
  EXPECT_EQ(recorder.messages, TMessages{});
  // The sizes here and below are pinned to the builtin texts: adding or removing a rule, fragment
  // or token there means changing these numbers too.
  EXPECT_EQ(rules.rules().size(), 58u);
  EXPECT_EQ(rules.root(), rules.findRule("root"));

  CTokenRecorder tokens;
  CTokenGrammar source(&tokens, builtinGrammarText(GRAMMAR_SOURCE_TOKENS));
  EXPECT_EQ(source.fragments().size(), 12u);
  EXPECT_EQ(source.tokens().size(), 79u);
  EXPECT_EQ(source.tokens().at("ETN_CONST_STRING")->annotation(), "const char *");
  EXPECT_EQ(source.tokens().at("ETN_BRACES_CLOSE")->annotation(), "]");
  EXPECT_EQ(source.tokens().at("ETN_OP_INC")->annotation(), "++");
  EXPECT_EQ(source.tokens().at("ETN_ID")->annotation(), "");
}

TEST(GrammarCompiler, RuleLineMessagesNameTheCompactedLine)
{
  EXPECT_EQ(ruleMessages("x ="), TMessages{"Error: nothing to define, x=\n"});
  EXPECT_EQ(ruleMessages("x [a]"), TMessages{"Error: nothing to define, x[a]\n"});
  EXPECT_EQ(ruleMessages("= x"), TMessages{"Error: undefined rule name, =x\n"});
  EXPECT_EQ(ruleMessages("x=[a]\nx=[b]"), TMessages{"Error: duplicate rule name, x=[b]\n"});
  EXPECT_EQ(ruleMessages("x=([a]"), TMessages{"Error: unmatched (): x=([a]\n"});
  EXPECT_EQ(ruleMessages("x=[a]]"), TMessages{"Error: unmatched []: x=[a]]\n"});
  // Two braces open and two close, yet the line is refused because a closing one comes first: the
  // check follows the order, not just the totals.
  EXPECT_EQ(ruleMessages("x=}{a}{"), TMessages{"Error: unmatched {}, x=}{a}{\n"});
  // A semicolon starts a comment, so the empty definition in the first line and the lone
  // parenthesis in the last are not looked at, and blank lines are skipped.
  EXPECT_EQ(ruleMessages("; x=\n\n  \t\nx=[a] ; \"(\""), TMessages{});
  CParseGrammar commaName(nullptr, "r,ignored=[a]");
  // The rule name ends at the comma; what stands between it and the equals sign is dropped.
  EXPECT_TRUE(commaName.findRule("r"));
  EXPECT_FALSE(commaName.findRule("r,ignored"));
  // A "%" in a line is text, never a format.
  EXPECT_EQ(ruleMessages("%s%n="), TMessages{"Error: nothing to define, %s%n=\n"});
}

TEST(GrammarCompiler, TokenLineMessages)
{
  EXPECT_EQ(tokenMessages("[a]x"), TMessages{"Error: = expected after ']', [a]x\n"});
  EXPECT_EQ(tokenMessages("{a}x=b"), TMessages{"Error: = expected after '}', {a}x=b\n"});
  EXPECT_EQ(tokenMessages("[a]="), TMessages{"Error: nothing to define, [a]=\n"});
  EXPECT_EQ(tokenMessages("[]=a"), TMessages{"Error: undefined rule/token name, []=a\n"});
  EXPECT_EQ(tokenMessages("{f}=a\n{f}=b"), TMessages{"Error: duplicate rule name, {f}=b\n"});
  EXPECT_EQ(tokenMessages("[t]=a\n[t]=b"), TMessages{"Error: duplicate token name, [t]=b\n"});
  // Lines that open with neither bracket are passed over without a message. Fragments and tokens
  // have separate name spaces, so f may be defined once as either.
  EXPECT_EQ(tokenMessages("; [t]\n\nplain text\n{f}=a\n[f]=b"), TMessages{});
}

TEST(GrammarCompiler, DuplicateTokenKeepsTheFirstDefinition)
{
  CTokenRecorder recorder;
  CTokenGrammar grammar(&recorder, "[t]=a\n[t]=b");
  feedText(grammar, "ab");
  ASSERT_EQ(recorder.tokens.size(), 1u);
  EXPECT_EQ(recorder.tokens[0].value, "a");
}

TEST(GrammarCompiler, LiteralsAreUnescapedAndClassed)
{
  struct SCase
  {
    std::string line;
    std::string text;
    std::string classes;
  };
  // The classes string runs parallel to the text, with "s" for a character that came from quotes
  // and a blank for any other. Blanks outside quotes vanish, those inside stay. Two cases are easy
  // to misread: four backslashes in the line yield one, and \xFF yields a zero byte followed by
  // two letters F, which is why that expected string needs an explicit length.
  const SCase cases[] = {
    {"'ab'", "ab", "ss"},
    {"'\\x41'", "A", "s"},
    {"'\\xFF'", std::string("\0FF", 3), "sss"},
    {"'\\\\\\\\'", "\\", "s"},
    {"'\\r\\n\\t'", "\r\n\t", "sss"},
    {"a 'b c' \"'\"", "ab c'", " ssss"},
    {"'open", "open", "ssss"},
    {"'\\x2'x", "\x02x", "s "},
  };
  for (const auto& item : cases)
  {
    SGrammarLine line;
    ASSERT_TRUE(scanGrammarLine(item.line, line));
    EXPECT_EQ(line.text, item.text) << item.line;
    EXPECT_EQ(line.classes, item.classes) << item.line;
  }
  SGrammarLine comment;
  EXPECT_FALSE(scanGrammarLine(";x", comment));
}

TEST(GrammarCompiler, BarsBindNeighbours)
{
  CParseRecorder recorder;
  // A bar joins only the two elements beside it, so "two" is a sequence of two choices, (a or b)
  // then (c or d), not a choice of three. Bars in a row extend the same choice, as in "three", and
  // the bar that ends "seq" has nothing to join and is ignored.
  CParseGrammar grammar(&recorder, "two={a} | {b} {c} | {d}\nthree={a} | {b} | {c}\nseq={a} {b} |\na=[x]\nb=[x]\nc=[x]\nd=[x]");
  auto group = [&](const std::string& name) { return std::dynamic_pointer_cast<CGroupPState>(grammar.findRule(name)); };

  auto two = group("two");
  ASSERT_FALSE(two->isChoice());
  ASSERT_EQ(two->elements().size(), 2u);
  for (const auto& element : two->elements())
  {
    auto choice = std::dynamic_pointer_cast<CGroupPState>(element);
    ASSERT_TRUE(choice && choice->isChoice());
    EXPECT_EQ(choice->elements().size(), 2u);
  }
  EXPECT_TRUE(group("three")->isChoice());
  EXPECT_EQ(group("three")->elements().size(), 3u);
  EXPECT_FALSE(group("seq")->isChoice());
  EXPECT_EQ(group("seq")->elements().size(), 2u);
}

TEST(GrammarCompiler, ChoiceWrapsRepeatedAlternatives)
{
  CParseRecorder recorder;
  CParseGrammar grammar(&recorder, "r=[a]* | [b]");
  auto rule = std::dynamic_pointer_cast<CGroupPState>(grammar.findRule("r"));
  ASSERT_TRUE(rule->isChoice());
  // The alternative itself must be a state that matches once, so the repeated list is put into a
  // group of its own and keeps its repetition inside.
  auto wrapper = std::dynamic_pointer_cast<CGroupPState>(rule->elements()[0]);
  ASSERT_TRUE(wrapper);
  EXPECT_EQ(wrapper->kind(), REP_ONCE);
  EXPECT_EQ(wrapper->elements()[0]->kind(), REP_ANY);
}

TEST(GrammarCompiler, TokenListsAndRanges)
{
  CParseRecorder recorder;
  recorder.tokenIds = {{"A", 3}, {"B", 7}, {"C", 9}};
  CParseGrammar grammar(&recorder, "r=[A, B-C,,C]");
  auto rule = std::dynamic_pointer_cast<CGroupPState>(grammar.findRule("r"));
  auto list = std::dynamic_pointer_cast<CTokenRangePState>(rule->elements()[0]);
  ASSERT_TRUE(list);
  using TRanges = std::vector<std::pair<std::int16_t, std::int16_t>>;
  // A single name becomes a range from itself to itself, and B-C covers 7 to 9. The empty item
  // between the two commas adds nothing, and the last C is kept although the range before it
  // already includes 9.
  EXPECT_EQ(list->ranges(), (TRanges{{3, 3}, {7, 9}, {9, 9}}));
  EXPECT_EQ(list->leadingToken(), 0);
  CParseGrammar single(&recorder, "r=[B][A]");
  EXPECT_EQ(single.root()->leadingToken(), 7);
}

TEST(GrammarCompiler, CharacterSets)
{
  CTokenGrammar owner(nullptr, "");
  auto set = [&](const std::string& text, const std::string& classes) {
    return CCharRangeTState(&owner, REP_ONCE, text, classes);
  };
  // The class "s" marks the minus as quoted, so it is a member of the set and not a range sign.
  auto plusMinus = set("+-", " s");
  for (int ch = 0; ch < 256; ++ch)
    EXPECT_EQ(plusMinus.holds(std::uint8_t(ch)), ch == '+' || ch == '-') << ch;
  // An open range runs to the end of the byte values: "a-" reaches 255, and "-z" below starts low
  // enough to hold 1.
  auto upward = set("a-", "  ");
  EXPECT_TRUE(upward.holds('a') && upward.holds(255) && !upward.holds('a' - 1));
  auto downward = set("-z", "  ");
  EXPECT_TRUE(downward.holds(1) && downward.holds('z') && !downward.holds('z' + 1));
  // Characters after an unquoted caret are taken out of what stands before it; a quoted caret, as
  // below, is an ordinary member.
  auto excluded = set("a-z^mq", "       ");
  EXPECT_TRUE(excluded.holds('a') && !excluded.holds('m') && !excluded.holds('q') && excluded.holds('z'));
  auto literalCaret = set("^", "s");
  EXPECT_TRUE(literalCaret.holds('^'));
}

TEST(GrammarCompiler, FullFirstCharacterEntrySkipsTheSeventeenthToken)
{
  std::string text;
  // Seventeen tokens begin with the same character and match the same text, one more than the
  // entry for a first character can take.
  for (int i = 1; i <= 17; ++i)
    text += "[t" + std::to_string(i) + "]=a\n";
  CTokenRecorder recorder;
  CTokenGrammar grammar(&recorder, text);
  feedText(grammar, "a");
  ASSERT_EQ(recorder.names.size(), 1u);
  // A tie goes to the later token: the sixteenth, as the seventeenth was never started.
  EXPECT_EQ(recorder.names[0], "t16");
}

TEST(GrammarCompiler, EscapedBytesMatchAsCharacters)
{
  CTokenRecorder recorder;
  // The reference to an undefined fragment matches nothing, so "none" is complete with z alone.
  CTokenGrammar grammar(&recorder, "[hex]='\\x41'\n[zero]='\\xFF'\n{f}=q\n[frag]={f}{f}\n[none]={missing}z");
  feedText(grammar, "A");
  feedText(grammar, std::string("\0FF", 3));
  feedText(grammar, "qq");
  feedText(grammar, "z");
  EXPECT_EQ(recorder.names, (std::vector<std::string>{"hex", "zero", "frag", "none"}));
  EXPECT_EQ(recorder.tokens[1].value, std::string("\0FF", 3));
  EXPECT_EQ(recorder.tokens[2].value, "qq");
}

TEST(GrammarCompiler, StatesDrawConsecutiveIdsFromTheDefaultCounter)
{
  // Grammars without a handler share one running counter, so only the distance between ids can be
  // checked, not their values.
  CTokenGrammar first(nullptr, "[a]=x");
  CTokenGrammar second(nullptr, "[b]=x");
  // A token definition and its one character element: two ids each.
  EXPECT_EQ(second.tokens().at("b")->id(), first.tokens().at("a")->id() + 2);
  CParseGrammar rulesA(nullptr, "r=[t]");
  CParseGrammar rulesB(nullptr, "r=[t]");
  // The rule, the token list and its token name draw from the rule counter.
  EXPECT_EQ(rulesB.root()->id(), rulesA.root()->id() + 3);
}
