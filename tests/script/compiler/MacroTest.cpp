/*
 * Runs the preprocessor alone and compares the tokens that macros leave, without compiling them.
 * The texts helper stores a source as main.c, resets the preprocessor, fills the fixture's token
 * buffer and takes the messages, so a test can check the joined texts and then the positions or
 * messages of that same run. Builtin macros are tested with a fixed clock, and predefined names by
 * the stamp computed from them.
 */
#include "MemorySources.h"
#include "script/compiler/Macro.h"

#include <gtest/gtest.h>

namespace
{
using TLines = std::vector<std::string>;

class Macros : public testing::Test
{
protected:
  // The token texts of main.c, blank-separated, without the end token.
  std::string texts(const std::string& main)
  {
    compiler.sources.files["main.c"] = main;
    CPreprocessor& preprocessor = compiler.preprocessor();
    preprocessor.reset();
    preprocessor.preprocessFile("main.c", "", &tokens, &compiler.sources, 0);
    messages = compiler.takeMessages();
    std::string joined;
    for (const SExpToken& token : tokens.tokens)
      if (token.kind != ETN_NONE)
        joined += (joined.empty() ? "" : " ") + preprocessor.tokenText(token);
    return joined;
  }

  CMemoryCompiler compiler;
  CExpTokenBuffer tokens;
  TLines messages;
};
} // namespace

TEST_F(Macros, ExpansionsOfDefinitions)
{
  struct SCase
  {
    const char* source;
    const char* tokens;
  };
  // F with two parameters stays a name when called with none, and N(3) loses its brackets although
  // N takes no arguments. A name is not expanded inside its own expansion, so A gives A + 1 once,
  // and P goes through Q back to P and stops. Commas inside nested round or curly brackets do not
  // split arguments.
  const SCase cases[] = {
    {"#define N 10\nint a = N;\n", "int a = 10 ;"},
    {"#define T int\nT x;\n", "int x ;"},
    {"#define F(a,b) a+b\nF(1, 2);\n", "1 + 2 ;"},
    {"#define F(a,b) a+b\nF;\nF();\n", "F ; F ;"},
    {"#define G() 7\nG;\n", "7 ;"},
    {"#define N 10\nN(3);\n", "10 ;"},
    {"#define S(x) #x\nS(a  b);\n", "\"a b\" ;"},
    {"#define C(a,b) a##b\nC(x,1);\n", "x1 ;"},
    {"#define A A+1\nA;\n", "A + 1 ;"},
    {"#define P Q\n#define Q P\nP;\n", "P ;"},
    {"#define F(a,b) a-b\nF((a),b);\n", "( a ) - b ;"},
    {"#define F(a,b) a-b\nF({1,2},x);\n", "{ 1 , 2 } - x ;"},
    {"#define F(a,b) a-b\nF(1,\n 2);\nz;\n", "1 - 2 ; z ;"},
    {"#define N 1\n#undef N\nN;\n", "N ;"},
    {"#define N 1\n#define N 2\nN;\n", "2 ;"},
    {"#define E\nE x;\n", "x ;"},
  };
  for (const auto& item : cases)
  {
    EXPECT_EQ(texts(item.source), item.tokens) << item.source;
    EXPECT_EQ(messages, TLines{}) << item.source;
  }
}

TEST_F(Macros, LinesOfACallOverTwoLines)
{
  texts("#define F(a,b) a-b\nF(1,\n 2) y;\n__LINE__;\n");
  std::vector<int> lines;
  for (const SExpToken& token : tokens.tokens)
    lines.push_back(positionLine(token.position));
  // The expansion and what follows it carry the line where the call ended.
  EXPECT_EQ(lines, (std::vector<int>{3, 3, 3, 3, 3, 4, 4, 4}));
  EXPECT_EQ(compiler.preprocessor().tokenText(tokens.tokens[5]), "4");
}

TEST_F(Macros, CallMessages)
{
  texts("#define F(a,b) a+b\nx = F(1);\n");
  EXPECT_EQ(messages, TLines{"main.c (2): macro 'F' does not take 1 arguments"});
  EXPECT_EQ(texts("#define\n"), "");
  EXPECT_EQ(messages, TLines{"main.c (1): macro identifier expected"});
  texts("#define 1\n");
  EXPECT_EQ(messages, TLines{"main.c (1): unexpected '1'"});
  texts("#define F(a,\n");
  EXPECT_EQ(messages, TLines{"main.c (1): unexpected ''"});
  texts("#define X+\n");
  EXPECT_EQ(messages, TLines{"main.c (1): unexpected '+'"});
  // Only the second line reports: a bare #undef passes without a message, one followed by a blank
  // does not.
  texts("#undef\n#undef \n");
  EXPECT_EQ(messages, TLines{"main.c (2): macro identifier expected"});
}

