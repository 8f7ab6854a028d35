#pragma once
// The remote console: answers an administrator's tool over TCP and turns the commands that
// change the server into records on its out-queue, which the main window routes.
//
// Wire format, both directions: u16 little-endian length n, then n bytes. A request is one
// command line and its zero; a reply is a key-value text ("STATUS=1", ...) and its zero.
#include "app/console/ConsoleArguments.h"
#include "app/sockets/SocketMan.h"
#include "base/Thread.h"
#include "base/ThreadBuffer.h"
#include "interfaces/common/AsyncMessageQueue.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SUVarValues;

namespace NetConsoleSpace
{
class CBaseSocket;

// Inbox ids (posted by the window).
enum EConsoleInbox
{
  RCI_LOG = 2,         // zero-terminated log line
  RCI_CREDENTIALS = 3, // login and its zero, then password and its zero
  RCI_PLAYER_LIST = 4, // n x 280-byte player records
  RCI_SDS_STATE = 5,   // 2 bytes: not 0 while an SDS file is open
  RCI_SPS = 6,         // f32 steps per second
};

// Out-queue record types (payload allocated here, freed by the reader).
enum EConsoleOut
{
  RCO_LOG = 1,           // zero-terminated log text
  RCO_KICK = 2,          // i32 CID
  RCO_BAN = 3,           // i32 CID
  RCO_BAN_USER = 4,      // i32 CID
  RCO_SERVER_INPUT = 5,  // zero-terminated text
  RCO_SEND_STAT_NOW = 6, // none
  RCO_CUT_CHAT_LOG = 7,  // none
  RCO_CHAT = 8,          // SConsoleChatRecord
  RCO_UNBAN_ALL = 9,     // none
  RCO_OPEN_SDS = 10,     // zero-terminated file name
  RCO_CLOSE_SDS = 11,    // none
  RCO_SHUTDOWN = 12,     // none
};

enum EConsoleStatus
{
  RCS_DONE = 1,
  RCS_UNKNOWN_COMMAND = 3,
  RCS_WRONG_TOKENS = 4,
  RCS_NOT_AUTHORISED = 6,
  RCS_NO_SERVER = 7,
  RCS_SERVER_CLIENT = 8,
  RCS_NO_PLAYER = 9,
  RCS_MALFORMED = 10,
  RCS_REPLY_TOO_LONG = 11,
  RCS_REFUSED_NAME = 12, // "opensds" of a file outside the data folder
};

struct SConsoleConnection
{
  CBaseSocket* m_pSocket = nullptr;
  std::string m_sAddress;
  int m_iPort = 0;
  std::string m_sInput;
  std::string m_sReply;
  bool m_bAuthorised = false;
  // Closing waits for the last reply to leave, at most CLOSE_WAIT_MS.
  bool m_bClosing = false;
  std::uint32_t m_uCloseDeadline = 0;
  // The peer stopped sending: what it sent before is still answered.
  bool m_bPeerClosed = false;
  // Tick of the last command taken (of the accept before any).
  std::uint32_t m_uLastCommand = 0;
  // Part of a frame is waiting: since when (valid while m_bPartial).
  bool m_bPartial = false;
  std::uint32_t m_uPartialSince = 0;
};

class CRemoteConsole : public CAsyncMessageQueue, public CThread, public CThreadBuffer
{
public:
  static constexpr std::uint16_t INBOX_SIZE = 32768;
  static constexpr int RECEIVE_SIZE = 8182;
  static constexpr std::size_t REPLY_SIZE = 16382;
  static constexpr std::size_t MAX_COMMAND_WORD = 63;
  static constexpr int LISTEN_BACKLOG = 16;
  static constexpr std::uint32_t AUTH_RETRY_MS = 1000;
  static constexpr std::uint32_t CLOSE_WAIT_MS = 2000;
  // A connection that sends no command for this long is closed.
  static constexpr std::uint32_t IDLE_TIMEOUT_MS = 10 * 60 * 1000;
  // A frame must arrive whole within this time of its first byte.
  static constexpr std::uint32_t PARTIAL_FRAME_MS = 10000;

  explicit CRemoteConsole(TTickClock clock = {});
  ~CRemoteConsole() override;

  // Call before startService; later changes go through inbox RCI_CREDENTIALS.
  void setCredentials(const std::string& login, const std::string& password);
  // Listens on address:port (port 0: a free one). Call before the thread starts.
  bool startService(const char* address, int port);
  // Call after the thread has stopped.
  void stopService();
  // The port listened on, 0 without a service.
  int getListenPort() const;
  // Why the last startService failed; empty after a good start.
  const std::string& getStartError() const { return m_sStartError; }

  // One pass of the console's thread.
  bool update() override;

private:
  void applyInbox();
  void applyInboxMessage(std::int32_t type, const std::uint8_t* data, std::size_t size);
  void addSpsSample(float value);
  void takeListenerEvents();
  void processClientInput();
  // False when the connection's record was removed.
  bool serviceConnection(std::size_t index);
  // Closes a connection that sends nothing, or only part of a frame, for too long.
  void checkStalled(SConsoleConnection& connection);
  void sendReply(SConsoleConnection& connection, int status);
  void beginClose(SConsoleConnection& connection);
  void onNewConnection(CBaseSocket* socket);
  void onConnectionClosed(CBaseSocket* socket);
  void removeConnection(std::size_t index);

  int processCommand(SConsoleConnection& connection);
  int dispatchCommand(SConsoleConnection& connection, const std::string& word, SUVarValues& reply);
  int authCommand(SConsoleConnection& connection);
  int playerListCommand(const SConsoleConnection& connection, SUVarValues& reply) const;
  int consoleCommand(SConsoleConnection& connection, SUVarValues& reply);
  int serverStatusCommand(SUVarValues& reply) const;
  int spsCommand(SConsoleConnection& connection);
  int kickBanCommand(const std::string& line, bool ban, bool user);
  int serverInputCommand(const std::string& line);
  int openSDSCommand(const std::string& line);
  int chatMessageCommand(const std::string& line);
  int postIfServer(std::int32_t type);
  bool hasServer() const { return m_bSdsOpen && !m_Players.empty(); }
  void postText(std::int32_t type, const std::string& text);
  std::uint32_t now() const;

  TTickClock m_Clock;
  std::string m_sConsole;
  std::string m_sLogin;
  std::string m_sPassword;
  bool m_bSdsOpen = false;
  float m_fMinSps = 0;
  float m_fMaxSps = 0;
  float m_fCurSps = 0;
  float m_fAvgSps = 0;
  int m_iSpsCount = 0;
  std::vector<SConsoleConnection> m_Connections;
  std::unique_ptr<CSocketMan> m_pManager;
  CBaseSocket* m_pListener = nullptr;
  std::string m_sStartError;
  std::vector<SConsolePlayer> m_Players;
  // Address -> tick of its last failed "auth".
  std::map<std::string, std::uint32_t> m_FailedAuth;
};
} // namespace NetConsoleSpace
