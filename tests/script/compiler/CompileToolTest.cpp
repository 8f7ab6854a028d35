/*
 * Runs the compile tool as a child process through the shell and checks its exit status, its
 * standard error and the files it leaves. Each test writes scripts into its own scratch folder,
 * which run() passes with -C, so script names and messages are relative to that folder. The tests
 * expect status 0 for success, 1 for a script that is missing or does not compile, and 2 for
 * arguments the tool refuses.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
// A scratch folder of script files for the compile tool, removed afterwards.
class CompileTool : public testing::Test
{
protected:
  CompileTool()
  {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/kalvex_scbc_XXXXXX";
    folder = mkdtemp(pattern);
  }
  ~CompileTool() override { std::system(("rm -rf '" + folder + "'").c_str()); }

  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // tool starts. Subfolders in the name must already exist, since ofstream does not create them.
  void write(const std::string& name, const std::string& text)
  {
    std::ofstream(folder + "/" + name, std::ios::binary) << text;
  }

  // Runs the tool in the scratch folder; returns its exit status and keeps its standard error.
  int run(const std::string& arguments)
  {
    const std::string errors = folder + "/stderr.txt";
    // The arguments stay unquoted so that the shell splits them into separate options. Its
    // redirect truncates the error file, so stderrText holds the messages of the latest run alone.
    int status = std::system(("'" KALVEX_SCBC "' -C '" + folder + "' " + arguments + " 2>'" + errors + "'").c_str());
    std::ifstream file(errors);
    stderrText.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // std::system returns a wait status, in which Linux stores an exit status of 1 as 256, so it
    // has to be unpacked. The -1 matches no status the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string folder;
  std::string stderrText;
};
} // namespace

TEST_F(CompileTool, ReportsMessagesWithFileAndLine)
{
  write("a.c", "int a;\n\n#foo\n");
  EXPECT_EQ(run("a.c"), 1);
  EXPECT_EQ(stderrText, "a.c (3): invalid preprocessor command 'foo'\n");
  write("b.c", "x = 1;\n#include \"nothere.h\"\n");
  EXPECT_EQ(run("b.c"), 1);
  EXPECT_EQ(stderrText, "b.c (2): file not found: 'nothere.h'\n");
  write("c.c", "x = 1;\n/* open\n");
  EXPECT_EQ(run("c.c"), 1);
  EXPECT_EQ(stderrText, "c.c (2): unexpected end of file found in comment\n");
}

TEST_F(CompileTool, CleanFilePrintsNothing)
{
  write("ok.c", "#define N 2\nx = 1 * N;\ny = x + 1;\n");
  EXPECT_EQ(run("ok.c"), 0);
  EXPECT_EQ(stderrText, "");
  write("ok.c", "#define N 2\nauto f(a) { return a * N; }\nx = f(1);\n");
  EXPECT_EQ(run("ok.c"), 0);
  EXPECT_EQ(stderrText, "");
  // No such script was written. There is no source position to report, so the message has no file
  // and line in front.
  EXPECT_EQ(run("x.c"), 1);
  EXPECT_EQ(stderrText, "file not found: 'x.c'\n");
  EXPECT_EQ(run(""), 2);
}

TEST_F(CompileTool, ReportsExpressionErrors)
{
  // Assigning to a new name is accepted, as x = 1 shows, but reading a name that was never
  // assigned is an error, as z shows.
  const std::pair<const char*, const char*> cases[] = {
    {"a b;\n", "a.c (1): ';' is expected\n"},
    {"y = z;\n", "a.c (1): identifier not found 'z'\n"},
    {"x = 1;\n5 = x;\n", "a.c (2): lefthand is not lvalue\n"},
  };
  for (const auto& [source, expected] : cases)
  {
    write("a.c", source);
    EXPECT_EQ(run("a.c"), 1) << source;
    EXPECT_EQ(stderrText, expected) << source;
  }
}

TEST_F(CompileTool, ReportsStatementErrors)
{
  // One script that mixes the accepted statement forms. With the default by = 2, twice(4) stands
  // for 8, the value of the case label, but the test checks just that the script compiles
  // silently.
  write("full.c", "enum Mode { IDLE, RUN = 4 };\nconst LIMIT = 3;\nauto twice(v, by = 2) { return v * by; }\n"
                  "void tick() { n = 0; while (n < LIMIT) { n++; if (n == RUN) break; } }\n"
                  "total = twice(4);\nlist = {1, 2.5, total};\nswitch (total) { case 8: tick(); break; default: "
                  "total = 0; }\n");
  EXPECT_EQ(run("full.c"), 0);
  EXPECT_EQ(stderrText, "");
  const std::pair<const char*, const char*> cases[] = {
    {"auto f(a) { if (a) return 1; }\n", "a.c (1): 'f': not all control paths return a value\n"},
    {"break;\n", "a.c (1): illegal break\n"},
    {"x = 1;\nelse x = 2;\n", "a.c (2): else without if\n"},
    {"x = 1;\nswitch (x) {\ncase 1: x = 2;\ncase 1: x = 3;\n}\n", "a.c (4): case value '1' already used\n"},
  };
  for (const auto& [source, expected] : cases)
  {
    write("a.c", source);
    EXPECT_EQ(run("a.c"), 1) << source;
    EXPECT_EQ(stderrText, expected) << source;
  }
}

TEST_F(CompileTool, BuildCompilesTheDataFolderScriptsIntoTheirCompiledFiles)
{
  std::system(("mkdir -p '" + folder + "/LuaScripts/WorldObjects' '" + folder + "/LuaScripts/scommon'").c_str());
  write("LuaScripts/scommon/shared.h", "#define TWO 2\n");
  // Names one script at the top level and another inside a block; both must be compiled. The file
  // loose.c below is named nowhere and must be compiled as well.
  write("LuaScripts/WorldObjects/Tank.txt", "script = \"LuaScripts/WorldObjects/tank.c\"\n"
                                            "[device]\nscript = \"LuaScripts/WorldObjects/Engine.c\"\n[end]\n");
  write("LuaScripts/WorldObjects/tank.c", "#include <shared.h>\nextern void Fire();\n"
                                          "export void OnUpdate() { if (TWO > 1) Fire(); }\n");
  write("LuaScripts/WorldObjects/Engine.c", "extern Rpm;\nexport auto Read() { return Rpm; }\n");
  write("LuaScripts/loose.c", "x = 1;\n");
  EXPECT_EQ(run("--build"), 0) << stderrText;
  EXPECT_EQ(stderrText, "");
  // A file that cannot be opened reads as an empty string, so the non-empty checks below also
  // prove that the file exists. Engine.c is looked up as engine.scb because compiled names are in
  // lower case.
  auto content = [this](const char* name) {
    std::ifstream file(folder + "/LuaScripts/scb/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  };
  const std::string tank = content("tank.scb");
  EXPECT_FALSE(tank.empty());
  EXPECT_FALSE(content("engine.scb").empty());
  EXPECT_FALSE(content("loose.scb").empty());
  // Always from source: a second build writes the same bytes.
  EXPECT_EQ(run("--build"), 0);
  EXPECT_EQ(content("tank.scb"), tank);

  write("LuaScripts/WorldObjects/tank.c", "auto f( {\n");
  EXPECT_EQ(run("--build"), 1);
  // Searches for the message instead of comparing the whole text, so a folder in front of the name
  // or further messages do not matter.
  EXPECT_NE(stderrText.find("tank.c (1): unexpected '{'"), std::string::npos) << stderrText;
  EXPECT_EQ(run("--build x.c"), 2);
}

// A build writes below its own output folder: the data folder keeps no compiled file and no log.
TEST_F(CompileTool, BuildWithAnOutputFolderLeavesTheDataFolderAsItWas)
{
  std::system(("mkdir -p '" + folder + "/data/LuaScripts/WorldObjects' '" + folder + "/out'").c_str());
  write("data/LuaScripts/WorldObjects/Tank.txt", "script = \"LuaScripts/WorldObjects/tank.c\"\n");
  write("data/LuaScripts/WorldObjects/tank.c", "speed = 1.5;\nexport void OnUpdate() { speed = speed + 1; }\n");
  write("data/LuaScripts/loose.c", "x = 1;\n");
  // This second -C is taken relative to the one run() passes, so it selects the data folder inside
  // the scratch folder.
  EXPECT_EQ(run("-C data --build --out '" + folder + "/out'"), 0) << stderrText;
  for (const char* name : {"out/LuaScripts/scb/tank.scb", "out/LuaScripts/scb/loose.scb", "out/exp.log"})
    EXPECT_TRUE(std::ifstream(folder + "/" + name).good()) << name;
  EXPECT_FALSE(std::ifstream(folder + "/data/LuaScripts/scb/tank.scb").good());
  EXPECT_FALSE(std::ifstream(folder + "/data/exp.log").good());

  // The messages of a failed build go to the output folder's log.
  write("data/LuaScripts/WorldObjects/tank.c", "auto f( {\n");
  // The relative output folder is resolved from the data folder, so ../out is the same folder that
  // the absolute path named above.
  EXPECT_EQ(run("-C data --build --out ../out"), 1);
  std::ifstream log(folder + "/out/exp.log");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("tank.c (1): unexpected '{'"), std::string::npos) << logged;
  EXPECT_FALSE(std::ifstream(folder + "/data/exp.log").good());
  EXPECT_EQ(run("a.c --out x"), 2);
  // Searching backwards from position 0 can match only at the start, so text after this first line
  // is ignored.
  EXPECT_EQ(stderrText.rfind("kalvex-scbc: --out needs --build\n", 0), 0u) << stderrText;
}