TEST_F(Macros, ParameterLimit)
{
  // Parameters run from p0 to p127; the 128th is refused, so 127 is the most a macro takes.
  std::string parameters;
  for (int i = 0; i < 128; ++i)
    parameters += (i ? ",p" : "p") + std::to_string(i);
  texts("#define M(" + parameters + ") 1\n");
  EXPECT_EQ(messages, TLines{"main.c (1): unexpected 'p127'"});
}

TEST_F(Macros, BuiltinMacros)
{
  CPreprocessor& preprocessor = compiler.preprocessor();
  // A fixed local time makes the date and time texts predictable. Months count from 0, so 2 is
  // March; the day is printed without padding, the hour with it.
  preprocessor.setClock([] {
    std::tm date{};
    date.tm_year = 2024 - 1900;
    date.tm_mon = 2;
    date.tm_mday = 5;
    date.tm_hour = 9;
    date.tm_min = 5;
    date.tm_sec = 3;
    date.tm_isdst = -1;
    return std::mktime(&date);
  });
  compiler.sources.files["c:\\game\\s\\a.txt"] = "\n\n\n\n\n\n__LINE__; __DATE__; __TIME__;\n";
  preprocessor.reset();
  EXPECT_EQ(preprocessor.preprocessFile("C:\\game\\s\\a.txt", "", &tokens, &compiler.sources, 0), 1);
  ASSERT_EQ(tokens.tokens.size(), 7u);
  EXPECT_STREQ(tokens.tokens[0].text, "7");
  EXPECT_STREQ(tokens.tokens[2].text, "\"Mar 5 2024\"");
  EXPECT_STREQ(tokens.tokens[4].text, "\"09:05:03\"");
  // The file macro names the file of position 0, the one just read; its backslashes stay as
  // they are, so it is read here directly rather than as a string constant.
  CPreprocessor::CFileMacro file(&preprocessor, "__FILE__");
  std::string text;
  EXPECT_TRUE(file.expand(nullptr, 0, text));
  EXPECT_EQ(text, "\"\\s\\a.txt\"");
  preprocessor.reset();
  EXPECT_TRUE(file.expand(nullptr, 0, text));
  EXPECT_EQ(text, "\"\"");
  // The short name begins at the last backslash but one; the second path has only one backslash
  // and stays whole.
  EXPECT_EQ(CPreprocessor::shortFileName("C:\\game\\LuaScripts\\plane.txt"), "\\LuaScripts\\plane.txt");
  EXPECT_EQ(CPreprocessor::shortFileName("a\\b"), "a\\b");
}

TEST_F(Macros, UndefinedBuiltinReturnsWithTheNextCompile)
{
  // The texts helper resets the preprocessor before each source, which brings the removed builtin
  // back.
  EXPECT_EQ(texts("#undef __LINE__\n__LINE__;\n"), "__LINE__ ;");
  EXPECT_EQ(texts("__LINE__;\n"), "1 ;");
}

TEST_F(Macros, PredefinedDefinitionsAndTheirStamp)
{
  CPreprocessor& preprocessor = compiler.preprocessor();
  EXPECT_EQ(preprocessor.definitionsStamp(), 0u);
  preprocessor.m_definitions["_DEBUG"] = "";
  EXPECT_EQ(preprocessor.definitionsStamp(), 0xCEFAAE35u);
  preprocessor.m_definitions["LEVEL"] = "3";
  EXPECT_EQ(texts("#ifdef _DEBUG\nd = LEVEL;\n#endif\n"), "d = 3 ;");

  // The same two definitions, added in the other order, must give the same stamp.
  CMemoryCompiler other;
  other.preprocessor().m_definitions["LEVEL"] = "3";
  other.preprocessor().m_definitions["_DEBUG"] = "";
  EXPECT_EQ(other.preprocessor().definitionsStamp(), preprocessor.definitionsStamp());
}
