/*
 * Runs a client's link to a hub: a TCP stream, plus a UDP socket for loss-tolerant packets once
 * the hub has confirmed it. connect() blocks through the handshake; after that recv() has to be
 * called regularly, since it sends what is queued, reads both sockets and passes packets to the
 * depot. Sending methods append to m_TcpOut or m_UdpOut, and flush() empties these as far as the
 * sockets accept. A link that breaks while running only sets m_bClosed; recv() then closes the
 * sockets and runs the matching callback.
 */
#include "interfaces/net/Client.h"

#include "interfaces/net/NetAuth.h"
#include "interfaces/net/NetIndex.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/NetPacketDepot.h"
#include "interfaces/net/NetSocket.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace
{
constexpr int CONNECT_TIMEOUT_MS = 3000;
// Unsent bytes above 16 MiB end the connection; above 64 KiB queuePacket() flushes without waiting
// for recv().
constexpr std::size_t MAX_TCP_QUEUE = 16u << 20;
constexpr std::size_t TCP_FLUSH_AT = 64u << 10;
// 50 tries at least 0.1 s apart: after about 5 s without an answer the client stays on TCP.
constexpr int MAX_BIND_TRIES = 50;
constexpr double BIND_RETRY_S = 0.1;
// Object ids are not reused for 30 s, so a few seconds of memory cost nothing.
constexpr double GONE_HOLD_S = 5.0;

// The text a command's proof is made over, "cmd:7" for id 7. It ties the proof to one id, so both
// ends must build it identically.
std::string commandPurpose(int id)
{
  return "cmd:" + std::to_string(id);
}
} // namespace

CClient::CClient(const SNetInfo& info) : CNet(info), m_Controller(this), m_Pings(NET_MAX_INDEX, 0)
{
}

CClient::~CClient()
{
  disconnect();
  CGNetPacketDepot::sm_p->forget(&m_Controller);
}

bool CClient::connect(const char* host, int port, const char* password)
{
  std::string address = std::string(host ? host : "") + ":" + std::to_string(port);
  return connect(address.c_str(), password);
}

bool CClient::connect(const char* address, const char* password)
{
  disconnect();
  m_In = CNetFrameBuffer(); // not in closeSockets: a handler may still read the last frame
  m_bClosed = false;
  m_bKicked = false;
  // Cleared up front, so after a failed connect a value other than 0 means the hub refused.
  m_iRefusal = 0;
  std::string host;
  int port = 0;
  if (!NetSocket::parseAddress(address ? address : "", 28000, host, port) ||
      !NetSocket::resolve(host, port, m_HubAddress))
    return false;
  m_iTcp = NetSocket::connectTcp(m_HubAddress, CONNECT_TIMEOUT_MS, m_sLocalIP);
  if (m_iTcp < 0)
    return false;
  if (!handshake(password ? password : ""))
  {
    closeSockets();
    return false;
  }
  // m_Commands outlives a connection, so commands set up earlier, or before the first connect, are
  // announced to the new hub here.
  for (const auto& [id, command] : m_Commands)
    sendRegistration(id, command);
  if (m_iRecvLimit)
    encodeU32(m_TcpOut, NETMSG_RECV_LIMIT, std::uint32_t(m_iRecvLimit));
  sendBind();
  flush();
  return isConnected();
}

// Waits for one whole frame. The deadline covers the frame, not each read, so a peer that trickles
// bytes cannot extend it. Bytes after the frame stay in m_In for the next call or for readTcp().
bool CClient::readFrameBlocking(std::vector<std::uint8_t>& body, int timeoutMs)
{
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;)
  {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (m_In.next(data, size))
    {
      // Copied, so the caller's frame does not depend on what m_In does next.
      body.assign(data, data + size);
      return true;
    }
    if (m_In.failed())
      return false;
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                     .count());
    if (left <= 0 || !NetSocket::waitReadable(m_iTcp, left))
      return false;
    std::uint8_t buffer[4096];
    ssize_t got = ::recv(m_iTcp, buffer, sizeof(buffer), 0);
    // A read of 0 is the hub closing the connection; an interrupted or empty read just goes round
    // again until the deadline.
    if (got <= 0 && !(got < 0 && (errno == EAGAIN || errno == EINTR)))
      return false;
    if (got > 0)
      m_In.push(buffer, std::size_t(got));
  }
}

