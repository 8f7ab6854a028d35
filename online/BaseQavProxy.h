#pragma once
// The interface through which the online-services thread sends one web-service action, and the
// context shared by the proxies of one chooser.
#include "interfaces/common/MemStream.h"
#include "interfaces/common/UVarValues.h"
#include "online/WebServiceClient.h"

#include <string>
#include <vector>

namespace NetConsoleSpace
{

struct SProxyContext
{
  std::string userFolder;       // under "FlightLogs/", set by the offline login
  CMemStream heldLog;           // statistics held between uploads, or the offline mission's log
  SUVarValuesTable campaigns;   // the offline campaign list (`path`, `mission`, `state`)
  InetService::SWebClientSettings client; // scheme, authorities and body key of every online proxy
  std::string replyKey;         // key text of the login and personage answers
};

class CBaseQavProxy
{
public:
  virtual ~CBaseQavProxy() = default;

  virtual bool open(bool tryPing, bool tryWebPort, bool check) = 0;
  virtual void close() = 0;
  virtual bool sendRequest(const std::string& action, const std::string& body, std::string& reply,
                           const std::string& logPath) = 0;
  virtual int updateProxyList() = 0;
  virtual const std::vector<CBaseQavProxy*>& getProxyList() = 0;
  virtual int ping() = 0;
  virtual int checkWebPort() = 0;
  virtual std::string getName() const = 0;
  virtual std::string getHostName() const = 0;
  virtual std::string getPort() const = 0;
  virtual std::uint32_t getAddress() const = 0;
  virtual bool requestFailed() = 0;

  SProxyContext* context() const { return m_pContext; }
  void setContext(SProxyContext* context) { m_pContext = context; }

protected:
  SProxyContext* m_pContext = nullptr;
};

// Kind 0 or 2 an online proxy, 1 the offline proxy, anything else none. The caller owns it.
CBaseQavProxy* createProxy(int kind, const std::string& host, const std::string& name, const std::string& port,
                           bool https);
bool isCareerAction(const std::string& action);
std::vector<std::string> splitText(const std::string& text, char separator);
// The answer decoded with the reply key, or a record of STATUS 10030 when it does not decode.
void decodeReplyText(std::string& reply, const std::string& replyKey);
// Appends the part's file to the held log (after discarding it for part 0).
void holdLogPart(SProxyContext& context, const std::string& path, int logPartId);
bool writeHeldLog(const SProxyContext& context, const std::string& path);
std::string statusRecord(int status);

// Local status codes that proxies answer with.
constexpr int PROXY_STATUS_UNKNOWN_ACTION = 10000;
constexpr int PROXY_STATUS_UNDECODABLE = 10030;
constexpr int PROXY_STATUS_PARSER_NOT_STARTED = 10031;
constexpr int PROXY_STATUS_PARSER_NO_RESULT = 10032;

} // namespace NetConsoleSpace
