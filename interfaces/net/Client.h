#pragma once
// A peer of a hub. One client per process: it sets the process-wide net index and is the
// controller that the packet depot dispatches to.
//
// Driving it: connect() (blocking handshake; the net index is known when it returns),
// optionally the user-command exchange, then activate() to receive object traffic (the hub
// then replays the latest reliable state of every object). recv() must be called regularly on
// the thread that owns the world: it sends what was queued, reads the sockets and runs every
// handler and callback on the calling thread. Sends by objects are queued.
#include "base/Functor.h"
#include "interfaces/net/Net.h"
#include "interfaces/net/NetObjectController.h"
#include "interfaces/net/NetProtocol.h"
#include "interfaces/net/NetRate.h"

#include <netinet/in.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct SNetClientStats
{
  std::uint64_t m_uPacketsSent = 0;
  std::uint64_t m_uPacketsReceived = 0;
  std::uint64_t m_uBytesSent = 0;
  std::uint64_t m_uBytesReceived = 0;
  std::uint64_t m_uDropped = 0; // loss-tolerant packets over the send limit or a full socket
  std::uint64_t m_uDatagramsSent = 0;
};

class CClient : public CNet, private INetPacketSender
{
public:
  explicit CClient(const SNetInfo& info);
  ~CClient() override;

  // address: "host:port", ":port" (loopback) or "host" (port 28000). The password is proven to
  // the hub with a keyed hash over its challenge and never sent. A client in the hub's own
  // process proves that with a process secret and gets net index 0.
  bool connect(const char* address, const char* password = nullptr);
  bool connect(const char* host, int port, const char* password = nullptr);
  // Starts object traffic from and to the hub.
  void activate();
  // Leaves the hub; no callback fires. Safe when not connected.
  void disconnect();
  bool isConnected() const { return m_iTcp >= 0; }
  bool isActive() const { return m_bActive; }
  bool isUdpBound() const { return m_bUdpBound; }
  // Why the hub refused the last connect (ENetRefuse), 0 when it did not.
  int getRefusal() const { return m_iRefusal; }

  // Sends what is queued, reads both sockets and dispatches on the calling thread.
  // False when not connected (also right after the connection ended in this call).
  bool recv(float dt);
  // Writes what is queued without reading.
  void flush();
  void sendMyPosition(const SNetPosition& position) { m_Position = position; }
  const SNetPosition& getMyPosition() const { return m_Position; }

  // Callbacks, owned by the client (null clears): connection lost (the hub vanished),
  // disconnection (the hub dropped this client), remote disconnection (another peer left;
  // its index is getCurrRemouteIndex() during the call).
  void initConnectionLostFunc(TIFunctor0<bool>* func) { m_pLost.reset(func); }
  void initDisconnectionFunc(TIFunctor0<bool>* func) { m_pDisconnected.reset(func); }
  void initRemoteDisconnectionFunc(TIFunctor0<bool>* func) { m_pRemoteLeft.reset(func); }
  short getCurrRemouteIndex() const { return m_iRemoteIndex; }

  // Offers user command id (0..255) to other peers: reply fills the answer; receive (optional)
  // sees each accepted request first. With a password a request must prove it. Delegates are
  // not owned. Registrations made before connect() are sent when it succeeds.
  bool initUserCommand(const char* name, int id, TIFunctor0<SNetBuffer*>* reply,
                       TIFunctor1<bool, SNetUserCommand*>* receive, const char* password);
  // Asks the peer that offers command id; blocks (dispatching as recv does) until the answer
  // or timeoutMs. The result stays valid until the next request; answered is 0 when refused.
  const SNetUserCommand* requestUserData(int id, const char* password, int timeoutMs = 5000);

  CNetObjectController* getObjController() { return &m_Controller; }
  // Round trip to the hub of peer index in milliseconds as the hub last measured it; 0 unknown.
  int getPing(int index) const;
  // Bytes per second: of loss-tolerant packets this client sends / the hub sends to it.
  void setMaxSendTraffic(int bytesPerSecond) { m_SendRate.setLimit(bytesPerSecond); }
  void setMaxRecvTraffic(int bytesPerSecond);

  short getIndex() const { return m_iIndex; }
  const SNetClientStats& getStats() const { return m_Stats; }

private:
  struct SUserCommand
  {
    std::string m_sName;
    TIFunctor0<SNetBuffer*>* m_pReply = nullptr;
    TIFunctor1<bool, SNetUserCommand*>* m_pReceive = nullptr;
    std::string m_sPassword;
  };

  bool queuePacket(const SNetPacketHeader& header, const std::uint8_t* payload, std::size_t size,
                   std::uint16_t target, int deliveryMs) override;
  bool queueDelete(std::uint32_t gid) override;

  bool handshake(const std::string& password);
  bool readFrameBlocking(std::vector<std::uint8_t>& body, int timeoutMs);
  void readTcp();
  void readUdp();
  void handleFrame(const std::uint8_t* body, std::size_t size);
  void handleUdpRecord(const std::uint8_t* body, std::size_t size);
  void handleQuery(const SNetCmdFrame& query);
  void dispatchPacket(const SNetPacketFrame& frame);
  bool isGone(const SNetPacketHeader& header);
  void forgetGone();
  void sendRegistration(int id, const SUserCommand& command);
  // False for a refusal, whose reason it keeps.
  bool noteRefusal(const std::vector<std::uint8_t>& body);
  void sendBind();
  void echoCookie(std::uint64_t cookie);
  void closeSockets();
  void finishLost();

  CNetObjectController m_Controller;
  int m_iTcp = -1;
  int m_iUdp = -1;
  sockaddr_in m_HubAddress{};
  short m_iIndex = -1;
  std::uint64_t m_uToken = 0;
  std::uint8_t m_Nonce[NET_NONCE_SIZE] = {};
  bool m_bActive = false;
  bool m_bUdpBound = false;
  bool m_bClosed = false; // the connection ended; the next recv reports it
  bool m_bKicked = false;
  int m_iBindTries = 0;
  double m_dLastBind = 0;
  int m_iRefusal = 0;
  // Sequence numbers of datagrams: the last sent, and the newest taken from the hub.
  std::uint32_t m_uUdpSent = 0;
  std::uint32_t m_uUdpTaken = 0;
  CNetFrameBuffer m_In;
  std::vector<std::uint8_t> m_TcpOut;
  std::size_t m_uTcpSent = 0;
  std::vector<std::vector<std::uint8_t>> m_UdpOut;
  CNetRate m_SendRate;
  int m_iRecvLimit = 0;
  SNetPosition m_Position;
  std::unique_ptr<TIFunctor0<bool>> m_pLost;
  std::unique_ptr<TIFunctor0<bool>> m_pDisconnected;
  std::unique_ptr<TIFunctor0<bool>> m_pRemoteLeft;
  short m_iRemoteIndex = -1;
  std::map<int, SUserCommand> m_Commands;
  std::uint32_t m_uCmdSerial = 0;
  bool m_bCmdDone = false;
  std::unique_ptr<SNetUserCommand> m_pAnswer;
  std::vector<int> m_Pings;
  // Recently deleted GIDs and departed indices, with the time they went.
  std::unordered_map<std::uint32_t, double> m_Deleted;
  std::unordered_map<std::uint32_t, double> m_Left;
  std::size_t m_uGoneSweepAt = 1024; // size of m_Deleted that starts the next sweep
  SNetClientStats m_Stats;
};
