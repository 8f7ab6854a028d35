#pragma once
// A headless modal dialog: doModal runs the dialog's loop on the calling thread. The loop fires
// timers, runs commands posted from any thread, and turns SIGINT, SIGTERM and SIGHUP (when installed
// with installExitSignals) into OnCancel, as closing the window would.
#include "platform/Menu.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CDialog
{
public:
  explicit CDialog(UINT templateId);
  virtual ~CDialog();

  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // OnInitDialog, the loop until endDialog, OnDestroy; returns the result given to endDialog.
  int doModal();
  void endDialog(int result);
  bool isModal() const { return m_bModal; }

  // Timers fire from the loop every period (at most once per pass when the loop was late).
  void setTimer(UINT id, UINT milliseconds);
  void killTimer(UINT id);
  bool hasTimer(UINT id) const { return m_Timers.count(id) != 0; }

  // Queues a command for the loop (any thread); it reaches OnCommand.
  void postCommand(UINT id);
  // Runs a command at once (loop thread only).
  void sendCommand(UINT id) { OnCommand(id); }

  CMenu& getMenu() { return m_Menu; }
  CMenu& getSystemMenu() { return m_SystemMenu; }
  void setWindowText(const std::string& text) { m_sCaption = text; }
  const std::string& getWindowText() const { return m_sCaption; }
  UINT getTemplateId() const { return m_uTemplateId; }

protected:
  virtual BOOL OnInitDialog() { return TRUE; }
  // Enter: ends the dialog with IDOK.
  virtual void OnOK();
  // Escape, closing the window, SIGINT, SIGTERM and SIGHUP: ends the dialog with IDCANCEL.
  virtual void OnCancel();
  virtual void OnTimer(UINT id) {}
  virtual void OnDestroy() {}
  // IDOK and IDCANCEL reach OnOK and OnCancel; returns whether the command was handled.
  virtual bool OnCommand(UINT id);

private:
  struct STimer
  {
    UINT m_uPeriod = 0;
    std::uint64_t m_uDue = 0;
  };
  void runLoop();
  int waitMilliseconds() const;
  void wait(int milliseconds);
  void runCommands();
  void fireTimers();

  UINT m_uTemplateId;
  std::string m_sCaption;
  CMenu m_Menu;
  CMenu m_SystemMenu;
  std::map<UINT, STimer> m_Timers;
  std::mutex m_CommandLock;
  std::vector<UINT> m_Commands;
  int m_iWakeFd = -1;
  int m_iResult = 0;
  bool m_bEnded = false;
  bool m_bModal = false;
};
