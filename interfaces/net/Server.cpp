#include "interfaces/net/Server.h"

#include "interfaces/net/NetAuth.h"
#include "interfaces/net/NetRate.h"
#include "interfaces/net/NetSocket.h"

#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
bool sameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// The sequence number is the last field of a datagram header.
void stampSequence(std::uint8_t* header, std::uint32_t sequence)
{
  for (int i = 0; i < 4; ++i)
    header[NET_UDP_HEADER - 4 + i] = std::uint8_t(sequence >> (8 * i));
}

constexpr std::size_t MAX_PEER_QUEUE = 8u << 20;
constexpr std::size_t MAX_READ_PER_ROUND = 1u << 20;
constexpr std::size_t MAX_PENDING_JOINS = 64;
// Joins under way from one address: one machine cannot hold the door shut for the others.
constexpr std::size_t MAX_PENDING_JOINS_PER_ADDRESS = 4;
constexpr double JOIN_TIMEOUT_S = 5.0;
constexpr std::size_t MAX_RETAINED_PER_PEER = 32u << 20;
// What an entry of the retained state costs beside its frame: map node, key and vector header
// with their allocations.
constexpr std::size_t RETAINED_ENTRY_COST = 96;
constexpr std::size_t MAX_RETAINED_ENTRIES_PER_PEER = 16384;
// Reliable traffic a client may send, in bytes per second, when no upload limit is set; its
// burst covers a client sending the state of all its objects at once.
constexpr int DEFAULT_RELIABLE_LIMIT = 1 << 20;
constexpr double RELIABLE_BURST_S = 4.0;
constexpr std::size_t REPLAY_PIECE = 1u << 20;
constexpr int MAX_QUERIES_PER_PEER = 4;
constexpr int MAX_EVENTS = 512;
constexpr std::size_t MAX_DATAGRAMS_PER_ROUND = 256;
constexpr std::size_t READ_BATCH = 16;
constexpr std::size_t READ_SIZE = 65536;
constexpr std::uint32_t NO_RECORD = ~0u;
// Positions wait this long for others bound for the same clients: datagrams to one client then
// leave as one message, which costs the kernel far less than one message each.
constexpr double GATHER_S = 0.001;

enum EPeerState
{
  PEER_CHALLENGED,
  PEER_JOINED,
  PEER_ACTIVE,
};

std::uint64_t retainKey(std::uint32_t gid, int slot)
{
  return (std::uint64_t(gid) << 16) | std::uint64_t(slot);
}

std::uint64_t newestKey(const SNetPacketFrame& frame)
{
  return (std::uint64_t(frame.m_Header.getGid()) << 32) | (std::uint64_t(frame.m_Header.getSlot() & 0xFFFF) << 16) |
         frame.m_uTarget;
}

bool fitsDatagram(const SNetPacketFrame& frame)
{
  return NET_UDP_HEADER + 2 + SNetPacketHeader::SIZE + frame.m_uSize <= NET_UDP_MAX;
}
} // namespace

struct CServer::SPeer
{
  int m_iFd = -1;
  int m_iState = PEER_CHALLENGED;
  int m_iIndex = -1;
  std::uint8_t m_Nonce[NET_NONCE_SIZE] = {};
  std::uint64_t m_uToken = 0;
  std::uint32_t m_uAddress = 0; // of the connection, network order
  sockaddr_in m_UdpAddress{};
  bool m_bUdpBound = false;
  std::uint32_t m_uUdpTaken = 0; // newest datagram sequence number taken
  std::uint32_t m_uUdpRound = 0; // sequence number of the hub's datagrams of the last round
  CNetFrameBuffer m_In;
  std::vector<std::uint8_t> m_Out;
  std::size_t m_uOutSent = 0;
  std::uint8_t m_UdpHeader[NET_UDP_HEADER] = {};
  std::vector<std::uint32_t> m_Records; // gathered loss-tolerant records for this client
  bool m_bWatchWrite = false;           // the poll set wakes when the socket can take more
  std::size_t m_uRetained = 0; // cost of this client's state the hub keeps
  std::size_t m_uRetainedEntries = 0;
  bool m_bReplaying = false;      // the latest state still goes out to this late joiner
  std::uint64_t m_uReplayNext = 0; // retained key the replay goes on from
  double m_dLastHeard = 0;
  double m_dJoinDeadline = 0;
  std::uint32_t m_uPingSerial = 0;
  double m_dPingSent = 0;
  int m_iPingMs = 0;
  CNetRate m_SendRate;
  CNetRate m_RecvRate;
  CNetRate m_ReliableRate;
  std::unique_ptr<CNetObjectBudget> m_pObjects; // a client's, when the hub budgets objects
  bool m_bClosed = false;
  bool m_bCountedRemote = false;
  std::string m_sName;

  std::size_t queued() const { return m_Out.size() - m_uOutSent; }
};

CServer::CServer(const SNetInfo& info, const char* password)
  : CNet(info), m_sPassword(password ? password : ""), m_iWake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
    m_ByIndex(NET_MAX_INDEX, nullptr)
{
}

CServer::~CServer()
{
  stop();
  ::close(m_iWake);
}

