/*
 * Exercises nr_FileServer through real loopback connections and compares the exact bytes it
 * answers. The helpers build requests and expected reply headers as byte strings, CClient carries
 * them with a receive timeout, and the fixture makes one data folder for the suite and a freshly
 * started server on a free port for each test. One test steps an nr_Request by hand over a socket
 * pair instead, and one checks name rules without any server. The folder on disk is shared, so a
 * test that adds links or files to it must remove them before it ends.
 */
#include "app/downloader/FileServer.h"

#include "interfaces/common/PackageManager.h"
#include "platform/WinTime.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The term i * 131 repeats every 256 bytes, so i >> 8 shifts each block by one: with seed 1, byte
// 0 is 7 and byte 256 is 8. The content repeats only after 65536 bytes, so an 8192-byte piece that
// is lost, doubled or swapped with its neighbour changes the result.
std::string pattern(std::size_t size, unsigned seed)
{
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    data[i] = char((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
  return data;
}

// 1048576 bytes, which is 128 pieces of 8192, so one transfer spans many passes of the server.
constexpr std::size_t BIG_SIZE = 1 << 20;

// Contents of the test files, made once per process.
const std::string& smallData()
{
  static const std::string data = pattern(20000, 1);
  return data;
}

const std::string& bigData()
{
  static const std::string data = pattern(BIG_SIZE, 2);
  return data;
}

// The temporary stream is destroyed at the end of its statement, which flushes and closes the
// file, so the content is complete on disk when this returns. An existing file is replaced.
void writeFile(const fs::path& path, const std::string& data)
{
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

// Shifting makes the lowest byte come first whatever the host's own order: 20000, or 0x4E20,
// becomes 20 4E 00 00.
void putLe32(Bytes& out, std::uint32_t value)
{
  for (int i = 0; i < 4; ++i)
    out.push_back(std::uint8_t(value >> (8 * i)));
}

// A request is a 16-byte header of four words followed by the name without a terminator. The
// length is passed apart from the name so that a test can announce more bytes than it sends.
Bytes request(std::uint32_t type, const std::string& name, std::uint32_t id, std::uint32_t length)
{
  Bytes out;
  putLe32(out, type);
  putLe32(out, length);
  putLe32(out, id);
  putLe32(out, 0xDEADBEEF); // not used by the server
  out.insert(out.end(), name.begin(), name.end());
  return out;
}

// The length counts the bytes of the string, so a name holding a null character is sent whole.
Bytes fileRequest(const std::string& name, std::uint32_t id)
{
  return request(1, name, id, std::uint32_t(name.size()));
}

// A served file answers status 1 with the content's size, a refusal status 2 with size 0. The id
// repeats the one in the request, which lets a test tell the replies on one connection apart.
Bytes replyHeader(std::uint32_t size, std::uint32_t id, std::uint32_t status)
{
  Bytes out;
  putLe32(out, 2);
  putLe32(out, size);
  putLe32(out, id);
  putLe32(out, status);
  return out;
}

// A test client on loopback; every receive gives up after a few seconds instead of hanging.
class CClient
{
public:
  // source: the loopback address to connect from (the whole of 127/8 is loopback).
  explicit CClient(int port, const char* source = nullptr)
  {
    m_iHandle = ::socket(AF_INET, SOCK_STREAM, 0);
    // Set before anything is received, so a reply that does not come ends as a short result and a
    // failed comparison after 3 s.
    timeval timeout{3, 0};
    ::setsockopt(m_iHandle, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    // The port of the local address stays 0, so the system picks one and only the source address
    // is fixed. The limit on connections per address is tested this way from a single machine.
    if (source)
    {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      ::inet_pton(AF_INET, source, &local.sin_addr);
      ::bind(m_iHandle, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The outcome is kept and not asserted, because one test expects the connection to fail. True
    // means only that the handshake was completed; the server may still close the connection
    // afterwards.
    m_bConnected = ::connect(m_iHandle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  // Closing here is how a test makes a client leave: it ends a scope or drops the pointer that
  // holds the client.
  ~CClient() { ::close(m_iHandle); }

  bool connected() const { return m_bConnected; }

  // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
  // closed by the server into an error result; without it the signal would end the whole test
  // process. The assertion leaves this method only, and the calling test goes on.
  void send(const Bytes& bytes)
  {
    std::size_t at = 0;
    while (at < bytes.size())
    {
      ssize_t sent = ::send(m_iHandle, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      ASSERT_GT(sent, 0);
      at += std::size_t(sent);
    }
  }

  // Exactly n bytes; fewer when the stream ends or the wait times out.
  Bytes receive(std::size_t n)
  {
    Bytes out(n);
    std::size_t at = 0;
    while (at < n)
    {
      ssize_t got = ::recv(m_iHandle, out.data() + at, n - at, 0);
      // Zero is the end of the stream, a negative result a timeout or an error. Both end the loop,
      // and the caller sees them as a result shorter than it asked for.
      if (got <= 0)
        break;
      at += std::size_t(got);
    }
    out.resize(at);
    return out;
  }

  // The server closed the connection (and sent nothing more); unread request bytes make
  // that a reset.
  bool closedByPeer()
  {
    std::uint8_t byte;
    ssize_t got = ::recv(m_iHandle, &byte, 1, 0);
    // A timeout is also negative but has another errno, so a connection that is merely silent
    // counts as open. So does one that still delivers a byte, which is why replies must be read
    // before asking.
    return got == 0 || (got < 0 && errno == ECONNRESET);
  }

  // Whether the server has closed the connection by now, without waiting.
  bool closedYet()
  {
    std::uint8_t byte;
    // A waiting byte would be taken off the stream here and lost, so ask this only while no reply
    // is outstanding.
    ssize_t got = ::recv(m_iHandle, &byte, 1, MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno == ECONNRESET);
  }

  // Nothing arrives within the given time.
  bool quietFor(int milliseconds)
  {
    // The microseconds field must stay below 1000000, so the argument has to be under 1000. Zero
    // would mean waiting without a limit.
    timeval timeout{0, milliseconds * 1000};
    ::setsockopt(m_iHandle, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    std::uint8_t byte;
    // The end of the stream gives 0 and not a negative result, so a closed connection does not
    // pass as quiet.
    bool quiet = ::recv(m_iHandle, &byte, 1, 0) < 0;
    // Later receives on this client rely on the usual 3 s again.
    timeval normal{3, 0};
    ::setsockopt(m_iHandle, SOL_SOCKET, SO_RCVTIMEO, &normal, sizeof(normal));
    return quiet;
  }

  // Reads the reply to its last byte, so the next expectation on the same client starts at a
  // header.
  void expectFile(const std::string& name, std::uint32_t id, const std::string& content)
  {
    send(fileRequest(name, id));
    expectReply(id, content);
  }

  // Does not send, so tests that put several requests on the connection first can check the
  // replies one after another.
  void expectReply(std::uint32_t id, const std::string& content)
  {
    EXPECT_EQ(receive(16), replyHeader(std::uint32_t(content.size()), id, 1));
    Bytes body = receive(content.size());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing up to a megabyte of content.
    EXPECT_TRUE(std::string(body.begin(), body.end()) == content);
  }

  // The refusal is the header alone. Nothing else is read, so a stray byte after it would break
  // the next expectation on this client.
  void expectRefused(const Bytes& request, std::uint32_t id)
  {
    send(request);
    EXPECT_EQ(receive(16), replyHeader(0, id, 2));
  }

private:
  int m_iHandle = -1;
  bool m_bConnected = false;
};

// The folders are static and live for the whole suite, while the server is a member and so is new
// for each test. Limits and connections of one test therefore do not reach the next, but files
// left in the folder would.
class FileServerTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // mkdtemp writes the chosen name into this buffer, so it has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/kalvex_downloader_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    ms_Folder = folder;
    ms_Previous = fs::current_path();
    writeFile(ms_Folder / "small.bin", smallData());
    writeFile(ms_Folder / "empty.bin", "");
    writeFile(ms_Folder / "big.bin", bigData());
    writeFile(ms_Folder / "sub" / "Nested.txt", "nested file");
    // These three files exist although their names are refused, so a refusal in the tests cannot
    // be explained by a missing file. The upper-case extension covers matching without regard to
    // case.
    writeFile(ms_Folder / "startup.cfg", "[KEY = system]\n");
    writeFile(ms_Folder / "server.sds", "mode = 1\n");
    writeFile(ms_Folder / "sub" / "other.SDS", "mode = 0\n");
    // The service serves its own folder, not the working one.
    char elsewhere[] = "/tmp/kalvex_downloader_cwd_XXXXXX";
    ASSERT_NE(::mkdtemp(elsewhere), nullptr);
    ms_Elsewhere = elsewhere;
    writeFile(ms_Elsewhere / "outside.bin", "outside the data folder");
    fs::current_path(ms_Elsewhere);
  }

  static void TearDownTestSuite()
  {
    // Leaves the temporary working folder before it is deleted.
    fs::current_path(ms_Previous);
    fs::remove_all(ms_Folder);
    fs::remove_all(ms_Elsewhere);
  }

  void SetUp() override
  {
    // Port 0 lets the system choose a free port, so parallel runs do not collide; the number has
    // to be read back for the clients.
    ASSERT_TRUE(m_Server.start(0));
    m_iPort = m_Server.getPort();
    ASSERT_GT(m_iPort, 0);
  }

  static inline fs::path ms_Folder;
  static inline fs::path ms_Elsewhere;
  static inline fs::path ms_Previous;
  // This initialiser runs when a test's fixture is constructed, which is after SetUpTestSuite has
  // filled ms_Folder.
  nr_FileServer m_Server{ms_Folder.string()};
  int m_iPort = 0;
};

// Bytes the request has put on the connection, taken off again.
std::size_t drain(int handle)
{
  // FIONREAD gives the number of bytes ready to read. With none waiting the result is 0 and recv,
  // which would block, is not called.
  int waiting = 0;
  ::ioctl(handle, FIONREAD, &waiting);
  std::vector<char> buffer(std::size_t(waiting) + 1);
  return waiting > 0 ? std::size_t(::recv(handle, buffer.data(), std::size_t(waiting), 0)) : 0;
}

// The first piece carries the 16-byte header in front of the data, and 8192 + 8192 + 3616 gives
// the 20000 bytes of small.bin. An empty file is finished by its header alone.
TEST_F(FileServerTest, EachPassSendsOnePieceOfAtMost8192Bytes)
{
  const std::pair<const char*, std::vector<std::size_t>> cases[] = {
    {"small.bin", {16 + 8192, 8192, 3616}},
    {"empty.bin", {16}},
  };
  for (const auto& [name, pieces] : cases)
  {
    SCOPED_TRACE(name);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    nr_ClientSocket connection(pair[0], 0);
    nr_Request request(1, &connection, PACKMAN->open((ms_Folder / name).string()), 9);
    for (std::size_t piece : pieces)
    {
      // The request must not be done before its last piece and must be done right after it, with
      // no further empty pass; by then it has also let go of the file pointer.
      EXPECT_FALSE(request.m_bDone);
      EXPECT_TRUE(request.sendChunk());
      EXPECT_EQ(drain(pair[1]), piece);
    }
    EXPECT_TRUE(request.m_bDone);
    EXPECT_EQ(request.m_pFile, nullptr);
    ::close(pair[1]);
  }
}

TEST_F(FileServerTest, ServesAFileWithTheReplyLayout)
{
  CClient client(m_iPort);
  ASSERT_TRUE(client.connected());
  client.send(fileRequest("small.bin", 0x01020304));
  // Written out byte by byte instead of through replyHeader, so a mistake in the helper cannot
  // hide one in the server. The size 20000 appears as 20 4E and the id 0x01020304 as 4, 3, 2, 1.
  const Bytes header{2, 0, 0, 0, 0x20, 0x4E, 0, 0, 4, 3, 2, 1, 1, 0, 0, 0};
  EXPECT_EQ(client.receive(16), header);
  Bytes body = client.receive(20000);
  EXPECT_TRUE(std::string(body.begin(), body.end()) == smallData());
}

// Letter case, backslashes, a leading "./" and doubled slashes all lead to the same file, so one
// file has many accepted spellings.
TEST_F(FileServerTest, NamesGoToThePackageManagerRelativeToTheDataFolder)
{
  CClient client(m_iPort);
  client.expectFile("sub/Nested.txt", 1, "nested file");
  client.expectFile("SUB\\nested.TXT", 2, "nested file");
  client.expectFile("./sub//Nested.txt", 3, "nested file");
  client.expectFile("empty.bin", 4, "");
  // The empty file's reply is its header alone: the next reply follows at once.
  client.expectFile("small.bin", 5, smallData());
}

// A missing file, an empty name and a folder get the same refusal. The file fetched at the end
// shows that the connection is still open and that the server reads the next request from its
// right first byte.
TEST_F(FileServerTest, ErrorsAnswerTheErrorHeaderAndKeepTheConnection)
{
  CClient client(m_iPort);
  const Bytes missing{2, 0, 0, 0, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 2, 0, 0, 0};
  client.send(fileRequest("no-such-file.bin", 0x12345678));
  EXPECT_EQ(client.receive(16), missing);
  client.expectRefused(fileRequest("", 9), 9);
  client.expectRefused(fileRequest("sub", 10), 10); // a folder is no file
  client.expectFile("small.bin", 11, smallData());
}

TEST_F(FileServerTest, NamesOutsideTheDataFolderOrOfServerFilesAreRefused)
{
  CClient client(m_iPort);
  // Several of these would end at files that do exist, such as sub/../small.bin, which even stays
  // inside the folder. A ".." part or an absolute form is refused for itself, without working out
  // where it leads.
  const char* names[] = {"../startup.cfg", "/etc/passwd", "startup.cfg", "STARTUP.CFG", "startup.cfg/",
                         "sub/../small.bin", "..\\small.bin", "\\small.bin", "C:\\small.bin", "c:small.bin",
                         "server.sds", "sub/other.SDS",
                         // Relative names must not reach the package manager's fallback folders
                         // (two levels up from this data folder is "/").
                         "etc/passwd"};
  std::uint32_t id = 100;
  for (const char* name : names)
  {
    SCOPED_TRACE(name);
    client.expectRefused(fileRequest(name, id), id);
    ++id;
  }
  // The explicit length 14 keeps the null and the ".txt" behind it. Without it the string would
  // end at the null and ask for small.bin, which is served.
  client.expectRefused(fileRequest(std::string("small.bin\0.txt", 14), id), id);
  client.expectFile("small.bin", 1, smallData());
}

// Judges the text of a name only; no file has to exist. Just a whole ".." part counts, so
// "a..b/..c" passes, and just the final name counts, so "master.cfg.txt" passes while
// "startup.cfg/." does not.
TEST(FileServerNames, ServableNames)
{
  const std::pair<std::string, bool> cases[] = {
    {"small.bin", true},          {"sub/Nested.txt", true},    {"sub\\nested.txt", true},
    {"./a.bin", true},            {"a..b/..c", true},          {"missions/x.sds.txt", true},
    {"", false},                  {"..", false},               {"../a", false},
    {"a/../b", false},            {"a\\..\\b", false},         {"a/..", false},
    {"/etc/passwd", false},       {"\\\\host\\share", false},  {"C:a", false},
    {"d:\\a", false},             {"x.sds", false},            {"dir/X.Sds", false},
    {"startup.cfg", false},       {"data/Startup.Cfg", false}, {"startup.cfg/.", false},
    {"startup.cfg\\", false},     {"./", false},               {std::string("a\0b", 3), false},
    {"master.cfg", false},        {"sub/MASTER.Cfg", false},   {"master.cfg.txt", true},
  };
  for (const auto& [name, servable] : cases)
    EXPECT_EQ(isServableFileName(name), servable) << '"' << name << '"';
}

// A name of exactly MAX_NAME_LENGTH is read and refused like any unknown file, and the connection
// goes on. One byte more gets the same reply, but then the connection is closed instead of the
// name being read.
TEST_F(FileServerTest, LongNamesAreRefusedAndCloseTheConnection)
{
  CClient atCap(m_iPort);
  atCap.expectRefused(fileRequest(std::string(nr_FileServer::MAX_NAME_LENGTH, 'a'), 1), 1);
  atCap.expectFile("small.bin", 2, smallData());

  CClient overCap(m_iPort);
  overCap.expectRefused(fileRequest(std::string(nr_FileServer::MAX_NAME_LENGTH + 1, 'a'), 3), 3);
  EXPECT_TRUE(overCap.closedByPeer());

  // A length alone is enough: the name is never waited for.
  CClient huge(m_iPort);
  huge.expectRefused(request(1, "", 4, 0xFFFFFFFF), 4);
  EXPECT_TRUE(huge.closedByPeer());
}

// The server has to skip exactly the announced number of bytes, also for length 0, or it would
// take payload for a header. The first reply to arrive must be the one for id 4, and the quiet
// time after it shows that no late answer follows.
TEST_F(FileServerTest, OtherRequestTypesAreConsumedWithoutReply)
{
  CClient client(m_iPort);
  client.send(request(3, "0123456789", 1, 10));
  // A large ignored request arrives over several passes.
  client.send(request(0, std::string(300000, 'x'), 2, 300000));
  client.send(request(7, "", 3, 0));
  client.expectFile("small.bin", 4, smallData());
  EXPECT_TRUE(client.quietFor(100));
}

// Both requests leave in one send, so the second is already waiting at the server while the
// megabyte of the first goes out. It must be neither lost nor answered in between.
TEST_F(FileServerTest, RequestsOnOneConnectionAreServedInOrder)
{
  CClient client(m_iPort);
  Bytes both = fileRequest("big.bin", 1);
  Bytes second = fileRequest("small.bin", 2);
  both.insert(both.end(), second.begin(), second.end());
  client.send(both);
  client.expectReply(1, bigData());
  client.expectReply(2, smallData());
}

TEST_F(FileServerTest, ConnectionsAreServedSideBySide)
{
  CClient first(m_iPort);
  CClient second(m_iPort);
  first.send(fileRequest("big.bin", 1));
  second.send(fileRequest("big.bin", 2));
  // The second client is read to the end while the first leaves its data unread, so a transfer
  // that cannot proceed must not hold up the other.
  second.expectReply(2, bigData());
  first.expectReply(1, bigData());
}

TEST_F(FileServerTest, APartialRequestHoldsNoOtherClient)
{
  CClient stalled(m_iPort);
  Bytes whole = fileRequest("small.bin", 1);
  // Ten bytes end inside the 16-byte header, and the twenty sent below end after four of the nine
  // bytes of the name, so both states of waiting are covered. The rest must follow within the 5 s
  // allowed for a request.
  stalled.send(Bytes(whole.begin(), whole.begin() + 10));
  CClient nameMissing(m_iPort);
  nameMissing.send(Bytes(whole.begin(), whole.begin() + 20));

  CClient other(m_iPort);
  other.expectFile("small.bin", 2, smallData());

  stalled.send(Bytes(whole.begin() + 10, whole.end()));
  stalled.expectReply(1, smallData());
  nameMissing.send(Bytes(whole.begin() + 20, whole.end()));
  nameMissing.expectReply(1, smallData());
}

// The end of the inner scope closes both sockets, one after half a header and one during a
// transfer. Reading the reply header first makes sure that the transfer has really begun.
TEST_F(FileServerTest, ClientsLeavingMidRequestOrMidTransferAreDropped)
{
  {
    CClient halfHeader(m_iPort);
    halfHeader.send(Bytes(8, 1));
    CClient leavesDuringTransfer(m_iPort);
    leavesDuringTransfer.send(fileRequest("big.bin", 1));
    EXPECT_EQ(leavesDuringTransfer.receive(16), replyHeader(BIG_SIZE, 1, 1));
  }
  CClient next(m_iPort);
  next.expectFile("small.bin", 2, smallData());
}

TEST_F(FileServerTest, StopReturnsPromptlyAndTheSamePortListensAgain)
{
  CClient idle(m_iPort);
  idle.expectFile("small.bin", 1, smallData());
  EXPECT_TRUE(m_Server.start(m_iPort)); // already running

  // The idle client stays connected throughout, so this also shows that stop does not wait for
  // clients to leave.
  auto begin = std::chrono::steady_clock::now();
  m_Server.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
  EXPECT_FALSE(m_Server.isRunning());
  EXPECT_FALSE(CClient(m_iPort).connected());

  ASSERT_TRUE(m_Server.start(m_iPort));
  EXPECT_EQ(m_Server.getPort(), m_iPort);
  CClient fresh(m_iPort);
  fresh.expectFile("small.bin", 2, smallData());
  // A connection of before the stop is served again after the restart.
  idle.expectFile("sub/Nested.txt", 3, "nested file");
}

// A failed start leaves the object stopped with port 0, and the same object can then be started on
// another port.
TEST_F(FileServerTest, StartFailsWhenThePortIsTaken)
{
  nr_FileServer second(ms_Folder.string());
  EXPECT_FALSE(second.start(m_iPort));
  EXPECT_FALSE(second.isRunning());
  EXPECT_EQ(second.getPort(), 0);
  ASSERT_TRUE(second.start(0));
  CClient client(second.getPort());
  client.expectFile("small.bin", 1, smallData());
}

TEST_F(FileServerTest, DestroyingAServerWithOpenTransfersClosesThem)
{
  auto server = std::make_unique<nr_FileServer>(ms_Folder.string());
  ASSERT_TRUE(server->start(0));
  CClient client(server->getPort());
  client.send(fileRequest("big.bin", 1));
  EXPECT_EQ(client.receive(16), replyHeader(BIG_SIZE, 1, 1));
  // The reply header has arrived, so the server is destroyed with the transfer begun. How much of
  // the body still comes depends on the socket buffers, so that result is ignored, and only the
  // close after it is checked.
  server.reset();
  client.receive(BIG_SIZE);
  EXPECT_TRUE(client.closedByPeer());
}

TEST_F(FileServerTest, ServesItsOwnFolderWhateverTheWorkingFolder)
{
  ASSERT_EQ(fs::current_path(), ms_Elsewhere);
  CClient client(m_iPort);
  // The file exists in the working folder, so a server that resolved names from there would
  // deliver it.
  client.expectRefused(fileRequest("outside.bin", 1), 1);
  client.expectFile("small.bin", 2, smallData());
}

// What counts is where a link ends: three of these lead out of the folder and two stay inside.
// ROOTLINK in capitals covers the search that ignores case, which must not get round the check.
TEST_F(FileServerTest, LinksOutOfTheDataFolderAreRefusedLinksInsideServed)
{
  std::error_code ignored;
  fs::create_directory_symlink("/", ms_Folder / "rootlink", ignored);
  fs::create_symlink(ms_Elsewhere / "outside.bin", ms_Folder / "outlink.bin", ignored);
  fs::create_directory_symlink(ms_Elsewhere, ms_Folder / "outdir", ignored);
  fs::create_directory_symlink(ms_Folder / "sub", ms_Folder / "alias", ignored);
  fs::create_symlink("small.bin", ms_Folder / "samefile.bin", ignored);

  CClient client(m_iPort);
  std::uint32_t id = 1;
  for (const char* name : {"rootlink/etc/passwd", "ROOTLINK/etc/hostname", "outlink.bin", "outdir/outside.bin"})
  {
    SCOPED_TRACE(name);
    client.expectRefused(fileRequest(name, id), id);
    ++id;
  }
  client.expectFile("alias/Nested.txt", id++, "nested file");
  client.expectFile("samefile.bin", id++, smallData());
  // fs::remove deletes the link itself and leaves the file or folder it points to alone.
  for (const char* link : {"rootlink", "outlink.bin", "outdir", "alias", "samefile.bin"})
    fs::remove(ms_Folder / link, ignored);
}

// Secrets are refused by the file a name reaches, not by the name: links of other names to a
// description or a settings file, and hard links too, get the error reply; the file the server
// was told of is refused under its own neutral name as well.
TEST_F(FileServerTest, FilesOfSecretsAreRefusedWhateverNameOrLinkReachesThem)
{
  writeFile(ms_Folder / "master.cfg", "\\iservice\\body_key = \"5A3C9621\"\n");
  writeFile(ms_Folder / "described.conf", "login = \"admin\"\n");
  std::error_code ignored;
  fs::create_symlink("server.sds", ms_Folder / "inside.txt", ignored);
  fs::create_symlink("master.cfg", ms_Folder / "keys.txt", ignored);
  // A relative target is resolved from the folder of the link, so this one ends at startup.cfg in
  // the data folder.
  fs::create_symlink("../startup.cfg", ms_Folder / "sub" / "settings.txt", ignored);
  fs::create_symlink("other.SDS", ms_Folder / "sub" / "other.txt", ignored);
  // A hard link has no target path to follow, so the server can only recognise the file itself.
  // The twin of small.bin further down shows that having a second name is not a reason to refuse.
  fs::create_hard_link(ms_Folder / "server.sds", ms_Folder / "hard.txt", ignored);
  fs::create_hard_link(ms_Folder / "master.cfg", ms_Folder / "sub" / "hardkeys.bin", ignored);
  fs::create_hard_link(ms_Folder / "described.conf", ms_Folder / "copy.bin", ignored);
  fs::create_hard_link(ms_Folder / "small.bin", ms_Folder / "twin.bin", ignored);
  fs::create_symlink("described.conf", ms_Folder / "conf.txt", ignored);

  nr_FileServer server(ms_Folder.string(), {(ms_Folder / "described.conf").string()});
  ASSERT_TRUE(server.start(0));
  CClient client(server.getPort());
  std::uint32_t id = 1;
  for (const char* name : {"master.cfg", "Master.CFG", "server.sds", "startup.cfg", "inside.txt", "keys.txt",
                           "sub/settings.txt", "sub/other.txt", "hard.txt", "sub/hardkeys.bin", "described.conf",
                           "copy.bin", "conf.txt"})
  {
    SCOPED_TRACE(name);
    client.expectRefused(fileRequest(name, id), id);
    ++id;
  }
  // Other files, a second name of one among them, are served as before.
  client.expectFile("twin.bin", id++, smallData());
  client.expectFile("sub/Nested.txt", id++, "nested file");
  // Without being told of it, the neutral name is just a file.
  CClient plain(m_iPort);
  plain.expectFile("described.conf", id++, "login = \"admin\"\n");
  for (const char* link : {"master.cfg", "described.conf", "inside.txt", "keys.txt", "sub/settings.txt",
                           "sub/other.txt", "hard.txt", "sub/hardkeys.bin", "copy.bin", "twin.bin", "conf.txt"})
    fs::remove(ms_Folder / link, ignored);
}

TEST_F(FileServerTest, OneAddressHoldsAFewConnectionsOthersAreStillServed)
{
  std::vector<std::unique_ptr<CClient>> held;
  for (std::size_t i = 0; i < nr_FileServer::MAX_CONNECTIONS_PER_ADDRESS; ++i)
  {
    held.push_back(std::make_unique<CClient>(m_iPort, "127.0.0.2"));
    ASSERT_TRUE(held.back()->connected());
  }
  held.front()->expectFile("small.bin", 1, smallData()); // all of them are taken
  CClient refused(m_iPort, "127.0.0.2");
  EXPECT_TRUE(refused.closedByPeer());

  CClient other(m_iPort);
  other.expectFile("small.bin", 2, smallData());

  // A place freed is a place taken again.
  held.pop_back();
  // The server notices the closed connection only some time later, so the place is tried up to 50
  // times with 20 ms between. An attempt turned away gives a short receive, which does not equal
  // the header.
  bool served = false;
  for (int attempt = 0; attempt < 50 && !served; ++attempt)
  {
    CClient again(m_iPort, "127.0.0.2");
    again.send(fileRequest("empty.bin", 3));
    served = again.receive(16) == replyHeader(0, 3, 1);
    if (!served)
      Sleep(20);
  }
  EXPECT_TRUE(served);
}

// Deadlines: a request must arrive whole within 5 s of its first byte, and a connection that
// moves nothing for 30 s is closed; a client that keeps fetching is kept.
TEST_F(FileServerTest, StalledConnectionsAreClosedActiveOnesKept)
{
  CClient idle(m_iPort);
  CClient partial(m_iPort);
  CClient trickle(m_iPort);
  CClient active(m_iPort);
  // The request has 116 bytes, and at one byte every 250 ms the trickle would need about 29 s. It
  // therefore runs into the 5 s limit although it keeps sending: the time counts from the first
  // byte and new bytes do not extend it.
  Bytes whole = fileRequest(std::string(100, 'a'), 1);
  partial.send(Bytes(whole.begin(), whole.begin() + 10));
  auto begin = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::steady_clock::now() - begin; };
  std::size_t sent = 0;
  bool partialClosed = false;
  bool trickleClosed = false;
  while (elapsed() < std::chrono::seconds(8) && !(partialClosed && trickleClosed))
  {
    if (!trickleClosed && sent < whole.size())
      trickle.send(Bytes(1, whole[sent++]));
    Sleep(250);
    partialClosed = partialClosed || partial.closedYet();
    trickleClosed = trickleClosed || trickle.closedYet();
  }
  EXPECT_TRUE(partialClosed);
  EXPECT_TRUE(trickleClosed);
  // The first byte of the trickle goes out after begin, so a shorter time would mean it was cut
  // off early. The idle client has sent nothing and so has no request to finish; only the longer
  // limit applies to it.
  EXPECT_GE(elapsed(), std::chrono::milliseconds(nr_FileServer::PARTIAL_TIMEOUT_MS));
  EXPECT_FALSE(idle.closedYet());

  std::uint32_t id = 10;
  // Allows 3 s beyond the idle limit, while a request about every half second keeps the active
  // client within its own.
  while (elapsed() < std::chrono::milliseconds(nr_FileServer::IDLE_TIMEOUT_MS + 3000) && !idle.closedYet())
  {
    active.expectFile("empty.bin", id++, "");
    Sleep(500);
  }
  EXPECT_TRUE(idle.closedYet());
  EXPECT_GE(elapsed(), std::chrono::milliseconds(nr_FileServer::IDLE_TIMEOUT_MS));
  active.expectFile("small.bin", id, smallData());
}

} // namespace

TEST_F(FileServerTest, AFloodOfRefusedNamesWritesALineASecond)
{
  std::mutex lock;
  std::vector<std::string> lines;
  nr_FileServer server(ms_Folder.string());
  // The server works while the test sits in receive, so the list needs the lock. Both are declared
  // before the server and thus outlive it, which the captured references require.
  server.setRefusalSink([&](const std::string& line) {
    std::lock_guard<std::mutex> hold(lock);
    lines.push_back(line);
  });
  ASSERT_TRUE(server.start(0));
  const auto began = std::chrono::steady_clock::now();
  CClient client(server.getPort());
  constexpr std::uint32_t REQUESTS = 5000;
  Bytes burst;
  for (std::uint32_t id = 1; id <= REQUESTS; ++id)
  {
    const Bytes one = fileRequest("startup.cfg", id);
    burst.insert(burst.end(), one.begin(), one.end());
  }
  // 5000 requests of 27 bytes go out before a single reply is read. Each one must still be
  // answered, for only the log lines are limited.
  client.send(burst);
  for (std::uint32_t id = 1; id <= REQUESTS; ++id)
    ASSERT_EQ(client.receive(16), replyHeader(0, id, 2)) << id;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // Locals are destroyed in reverse order, so this lock is released before the server's destructor
  // runs and a last line cannot wait on it.
  std::lock_guard<std::mutex> hold(lock);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "[worker] error: refused filename \"startup.cfg\"");
  // One line may come at once and then one for each second: after 0.4 s a single line is allowed,
  // after 2.5 s three.
  EXPECT_LE(double(lines.size()), 1.0 + seconds);
  for (std::size_t i = 1; i < lines.size(); ++i)
    EXPECT_NE(lines[i].find(" more held back)"), std::string::npos) << lines[i];
}
