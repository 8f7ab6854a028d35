// The front end of the script compiler on a generated 10,000-line script: the source token grammar
// reads the characters, the language rule grammar matches the token kinds.
#include "script/compiler/ExpCompiler.h"
#include "script/compiler/TokenName.h"
#include "script/compiler/grammar/GrammarTexts.h"
#include "script/compiler/grammar/ParseGrammar.h"
#include "script/compiler/grammar/TokenGrammar.h"

#include "bench/support/CountedAllocations.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>


namespace
{
// The %d is found and replaced as text, not by printf, so the "% 7" further down stays as it is.
// LIMIT is used but not defined here: a compile needs a #define in front of the text.
const char* const s_chunk[] = {
  "// generated function %d",
  "auto update%d(a, b = 2, ...)",
  "{",
  "  values = array<int>[16];",
  "  table = {1, 2, {3, 4}};",
  "  for (i = 0; i < LIMIT; i++)",
  "  {",
  "    values[i] = (a * i + b) % 7 - 0x1F;",
  "    if (values[i] >= 3 && b != 0) total += values[i] * 1.5f; else total -= 2;",
  "  }",
  "  switch (a)",
  "  {",
  "  case 1: b = b << 2; break;",
  "  case 2: b = \"text\\n\"; break;",
  "  default: b = sizeof(a);",
  "  }",
  "  while (b > 0) { b--; }",
  "  /* block comment */ return total + 1e5;",
  "}",
  "",
};
// The chunk has 20 lines, so 10,000 lines make exactly 500 whole functions. A SCRIPT_LINES that is
// no multiple of 20 would cut the last function short.
constexpr int CHUNK_LINES = int(sizeof(s_chunk) / sizeof(s_chunk[0]));
constexpr int SCRIPT_LINES = 10000;

std::string generateScript()
{
  std::string script;
  for (int line = 0; line < SCRIPT_LINES; ++line)
  {
    std::string text = s_chunk[line % CHUNK_LINES];
    if (std::size_t at = text.find("%d"); at != std::string::npos)
      text.replace(at, 2, std::to_string(line / CHUNK_LINES));
    script += text + "\n";
  }
  return script;
}

// Keeps the kinds of the language tokens, as the preprocessor would hand them on.
class CCountingTokens : public CTokenHandler
{
public:
  bool onToken(CTState& token, void*) override
  {
    // Ids from TOKEN_KIND_COUNT upwards and block comments are dropped here, since the parse rows
    // hand this vector to the rule grammar as it is.
    if (token.id() < TOKEN_KIND_COUNT && token.id() != ETN_COMMENT_BLOCK)
      kinds.push_back(token.id());
    return true;
  }
  void onTokenError(CTState&, void*, unsigned char) override { ++errors; }
  void message(const std::string&, bool) override { ++errors; }
  std::int32_t tokenId(const std::string& name) override { return tokenKindOfName(name); }

  std::vector<std::int32_t> kinds;
  // Token errors and grammar messages together. It is not reset between passes, so the reported
  // value adds up over the untimed pass and all timed ones.
  long errors = 0;
};

class CCountingRules : public CParseHandler
{
public:
  void onElement(CPState&, SRuleFrame*, int, int, int) override { ++events; }
  void onRuleComplete(CPState&, SRuleFrame*, int, int, int) override { ++events; }
  bool onRuleFailed(CPState&, SRuleFrame*, int, int, bool) override
  {
    ++failures;
    return false;
  }
  void message(const std::string&, bool) override { ++failures; }
  std::int32_t ruleId(const std::string&) override { return 0; }
  // Has to be the same mapping as in CCountingTokens: the rule grammar compares its token kinds
  // with the kinds collected there.
  std::int32_t tokenId(const std::string& name) override { return tokenKindOfName(name); }

