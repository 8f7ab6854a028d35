// CKalvexDlg::openSDS with the server-name rules and the controller placeholder.
#include "app/window/KalvexDlg.h"
#include "app/controller/CoopDedicated.h"
#include "interfaces/common/CfgReader.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace
{
// A path that cannot be opened gives an empty string, just like an empty file, because the
// stream's state is not checked.
std::string readAll(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// <root>/data with the bundled example and word list, <root>/bin/game current.
class OpenSds : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp() overwrites the six X characters in place, so it needs this writable, named string;
    // m_Root then copies the finished path.
    std::string pattern = (std::filesystem::temp_directory_path() / "kalvex_opensds_XXXXXX").string();
    m_Root = ::mkdtemp(pattern.data());
    // Two levels below the root, so that "../../data" from the game folder leads to <root>/data.
    std::filesystem::create_directories(m_Root / "bin" / "game");
    std::filesystem::create_directories(m_Root / "data" / "LuaScripts");
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    // A fatal failure here leaves SetUp at once, before a path is built from the null pointer, and
    // the test body is skipped.
    ASSERT_NE(source, nullptr);
    std::filesystem::path data = std::filesystem::path(source) / "data";
    std::filesystem::copy_file(data / "example.sds", m_Root / "data" / "example.sds");
    std::filesystem::copy_file(data / "LuaScripts" / "stopwords.cfg", m_Root / "data" / "LuaScripts" / "stopwords.cfg");
    // Saved before the change below, so that TearDown can go back to it.
    m_Previous = std::filesystem::current_path();
    std::filesystem::current_path(m_Root / "bin" / "game");
    // Created only after the change of folder, since logFile() looks for this dialog's log in
    // bin/game.
    m_pDialog = std::make_unique<CKalvexDlg>();
    m_pDialog->m_Log.setEcho(nullptr);
  }
  void TearDown() override
  {
    // The order matters: the dialog goes while its folders still exist, then the process leaves
    // the tree, and only then is the tree deleted.
    m_pDialog.reset();
    std::filesystem::current_path(m_Previous);
    std::filesystem::remove_all(m_Root);
  }
  // Replaces a file of the same name. The unnamed stream closes at the end of the statement, so
  // the text is complete on disk when the dialog opens it.
  void write(const char* name, const std::string& text)
  {
    std::ofstream(m_Root / "data" / name, std::ios::binary) << text;
  }
  // Runs the dialog with the SDS path as the command line, as `kalvex path` does.
  void runWith(const char* path)
  {
    char program[] = "kalvex";
    std::string sds = path;
    char* argv[] = {program, sds.data()};
    SetCommandLineArgs(2, argv);
    // Posted ahead of the loop, because doModal() returns only when the dialog ends and nothing
    // after it could post the command.
    m_pDialog->postCommand(ID_FILE_EXIT);
    m_pDialog->doModal();
    // argv points into local buffers, so the stored arguments are cleared before those go out of
    // scope.
    SetCommandLineArgs(0, nullptr);
  }

  // The window's log file: message boxes reach it too.
  std::string logFile() const { return readAll(m_Root / "bin" / "game" / m_pDialog->getLogFileName()); }

  std::filesystem::path m_Root;
  std::filesystem::path m_Previous;
  std::unique_ptr<CKalvexDlg> m_pDialog;
};
} // namespace

TEST_F(OpenSds, BundledExampleCreatesTheControllerOfItsType)
{
  m_pDialog->openSDS("../../data/example.sds");
  EXPECT_EQ(logFile().find("Can't start server"), std::string::npos);
  // The cast gives null both for no controller and for one of another type, so the assert below
  // covers both cases.
  auto* controller = dynamic_cast<CDogfightDedicated*>(m_pDialog->getController());
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->getModeName(), "DeathMatch");
  ASSERT_NE(controller->getSDSReader(), nullptr);
  EXPECT_STREQ(controller->getSDSReader()->GetFileName(), "../../data/example.sds");
  // The mode banner is expected in m_Log only once the messages have been pumped.
  m_pDialog->pumpServerMessages();
  EXPECT_NE(m_pDialog->m_Log.getText().find("=====\tDeathMatch mode\t====="), std::string::npos);
  EXPECT_TRUE(m_pDialog->closeSDS());
  EXPECT_EQ(m_pDialog->getController(), nullptr);
}