// The hub sends a challenge, the client answers with a join, and the hub replies with a welcome. A
// refusal may come in place of either hub message. Passwords are not sent, only proofs made over
// the challenge's nonce.
bool CClient::handshake(const std::string& password)
{
  std::vector<std::uint8_t> body;
  SNetChallenge challenge;
  if (!readFrameBlocking(body, CONNECT_TIMEOUT_MS) || !noteRefusal(body) || body[0] != NETMSG_CHALLENGE)
    return false;
  CNetReader challengeIn(body.data() + 1, body.size() - 1);
  if (!decodeChallenge(challengeIn, challenge) || challenge.m_uVersion != NET_PROTOCOL_VERSION)
    return false;

  SNetJoin join;
  join.m_sName = m_Info.m_sName;
  // The flag is set only when a proof was made; otherwise the join goes out as one without a
  // password.
  if (!password.empty() &&
      NetAuth::makeProof(password, challenge.m_Nonce, NET_NONCE_SIZE, "join", join.m_Proof))
    join.m_uFlags |= NETJOIN_PASSWORD;
  const std::string& secret = NetAuth::processSecret();
  if (sm_bSrvInit.load() && !secret.empty() &&
      NetAuth::makeProof(secret, challenge.m_Nonce, NET_NONCE_SIZE, "local", join.m_LocalProof))
    join.m_uFlags |= NETJOIN_LOCAL;
  std::vector<std::uint8_t> out;
  encodeJoin(out, join);
  if (!NetSocket::sendAll(m_iTcp, out.data(), out.size(), CONNECT_TIMEOUT_MS))
    return false;

  if (!readFrameBlocking(body, CONNECT_TIMEOUT_MS) || !noteRefusal(body) || body[0] != NETMSG_WELCOME)
    return false;
  SNetWelcome welcome;
  CNetReader welcomeIn(body.data() + 1, body.size() - 1);
  if (!decodeWelcome(welcomeIn, welcome))
    return false;
  // Kept for the whole connection, because requestUserData() makes its proofs over the same nonce.
  std::memcpy(m_Nonce, challenge.m_Nonce, NET_NONCE_SIZE);
  m_iIndex = short(welcome.m_uIndex);
  m_uToken = welcome.m_uToken;
  CGNetIndex::sm_p->set(m_iIndex);

  sockaddr_in udp = m_HubAddress;
  udp.sin_port = htons(welcome.m_uUdpPort);
  int bound = 0;
  // Bound to the local address that the TCP connection uses, on a port the system picks.
  m_iUdp = NetSocket::bindUdp(m_sLocalIP, 0, bound);
  // Connecting a UDP socket fixes its peer: send() needs no address, and datagrams from other
  // sources are not delivered.
  if (m_iUdp >= 0 && ::connect(m_iUdp, reinterpret_cast<const sockaddr*>(&udp), sizeof(udp)) != 0)
    NetSocket::closeSocket(m_iUdp); // stays on TCP only
  return true;
}

// Returns false when the frame is a refusal, which ends the handshake. The reason is the second
// byte, or -1 when the frame is not exactly two bytes long.
bool CClient::noteRefusal(const std::vector<std::uint8_t>& body)
{
  if (body[0] != NETMSG_REFUSE)
    return true;
  m_iRefusal = body.size() == 2 ? body[1] : -1;
  return false;
}

// Asks the hub to accept the UDP socket. A datagram can get lost, so recv() repeats the call; the
// guard makes it do nothing once bound, without a socket or out of tries.
void CClient::sendBind()
{
  if (m_iUdp < 0 || m_bUdpBound || m_iBindTries >= MAX_BIND_TRIES)
    return;
  ++m_iBindTries;
  m_dLastBind = m_Timer.getTime();
  std::vector<std::uint8_t> datagram;
  encodeUdpHeader(datagram, {NETUDP_BIND, std::uint16_t(m_iIndex), m_uToken});
  ::send(m_iUdp, datagram.data(), datagram.size(), MSG_NOSIGNAL);
}

