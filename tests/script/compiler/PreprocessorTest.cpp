/*
 * Small in-memory scripts go through the preprocessor, and the resulting tokens, line positions
 * and exact messages are checked. The fixture stores a text as main.c, resets the preprocessor,
 * runs it and drains the message queue, so the helpers describe the latest run. Headers are put
 * into the source map under their resolved paths before the run that includes them, and stay there
 * for the rest of the test.
 */
#include "MemorySources.h"

#include <gtest/gtest.h>

namespace
{
using TLines = std::vector<std::string>;

class Preprocess : public testing::Test
{
protected:
  // Preprocesses "main.c" with the given text; returns preprocessFile's result.
  int run(const std::string& main)
  {
    compiler.sources.files["main.c"] = main;
    CPreprocessor& preprocessor = compiler.preprocessor();
    // Several tests call run() more than once and expect only the latest text's tokens, so a run
    // must not start from the state of the one before.
    preprocessor.reset();
    result = preprocessor.preprocessFile("main.c", "", &tokens, &compiler.sources, 0);
    // Taking the messages empties the queue, so each message list belongs to one run.
    messages = compiler.takeMessages();
    return result;
  }

  // The token texts, blank-separated, without the end token.
  std::string texts()
  {
    std::string joined;
    for (const SExpToken& token : tokens.tokens)
      if (token.kind != ETN_NONE)
        joined += (joined.empty() ? "" : " ") + compiler.preprocessor().tokenText(token);
    return joined;
  }

  // The end token is counted here although texts() leaves it out, so this list is one longer than
  // the token texts.
  std::vector<int> lines() const
  {
    std::vector<int> result;
    for (const SExpToken& token : tokens.tokens)
      result.push_back(positionLine(token.position));
    return result;
  }

  CMemoryCompiler compiler;
  CExpTokenBuffer tokens;
  int result = 0;
  TLines messages;
};
} // namespace