bool CServer::start(int port, std::uint16_t maxClients)
{
  stop();
  m_sStartError.clear();
  m_iListen = NetSocket::listenTcp(m_sLocalIP, port, m_iTcpPort);
  if (m_iListen < 0)
  {
    m_sStartError = "TCP port " + std::to_string(port) + ": " + std::strerror(errno);
    return false;
  }
  int udpPort = m_iUdpPortWanted ? m_iUdpPortWanted : m_iTcpPort;
  m_iUdp = NetSocket::bindUdp(m_sLocalIP, udpPort, m_iUdpPort);
  if (m_iUdp < 0 && !m_iUdpPortWanted)
    m_iUdp = NetSocket::bindUdp(m_sLocalIP, 0, m_iUdpPort);
  if (m_iUdp < 0)
  {
    m_sStartError = "UDP port " + std::to_string(udpPort) + ": " + std::strerror(errno);
    NetSocket::closeSocket(m_iListen);
    return false;
  }
  m_iPoll = epoll_create1(EPOLL_CLOEXEC);
  epoll_event listenEvent{EPOLLIN, {.ptr = &m_iListen}};
  epoll_event udpEvent{EPOLLIN, {.ptr = &m_iUdp}};
  epoll_event wakeEvent{EPOLLIN, {.ptr = &m_iWake}};
  if (m_iPoll < 0 || m_iWake < 0 || epoll_ctl(m_iPoll, EPOLL_CTL_ADD, m_iListen, &listenEvent) != 0 ||
      epoll_ctl(m_iPoll, EPOLL_CTL_ADD, m_iUdp, &udpEvent) != 0 ||
      epoll_ctl(m_iPoll, EPOLL_CTL_ADD, m_iWake, &wakeEvent) != 0)
  {
    NetSocket::closeSocket(m_iPoll);
    NetSocket::closeSocket(m_iListen);
    NetSocket::closeSocket(m_iUdp);
    return false;
  }
  m_ReadBuffers.resize(READ_BATCH * READ_SIZE);
  m_iMaxClients = std::clamp<int>(maxClients, 1, NET_MAX_INDEX - 1);
  std::uint8_t secret[32];
  if (!NetAuth::randomBytes(secret, sizeof(secret)))
  {
    stop();
    return false;
  }
  m_sBindSecret.assign(reinterpret_cast<const char*>(secret), sizeof(secret));
  m_Info.m_iPort = m_iTcpPort;
  m_dNextPing = m_Timer.getTime() + m_dPingPeriod;
  sm_bSrvInit.store(true);
  return true;
}

void CServer::stop()
{
  for (auto& peer : m_Peers)
  {
    if (!peer->m_bClosed)
      dropPeer(*peer, NETKICK_SHUTDOWN);
  }
  removeClosed();
  clearGathered();
  NetSocket::closeSocket(m_iListen);
  NetSocket::closeSocket(m_iUdp);
  NetSocket::closeSocket(m_iPoll);
  m_ReadBuffers = {};
  m_Retained.clear();
  m_Commands.clear();
  m_PendingQueries.clear();
}

std::string CServer::getMyIp() const
{
  return m_sLocalIP.empty() ? NetSocket::primaryAddress() : m_sLocalIP;
}

CServer::SPeer* CServer::peerAt(int index) const
{
  return index >= 0 && index < NET_MAX_INDEX ? m_ByIndex[std::size_t(index)] : nullptr;
}

int CServer::pump(int timeoutMs)
{
  if (m_iListen < 0)
    return 0;
  epoll_event events[MAX_EVENTS];
  // Nothing but traffic, a post or a timer has work for the round.
  double wait = std::min(timeoutMs * 1e-3, secondsToTimers());
  if (m_dSendDue > 0)
    wait = std::clamp(m_dSendDue - m_Timer.getTime(), 0.0, wait);
  timespec timeout{time_t(wait), long((wait - std::floor(wait)) * 1e9)};
  int count = epoll_pwait2(m_iPoll, events, MAX_EVENTS, &timeout, nullptr);
  if (count < 0 && errno == ENOSYS) // kernels before 5.11 wait in whole milliseconds
    count = epoll_wait(m_iPoll, events, MAX_EVENTS, int(std::ceil(wait * 1e3)));
  if (count < 0)
  {
    if (errno != EINTR)
      return 0;
    count = 0;
  }
  double begin = m_Timer.getTime();
  m_dNow = begin;
  bool listenReady = false;
  for (int i = 0; i < count; ++i)
  {
    if (events[i].data.ptr == &m_iUdp)
      readUdp();
    else if (events[i].data.ptr == &m_iWake)
    {
      std::uint64_t posts = 0;
      (void)!::read(m_iWake, &posts, sizeof(posts));
    }
    else if (events[i].data.ptr == &m_iListen)
      listenReady = true;
  }
  for (int i = 0; i < count; ++i)
  {
    void* key = events[i].data.ptr;
    auto* peer = static_cast<SPeer*>(key);
    if (key != &m_iUdp && key != &m_iListen && key != &m_iWake && !peer->m_bClosed &&
        (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)))
      readPeer(*peer);
  }
  if (listenReady)
    acceptClients();
  timers();
  for (auto& peer : m_Peers)
  {
    // Until something waits in the queue, so that the next poll wakes for the rest of a replay.
    do
    {
      replay(*peer);
      flushPeer(*peer);
    } while (peer->m_bReplaying && !peer->m_bClosed && !peer->queued());
  }
  if (m_dSendDue == 0 && !m_GatheredRecords.empty())
    m_dSendDue = begin + GATHER_S;
  if (m_dSendDue > 0 && m_Timer.getTime() >= m_dSendDue)
    sendDatagrams();
  for (auto& peer : m_Peers)
  {
    bool wantWrite = peer->queued() != 0;
    if (!peer->m_bClosed && wantWrite != peer->m_bWatchWrite)
    {
      peer->m_bWatchWrite = wantWrite;
      epoll_event event{EPOLLIN | (wantWrite ? EPOLLOUT : 0u), {.ptr = peer.get()}};
      epoll_ctl(m_iPoll, EPOLL_CTL_MOD, peer->m_iFd, &event);
    }
  }
  removeClosed();
  return int((m_Timer.getTime() - begin) * 1e6);
}