TEST_F(OpenSds, ModeZeroIsCooperative)
{
  write("coop.sds", "ServerName = \"Coop Server\"\nmode = 0\n");
  m_pDialog->openSDS("../../data/coop.sds");
  auto* controller = dynamic_cast<CCoopDedicated*>(m_pDialog->getController());
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->getModeName(), "Cooperative");
  // "mode" missing opens a cooperative server too.
  m_pDialog->closeSDS();
  write("nomode.sds", "ServerName = \"Coop Server\"\n");
  // The first controller went with closeSDS(), so the pointer is fetched again and not reused.
  m_pDialog->openSDS("../../data/nomode.sds");
  controller = dynamic_cast<CCoopDedicated*>(m_pDialog->getController());
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(dynamic_cast<CDogfightDedicated*>(controller), nullptr);
}

TEST_F(OpenSds, Rule7NameIsRefusedAndNothingIsCreated)
{
  // Mode 1 opens in other tests, so only the name can cause this refusal.
  write("rule7.sds", "ServerName = \"AB---C\"\nmode = 1\n");
  m_pDialog->openSDS("../../data/rule7.sds");
  EXPECT_EQ(m_pDialog->getController(), nullptr);
  std::string log = logFile();
  EXPECT_NE(log.find("\tCan't start server: Server name violates rule 7)\n"), std::string::npos) << log;
  // Equal first and last positions mean a single occurrence, so the refusal is logged once and not
  // repeated; the check above rules out that both are npos.
  EXPECT_EQ(log.find("Can't start server"), log.rfind("Can't start server")) << log;
}

TEST_F(OpenSds, EmptyFileOpensNothingAndShowsNothing)
{
  write("empty.sds", "// nothing\n");
  m_pDialog->openSDS("../../data/empty.sds");
  m_pDialog->openSDS("../../data/missing.sds");
  m_pDialog->openSDS("");
  EXPECT_EQ(logFile().find("Can't start server"), std::string::npos);
  EXPECT_EQ(m_pDialog->getController(), nullptr);
}

TEST_F(OpenSds, EveryFailureIsLoggedWithItsReason)
{
  write("empty.sds", "");
  write("comments.sds", "// nothing\n");
  // The name is acceptable, so that the failure comes from the mode.
  write("mode5.sds", "ServerName = \"Good Name\"\nmode = 5\n");
  const struct
  {
    const char* m_pPath;
    const char* m_pReason;
  } cases[] = {
      {"../../data/missing.sds", "No such file or directory"},
      {"../../data", "Is a directory"},
      {"../../data/empty.sds", "the file holds no settings"},
      {"../../data/comments.sds", "the file holds no settings"},
      {"../../data/mode5.sds", "Dedicated server mode implementation not found"},
  };
  // One dialog runs all the cases and its log text keeps growing. The paths differ, so a line
  // found for one case cannot be left over from an earlier one.
  for (const auto& c : cases)
  {
    std::string line = std::string("!!! ERROR: could not open SDS '") + c.m_pPath + "': " + c.m_pReason;
    EXPECT_EQ(m_pDialog->openSDS(c.m_pPath), line);
    EXPECT_NE(m_pDialog->m_Log.getText().find(line), std::string::npos) << line;
  }
  EXPECT_EQ(m_pDialog->getController(), nullptr);
  EXPECT_EQ(m_pDialog->openSDS(""), ""); // nothing asked, nothing failed
  // The same dialog still opens a good file after the five failures.
  EXPECT_EQ(m_pDialog->openSDS("../../data/example.sds"), "");
}

TEST_F(OpenSds, StopWordsComeFromTheDataTree)
{
  write("stop.sds", "ServerName = \"Kalvex Admin Server\"\nmode = 1\n");
  // Goes through the command line and the loop instead of calling openSDS() directly, so that
  // route must report the refusal, and only once.
  runWith("../../data/stop.sds");
  std::string log = logFile();
  EXPECT_NE(log.find("\tCan't start server: Server name violates rule 3)\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Can't start server"), log.rfind("Can't start server")) << log;
}

TEST_F(OpenSds, CommandLineExampleStartsTheServer)
{
  runWith("../../data/example.sds");
  EXPECT_EQ(logFile().find("Can't start server"), std::string::npos);
}
