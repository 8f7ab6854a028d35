/*
 * Checks how the code manager turns a script path into a compiled file path, and when it loads,
 * compiles, saves or refuses a module. Each test works in a temporary folder that the fixture
 * makes the current directory, because the script and compiled paths are mostly relative. Managers
 * within a test share the fixture's compiler, which collects their messages, and a reading manager
 * finds on disk what an earlier writing one saved.
 */
#include "script/compiler/ECodeMan.h"
#include "script/compiler/ExpCompiler.h"
#include "script/runtime/CodeModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Works on its own copy of the path: scripts\plane.c becomes scripts/plane.c. On this disk a
// backslash is an ordinary character of a file name, so the unconverted path would not be found.
std::string slashes(std::string path)
{
  for (char& c : path)
    c = c == '\\' ? '/' : c;
  return path;
}

// Script paths come with backslashes; the disk here wants slashes.
class CDiskCompiler : public CExpCompiler
{
public:
  using CExpCompiler::CExpCompiler;
  std::istream* openSource(const std::string& path) override { return CExpCompiler::openSource(slashes(path)); }
  // Converted in the same way as openSource, so that the stamp belongs to the file that is opened.
  std::uint32_t sourceStamp(const std::string& path) override { return CExpCompiler::sourceStamp(slashes(path)); }
};

class ECodeMan : public ::testing::Test
{
protected:
  // The old current directory is saved before the switch, so that the destructor can step out of
  // the folder before deleting it.
  ECodeMan()
  {
    root = fs::temp_directory_path() / ("kalvex_codeman_" + std::to_string(::getpid()));
    fs::create_directories(root / "scripts");
    fs::create_directories(root / "scb");
    previous = fs::current_path();
    fs::current_path(root);
    write("scripts/plane.c", "auto f() { return 1; } f();\n");
  }
  ~ECodeMan() override
  {
    fs::current_path(previous);
    fs::remove_all(root);
  }
  static void write(const char* path, const char* text) { std::ofstream(path) << text; }
  // Taking the messages also clears them, so a second call returns just what was reported in
  // between.
  std::string messages()
  {
    std::string text;
    compiler.flushMessages(&text);
    return text;
  }

  fs::path root;
  fs::path previous;
  CDiskCompiler compiler{"codeman.log"};
};
} // namespace

TEST_F(ECodeMan, CompiledFilePaths)
{
  CECodeMan manager(&compiler, CMF_LOAD);
  // Without a folder the script's own path is kept and cut at its last dot, even when that dot is
  // in a folder name: dir.v\name becomes dir.scb.
  const std::pair<const char*, const char*> withoutFolder[] = {{"x\\y.c", "x\\y.scb"}, {"dir.v\\name", "dir.scb"}};
  for (const auto& [script, scb] : withoutFolder)
    EXPECT_EQ(manager.makeScbPath(script), scb);
  manager.setScbFolder("LuaScripts/scb\\");
  EXPECT_EQ(manager.scbFolder(), "LuaScripts\\scb\\");
  // With a folder set, the script's own folders are dropped and the last extension alone is
  // replaced, so a\b.c.d gives b.c.scb.
  const std::pair<const char*, const char*> inFolder[] = {
    {"objects\\tank.c", "LuaScripts\\scb\\tank.scb"},
    {"a\\b.c.d", "LuaScripts\\scb\\b.c.scb"},
    {"noext", "LuaScripts\\scb\\noext.scb"}};
  for (const auto& [script, scb] : inFolder)
    EXPECT_EQ(manager.makeScbPath(script), scb);
  // A build's own output folder stays rooted.
  manager.setScbFolder("/build/x/LuaScripts/scb");
  EXPECT_EQ(manager.makeScbPath("objects\\tank.c"), "\\build\\x\\LuaScripts\\scb\\tank.scb");
}

TEST_F(ECodeMan, LoadOnlyReportsAMissingFileOnceAndCompilesNothing)
{
  CECodeMan manager(&compiler, CMF_LOAD);
  manager.setScbFolder("scb");
  // The request asks for compiling and saving too, but the manager was made with CMF_LOAD alone,
  // and that limits what a call may do.
  EXPECT_EQ(manager.getModule("Scripts/Plane.c", CMF_COMPILE | CMF_LOAD | CMF_SAVE), nullptr);
  EXPECT_EQ(messages(), "file not found: 'scb\\plane.scb'\n");
  // The same script in another spelling: case and slash direction do not matter, and the earlier
  // failure is remembered without a second message.
  EXPECT_EQ(manager.getModule("scripts\\plane.c", CMF_LOAD), nullptr);
  EXPECT_EQ(messages(), "");
  EXPECT_FALSE(fs::exists("scb/plane.scb"));
}

