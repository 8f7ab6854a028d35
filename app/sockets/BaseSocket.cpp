/*
 * Implements the buffered half of a socket, leaving the system calls to derived classes. Users
 * append to m_Output and take from m_Input, while the manager's pass calls transfer to move bytes
 * between those buffers and the virtual receive and send, and reports changes as events on the
 * socket's own queue. m_BufferLock guards the two buffers; the manager's socket lock guards
 * address, port and the list of children. State and flags that are read without a lock are atomic.
 */
#include "app/sockets/BaseSocket.h"

#include "app/sockets/SocketMan.h"

#include <algorithm>
#include <cstring>

namespace NetConsoleSpace
{
CBaseSocket::CBaseSocket(CSocketMan* manager)
  : m_pManager(manager)
{
}

CBaseSocket::~CBaseSocket() = default;

void CBaseSocket::postEvent(int event, CBaseSocket* about)
{
  if (!about)
  {
    PostOutMessage(event, nullptr, 0);
    return;
  }
  // The payload is the pointer value itself, so its size is that of a pointer, not of the socket.
  PostOutMessage(event, &about, std::int32_t(sizeof(about)));
}

void CBaseSocket::onDataReceived()
{
  postEvent(SE_DATA_RECEIVED);
}

void CBaseSocket::onConnected()
{
  postEvent(SE_CONNECTED);
}

void CBaseSocket::onConnectTimeout()
{
  postEvent(SE_CONNECT_TIMEOUT);
}

void CBaseSocket::onDisconnected()
{
  postEvent(SE_DISCONNECTED);
}

void CBaseSocket::onClientClosed(CBaseSocket* child)
{
  postEvent(SE_CLIENT_CLOSED, child);
}

void CBaseSocket::onClientAccepted(CBaseSocket* child)
{
  postEvent(SE_CLIENT_ACCEPTED, child);
}

bool CBaseSocket::open(int port, int type, const char*)
{
  std::lock_guard lock(m_pManager->socketLock());
  m_iType = type;
  m_iPort = port;
  setState(SS_OPEN);
  return true;
}

void CBaseSocket::close()
{
  // Held while each child's close takes it again, so the socket lock has to be one that its owning
  // thread can re-enter.
  std::lock_guard lock(m_pManager->socketLock());
  for (CBaseSocket* child : m_Children)
    if (child->getState() != SS_CLOSED)
      child->close();
  setState(SS_CLOSED);
  m_bConnectPending = false;
}

bool CBaseSocket::bind(int port, const char* address)
{
  std::lock_guard lock(m_pManager->socketLock());
  m_sAddress = address ? address : "";
  m_iPort = port;
  return true;
}

bool CBaseSocket::listen(int)
{
  // Set before the accept thread learns of the socket; from then on the manager's pass skips it.
  m_bListening.store(true, std::memory_order_release);
  m_pManager->addListener(this);
  return true;
}

bool CBaseSocket::connect(const char*, int, std::uint32_t timeoutMs)
{
  std::lock_guard lock(m_pManager->socketLock());
  // The 32-bit sum may wrap past zero; serviceSocket compares it by signed difference, which
  // allows for that.
  m_uConnectDeadline = m_pManager->now() + timeoutMs;
  m_bConnectPending = true;
  return true;
}

int CBaseSocket::write(const void* bytes, int n)
{
  if (n <= 0)
    return 0;
  std::lock_guard lock(m_BufferLock);
  // All or nothing: with 16380 bytes queued, 4 more fit the limit of 16384, while 5 are refused
  // and none of them is queued.
  if (m_bOutputDead.load(std::memory_order_acquire) || m_Output.size() + std::size_t(n) > OUTPUT_LIMIT)
    return 0;
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  m_Output.insert(m_Output.end(), at, at + n);
  return n;
}

int CBaseSocket::writeMessage(const void* bytes, int n)
{
  // The length must fit the two-byte prefix, though OUTPUT_LIMIT is stricter: an empty queue takes
  // at most 16382 bytes. Zero is valid and queues the prefix alone, returning 2.
  if (n < 0 || n > 0xFFFF)
    return 0;
  std::lock_guard lock(m_BufferLock);
  if (m_bOutputDead.load(std::memory_order_acquire) || m_Output.size() + std::size_t(n) + 2 > OUTPUT_LIMIT)
    return 0;
  // Low byte first: a length of 300 (0x012C) goes out as 2C 01.
  m_Output.push_back(std::uint8_t(n & 0xFF));
  m_Output.push_back(std::uint8_t(n >> 8));
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  m_Output.insert(m_Output.end(), at, at + n);
  return n + 2;
}

int CBaseSocket::read(void* buffer, int n)
{
  if (n <= 0)
    return 0;
  std::lock_guard lock(m_BufferLock);
  std::size_t taken = std::min(std::size_t(n), m_Input.size());
  std::memcpy(buffer, m_Input.data(), taken);
  m_Input.erase(m_Input.begin(), m_Input.begin() + std::ptrdiff_t(taken));
  return int(taken);
}

int CBaseSocket::readMessage(void* buffer, int capacity)
{
  std::lock_guard lock(m_BufferLock);
  if (m_Input.size() < 2)
    return 0;
  int n = m_Input[0] | (m_Input[1] << 8);
  // A partial frame stays untouched until later passes complete it; with a length of 300, nothing
  // is taken before 302 bytes have arrived.
  if (m_Input.size() < std::size_t(n) + 2)
    return 0;
  if (n > 0 && n <= capacity)
    std::memcpy(buffer, m_Input.data() + 2, std::size_t(n));
  m_Input.erase(m_Input.begin(), m_Input.begin() + n + 2);
  return n;
}

bool CBaseSocket::isOutputEmpty() const
{
  std::lock_guard lock(m_BufferLock);
  // Discarded output counts as empty, so waiting for the queue to drain does not hang on bytes
  // that can no longer leave.
  return m_Output.empty() || m_bOutputDead.load(std::memory_order_acquire);
}

bool CBaseSocket::isListening() const
{
  return m_bListening.load(std::memory_order_acquire);
}

std::string CBaseSocket::getAddress() const
{
  std::lock_guard lock(m_pManager->socketLock());
  return m_sAddress;
}

int CBaseSocket::getPort() const
{
  std::lock_guard lock(m_pManager->socketLock());
  return m_iPort;
}

std::string CBaseSocket::getError() const
{
  std::lock_guard lock(m_pManager->socketLock());
  return m_sError;
}

std::size_t CBaseSocket::getInputSize() const
{
  std::lock_guard lock(m_BufferLock);
  return m_Input.size();
}

std::size_t CBaseSocket::getOutputSize() const
{
  std::lock_guard lock(m_BufferLock);
  return m_bOutputDead.load(std::memory_order_acquire) ? 0 : m_Output.size();
}

// Takes no lock itself: the caller must hold the socket lock, under which getAddress and getPort
// read these fields.
void CBaseSocket::setPeer(const char* address, int port)
{
  m_sAddress = address;
  m_iPort = port;
}

void CBaseSocket::transfer()
{
  std::uint8_t chunk[RECEIVE_CHUNK];
  int got = receive(chunk, RECEIVE_CHUNK);
  if (got > 0)
  {
    bool overflow = false;
    {
      // Released before the calls below, since an onDataReceived override that reads would
      // otherwise lock this non-recursive mutex twice.
      std::lock_guard lock(m_BufferLock);
      // With 65000 bytes waiting, a chunk of 1024 makes 66024, above the limit of 65538.
      overflow = m_Input.size() + std::size_t(got) > INPUT_LIMIT;
      if (overflow)
        m_Input.clear();
      else
        m_Input.insert(m_Input.end(), chunk, chunk + got);
    }
    if (overflow)
    {
      // A peer that sends faster than it is served is cut off, not buffered without end.
      discardOutput();
      setState(SS_DROPPED);
      return;
    }
    onDataReceived();
  }
  flushOutput();
}

void CBaseSocket::flushOutput()
{
  std::lock_guard lock(m_BufferLock);
  if (m_Output.empty() || m_bOutputDead.load(std::memory_order_acquire))
    return;
  int sent = send(m_Output.data(), int(m_Output.size()));
  // The system may take only part; the rest stays at the front for the next pass, keeping the byte
  // order.
  if (sent > 0)
    m_Output.erase(m_Output.begin(), m_Output.begin() + sent);
}

void CBaseSocket::discardOutput()
{
  m_bOutputDead.store(true, std::memory_order_release);
}
} // namespace NetConsoleSpace
