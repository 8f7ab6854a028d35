#pragma once
// The proxy that answers on the local machine: career actions through the career library, mission
// statistics through the offline log parser, and local answers to a few master actions.
#include "online/BaseQavProxy.h"

namespace NetConsoleSpace
{

class CQAVProxyOffline : public CBaseQavProxy
{
public:
  static constexpr const char* PARSER_FOLDER = "lparser";
  static constexpr const char* PARSER_PROGRAM = "TeZ.LogParser.Offline.exe";
  static constexpr const char* PARSER_RESULT = "lparser/out.result";
  static constexpr int PARSER_TIMEOUT_MS = 300000;

  ~CQAVProxyOffline() override;

  bool open(bool tryPing, bool tryWebPort, bool check) override;
  void close() override;
  bool sendRequest(const std::string& action, const std::string& body, std::string& reply,
                   const std::string& logPath) override;
  int updateProxyList() override { return 1; }
  const std::vector<CBaseQavProxy*>& getProxyList() override;
  int ping() override { return 1; }
  int checkWebPort() override { return 0; }
  std::string getName() const override { return std::string(); }
  std::string getHostName() const override { return std::string(); }
  std::string getPort() const override { return std::string(); }
  std::uint32_t getAddress() const override { return 0; }
  bool requestFailed() override { return true; }

  std::string runOfflineLogParser(const SUVarValues& body, const std::string& logPath);
  void saveFlightLog(const std::string& logPath);
  void advanceCampaign(const std::string& answer);

private:
  std::string login(const SUVarValues& body);

  std::vector<CBaseQavProxy*> m_vList;
};

} // namespace NetConsoleSpace