void CClient::activate()
{
  if (!isConnected() || m_bActive)
    return;
  m_bActive = true;
  encodeSmall(m_TcpOut, NETMSG_ACTIVATE);
  flush();
}

// Resets everything that belongs to one connection. Unsent bytes must go too, or the next stream
// would begin with the rest of an old frame. m_Commands, the receive limit and m_iRefusal are
// kept.
void CClient::closeSockets()
{
  NetSocket::closeSocket(m_iTcp);
  NetSocket::closeSocket(m_iUdp);
  m_TcpOut.clear();
  m_uTcpSent = 0;
  m_UdpOut.clear();
  m_bActive = false;
  m_bUdpBound = false;
  m_iBindTries = 0;
  m_uUdpSent = 0;
  m_uUdpTaken = 0;
  // Without an index the handshake did not get as far as publishing one, so there is nothing to
  // withdraw.
  if (m_iIndex >= 0)
    CGNetIndex::sm_p->set(-1);
  m_iIndex = -1;
  std::fill(m_Pings.begin(), m_Pings.end(), 0);
  m_Deleted.clear();
  m_Left.clear();
  m_uGoneSweepAt = 1024;
}

// Leaving on purpose runs no callback. The goodbye gets a single attempt: what the socket does not
// take at once is dropped.
void CClient::disconnect()
{
  if (!isConnected())
    return;
  encodeSmall(m_TcpOut, NETMSG_BYE);
  flush();
  closeSockets();
}

// Sends without waiting. If 1000 bytes are queued and the socket takes 600, m_uTcpSent becomes 600
// and the next call resumes there; the buffer is cleared only once all of it is out.
void CClient::flush()
{
  if (m_iTcp >= 0 && m_uTcpSent < m_TcpOut.size())
  {
    while (m_uTcpSent < m_TcpOut.size())
    {
      ssize_t sent = ::send(m_iTcp, m_TcpOut.data() + m_uTcpSent, m_TcpOut.size() - m_uTcpSent, MSG_NOSIGNAL);
      if (sent > 0)
      {
        m_uTcpSent += std::size_t(sent);
        continue;
      }
      if (sent < 0 && errno == EINTR)
        continue;
      // The send buffer is full, so the rest waits for the next call.
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        break;
      m_bClosed = true; // reset by the hub
      break;
    }
    if (m_uTcpSent == m_TcpOut.size())
    {
      m_TcpOut.clear();
      m_uTcpSent = 0;
    }
  }
  if (m_iUdp >= 0)
  {
    for (auto& datagram : m_UdpOut)
    {
      if (::send(m_iUdp, datagram.data(), datagram.size(), MSG_NOSIGNAL) < 0)
        ++m_Stats.m_uDropped; // a full socket loses loss-tolerant traffic
      else
        ++m_Stats.m_uDatagramsSent;
    }
  }
  // Datagrams are not kept for another attempt, whether or not they were sent.
  m_UdpOut.clear();
}