  long events = 0;
  long failures = 0;
};

// The cast keeps bytes from 128 upwards from turning negative where char is signed. The closing 0
// ends the text, so that a token at the very end is completed and the same grammar object can take
// the next pass.
void tokenize(CTokenGrammar& grammar, const std::string& script)
{
  for (char ch : script)
    grammar.feedChar(static_cast<unsigned char>(ch), nullptr);
  grammar.feedChar(0, nullptr);
}

void BM_TokenizeScript(benchmark::State& state)
{
  const std::string script = generateScript();
  CCountingTokens handler;
  CTokenGrammar grammar(&handler, builtinGrammarText(GRAMMAR_SOURCE_TOKENS));
  // Room for one kind per character, so that push_back does not reallocate during a counted pass;
  // clear keeps this capacity.
  handler.kinds.reserve(script.size());
  // An untimed pass first, so that memory the grammar acquires once and keeps is not charged to
  // the counted passes.
  tokenize(grammar, script);
  long allocations = 0;
  for (auto _ : state)
  {
    handler.kinds.clear();
    long before = BenchSupport::allocationCount();
    tokenize(grammar, script);
    // Overwritten in each pass: the counter shows the allocations of the last one, not a sum.
    allocations = BenchSupport::allocationCount() - before;
  }
  state.counters["tokens"] = double(handler.kinds.size());
  state.counters["allocs_per_pass"] = double(allocations);
  state.counters["errors"] = double(handler.errors);
  state.SetBytesProcessed(std::int64_t(state.iterations() * script.size()));
}
BENCHMARK(BM_TokenizeScript)->Unit(benchmark::kMillisecond);

void BM_ParseScript(benchmark::State& state)
{
  CCountingTokens tokens;
  CTokenGrammar tokenGrammar(&tokens, builtinGrammarText(GRAMMAR_SOURCE_TOKENS));
  tokenize(tokenGrammar, generateScript());
  // The end mark is part of the length given to match, so the tokens counter of this row is one
  // higher than the number of kinds collected from the script.
  tokens.kinds.push_back(ETN_NONE);
  CCountingRules rules;
  CParseGrammar grammar(&rules, builtinGrammarText(GRAMMAR_LANGUAGE_RULES));
  TRuleFrames frames;
  int matched = 0;
  for (auto _ : state)
  {
    frames.clear();
    matched = grammar.root()->match(tokens.kinds.data(), tokens.kinds.data(), int(tokens.kinds.size()), frames);
  }
  state.counters["tokens"] = double(tokens.kinds.size());
  state.counters["matched"] = double(matched);
  // The handler counts on through all iterations, so the sum is divided to give one pass: 3,000
  // events in 3 iterations are reported as 1,000.
  state.counters["events"] = double(rules.events / long(state.iterations()));
}
BENCHMARK(BM_ParseScript)->Unit(benchmark::kMillisecond);

void BM_TokenizeAndParseScript(benchmark::State& state)
{
  const std::string script = generateScript();
  CCountingTokens tokens;
  CTokenGrammar tokenGrammar(&tokens, builtinGrammarText(GRAMMAR_SOURCE_TOKENS));
  CCountingRules rules;
  CParseGrammar grammar(&rules, builtinGrammarText(GRAMMAR_LANGUAGE_RULES));
  TRuleFrames frames;
  for (auto _ : state)
  {
    tokens.kinds.clear();
    tokenize(tokenGrammar, script);
    // The clear above takes the end mark away with the tokens, so it is added again in each pass.
    tokens.kinds.push_back(ETN_NONE);
    frames.clear();
    benchmark::DoNotOptimize(
      grammar.root()->match(tokens.kinds.data(), tokens.kinds.data(), int(tokens.kinds.size()), frames));
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * script.size()));
}
BENCHMARK(BM_TokenizeAndParseScript)->Unit(benchmark::kMillisecond);

// The compiler with its source in memory, as the game's compiler reads package files.
class CMemoryScriptCompiler : public CExpCompiler
{
public:
  CMemoryScriptCompiler()
    : CExpCompiler("bench_script_compile.log")
  {
  }
  // The name is ignored: whatever file is asked for, the stream delivers source. Each call makes a
  // new stream with its own copy of the text, which closeSource must delete; the copying is part
  // of the compile time.
  std::istream* openSource(const std::string&) override { return new std::istringstream(source); }
  void closeSource(std::istream* stream) override { delete stream; }
  std::uint32_t sourceStamp(const std::string&) override { return 0; }

  std::string source;
};

