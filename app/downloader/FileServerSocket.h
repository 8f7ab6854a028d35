#pragma once
// TCP sockets of the file service: blocking, bar the send that feeds file data.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class nr_Socket
{
public:
  static constexpr int HEADER_SIZE = 16;
  // Names and dropped bytes are received in pieces of at most this size.
  static constexpr std::uint32_t PIECE_SIZE = 131072;

  nr_Socket(int handle, bool open);
  virtual ~nr_Socket();

  nr_Socket(const nr_Socket&) = delete;
  nr_Socket& operator=(const nr_Socket&) = delete;

  // True when all n bytes went out; a failure closes the socket.
  virtual bool sendAll(const void* bytes, std::uint32_t n);
  // True when all n bytes arrived; a failure, or the peer's end of stream with closeAtEnd,
  // closes the socket.
  virtual bool receiveAll(void* buffer, std::uint32_t n, bool closeAtEnd);
  virtual bool isOpen() const;
  virtual void close();

  // Sends what the socket takes now without waiting: the count sent (0 when it is full), or -1
  // after a failure, which closes the socket.
  int sendSome(const void* bytes, std::size_t n);

  bool readHeader(std::uint8_t (&header)[HEADER_SIZE]);
  bool readText(std::uint32_t n, std::string& text);
  bool discard(std::uint32_t n);
  bool sendHeader(std::int32_t type, std::int32_t size, std::uint32_t id, std::int32_t status);

  int handle() const { return m_iHandle; }
  // Tick of the last byte moved either way (of the creation before any).
  std::uint32_t lastActive() const { return m_uLastActive.load(std::memory_order_relaxed); }

  // Little-endian fields of the request and reply headers.
  static std::uint32_t readLe32(const std::uint8_t* at);
  static void writeLe32(std::uint8_t* at, std::uint32_t value);

protected:
  void touch();

  std::atomic<bool> m_bOpen;
  int m_iHandle;
  std::atomic<std::uint32_t> m_uLastActive;
};

// The listening socket: an IPv4 TCP socket, not open until it listens.
class nr_ServerSocket : public nr_Socket
{
public:
  nr_ServerSocket();

  // Binds to any local address (a new socket when the last one was closed) and listens.
  bool listenOn(int port, int backlog);
  // The accepted handle and its IPv4 peer address (network order), or -1 with errno set.
  int acceptConnection(std::uint32_t& peer);
  // Whether a connection waits to be accepted within the time.
  bool waitPending(int milliseconds) const;
  // Wakes a thread blocked in acceptConnection; the handle stays valid until close.
  void interrupt();
  // The bound port (0 when not listening).
  int port() const;
};

// An accepted connection.
class nr_ClientSocket : public nr_Socket
{
public:
  // Bounds every blocking call, so that a stalled peer cannot hold the worker for long.
  static constexpr int TIMEOUT_MS = 5000;

  nr_ClientSocket(int handle, std::uint32_t peer);

  // IPv4 peer address in network order, and as text.
  std::uint32_t peer() const { return m_uPeer; }
  std::string peerText() const;
  // Marks whether part of a request is waiting; the deadline of a part runs from its first byte.
  void setPartial(bool partial, std::uint32_t now);
  // Drops the next n bytes as they arrive; they too must all come within a request's deadline.
  void startDiscard(std::uint32_t n, std::uint32_t now);
  // Part of a request, or of bytes to drop, is still awaited: since when.
  bool awaitsRequestBytes() const { return m_bPartial || m_uDiscardLeft > 0; }
  std::uint32_t partialSince() const { return m_uPartialSince; }

  // Bytes waiting to be received.
  std::uint32_t available() const;
  // Copies the waiting header without taking it; false when it is not all there yet.
  bool peekHeader(std::uint8_t (&header)[HEADER_SIZE]) const;

  // Name bytes of an ignored request still to be dropped as they arrive.
  std::uint32_t m_uDiscardLeft = 0;
  // A request has begun to arrive but is not all there.
  bool m_bPartial = false;

private:
  std::uint32_t m_uPeer;
  std::uint32_t m_uPartialSince = 0;
};
