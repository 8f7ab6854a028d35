/*
 * Works list, text view, message box, menu, dialog and power scheme code without a screen and
 * compares results and the order of calls. The control tests use lone objects, while the dialog
 * tests run a whole doModal() loop fed by a timer, posted commands and a termination signal.
 * CTestDialog writes its events down, so the order of a run can be compared. The message box log,
 * the exit signal handlers and the power scheme trace are set outside any one object, so the tests
 * reset them.
 */
#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/ExitSignal.h"
#include "platform/MessageBox.h"
#include "platform/PowerScheme.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

TEST(ListCtrl, RowsKeepDataTextsAndTheSelectionMark)
{
  CListCtrl list(1004);
  EXPECT_EQ(list.insertColumn(0, "#", LVCFMT_LEFT, 32), 0);
  list.insertColumn(1, "Name", LVCFMT_LEFT, 160);
  EXPECT_EQ(list.getColumn(1).m_sHeading, "Name");
  EXPECT_EQ(list.getColumn(1).m_iWidth, 160);

  EXPECT_EQ(list.insertItem(0, "a"), 0);
  list.setItemData(0, 7);
  EXPECT_EQ(list.insertItem(0, "b"), 0); // inserted on top
  EXPECT_EQ(list.insertItem(9, "c"), 2); // clamped to the end
  // Row "a" moved from 0 to 1 when "b" went on top, and its data moved with it.
  EXPECT_EQ(list.getItemData(1), 7);
  EXPECT_EQ(list.getItemText(1, 0), "a");
  // Only columns 0 and 1 were inserted, yet a text for column 3 is kept, and the gap at column 2
  // reads as empty.
  EXPECT_TRUE(list.setItemText(1, 3, "x"));
  EXPECT_EQ(list.getItemText(1, 3), "x");
  EXPECT_EQ(list.getItemText(1, 2), "");
  EXPECT_FALSE(list.setItemText(5, 0, "x"));

  list.setItemSelected(1, true);
  EXPECT_EQ(list.getSelectionMark(), 1);
  list.setItemSelected(1, false);
  EXPECT_EQ(list.getSelectedCount(), 0);
  EXPECT_EQ(list.getSelectionMark(), 1); // the mark stays without a selection
  list.insertItem(0, "d");
  EXPECT_EQ(list.getSelectionMark(), 2); // follows its row
  // Removes the marked row itself, so the mark has nothing left to follow.
  list.deleteItem(2);
  EXPECT_EQ(list.getSelectionMark(), -1);
  list.deleteAllItems();
  EXPECT_EQ(list.getItemCount(), 0);
}

TEST(RichEditCtrl, EchoesAppendedTextAndCountsLines)
{
  std::FILE* echo = std::tmpfile();
  ASSERT_NE(echo, nullptr);
  CRichEditCtrl view(1002);
  view.setEcho(echo);
  EXPECT_EQ(view.getLineCount(), 1);
  view.appendText("one\n");
  view.appendText("two\n");
  EXPECT_EQ(view.getText(), "one\ntwo\n");
  // Two line ends make three lines, the last one empty. Scrolling therefore stops at index 2
  // however far it is asked to go.
  EXPECT_EQ(view.getLineCount(), 3);
  view.lineScroll(10);
  EXPECT_EQ(view.getFirstVisibleLine(), 2);
  view.lineScroll(-10);
  EXPECT_EQ(view.getFirstVisibleLine(), 0);

  std::rewind(echo);
  char buffer[32] = {};
  // Exactly 8 bytes: each text was echoed once, and the rest of the zeroed buffer ends the string
  // for the comparison below.
  EXPECT_EQ(std::fread(buffer, 1, sizeof(buffer), echo), 8u);
  EXPECT_STREQ(buffer, "one\ntwo\n");
  std::fclose(echo);
}

TEST(RichEditCtrl, KeepsAboutTheLastLinesOfALongRun)
{
  CRichEditCtrl view(1002);
  view.setEcho(nullptr);
  view.setLineLimit(8);
  for (int i = 0; i < 8; ++i)
    view.appendText(std::to_string(i) + "\n");
  EXPECT_EQ(view.getLineCount(), 9); // within the limit and its margin of an eighth
  view.lineScroll(9);
  EXPECT_EQ(view.getFirstVisibleLine(), 8);
  view.appendText("8\n");
  // The tenth line passes the limit of 8 and its margin of 1, so the text is cut back to 8 lines
  // and not merely to 9. Two lines go from the top, and the first visible line moves from 8 to 6
  // to stay on the same text.
  EXPECT_EQ(view.getLineCount(), 8);
  EXPECT_EQ(view.getText(), "2\n3\n4\n5\n6\n7\n8\n");
  EXPECT_EQ(view.getFirstVisibleLine(), 6);
}

