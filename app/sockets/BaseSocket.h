#pragma once
// A non-blocking socket serviced by its manager's thread; users only touch its byte buffers
// and drain the events posted on its own queue.
#include "interfaces/common/AsyncMessageQueue.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace NetConsoleSpace
{
class CSocketMan;

enum ESocketState
{
  SS_CLOSED = 0,
  SS_OPEN = 1,
  SS_CONNECTED = 2,
  SS_DROPPED = 3,
};

// Event ids on a socket's queue; 4 and 5 carry the 8-byte pointer of the socket concerned.
enum ESocketEvent
{
  SE_CONNECTED = 0,
  SE_DISCONNECTED = 1,
  SE_CONNECT_TIMEOUT = 2,
  SE_DATA_RECEIVED = 3,
  SE_CLIENT_ACCEPTED = 4,
  SE_CLIENT_CLOSED = 5,
  SE_CLIENT_REFUSED = 6, // the refused peer's address text with its NUL, once per refusal spell
};

constexpr int SOCKET_TYPE_STREAM = 1;

struct SHostAddress
{
  int m_iFamily = 0;
  int m_iSocketType = 0; // 1 stream, 2 datagram, else 0
  int m_iProtocol = 0;
  char m_szAddress[64] = {};
  std::uint16_t m_uPort = 0; // network byte order
};

class CBaseSocket : public CAsyncMessageQueue
{
public:
  static constexpr std::size_t OUTPUT_LIMIT = 16384;
  // The largest frame and its length; a peer that piles up more is dropped.
  static constexpr std::size_t INPUT_LIMIT = 65536 + 2;
  static constexpr int RECEIVE_CHUNK = 1024;

  explicit CBaseSocket(CSocketMan* manager);
  virtual ~CBaseSocket();

  CBaseSocket(const CBaseSocket&) = delete;
  CBaseSocket& operator=(const CBaseSocket&) = delete;

  virtual bool accept(CBaseSocket& prepared, char* address, std::size_t size, int& port) = 0;
  // Bytes received; 0 when nothing came. A gone peer or a hard error sets SS_DROPPED.
  virtual int receive(void* buffer, int size) = 0;
  // Bytes the system took; 0 when none (the caller keeps them queued).
  virtual int send(const void* bytes, int n) = 0;

  virtual void onDataReceived();
  virtual void onConnected();
  virtual void onConnectTimeout();
  virtual void onDisconnected();
  virtual void onClientClosed(CBaseSocket* child);
  virtual void onClientAccepted(CBaseSocket* child);
  virtual void pollConnect() {}

  virtual bool open(int port, int type, const char* address);
  virtual void close();
  virtual bool bind(int port, const char* address);
  virtual bool listen(int backlog);
  virtual bool connect(const char* address, int port, std::uint32_t timeoutMs);

  virtual int write(const void* bytes, int n);
  // Writes the 2-byte little-endian length, then the bytes; 0 when it does not fit.
  virtual int writeMessage(const void* bytes, int n);
  virtual int read(void* buffer, int n);
  // Takes one whole frame: its length, or 0 when none is complete. A frame longer than
  // capacity is removed without copying and its length answered.
  virtual int readMessage(void* buffer, int capacity);
  virtual bool isOutputEmpty() const;
  virtual bool isListening() const;
  virtual std::string getHostName() = 0;
  virtual std::vector<SHostAddress> resolveHost(const char* name) = 0;

  int getState() const { return m_iState.load(std::memory_order_acquire); }
  // Peer address text and port (accepted sockets) or the bound ones; read under the socket lock.
  std::string getAddress() const;
  int getPort() const;
  // Why the last open, bind or listen failed ("bind: Address already in use"); empty when none did.
  std::string getError() const;
  std::size_t getInputSize() const;
  std::size_t getOutputSize() const;
  CSocketMan* getManager() const { return m_pManager; }

protected:
  friend class CSocketMan;
  friend class CServersThread;

  void setState(int state) { m_iState.store(state, std::memory_order_release); }
  void postEvent(int event, CBaseSocket* about = nullptr);
  // Manager pass of a connected socket: one receive, then flushes the output.
  void transfer();
  void flushOutput();
  // The peer can no longer take anything: what waits for it is discarded.
  void discardOutput();
  void setPeer(const char* address, int port);
  bool hasConnectPending() const { return m_bConnectPending; }

  std::vector<CBaseSocket*> m_Children;
  std::string m_sAddress;
  int m_iPort = 0;
  std::string m_sError; // under the socket lock
  mutable std::mutex m_BufferLock;
  std::vector<std::uint8_t> m_Input;
  std::vector<std::uint8_t> m_Output;
  int m_iType = SOCKET_TYPE_STREAM;
  std::atomic<int> m_iState{SS_CLOSED};
  std::uint32_t m_uConnectDeadline = 0;
  std::atomic<bool> m_bListening{false};
  std::atomic<bool> m_bOutputDead{false};
  bool m_bConnectPending = false;
  CSocketMan* m_pManager;
};
} // namespace NetConsoleSpace
