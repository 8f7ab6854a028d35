/*
 * Runs real controller threads under a dialog to check message delivery and shutdown. One
 * controller records a kick that arrives through its inbox, the other is destroyed while its
 * thread is busy. The tests learn of the thread's progress by polling atomics, and the dialog,
 * once a controller is attached, is what ends it.
 */
#include "TempRoot.h"
#include "app/controller/Dedicated.h"
#include "app/window/KalvexDlg.h"
#include "interfaces/common/CfgReader.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
class CRecordingController : public CDedicated
{
public:
  // Stopping here joins the thread while the override and m_iKicked still exist; the base
  // destructor would run only after both are gone.
  ~CRecordingController() override { stopRun(); }
  void processMessage(std::int32_t id, const std::uint8_t* payload, std::uint32_t length) override
  {
    // Only the first payload byte is kept, so the cid used must be below 256 and the host
    // little-endian: 9 arrives as 09 00 00 00.
    if (id == CTRL_KICK && length == 4)
      m_iKicked.store(payload[0]);
  }
  std::atomic<int> m_iKicked{-1};
};

bool waitFor(const std::atomic<int>& value, int expected)
{
  // Gives up after 2000 sleeps of 1 ms, roughly two seconds or more, so a lost message fails the
  // test instead of hanging it.
  for (int i = 0; i < 2000 && value.load() != expected; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return value.load() == expected;
}
} // namespace

TEST(Dedicated, RunsOnItsOwnReaderAndHandsInboxMessagesToProcessMessage)
{
  CTempRoot root;
  root.write(root.data() / "a.sds", "mode = 0\n");
  CFGREADER windowReader("../../data/a.sds");
  auto folder = std::filesystem::current_path();
  {
    CKalvexDlg dialog;
    dialog.m_Log.setEcho(nullptr);
    auto* controller = new CRecordingController;
    EXPECT_EQ(controller->getModeName(), "unknown mode");
    dialog.attachController(controller, &windowReader);
    ASSERT_NE(controller->getSDSReader(), nullptr);
    EXPECT_NE(controller->getSDSReader(), &windowReader);
    EXPECT_EQ(controller->getSDSReader()->GetAllVars(), 1);
    EXPECT_EQ(dialog.m_SDSFile.getText(), "../../data/a.sds");
    EXPECT_TRUE(dialog.hasTimer(TIMER_SERVER));

    std::int32_t cid = 9;
    EXPECT_TRUE(controller->postMessage(CTRL_KICK, 4, &cid));
    EXPECT_TRUE(waitFor(controller->m_iKicked, 9));

    std::filesystem::current_path(root.data()); // the controller's destructor changes back
    dialog.closeSDS();
    EXPECT_FALSE(dialog.hasTimer(TIMER_SERVER));
  }
  EXPECT_EQ(std::filesystem::current_path(), folder);
}

namespace
{
// A controller whose thread works on its own members and which, like the placeholder, leaves
// stopping the thread to the base destructor.
class CBusyController : public CDedicated
{
public:
  bool init(const CFGREADER*) override { return startRun(); }
  std::atomic<bool> m_bInUpdate{false};

protected:
  bool update() override
  {
    m_bInUpdate.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    m_Counts.push_back(1); // freed memory once the derived part is gone
    return true;
  }

private:
  std::vector<int> m_Counts = std::vector<int>(64);
};
} // namespace

TEST(Dedicated, WindowDestroyedWithAnOpenServerStopsTheControllerFirst)
{
  CTempRoot root;
  {
    CKalvexDlg dialog;
    dialog.m_Log.setEcho(nullptr);
    auto* controller = new CBusyController;
    dialog.attachController(controller, nullptr);
    // Waits until the thread is inside update, so that the dialog is destroyed during the 50 ms
    // sleep, before the thread touches m_Counts.
    for (int i = 0; i < 2000 && !controller->m_bInUpdate.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(controller->m_bInUpdate.load());
  } // the sanitizer sees the thread touch a destroyed controller without the fix
}
