/*
 * Feeds characters one at a time to token grammars and checks the tokens, errors and feed results
 * that follow. A token that could still grow is handed out only when a later character ends it,
 * which is why most texts close with a blank. The fixture uses the builtin source grammar, and the
 * plain tests use small grammars for single edge cases.
 */
#include "GrammarRecorder.h"

#include <gtest/gtest.h>

namespace
{
using TKinds = std::vector<std::int32_t>;

class SourceTokenizer : public testing::Test
{
protected:
  SourceTokenizer()
    : grammar(&recorder, builtinGrammarText(GRAMMAR_SOURCE_TOKENS))
  {
  }

  // Only the tokens are cleared; names and errors keep growing over the calls of one test. Blanks
  // have auxiliary kinds, so the result leaves them out.
  TKinds kindsOf(const std::string& text)
  {
    recorder.tokens.clear();
    feedText(grammar, text);
    return recorder.kinds();
  }

  CTokenRecorder recorder;
  CTokenGrammar grammar;
};
} // namespace

TEST_F(SourceTokenizer, TokenKindsOfShortTexts)
{
  struct SCase
  {
    const char* text;
    TKinds kinds;
  };
  // The longest match wins, so "ifx" is an identifier and no keyword. "09" falls back to a decimal
  // integer because 9 is no octal digit, and "<<=" comes out as two tokens, the shift and the
  // assignment.
  const SCase cases[] = {
    {"if ", {ETN_KW_IF}},
    {"ifx ", {ETN_ID}},
    {"a+b ", {ETN_ID, ETN_OP_PLUS, ETN_ID}},
    {"++ ", {ETN_OP_INC}},
    {"+= ", {ETN_OP_ASSIGN_ADD}},
    {"1.5 ", {ETN_CONST_DOUBLE}},
    {"1.5f ", {ETN_CONST_FLOAT}},
    {".5f ", {ETN_CONST_FLOAT}},
    {"012 ", {ETN_CONST_INT_OCT}},
    {"09 ", {ETN_CONST_INT}},
    {"0x1F ", {ETN_CONST_INT_HEX}},
    {"0b101 ", {ETN_CONST_INT_BIN}},
    {"1e5f ", {ETN_CONST_FLOAT_E}},
    {"1e5 ", {ETN_CONST_DOUBLE_E}},
    {"1.5e-3 ", {ETN_CONST_DOUBLE_E}},
    {"~ ", {ETN_OP_BITNOT}},
    {"~~ ", {ETN_INVALID}},
    {"a->b ", {ETN_ID, ETN_OP_MEMPTR, ETN_ID}},
    {"x<<=2; ", {ETN_ID, ETN_OP_ASL, ETN_OP_ASSIGN, ETN_CONST_INT, ETN_SEMICOLON}},
    {"f(a, ...) ", {ETN_ID, ETN_BRACEC_OPEN, ETN_ID, ETN_COMMA, ETN_VAARG, ETN_BRACEC_CLOSE}},
    {"\"a\\\"b\" ", {ETN_CONST_STRING}},
    {"'\\x4f' ", {ETN_CONST_CHAR}},
    {"a /* x * / */ b ", {ETN_ID, ETN_COMMENT_BLOCK, ETN_ID}},
    {"array<int> ", {ETN_KW_ARRAY, ETN_OP_LESS, ETN_ID, ETN_OP_GATE}},
  };
  for (const auto& item : cases)
  {
    EXPECT_EQ(kindsOf(item.text), item.kinds) << item.text;
    EXPECT_EQ(recorder.errors, std::vector<std::string>{}) << item.text;
  }
}

TEST_F(SourceTokenizer, ValuesAreTheMatchedCharacters)
{
  kindsOf("1.5 \"s\\n\" /*c*/ ");
  std::vector<std::string> values;
  for (const auto& token : recorder.tokens)
    if (token.id < TOKEN_KIND_COUNT)
      values.push_back(token.value);
  EXPECT_EQ(values, (std::vector<std::string>{"1.5", "\"s\\n\"", "/*c*/"}));
}

