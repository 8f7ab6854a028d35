// The settings dialog and its member dialogs driven as a user would: the chooser answers, clicks
// and typing of a headless driver, files written and read back.
#include "TempRoot.h"
#include "app/window/SettingsDialog.h"
#include "app/window/StockMissionsDialog.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "tests/support/BoxLog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace
{
// Plays a user against the settings dialog without a screen, then checks controls, message boxes,
// the mission rotation and the SDS text on disk. The fixture's run() registers a driver for the
// dialog template and enters doModal(), which hands control to the test's lambda; loadAndSave()
// builds a load, edit, save and read-back cycle on top of it. Chooser answers, chooser records and
// dialog drivers live outside the fixture, so they are cleared around tests or when a CDriver goes
// out of scope. An answer has to be queued before the click that opens its chooser, and a member
// dialog's driver has to exist before the button that opens that dialog is clicked.
std::string readSettingsFile(const std::filesystem::path& path)
{
  // Binary mode keeps line ends as stored, which the byte-for-byte golden comparison needs. A file
  // that cannot be opened gives an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::filesystem::path sourceFile(const std::string& relative)
{
  // getenv returns null for an unset variable, and a path must not be built from null, hence the
  // fallback to the current directory.
  const char* source = std::getenv("KALVEX_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / relative;
}

// The value text of "key = value" in an SDS text; empty when the key is missing.
std::string valueOf(const std::string& text, const std::string& key)
{
  std::istringstream lines(text);
  // The key has to start the line and be followed by " = ", so a longer key with the same
  // beginning does not match; the first match wins. For "preset = 1" the value starts at 6 + 3 = 9
  // and is "1". Quotes around string values are kept, so callers compare with them.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key + " = ", 0) == 0)
      return line.substr(key.size() + 3);
  return {};
}

// Plays the user of one dialog template while it lives.
class CDriver
{
public:
  CDriver(UINT templateId, std::function<void(CDialog&)> user) : m_uTemplateId(templateId)
  {
    // The driver is registered per template, not per dialog object: it plays every dialog opened
    // from this template until it is replaced or removed.
    setDialogDriver(templateId, std::move(user));
  }
  // Drivers capture locals of the test by reference, so the registration must end with the scope
  // that owns those locals.
  ~CDriver() { setDialogDriver(m_uTemplateId, nullptr); }

private:
  UINT m_uTemplateId;
};

bool checked(const CDialog& dialog, int id)
{
  return dialog.getItem<CButton>(id)->getCheck() == BST_CHECKED;
}

// A new fixture object per test gives each one its own temporary root, stock map and defaults.
// m_Root is declared first and so destroyed last, after the members that follow it.
class SettingsDialogTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Answers and records outlast a test. An unused answer would be taken by the next chooser, and
    // old records would spoil the tests that count choosers.
    clearFileDialogAnswers();
    clearFileDialogRecords();
    // Keys are lower case while the third string carries the spelling that the stock list shows.
    // Rotation entries match whatever their case, as "DAWN_RAID" and "river_crossing" do in the
    // tests below.
    m_Stock["channel_patrol"] = {"Dogfight over the coast", "Multiplayer/Dogfight/channel_patrol.msnbin",
                                 "Channel_Patrol"};
    m_Stock["river_crossing"] = {"Bridges", "Multiplayer/Dogfight/river_crossing.msnbin", "River_Crossing"};
    m_Stock["dawn_raid"] = {"Escort", "Multiplayer/Cooperative/dawn_raid.msnbin", "Dawn_Raid"};
    // A dialog with no file loaded shows this address as its server IP and writes it as ServerIP.
    m_Defaults.m_sClientIP = "192.0.2.7";
  }
  void TearDown() override
  {
    clearFileDialogAnswers();
  }

  std::string file(const std::string& name, const std::string& text)
  {
    // Writing the same name again replaces the file. Tests that save over their input rely on this
    // to start again from known text.
    std::filesystem::path path = m_Root.data() / name;
    m_Root.write(path, text);
    return path.string();
  }
  // Runs a settings dialog: user plays after the initialisation and ends the dialog (else Close
  // ends it, so a failing test cannot hang).
  int run(CSettingsDialog& dialog, std::function<void(CSettingsDialog&)> user)
  {
    CDriver driver(IDD_SETTINGS, [&](CDialog& d) {
      // The cast holds because only CSettingsDialog objects are opened from IDD_SETTINGS here.
      user(static_cast<CSettingsDialog&>(d));
      // Posted rather than clicked, so it waits until the user function has returned. If that
      // function already ended the dialog with OK, doModal() still returns IDOK.
      d.postCommand(IDCANCEL);
    });
    return dialog.doModal();
  }
  static void load(CSettingsDialog& dialog, const std::string& path)
  {
    // The chooser opens and reads its answer inside the click, so the answer has to be there
    // first. clickButton() returns false for a disabled button, which the expectation would catch.
    queueFileDialogAnswer(path);
    EXPECT_TRUE(dialog.clickButton(IDC_LOAD));
  }
  // Loads path, lets edit change the dialog, saves (to the loaded path) and returns the file.
  std::string loadAndSave(const std::string& path, std::function<void(CSettingsDialog&)> edit = {},
                          const TStockMissionMap* stock = nullptr)
  {
    // Without a stock argument the dialog gets a null stock map; the network defaults come from
    // the fixture either way.
    CSettingsDialog dialog(stock, &m_Defaults);
    EXPECT_EQ(run(dialog,
                  [&](CSettingsDialog& d) {
                    load(d, path);
                    // Calling an empty std::function throws, so the default argument has to be
                    // tested for.
                    if (edit)
                      edit(d);
                    d.clickButton(IDOK);
                  }),
              IDOK);
    // The dialog object outlives its modal loop, so its state can still be read. IDOK alone does
    // not prove a save: OK also ends the dialog when the chooser is cancelled or the file cannot
    // be created.
    EXPECT_TRUE(dialog.hasWrittenFile());
    return readSettingsFile(path);
  }

  CTempRoot m_Root;
  TStockMissionMap m_Stock;
  SNetworkDefaults m_Defaults;
  TestSupport::CBoxLog m_Boxes;
};
} // namespace

