/*
 * Posts web-service actions as multipart forms over one libcurl handle and turns the answers back
 * into text. The constructor can probe the host first, then builds the base URL and sets the
 * options that hold for the life of the handle; a request adds its own URL, form and headers and
 * takes the form and headers off again. The body travels scrambled and base64-encoded, and the
 * answer is undone in the reverse order. Reply, decode buffers and error text are members reused
 * from request to request, so one client must not run two requests at once.
 */
#include "online/WebServiceClient.h"

#include "online/Base64.h"
#include "online/HostProbe.h"
#include "platform/MessageBox.h"
#include "platform/WinTime.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

namespace InetService
{
namespace
{

constexpr int WEB_PORT_TIMEOUT_MS = 4000;
constexpr long REQUEST_TIMEOUT_S = 40;
constexpr long MAX_REDIRECTS = 3;
constexpr std::size_t DEFLATE_WINDOW = 1024;

// libcurl calls this for successive chunks, with the string set as CURLOPT_WRITEDATA as target.
// The limit is tested before appending, so the string never grows past MAX_REPLY_BYTES; an answer
// of exactly that size still passes.
size_t appendReply(char* data, size_t size, size_t count, void* target)
{
  auto* reply = static_cast<std::string*>(target);
  std::size_t bytes = size * count;
  if (reply->size() + bytes > MAX_REPLY_BYTES)
    return 0; // libcurl then fails the transfer
  reply->append(data, bytes);
  return bytes;
}

// The configured authority joins the system's: curl's own bundle and folder, then the file.
CURLcode trustCaFile(CURL* curl, void* sslContext, void* caFile)
{
  // Installing a store replaces the one in the context, so the system's authorities have to be
  // loaded into the new one again or only the configured file would count.
  X509_STORE* store = X509_STORE_new();
  if (!store)
    return CURLE_OUT_OF_MEMORY;
  char* bundle = nullptr;
  char* folder = nullptr;
  curl_easy_getinfo(curl, CURLINFO_CAINFO, &bundle);
  curl_easy_getinfo(curl, CURLINFO_CAPATH, &folder);
  // The system's bundle and folder are optional: a null or unreadable path is skipped and a load
  // error ignored. Only the configured file below is mandatory.
  if (bundle && ::access(bundle, R_OK) == 0)
    X509_STORE_load_file(store, bundle);
  if (folder && ::access(folder, R_OK) == 0)
    X509_STORE_load_path(store, folder);
  if (X509_STORE_load_file(store, static_cast<const char*>(caFile)) != 1)
  {
    X509_STORE_free(store);
    return CURLE_SSL_CACERT_BADFILE;
  }
  // The context takes ownership of the store here, so it is freed by hand only on the error path
  // above.
  SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslContext), store);
  return CURLE_OK;
}

void initCurlOnce()
{
  // The flag is shared by all clients: the first one runs the global setup, and others constructed
  // at the same moment wait until it is done.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// curl_mime_data copies the contents, so callers may pass temporaries. The part belongs to the
// form and is freed with it, also when a step fails.
bool addField(curl_mime* form, const char* name, const std::string& contents)
{
  curl_mimepart* part = curl_mime_addpart(form);
  return part && curl_mime_name(part, name) == CURLE_OK &&
         curl_mime_data(part, contents.data(), contents.size()) == CURLE_OK;
}

std::string deflateLevel6(const std::vector<char>& data)
{
  std::string packed;
  z_stream stream{};
  if (deflateInit(&stream, 6) != Z_OK)
    return packed;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = uInt(data.size());
  unsigned char window[DEFLATE_WINDOW];
  // The whole input is available from the start, so each pass can ask for Z_FINISH. A completely
  // filled window means more output may be pending: 2500 packed bytes come out as 1024, 1024 and
  // 452, and the 572 bytes left free end the loop.
  do
  {
    stream.next_out = window;
    stream.avail_out = sizeof(window);
    deflate(&stream, Z_FINISH);
    packed.append(reinterpret_cast<char*>(window), sizeof(window) - stream.avail_out);
  } while (stream.avail_out == 0);
  deflateEnd(&stream);
  return packed;
}

} // namespace