// Nobody is there to choose: every box answers its first button at once, and its text goes to
// the box log, else to standard error.
TEST(MessageBox, LogsAndAnswersItsFirstButtonWithoutBlocking)
{
  std::vector<std::string> logged;
  setMessageBoxLog([&](const std::string& line) { logged.push_back(line); });
  EXPECT_EQ(MessageBox("Are sure want to skip mission?", "Warning", MB_OKCANCEL | MB_ICONQUESTION), IDOK);
  EXPECT_EQ(MessageBox("Can not kick server"), IDOK);
  // The log function refers to the local vector, so it must be taken out before the test ends.
  // From here on boxes write to standard error.
  setMessageBoxLog(nullptr);
  EXPECT_EQ(logged, (std::vector<std::string>{"Warning: Are sure want to skip mission?", "Can not kick server"}));

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBox("no log", "Error", MB_ICONERROR), IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: no log\n");
  EXPECT_EQ(logged.size(), 2u);
}

TEST(Menu, FindsCommandsInsidePopups)
{
  CMenu menu;
  CMenu& file = menu.appendPopup("File");
  file.appendItem(32771, "Open");
  file.appendSeparator();
  file.appendItem(32773, "Exit");
  ASSERT_NE(menu.findCommand(32773), nullptr);
  EXPECT_EQ(menu.findCommand(32773)->m_sText, "Exit");
  // The separator must not turn up as a command with id 0.
  EXPECT_EQ(menu.findCommand(0), nullptr);
}

namespace
{
class CTestDialog : public CDialog
{
public:
  CTestDialog() : CDialog(102) {}
  std::vector<std::string> m_Events;
  std::atomic<int> m_iTicks{0};
  // Atomic because the poster thread reads it while the loop runs. m_Events has no such guard and
  // may be read by the test only once doModal() has returned.
  std::atomic<bool> m_bPosted{false};

protected:
  BOOL OnInitDialog() override
  {
    m_Events.push_back("init");
    setTimer(1, 10);
    return TRUE;
  }
  void OnTimer(UINT id) override
  {
    if (++m_iTicks == 3)
    {
      killTimer(1);
      postCommand(77);
      // Set last: the other thread posts IDCANCEL only after seeing it, so that command queues
      // behind 77 and the expected order holds.
      m_bPosted = true;
    }
  }
  bool OnCommand(UINT id) override
  {
    m_Events.push_back("command " + std::to_string(id));
    return CDialog::OnCommand(id);
  }
  void OnCancel() override
  {
    m_Events.push_back("cancel");
    CDialog::OnCancel();
  }
  void OnDestroy() override { m_Events.push_back("destroy"); }
};
} // namespace

TEST(Dialog, TimersAndCommandsRunFromTheLoop)
{
  CTestDialog dialog;
  std::thread poster([&] {
    // Waits until the timer has posted its command, then closes from another thread.
    for (int i = 0; i < 10000 && !dialog.m_bPosted; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Posted even when the wait of about ten seconds runs out, so a timer that never fires fails
    // the test and does not hang it.
    dialog.postCommand(IDCANCEL);
  });
  EXPECT_EQ(dialog.doModal(), IDCANCEL);
  poster.join();
  EXPECT_EQ(dialog.m_iTicks, 3);
  // IDCANCEL is 2: its command is noted first, then the base class calls OnCancel().
  std::vector<std::string> expected = {"init", "command 77", "command 2", "cancel", "destroy"};
  EXPECT_EQ(dialog.m_Events, expected);
  EXPECT_FALSE(dialog.hasTimer(1));
}

TEST(Dialog, TerminationSignalActsAsCancel)
{
  ASSERT_TRUE(installExitSignals());
  CTestDialog dialog;
  // Raised before the loop starts, so the request has to be remembered until doModal() looks for
  // it. Without the handlers installed above, the signal would end the test process.
  std::raise(SIGTERM);
  EXPECT_EQ(dialog.doModal(), IDCANCEL);
  removeExitSignals();
  ASSERT_GE(dialog.m_Events.size(), 2u);
  // Comes straight after "init" with no "command 2" between, so the signal does not go through
  // OnCommand().
  EXPECT_EQ(dialog.m_Events[1], "cancel");
  EXPECT_FALSE(takeExitRequest());
}

TEST(PowerScheme, FindsNothingChangesNothingAndTracesTheCalls)
{
  clearPowerSchemeTrace();
  int schemes = 0;
  UINT saved = 5;
  EXPECT_FALSE(GetActivePwrScheme(&saved));
  EXPECT_TRUE(EnumPwrSchemes([](UINT, const SPowerPolicy&, void* count) { return ++*static_cast<int*>(count), TRUE; }, &schemes));
  EXPECT_EQ(schemes, 0);
  // saved began as 5, but the trace below shows 0: the failed query still overwrote it.
  EXPECT_FALSE(SetActivePwrScheme(saved));
  EXPECT_EQ(findPowerGetActiveScheme(), nullptr);
  EXPECT_EQ(findPowerSetActiveScheme(), nullptr);
  std::vector<std::string> expected = {"GetActivePwrScheme", "EnumPwrSchemes", "SetActivePwrScheme 0",
                                       "PowerGetActiveScheme?", "PowerSetActiveScheme?"};
  EXPECT_EQ(powerSchemeTrace(), expected);
}