bool CClient::queuePacket(const SNetPacketHeader& header, const std::uint8_t* payload, std::size_t size,
                          std::uint16_t target, int)
{
  if (!isConnected() || m_bClosed || size > NET_MAX_PACKET)
    return false;
  int mode = header.getMode();
  bool lossTolerant = mode == NETMODE_FREQUENT || mode == NETMODE_POSITION;
  // Only loss-tolerant packets count against the send rate; the others are never dropped for it.
  if (lossTolerant && !m_SendRate.take(double(size + SNetPacketHeader::SIZE), m_Timer.getTime()))
  {
    ++m_Stats.m_uDropped;
    return false;
  }
  SNetPacketFrame frame{target, header, payload, size};
  // Record length field, target, packet header and payload.
  std::size_t record = 2 + 2 + SNetPacketHeader::SIZE + size;
  ++m_Stats.m_uPacketsSent;
  m_Stats.m_uBytesSent += size;
  // Loss-tolerant packets also take TCP while UDP is unconfirmed or when they are too big for one
  // datagram.
  if (lossTolerant && m_bUdpBound && NET_UDP_HEADER + record <= NET_UDP_MAX)
  {
    // Records share a datagram until the next one would pass NET_UDP_MAX.
    if (m_UdpOut.empty() || m_UdpOut.back().size() + record > NET_UDP_MAX)
    {
      m_UdpOut.emplace_back();
      encodeUdpHeader(m_UdpOut.back(), {NETUDP_DATA, std::uint16_t(m_iIndex), m_uToken, ++m_uUdpSent});
    }
    auto& datagram = m_UdpOut.back();
    // The length field does not count itself: a record of 150 bytes in total announces 148.
    CNetWriter(datagram).u16(std::uint16_t(record - 2));
    encodePacketBody(datagram, frame, true);
    return true;
  }
  encodePacket(m_TcpOut, frame, true);
  // The call still returns true; the next recv() reports the loss.
  if (m_TcpOut.size() - m_uTcpSent > MAX_TCP_QUEUE)
    m_bClosed = true; // the hub stopped reading
  else if (m_TcpOut.size() - m_uTcpSent > TCP_FLUSH_AT)
    flush();
  return true;
}

// Goes by TCP, so it stays behind the reliable packets queued before it. It leaves with the next
// flush.
bool CClient::queueDelete(std::uint32_t gid)
{
  if (!isConnected())
    return false;
  encodeU32(m_TcpOut, NETMSG_DELETE, gid);
  return true;
}

// TCP is read before UDP, so deletions and departures from this round are on record when isGone()
// checks the datagrams. The last flush carries the pongs and answers that handlers queued.
// Handlers may also disconnect, hence the repeated isConnected() tests.
bool CClient::recv(float)
{
  if (!isConnected())
    return false;
  flush();
  readTcp();
  if (!m_bClosed && isConnected())
    readUdp();
  if (!m_bClosed && !m_bUdpBound && m_Timer.getTime() - m_dLastBind > BIND_RETRY_S)
    sendBind();
  if (!m_bClosed)
    flush();
  if (m_bClosed && isConnected())
  {
    finishLost();
    return false;
  }
  return isConnected();
}

// The sockets are closed before the callback runs, so a callback may call connect() itself without
// its new connection being torn down here.
void CClient::finishLost()
{
  bool kicked = m_bKicked;
  closeSockets();
  TIFunctor0<bool>* func = kicked ? m_pDisconnected.get() : m_pLost.get();
  if (func)
    (*func)();
}

void CClient::readTcp()
{
  std::uint8_t buffer[16384];
  for (;;)
  {
    const std::uint8_t* body = nullptr;
    std::size_t size = 0;
    // Tested again before each frame, because the previous one may have been a kick or its handler
    // may have disconnected; the frames behind it are then left alone.
    while (!m_bClosed && isConnected() && m_In.next(body, size))
      handleFrame(body, size);
    if (m_In.failed())
      m_bClosed = true;
    if (m_bClosed || !isConnected())
      return;
    ssize_t got = ::recv(m_iTcp, buffer, sizeof(buffer), 0);
    if (got > 0)
    {
      m_In.push(buffer, std::size_t(got));
      continue;
    }
    if (got < 0 && errno == EINTR)
      continue;
    // Data that arrived before the close has been handled by now, since complete frames are taken
    // out before each new read.
    if (got == 0 || !(errno == EAGAIN || errno == EWOULDBLOCK))
      m_bClosed = true;
    return;
  }
}