TEST_F(SettingsDialogTest, AFreshDialogShowsItsConstructorValuesWithControlsFollowingThem)
{
  CSettingsDialog dialog(&m_Stock, &m_Defaults);
  run(dialog, [](CSettingsDialog& d) {
    EXPECT_EQ(d.getWindowText(), "Dialog");
    EXPECT_EQ(d.getDlgItem(IDC_PRESET)->getText(), "normal");
    EXPECT_FALSE(d.getDlgItem(IDC_DIFFICULTY)->isEnabled()); // a fixed preset
    EXPECT_TRUE(d.getDlgItem(IDC_RANKED)->isEnabled());
    EXPECT_TRUE(d.getDlgItem(IDC_ADD_MISSION)->isEnabled());
    // -1 is the stored form of "unlimited"; the field shows it but stays greyed while its
    // Unlimited box is set.
    EXPECT_EQ(d.getDlgItem(IDC_MAX_CLIENT_PING)->getText(), "-1");
    EXPECT_FALSE(d.getDlgItem(IDC_MAX_CLIENT_PING)->isEnabled()); // Unlimited
    EXPECT_FALSE(d.getDlgItem(IDC_SHUTDOWN_LOADS)->isEnabled());
    EXPECT_TRUE(d.getDlgItem(IDC_IDLE_KICK_TIMEOUT)->isEnabled());
    EXPECT_TRUE(checked(d, IDC_DOGFIGHT));
    EXPECT_FALSE(checked(d, IDC_COOPERATIVE));
    EXPECT_FALSE(d.getDlgItem(IDC_LOBBY_TIMER)->isEnabled());
    EXPECT_TRUE(d.getDlgItem(IDC_ROUND_TIME)->isEnabled());
    EXPECT_EQ(d.getDlgItem(IDC_SERVER_IP)->getText(), "192.0.2.7");
    EXPECT_EQ(d.getDlgItem(IDC_MAX_CLIENTS)->getText(), "85");
    EXPECT_EQ(d.getDlgItem(IDOK)->getText(), "Save and Close");
    // The game-type radio buttons keep one set of controls each.
    d.clickButton(IDC_COOPERATIVE);
    EXPECT_FALSE(checked(d, IDC_DOGFIGHT));
    EXPECT_TRUE(d.getDlgItem(IDC_COOP_QUORUM)->isEnabled());
    // The round time's Unlimited box belongs to the dogfight set as well, so both it and its edit
    // field have to go grey.
    for (int id : {IDC_COALITION_BALANCER, IDC_PENALTY_TIMEOUT, IDC_RESPAWN_TIMEOUT, IDC_COALITION_CHANGE_TIMEOUT,
                   IDC_TEAM_POINTS, IDC_ROUND_TIME, IDC_ROUND_UNLIMITED})
      EXPECT_FALSE(d.getDlgItem(id)->isEnabled()) << id;
    d.clickButton(IDCANCEL);
  });
  // Closing with Cancel must not ask for a path.
  EXPECT_TRUE(fileDialogRecords().empty());
}

