#pragma once
// A headless modal dialog: doModal runs the dialog's loop on the calling thread. The loop fires
// timers, runs commands posted from any thread, and turns SIGINT, SIGTERM and SIGHUP (when installed
// with installExitSignals) into OnCancel, as closing the window would.
#include "platform/Controls.h"
#include "platform/Menu.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDataExchange;
class CDialog;

// Without a screen a driver plays the user of the dialogs of one template: it is called on the
// dialog's thread once the dialog is initialised, and types, clicks or ends the dialog; a dialog
// without a driver runs until a command, a timer or a signal ends it. nullptr removes the driver.
using TDialogDriver = std::function<void(CDialog&)>;
void setDialogDriver(UINT templateId, TDialogDriver driver);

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

  // Controls by id, as the template's child windows are found.
  void addItem(CWnd& control);
  CWnd* getDlgItem(int id) const;
  template <class T> T* getItem(int id) const { return dynamic_cast<T*>(getDlgItem(id)); }
  // Makes a control the dialog owns and finds by id.
  template <class T, class... TArgs> T& createItem(TArgs&&... args)
  {
    auto control = std::make_unique<T>(std::forward<TArgs>(args)...);
    T& made = *control;
    m_OwnedItems.push_back(std::move(control));
    addItem(made);
    return made;
  }
  // A click of the user: a check box toggles, a radio button is set and the others of its group
  // cleared, then the command runs. A missing or disabled control takes no click (false).
  bool clickButton(int id);
  // Moves the values between the controls and the members (save: into the members); false when
  // a control holds a value its member cannot take.
  bool updateData(bool save = true);

  CMenu& getMenu() { return m_Menu; }
  CMenu& getSystemMenu() { return m_SystemMenu; }
  void setWindowText(const std::string& text) { m_sCaption = text; }
  const std::string& getWindowText() const { return m_sCaption; }
  UINT getTemplateId() const { return m_uTemplateId; }

protected:
  // The controls take the member values.
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange& dx) {}
  // Enter: takes the control values and ends the dialog with IDOK.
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
  std::map<int, CWnd*> m_Items;
  std::vector<std::unique_ptr<CWnd>> m_OwnedItems;
  std::mutex m_CommandLock;
  std::vector<UINT> m_Commands;
  int m_iWakeFd = -1;
  int m_iResult = 0;
  bool m_bEnded = false;
  bool m_bModal = false;
};
