/*
 * Serves files beneath one folder over TCP, with one thread accepting connections and another
 * reading requests and sending files. acceptPass adds admitted connections to m_Connections under
 * m_ConnectionLock and wakes the worker; workerPass polls them, turns complete requests into
 * nr_Request objects and sends each file piece by piece. A connection has at most one unfinished
 * request, so its next one waits in the socket. Closed connections and finished requests stay in
 * their lists until the end of a worker pass, when requests are erased before the connections they
 * point to.
 */
#include "app/downloader/FileServer.h"

#include "interfaces/common/PackageManager.h"
#include "base/PrintableText.h"
#include "platform/WinTime.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace
{
constexpr std::int32_t REQUEST_FILE = 1;
constexpr std::int32_t REPLY_TYPE = 2;
constexpr std::int32_t STATUS_FOLLOWS = 1;
constexpr std::int32_t STATUS_ERROR = 2;
constexpr DWORD ACCEPT_RETRY_MS = 100;

// A connection stalled past its deadline: a request that does not arrive whole in time, or no
// byte moved either way for too long (an idle client, or one that stopped reading its file).
bool expired(const nr_ClientSocket& connection, bool busy, std::uint32_t now)
{
  if (!busy && connection.awaitsRequestBytes() &&
      now - connection.partialSince() >= nr_FileServer::PARTIAL_TIMEOUT_MS)
    return true;
  // Unsigned subtraction survives the wrap of the 32-bit tick count: now = 5 and a last activity
  // at 0xFFFFFFFB give 10 ms.
  return now - connection.lastActive() >= nr_FileServer::IDLE_TIMEOUT_MS;
}

std::size_t descriptorLimit()
{
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return SIZE_MAX;
  return std::size_t(limit.rlim_cur);
}

std::uintptr_t address(const void* object)
{
  return reinterpret_cast<std::uintptr_t>(object);
}

bool endsWithNoCase(const std::string& text, const char* tail)
{
  std::size_t n = std::char_traits<char>::length(tail);
  return text.size() >= n && ::strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

// A name as it may be shown in a log line.
std::string printable(const std::string& name)
{
  return SimulationSystem::printableText(name, 200);
}
} // namespace

// Judges the name by its text alone, before anything is opened; holdsSecrets later judges the file
// that was actually reached.
bool isServableFileName(const std::string& name)
{
  // With a NUL inside, the check and the open would see different names: "a.sds\0.txt" ends in
  // ".txt" here, while c_str() hands "a.sds" to the open.
  if (name.empty() || name.find('\0') != std::string::npos)
    return false;
  if (name[0] == '/' || name[0] == '\\')
    return false;
  if (name.size() >= 2 && name[1] == ':')
    return false;
  // The file is the last real segment: a trailing separator or "." still names it.
  std::string last;
  std::size_t start = 0;
  // The <= also visits the empty segment behind a trailing separator. "maps/./a.txt/" yields
  // "maps", ".", "a.txt" and "", which leaves last as "a.txt"; "./" leaves it empty and is
  // refused.
  while (start <= name.size())
  {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos)
      end = name.size();
    std::string segment = name.substr(start, end - start);
    if (segment == "..")
      return false;
    if (!segment.empty() && segment != ".")
      last = segment;
    start = end + 1;
  }
  return !last.empty() && !isSecretFileName(last);
}

bool isSecretFileName(const std::string& fileName)
{
  return endsWithNoCase(fileName, ".sds") || ::strcasecmp(fileName.c_str(), "startup.cfg") == 0 ||
         ::strcasecmp(fileName.c_str(), "master.cfg") == 0;
}

// Takes ownership of the file but only borrows the connection. The size is fixed here, because the
// header announces it and sending counts against it.
nr_Request::nr_Request(std::int32_t type, nr_ClientSocket* connection, CPackageFile* file,
                       std::uint32_t id)
  : m_iType(type), m_iFileSize(file->size()), m_pConnection(connection), m_pFile(file), m_uId(id)
{
}

nr_Request::~nr_Request() = default;

// Releases the file at once, while the object stays in m_Requests until pruneRequests erases it;
// m_bDone keeps workerPass from sending from it again.
void nr_Request::finish()
{
  m_bDone = true;
  m_pFile.reset();
  m_Piece = {};
}

