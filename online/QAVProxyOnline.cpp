/*
 * Talks to one web host through its own client and keeps the proxies that host names. open creates
 * the client that sendRequest and updateProxyList need, and close drops it, while the list lasts
 * until it is refreshed or the proxy is destroyed. A request succeeds only with an answer and a
 * 2xx status. When sending statistics fails, the log part is held in the shared context, and a
 * later statistics request sends the held parts along with its own.
 */
#include "online/QAVProxyOnline.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace NetConsoleSpace
{
namespace
{

// The reply comes from the network: a bad line is shown short, its binary bytes as \xHH.
std::string excerpt(const std::string& line)
{
  constexpr std::size_t SHOWN = 80;
  std::string text;
  for (std::size_t i = 0; i < line.size() && i < SHOWN; ++i)
  {
    // Without the unsigned type, a byte such as 0xE9 could become negative and print as more than
    // two digits.
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c >= 0x7F)
    {
      // Backslash, x, two digits and the closing zero fill the five bytes exactly.
      char escaped[5];
      std::snprintf(escaped, sizeof(escaped), "\\x%02X", unsigned(c));
      text += escaped;
    }
    else
      text += char(c);
  }
  if (line.size() > SHOWN)
    text += "...";
  return text;
}

void removeLogFile(const SUVarValues& body, const std::string& logPath)
{
  std::error_code ignored;
  if (body.getInt("keepLog") == 0 && !logPath.empty())
    std::filesystem::remove(logPath, ignored);
}

} // namespace

// m_Pinger is built from m_uAddress, so the address must stay declared before it in the class:
// members are initialised in declaration order.
CQAVProxyOnline::CQAVProxyOnline(const std::string& host, const std::string& name, const std::string& port,
                                 bool https)
  : m_uAddress(InetService::resolveHostAddress(host))
  , m_sHost(host)
  , m_sName(name)
  , m_Pinger(m_uAddress)
  , m_bHttps(https)
  , m_sPort(port.empty() ? (https ? "443" : "80") : port)
{
  m_Pinger.setCount(3);
}

CQAVProxyOnline::~CQAVProxyOnline()
{
  close();
  clearList();
}

// Pointers taken earlier from getProxyList become invalid here.
void CQAVProxyOnline::clearList()
{
  for (CBaseQavProxy* proxy : m_vList)
    delete proxy;
  m_vList.clear();
}

// An existing client is kept, so the flags and the context's settings take effect only on the
// first open after construction or close.
bool CQAVProxyOnline::open(bool tryPing, bool tryWebPort, bool check)
{
  if (!m_pClient)
  {
    InetService::SWebClientSettings settings = m_pContext ? m_pContext->client : InetService::SWebClientSettings();
    settings.m_bTryPing = tryPing;
    settings.m_bTryWebPort = tryWebPort;
    m_pClient = std::make_unique<InetService::CWebServiceClient>(settings, check, m_sHost, m_sPort);
  }
  return m_pClient->isReady();
}

void CQAVProxyOnline::close()
{
  if (m_pClient)
    m_pClient->close();
  m_pClient.reset();
}

bool CQAVProxyOnline::sendRequest(const std::string& action, const std::string& body, std::string& reply,
                                  const std::string& logPath)
{
  if (!m_pClient || !m_pContext)
    return false;
  SUVarValues values(body);
  bool resend = !values.has("NORESEND");
  // The current part joins the held ones before the write, or the file sent would lack it. The
  // mere presence of NORESEND, whatever its value, turns this off; an offline statistic is merged
  // only if something is already held.
  if (resend && (action == "MASTER/SENDSTAT" || (action == "MASTER/SENDSTATOFFLINE" && m_pContext->heldLog.GetSize() > 0)))
  {
    holdLogPart(*m_pContext, logPath, values.getInt("logPartId"));
    writeHeldLog(*m_pContext, logPath);
    m_pContext->heldLog.Close(true);
  }
  InetService::SActionRequest request{action, body, std::nullopt};
  if (!logPath.empty())
    request.m_sMissionLogPath = logPath;
  std::unique_ptr<InetService::SActionReply> answer = m_pClient->WebServiceRequest(request);
  if (!answer)
    return failRequest(action, values, logPath);
  reply = answer->m_sText.value_or(std::string());
  if (requestFailed())
    return failRequest(action, values, logPath);
  if (action == "MASTER/LOGIN" || action == "MASTER/GETPERSONAGES")
    decodeReplyText(reply, m_pContext->replyKey);
  else if (action == "MASTER/SENDSTAT")
    removeLogFile(values, logPath);
  return true;
}