// XORs each group of four bytes with the key, then mixes them by sums and differences modulo 256.
// With the default key, 01 02 03 04 becomes 5B 3E 95 25 after the XOR and A6 65 C6 19 after the
// mixing.
std::vector<std::uint8_t> scrambleBody(const std::uint8_t* data, std::size_t length, const SBodyKey& key)
{
  // Rounds up to whole groups, so 5 bytes give 8; positions past the input count as zero in the
  // XOR below.
  std::vector<std::uint8_t> out((length + 3) / 4 * 4);
  for (std::size_t group = 0; group < out.size(); group += 4)
  {
    std::uint8_t x[4];
    for (std::size_t j = 0; j < 4; ++j)
      x[j] = std::uint8_t(key[j] ^ (group + j < length ? data[group + j] : 0));
    out[group + 0] = std::uint8_t(x[2] + x[3] - 20);
    out[group + 1] = std::uint8_t(x[0] + 10);
    out[group + 2] = std::uint8_t(x[0] - x[2]);
    out[group + 3] = std::uint8_t(x[1] - x[3]);
  }
  return out;
}

// Reverses scrambleBody but cannot tell padding from data, so the result keeps the padded length.
// A length of 0 succeeds with an empty result. The output must not be the vector that data points
// into, since resizing may move it.
bool unscrambleBody(const std::uint8_t* data, std::size_t length, const SBodyKey& key,
                    std::vector<std::uint8_t>& plain)
{
  if (length % 4 != 0)
    return false;
  plain.resize(length);
  for (std::size_t group = 0; group < length; group += 4)
  {
    const std::uint8_t* y = data + group;
    // The order matters: only x0 can be read from a single byte, x2 needs x0, x3 needs x2 and x1
    // needs x3. A6 65 C6 19 gives x0 = 5B, x2 = 95, x3 = 25 and x1 = 3E.
    std::uint8_t x0 = std::uint8_t(y[1] - 10);
    std::uint8_t x2 = std::uint8_t(x0 - y[2]);
    std::uint8_t x3 = std::uint8_t(y[0] - x2 + 20);
    std::uint8_t x1 = std::uint8_t(x3 + y[3]);
    const std::uint8_t x[4] = {x0, x1, x2, x3};
    for (std::size_t j = 0; j < 4; ++j)
      plain[group + j] = std::uint8_t(key[j] ^ x[j]);
  }
  return true;
}

std::string packMissionLog(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  if (!file)
  {
    MessageBox(path, "wclib: Can not open file");
    return std::string();
  }
  std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // An empty file is treated like a failed read, so the caller gets an empty string for both.
  if (data.empty() || file.bad())
  {
    std::printf("ERROR: failed to read data\n");
    return std::string();
  }
  std::string text = base64EncodeText(deflateLevel6(data));
  std::printf("%s\n", text.c_str());
  return text;
}

CWebServiceClient::CWebServiceClient(const SWebClientSettings& settings, bool check, const std::string& host,
                                     const std::string& port)
  : m_Settings(settings)
  , m_sPort(port)
{
  // Leaving here keeps m_pCurl null and m_bReady false, so WebServiceRequest returns nullptr.
  if (check && !probeHost(host))
    return;
  m_sBaseUrl = (m_Settings.m_bHttps ? "https://" : "http://") + host;
  m_sPath = PATH;
  m_bReady = initCurl();
}

CWebServiceClient::~CWebServiceClient()
{
  close();
}

// One positive sign is enough: a ping result above 0, or else a TCP connect to the web port. A
// failed ping alone does not rule the host out as long as m_bTryWebPort is set.
bool CWebServiceClient::probeHost(const std::string& host)
{
  std::uint32_t address = resolveHostAddress(host);
  if (address == 0)
  {
    std::printf("ERROR: unknown host '%s'\n", host.c_str());
    return false;
  }
  if (m_Settings.m_bTryPing && CHostPinger(address).echoRaw() > 0)
    return true;
  std::printf("WARNING: ping '%s' ignored, trying web port check\n", host.c_str());
  if (!m_Settings.m_bTryWebPort)
    return false;
  // 0 counts as success, because a fast connect can finish within the same clock tick.
  if (measureWebPort(address, std::atoi(m_sPort.c_str())) >= 0)
    return true;
  std::printf("ERROR: unable to check web port of '%s' (host is down?)\n", host.c_str());
  return false;
}

