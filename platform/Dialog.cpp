/*
 * Runs a modal dialog without a window: doModal initialises it, lets a registered driver act, then
 * loops until endDialog has set the ended flag. Each pass sleeps in poll until a command, an exit
 * signal or the nearest timer needs it, then handles exit, commands and timers in that order. Only
 * the command queue and the driver table are locked, so timers and controls must stay on the
 * loop's thread.
 */
#include "platform/Dialog.h"

#include "platform/Controls.h"
#include "platform/DataExchange.h"
#include "platform/ExitSignal.h"
#include "platform/MessageBox.h"
#include "platform/WinTime.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace
{
std::mutex g_DriverLock;
std::map<UINT, TDialogDriver> g_Drivers;

// Returns a copy, so the driver runs with the lock released and may itself call setDialogDriver.
TDialogDriver findDriver(UINT templateId)
{
  std::lock_guard lock(g_DriverLock);
  auto it = g_Drivers.find(templateId);
  return it == g_Drivers.end() ? TDialogDriver() : it->second;
}
} // namespace

void setDialogDriver(UINT templateId, TDialogDriver driver)
{
  std::lock_guard lock(g_DriverLock);
  if (driver)
    g_Drivers[templateId] = std::move(driver);
  else
    g_Drivers.erase(templateId);
}

CDialog::CDialog(UINT templateId)
  : m_uTemplateId(templateId)
{
  m_iWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

CDialog::~CDialog()
{
  if (m_iWakeFd >= 0)
    close(m_iWakeFd);
}

int CDialog::doModal()
{
  // Cleared before OnInitDialog because that or the driver may already call endDialog; the loop
  // then makes no pass, but OnDestroy still runs.
  m_bEnded = false;
  m_iResult = 0;
  m_bModal = true;
  OnInitDialog();
  if (TDialogDriver driver = findDriver(m_uTemplateId))
    driver(*this);
  runLoop();
  OnDestroy();
  m_bModal = false;
  return m_iResult;
}

void CDialog::endDialog(int result)
{
  // Only records the result: the calling handler runs on, and the loop tests the flag between its
  // steps.
  m_iResult = result;
  m_bEnded = true;
}

void CDialog::setTimer(UINT id, UINT milliseconds)
{
  // As on the original platform, shorter periods are raised to 10 ms.
  STimer& timer = m_Timers[id];
  timer.m_uPeriod = std::max<UINT>(milliseconds, 10);
  timer.m_uDue = GetTickCount64() + timer.m_uPeriod;
}

void CDialog::killTimer(UINT id)
{
  m_Timers.erase(id);
}

void CDialog::postCommand(UINT id)
{
  {
    std::lock_guard lock(m_CommandLock);
    m_Commands.push_back(id);
  }
  // The wake-up follows the push, so the woken loop finds the command. Several writes may merge
  // into one wake-up, which is enough because runCommands takes the whole queue.
  if (m_iWakeFd >= 0)
  {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(m_iWakeFd, &one, sizeof(one));
  }
}

BOOL CDialog::OnInitDialog()
{
  updateData(false);
  return TRUE;
}

void CDialog::OnOK()
{
  if (updateData(true))
    endDialog(IDOK);
}

void CDialog::addItem(CWnd& control)
{
  m_Items[control.getId()] = &control;
}

CWnd* CDialog::getDlgItem(int id) const
{
  auto it = m_Items.find(id);
  return it == m_Items.end() ? nullptr : it->second;
}

bool CDialog::clickButton(int id)
{
  CWnd* control = getDlgItem(id);
  if (!control || !control->isEnabled())
    return false;
  if (auto* button = dynamic_cast<CButton*>(control))
  {
    button->click();
    // The rest of the group is cleared before OnCommand, so a handler that reads the controls sees
    // the finished choice.
    if (button->getStyle() == BS_AUTORADIOBUTTON)
      for (auto& [otherId, other] : m_Items)
      {
        auto* radio = dynamic_cast<CButton*>(other);
        if (radio && radio != button && radio->getStyle() == BS_AUTORADIOBUTTON && radio->getGroup() == button->getGroup())
          radio->setCheck(BST_UNCHECKED);
      }
  }
  OnCommand(UINT(id));
  return true;
}

bool CDialog::updateData(bool save)
{
  CDataExchange dx(*this, save);
  DoDataExchange(dx);
  return !dx.m_bFail;
}

void CDialog::OnCancel()
{
  endDialog(IDCANCEL);
}

bool CDialog::OnCommand(UINT id)
{
  if (id == UINT(IDOK))
    OnOK();
  else if (id == UINT(IDCANCEL))
    OnCancel();
  else
    return false;
  return true;
}

void CDialog::runLoop()
{
  while (!m_bEnded)
  {
    wait(waitMilliseconds());
    if (takeExitRequest())
      OnCancel();
    if (!m_bEnded)
      runCommands();
    if (!m_bEnded)
      fireTimers();
  }
}

int CDialog::waitMilliseconds() const
{
  // -1 makes poll wait without limit. Otherwise the nearest timer decides: at time 1000, timers
  // due at 1040 and 1100 give 40, and an overdue one gives 0.
  if (m_Timers.empty())
    return -1;
  std::uint64_t now = GetTickCount64();
  std::uint64_t due = UINT64_MAX;
  for (const auto& [id, timer] : m_Timers)
    due = std::min(due, timer.m_uDue);
  return due <= now ? 0 : int(std::min<std::uint64_t>(due - now, INT_MAX));
}

void CDialog::wait(int milliseconds)
{
  pollfd fds[2] = {{m_iWakeFd, POLLIN, 0}, {exitSignalFd(), POLLIN, 0}};
  // The signal pipe is polled only once it exists. Its bytes are left for takeExitRequest; only
  // the eventfd is reset here.
  int count = fds[1].fd >= 0 ? 2 : 1;
  if (poll(fds, nfds_t(count), milliseconds) > 0 && (fds[0].revents & POLLIN))
  {
    std::uint64_t value;
    [[maybe_unused]] ssize_t got = read(m_iWakeFd, &value, sizeof(value));
  }
}

void CDialog::runCommands()
{
  // Swapping the queue out releases the lock before any handler runs, so handlers may post; their
  // commands wait for the next pass. If a handler ends the dialog, the rest of the batch is
  // dropped.
  std::vector<UINT> commands;
  {
    std::lock_guard lock(m_CommandLock);
    commands.swap(m_Commands);
  }
  for (UINT id : commands)
  {
    if (m_bEnded)
      break;
    OnCommand(id);
  }
}

void CDialog::fireTimers()
{
  std::uint64_t now = GetTickCount64();
  // Due ids are collected first because OnTimer may add or erase timers, which must not happen
  // while the map is being walked.
  std::vector<UINT> due;
  for (const auto& [id, timer] : m_Timers)
    if (timer.m_uDue <= now)
      due.push_back(id);
  for (UINT id : due)
  {
    // An earlier handler may have killed or reset this timer.
    auto it = m_Timers.find(id);
    if (m_bEnded || it == m_Timers.end() || it->second.m_uDue > now)
      continue;
    // Counted from now, not from the missed time: with period 100, due 1000 and now 1350, the
    // timer fires once and is next due at 1450. Set before OnTimer, so the handler's own setTimer
    // or killTimer has the last word.
    it->second.m_uDue = now + it->second.m_uPeriod;
    OnTimer(id);
  }
}