// Fills m_Piece with the next bytes to send. A file of CHUNK_SIZE + 10 bytes takes two pieces, the
// header with CHUNK_SIZE bytes and then 10 bytes; an empty file takes one piece with just the
// header. A short read fails, since the announced length could not be met.
bool nr_Request::preparePiece()
{
  m_Piece.clear();
  m_uPieceAt = 0;
  if (!m_bHeaderQueued)
  {
    m_Piece.resize(nr_Socket::HEADER_SIZE);
    nr_Socket::writeLe32(m_Piece.data(), REPLY_TYPE);
    nr_Socket::writeLe32(m_Piece.data() + 4, std::uint32_t(m_iFileSize));
    nr_Socket::writeLe32(m_Piece.data() + 8, m_uId);
    nr_Socket::writeLe32(m_Piece.data() + 12, STATUS_FOLLOWS);
    m_bHeaderQueued = true;
  }
  std::int32_t m = std::min(m_iFileSize - m_iBytesSent, CHUNK_SIZE);
  std::size_t at = m_Piece.size();
  m_Piece.resize(at + std::size_t(m));
  if (m > 0 && m_pFile->read(m_Piece.data() + at, m) < m)
    return false;
  // Counts bytes placed in pieces, not bytes the socket has taken, so sendChunk also compares
  // m_uPieceAt with the piece's size before finishing.
  m_iBytesSent += m;
  return true;
}

// Makes one send attempt per call, so a large file does not hold up the other connections. Bytes
// the socket does not take stay in m_Piece and go out from m_uPieceAt next time.
bool nr_Request::sendChunk()
{
  if (m_uPieceAt == m_Piece.size() && !preparePiece())
  {
    std::printf("[worker] failed to send buffer\n");
    // The header promised the whole file: the client could not tell the next reply from it.
    m_pConnection->close();
    finish();
    return false;
  }
  int sent = m_pConnection->sendSome(m_Piece.data() + m_uPieceAt, m_Piece.size() - m_uPieceAt);
  if (sent < 0)
  {
    std::printf("[worker] failed to send buffer\n");
    finish();
    return false;
  }
  m_uPieceAt += std::size_t(sent);
  if (m_uPieceAt == m_Piece.size() && m_iBytesSent == m_iFileSize)
    finish();
  return true;
}

// m_iWake ends the worker's poll early. m_iReserve is a spare descriptor that
// acceptWithoutDescriptors gives up to turn away a pending connection when no other is left.
nr_FileServer::nr_FileServer(std::string folder, std::vector<std::string> secretFiles)
  : m_sFolder(std::move(folder))
  , m_vSecretFiles(std::move(secretFiles))
  , m_iWake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
  , m_iReserve(::open("/dev/null", O_RDONLY | O_CLOEXEC))
{
}

// The threads stop before the lists are cleared, and requests go before connections because they
// hold plain pointers to them.
nr_FileServer::~nr_FileServer()
{
  stop();
  m_Requests.clear();
  {
    std::lock_guard lock(m_ConnectionLock);
    m_Connections.clear();
  }
  if (m_iWake != -1)
    ::close(m_iWake);
  if (m_iReserve != -1)
    ::close(m_iReserve);
}

void nr_FileServer::wakeWorker()
{
  std::uint64_t one = 1;
  if (m_iWake != -1 && ::write(m_iWake, &one, sizeof(one)) < 0)
    return; // already signalled
}

void nr_FileServer::clearWake()
{
  std::uint64_t count;
  if (::read(m_iWake, &count, sizeof(count)) < 0)
    return; // nothing was signalled
}

bool nr_FileServer::start(int port)
{
  if (isRunning())
    return true;
  std::printf("[server] start\n");
  // Half the descriptor limit, because a connection may need a second descriptor for the file it
  // is sent: a limit of 256 allows at most 128 connections.
  m_uMaxConnections = std::min(MAX_CONNECTIONS, descriptorLimit() / 2);
  m_Acceptor.attach(this, &m_Listen);
  m_Worker.attach(this);
  if (!m_Listen.listenOn(port, BACKLOG))
  {
    std::printf("[server] failed to listen on port %d\n", port);
    m_Listen.close();
    return false;
  }
  // Must be set before the threads start, since acceptPass and workerPass return at once while it
  // is false.
  m_bRunning.store(true, std::memory_order_release);
  if (!m_Acceptor.startRun() || !m_Worker.startRun())
  {
    haltThreads();
    return false;
  }
  return true;
}