void CClient::readUdp()
{
  if (m_iUdp < 0)
    return;
  std::uint8_t buffer[65536];
  // The cap on rounds keeps a steady flow of datagrams from holding recv() here. The socket is
  // tested again because a handler may have closed it.
  for (int round = 0; round < 4096 && m_iUdp >= 0; ++round)
  {
    ssize_t got = ::recv(m_iUdp, buffer, sizeof(buffer), 0);
    if (got <= 0)
      return; // empty, or the hub's port refused a datagram: nothing to read now
    CNetReader in(buffer, std::size_t(got));
    SNetUdpHeader header;
    // Drops datagrams that do not carry this connection's token and index, such as late ones from
    // an earlier connection.
    if (!decodeUdpHeader(in, header) || header.m_uToken != m_uToken || header.m_uIndex != std::uint16_t(m_iIndex))
      continue;
    if (header.m_uKind == NETUDP_BIND_COOKIE && in.remaining() == 8)
      echoCookie(in.u64());
    else if (header.m_uKind == NETUDP_BIND_ACK)
      m_bUdpBound = true;
    // The hub numbers its datagrams per round: one older than the newest taken is a replay.
    else if (header.m_uKind == NETUDP_DATA && !isNewerSequence(m_uUdpTaken, header.m_uSequence))
    {
      m_uUdpTaken = header.m_uSequence;
      while (in.remaining() >= 2)
      {
        std::size_t size = in.u16();
        const std::uint8_t* record = in.skip(size);
        // The announced length runs past the datagram: the rest is dropped, while the records
        // before it have already been handled.
        if (!record)
          break;
        handleUdpRecord(record, size);
      }
    }
  }
}

// Second half of the bind exchange: bind, cookie, echo, acknowledgement. Only the acknowledgement
// sets m_bUdpBound; until then recv() goes on sending binds.
void CClient::echoCookie(std::uint64_t cookie)
{
  std::vector<std::uint8_t> datagram;
  encodeUdpHeader(datagram, {NETUDP_BIND_ECHO, std::uint16_t(m_iIndex), m_uToken});
  CNetWriter(datagram).u64(cookie);
  ::send(m_iUdp, datagram.data(), datagram.size(), MSG_NOSIGNAL);
}

void CClient::handleUdpRecord(const std::uint8_t* body, std::size_t size)
{
  CNetReader in(body, size);
  SNetPacketFrame frame;
  if (decodePacketBody(in, frame, false))
    dispatchPacket(frame);
}

bool CClient::isGone(const SNetPacketHeader& header)
{
  // Loss-tolerant packets travel apart from deletions and departures and may arrive after
  // them; they must not bring a removed object back as a replica nobody will delete.
  double now = m_Timer.getTime();
  // Expired entries are erased as they are met. For a peer that left at 10.0 s, a packet at 14.9 s
  // is dropped, while one at 15.0 s removes the entry and goes on to the object check.
  auto left = m_Left.find(header.getIndex());
  if (left != m_Left.end())
  {
    if (now - left->second < GONE_HOLD_S)
      return true;
    m_Left.erase(left);
  }
  auto deleted = m_Deleted.find(header.getGid());
  if (deleted != m_Deleted.end())
  {
    if (now - deleted->second < GONE_HOLD_S)
      return true;
    m_Deleted.erase(deleted);
  }
  return false;
}

void CClient::dispatchPacket(const SNetPacketFrame& frame)
{
  int mode = frame.m_Header.getMode();
  // Packets of other modes are not checked. The tests for empty maps save the clock read and
  // lookups in the usual case. A dropped packet is not counted as received.
  if ((mode == NETMODE_FREQUENT || mode == NETMODE_POSITION) && (!m_Left.empty() || !m_Deleted.empty()) &&
      isGone(frame.m_Header))
    return;
  ++m_Stats.m_uPacketsReceived;
  m_Stats.m_uBytesReceived += frame.m_uSize;
  CNetPacket packet(frame.m_Header, frame.m_pPayload, frame.m_uSize);
  CGNetPacketDepot::sm_p->dispatch(&packet);
}

