/*
 * Checks the text the message table builds from a message number and its arguments, first on a
 * bare table with characters, strings and integers, then on a compiler's own table with tokens.
 */
#include "MemorySources.h"

#include <gtest/gtest.h>

TEST(SyntaxMessageTable, FormatsPlaceholders)
{
  CSyntaxMessageTable table;
  EXPECT_EQ(table.format(1, 'x'), "'x' is expected");
  EXPECT_EQ(table.format(0), "");
  EXPECT_EQ(table.format(58), "");
  // The argument's text ends at the '@', so "name@x" shows as 'name'.
  EXPECT_EQ(table.format(7, "name@x"), "identifier not found 'name'");
  EXPECT_EQ(table.format(36, "f", 3), "'f': function does not take 3 arguments");
  EXPECT_EQ(table.format(20), "nested functions are not alloweded");
  EXPECT_EQ(table.format(34, "a@b", "c@d"), "'a': illegal operator usage: c");
  // A 400-character argument must leave the result at exactly MAX_LENGTH.
  EXPECT_EQ(table.format(26, std::string(400, 'y')).size(), CSyntaxMessageTable::MAX_LENGTH);
}

TEST(SyntaxMessageTable, TokensUseTheirTextOrTheirKindText)
{
  // The compiler's preprocessor fills the kind texts from the grammars.
  CExpCompiler compiler("syntax_message_table.log");
  CSyntaxMessageTable& table = compiler.messageFormatter();
  const SExpToken identifier{ETN_ID, 0, "foo"};
  const SExpToken number{ETN_CONST_INT, 0, "42"};
  const SExpToken parenthesis{ETN_BRACEC_OPEN, 0, nullptr};
  const SExpToken end{ETN_NONE, 0, nullptr};
  EXPECT_EQ(table.format(11, &identifier), "unexpected 'foo'");
  // A constant shows its kind's text, so "42" does not appear, unlike the identifier's "foo".
  EXPECT_EQ(table.format(11, &number), "unexpected 'const'");
  EXPECT_EQ(table.format(11, &parenthesis), "unexpected '('");
  // An empty kind text still leaves the quotes.
  EXPECT_EQ(table.format(11, &end), "unexpected ''");
  EXPECT_EQ(table.format(2, '{', &identifier), "'{' is expected, found 'foo'");
}