TEST_F(SettingsDialogTest, TheGoldenFileLoadedAndSavedKeepsEveryByte)
{
  std::string golden = readSettingsFile(sourceFile("tests/app/settings/golden.sds"));
  // A missing golden file reads as empty text; stopping here gives a clear failure instead of a
  // confusing comparison.
  ASSERT_FALSE(golden.empty());
  // Save writes back to the loaded path, so the test works on a copy and leaves the source tree's
  // file alone.
  std::string in = file("golden.sds", golden);
  EXPECT_EQ(loadAndSave(in), golden);
  auto choosers = fileDialogRecords();
  ASSERT_EQ(choosers.size(), 1u); // Load set the path: Save writes there without asking
  EXPECT_TRUE(choosers[0].m_bOpen);
  EXPECT_EQ(choosers[0].m_sFilter, "Server Description (SDS)|*.sds||");
  // Only these two flags are compared; the mask leaves other flags free to change.
  EXPECT_EQ(choosers[0].m_uFlags & (OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR), OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
}

TEST_F(SettingsDialogTest, SaveAsksForAPathOnlyWithoutOneAndCancelWritesNothing)
{
  std::string out = (m_Root.data() / "new.sds").string();
  CSettingsDialog dialog(&m_Stock, &m_Defaults);
  // With no answer queued the chooser acts as cancelled. OK still ends the dialog with IDOK, so
  // only hasWrittenFile() and the missing file show that nothing was saved.
  EXPECT_EQ(run(dialog, [](CSettingsDialog& d) { d.clickButton(IDOK); }), IDOK); // no answer: Cancel
  EXPECT_FALSE(dialog.hasWrittenFile());
  EXPECT_FALSE(std::filesystem::exists(out));
  auto choosers = fileDialogRecords();
  ASSERT_EQ(choosers.size(), 1u);
  EXPECT_FALSE(choosers[0].m_bOpen);
  EXPECT_EQ(choosers[0].m_sDefaultExt, "*.sds");
  // The save chooser is expected not to ask before replacing an existing file.
  EXPECT_EQ(choosers[0].m_uFlags & OFN_OVERWRITEPROMPT, 0u);

  CSettingsDialog fresh(&m_Stock, &m_Defaults);
  run(fresh, [&](CSettingsDialog& d) {
    queueFileDialogAnswer(out);
    d.clickButton(IDOK);
  });
  EXPECT_EQ(fresh.getSDSPath(), out);
  std::string text = readSettingsFile(out);
  // 1 is the list position of the "normal" preset that a fresh dialog shows.
  EXPECT_EQ(valueOf(text, "preset"), "1");
  EXPECT_EQ(valueOf(text, "ServerIP"), "\"192.0.2.7\"");
  struct stat info = {};
  ASSERT_EQ(::stat(out.c_str(), &info), 0);
  // The mask keeps just the permission bits: read and write for the owner, nothing for others. The
  // file can hold the remote console password as plain text.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SettingsDialogTest, AFileThatCannotBeCreatedShowsTheSdsErrorAndTheDialogStillEnds)
{
  CSettingsDialog dialog(&m_Stock, &m_Defaults);
  EXPECT_EQ(run(dialog,
                [&](CSettingsDialog& d) {
                  // The "missing" folder is never created, so opening the file for writing fails
                  // although the chooser gave a path.
                  queueFileDialogAnswer((m_Root.data() / "missing" / "x.sds").string());
                  d.clickButton(IDOK);
                }),
            IDOK);
  EXPECT_FALSE(dialog.hasWrittenFile());
  EXPECT_EQ(m_Boxes.lines(), std::vector<std::string>{"SDS error: Failed to open sds file"});
}

TEST_F(SettingsDialogTest, PresetsDecideRankedAndTheSwitchesThatAreWritten)
{
  // Each value is chosen to show who decides it: a penaltyTimeout of 5, for one, survives under
  // preset 0 but becomes 30 or 10 under the fixed presets.
  std::string in = file("in.sds", "preset = 0\nranked = 1\nobjectIcons = true\nalterVisibility = false\n"
                                  "techChatAdvices = false\npenaltyTimeout = 5\n");
  // Custom writes ranked 0 even with the box set, and the switches as they stand.
  std::string custom = loadAndSave(in);
  EXPECT_EQ(valueOf(custom, "ranked"), "0");
  EXPECT_EQ(valueOf(custom, "techChatAdvices"), "false");
  EXPECT_EQ(valueOf(custom, "penaltyTimeout"), "5");

  // One row per fixed preset with the values it forces into the file. m_pTimeouts serves both
  // penaltyTimeout and coalitionChangeTimeout, which a preset sets alike.
  const struct
  {
    int m_iPreset;
    const char* m_pObjectIcons;
    const char* m_pAlterVisibility;
    const char* m_pTimeouts;
    const char* m_pFinishIfLanded;
  } cases[] = {{2, "false", "true", "30", "1"}, {1, "true", "false", "10", "0"}};
  for (const auto& c : cases)
  {
    // The previous round saved its preset over in.sds, so the custom input has to be restored
    // before each case.
    file("in.sds", "preset = 0\nranked = 1\nobjectIcons = true\nalterVisibility = false\n"
                   "techChatAdvices = false\npenaltyTimeout = 5\n");
    std::string text = loadAndSave(in, [&](CSettingsDialog& d) {
      // As in Win32, setting the selection from code notifies nobody, so the click on the same
      // control follows to make the dialog react.
      d.getItem<CComboBox>(IDC_PRESET)->setCurSel(c.m_iPreset);
      d.clickButton(IDC_PRESET);
      EXPECT_FALSE(d.getDlgItem(IDC_DIFFICULTY)->isEnabled());
      EXPECT_TRUE(d.getDlgItem(IDC_RANKED)->isEnabled());
    });
    EXPECT_EQ(valueOf(text, "preset"), std::to_string(c.m_iPreset));
    EXPECT_EQ(valueOf(text, "ranked"), "1");
    EXPECT_EQ(valueOf(text, "objectIcons"), c.m_pObjectIcons);
    EXPECT_EQ(valueOf(text, "alterVisibility"), c.m_pAlterVisibility);
    EXPECT_EQ(valueOf(text, "techChatAdvices"), c.m_iPreset == 2 ? "true" : "false");
    EXPECT_EQ(valueOf(text, "penaltyTimeout"), c.m_pTimeouts);
    EXPECT_EQ(valueOf(text, "coalitionChangeTimeout"), c.m_pTimeouts);
    EXPECT_EQ(valueOf(text, "finishMissionIfLanded"), c.m_pFinishIfLanded);
  }
}

TEST_F(SettingsDialogTest, AddMissionKeepsThePathBelowTheMultiplayerFolderWithoutItsExtension)
{
  // The entry is what follows "Multiplayer" and its separator, less the last extension:
  // ".../Multiplayer/Dogfight/m1.msnbin" gives "Dogfight/m1", and "two.parts.msnbin" loses only
  // ".msnbin". Both kinds of slash are accepted and kept as typed. A path outside the folder is
  // refused with a message box, while a name without an extension adds nothing and shows no box.
  const struct
  {
    const char* m_pChosen;
    const char* m_pEntry; // null: nothing added
    bool m_bRefused;
  } cases[] = {
      {"/games/kalvex/data/Multiplayer/Dogfight/m1.msnbin", "Dogfight/m1", false},
      {"C:\\Games\\Kalvex\\data\\Multiplayer\\Dogfight\\m1.mission", "Dogfight\\m1", false},
      {"/games/kalvex/data\\Multiplayer/Coop/two.parts.msnbin", "Coop/two.parts", false},
      {"/games/kalvex/data/Multiplayer/Dogfight/noextension", nullptr, false},
      {"/games/kalvex/data/Multiplayer.d/m1.msnbin", nullptr, true},
      {"/home/me/m1.msnbin", nullptr, true},
      {"/games/kalvex/Data/multiplayer/m1.msnbin", nullptr, true}, // the folder name is case-sensitive
      {"", nullptr, false},                                        // cancelled
  };
  for (const auto& c : cases)
  {
    m_Boxes.clear();
    // A new dialog per case starts with an empty rotation, so the expected list holds at most the
    // one entry.
    CSettingsDialog dialog(&m_Stock, &m_Defaults);
    run(dialog, [&](CSettingsDialog& d) {
      queueFileDialogAnswer(c.m_pChosen);
      d.clickButton(IDC_ADD_MISSION);
      d.clickButton(IDCANCEL);
    });
    std::vector<std::string> expected;
    if (c.m_pEntry)
      expected.push_back(c.m_pEntry);
    EXPECT_EQ(dialog.getRotation(), expected) << c.m_pChosen;
    EXPECT_EQ(m_Boxes.lines().size(), c.m_bRefused ? 1u : 0u) << c.m_pChosen;
  }
  EXPECT_EQ(fileDialogRecords().back().m_sFilter, "Binary mission file|*.msnbin|Mission file|*.mission||");
}

TEST_F(SettingsDialogTest, RankedDropsNonStockEntriesAndDisablesAdd)
{
  std::string in =
      file("in.sds", "preset = 1\n[rotation]\nfile = \"Channel_Patrol\"\nfile = \"Own/mission\"\nfile = \"DAWN_RAID\"\n[end]\n");
  // The stock map is needed here, since it decides which entries survive Ranked.
  CSettingsDialog dialog(&m_Stock, &m_Defaults);
  run(dialog, [&](CSettingsDialog& d) {
    load(d, in);
    EXPECT_EQ(d.getRotation().size(), 3u); // not ranked: every entry
    d.clickButton(IDC_RANKED);
    // "DAWN_RAID" counts as stock despite its case and keeps the file's spelling; "Own/mission" is
    // not in the map and goes.
    EXPECT_EQ(d.getRotation(), (std::vector<std::string>{"Channel_Patrol", "DAWN_RAID"}));
    EXPECT_FALSE(d.getDlgItem(IDC_ADD_MISSION)->isEnabled());
    EXPECT_FALSE(d.clickButton(IDC_ADD_MISSION)); // a disabled button takes no click
    d.clickButton(IDC_RANKED);
    EXPECT_TRUE(d.getDlgItem(IDC_ADD_MISSION)->isEnabled());
    d.clickButton(IDCANCEL);
  });
  // A ranked file loads only its stock entries.
  std::string ranked = file("ranked.sds", "preset = 1\nranked = 1\n[rotation]\nfile = \"Own/mission\"\n"
                                          "file = \"river_crossing\"\n[end]\n");
  // Here the filter has to run during Load, as nobody clicks the Ranked box.
  CSettingsDialog again(&m_Stock, &m_Defaults);
  run(again, [&](CSettingsDialog& d) {
    load(d, ranked);
    d.clickButton(IDCANCEL);
  });
  EXPECT_EQ(again.getRotation(), std::vector<std::string>{"river_crossing"});
}

TEST_F(SettingsDialogTest, DeleteSelectsTheEntryNowAtTheSamePlace)
{
  std::string in = file("in.sds", "[rotation]\nfile = \"a\"\nfile = \"b\"\nfile = \"c\"\n[end]\n");
  CSettingsDialog dialog(&m_Stock, &m_Defaults);
  run(dialog, [&](CSettingsDialog& d) {
    load(d, in);
    auto* list = d.getItem<CListBox>(IDC_ROTATION);
    d.clickButton(IDC_DELETE_MISSION); // nothing selected
    EXPECT_EQ(list->getCount(), 3);
    // From a, b, c with b selected, the first delete leaves a, c and selects c at index 1.
    // Deleting c leaves no index 1, so the selection moves to 0. Deleting a empties the list, and
    // getCurSel() gives LB_ERR.
    list->setCurSel(1);
    d.clickButton(IDC_DELETE_MISSION);
    EXPECT_EQ(list->getCurSel(), 1);
    EXPECT_EQ(list->getText(1), "c");
    d.clickButton(IDC_DELETE_MISSION); // the last one: the new last is selected
    EXPECT_EQ(list->getCurSel(), 0);
    d.clickButton(IDC_DELETE_MISSION);
    EXPECT_EQ(list->getCount(), 0);
    EXPECT_EQ(list->getCurSel(), LB_ERR);
    d.clickButton(IDCANCEL);
  });
}

TEST_F(SettingsDialogTest, StockMissionsMergeDeletesRemovedAndAppendsAddedInOrder)
{
  std::string in = file("in.sds", "[rotation]\nfile = \"Channel_Patrol\"\nfile = \"Own/one\"\nfile = \"river_crossing\"\n"
                                  "file = \"Dawn_Raid\"\n[end]\n");
  // The same edits are played twice, ended once with OK and once with Cancel. The settings dialog
  // itself is cancelled both times, so in.sds stays unchanged for the second round.
  for (bool ok : {true, false})
  {
    std::vector<std::string> shown;
    // This driver runs nested inside the click on IDC_STOCK_MISSIONS below, while the settings
    // dialog's own driver is still active.
    CDriver stock(IDD_STOCK_MISSIONS, [&](CDialog& d) {
      EXPECT_EQ(d.getWindowText(), "Manage stock missions");
      auto* stockList = d.getItem<CListBox>(IDC_STOCK_LIST);
      auto* rotation = d.getItem<CListBox>(IDC_STOCK_ROTATION);
      for (int i = 0; i < stockList->getCount(); ++i)
        shown.push_back(stockList->getText(i));
      EXPECT_EQ(rotation->getCount(), 3); // the stock entries only
      // "Own/one" is left out of this list, so index 1 is the third entry of the full rotation.
      // The merge has to map such positions back.
      rotation->setCurSel(1);             // river_crossing
      d.clickButton(IDC_STOCK_REMOVE);
      stockList->setCurSel(0); // Channel_Patrol, added once more
      d.clickButton(IDC_STOCK_ADD);
      // The stock list is sorted by name, so index 1 is Dawn_Raid.
      stockList->setCurSel(1);
      d.clickButton(IDC_STOCK_ADD);
      if (ok)
        d.clickButton(IDOK);
      else
        d.postCommand(IDCANCEL); // Escape: the dialog has no Cancel button
    });
    CSettingsDialog dialog(&m_Stock, &m_Defaults);
    run(dialog, [&](CSettingsDialog& d) {
      load(d, in);
      d.clickButton(IDC_STOCK_MISSIONS);
      d.clickButton(IDCANCEL);
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"Channel_Patrol", "Dawn_Raid", "River_Crossing"})); // sorted
    // river_crossing goes, "Own/one" keeps its place between the stock entries, and the two
    // additions follow at the end in the order they were made. Adding an entry that is already
    // present makes a second copy.
    if (ok)
      EXPECT_EQ(dialog.getRotation(), (std::vector<std::string>{"Channel_Patrol", "Own/one", "Dawn_Raid",
                                                                 "Channel_Patrol", "Dawn_Raid"}));
    else
      EXPECT_EQ(dialog.getRotation(),
                (std::vector<std::string>{"Channel_Patrol", "Own/one", "river_crossing", "Dawn_Raid"}));
  }
}

TEST_F(SettingsDialogTest, ClearingUnlimitedOverMinusOnePutsTheDefaultInItsField)
{
  // All four settings start as unlimited, so each box is set after loading and one click clears
  // it.
  std::string in = file("in.sds", "maxClientPing = -1\nShutdownLoads = -1\nidleKickTimeout = -1\ntdmRoundTime = -1\n");
  const struct
  {
    int m_iBox;
    int m_iEdit;
    const char* m_pDefault;
  } cases[] = {{IDC_PING_UNLIMITED, IDC_MAX_CLIENT_PING, "250"},
               {IDC_SHUTDOWN_UNLIMITED, IDC_SHUTDOWN_LOADS, "10"},
               {IDC_IDLE_UNLIMITED, IDC_IDLE_KICK_TIMEOUT, "300"},
               {IDC_ROUND_UNLIMITED, IDC_ROUND_TIME, "1800"}};
  std::string text = loadAndSave(in, [&](CSettingsDialog& d) {
    for (const auto& c : cases)
    {
      EXPECT_TRUE(checked(d, c.m_iBox)) << c.m_iBox;
      // (the round time follows the game type too: the dogfight set includes it)
      if (c.m_iBox != IDC_ROUND_UNLIMITED)
      {
        EXPECT_FALSE(d.getDlgItem(c.m_iEdit)->isEnabled()) << c.m_iBox;
      }
      // Clearing the box enables the field, and because -1 is no usable limit there, the default
      // replaces it.
      d.clickButton(c.m_iBox);
      EXPECT_TRUE(d.getDlgItem(c.m_iEdit)->isEnabled()) << c.m_iBox;
      EXPECT_EQ(d.getDlgItem(c.m_iEdit)->getText(), c.m_pDefault) << c.m_iBox;
    }
    // Set again, the field is greyed and its number no longer counts.
    d.clickButton(IDC_PING_UNLIMITED);
    // Text can be set even in a greyed field. The file must still get -1, which shows that the box
    // decides and not the text.
    d.getDlgItem(IDC_MAX_CLIENT_PING)->setText("77");
  });
  EXPECT_EQ(valueOf(text, "maxClientPing"), "-1");
  EXPECT_EQ(valueOf(text, "ShutdownLoads"), "10");
  EXPECT_EQ(valueOf(text, "idleKickTimeout"), "300");
  EXPECT_EQ(valueOf(text, "tdmRoundTime"), "1800");
}

TEST_F(SettingsDialogTest, ANumberFieldThatHoldsNoNumberKeepsTheDialogOpen)
{
  std::string out = (m_Root.data() / "out.sds").string();
  CSettingsDialog dialog(&m_Stock, &m_Defaults);
  EXPECT_EQ(run(dialog,
                [&](CSettingsDialog& d) {
                  d.getDlgItem(IDC_BAN_TIMEOUT)->setText("ten");
                  // One answer serves both OK clicks: the refused one must leave no file behind,
                  // and the second must create it.
                  queueFileDialogAnswer(out);
                  d.clickButton(IDOK);
                  EXPECT_FALSE(std::filesystem::exists(out));
                  d.getDlgItem(IDC_BAN_TIMEOUT)->setText("10");
                  d.clickButton(IDOK);
                }),
            IDOK);
  // Comparing the whole list also proves that the corrected value raised no second message.
  EXPECT_EQ(m_Boxes.lines(), std::vector<std::string>{"Please enter an integer."});
  EXPECT_EQ(valueOf(readSettingsFile(out), "banTimeout"), "10");
}

TEST_F(SettingsDialogTest, DifficultySwitchesShowTheirDefaultsAndCancelKeepsThem)
{
  // autoCoordination is off by default and turned on here, which makes twelve set switches instead
  // of the eleven of a file without difficulty keys.
  std::string in = file("in.sds", "preset = 0\nautoCoordination = true\nautoThrottle = false\n");
  std::vector<int> shown;
  int openings = 0;
  CDriver difficulty(IDD_ADVANCED_SETTINGS, [&](CDialog& d) {
    ++openings;
    EXPECT_EQ(d.getWindowText(), "Difficulty settings");
    for (int i = 0; i < SDS_SWITCH_COUNT; ++i)
      if (checked(d, sdsSwitchInfo(i).m_iControl))
        shown.push_back(i);
    EXPECT_EQ(d.getDlgItem(1055)->getText(), "Auto rudder");
    EXPECT_EQ(d.getDlgItem(1056)->getText(), "Auto throttle");
    // Both boxes are toggled and then cancelled, so the second opening has to show the same
    // switches as the first.
    d.clickButton(1055);
    d.clickButton(1047);
    d.clickButton(IDCANCEL);
  });
  std::string text = loadAndSave(in, [](CSettingsDialog& d) {
    d.clickButton(IDC_DIFFICULTY);
    d.clickButton(IDC_DIFFICULTY); // the boxes show the members again
  });
  EXPECT_EQ(openings, 2);
  std::vector<int> expected = {SDS_OBJECT_ICONS,     SDS_NAVIGATION_ICONS,    SDS_SIMPLE_DEVICES, SDS_ALLOW_SPECTATOR,
                               SDS_AUTO_COORDINATION, SDS_AUTO_PILOT,         SDS_AUTO_THROTTLE_LIMIT,
                               SDS_AUTO_MIX,         SDS_AUTO_RADIATOR,       SDS_HOT_ENGINE,
                               SDS_TECH_CHAT_MESSAGES, SDS_TECH_CHAT_ADVICES};
  // Two openings with twelve set switches each give 24 entries. This must be an ASSERT, as the
  // next line builds iterators that would run past the end of a shorter vector.
  ASSERT_EQ(shown.size(), 2 * expected.size());
  EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + long(expected.size())), expected);
  EXPECT_EQ(valueOf(text, "autoCoordination"), "true");
  EXPECT_EQ(valueOf(text, "objectIcons"), "true");

  // Without any difficulty key: the eleven default-true switches; OK keeps a change.
  shown.clear();
  // Registered for the same template, this driver takes the place of the one above, which is still
  // in scope.
  CDriver change(IDD_ADVANCED_SETTINGS, [&](CDialog& d) {
    for (int i = 0; i < SDS_SWITCH_COUNT; ++i)
      if (checked(d, sdsSwitchInfo(i).m_iControl))
        shown.push_back(i);
    d.clickButton(1061); // Simplified physics
    d.clickButton(IDOK);
  });
  text = loadAndSave(file("bare.sds", "preset = 0\n"), [](CSettingsDialog& d) { d.clickButton(IDC_DIFFICULTY); });
  EXPECT_EQ(shown.size(), 11u);
  // The changed switch reaches the file because both dialogs, the member dialog and then the
  // settings dialog, were ended with OK.
  EXPECT_EQ(valueOf(text, "noMoment"), "true");
}