void CClient::handleFrame(const std::uint8_t* body, std::size_t size)
{
  // The first byte is the message type and the reader starts behind it. The atEnd() tests below
  // ignore a frame whose length does not match its type.
  CNetReader in(body + 1, size - 1);
  switch (body[0])
  {
  case NETMSG_PACKET:
  {
    SNetPacketFrame frame;
    if (decodePacketBody(in, frame, false))
      dispatchPacket(frame);
    break;
  }
  case NETMSG_DELETE:
  {
    std::uint32_t gid = in.u32();
    if (in.atEnd())
    {
      // A sweep walks the whole map: only once it has doubled, or a peer deleting fast would
      // make every deletion a full walk.
      if (m_Deleted.size() >= m_uGoneSweepAt)
      {
        forgetGone();
        // With 3000 entries left the next sweep comes at 6000; with 100 left it comes at 1024.
        m_uGoneSweepAt = std::max<std::size_t>(1024, 2 * m_Deleted.size());
      }
      m_Deleted[gid] = m_Timer.getTime();
      CGNetPacketDepot::sm_p->dispatchDeleted(gid);
    }
    break;
  }
  case NETMSG_PEER_LEFT:
  {
    std::uint16_t index = in.u16();
    if (in.atEnd() && index < NET_MAX_INDEX)
    {
      m_Pings[index] = 0;
      m_Left[index] = m_Timer.getTime();
      // Set before the callback, which takes no argument and so has no other word of who left.
      m_iRemoteIndex = short(index);
      if (m_pRemoteLeft)
        (*m_pRemoteLeft)();
    }
    break;
  }
  case NETMSG_KICKED:
    // recv() ends the link as for a loss, but this flag makes finishLost() run m_pDisconnected
    // instead of m_pLost.
    m_bKicked = true;
    m_bClosed = true;
    break;
  case NETMSG_PING:
  {
    std::uint32_t serial = in.u32();
    if (in.atEnd() && m_bPingValid.load())
      encodeU32(m_TcpOut, NETMSG_PONG, serial);
    break;
  }
  case NETMSG_PING_TABLE:
  {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> table;
    if (decodePingTable(in, table))
    {
      for (const auto& [index, ms] : table)
        m_Pings[index] = ms;
    }
    break;
  }
  case NETMSG_CMD_QUERY:
  {
    SNetCmdFrame query;
    if (decodeCmd(in, NETMSG_CMD_QUERY, query))
      handleQuery(query);
    break;
  }
  case NETMSG_CMD_RESULT:
  {
    SNetCmdFrame result;
    // Only an answer to a request of ours: before the first one there is no answer record.
    if (decodeCmd(in, NETMSG_CMD_RESULT, result) && m_pAnswer && result.m_uSerial == m_uCmdSerial && !m_bCmdDone)
    {
      m_pAnswer->m_uId = result.m_uId;
      m_pAnswer->m_uAnswered = result.m_uFlag;
      m_pAnswer->m_uLength = std::uint16_t(result.m_uSize);
      if (result.m_uSize)
        std::memcpy(m_pAnswer->m_Data, result.m_pData, result.m_uSize);
      m_bCmdDone = true;
    }
    break;
  }
  default:
    break; // a newer hub may say more than this client knows
  }
}

// May be called before connecting; connect() then registers the command. Using an id again
// replaces its entry. Ids stop at 255 because a frame carries them in one byte.
bool CClient::initUserCommand(const char* name, int id, TIFunctor0<SNetBuffer*>* reply,
                              TIFunctor1<bool, SNetUserCommand*>* receive, const char* password)
{
  if (id < 0 || id > 255)
    return false;
  SUserCommand& command = m_Commands[id];
  command.m_sName = name ? name : "";
  command.m_pReply = reply;
  command.m_pReceive = receive;
  command.m_sPassword = password ? password : "";
  if (isConnected())
    sendRegistration(id, command);
  return true;
}

void CClient::sendRegistration(int id, const SUserCommand& command)
{
  SNetCmdFrame frame;
  frame.m_uId = std::uint8_t(id);
  // The hub learns that a password is needed, not the password; handleQuery() checks the proof on
  // this side.
  frame.m_uFlag = command.m_sPassword.empty() ? 0 : 1;
  frame.m_sName = command.m_sName;
  encodeCmd(m_TcpOut, NETMSG_CMD_REGISTER, frame);
}