TEST_F(Preprocess, PlainSourceBecomesTokensWithPositions)
{
  EXPECT_EQ(run("int a = 1;\n  b(\"s\");\n"), 1);
  EXPECT_EQ(texts(), "int a = 1 ; b ( \"s\" ) ;");
  EXPECT_EQ(lines(), (std::vector<int>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(tokens.tokens.back().kind, ETN_NONE);
  EXPECT_EQ(messages, TLines{});
  ASSERT_EQ(compiler.preprocessor().files().size(), 1u);
  EXPECT_EQ(compiler.preprocessor().files()[0].path, "main.c");
  EXPECT_EQ(compiler.preprocessor().files()[0].stamp, 0x01020304);
}

TEST_F(Preprocess, ByteOrderMarkOnlyOnTheFirstLine)
{
  // The letter after \xBF must not be a hexadecimal digit, or the C++ escape would take it in; x
  // and y are not.
  run("\xEF\xBB\xBFx;\n");
  EXPECT_EQ(texts(), "x ;");
  EXPECT_EQ(messages, TLines{});
  run("x;\n\xEF\xBB\xBFy;\n");
  EXPECT_EQ(messages, TLines{"main.c (2): invalid characters found"});
}

TEST_F(Preprocess, DirectiveNames)
{
  // A blank after the # leaves the command name empty, and so does a capital letter; both stop the
  // run.
  EXPECT_EQ(run("a;\n# include \"x.h\"\n"), 0);
  EXPECT_EQ(messages, TLines{"main.c (2): invalid preprocessor command ''"});
  run("#Include \"x.h\"\n");
  EXPECT_EQ(messages, TLines{"main.c (1): invalid preprocessor command ''"});
  // A bare #include is passed over and the run succeeds, while one followed by a blank is asked
  // for its filename.
  EXPECT_EQ(run("#include\nx;\n"), 1);
  EXPECT_EQ(texts(), "x ;");
  run("#include\"x.h\"\n");
  EXPECT_EQ(messages, TLines{"main.c (1): unexpected '\"x.h\"'"});
  run("#include \n");
  EXPECT_EQ(messages, TLines{"main.c (1): expected a filename"});
}

TEST_F(Preprocess, IncludesResolveBesideTheFileOrInTheIncludeDirectory)
{
  compiler.sources.files["s\\a.h"] = "quoted;\n";
  compiler.sources.files["common\\a.h"] = "angled;\n";
  compiler.sources.files["s\\main.c"] = "#include \"a.h\"\n#include <a.h>\nend;\n";
  compiler.preprocessor().setIncludeDirectory("/Common/");
  compiler.preprocessor().reset();
  EXPECT_EQ(compiler.preprocessor().preprocessFile("s/main.c", "", &tokens, &compiler.sources, 0), 1);
  EXPECT_EQ(texts(), "quoted ; angled ; end ;");
  // Tokens of a header carry the header's own line numbers, here 1, and the seven entries show
  // that only one end token is added for all three files.
  EXPECT_EQ(lines(), (std::vector<int>{1, 1, 1, 1, 3, 3, 3}));
  // Token 2 is "angled", from the third file opened, so its file number is 2 counted from zero.
  EXPECT_EQ(positionFile(tokens.tokens[2].position), 2);
}

TEST_F(Preprocess, MissingIncludeStopsTheFile)
{
  // Tokens read before the failing line are kept, but b; after it is never reached.
  EXPECT_EQ(run("a;\n#include \"nothere.h\"\nb;\n"), 0);
  EXPECT_EQ(texts(), "a ;");
  EXPECT_EQ(messages, TLines{"main.c (2): file not found: 'nothere.h'"});
}

TEST_F(Preprocess, PragmaOnceAddsTokensOnce)
{
  compiler.sources.files["once.h"] = "#pragma once\nonce;\n";
  compiler.sources.files["twice.h"] = "twice;\n";
  EXPECT_EQ(run("#pragma once\n#pragma pack\n#include \"once.h\"\n#include \"once.h\"\n"
                "#include \"twice.h\"\n#include \"twice.h\"\n"),
            1);
  EXPECT_EQ(texts(), "once ; twice ; twice ;");
}

TEST_F(Preprocess, SelfIncludeStopsAtTheDepthLimit)
{
  compiler.sources.files["self.h"] = "#include \"self.h\"\n";
  EXPECT_EQ(run("#include \"self.h\"\n"), 0);
  ASSERT_FALSE(messages.empty());
  // The deepest file reports first; the files including it may add messages of their own, so only
  // the first is compared.
  EXPECT_EQ(messages[0], "self.h (1): unexpected 'self.h'");
  // main.c counts as one level, and the refused include is not opened, so the number of opened
  // paths equals the limit exactly.
  EXPECT_EQ(compiler.sources.opened.size(), std::size_t(CPreprocessor::MAX_INCLUDE_DEPTH));
}

TEST_F(Preprocess, ConditionalRegions)
{
  struct SCase
  {
    const char* source;
    const char* tokens;
  };
  // An empty or undefined condition is false, and a number counts as if cut to an integer: 2.5 is
  // true, 0.5 is false. A #define in a skipped region has no effect. A backslash does not continue
  // an #if, so b; on the next line is ordinary source.
  const SCase cases[] = {
    {"#if 0\na;\n#elif 1\nb;\n#else\nc;\n#endif\n", "b ;"},
    {"#if 1\na;\n#elif 1\nb;\n#else\nc;\n#endif\n", "a ;"},
    {"#if 0\na;\n#elif 0\nb;\n#else\nc;\n#endif\n", "c ;"},
    {"#if\na;\n#endif\nz;\n", "z ;"},
    {"#if X\na;\n#endif\n", ""},
    {"#if 2.5\na;\n#endif\n", "a ;"},
    {"#if 0.5\na;\n#endif\n", ""},
    {"#define D\n#ifdef D\na;\n#endif\n#ifndef D\nb;\n#endif\n", "a ;"},
    {"#if 0\n#define X\n#if 1\na;\n#endif\nb;\n#endif\n#ifdef X\nc;\n#endif\n", ""},
    {"#if 1 \\\nb;\n#endif\n", "b ;"},
  };
  for (const auto& item : cases)
  {
    EXPECT_EQ(run(item.source), 1) << item.source;
    EXPECT_EQ(texts(), item.tokens) << item.source;
    EXPECT_EQ(messages, TLines{}) << item.source;
  }
}

TEST_F(Preprocess, ConditionalMessages)
{
  run("#else\n");
  EXPECT_EQ(messages, TLines{"main.c (1): unexpected '#else'"});
  run("#endif\n");
  EXPECT_EQ(messages, TLines{"main.c (1): unexpected '#endif'"});
  // An #ifdef with nothing after it pushes no frame: the #endif closes the #if around it.
  EXPECT_EQ(run("#if 1\n#ifdef\na;\n#endif\nb;\n"), 1);
  EXPECT_EQ(texts(), "a ; b ;");
  EXPECT_EQ(run("#ifdef\n#endif\n"), 0);
  EXPECT_EQ(messages, TLines{"main.c (2): unexpected '#endif'"});
  compiler.sources.files["open.h"] = "#if 1\n";
  // The open #if outlives its header: a; is still read, and the error comes at the end of main.c.
  EXPECT_EQ(run("#include \"open.h\"\na;\n"), 0);
  EXPECT_EQ(messages, TLines{"main.c (2): unexpected end of file"});
  EXPECT_EQ(texts(), "a ;");
}

TEST_F(Preprocess, CommentsAndConstants)
{
  EXPECT_EQ(run("a; /* open\n"), 0);
  EXPECT_EQ(messages, TLines{"main.c (1): unexpected end of file found in comment"});
  EXPECT_EQ(run("/*\n#define X 1\n*/ X;\n"), 1);
  EXPECT_EQ(texts(), "X ;");
  run("s = \"ab\" \"cd\";\nt = \"x\"\n\"y\";\n");
  EXPECT_EQ(texts(), "s = \"abcd\" ; t = \"xy\" ;");
  EXPECT_EQ(lines()[6], 3);
  run("c = '';\n");
  EXPECT_EQ(messages.at(0), "main.c (1): empty character constant");
  run("s = \"ab\ncd\";\n");
  EXPECT_EQ(messages.at(0), "main.c (1): newline in constant");
  run("n = 12x;\n");
  EXPECT_EQ(texts(), "n = 12 x ;");
  // With its two quotes the string is 8192 characters long, more than the buffer takes.
  run("s = \"" + std::string(8190, 'q') + "\";\n");
  ASSERT_EQ(messages.size(), 1u);
  // rfind from position 0 tests for a prefix, so the rest of the long message is left open.
  EXPECT_EQ(messages[0].rfind("main.c (1): internal string buffer limit reached while storing '\"qqq", 0), 0u);
}

TEST_F(Preprocess, DefineContinuesOnEscapedLineEnds)
{
  EXPECT_EQ(run("#define N 1 + \\\n 2\nx = N;\n"), 1);
  EXPECT_EQ(texts(), "x = 1 + 2 ;");
  EXPECT_EQ(lines(), (std::vector<int>{3, 3, 3, 3, 3, 3, 3}));
}