TEST_F(SettingsDialogTest, AClearedRemoteConsoleGreysItsFieldsAndStillWritesTheirTexts)
{
  std::string in = file("in.sds", "RconStart = 1\nRconIP = \"127.0.0.2\"\nRconPort = 8995\nRconLogin = \"admin\"\n"
                                  "RconPassword = \"secret\"\n");
  const int fields[] = {IDC_RCON_LOGIN, IDC_RCON_PASSWORD, IDC_RCON_ADDRESS, IDC_RCON_PORT};
  CDriver console(IDD_REMOTE_CONSOLE, [&](CDialog& d) {
    EXPECT_EQ(d.getWindowText(), "Remote console settings");
    EXPECT_TRUE(checked(d, IDC_RCON_ENABLE));
    for (int id : fields)
      EXPECT_TRUE(d.getDlgItem(id)->isEnabled()) << id;
    // Clearing the box greys the four fields without emptying them, which the login text below
    // confirms.
    d.clickButton(IDC_RCON_ENABLE);
    for (int id : fields)
      EXPECT_FALSE(d.getDlgItem(id)->isEnabled()) << id;
    EXPECT_EQ(d.getDlgItem(IDC_RCON_LOGIN)->getText(), "admin");
    d.clickButton(IDOK);
  });
  std::string text = loadAndSave(in, [](CSettingsDialog& d) { d.clickButton(IDC_REMOTE_CONSOLE); });
  // Only the start flag changes, from 1 to 0. Address, port, login and password come back as
  // loaded, so enabling the console again needs no retyping.
  EXPECT_EQ(valueOf(text, "RconStart"), "0");
  EXPECT_EQ(valueOf(text, "RconIP"), "\"127.0.0.2\"");
  EXPECT_EQ(valueOf(text, "RconPort"), "8995");
  EXPECT_EQ(valueOf(text, "RconLogin"), "\"admin\"");
  EXPECT_EQ(valueOf(text, "RconPassword"), "\"secret\"");
}