int CWebServiceClient::measureWebPort(std::uint32_t address, int port)
{
  // A non-blocking socket lets connect return at once with EINPROGRESS, so poll can bound the wait
  // instead of the system's own connect timeout.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0)
  {
    std::printf("ERROR: checkWebPort() failed to create socket.\n");
    return -1;
  }
  sockaddr_in target{};
  target.sin_family = AF_INET;
  // The address is stored as it comes, so it must already be in network byte order; only the port
  // is converted.
  target.sin_addr.s_addr = address;
  target.sin_port = htons(std::uint16_t(port));
  std::uint64_t start = GetTickCount64();
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) == 0;
  if (!connected && errno == EINPROGRESS)
  {
    pollfd wait{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof(error);
    // A refused connect also makes the socket writable: only SO_ERROR 0 is a connection.
    connected = ::poll(&wait, 1, WEB_PORT_TIMEOUT_MS) == 1 &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  ::close(fd);
  if (!connected)
  {
    std::printf("ERROR: checkWebPort() failed to connect to remote host port %d.\n", port);
    return -1;
  }
  return int(GetTickCount64() - start);
}

bool CWebServiceClient::initCurl()
{
  initCurlOnce();
  CURL* curl = curl_easy_init();
  if (!curl)
    return false;
  // Stored before any option is set, so close() frees the handle even if a later step fails.
  m_pCurl = curl;
  const char* scheme = m_Settings.m_bHttps ? "https" : "http";
  // libcurl keeps this pointer and writes to it during later calls, so the buffer has to live as
  // long as the handle.
  CURLcode code = curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_ErrorText.data());
  if (code != CURLE_OK)
  {
    std::printf("ERROR[curl]: failed to set error buffer [%d]\n", int(code));
    return false;
  }
  // Requests and redirects are held to the configured scheme, so an https client cannot be
  // redirected to plain http.
  if (curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_MAXREDIRS, MAX_REDIRECTS) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, scheme) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, scheme) != CURLE_OK)
  {
    std::printf("ERROR[curl]: failed to set follow location option [%s]\n", m_ErrorText.data());
    return false;
  }
  const char* agent = m_Settings.m_bHttps ? "Qav-ssl(libcurl)/1.0" : "Qav(libcurl)/1.0";
  if (curl_easy_setopt(curl, CURLOPT_USERAGENT, agent) != CURLE_OK)
  {
    std::printf("ERROR[curl]: failed to set user-agent [%s]\n", m_ErrorText.data());
    return false;
  }
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (!m_Settings.m_bHttps)
    return true;
  // The peer needs a valid chain and a certificate matching the host name. The callback receives a
  // raw pointer into m_sCaFile, so that string must not change while the handle is in use.
  if (curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) != CURLE_OK ||
      (!m_Settings.m_sCaFile.empty() &&
       (curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, trustCaFile) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, m_Settings.m_sCaFile.c_str()) != CURLE_OK)))
  {
    std::printf("ERROR[curl]: failed to set certificate checks [%s]\n", m_ErrorText.data());
    return false;
  }
  return true;
}