// The whole compile as far as it is built: preprocessor, macros and rule matching.
void BM_CompileScript(benchmark::State& state)
{
  CMemoryScriptCompiler compiler;
  // The generated functions use LIMIT without defining it. The gcc reference row puts the same
  // line in front, so both read the same text.
  compiler.source = "#define LIMIT 16\n" + generateScript();
  for (auto _ : state)
  {
    // A new module for each pass, so no compile starts from the results of the last. Building and
    // destroying it is timed too.
    CCodeModule module(&compiler);
    benchmark::DoNotOptimize(compiler.compile("generated.c", module));
  }
  state.counters["messages"] = double(compiler.messageCount());
  state.SetBytesProcessed(std::int64_t(state.iterations() * compiler.source.size()));
}
BENCHMARK(BM_CompileScript)->Unit(benchmark::kMillisecond);
// The reference: the C preprocessor of gcc reading the same text from a file, once with the
// script and once with an empty file, so that the difference is the reading itself.
int runPreprocessor(const char* path)
{
  const char* argv[] = {"cpp", "-P", path, "-o", "/dev/null", nullptr};
  pid_t child = 0;
  // Looks cpp up in PATH and returns an error number, with 0 for success. The argument list must
  // end in a null pointer.
  if (posix_spawnp(&child, "cpp", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    return -1;
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit status and gives -1, as a failed start does; the caller
  // takes anything but 0 as failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void runReference(benchmark::State& state, const std::string& text)
{
  // A writable array, because mkstemp puts the name it chose in place of the six X characters.
  char path[] = "/tmp/kalvex_compile_bench_XXXXXX";
  int descriptor = mkstemp(path);
  if (descriptor < 0)
  {
    state.SkipWithError("no temporary file");
    return;
  }
  close(descriptor);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the first run reads it.
  std::ofstream(path, std::ios::binary) << text;
  for (auto _ : state)
    if (runPreprocessor(path) != 0)
    {
      state.SkipWithError("cpp did not run");
      // Leaves the loop rather than the function, so that the temporary file is still removed.
      break;
    }
  std::remove(path);
}

void BM_GccPreprocessScriptReference(benchmark::State& state)
{
  runReference(state, "#define LIMIT 16\n" + generateScript());
}
// The work happens in a child process, whose CPU time does not show up in that of the benchmark,
// so the wall clock is used.
BENCHMARK(BM_GccPreprocessScriptReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_GccPreprocessEmptyReference(benchmark::State& state)
{
  runReference(state, "");
}
BENCHMARK(BM_GccPreprocessEmptyReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// The whole compile beside gcc and luac on the same program: a script in the shared form of the
// differential tests (one text that gcc reads as C and our compiler as a script) and its Lua twin.
const char* const s_sharedPrelude = "#ifdef __GNUC__\n#define INT int\n#define FUNC int\n#define PARAM int\n"
                                    "#define MAIN int main(void)\n#define END return 0;\n#else\n#define INT\n"
                                    "#define FUNC auto\n#define PARAM\n#define MAIN\n#define END\n#endif\n"
                                    "const INT LIMIT = 16;\n";
// The prelude's macros settle the differences: gcc reads the first line as "int step0(int a, int
// b)", the script compiler as "auto step0(a, b)".
const char* const s_sharedFunction[] = {
  "FUNC step%d(PARAM a, PARAM b)",
  "{",
  "  INT total = 0;",
  "  INT i = 0;",
  "  for (i = 0; i < LIMIT; i++)",
  "  {",
  "    if ((a * i + b) % 7 >= 3 && b != 0)",
  "      total += (a * i + b) % 7;",
  "    else",
  "      total -= 2;",
  "  }",
  "  while (b > 0) { b--; }",
  "  return total + a;",
  "}",
  "",
};
// Lua's for includes its upper bound, so LIMIT - 1 gives the same 16 rounds as i < LIMIT in the
// shared form.
const char* const s_luaFunction[] = {
  "function step%d(a, b)",
  "  local total = 0",
  "  for i = 0, LIMIT - 1 do",
  "    if (a * i + b) % 7 >= 3 and b ~= 0 then",
  "      total = total + (a * i + b) % 7",
  "    else",
  "      total = total - 2",
  "    end",
  "  end",
  "  while b > 0 do b = b - 1 end",
  "  return total + a",
  "end",
  "",
};

template <std::size_t N>
std::string repeatFunction(const char* const (&lines)[N], std::string text, int lineCount)
{
  // The text passed in stays in front and the lines follow it. lineCount should be a multiple of
  // N, as both callers make it, or the last function would be left open.
  for (int line = 0; line < lineCount; ++line)
  {
    std::string piece = lines[std::size_t(line) % N];
    if (std::size_t at = piece.find("%d"); at != std::string::npos)
      piece.replace(at, 2, std::to_string(std::size_t(line) / N));
    text += piece + "\n";
  }
  return text;
}

// Whole functions for about lineCount lines.
int functionCount(int lineCount)
{
  // Rounds up in units of the 15-line shared function: 10,000 gives 10,014 / 15 = 667 functions,
  // or 10,005 lines. lineCount must be at least 1, since both programs call step0.
  return (lineCount + int(std::size(s_sharedFunction)) - 1) / int(std::size(s_sharedFunction));
}

// The functions, then a main that calls the first.
std::string sharedScript(int lineCount)
{
  return repeatFunction(s_sharedFunction, s_sharedPrelude, functionCount(lineCount) * int(std::size(s_sharedFunction))) +
         "MAIN\n{\n  INT r = step0(1, 2);\n  END\n}\n";
}

// The same functions in Lua.
std::string luaTwin(int lineCount)
{
  // Counted in lines of the shared form, not of Lua, so both programs hold the same number of
  // functions: for 10,000 that is 667, which are 8,671 lines in Lua.
  const int functions = functionCount(lineCount);
  return repeatFunction(s_luaFunction, "local LIMIT = 16\n", functions * int(std::size(s_luaFunction))) +
         "local r = step0(1, 2)\n";
}

void BM_CompileSharedScript(benchmark::State& state)
{
  CMemoryScriptCompiler compiler;
  compiler.source = sharedScript(int(state.range(0)));
  for (auto _ : state)
  {
    CCodeModule module(&compiler);
    // A compile that fails ends the row with the start of its messages, so that a rejected script
    // does not pass for a fast one.
    if (!compiler.compile("generated.c", module))
    {
      std::string text;
      compiler.flushMessages(&text);
      state.SkipWithError(text.substr(0, 200).c_str());
      break;
    }
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * compiler.source.size()));
}
BENCHMARK(BM_CompileSharedScript)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Runs a tool on the text written to a temporary file with the extension, timed per run.
void runTool(benchmark::State& state, std::vector<const char*> argv, const std::string& text, const char* extension)
{
  std::string path = "/tmp/kalvex_compile_bench_XXXXXX";
  path += extension;
  // Needs the length of the ending to find the X characters in front of it: 2 for ".c", 4 for
  // ".lua".
  int descriptor = mkstemps(path.data(), int(std::strlen(extension)));
  if (descriptor < 0)
  {
    state.SkipWithError("no temporary file");
    return;
  }
  close(descriptor);
  std::ofstream(path, std::ios::binary) << text;
  // The list holds a pointer into path, so path must not change from here until the last run.
  argv.push_back(path.c_str());
  argv.push_back(nullptr);
  for (auto _ : state)
  {
    pid_t child = 0;
    int status = 0;
    // The order matters: the child is waited for only if it started, and its exit status is read
    // only if it ended normally.
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, const_cast<char* const*>(argv.data()), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
      state.SkipWithError((std::string(argv[0]) + " refused the program").c_str());
      break;
    }
  }
  std::remove(path.c_str());
}

void BM_GccSyntaxOnlyReference(benchmark::State& state)
{
  // The file name is appended after these options, as it must be, because -x applies to the files
  // that follow it. No output file is written.
  runTool(state, {"gcc", "-fsyntax-only", "-x", "c"}, sharedScript(int(state.range(0))), ".c");
}
BENCHMARK(BM_GccSyntaxOnlyReference)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LuacParseReference(benchmark::State& state)
{
  runTool(state, {"luac5.4", "-p"}, luaTwin(int(state.range(0))), ".lua");
}
BENCHMARK(BM_LuacParseReference)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
