// The main window's side of the remote console: starting it, forwarding the controller's reports
// to it, and turning its requests into controller messages or window actions.
#include "app/window/KalvexDlg.h"

#include "app/controller/Dedicated.h"
#include "app/console/RemoteConsole.h"
#include "app/console/RemoteConsoleHost.h"
#include "interfaces/common/AsyncMessageQueue.h"
#include "interfaces/common/PackageManager.h"
#include "platform/Process.h"

#include <algorithm>
#include <cstring>

using namespace NetConsoleSpace;

namespace
{
std::string consoleText(const SStructMessage& message)
{
  if (!message.m_pData || message.m_iSize <= 0)
    return {};
  const char* text = reinterpret_cast<const char*>(message.m_pData);
  return std::string(text, strnlen(text, std::size_t(message.m_iSize)));
}

// A name the console may open: relative, inside the data folder.
bool isDataFolderName(const std::string& name)
{
  if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
    return false;
  std::size_t start = 0;
  while (start <= name.size())
  {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos)
      end = name.size();
    if (name.compare(start, end - start, "..") == 0)
      return false;
    start = end + 1;
  }
  return true;
}
} // namespace

CRemoteConsole* CKalvexDlg::getConsole() const
{
  return m_pConsoleHost ? m_pConsoleHost->console() : nullptr;
}

void CKalvexDlg::startRemoteConsoleFromSDS(const CFGREADER* reader)
{
  if (m_pConsoleHost->startFromSettings(readRemoteConsoleSettings(reader)) == RCSTART_STARTED)
    setTimer(TIMER_CONSOLE, 500);
}

void CKalvexDlg::postToConsole(std::int32_t id, const void* payload, std::uint32_t length)
{
  // A full inbox loses the message; the window does not retry.
  if (CRemoteConsole* console = getConsole())
    console->postMessage(id, length, payload);
}

void CKalvexDlg::postSdsStateToConsole(std::uint16_t state)
{
  std::uint8_t bytes[2] = {std::uint8_t(state), std::uint8_t(state >> 8)};
  postToConsole(RCI_SDS_STATE, bytes, sizeof(bytes));
}

void CKalvexDlg::pumpConsoleMessages()
{
  CRemoteConsole* console = getConsole();
  if (!console)
    return;
  SStructMessageList messages;
  console->PeekOutMessages(messages);
  for (const SStructMessage& message : messages)
    processConsoleMessage(message);
  CAsyncMessageQueue::freeMessages(messages);
}

void CKalvexDlg::forwardCidToController(std::int32_t id, const SStructMessage& message)
{
  if (!m_pController || !message.m_pData || message.m_iSize < 4)
    return;
  std::int32_t cid;
  std::memcpy(&cid, message.m_pData, sizeof(cid));
  if (cid != 0)
    postToController(id, &cid, sizeof(cid));
}

void CKalvexDlg::openSDSFromConsole(const SStructMessage& message)
{
  // A refused name leaves the running server alone.
  std::string name = consoleText(message);
  if (!isDataFolderName(name))
  {
    sdsFailure(name, "outside the data folder");
    return;
  }
  std::string program = GetExecutablePath();
  std::string data = program.substr(0, program.find_last_of('/') + 1) + "../../data";
  std::string path = ToNativePath(data + "/" + name);
  // A link may still lead out; a missing file is left to the reader, which says why.
  std::string found = CPackageManager::resolvePath(path);
  if (!found.empty() && !CPackageManager::liesBeneath(data, found))
  {
    sdsFailure(name, "outside the data folder");
    return;
  }
  closeSDS();
  openSDS(path);
}

void CKalvexDlg::processConsoleMessage(const SStructMessage& message)
{
  switch (message.m_iType)
  {
  case RCO_LOG:
    appendLog(consoleText(message));
    break;
  case RCO_KICK:
    forwardCidToController(CTRL_KICK, message);
    break;
  case RCO_BAN:
    forwardCidToController(CTRL_BAN, message);
    break;
  case RCO_BAN_USER:
    forwardCidToController(CTRL_BAN_USER, message);
    break;
  case RCO_SERVER_INPUT:
    if (m_pController)
    {
      std::string text = consoleText(message);
      postToController(CTRL_SERVER_INPUT, text.c_str(), std::uint16_t(text.size() + 1));
    }
    break;
  case RCO_SEND_STAT_NOW:
    if (m_pController)
      postToController(CTRL_SEND_STAT_NOW, nullptr, 0);
    break;
  case RCO_CUT_CHAT_LOG:
    if (m_pController)
      postToController(CTRL_CUT_CHAT_LOG, nullptr, 0);
    break;
  case RCO_CHAT:
    if (m_pController)
      postToController(CTRL_CHAT, message.m_pData, std::uint32_t(std::max(message.m_iSize, 0)));
    break;
  case RCO_UNBAN_ALL:
    if (m_pController)
      postToController(CTRL_UNBAN_ALL, nullptr, 0);
    break;
  case RCO_OPEN_SDS:
    openSDSFromConsole(message);
    break;
  case RCO_CLOSE_SDS:
    closeSDS();
    break;
  case RCO_SHUTDOWN:
    OnCancel();
    break;
  default:
    break;
  }
}