void nr_FileServer::stop()
{
  if (!isRunning())
    return;
  std::printf("[server] stop\n");
  haltThreads();
}

void nr_FileServer::haltThreads()
{
  // Cleared before the wake, so that the passes after it return at once. The wake is needed
  // because an idle worker polls without a time limit.
  m_bRunning.store(false, std::memory_order_release);
  wakeWorker();
  // Shut down first: that wakes the blocked accept, and the handle stays valid until the
  // acceptor is gone, so it can never accept on a reused descriptor.
  m_Listen.interrupt();
  m_Acceptor.stopRun();
  m_Listen.close();
  m_Worker.stopRun();
}

int nr_FileServer::getPort() const
{
  return isRunning() ? m_Listen.port() : 0;
}

// Takes in at most one connection. A stop, or a descriptor shortage already handled by
// acceptWithoutDescriptors, returns quietly; other failures are logged and followed by a pause so
// that a lasting error does not spin the thread.
void nr_FileServer::acceptPass(nr_ServerSocket& socket)
{
  if (!isRunning())
    return;
  std::uint32_t peer = 0;
  int handle = socket.isOpen() ? socket.acceptConnection(peer) : -1;
  bool outOfDescriptors = handle == -1 && (errno == EMFILE || errno == ENFILE);
  if (outOfDescriptors && isRunning())
    handle = acceptWithoutDescriptors(socket, peer);
  if (handle == -1)
  {
    if (!isRunning() || outOfDescriptors)
      return;
    std::printf("[acceptor] failed to accept connection\n");
    Sleep(ACCEPT_RETRY_MS);
    return;
  }
  auto connection = std::make_unique<nr_ClientSocket>(handle, peer);
  {
    std::lock_guard lock(m_ConnectionLock);
    if (!admits(peer))
    {
      std::printf("[acceptor] refused connection from %s: too many connections\n", connection->peerText().c_str());
      return;
    }
    std::printf("[acceptor] accepted connection, socket 0x%016" PRIXPTR "\n", address(connection.get()));
    m_Connections.push_back(std::move(connection));
  }
  wakeWorker();
}

// Keeps the queue moving when descriptors run out: closes the reserve, accepts into the freed
// place, closes that connection and reopens the reserve. Returns a usable handle only if
// descriptors came back in the meantime.
int nr_FileServer::acceptWithoutDescriptors(nr_ServerSocket& socket, std::uint32_t& peer)
{
  // Without a descriptor accept fails at once, pending connection or not: wait for one, which
  // the descriptors that came back meanwhile may take after all.
  if (!socket.waitPending(int(ACCEPT_RETRY_MS)) || !isRunning())
    return -1;
  int handle = socket.acceptConnection(peer);
  if (handle != -1 || (errno != EMFILE && errno != ENFILE))
    return handle;
  if (m_iReserve == -1)
    m_iReserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (m_iReserve == -1)
  {
    Sleep(ACCEPT_RETRY_MS);
    return -1;
  }
  ::close(m_iReserve);
  handle = socket.acceptConnection(peer);
  if (handle != -1)
  {
    ::close(handle);
    std::printf("[acceptor] refused connection: no descriptor left\n");
  }
  // Another thread may take the freed descriptor first: the next refusal tries again.
  m_iReserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  return -1;
}

// The caller must hold m_ConnectionLock. Closed connections awaiting pruning do not count. The new
// one is not listed yet, so a maximum of 128 admits it at 127 open and refuses it at 128.
bool nr_FileServer::admits(std::uint32_t peer) const
{
  std::size_t open = 0;
  std::size_t fromPeer = 0;
  for (const auto& connection : m_Connections)
    if (connection->isOpen())
    {
      ++open;
      fromPeer += connection->peer() == peer;
    }
  return open < m_uMaxConnections && fromPeer < MAX_CONNECTIONS_PER_ADDRESS;
}

