#pragma once
// The hub: accepts clients, gives them net indices, routes object packets between them and
// keeps the latest reliable state of every object for clients that join later. It holds no
// world. pump() does one round of work; CServerThread runs it on a thread of its own.
//
// Rules the hub enforces: object packets and deletions are taken only from the object's owner
// (GID & 0x3FF equals the sender's index) and only after the join; types reserved for
// the host are taken only from index 0; a join to a hub with a password must prove it; index 0
// goes only to a client in the hub's own process; a client whose queue outgrows the limit is
// dropped; a frame that breaks the limits closes that one connection.
#include "interfaces/net/Net.h"
#include "interfaces/net/NetDatagramBatch.h"
#include "interfaces/net/NetObjectBudget.h"
#include "interfaces/net/NetProtocol.h"

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct SNetHubStats
{
  std::atomic<std::uint64_t> m_uPacketsIn{0};
  std::atomic<std::uint64_t> m_uPacketsOut{0};
  std::atomic<std::uint64_t> m_uBytesIn{0};
  std::atomic<std::uint64_t> m_uBytesOut{0};
  std::atomic<std::uint64_t> m_uForeignDropped{0}; // packets or deletions for another peer's GID
  std::atomic<std::uint64_t> m_uRateDropped{0};
  std::atomic<std::uint64_t> m_uMalformed{0};
  std::atomic<std::uint64_t> m_uPeersDropped{0}; // closed for protocol faults or falling behind
  std::atomic<std::uint64_t> m_uRefused{0};
  std::atomic<std::uint64_t> m_uJoinsDisplaced{0}; // unanswered joins closed for a fresh one
  std::atomic<std::uint64_t> m_uRetainRefused{0}; // state over a client's retention budget
  std::atomic<std::uint64_t> m_uReliableOverBudget{0}; // senders dropped for reliable floods
  std::atomic<std::uint64_t> m_uDatagramsOut{0};
  std::atomic<std::uint64_t> m_uDatagramsLost{0}; // the socket refused them (full buffer)
  std::atomic<std::uint64_t> m_uPositionsReplaced{0}; // a newer one of the object and channel left instead
  std::atomic<std::uint64_t> m_uObjectsRefused{0}; // packets of new objects beyond the sender's budget
};

class CServer : public CNet
{
public:
  CServer(const SNetInfo& info, const char* password);
  ~CServer() override;

  // Opens the TCP port (0: a free one) and the UDP port (setUdpPort; by default the same
  // number when free) on the local IP (empty: every address). maxClients counts remote
  // clients; the in-process client is not counted.
  bool start(int port, std::uint16_t maxClients);
  // Why the last start failed to open a port ("TCP port 28000: Address already in use"), or empty.
  const std::string& getStartError() const { return m_sStartError; }
  // Tells every client and closes all sockets.
  void stop();
  // One round: waits up to timeoutMs for traffic, reads, routes and writes. Returns the time
  // spent working (after the wait) in microseconds. Reliable traffic read in a round leaves by
  // its end; positions wait up to a millisecond for others bound for the same clients.
  int pump(int timeoutMs);
  // Ends the current or next wait of pump() at once; any thread may call it.
  void interruptPump();

  void setUdpPort(int port) { m_iUdpPortWanted = port; }
  // Several datagrams to one client leave as one message the kernel splits (on by default;
  // turned off by itself where the path refuses it). Set before start.
  void setUdpSegmentOffload(bool on) { m_Batch.setSegmentOffload(on); }
  int getTcpPort() const { return m_iTcpPort; }
  int getUdpPort() const { return m_iUdpPort; }
  bool isStarted() const { return m_iListen >= 0; }
  std::string getMyIp() const;
  int getNumActivClients() const { return m_iActive.load(); }
  // Active clients in other processes: those that receive the host's objects. Any thread.
  int getActiveRemoteCount() const { return m_iActiveRemote.load(std::memory_order_relaxed); }
  // Objects of this type id (the mission object's, say) are taken only from the host (index 0),
  // so no client can make the host create a second one. Any thread, any time.
  void addHostOnlyType(std::uint32_t typeId);
  // The new objects each client may introduce (none bound it by default); set before start.
  // A packet of an object beyond the budget is neither taken nor relayed, and a client that keeps
  // naming them is dropped.
  void setObjectLimits(const SNetObjectLimits& limits) { m_ObjectLimits = limits; }
  // The next line the hub has to say about a client (a refusal, a kick), oldest first; any thread.
  bool takeNotice(std::string& text);

  // Hub operations (call on the thread that pumps).
  bool kick(int index);
  // Bytes per second of loss-tolerant traffic to / from index (-1: every client, also those that
  // join later; 0: no limit).
  void setSendLimit(int index, int bytesPerSecond);
  void setRecvLimit(int index, int bytesPerSecond);
  void resumePing();
  // Seconds between pings and ping-table broadcasts (1 by default).
  void setPingPeriod(double seconds) { m_dPingPeriod = seconds > 0.01 ? seconds : 0.01; }
  int getPing(int index) const;

  const SNetHubStats& getStats() const { return m_Stats; }

private:
  struct SPeer;