// Returns nullptr when the request could not be built or the transfer failed. An HTTP error status
// still yields a reply, so callers have to look at responseCode() as well.
std::unique_ptr<SActionReply> CWebServiceClient::WebServiceRequest(const SActionRequest& request)
{
  CURL* curl = m_pCurl;
  if (!curl || request.m_sAction.empty())
    return nullptr;
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
  if (curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendReply) != CURLE_OK)
  {
    std::printf("ERROR[curl]: failed to set writer [%s]\n", m_ErrorText.data());
    return nullptr;
  }
  if (curl_easy_setopt(curl, CURLOPT_WRITEDATA, &m_sReply) != CURLE_OK)
  {
    std::printf("ERROR[curl]: failed to set write data [%s]\n", m_ErrorText.data());
    return nullptr;
  }
  m_sReply.clear();
  std::string url = m_sBaseUrl + ":" + m_sPort + m_sPath;
  if (curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) != CURLE_OK)
  {
    std::printf("ERROR[curl]: failed to set URL [%s]\n", m_ErrorText.data());
    return nullptr;
  }

  curl_mime* form = curl_mime_init(curl);
  bool built = addField(form, "ACTIONNAME", request.m_sAction);
  if (request.m_sBody)
  {
    const auto* body = reinterpret_cast<const std::uint8_t*>(request.m_sBody->c_str());
    // The terminating zero is sent too: "abc" fills one group of 4 bytes, while "abcd" makes 5
    // bytes and is padded to 8.
    m_vDecoded = scrambleBody(body, request.m_sBody->size() + 1, m_Settings.m_BodyKey);
    built = built && addField(form, "ACTIONBODY", base64Encode(m_vDecoded.data(), m_vDecoded.size()));
  }
  // A log that cannot be read gives an empty MISSIONLOG field; the request is still sent.
  if (request.m_sMissionLogPath)
    built = built && addField(form, "MISSIONLOG", packMissionLog(*request.m_sMissionLogPath));
  // A header name without a value removes libcurl's own Expect header, so a large post does not
  // wait for a 100 Continue.
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  // Cleared so that a message from an earlier request is not printed for this failure; if it stays
  // empty, the generic text of the result code is used.
  m_ErrorText[0] = '\0';
  CURLcode result = CURLE_FAILED_INIT;
  if (built && headers)
  {
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, REQUEST_TIMEOUT_S);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, REQUEST_TIMEOUT_S);
    result = curl_easy_perform(curl);
  }
  // The handle outlives this request's form and headers.
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_mime_free(form);
  curl_slist_free_all(headers);
  if (result != CURLE_OK)
  {
    std::printf("ERROR: failed to get '%s' [%s]\n", url.c_str(),
                m_ErrorText[0] ? m_ErrorText.data() : curl_easy_strerror(result));
    m_sReply.clear();
    return nullptr;
  }
  long code = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  m_lResponseCode = code;
  std::unique_ptr<SActionReply> reply = buildReply();
  m_sReply.clear();
  return reply;
}

// m_sText stays unset when the answer is empty, does not decode or is not a multiple of 4 bytes
// long, which sets these cases apart from an answer holding an empty text.
std::unique_ptr<SActionReply> CWebServiceClient::buildReply()
{
  auto reply = std::make_unique<SActionReply>();
  if (m_sReply.empty())
    return reply;
  // Base64 never decodes to more bytes than it has characters, so the answer's size is enough
  // room; the second resize trims to the count actually decoded.
  m_vDecoded.resize(m_sReply.size());
  m_vDecoded.resize(base64Decode(m_sReply, m_vDecoded.data(), m_vDecoded.size()));
  if (m_vDecoded.empty() || !unscrambleBody(m_vDecoded.data(), m_vDecoded.size(), m_Settings.m_BodyKey, m_vPlain))
    return reply;
  // Guarantees an end for the string built below even if the answer carries no zero. The text
  // stops at the first zero, which also drops the padding.
  m_vPlain.push_back(0);
  std::string text(reinterpret_cast<const char*>(m_vPlain.data()));
  reply->m_iLength = int(text.size());
  reply->m_sText = std::move(text);
  return reply;
}

// Clearing the pointer makes a second call harmless, such as the destructor's after an explicit
// close. Settings and the last response code survive.
void CWebServiceClient::close()
{
  if (m_pCurl)
    curl_easy_cleanup(static_cast<CURL*>(m_pCurl));
  m_pCurl = nullptr;
  m_bReady = false;
  m_sBaseUrl.clear();
  m_sPath.clear();
  m_sPort.clear();
  m_sReply.clear();
  m_vDecoded.clear();
  m_vPlain.clear();
}

} // namespace InetService