void nr_FileServer::workerPass()
{
  if (!isRunning())
    return;
  // These pointers stay valid after the lock is released: the acceptor only appends, and
  // connections are erased by pruneConnections at the end of this pass.
  std::vector<nr_ClientSocket*> connections;
  {
    std::lock_guard lock(m_ConnectionLock);
    for (auto& connection : m_Connections)
      if (connection->isOpen())
        connections.push_back(connection.get());
  }
  // pollRequest may append to m_Requests while these pointers are in use, so that container has to
  // keep its elements in place.
  std::unordered_map<nr_ClientSocket*, nr_Request*> busy;
  for (nr_Request& request : m_Requests)
    if (!request.m_bDone)
      busy[request.m_pConnection] = &request;
  std::uint32_t now = GetTickCount();
  std::erase_if(connections, [&](nr_ClientSocket* connection) {
    if (!expired(*connection, busy.count(connection) > 0, now))
      return false;
    std::printf("[worker] timed out socket 0x%016" PRIXPTR "\n", address(connection));
    connection->close();
    return true;
  });

  // Busy connections wait to take more bytes; idle ones for a request; those holding part of
  // one only for the peer's end, and are looked at again each pass.
  std::vector<pollfd> events(connections.size() + 1);
  // events[i] belongs to connections[i] for the rest of the pass, so the list must not change from
  // here on.
  for (std::size_t i = 0; i < connections.size(); ++i)
  {
    events[i].fd = connections[i]->handle();
    if (busy.count(connections[i]))
      events[i].events = POLLOUT;
    else
      events[i].events = short(connections[i]->m_bPartial ? POLLRDHUP : POLLIN | POLLRDHUP);
  }
  events.back() = {m_iWake, POLLIN, 0};
  // With nothing open only a new connection or the stop has work, and each wakes the worker.
  const bool idle = connections.empty() && m_Requests.empty();
  ::poll(events.data(), events.size(), idle ? -1 : WORKER_WAIT_MS);
  if (events.back().revents)
    clearWake();

  for (std::size_t i = 0; i < connections.size(); ++i)
  {
    auto found = busy.find(connections[i]);
    if (found != busy.end())
    {
      if (events[i].revents && found->second->m_iType == REQUEST_FILE && connections[i]->isOpen())
        found->second->sendChunk();
    }
    else if (events[i].revents || connections[i]->m_bPartial)
      pollRequest(*connections[i], events[i].revents);
  }
  // This order matters: pruneRequests still asks each unfinished request's connection whether it
  // is open, and pruneConnections destroys closed ones.
  pruneRequests();
  pruneConnections();
}

// Leaves bytes in the socket until the header and the whole name have arrived, so a slow client
// does not block the worker. Ignored payload of an earlier message must be gone before a new
// header is looked for.
void nr_FileServer::pollRequest(nr_ClientSocket& connection, short events)
{
  bool ended = events & (POLLRDHUP | POLLHUP | POLLERR);
  if (connection.m_uDiscardLeft > 0)
  {
    dropIgnored(connection);
    if (connection.m_uDiscardLeft > 0 && ended)
      connection.close();
    return;
  }
  std::uint32_t waiting = connection.available();
  std::uint32_t needed = nr_Socket::HEADER_SIZE;
  std::uint8_t header[nr_Socket::HEADER_SIZE];
  if (waiting >= needed && connection.peekHeader(header))
  {
    // The name is waited for only if its length is acceptable: 10 bytes make needed HEADER_SIZE +
    // 10. Otherwise the header is enough for readRequest to refuse or discard the message.
    std::uint32_t length = nr_Socket::readLe32(header + 4);
    if (std::int32_t(nr_Socket::readLe32(header)) == REQUEST_FILE && length <= MAX_NAME_LENGTH)
      needed += length;
  }
  if (waiting < needed)
  {
    // Nothing more can come after the peer's end.
    if (ended || (events & POLLIN && waiting == 0))
      connection.close();
    else
      connection.setPartial(waiting > 0, GetTickCount());
    return;
  }
  connection.setPartial(false, 0);
  readRequest(connection);
}

bool nr_FileServer::readRequest(nr_ClientSocket& connection)
{
  std::uint8_t header[nr_Socket::HEADER_SIZE];
  if (!connection.readHeader(header))
    return false;
  std::int32_t type = std::int32_t(nr_Socket::readLe32(header));
  std::uint32_t length = nr_Socket::readLe32(header + 4);
  std::uint32_t id = nr_Socket::readLe32(header + 8);
  if (type != REQUEST_FILE)
  {
    connection.startDiscard(length, GetTickCount());
    dropIgnored(connection);
    return false;
  }
  if (length == 0)
  {
    std::printf("[worker] error: filename length is zero\n");
    return answerError(connection, id);
  }
  if (length > MAX_NAME_LENGTH)
  {
    std::printf("[worker] error: filename length %u is too long\n", length);
    answerError(connection, id);
    // The name's bytes are still unread, so the next header could not be found in the stream.
    connection.close();
    return false;
  }
  std::string name;
  if (!connection.readText(length, name))
  {
    std::printf("[worker] error: failed to get filename\n");
    return answerError(connection, id);
  }
  if (!isServableFileName(name))
    return refuseName(connection, id, name);
  CPackageFile* file = PACKMAN->openBeneath(m_sFolder, name.c_str());
  if (!file)
    return answerError(connection, id);
  if (holdsSecrets(*file))
  {
    // Ownership passes on only with the nr_Request created below, so a refused file is deleted
    // here.
    delete file;
    return refuseName(connection, id, name);
  }
  m_Requests.emplace_back(type, &connection, file, id);
  std::printf("[worker] new request (id: %u, socket: 0x%016" PRIXPTR ", type: %u)\n", id,
              address(&connection), unsigned(type));
  return true;
}

