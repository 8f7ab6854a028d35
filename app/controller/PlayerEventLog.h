#pragma once
// The operator's lines about game clients: the simulation tells the players of joins, leaves and
// kicks by system notices that name the player; the log also wants the client's index and, for a
// kick, why.
#include <cstdint>
#include <map>
#include <string>

class CPlayerEventLog
{
public:
  // A player the server knows by name, from its player list.
  void notePlayer(const std::string& name, std::int32_t clientId);
  // A kick the operator asked for.
  void noteConsoleKick(std::int32_t clientId);
  // The log line for a system notice ("sysPilotConnected;name" ...); empty for other notices.
  std::string lineFor(const std::string& notice);

private:
  std::int32_t clientOf(const std::string& name) const;

  std::map<std::string, std::int32_t> m_ClientByName;
  // Name -> the reason the last notice about the player gives for a coming kick.
  std::map<std::string, std::string> m_KickReason;
  std::map<std::int32_t, bool> m_ConsoleKicks;
};