TEST_F(SourceTokenizer, TwoDotsAndALetterReportTheThreeDotToken)
{
  // The third character breaks off the three dots after two. It is not lost with them: the letter
  // starts the next token and arrives as an identifier.
  EXPECT_EQ(kindsOf("..a "), TKinds{ETN_ID});
  ASSERT_EQ(recorder.errors.size(), 1u);
  EXPECT_EQ(recorder.errors[0], "ETN_VAARG:..:a");
}

TEST_F(SourceTokenizer, LineCommentEndsWithItsLineFeed)
{
  kindsOf("// x\nb ");
  // The blank at the end finishes b but is itself still open, so it is not recorded as a third
  // token.
  ASSERT_EQ(recorder.names.size(), 2u);
  EXPECT_EQ(recorder.names[0], "line_comment");
  EXPECT_EQ(recorder.tokens[0].value, "// x\n");
  EXPECT_EQ(recorder.names[1], "ETN_ID");
}

TEST_F(SourceTokenizer, DisabledIdIsNeverStarted)
{
  // The set is consulted when tokens are started, so it can change on a compiled grammar. Without
  // the keyword, the same letters match as an identifier.
  grammar.m_disabledTokens.insert(ETN_KW_IF);
  EXPECT_EQ(kindsOf("if "), TKinds{ETN_ID});
  grammar.m_disabledTokens.erase(ETN_KW_IF);
  EXPECT_EQ(kindsOf("if "), TKinds{ETN_KW_IF});
}

TEST_F(SourceTokenizer, RefusedTokenRestartsTheTokenizer)
{
  recorder.refuse.insert(ETN_KW_IF);
  // "if" ends on its own last letter and is refused at the blank, which it did not consume.
  EXPECT_EQ(feedText(grammar, "if "), (std::vector<int>{1, 1, CTokenGrammar::FEED_REFUSED_BEFORE}));
  recorder.refuse = {ETN_SEMICOLON};
  // The semicolon is complete with its own character, so the refusal comes after that character
  // was consumed and gives the other result code.
  EXPECT_EQ(feedText(grammar, ";"), (std::vector<int>{CTokenGrammar::FEED_REFUSED}));
}

TEST(Tokenizer, CharacterNoTokenStartsIsNotConsumed)
{
  CTokenRecorder recorder;
  CTokenGrammar grammar(&recorder, "[a]=a");
  // The result 0 tells the caller that b was not taken; the tokenizer stays usable and reads the
  // following a as usual.
  EXPECT_EQ(feedText(grammar, "ba"), (std::vector<int>{0, 1}));
  EXPECT_EQ(recorder.names, std::vector<std::string>{"a"});
}

TEST(Tokenizer, GrammarWithoutTokensConsumesEverythingSilently)
{
  CTokenRecorder recorder;
  // A fragment alone starts nothing, yet the characters still count as consumed.
  CTokenGrammar grammar(&recorder, "{f}=a");
  EXPECT_EQ(feedText(grammar, "abc"), (std::vector<int>{1, 1, 1}));
  EXPECT_TRUE(recorder.tokens.empty());
}

TEST(Tokenizer, RepetitionThatConsumesNothingEnds)
{
  CTokenRecorder recorder;
  // Both inner groups can match without taking a character, so their repetition must end after an
  // empty round instead of looping.
  CTokenGrammar grammar(&recorder, "[t]=a(b?)*c\n[u]=x(q | (y?)^)");
  feedText(grammar, "abbc");
  feedText(grammar, "ac");
  feedText(grammar, "xz");
  EXPECT_EQ(recorder.names, (std::vector<std::string>{"t", "t", "u"}));
  EXPECT_EQ(recorder.tokens[0].value, "abbc");
}

TEST(Tokenizer, DefaultHandlerPrintsTextsUnformatted)
{
  testing::internal::CaptureStdout();
  // The percent signs would be read as conversions if names or lines were passed on as a format.
  // Feeding "abx" reaches both kinds of output: a completes the first token, and x breaks off the
  // second after b.
  CTokenGrammar grammar(nullptr, "[t%s]=a\n[u%n]=bq\n[v]x%s");
  feedText(grammar, "abx");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: = expected after ']', [v]x%s\n't%s': a\nErr 'u%n': b, 'x'\n");
}