TEST_F(ECodeMan, CompilesOnceSavesAndLoadsWhatItSaved)
{
  {
    CECodeMan writer(&compiler, CMF_COMPILE | CMF_LOAD | CMF_SAVE);
    writer.setScbFolder("scb");
    CCodeModule* module = writer.getModule("Scripts/Plane.c", CMF_COMPILE | CMF_SAVE);
    ASSERT_NE(module, nullptr) << messages();
    // The same pointer shows that the module was kept and not compiled again.
    EXPECT_EQ(writer.getModule("scripts\\plane.c", CMF_COMPILE | CMF_SAVE), module);
    EXPECT_TRUE(fs::exists("scb/plane.scb"));
  }
  CECodeMan reader(&compiler, CMF_LOAD);
  reader.setScbFolder("scb");
  CCodeModule* loaded = reader.getModule("scripts\\plane.c", CMF_LOAD);
  ASSERT_NE(loaded, nullptr) << messages();
  EXPECT_GT(loaded->findFunction("f", 0), 0);
  EXPECT_EQ(messages(), "");
}

TEST_F(ECodeMan, AStaleFileLoadsUnchangedWhenLoadingOnlyAndRecompilesOtherwise)
{
  {
    CECodeMan writer(&compiler, CMF_COMPILE | CMF_LOAD | CMF_SAVE);
    writer.setScbFolder("scb");
    ASSERT_NE(writer.getModule("scripts\\plane.c", CMF_COMPILE | CMF_SAVE), nullptr) << messages();
  }
  write("scripts/plane.c", "auto g() { return 2; } g();\n");
  // The changed source is now about 30 hours older than the one compiled, so a check for newer
  // sources alone would miss the change.
  fs::last_write_time("scripts/plane.c", fs::last_write_time("scripts/plane.c") - std::chrono::hours(30));
  {
    CECodeMan reader(&compiler, CMF_LOAD);
    reader.setScbFolder("scb");
    CCodeModule* module = reader.getModule("scripts\\plane.c", CMF_LOAD);
    ASSERT_NE(module, nullptr);
    // The module still holds f although the source now defines g, so it came from the compiled
    // file.
    EXPECT_GT(module->findFunction("f", 0), 0);
  }
  CECodeMan full(&compiler, CMF_COMPILE | CMF_LOAD | CMF_SAVE);
  full.setScbFolder("scb");
  CCodeModule* module = full.getModule("scripts\\plane.c", CMF_COMPILE | CMF_LOAD | CMF_SAVE);
  ASSERT_NE(module, nullptr) << messages();
  // findFunction gives -1 for a name the module lacks, so the old code is gone.
  EXPECT_EQ(module->findFunction("f", 0), -1);
  EXPECT_GT(module->findFunction("g", 0), 0);
}

TEST_F(ECodeMan, OneFileNameForTwoScriptsIsRefusedInEveryMode)
{
  fs::create_directories("other");
  // Both scripts would be saved as scb\plane.scb, since the compiled path drops the script's
  // folder.
  write("other/plane.c", "auto h() { return 3; } h();\n");
  CECodeMan writer(&compiler, CMF_COMPILE | CMF_LOAD | CMF_SAVE);
  writer.setScbFolder("scb");
  ASSERT_NE(writer.getModule("scripts\\plane.c", CMF_COMPILE | CMF_SAVE), nullptr);
  EXPECT_EQ(writer.getModule("other\\plane.c", CMF_COMPILE | CMF_SAVE), nullptr);
  EXPECT_EQ(messages(), "duplicate file name: 'plane.c'\n");

  CECodeMan reader(&compiler, CMF_LOAD);
  reader.setScbFolder("scb");
  ASSERT_NE(reader.getModule("scripts\\plane.c", CMF_LOAD), nullptr);
  // The compiled file does exist, but it holds the code of the first script, so loading it for
  // this one would return the wrong functions.
  EXPECT_EQ(reader.getModule("other\\plane.c", CMF_LOAD), nullptr);
  EXPECT_EQ(messages(), "duplicate file name: 'plane.c'\n");
}

TEST_F(ECodeMan, AnUnwritableCompiledFileIsReportedAndTheModuleStillServes)
{
  CECodeMan writer(&compiler, CMF_COMPILE | CMF_SAVE);
  writer.setScbFolder("missing_folder");
  EXPECT_NE(writer.getModule("scripts\\plane.c", CMF_COMPILE | CMF_SAVE), nullptr);
  EXPECT_EQ(messages(), "can not save: 'missing_folder\\plane.scb'\n");
  // Saving must not create the folder.
  EXPECT_FALSE(fs::exists("missing_folder"));
}
