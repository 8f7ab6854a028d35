// The main window's side of the remote console: starting it, forwarding the controller's reports
// to it, and turning its requests into controller messages or window actions.
#include "app/window/KalvexDlg.h"

#include "app/controller/Dedicated.h"
#include "app/console/RemoteConsole.h"
#include "app/console/RemoteConsoleHost.h"
#include "interfaces/common/AsyncMessageQueue.h"

#include <algorithm>
#include <cstring>

using namespace NetConsoleSpace;

namespace
{
// The length is bounded by m_iSize, so a payload without a terminator is read no further than its
// end, and one with a terminator stops there: the five bytes "ab\0cd" give "ab". Null or empty
// payloads give an empty string.
std::string consoleText(const SStructMessage& message)
{
  if (!message.m_pData || message.m_iSize <= 0)
    return {};
  const char* text = reinterpret_cast<const char*>(message.m_pData);
  return std::string(text, strnlen(text, std::size_t(message.m_iSize)));
}
} // namespace

CRemoteConsole* CKalvexDlg::getConsole() const
{
  // Null while there is no host, and whatever the host reports otherwise, so callers test the
  // result before use.
  return m_pConsoleHost ? m_pConsoleHost->console() : nullptr;
}

void CKalvexDlg::startRemoteConsoleFromSDS(const CFGREADER* reader)
{
  // Only a fresh start sets the timer; for other results this method leaves it as it is.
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
  // Low byte first, whatever the machine's byte order: state 0x0102 is sent as 02 01.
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
  // The payloads are released only after the whole batch is handled, so a handler must not keep
  // pointers into a message.
  CAsyncMessageQueue::freeMessages(messages);
}

void CKalvexDlg::forwardCidToController(std::int32_t id, const SStructMessage& message)
{
  // A payload shorter than the four-byte id is dropped, as is everything while no server is open.
  if (!m_pController || !message.m_pData || message.m_iSize < 4)
    return;
  std::int32_t cid;
  // Copied bytewise because the payload need not be aligned for a 32-bit read. An id of 0 is not
  // forwarded.
  std::memcpy(&cid, message.m_pData, sizeof(cid));
  if (cid != 0)
    postToController(id, &cid, sizeof(cid));
}

void CKalvexDlg::openSDSFromConsole(const SStructMessage& message)
{
  // A refused name leaves the running server alone.
  std::string name = consoleText(message);
  std::string path = consoleSDSPath(name);
  if (path.empty())
  {
    sdsFailure(name, "outside the data folder");
    return;
  }
  // The path is already accepted here, but the file is not yet read: if opening it fails, the
  // previous server is closed all the same.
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
      // The length counts the terminator, so "abc" is posted as four bytes.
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
    // A negative size becomes 0 first; cast directly, -1 would turn into 4294967295.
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