// Returns false so that callers can pass the result straight on. The part is held before
// removeLogFile, because holding it takes the path of the file about to be deleted.
bool CQAVProxyOnline::failRequest(const std::string& action, const SUVarValues& body, const std::string& logPath)
{
  if (action == "MASTER/SENDSTAT")
  {
    if (!body.has("NORESEND"))
      holdLogPart(*m_pContext, logPath, body.getInt("logPartId"));
    removeLogFile(body, logPath);
  }
  return false;
}

// Returns -1 when the request fails, which leaves the old list in place; otherwise the number of
// proxies in the new list, possibly 0.
int CQAVProxyOnline::updateProxyList()
{
  if (!m_pClient)
    return -1;
  std::unique_ptr<InetService::SActionReply> answer =
    m_pClient->WebServiceRequest({"MASTER/GETPROXYLIST", std::nullopt, std::nullopt});
  if (!answer)
    return -1;
  std::string text = answer->m_sText.value_or(std::string());
  if (requestFailed())
    return -1;
  clearList();
  // Carries over between lines: a host without its own port takes the last one named above it, or
  // this proxy's port if there was none.
  std::string port = m_sPort;
  int count = 0;
  int wrong = 0;
  int beyond = 0;
  for (const std::string& line : splitText(text, '\n'))
  {
    std::vector<std::string> fields = splitText(line, ';');
    if (fields.size() != 2)
    {
      if (wrong++ < MAX_WRONG_SHOWN)
        std::printf("ERROR: wrong format [%s]\n", excerpt(line).c_str());
      continue;
    }
    // Every host of the list is probed one by one: a long list would hold the login for ever.
    if (count == MAX_PROXIES)
    {
      ++beyond;
      continue;
    }
    // A line "web1:8080;Main" gives host "web1", port "8080" and name "Main".
    std::string host = fields[0];
    std::size_t colon = host.find(':');
    if (colon != std::string::npos)
    {
      port = host.substr(colon + 1);
      host.resize(colon);
    }
    // The scheme is the configured one on every host, whatever its port.
    auto* proxy = new CQAVProxyOnline(host, fields[1], port, m_pContext ? m_pContext->client.m_bHttps : m_bHttps);
    proxy->setContext(m_pContext);
    m_vList.push_back(proxy);
    ++count;
  }
  if (wrong > MAX_WRONG_SHOWN)
    std::printf("ERROR: %d more lines of wrong format\n", wrong - MAX_WRONG_SHOWN);
  if (beyond > 0)
    std::printf("ERROR: %d proxies past the first %d left out\n", beyond, MAX_PROXIES);
  return count;
}

int CQAVProxyOnline::ping()
{
  return m_Pinger.echoRaw() > 0 ? int(m_Pinger.averageTime()) : -1;
}

// Needs no open client, so candidates can be timed before they are opened.
int CQAVProxyOnline::checkWebPort()
{
  return InetService::CWebServiceClient::measureWebPort(m_uAddress, std::atoi(m_sPort.c_str()));
}

bool CQAVProxyOnline::requestFailed()
{
  // Without a client the code is -1 and counts as a failure.
  long code = m_pClient ? m_pClient->responseCode() : -1;
  if (code >= 200 && code <= 299)
    return false;
  std::printf("FAIL: response code = %ld\n", code);
  return true;
}

} // namespace NetConsoleSpace