// An answer goes back even for an unknown id or a wrong proof, with flag 0 and no data, so a
// refusal is not silent. Serial and peer are copied from the query so the answer can be matched to
// it.
void CClient::handleQuery(const SNetCmdFrame& query)
{
  SNetCmdFrame answer;
  answer.m_uSerial = query.m_uSerial;
  answer.m_uPeer = query.m_uPeer;
  answer.m_uId = query.m_uId;
  auto it = m_Commands.find(query.m_uId);
  bool allowed = it != m_Commands.end();
  if (allowed && !it->second.m_sPassword.empty())
    allowed = query.m_uFlag && NetAuth::checkProof(it->second.m_sPassword, query.m_Nonce, NET_NONCE_SIZE,
                                                   commandPurpose(query.m_uId), query.m_Proof);
  if (allowed)
  {
    // Runs before the reply functor, so a command can prepare its data here.
    if (it->second.m_pReceive)
    {
      SNetUserCommand request;
      request.m_uId = query.m_uId;
      (*it->second.m_pReceive)(&request);
    }
    // Without a reply buffer the command still counts as answered, with length 0.
    SNetBuffer* reply = it->second.m_pReply ? (*it->second.m_pReply)() : nullptr;
    answer.m_uFlag = 1;
    if (reply)
    {
      answer.m_pData = reply->m_Data;
      answer.m_uSize = std::min<std::size_t>(reply->m_uLength, NET_MAX_BUFFER);
    }
  }
  encodeCmd(m_TcpOut, NETMSG_CMD_ANSWER, answer);
}

// Blocks until the answer, the timeout or the end of the connection. It calls recv() meanwhile, so
// packets are dispatched and callbacks can run inside this call. The returned record belongs to
// the client and the next request overwrites it; m_uAnswered stays 0 when no answer came.
const SNetUserCommand* CClient::requestUserData(int id, const char* password, int timeoutMs)
{
  if (!m_pAnswer)
    m_pAnswer = std::make_unique<SNetUserCommand>();
  m_pAnswer->m_uId = std::uint8_t(id);
  m_pAnswer->m_uAnswered = 0;
  m_pAnswer->m_uLength = 0;
  if (!isConnected() || id < 0 || id > 255)
    return m_pAnswer.get();
  SNetCmdFrame request;
  request.m_uSerial = ++m_uCmdSerial;
  request.m_uId = std::uint8_t(id);
  std::string key = password ? password : "";
  if (!key.empty() && NetAuth::makeProof(key, m_Nonce, NET_NONCE_SIZE, commandPurpose(id), request.m_Proof))
    request.m_uFlag = 1;
  encodeCmd(m_TcpOut, NETMSG_CMD_REQUEST, request);
  m_bCmdDone = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!m_bCmdDone && isConnected() && std::chrono::steady_clock::now() < deadline)
  {
    recv(0.0f);
    // Waits on TCP for at most 10 ms, so UDP and the deadline are looked at again soon.
    if (!m_bCmdDone && isConnected())
      NetSocket::waitReadable(m_iTcp, 10);
  }
  return m_pAnswer.get();
}

// Uses the same age limit as isGone(), so a sweep removes no entry that would still block a
// packet.
void CClient::forgetGone()
{
  double now = m_Timer.getTime();
  for (auto* gone : {&m_Deleted, &m_Left})
  {
    for (auto it = gone->begin(); it != gone->end();)
      it = now - it->second >= GONE_HOLD_S ? gone->erase(it) : std::next(it);
  }
}

int CClient::getPing(int index) const
{
  return index >= 0 && index < NET_MAX_INDEX ? m_Pings[std::size_t(index)] : 0;
}

// Zero or less is stored as 0. The value is kept for later connections, where connect() sends it
// only when it is not 0; here 0 is sent too, to replace a limit sent before.
void CClient::setMaxRecvTraffic(int bytesPerSecond)
{
  m_iRecvLimit = bytesPerSecond > 0 ? bytesPerSecond : 0;
  if (isConnected())
    encodeU32(m_TcpOut, NETMSG_RECV_LIMIT, std::uint32_t(m_iRecvLimit));
}