// The client gets the same error as for a file that could not be opened; the reason goes to the
// log alone.
bool nr_FileServer::refuseName(nr_ClientSocket& connection, std::uint32_t id, const std::string& name)
{
  // Anyone may ask, as often as they like: the log takes a line a second of it per address.
  const std::string line = m_Refusals.pass(connection.peer(), "refused filename",
                                           "[worker] error: refused filename \"" + printable(name) + "\"",
                                           std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
  if (!line.empty())
  {
    if (m_RefusalSink)
      m_RefusalSink(line);
    else
      std::printf("%s\n", line.c_str());
  }
  return answerError(connection, id);
}

bool nr_FileServer::holdsSecrets(const CPackageFile& file) const
{
  // The name asked for may be a link: what counts is the file it reaches.
  std::string path = file.openedPath();
  if (isSecretFileName(path.substr(path.rfind('/') + 1)))
    return true;
  CPackageFile::SIdentity opened = file.identity();
  std::vector<std::string> secrets = m_vSecretFiles;
  // A file of one name cannot be a hard link of another; one of several names is compared
  // with the secret files of the data folder (where descriptions and settings are kept).
  if (opened.m_uLinks != 1)
  {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_sFolder.empty() ? "." : m_sFolder, error))
      if (isSecretFileName(entry.path().filename().string()))
        secrets.push_back(entry.path().string());
  }
  for (const std::string& secret : secrets)
  {
    struct stat info;
    // Device and inode together identify a file under whatever name it was reached. A secret file
    // that does not exist is passed over.
    if (::stat(secret.c_str(), &info) == 0 && std::uint64_t(info.st_dev) == opened.m_uDevice &&
        std::uint64_t(info.st_ino) == opened.m_uInode)
      return true;
  }
  return false;
}

// Returns false in every case, so that readRequest can return the call directly; the connection
// stays open.
bool nr_FileServer::answerError(nr_ClientSocket& connection, std::uint32_t id)
{
  connection.sendHeader(REPLY_TYPE, 0, id, STATUS_ERROR);
  return false;
}

// Drops what has arrived without waiting for more: with 5000 bytes left and 1200 available, 3800
// remain for later passes.
void nr_FileServer::dropIgnored(nr_ClientSocket& connection)
{
  std::uint32_t n = std::min(connection.available(), connection.m_uDiscardLeft);
  if (n > 0 && connection.discard(n))
    connection.m_uDiscardLeft -= n;
}

void nr_FileServer::pruneRequests()
{
  for (auto it = m_Requests.begin(); it != m_Requests.end();)
  {
    // A request cannot outlive its connection.
    if (!it->m_bDone && !it->m_pConnection->isOpen())
      it->finish();
    if (!it->m_bDone)
    {
      ++it;
      continue;
    }
    std::printf("[worker] request (id: %u, socket: 0x%016" PRIXPTR ", type: %u) processed\n", it->m_uId,
                address(it->m_pConnection), unsigned(it->m_iType));
    it = m_Requests.erase(it);
  }
}

// Erasing destroys the connection, so pointers collected by workerPass end here. The lock is
// needed because the acceptor reads and extends the same list.
void nr_FileServer::pruneConnections()
{
  std::lock_guard lock(m_ConnectionLock);
  for (auto it = m_Connections.begin(); it != m_Connections.end();)
  {
    if ((*it)->isOpen())
    {
      ++it;
      continue;
    }
    std::printf("[worker] closed socket 0x%016" PRIXPTR "\n", address(it->get()));
    it = m_Connections.erase(it);
  }
}