void CServer::acceptClients()
{
  for (;;)
  {
    sockaddr_in from{};
    socklen_t length = sizeof(from);
    int fd = accept4(m_iListen, reinterpret_cast<sockaddr*>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
      return;
    auto peer = std::make_unique<SPeer>();
    peer->m_uAddress = from.sin_addr.s_addr;
    if (!admitsJoin(peer->m_uAddress) || !NetAuth::randomBytes(peer->m_Nonce, NET_NONCE_SIZE))
    {
      // Told why, so that the client can report it rather than a silent close.
      std::vector<std::uint8_t> refusal;
      encodeU8(refusal, NETMSG_REFUSE, NETREFUSE_BUSY);
      ::send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      ++m_Stats.m_uRefused;
      NetSocket::closeSocket(fd);
      continue;
    }
    epoll_event event{EPOLLIN, {.ptr = peer.get()}};
    if (epoll_ctl(m_iPoll, EPOLL_CTL_ADD, fd, &event) != 0)
    {
      ++m_Stats.m_uRefused;
      NetSocket::closeSocket(fd);
      continue;
    }
    NetSocket::setNoDelay(fd);
    NetSocket::setKeepAlive(fd);
    peer->m_iFd = fd;
    peer->m_dLastHeard = m_Timer.getTime();
    peer->m_dJoinDeadline = peer->m_dLastHeard + JOIN_TIMEOUT_S;
    SNetChallenge challenge;
    challenge.m_uNeedPassword = m_sPassword.empty() ? 0 : 1;
    std::memcpy(challenge.m_Nonce, peer->m_Nonce, NET_NONCE_SIZE);
    encodeChallenge(peer->m_Out, challenge);
    m_Peers.push_back(std::move(peer));
  }
}

bool CServer::admitsJoin(std::uint32_t address)
{
  std::size_t pending = 0;
  std::size_t fromAddress = 0;
  SPeer* oldest = nullptr;
  for (const auto& peer : m_Peers)
    if (peer->m_iState == PEER_CHALLENGED && !peer->m_bClosed)
    {
      ++pending;
      fromAddress += peer->m_uAddress == address;
      if (!oldest || peer->m_dJoinDeadline < oldest->m_dJoinDeadline)
        oldest = peer.get();
    }
  if (fromAddress >= MAX_PENDING_JOINS_PER_ADDRESS)
    return false;
  // With every place taken, the longest waiting unanswered connection gives way: silent ones
  // renewed from many addresses cannot keep a fresh client out for as long as they last.
  if (pending >= MAX_PENDING_JOINS && oldest)
  {
    ++m_Stats.m_uJoinsDisplaced;
    dropPeer(*oldest, NETKICK_PROTOCOL);
  }
  return true;
}

void CServer::readPeer(SPeer& peer)
{
  std::uint8_t buffer[16384];
  std::size_t total = 0;
  while (!peer.m_bClosed && total < MAX_READ_PER_ROUND)
  {
    ssize_t got = ::recv(peer.m_iFd, buffer, sizeof(buffer), 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      break;
    if (got <= 0)
    {
      dropPeer(peer, 0);
      return;
    }
    total += std::size_t(got);
    peer.m_dLastHeard = m_Timer.getTime();
    peer.m_In.push(buffer, std::size_t(got));
    const std::uint8_t* body = nullptr;
    std::size_t size = 0;
    while (!peer.m_bClosed && peer.m_In.next(body, size))
      handleFrame(peer, body, size);
    if (peer.m_In.failed() && !peer.m_bClosed)
    {
      ++m_Stats.m_uMalformed;
      ++m_Stats.m_uPeersDropped;
      dropPeer(peer, NETKICK_PROTOCOL);
    }
  }
}

void CServer::handleFrame(SPeer& peer, const std::uint8_t* body, std::size_t size)
{
  ENetMessage type = ENetMessage(body[0]);
  CNetReader in(body + 1, size - 1);
  if (peer.m_iState == PEER_CHALLENGED)
  {
    if (type == NETMSG_JOIN)
      handleJoin(peer, in);
    else
    {
      ++m_Stats.m_uMalformed;
      dropPeer(peer, NETKICK_PROTOCOL);
    }
    return;
  }
  bool ok = true;
  switch (type)
  {
  case NETMSG_ACTIVATE:
    handleActivate(peer);
    break;
  case NETMSG_PACKET:
  {
    SNetPacketFrame frame;
    ok = decodePacketBody(in, frame, true);
    if (ok)
      routePacket(peer, frame, false);
    break;
  }
  case NETMSG_DELETE:
  {
    std::uint32_t gid = in.u32();
    ok = in.atEnd();
    if (ok)
      handleDelete(peer, gid);
    break;
  }
  case NETMSG_PONG:
  {
    std::uint32_t serial = in.u32();
    ok = in.atEnd();
    if (ok && serial == peer.m_uPingSerial && peer.m_dPingSent > 0 && m_bPingValid.load())
    {
      // Rounded up: a measured round trip never reads as 0, which means "unknown".
      peer.m_iPingMs = int(std::ceil((m_Timer.getTime() - peer.m_dPingSent) * 1000.0));
      peer.m_dPingSent = 0;
    }
    break;
  }
  case NETMSG_CMD_REGISTER:
  case NETMSG_CMD_REQUEST:
  case NETMSG_CMD_ANSWER:
    handleCommand(peer, type, in);
    ok = !peer.m_bClosed;
    break;
  case NETMSG_RECV_LIMIT:
  {
    std::uint32_t limit = in.u32();
    ok = in.atEnd();
    if (ok)
      peer.m_SendRate.setLimit(int(std::min<std::uint32_t>(limit, 0x7FFFFFFF)));
    break;
  }
  case NETMSG_BYE:
    dropPeer(peer, 0);
    break;
  default:
    ok = false;
    break;
  }
  if (!ok && !peer.m_bClosed)
  {
    ++m_Stats.m_uMalformed;
    ++m_Stats.m_uPeersDropped;
    dropPeer(peer, NETKICK_PROTOCOL);
  }
}

int CServer::allocateIndex()
{
  for (int tries = 0; tries < NET_MAX_INDEX - 1; ++tries)
  {
    int index = m_iNextIndex;
    m_iNextIndex = m_iNextIndex % (NET_MAX_INDEX - 1) + 1;
    if (!m_ByIndex[std::size_t(index)])
      return index;
  }
  return -1;
}

void CServer::handleJoin(SPeer& peer, CNetReader& in)
{
  SNetJoin join;
  std::uint8_t refuse = 0;
  int index = -1;
  const std::string& secret = NetAuth::processSecret();
  if (!decodeJoin(in, join) || join.m_uVersion != NET_PROTOCOL_VERSION)
    refuse = NETREFUSE_VERSION;
  else if ((join.m_uFlags & NETJOIN_LOCAL) && !secret.empty() &&
           NetAuth::checkProof(secret, peer.m_Nonce, NET_NONCE_SIZE, "local", join.m_LocalProof))
  {
    if (m_ByIndex[0])
      refuse = NETREFUSE_LOCAL_TAKEN;
    else
      index = 0;
  }
  else if (!m_sPassword.empty() &&
           !((join.m_uFlags & NETJOIN_PASSWORD) &&
             NetAuth::checkProof(m_sPassword, peer.m_Nonce, NET_NONCE_SIZE, "join", join.m_Proof)))
    refuse = NETREFUSE_PASSWORD;
  else if (m_iRemoteCount >= m_iMaxClients || (index = allocateIndex()) < 0)
    refuse = NETREFUSE_FULL;

  if (refuse)
  {
    ++m_Stats.m_uRefused;
    encodeU8(peer.m_Out, NETMSG_REFUSE, refuse);
    flushPeer(peer);
    closePeerSocket(peer);
    peer.m_bClosed = true;
    return;
  }
  if (!NetAuth::randomBytes(&peer.m_uToken, sizeof(peer.m_uToken)))
  {
    dropPeer(peer, NETKICK_PROTOCOL);
    return;
  }
  peer.m_iIndex = index;
  peer.m_iState = PEER_JOINED;
  std::vector<std::uint8_t> header;
  encodeUdpHeader(header, {NETUDP_DATA, std::uint16_t(index), peer.m_uToken});
  std::memcpy(peer.m_UdpHeader, header.data(), NET_UDP_HEADER);
  peer.m_SendRate.setLimit(m_iDefaultSendLimit);
  setRecvRates(peer, m_iDefaultRecvLimit);
  peer.m_sName = join.m_sName;
  if (index != 0 && m_ObjectLimits.m_iMaxLive > 0)
    peer.m_pObjects = std::make_unique<CNetObjectBudget>(m_ObjectLimits);
  m_ByIndex[std::size_t(index)] = &peer;
  if (index != 0)
  {
    ++m_iRemoteCount;
    peer.m_bCountedRemote = true;
  }
  SNetWelcome welcome;
  welcome.m_uIndex = std::uint16_t(index);
  welcome.m_uToken = peer.m_uToken;
  welcome.m_uUdpPort = std::uint16_t(m_iUdpPort);
  encodeWelcome(peer.m_Out, welcome);
}

void CServer::handleActivate(SPeer& peer)
{
  if (peer.m_iState == PEER_ACTIVE)
    return;
  peer.m_iState = PEER_ACTIVE;
  ++m_iActive;
  if (peer.m_bCountedRemote)
    ++m_iActiveRemote;
  peer.m_bReplaying = true;
  peer.m_uReplayNext = 0;
  replay(peer);
}

void CServer::replay(SPeer& peer)
{
  // A piece at a time, at the pace the client reads: the whole state at once may outgrow the
  // queue limit, and a copy of it for every slow joiner would grow without bound.
  while (peer.m_bReplaying && !peer.m_bClosed && peer.queued() < REPLAY_PIECE)
  {
    auto it = m_Retained.lower_bound(peer.m_uReplayNext);
    if (it == m_Retained.end())
    {
      peer.m_bReplaying = false;
      break;
    }
    peer.m_Out.insert(peer.m_Out.end(), it->second.begin(), it->second.end());
    peer.m_uReplayNext = it->first + 1;
  }
}

void CServer::routePacket(SPeer& from, const SNetPacketFrame& incoming, bool viaUdp)
{
  // An addressed message may come from any peer; its serial field carries the sender's index,
  // written here, so a receiver never takes a peer's word for who sent it.
  SNetPacketFrame frame = incoming;
  int mode = frame.m_Header.getMode();
  if (mode == NETMODE_MESSAGE)
    frame.m_Header.setSerial(std::uint16_t(from.m_iIndex));
  bool lossTolerant = mode == NETMODE_FREQUENT || mode == NETMODE_POSITION;
  ++m_Stats.m_uPacketsIn;
  m_Stats.m_uBytesIn += frame.m_uSize;
  if (viaUdp && !lossTolerant)
  {
    ++m_Stats.m_uMalformed;
    return;
  }
  double cost = double(frame.m_uSize + SNetPacketHeader::SIZE);
  if (mode != NETMODE_MESSAGE && (int(frame.m_Header.getIndex()) != from.m_iIndex ||
                                  (from.m_iIndex != 0 && isHostOnlyType(frame.m_Header.getTypeId()))))
  {
    // A refusal costs the sender what the packet would have: a flood of them ends as any does.
    ++m_Stats.m_uForeignDropped;
    if (!lossTolerant)
      chargeReliable(from, cost);
    return;
  }
  if (from.m_pObjects && int(frame.m_Header.getIndex()) == from.m_iIndex &&
      !admitObject(from, frame.m_Header.getGid(), lossTolerant, cost))
    return;
  if (lossTolerant && !from.m_RecvRate.take(cost, m_dNow))
  {
    ++m_Stats.m_uRateDropped;
    return;
  }
  if (!lossTolerant && !chargeReliable(from, cost))
    return;
  m_bScratchValid = false;
  m_uRecordOfPacket = NO_RECORD;
  bool replaced = false;
  if (mode == NETMODE_POSITION && fitsDatagram(frame))
  {
    auto newest = m_GatheredNewest.find(newestKey(frame));
    if (newest != m_GatheredNewest.end() && !coalesce(frame, newest->second))
      return;
    replaced = newest != m_GatheredNewest.end();
  }
  if (mode == NETMODE_STATE && frame.m_uTarget == NET_TARGET_ALL)
    retain(from, retainKey(frame.m_Header.getGid(), frame.m_Header.getSlot()), tcpFrame(frame));
  // Counted once per packet: the fan-out loop is the hub's hottest path.
  std::uint64_t delivered = 0;
  if (frame.m_uTarget != NET_TARGET_ALL)
  {
    SPeer* to = peerAt(frame.m_uTarget);
    if (to && to != &from && to->m_iState == PEER_ACTIVE && !to->m_bClosed)
      delivered += deliver(*to, frame, lossTolerant, replaced);
  }
  else
  {
    for (auto& peer : m_Peers)
    {
      if (peer.get() != &from && peer->m_iState == PEER_ACTIVE && !peer->m_bClosed)
        delivered += deliver(*peer, frame, lossTolerant, replaced);
    }
  }
  m_Stats.m_uPacketsOut += delivered;
  m_Stats.m_uBytesOut += delivered * frame.m_uSize;
}

bool CServer::admitObject(SPeer& from, std::uint32_t gid, bool lossTolerant, double cost)
{
  const CNetObjectBudget::EAdmit admitted = from.m_pObjects->admit(gid, m_dNow);
  if (admitted == CNetObjectBudget::ADMIT_KNOWN || admitted == CNetObjectBudget::ADMIT_NEW)
    return true;
  if (admitted == CNetObjectBudget::ADMIT_GONE)
    return false;
  // A refusal costs what the packet would have, as any refused packet does.
  ++m_Stats.m_uObjectsRefused;
  if (!lossTolerant && !chargeReliable(from, cost))
    return false;
  const CNetObjectBudget& budget = *from.m_pObjects;
  char text[192];
  if (budget.getRefused() == 1)
  {
    std::snprintf(text, sizeof(text), "Client %d holds %zu objects and names new ones beyond its budget: refused",
                  from.m_iIndex, budget.getLive());
    notice(text);
  }
  if (budget.isOverdrawn() && !from.m_bClosed)
  {
    std::snprintf(text, sizeof(text), "Client %d kicked: %llu packets of new objects beyond its budget refused",
                  from.m_iIndex, static_cast<unsigned long long>(budget.getRefused()));
    notice(text);
    ++m_Stats.m_uPeersDropped;
    dropPeer(from, NETKICK_OBJECTS);
  }
  return false;
}

void CServer::notice(std::string text)
{
  std::lock_guard<std::mutex> lock(m_NoticeLock);
  // A bound, should nobody read them.
  if (m_Notices.size() < 256)
    m_Notices.push_back(std::move(text));
}

bool CServer::takeNotice(std::string& text)
{
  std::lock_guard<std::mutex> lock(m_NoticeLock);
  if (m_Notices.empty())
    return false;
  text = std::move(m_Notices.front());
  m_Notices.erase(m_Notices.begin());
  return true;
}

bool CServer::coalesce(const SNetPacketFrame& frame, std::uint32_t record)
{
  // A second position of the same object and channel before the gathered ones left: the newest
  // (by its send serial) takes the place of the one already in the clients' datagrams.
  ++m_Stats.m_uPositionsReplaced;
  SNetSpan& span = m_GatheredRecords[record];
  std::uint16_t oldSerial = 0;
  std::memcpy(&oldSerial, &m_GatheredBytes[span.m_uOffset + 2 + 12], sizeof(oldSerial));
  if (std::int16_t(std::uint16_t(frame.m_Header.getSerial() - oldSerial)) <= 0)
    return false;
  span = appendRecord(frame);
  return true;
}

SNetSpan CServer::appendRecord(const SNetPacketFrame& frame)
{
  SNetSpan span{std::uint32_t(m_GatheredBytes.size()), 0};
  CNetWriter(m_GatheredBytes).u16(std::uint16_t(SNetPacketHeader::SIZE + frame.m_uSize));
  encodePacketBody(m_GatheredBytes, frame, false);
  span.m_uSize = std::uint32_t(m_GatheredBytes.size() - span.m_uOffset);
  return span;
}

std::uint32_t CServer::gatheredRecord(const SNetPacketFrame& frame)
{
  if (m_uRecordOfPacket == NO_RECORD)
  {
    m_uRecordOfPacket = std::uint32_t(m_GatheredRecords.size());
    m_GatheredRecords.push_back(appendRecord(frame));
    if (frame.m_Header.getMode() == NETMODE_POSITION)
      m_GatheredNewest[newestKey(frame)] = m_uRecordOfPacket;
  }
  return m_uRecordOfPacket;
}

const std::vector<std::uint8_t>& CServer::tcpFrame(const SNetPacketFrame& frame)
{
  if (!m_bScratchValid)
  {
    m_Scratch.clear();
    encodePacket(m_Scratch, frame, false);
    m_bScratchValid = true;
  }
  return m_Scratch;
}

bool CServer::chargeReliable(SPeer& from, double bytes)
{
  // Reliable traffic cannot be dropped, and every peer must take it: a sender over its budget
  // is dropped itself, before the flood reaches the others. The host is trusted.
  if (from.m_iIndex == 0 || from.m_ReliableRate.take(bytes, m_dNow))
    return true;
  ++m_Stats.m_uReliableOverBudget;
  ++m_Stats.m_uPeersDropped;
  dropPeer(from, NETKICK_FLOOD);
  return false;
}

void CServer::setRecvRates(SPeer& peer, int bytesPerSecond)
{
  peer.m_RecvRate.setLimit(bytesPerSecond);
  peer.m_ReliableRate.setLimit(bytesPerSecond > 0 ? bytesPerSecond : DEFAULT_RELIABLE_LIMIT, RELIABLE_BURST_S);
}

void CServer::retain(SPeer& from, std::uint64_t key, const std::vector<std::uint8_t>& frame)
{
  // Bounded per client (the host is trusted): a client cannot make the hub hold state without
  // limit, counted at what an entry really costs, empty frames included.
  auto it = m_Retained.find(key);
  bool fresh = it == m_Retained.end();
  std::size_t old = fresh ? 0 : it->second.size() + RETAINED_ENTRY_COST;
  std::size_t cost = frame.size() + RETAINED_ENTRY_COST;
  if (from.m_iIndex != 0 && (from.m_uRetained - old + cost > MAX_RETAINED_PER_PEER ||
                             (fresh && from.m_uRetainedEntries >= MAX_RETAINED_ENTRIES_PER_PEER)))
  {
    ++m_Stats.m_uRetainRefused;
    return;
  }
  from.m_uRetained = from.m_uRetained - old + cost;
  from.m_uRetainedEntries += fresh;
  m_Retained[key] = frame;
}

bool CServer::deliver(SPeer& to, const SNetPacketFrame& packet, bool lossTolerant, bool replaced)
{
  bool datagram = lossTolerant && to.m_bUdpBound && fitsDatagram(packet);
  if (replaced && datagram)
    return false; // its datagram already carries the record, now the newest
  if (lossTolerant && !to.m_SendRate.take(double(packet.m_uSize + SNetPacketHeader::SIZE), m_dNow))
  {
    ++m_Stats.m_uRateDropped;
    return false;
  }
  if (datagram)
    to.m_Records.push_back(gatheredRecord(packet));
  else
    queueFrame(to, tcpFrame(packet));
  return true;
}

void CServer::queueFrame(SPeer& peer, const std::vector<std::uint8_t>& frame)
{
  peer.m_Out.insert(peer.m_Out.end(), frame.begin(), frame.end());
  if (peer.queued() > MAX_PEER_QUEUE)
  {
    ++m_Stats.m_uPeersDropped;
    dropPeer(peer, NETKICK_BEHIND);
  }
}

void CServer::sendUdpTo(SPeer& peer, std::uint8_t kind, const sockaddr_in& to, std::uint64_t cookie)
{
  std::vector<std::uint8_t> datagram;
  encodeUdpHeader(datagram, {kind, std::uint16_t(peer.m_iIndex), peer.m_uToken});
  if (kind == NETUDP_BIND_COOKIE)
    CNetWriter(datagram).u64(cookie);
  sendto(m_iUdp, datagram.data(), datagram.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

void CServer::handleDelete(SPeer& from, std::uint32_t gid)
{
  if (int(gid & NET_INDEX_MASK) != from.m_iIndex)
  {
    ++m_Stats.m_uForeignDropped;
    return;
  }
  if (!chargeReliable(from, 4))
    return;
  if (from.m_pObjects)
    from.m_pObjects->forget(gid, m_dNow);
  auto first = m_Retained.lower_bound(retainKey(gid, 0));
  auto last = m_Retained.upper_bound(retainKey(gid, 0xFFFF));
  for (auto it = first; it != last; ++it)
  {
    from.m_uRetained -= it->second.size() + RETAINED_ENTRY_COST;
    --from.m_uRetainedEntries;
  }
  m_Retained.erase(first, last);
  m_Scratch.clear();
  encodeU32(m_Scratch, NETMSG_DELETE, gid);
  for (auto& peer : m_Peers)
  {
    if (peer.get() != &from && peer->m_iState == PEER_ACTIVE && !peer->m_bClosed)
      queueFrame(*peer, m_Scratch);
  }
}

void CServer::handleCommand(SPeer& from, ENetMessage type, CNetReader& in)
{
  SNetCmdFrame msg;
  if (!decodeCmd(in, type, msg))
  {
    ++m_Stats.m_uMalformed;
    ++m_Stats.m_uPeersDropped;
    dropPeer(from, NETKICK_PROTOCOL);
    return;
  }
  if (type == NETMSG_CMD_REGISTER)
  {
    // The host's commands cannot be taken over; otherwise the first registrant keeps one.
    SCommand& command = m_Commands[msg.m_uId];
    if (command.m_iOwner < 0 || from.m_iIndex == 0 || command.m_iOwner == from.m_iIndex)
    {
      command.m_iOwner = from.m_iIndex;
      command.m_sName = msg.m_sName;
    }
    return;
  }
  if (type == NETMSG_CMD_REQUEST)
  {
    SPeer* owner = commandOwner(from, msg.m_uId);
    m_Scratch.clear();
    if (!owner)
    {
      SNetCmdFrame result;
      result.m_uSerial = msg.m_uSerial;
      result.m_uId = msg.m_uId;
      encodeCmd(m_Scratch, NETMSG_CMD_RESULT, result);
      queueFrame(from, m_Scratch);
      return;
    }
    SNetCmdFrame query = msg;
    query.m_uPeer = std::uint16_t(from.m_iIndex);
    std::memcpy(query.m_Nonce, from.m_Nonce, NET_NONCE_SIZE);
    m_PendingQueries[(std::uint64_t(from.m_iIndex) << 32) | msg.m_uSerial] = {owner->m_iIndex, msg.m_uId};
    encodeCmd(m_Scratch, NETMSG_CMD_QUERY, query);
    queueFrame(*owner, m_Scratch);
    return;
  }
  // An answer: forward only what was asked of this peer.
  auto it = m_PendingQueries.find((std::uint64_t(msg.m_uPeer) << 32) | msg.m_uSerial);
  if (it == m_PendingQueries.end() || it->second.first != from.m_iIndex || it->second.second != msg.m_uId)
    return;
  m_PendingQueries.erase(it);
  SPeer* requester = peerAt(msg.m_uPeer);
  if (!requester || requester->m_bClosed)
    return;
  m_Scratch.clear();
  encodeCmd(m_Scratch, NETMSG_CMD_RESULT, msg);
  queueFrame(*requester, m_Scratch);
}

CServer::SPeer* CServer::commandOwner(const SPeer& from, int id) const
{
  auto it = m_Commands.find(id);
  SPeer* owner = it == m_Commands.end() ? nullptr : peerAt(it->second.m_iOwner);
  if (!owner || owner->m_bClosed)
    return nullptr;
  // A client that asks too much at once is refused as if the command did not exist.
  int pending = 0;
  auto mine = m_PendingQueries.lower_bound(std::uint64_t(from.m_iIndex) << 32);
  for (; mine != m_PendingQueries.end() && int(mine->first >> 32) == from.m_iIndex; ++mine)
    ++pending;
  return pending < MAX_QUERIES_PER_PEER ? owner : nullptr;
}

void CServer::readUdp()
{
  // Bounded per round so that reliable traffic and the sends of this round are not starved.
  mmsghdr messages[READ_BATCH];
  iovec parts[READ_BATCH];
  sockaddr_in from[READ_BATCH];
  for (std::size_t read = 0; read < MAX_DATAGRAMS_PER_ROUND;)
  {
    for (std::size_t i = 0; i < READ_BATCH; ++i)
    {
      parts[i] = {&m_ReadBuffers[i * READ_SIZE], READ_SIZE};
      messages[i] = {};
      messages[i].msg_hdr.msg_name = &from[i];
      messages[i].msg_hdr.msg_namelen = sizeof(from[i]);
      messages[i].msg_hdr.msg_iov = &parts[i];
      messages[i].msg_hdr.msg_iovlen = 1;
    }
    int got = recvmmsg(m_iUdp, messages, unsigned(READ_BATCH), MSG_DONTWAIT, nullptr);
    if (got <= 0)
      return;
    for (int i = 0; i < got; ++i)
      readDatagram(&m_ReadBuffers[std::size_t(i) * READ_SIZE], messages[i].msg_len, from[i]);
    if (std::size_t(got) < READ_BATCH)
      return;
    read += std::size_t(got);
  }
}

void CServer::readDatagram(const std::uint8_t* data, std::size_t size, const sockaddr_in& from)
{
  CNetReader in(data, size);
  SNetUdpHeader header;
  if (!decodeUdpHeader(in, header))
    return;
  SPeer* peer = peerAt(header.m_uIndex);
  if (!peer || peer->m_bClosed || peer->m_iState == PEER_CHALLENGED ||
      !NetAuth::equalConstantTime(&peer->m_uToken, &header.m_uToken, sizeof(header.m_uToken)))
    return;
  if (header.m_uKind == NETUDP_BIND || header.m_uKind == NETUDP_BIND_ECHO)
  {
    bindUdp(*peer, header.m_uKind, in, from);
    return;
  }
  // An old sequence number is a datagram replayed (or overtaken): never taken twice.
  if (header.m_uKind != NETUDP_DATA || !peer->m_bUdpBound || !sameAddress(peer->m_UdpAddress, from) ||
      !isNewerSequence(header.m_uSequence, peer->m_uUdpTaken))
    return;
  peer->m_uUdpTaken = header.m_uSequence;
  peer->m_dLastHeard = m_Timer.getTime();
  while (in.remaining() >= 2)
  {
    std::size_t length = in.u16();
    const std::uint8_t* record = in.skip(length);
    CNetReader recordIn(record, record ? length : 0);
    SNetPacketFrame frame;
    if (!record || !decodePacketBody(recordIn, frame, true))
    {
      ++m_Stats.m_uMalformed;
      break;
    }
    routePacket(*peer, frame, true);
  }
}

void CServer::bindUdp(SPeer& peer, std::uint8_t kind, CNetReader& in, const sockaddr_in& from)
{
  // The address bound so far is confirmed at once.
  if (peer.m_bUdpBound && sameAddress(peer.m_UdpAddress, from))
  {
    if (kind == NETUDP_BIND)
      sendUdpTo(peer, NETUDP_BIND_ACK, from, 0);
    return;
  }
  // Any other address first proves it receives what is sent to it: a BIND with a stolen token
  // and a forged source can neither steer the client's traffic elsewhere nor take its place.
  std::uint64_t cookie = bindCookie(peer, from);
  if (kind == NETUDP_BIND)
  {
    sendUdpTo(peer, NETUDP_BIND_COOKIE, from, cookie);
    return;
  }
  std::uint64_t echoed = in.u64();
  if (!in.ok() || !in.atEnd() || !NetAuth::equalConstantTime(&echoed, &cookie, sizeof(cookie)))
    return;
  peer.m_UdpAddress = from;
  peer.m_bUdpBound = true;
  sendUdpTo(peer, NETUDP_BIND_ACK, from, 0);
}

std::uint64_t CServer::bindCookie(const SPeer& peer, const sockaddr_in& from) const
{
  // Keyed by the hub's secret, the session's nonce and the address: nothing to keep per attempt.
  std::string purpose = "bind " + std::to_string(from.sin_addr.s_addr) + ":" + std::to_string(from.sin_port);
  std::uint8_t proof[NetAuth::PROOF_SIZE] = {};
  NetAuth::makeProof(m_sBindSecret, peer.m_Nonce, NET_NONCE_SIZE, purpose, proof);
  std::uint64_t cookie;
  std::memcpy(&cookie, proof, sizeof(cookie));
  return cookie;
}

void CServer::flushPeer(SPeer& peer)
{
  if (peer.m_iFd < 0)
    return;
  while (peer.m_uOutSent < peer.m_Out.size())
  {
    ssize_t sent = ::send(peer.m_iFd, peer.m_Out.data() + peer.m_uOutSent, peer.queued(), MSG_NOSIGNAL);
    if (sent > 0)
    {
      peer.m_uOutSent += std::size_t(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR)
      continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      break;
    dropPeer(peer, 0);
    return;
  }
  if (peer.m_uOutSent == peer.m_Out.size())
  {
    peer.m_Out.clear();
    peer.m_uOutSent = 0;
  }
  else if (peer.m_uOutSent > (1u << 20))
  {
    peer.m_Out.erase(peer.m_Out.begin(), peer.m_Out.begin() + std::ptrdiff_t(peer.m_uOutSent));
    peer.m_uOutSent = 0;
  }
}

void CServer::sendDatagrams()
{
  std::uint64_t sent = m_Batch.getDatagramsSent();
  std::uint64_t lost = m_Batch.getDatagramsLost();
  for (auto& peer : m_Peers)
  {
    if (!peer->m_Records.empty() && !peer->m_bClosed)
    {
      // One sequence number per round: every datagram of the round shares the header.
      stampSequence(peer->m_UdpHeader, ++peer->m_uUdpRound);
      m_Batch.add(m_iUdp, peer->m_UdpAddress, peer->m_UdpHeader, NET_UDP_HEADER, m_GatheredBytes.data(), m_GatheredRecords,
                  peer->m_Records);
    }
  }
  m_Batch.send(m_iUdp);
  m_Stats.m_uDatagramsOut += m_Batch.getDatagramsSent() - sent;
  m_Stats.m_uDatagramsLost += m_Batch.getDatagramsLost() - lost; // a full socket loses loss-tolerant traffic
  clearGathered();
}

void CServer::clearGathered()
{
  for (auto& peer : m_Peers)
    peer->m_Records.clear();
  m_GatheredBytes.clear();
  m_GatheredRecords.clear();
  m_GatheredNewest.clear();
  m_dSendDue = 0;
}

void CServer::dropPeer(SPeer& peer, std::uint8_t kickReason)
{
  if (peer.m_bClosed)
    return;
  if (kickReason && peer.m_iFd >= 0)
  {
    // Best effort: tell the client why before closing; a full socket just closes.
    std::vector<std::uint8_t> frame;
    encodeU8(frame, NETMSG_KICKED, kickReason);
    if (peer.queued() == 0 || kickReason == NETKICK_BEHIND)
      ::send(peer.m_iFd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    else
    {
      peer.m_Out.insert(peer.m_Out.end(), frame.begin(), frame.end());
      peer.m_bClosed = true;
      flushPeer(peer);
    }
  }
  peer.m_bClosed = true;
  closePeerSocket(peer);
}

void CServer::closePeerSocket(SPeer& peer)
{
  // Closing alone is not enough: a process forked meanwhile may still hold the socket, and epoll
  // would go on reporting it for a peer that is deleted.
  if (peer.m_iFd >= 0)
    epoll_ctl(m_iPoll, EPOLL_CTL_DEL, peer.m_iFd, nullptr);
  NetSocket::closeSocket(peer.m_iFd);
}

void CServer::removeClosed()
{
  for (std::size_t i = 0; i < m_Peers.size();)
  {
    SPeer& peer = *m_Peers[i];
    if (!peer.m_bClosed)
    {
      ++i;
      continue;
    }
    closePeerSocket(peer);
    int index = peer.m_iIndex;
    if (peer.m_iState == PEER_ACTIVE)
    {
      --m_iActive;
      if (peer.m_bCountedRemote)
        --m_iActiveRemote;
    }
    if (peer.m_bCountedRemote)
      --m_iRemoteCount;
    if (index >= 0 && m_ByIndex[std::size_t(index)] == &peer)
      m_ByIndex[std::size_t(index)] = nullptr;
    m_Peers.erase(m_Peers.begin() + std::ptrdiff_t(i));
    if (index >= 0)
      forgetIndex(index);
  }
}

void CServer::forgetIndex(int index)
{
  for (auto it = m_Retained.begin(); it != m_Retained.end();)
  {
    if (int((it->first >> 16) & NET_INDEX_MASK) == index)
      it = m_Retained.erase(it);
    else
      ++it;
  }
  for (auto it = m_PendingQueries.begin(); it != m_PendingQueries.end();)
  {
    if (int(it->first >> 32) == index || it->second.first == index)
      it = m_PendingQueries.erase(it);
    else
      ++it;
  }
  for (auto it = m_Commands.begin(); it != m_Commands.end();)
  {
    if (it->second.m_iOwner == index)
      it = m_Commands.erase(it);
    else
      ++it;
  }
  m_Scratch.clear();
  encodeU16(m_Scratch, NETMSG_PEER_LEFT, std::uint16_t(index));
  for (auto& peer : m_Peers)
  {
    if (peer->m_iState == PEER_ACTIVE && !peer->m_bClosed)
    {
      queueFrame(*peer, m_Scratch);
      flushPeer(*peer);
    }
  }
}

void CServer::interruptPump()
{
  // A counter at its limit wakes the pump all the same: a failed write loses nothing.
  const std::uint64_t one = 1;
  (void)!::write(m_iWake, &one, sizeof(one));
}

double CServer::secondsToTimers() const
{
  const double now = m_Timer.getTime();
  double due = m_dNextPing;
  for (const auto& peer : m_Peers)
    if (peer->m_iState == PEER_CHALLENGED && !peer->m_bClosed)
      due = std::min(due, peer->m_dJoinDeadline);
  // The deadline counts as passed only after it, so the wait ends just past it.
  return std::max(due - now, 0.0) + 1e-4;
}

void CServer::timers()
{
  double now = m_Timer.getTime();
  for (auto& peer : m_Peers)
  {
    if (peer->m_bClosed)
      continue;
    // A joined client may be busy loading for long; keep-alive finds vanished machines.
    if (peer->m_iState == PEER_CHALLENGED && now > peer->m_dJoinDeadline)
      dropPeer(*peer, NETKICK_PROTOCOL);
  }
  if (now < m_dNextPing)
    return;
  m_dNextPing = now + m_dPingPeriod;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> table;
  ++m_uPingSerial;
  for (auto& peer : m_Peers)
  {
    if (peer->m_iState != PEER_ACTIVE || peer->m_bClosed)
      continue;
    table.emplace_back(std::uint16_t(peer->m_iIndex), std::uint16_t(std::min(peer->m_iPingMs, 65535)));
    if (m_bPingValid.load())
    {
      peer->m_uPingSerial = m_uPingSerial;
      peer->m_dPingSent = now;
      encodeU32(peer->m_Out, NETMSG_PING, m_uPingSerial);
    }
  }
  m_Scratch.clear();
  encodePingTable(m_Scratch, table);
  for (auto& peer : m_Peers)
  {
    if (peer->m_iState == PEER_ACTIVE && !peer->m_bClosed)
      queueFrame(*peer, m_Scratch);
  }
}

void CServer::addHostOnlyType(std::uint32_t typeId)
{
  std::lock_guard<std::mutex> lock(m_HostOnlyLock);
  m_HostOnlyTypes.insert(typeId);
  m_bHasHostOnly.store(true, std::memory_order_release);
}

bool CServer::isHostOnlyType(std::uint32_t typeId) const
{
  if (!m_bHasHostOnly.load(std::memory_order_acquire))
    return false;
  std::lock_guard<std::mutex> lock(m_HostOnlyLock);
  return m_HostOnlyTypes.count(typeId) != 0;
}

bool CServer::kick(int index)
{
  SPeer* peer = peerAt(index);
  if (!peer || peer->m_bClosed)
    return false;
  dropPeer(*peer, NETKICK_ADMIN);
  return true;
}

void CServer::setSendLimit(int index, int bytesPerSecond)
{
  if (index < 0)
    m_iDefaultSendLimit = bytesPerSecond;
  for (auto& peer : m_Peers)
  {
    if (index < 0 || peer->m_iIndex == index)
      peer->m_SendRate.setLimit(bytesPerSecond);
  }
}

void CServer::setRecvLimit(int index, int bytesPerSecond)
{
  if (index < 0)
    m_iDefaultRecvLimit = bytesPerSecond;
  for (auto& peer : m_Peers)
  {
    if (index < 0 || peer->m_iIndex == index)
      setRecvRates(*peer, bytesPerSecond);
  }
}

void CServer::resumePing()
{
  setNetPingValid(true);
  for (auto& peer : m_Peers)
  {
    peer->m_iPingMs = 0;
    peer->m_dPingSent = 0;
  }
}

int CServer::getPing(int index) const
{
  SPeer* peer = peerAt(index);
  return peer ? peer->m_iPingMs : 0;
}
