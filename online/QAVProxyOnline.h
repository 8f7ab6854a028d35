#pragma once
// A proxy on one host of the web front end, over its own HTTP or HTTPS client.
#include "online/HostProbe.h"
#include "online/BaseQavProxy.h"

#include <memory>

namespace NetConsoleSpace
{

class CQAVProxyOnline : public CBaseQavProxy
{
public:
  // An empty port becomes "443" with https, "80" without.
  CQAVProxyOnline(const std::string& host, const std::string& name, const std::string& port, bool https);
  ~CQAVProxyOnline() override;

  bool open(bool tryPing, bool tryWebPort, bool check) override;
  void close() override;
  bool sendRequest(const std::string& action, const std::string& body, std::string& reply,
                   const std::string& logPath) override;
  // At most MAX_PROXIES entries; at most MAX_WRONG_SHOWN bad lines are printed, each cut short.
  static constexpr int MAX_PROXIES = 64;
  static constexpr int MAX_WRONG_SHOWN = 5;
  int updateProxyList() override;
  const std::vector<CBaseQavProxy*>& getProxyList() override { return m_vList; }
  int ping() override;
  int checkWebPort() override;
  std::string getName() const override { return m_sName; }
  std::string getHostName() const override { return m_sHost; }
  std::string getPort() const override { return m_sPort; }
  std::uint32_t getAddress() const override { return m_uAddress; }
  bool requestFailed() override;

private:
  void clearList();
  bool failRequest(const std::string& action, const SUVarValues& body, const std::string& logPath);

  std::uint32_t m_uAddress;
  std::string m_sHost;
  std::string m_sName;
  std::vector<CBaseQavProxy*> m_vList;
  std::unique_ptr<InetService::CWebServiceClient> m_pClient;
  InetService::CHostPinger m_Pinger;
  bool m_bHttps;
  std::string m_sPort;
};

} // namespace NetConsoleSpace
