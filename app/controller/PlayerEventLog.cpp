/*
 * Turns the simulation's system notices into log lines with the client's number and, for kicks, a
 * reason. Names are tied to clients by notePlayer beforehand; reasons come either from earlier
 * notices about the same name or from kicks the operator asked for. The lookups use the raw name,
 * and only the printed text is made printable.
 */
#include "app/controller/PlayerEventLog.h"

#include "base/PrintableText.h"

#include <cstdio>

namespace
{
// A name as it may be shown in a log line.
std::string printable(const std::string& name)
{
  return SimulationSystem::printableText(name, 127);
}

// "key;first;rest" -> key and first argument.
void splitNotice(const std::string& notice, std::string& key, std::string& name)
{
  const std::size_t first = notice.find(';');
  key = notice.substr(0, first);
  if (first == std::string::npos)
    return;
  // "sysPilotKicked;Ann;5" gives the name "Ann"; without a second semicolon the name runs to the
  // end.
  const std::size_t second = notice.find(';', first + 1);
  name = notice.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

struct SReasonNotice
{
  const char* m_sKey;
  const char* m_sReason;
};
constexpr SReasonNotice REASON_NOTICES[] = {{"sysIdlePlayerWarning", "idle"},
                                            {"sysPlayerPingLimitKick", "ping limit"},
                                            {"sysPilotBanned", "banned"}};
} // namespace

void CPlayerEventLog::notePlayer(const std::string& name, std::int32_t clientId)
{
  // Only the low 10 bits are the client's index: 1029 is stored as 5. noteConsoleKick masks the
  // same way, so the two agree.
  m_ClientByName[name] = clientId & 0x3FF;
}

void CPlayerEventLog::noteConsoleKick(std::int32_t clientId)
{
  m_ConsoleKicks[clientId & 0x3FF] = true;
}

std::int32_t CPlayerEventLog::clientOf(const std::string& name) const
{
  auto found = m_ClientByName.find(name);
  // An unknown name gives -1, which no masked index can equal, so it never matches a console kick.
  return found == m_ClientByName.end() ? -1 : found->second;
}

std::string CPlayerEventLog::lineFor(const std::string& notice)
{
  std::string key, name;
  splitNotice(notice, key, name);
  // The reason arrives in a notice before the kick itself, so it is kept by name until then.
  for (const SReasonNotice& reason : REASON_NOTICES)
    if (key == reason.m_sKey)
      m_KickReason[name] = reason.m_sReason;
  const std::int32_t client = clientOf(name);
  char line[320];
  if (key == "sysPilotConnected")
  {
    // A joining player starts afresh; a warning from an earlier stay must not explain a later
    // kick.
    m_KickReason.erase(name);
    std::snprintf(line, sizeof(line), "... Player \"%s\" (CID #%i) joined", printable(name).c_str(), client);
  }
  else if (key == "sysPilotExit")
    std::snprintf(line, sizeof(line), "... Player \"%s\" (CID #%i) left", printable(name).c_str(), client);
  else if (key == "sysPilotKicked")
  {
    std::string reason = "server rules";
    // erase both tests and uses up the mark, so one console request explains one kick. It takes
    // precedence over a noted reason.
    if (m_ConsoleKicks.erase(client))
      reason = "console";
    else if (auto found = m_KickReason.find(name); found != m_KickReason.end())
      reason = found->second;
    std::snprintf(line, sizeof(line), "... Player \"%s\" (CID #%i) kicked: %s", printable(name).c_str(), client,
                  reason.c_str());
  }
  else
    return std::string();
  return line;
}