  void acceptClients();
  // False while address has its most joins under way; makes room when all places are taken.
  bool admitsJoin(std::uint32_t address);
  void readUdp();
  // Seconds until the next ping or join deadline.
  double secondsToTimers() const;
  void readDatagram(const std::uint8_t* data, std::size_t size, const sockaddr_in& from);
  void readPeer(SPeer& peer);
  void handleFrame(SPeer& peer, const std::uint8_t* body, std::size_t size);
  void handleJoin(SPeer& peer, CNetReader& in);
  void handleActivate(SPeer& peer);
  void replay(SPeer& peer);
  void routePacket(SPeer& from, const SNetPacketFrame& frame, bool viaUdp);
  // Leaves the poll set, then closes.
  void closePeerSocket(SPeer& peer);
  bool deliver(SPeer& to, const SNetPacketFrame& packet, bool lossTolerant, bool replaced);
  bool coalesce(const SNetPacketFrame& frame, std::uint32_t record);
  SNetSpan appendRecord(const SNetPacketFrame& frame);
  std::uint32_t gatheredRecord(const SNetPacketFrame& frame);
  const std::vector<std::uint8_t>& tcpFrame(const SNetPacketFrame& frame);
  void handleDelete(SPeer& from, std::uint32_t gid);
  void handleCommand(SPeer& from, ENetMessage type, CNetReader& in);
  SPeer* commandOwner(const SPeer& from, int id) const;
  // False when the sender went over its reliable budget and was dropped.
  bool chargeReliable(SPeer& from, double bytes);
  // False when the packet names a new object beyond the sender's budget (or one it deleted).
  bool admitObject(SPeer& from, std::uint32_t gid, bool lossTolerant, double cost);
  void notice(std::string text);
  void setRecvRates(SPeer& peer, int bytesPerSecond);
  void retain(SPeer& from, std::uint64_t key, const std::vector<std::uint8_t>& frame);
  void queueFrame(SPeer& peer, const std::vector<std::uint8_t>& frame);
  void bindUdp(SPeer& peer, std::uint8_t kind, CNetReader& in, const sockaddr_in& from);
  std::uint64_t bindCookie(const SPeer& peer, const sockaddr_in& from) const;
  // Control datagrams, to the address given.
  void sendUdpTo(SPeer& peer, std::uint8_t kind, const sockaddr_in& to, std::uint64_t cookie);
  void flushPeer(SPeer& peer);
  void sendDatagrams();
  void clearGathered();
  void dropPeer(SPeer& peer, std::uint8_t kickReason);
  void removeClosed();
  void forgetIndex(int index);
  void timers();
  int allocateIndex();
  SPeer* peerAt(int index) const;

  std::string m_sPassword;
  std::string m_sBindSecret; // keys the cookies of datagram addresses
  std::string m_sStartError;
  int m_iListen = -1;
  int m_iUdp = -1;
  int m_iPoll = -1; // epoll set: the listener, the datagram socket and every connection
  // eventfd in every epoll set, written by interruptPump(); lives as long as the hub.
  int m_iWake;
  int m_iTcpPort = 0;
  int m_iUdpPort = 0;
  int m_iUdpPortWanted = 0;
  int m_iMaxClients = 0;
  int m_iRemoteCount = 0;
  int m_iNextIndex = 1;
  std::atomic<int> m_iActive{0};
  std::atomic<int> m_iActiveRemote{0};
  std::vector<std::unique_ptr<SPeer>> m_Peers;
  std::vector<SPeer*> m_ByIndex;
  // Latest reliable state per (GID << 16 | slot), as the frame sent to clients.
  std::map<std::uint64_t, std::vector<std::uint8_t>> m_Retained;
  bool isHostOnlyType(std::uint32_t typeId) const;

  mutable std::mutex m_HostOnlyLock;
  std::atomic<bool> m_bHasHostOnly{false};
  std::set<std::uint32_t> m_HostOnlyTypes;
  struct SCommand
  {
    int m_iOwner = -1;
    std::string m_sName;
  };
  std::map<int, SCommand> m_Commands;
  // (requester << 32 | serial) -> (registrant, id): answers only for questions asked.
  std::map<std::uint64_t, std::pair<int, int>> m_PendingQueries;
  std::vector<std::uint8_t> m_Scratch;
  bool m_bScratchValid = false; // m_Scratch holds the TCP frame of the packet being routed
  // Loss-tolerant records gathered until m_dSendDue, in the hub's form (u16 length + body),
  // written once and sent from here in every client's datagrams.
  std::vector<std::uint8_t> m_GatheredBytes;
  std::vector<SNetSpan> m_GatheredRecords;
  std::uint32_t m_uRecordOfPacket = ~0u; // record of the packet being routed (~0: none yet)
  // Newest gathered position per (GID, slot, target) -> its record.
  std::unordered_map<std::uint64_t, std::uint32_t> m_GatheredNewest;
  double m_dSendDue = 0; // when the gathered records leave (0: none gathered)
  std::vector<std::uint8_t> m_ReadBuffers;
  CNetDatagramBatch m_Batch;
  double m_dNow = 0; // clock at the start of the current round
  double m_dNextPing = 0;
  double m_dPingPeriod = 1.0;
  int m_iDefaultSendLimit = 0; // limits set for every client also bind later ones
  int m_iDefaultRecvLimit = 0;
  std::uint32_t m_uPingSerial = 0;
  SNetHubStats m_Stats;
  SNetObjectLimits m_ObjectLimits;
  std::mutex m_NoticeLock;
  std::vector<std::string> m_Notices;
};
