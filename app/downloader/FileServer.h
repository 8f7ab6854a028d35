#pragma once
// The file service of the downloader port: clients ask for files of the data folder by name
// and get a reply header followed by the file's bytes.
#include "app/downloader/FileServerSocket.h"
#include "app/downloader/FileServerThreads.h"
#include "base/LineThrottle.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CPackageFile;

// One file being sent on a connection.
class nr_Request
{
public:
  // Bytes of the file taken per worker pass.
  static constexpr std::int32_t CHUNK_SIZE = 8192;

  nr_Request(std::int32_t type, nr_ClientSocket* connection, CPackageFile* file, std::uint32_t id);
  ~nr_Request();

  // Sends what the connection takes of the current piece, preparing the next piece first when
  // the last one went out; false when the request failed (it is done then).
  bool sendChunk();
  // Ends the request and closes its file.
  void finish();

  bool m_bDone = false;
  std::int32_t m_iType;
  std::int32_t m_iBytesSent = 0;
  std::int32_t m_iFileSize;
  nr_ClientSocket* m_pConnection;
  std::unique_ptr<CPackageFile> m_pFile;
  std::uint32_t m_uId;

private:
  bool preparePiece();

  bool m_bHeaderQueued = false;
  std::vector<std::uint8_t> m_Piece;
  std::size_t m_uPieceAt = 0;
};

class nr_FileServer
{
public:
  // Longer names are refused and their connection closed.
  static constexpr std::uint32_t MAX_NAME_LENGTH = 4096;
  static constexpr int BACKLOG = 10;
  // Longest wait of a worker pass while connections are open.
  static constexpr int WORKER_WAIT_MS = 50;
  // A connection that moves no byte for this long is closed, busy or not.
  static constexpr std::uint32_t IDLE_TIMEOUT_MS = 30000;
  // A request must arrive whole within this time of its first byte.
  static constexpr std::uint32_t PARTIAL_TIMEOUT_MS = 5000;
  // Connections held at once, overall and from one address (room for the players behind one
  // router); overall also never more than half the descriptors, since each connection can
  // hold a file open beside its socket.
  static constexpr std::size_t MAX_CONNECTIONS = 256;
  static constexpr std::size_t MAX_CONNECTIONS_PER_ADDRESS = 32;

  // Serves the files below folder, whatever the current folder; never a file that holds
  // secrets (the settings files, server descriptions, secretFiles), whatever name or link
  // reaches it.
  explicit nr_FileServer(std::string folder, std::vector<std::string> secretFiles = {});
  ~nr_FileServer();

  nr_FileServer(const nr_FileServer&) = delete;
  nr_FileServer& operator=(const nr_FileServer&) = delete;

  // Where the lines about refused requests go (standard output by default), at most one a
  // second per client address; set before start. The sink is called on the worker thread.
  void setRefusalSink(std::function<void(const std::string&)> sink) { m_RefusalSink = std::move(sink); }

  // Listens on the port (0: any free one) and starts both threads; false when it cannot listen.
  bool start(int port);
  // Stops taking connections and serving; connected clients stay connected until a restart
  // serves them again or the service is destroyed.
  void stop();
  bool isRunning() const { return m_bRunning.load(std::memory_order_acquire); }
  // The listening port; 0 when stopped.
  int getPort() const;

private:
  friend class nr_AcceptThread;
  friend class nr_WorkerThread;

  void acceptPass(nr_ServerSocket& socket);
  // With no descriptor left: the waiting connection when descriptors came back, else -1 after
  // taking it on the reserve descriptor and closing it.
  int acceptWithoutDescriptors(nr_ServerSocket& socket, std::uint32_t& peer);
  bool admits(std::uint32_t peer) const;
  void workerPass();
  void haltThreads();
  void wakeWorker();
  void clearWake();

  // Reads the connection's next request once all of it has arrived.
  void pollRequest(nr_ClientSocket& connection, short events);
  bool readRequest(nr_ClientSocket& connection);
  bool holdsSecrets(const CPackageFile& file) const;
  bool answerError(nr_ClientSocket& connection, std::uint32_t id);
  // Answers a refused name, and says so at the throttle's pace.
  bool refuseName(nr_ClientSocket& connection, std::uint32_t id, const std::string& name);
  void dropIgnored(nr_ClientSocket& connection);
  void pruneRequests();
  void pruneConnections();

  std::string m_sFolder;
  std::vector<std::string> m_vSecretFiles;
  std::function<void(const std::string&)> m_RefusalSink;
  CLineThrottle m_Refusals; // the worker thread's alone
  nr_ServerSocket m_Listen;
  std::list<std::unique_ptr<nr_ClientSocket>> m_Connections;
  std::mutex m_ConnectionLock;
  std::atomic<bool> m_bRunning{false};
  std::list<nr_Request> m_Requests;
  nr_AcceptThread m_Acceptor;
  nr_WorkerThread m_Worker;
  // Ends the worker's wait early: a new connection, or a stop.
  int m_iWake = -1;
  // Kept open so that the acceptor can still take and refuse a connection when the process has
  // no descriptor left; otherwise the pending connection would make every accept fail at once.
  int m_iReserve = -1;
  std::size_t m_uMaxConnections = MAX_CONNECTIONS;
};

// Whether a requested name may be served: a plain relative name below the data folder that
// does not name a file of secrets.
bool isServableFileName(const std::string& name);
// Whether a file of that name holds secrets: a server description (".sds": logins and
// passwords), startup.cfg (the account and console passwords) or master.cfg (the web-service
// keys). Any letter case.
bool isSecretFileName(const std::string& fileName);
