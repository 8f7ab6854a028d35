/*
 * Runs a remote console on a listening stream socket. Each pass of update first takes in what the
 * server posted, then reads at most one command from each connection, then handles the listener's
 * accept and close events. Commands answer from copies of the server's state held here, and what
 * the server itself must do leaves as posted messages. A command's status goes into its reply and
 * also decides whether the connection ends. Closing takes two steps: the connection is marked, and
 * its socket is destroyed once the output has drained or a deadline has passed.
 */
#include "app/console/RemoteConsole.h"

#include "app/sockets/BaseSocket.h"
#include "interfaces/common/UVarValues.h"
#include "platform/WinTime.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace NetConsoleSpace
{
namespace
{
bool closesConnection(int status)
{
  // Other failures, such as RCS_NO_PLAYER or RCS_REPLY_TOO_LONG, leave the connection open for
  // another command.
  return status == RCS_UNKNOWN_COMMAND || status == RCS_WRONG_TOKENS || status == RCS_NOT_AUTHORISED ||
         status == RCS_MALFORMED;
}

std::string zeroText(const std::uint8_t* data, std::size_t size)
{
  const char* at = reinterpret_cast<const char*>(data);
  return std::string(at, strnlen(at, size));
}

// The command word, lower-cased; empty (no command) when it is 64 characters or longer.
std::string commandWord(const std::string& line)
{
  std::string word = line.substr(0, line.find(' '));
  // An empty word matches no command, so it ends as unknown for an authorised client and as not
  // authorised for others; both close the connection.
  if (word.size() > CRemoteConsole::MAX_COMMAND_WORD)
    return {};
  // The cast matters because tolower is undefined for negative char values.
  for (char& c : word)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

void debugOutput(const char* format, const std::string& address, int port)
{
  std::fprintf(stderr, format, address.c_str(), port);
}
} // namespace

CRemoteConsole::CRemoteConsole(TTickClock clock)
  : CThread("RemoteConsole")
  , CThreadBuffer(INBOX_SIZE)
  , m_Clock(std::move(clock))
{
}

CRemoteConsole::~CRemoteConsole()
{
  // The thread is stopped first, because its passes use the connections and the listener that
  // stopService destroys.
  stopRun();
  stopService();
}

std::uint32_t CRemoteConsole::now() const
{
  // Every timeout in this class runs on this clock, so a clock passed to the constructor controls
  // them all.
  return m_Clock ? m_Clock() : GetTickCount();
}

void CRemoteConsole::setCredentials(const std::string& login, const std::string& password)
{
  m_sLogin = login;
  m_sPassword = password;
}

bool CRemoteConsole::startService(const char* address, int port)
{
  // A second start reports success and keeps the first address and port; call stopService before
  // changing them.
  if (m_pManager)
    return true;
  m_sStartError.clear();
  m_pManager = std::make_unique<CFWWinSocketMan>(m_Clock);
  if (!m_pManager->start())
  {
    m_sStartError = "the socket threads did not start";
    m_pManager.reset();
    return false;
  }
  CBaseSocket* socket = m_pManager->createSocket();
  if (!socket->open(port, SOCKET_TYPE_STREAM, address) || !socket->listen(LISTEN_BACKLOG))
  {
    // The error text is copied before the socket it is read from is destroyed.
    m_sStartError = socket->getError();
    socket->close();
    m_pManager->destroySocket(socket);
    // No manager is kept either, so that a later start tries again.
    m_pManager->stop();
    m_pManager.reset();
    return false;
  }
  // Set only once listening works; while it is null, update does no socket work.
  m_pListener = socket;
  if (m_sLogin.empty() || m_sPassword.empty())
    postText(RCO_LOG, "\tRCON: WARNING: login or password is empty, every auth request is refused");
  return true;
}

void CRemoteConsole::stopService()
{
  // May be called repeatedly, as the destructor does after an explicit stop: the first call leaves
  // the list empty and both pointers null.
  if (m_pManager)
  {
    // Connections first: destroying the listener would free their sockets under them.
    for (SConsoleConnection& connection : m_Connections)
    {
      connection.m_pSocket->close();
      m_pManager->destroySocket(connection.m_pSocket);
    }
  }
  m_Connections.clear();
  if (m_pListener)
  {
    m_pListener->close();
    m_pManager->destroySocket(m_pListener);
    m_pListener = nullptr;
  }
  if (m_pManager)
  {
    m_pManager->stop();
    m_pManager.reset();
  }
}

int CRemoteConsole::getListenPort() const
{
  return m_pListener ? m_pListener->getPort() : 0;
}

bool CRemoteConsole::update()
{
  Sleep(1);
  // Applied before any command is read, so commands of this pass already see the newest
  // credentials and player list.
  applyInbox();
  if (m_pListener)
  {
    // Input comes before the listener's events, so a connection accepted in this pass is first
    // read in the next one.
    processClientInput();
    takeListenerEvents();
  }
  return true;
}

void CRemoteConsole::applyInbox()
{
  // The first round ends by swapping in what was posted since the last pass.
  for (int round = 0; round < 2; ++round)
    while (const SThreadBufferMessage* message = getMessage())
      applyInboxMessage(message->m_iType, message->m_pBegin, message->size());
}

void CRemoteConsole::applyInboxMessage(std::int32_t type, const std::uint8_t* data, std::size_t size)
{
  switch (type)
  {
  case RCI_LOG:
    m_sConsole += zeroText(data, size);
    m_sConsole += '\n';
    break;
  case RCI_CREDENTIALS:
  {
    // The login and the password travel apart so that each is compared on its own.
    m_sLogin = zeroText(data, size);
    // "admin", zero, "pw", zero is 9 bytes: the login takes 5 and the password starts at 6. If the
    // login has no zero, the minimum keeps next within the data and the password becomes empty,
    // which refuses every auth.
    std::size_t next = std::min(size, m_sLogin.size() + 1);
    m_sPassword = zeroText(data + next, size - next);
    break;
  }
  case RCI_PLAYER_LIST:
    m_Players.clear();
    // An incomplete record at the end is dropped: 600 bytes give two players and the last 40 are
    // ignored.
    for (std::size_t at = 0; at + SConsolePlayer::RECORD_SIZE <= size; at += SConsolePlayer::RECORD_SIZE)
      m_Players.push_back(SConsolePlayer::fromRecord(data + at));
    break;
  case RCI_SDS_STATE:
  {
    std::int16_t value = 0;
    std::memcpy(&value, data, std::min(size, sizeof(value)));
    m_bSdsOpen = value != 0;
    // Players of a closed server must not stay listed or be matched by a kick.
    if (!m_bSdsOpen)
      m_Players.clear();
    break;
  }
  case RCI_SPS:
    if (size >= sizeof(float))
    {
      float value = 0;
      std::memcpy(&value, data, sizeof(value));
      addSpsSample(value);
    }
    break;
  default:
    break;
  }
}

void CRemoteConsole::addSpsSample(float value)
{
  m_fCurSps = value;
  // Zero stands for "no sample yet" here, the state that spsreset restores.
  if (m_fMinSps == 0 || m_fMinSps > value)
    m_fMinSps = value;
  if (m_fMaxSps == 0 || m_fMaxSps < value)
    m_fMaxSps = value;
  // Running mean without stored samples: after 10 and 20 the average is 15 with a count of 2, and
  // 30 makes it (2 * 15 + 30) / 3 = 20. The count must rise only after this line.
  m_fAvgSps = (float(m_iSpsCount) * m_fAvgSps + value) / float(m_iSpsCount + 1);
  ++m_iSpsCount;
}

void CRemoteConsole::takeListenerEvents()
{
  SStructMessageList events;
  m_pListener->PeekOutMessages(events);
  for (const SStructMessage& event : events)
  {
    // Refusals carry an address as text, not a socket pointer, so they must be sorted out before
    // the size test below, which a text of a pointer's size would pass.
    if (event.m_iType == SE_CLIENT_REFUSED && event.m_pData && event.m_iSize > 0)
    {
      // Without the line an operator sees only a reset.
      const auto* text = reinterpret_cast<const char*>(event.m_pData);
      const std::string address(text, strnlen(text, std::size_t(event.m_iSize)));
      postText(RCO_LOG, "\tRCON: Connection from " + address + " refused: one connection per address in 5 s");
      continue;
    }
    CBaseSocket* socket = nullptr;
    if (event.m_pData && event.m_iSize == std::int32_t(sizeof(socket)))
      std::memcpy(&socket, event.m_pData, sizeof(socket));
    if (!socket)
      continue;
    if (event.m_iType == SE_CLIENT_ACCEPTED)
      onNewConnection(socket);
    else if (event.m_iType == SE_CLIENT_CLOSED)
      onConnectionClosed(socket);
  }
  // Freed only here, since the address text and the socket pointers are read out of the events'
  // own data.
  CAsyncMessageQueue::freeMessages(events);
}

void CRemoteConsole::processClientInput()
{
  // The index advances only while the connection stays; after a removal the next one has moved
  // into the same place.
  for (std::size_t i = 0; i < m_Connections.size();)
    if (serviceConnection(i))
      ++i;
}

bool CRemoteConsole::serviceConnection(std::size_t index)
{
  SConsoleConnection& connection = m_Connections[index];
  CBaseSocket* socket = connection.m_pSocket;
  // The socket's own events are emptied unread so that they don't pile up; a peer's close is
  // learnt through the listener.
  SStructMessageList events;
  socket->PeekOutMessages(events);
  CAsyncMessageQueue::freeMessages(events);

  if (connection.m_bClosing)
  {
    // The signed difference stays right when the tick count wraps: with the deadline at 0x10 and
    // now at 0xFFFFFFF0 it is -32, so not yet due.
    if (socket->isOutputEmpty() || std::int32_t(now() - connection.m_uCloseDeadline) >= 0)
    {
      removeConnection(index);
      // The reference taken above is dead after the removal, so nothing may use it past this
      // point.
      return false;
    }
    return true;
  }

  char area[RECEIVE_SIZE] = {};
  int length = socket->readMessage(area, RECEIVE_SIZE);
  if (length == 0)
  {
    // Looked at only when no message is left, so commands sent just before the peer closed are
    // still carried out.
    if (connection.m_bPeerClosed)
      beginClose(connection);
    else
      checkStalled(connection);
    return true;
  }
  connection.m_uLastCommand = now();
  connection.m_bPartial = false;
  // The length test must come first: a length above RECEIVE_SIZE would make the second test read
  // beyond the buffer.
  if (length > RECEIVE_SIZE || area[length - 1] != '\0')
  {
    connection.m_sReply = "STATUS=" + std::to_string(RCS_MALFORMED);
    sendReply(connection, RCS_MALFORMED);
    return true;
  }
  connection.m_sInput.assign(area, strnlen(area, std::size_t(length)));
  int status = processCommand(connection);
  connection.m_sInput.clear();
  sendReply(connection, status);
  return true;
}

void CRemoteConsole::checkStalled(SConsoleConnection& connection)
{
  std::uint32_t tick = now();
  bool partial = connection.m_pSocket->getInputSize() > 0;
  // The time is taken only when a partial frame first appears. Further bytes of the same frame
  // don't renew it, so a client that trickles data still runs into PARTIAL_FRAME_MS.
  if (partial && !connection.m_bPartial)
    connection.m_uPartialSince = tick;
  connection.m_bPartial = partial;
  if ((partial && tick - connection.m_uPartialSince >= PARTIAL_FRAME_MS) ||
      tick - connection.m_uLastCommand >= IDLE_TIMEOUT_MS)
    beginClose(connection);
}

void CRemoteConsole::sendReply(SConsoleConnection& connection, int status)
{
  // The + 1 sends the closing zero, the same ending that is demanded of incoming messages.
  int written = connection.m_pSocket->writeMessage(connection.m_sReply.c_str(),
                                                   int(connection.m_sReply.size() + 1));
  // A reply that cannot be queued would leave the client waiting for it: close instead.
  if (written == 0 || closesConnection(status))
    beginClose(connection);
}

void CRemoteConsole::beginClose(SConsoleConnection& connection)
{
  // A repeated call must not push the first deadline further out.
  if (connection.m_bClosing)
    return;
  connection.m_bClosing = true;
  connection.m_uCloseDeadline = now() + CLOSE_WAIT_MS;
}

void CRemoteConsole::onNewConnection(CBaseSocket* socket)
{
  SConsoleConnection connection;
  connection.m_pSocket = socket;
  connection.m_uLastCommand = now();
  {
    // Address and port are copied under the lock, so later log lines and the auth throttle need
    // only the record, not the socket.
    std::lock_guard lock(m_pManager->socketLock());
    connection.m_sAddress = socket->getAddress();
    connection.m_iPort = socket->getPort();
  }
  m_Connections.push_back(connection);
  debugOutput("\tSERVER: New incoming connection: %s: %i\n", connection.m_sAddress, connection.m_iPort);
  char text[256];
  // The number in brackets is the present place in the list; it shifts when an earlier connection
  // goes, so it does not identify a connection.
  std::snprintf(text, sizeof(text), "\tRCON: New incoming connection [%d]: %s: %i", int(m_Connections.size() - 1),
                connection.m_sAddress.c_str(), connection.m_iPort);
  postText(RCO_LOG, text);
}

void CRemoteConsole::onConnectionClosed(CBaseSocket* socket)
{
  // The socket may already be destroyed by us: only its record is trusted, never the pointer.
  auto it = std::find_if(m_Connections.begin(), m_Connections.end(),
                         [socket](const SConsoleConnection& c) { return c.m_pSocket == socket; });
  if (it != m_Connections.end())
    it->m_bPeerClosed = true;
}

void CRemoteConsole::removeConnection(std::size_t index)
{
  SConsoleConnection& connection = m_Connections[index];
  debugOutput("\tSERVER: Remote disconnection: %s: %i\n", connection.m_sAddress, connection.m_iPort);
  char text[256];
  std::snprintf(text, sizeof(text), "\tRCON: Disconnected [%d]: %s: %i", int(index), connection.m_sAddress.c_str(),
                connection.m_iPort);
  // Logged before the erase below, which destroys the record that the text is made from.
  postText(RCO_LOG, text);
  connection.m_pSocket->close();
  m_pManager->destroySocket(connection.m_pSocket);
  m_Connections.erase(m_Connections.begin() + std::ptrdiff_t(index));
}

void CRemoteConsole::postText(std::int32_t type, const std::string& text)
{
  PostOutMessage(type, text.c_str(), std::int32_t(text.size() + 1));
}

int CRemoteConsole::processCommand(SConsoleConnection& connection)
{
  SUVarValues reply;
  connection.m_sReply.clear();
  std::string word = commandWord(connection.m_sInput);
  // This value stands when an unauthorised client sends anything but the three commands tested
  // first.
  int status = RCS_NOT_AUTHORISED;
  if (word == "mystatus")
  {
    reply.set("authed", connection.m_bAuthorised);
    status = RCS_DONE;
  }
  else if (word == "auth")
    status = authCommand(connection);
  else if (word == "getplayerlist")
    status = playerListCommand(connection, reply);
  else if (connection.m_bAuthorised)
    status = dispatchCommand(connection, word, reply);

  reply.set("STATUS", status);
  std::string form = reply.getString();
  // The reply is whatever the command put in m_sReply, followed by the form. If both and the
  // closing zero don't stay below REPLY_SIZE, the whole reply is replaced by a bare status.
  if (connection.m_sReply.size() + form.size() + 1 < REPLY_SIZE)
    connection.m_sReply += form;
  else
  {
    connection.m_sReply = "STATUS=" + std::to_string(RCS_REPLY_TOO_LONG);
    status = RCS_REPLY_TOO_LONG;
  }
  return status;
}

int CRemoteConsole::dispatchCommand(SConsoleConnection& connection, const std::string& word, SUVarValues& reply)
{
  const std::string& line = connection.m_sInput;
  if (word == "getconsole")
    return consoleCommand(connection, reply);
  if (word == "serverstatus")
    return serverStatusCommand(reply);
  if (word == "kick")
    return kickBanCommand(line, false, false);
  if (word == "ban")
    return kickBanCommand(line, true, false);
  if (word == "banuser")
    return kickBanCommand(line, true, true);
  if (word == "unbanall")
    return postIfServer(RCO_UNBAN_ALL);
  if (word == "serverinput")
    return serverInputCommand(line);
  if (word == "sendstatnow")
    return postIfServer(RCO_SEND_STAT_NOW);
  if (word == "cutchatlog")
    return postIfServer(RCO_CUT_CHAT_LOG);
  if (word == "chatmsg")
    return chatMessageCommand(line);
  if (word == "opensds")
    return openSDSCommand(line);
  if (word == "closesds")
  {
    // Posted whether or not a server is running, unlike the commands that go through postIfServer.
    PostOutMessage(RCO_CLOSE_SDS, nullptr, 0);
    return RCS_DONE;
  }
  if (word == "shutdown")
  {
    PostOutMessage(RCO_SHUTDOWN, nullptr, 0);
    return RCS_DONE;
  }
  if (word == "spsget")
    return spsCommand(connection);
  if (word == "spsreset")
  {
    m_fCurSps = m_fMinSps = m_fMaxSps = m_fAvgSps = 0;
    m_iSpsCount = 0;
    return RCS_DONE;
  }
  return RCS_UNKNOWN_COMMAND;
}

int CRemoteConsole::authCommand(SConsoleConnection& connection)
{
  // The last token takes the rest, so a password may contain blanks but a login may not: "auth bob
  // my pass" gives the password "my pass".
  std::vector<std::string> tokens = splitConsoleArguments(connection.m_sInput, 3);
  if (tokens.size() != 3)
    return RCS_WRONG_TOKENS;
  // Without both parts of the credentials nobody gets in.
  if (m_sLogin.empty() || m_sPassword.empty())
    return RCS_NOT_AUTHORISED;
  std::uint32_t tick = now();
  // Expired failures of every address are dropped at each try, which keeps the map down to recent
  // ones and makes the lookup below a plain test for presence.
  for (auto it = m_FailedAuth.begin(); it != m_FailedAuth.end();)
    it = std::uint32_t(tick - it->second) >= AUTH_RETRY_MS ? m_FailedAuth.erase(it) : std::next(it);
  // One try per second and address: a refused early try is not compared and not counted.
  if (m_FailedAuth.count(connection.m_sAddress))
    return RCS_NOT_AUTHORISED;
  bool login = equalsConstantTime(tokens[1], m_sLogin);
  bool password = equalsConstantTime(tokens[2], m_sPassword);
  // The single & and the two comparisons made beforehand mean that a wrong login takes the same
  // path as a wrong password.
  if (!(login & password))
  {
    m_FailedAuth[connection.m_sAddress] = tick;
    return RCS_NOT_AUTHORISED;
  }
  // Lasts as long as the connection. A later failed auth does not clear it, but its status closes
  // the connection.
  connection.m_bAuthorised = true;
  return RCS_DONE;
}

int CRemoteConsole::playerListCommand(const SConsoleConnection& connection, SUVarValues& reply) const
{
  SUVarValuesTable table;
  for (const SConsolePlayer& player : m_Players)
  {
    SUVarValues& row = table.addRow();
    // Without authorisation the list still answers, but leaves out the three ids.
    if (connection.m_bAuthorised)
    {
      row.set("cId", int(player.m_iCid));
      row.set("profileId", player.m_sProfileId);
      row.set("playerId", player.m_sPlayerId);
    }
    row.set("name", player.m_sName);
    row.set("ingameStatus", int(player.m_iStatus));
    row.set("nServerPing", int(player.m_iPing));
  }
  reply.set("playerList", table.getString());
  return RCS_DONE;
}

int CRemoteConsole::consoleCommand(SConsoleConnection& connection, SUVarValues& reply)
{
  reply.set("console", m_sConsole);
  // processCommand sets the same status again later; setting it now makes the form measured below
  // as long as the one finally sent.
  reply.set("STATUS", int(RCS_DONE));
  std::string form = reply.getString();
  // Older lines give way; "[...]" marks the cut.
  while (connection.m_sReply.size() + form.size() + 1 >= REPLY_SIZE && m_sConsole.size() > 64)
  {
    std::size_t keep = std::size_t(float(m_sConsole.size()) * 0.9f);
    m_sConsole = "[...]" + m_sConsole.substr(m_sConsole.size() - keep);
    reply.set("console", m_sConsole);
    form = reply.getString();
  }
  return RCS_DONE;
}

int CRemoteConsole::serverStatusCommand(SUVarValues& reply) const
{
  reply.set("sdsOpen", m_bSdsOpen);
  reply.set("nPlayers", int(m_Players.size()));
  char sps[32];
  std::snprintf(sps, sizeof(sps), "%.2f", double(m_fCurSps));
  reply.set("curSps", std::string(sps));
  return RCS_DONE;
}

int CRemoteConsole::spsCommand(SConsoleConnection& connection)
{
  char text[256];
  // The trailing "&" joins this text to the STATUS form that processCommand appends.
  std::snprintf(text, sizeof(text), "curSps=%.2f&minSps=%.2f&maxSps=%.2f&avgSps=%.2f&", double(m_fCurSps),
                double(m_fMinSps), double(m_fMaxSps), double(m_fAvgSps));
  connection.m_sReply = text;
  return RCS_DONE;
}

int CRemoteConsole::postIfServer(std::int32_t type)
{
  if (!hasServer())
    return RCS_NO_SERVER;
  // RCS_DONE tells the client that the request was posted, not that it was carried out.
  PostOutMessage(type, nullptr, 0);
  return RCS_DONE;
}

int CRemoteConsole::kickBanCommand(const std::string& line, bool ban, bool user)
{
  if (!hasServer())
    return RCS_NO_SERVER;
  std::vector<std::string> tokens = splitConsoleArguments(line, 3);
  if (tokens.size() != 3)
    return RCS_WRONG_TOKENS;
  const std::string& key = tokens[1];
  const std::string& value = tokens[2];
  // The first match decides, so of two players with the same name only the earlier one is
  // affected.
  for (const SConsolePlayer& player : m_Players)
  {
    bool match = (key == "cid" && consoleTokenInt(value) == player.m_iCid) ||
                 (key == "name" && value == player.m_sName) || (key == "playerid" && value == player.m_sPlayerId) ||
                 (key == "profileid" && value == player.m_sProfileId);
    if (!match)
      continue;
    // Since consoleTokenInt gives 0 for a text that is no number, "kick cid abc" also ends here
    // when the list holds client 0.
    if (player.m_iCid == 0)
      return RCS_SERVER_CLIENT;
    if (player.m_iCid < 0)
      return RCS_NO_PLAYER;
    std::int32_t type = !ban ? RCO_KICK : user ? RCO_BAN_USER : RCO_BAN;
    // The client id is sent whichever key found the player, so the receiver needs no search by
    // name.
    PostOutMessage(type, &player.m_iCid, std::int32_t(sizeof(player.m_iCid)));
    return RCS_DONE;
  }
  return RCS_NO_PLAYER;
}

int CRemoteConsole::serverInputCommand(const std::string& line)
{
  if (!hasServer())
    return RCS_NO_SERVER;
  std::vector<std::string> tokens = splitConsoleArguments(line, 2);
  if (tokens.size() != 2)
    return RCS_WRONG_TOKENS;
  // The text may contain blanks, as the second token takes all that follows the command word.
  postText(RCO_SERVER_INPUT, tokens[1]);
  return RCS_DONE;
}

int CRemoteConsole::openSDSCommand(const std::string& line)
{
  std::vector<std::string> tokens = splitConsoleArguments(line, 2);
  if (tokens.size() != 2)
    return RCS_WRONG_TOKENS;
  // Refused here as well as where it is opened, so the tool is told.
  if (consoleSDSPath(tokens[1]).empty())
    return RCS_REFUSED_NAME;
  postText(RCO_OPEN_SDS, tokens[1]);
  return RCS_DONE;
}

int CRemoteConsole::chatMessageCommand(const std::string& line)
{
  if (!hasServer())
    return RCS_NO_SERVER;
  std::vector<std::string> tokens = splitConsoleArguments(line, 4);
  if (tokens.size() != 4)
    return RCS_WRONG_TOKENS;
  const std::string& target = tokens[2];
  std::vector<std::uint8_t> record;
  // A dash marks the target as a uuid. A negative number such as -1 comes this way too and, not
  // being 36 characters long, yields RCS_NO_PLAYER.
  if (target.find('-') != std::string::npos)
  {
    if (consoleTokenInt(tokens[1]) != SConsoleChatRecord::USER_ROOM ||
        target.size() != SConsoleChatRecord::UUID_LENGTH)
      return RCS_NO_PLAYER;
    record = SConsoleChatRecord::byUser(target, tokens[3]);
  }
  else
    record = SConsoleChatRecord::byNumber(consoleTokenInt(tokens[1]), consoleTokenInt(target), tokens[3]);
  PostOutMessage(RCO_CHAT, record.data(), std::int32_t(record.size()));
  return RCS_DONE;
}
} // namespace NetConsoleSpace
