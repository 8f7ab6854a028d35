// The mission log's parts as the owner cuts them: when a part starts and its name, the report
// that comes back for each part, its system messages for the players, and its text relayed to
// the clients in chunks of message 48.
#include "mission/GameMission.h"

#include "interfaces/common/UVarValues.h"
#include "mission/MissionHost.h"
#include "mission/MissionRecords.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace SimulationSystem
{
using namespace MissionRecords;

namespace
{
constexpr std::int32_t GMM_LOG_CHUNK = 48;
constexpr std::size_t TAG_LIMIT = 32;

std::string makeReportBase()
{
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::snprintf(name, sizeof(name), "missionReport(%d-%02d-%02d_%02d-%02d-%02d)", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return name;
}

// A message's tag: its text up to the first ';', looked for within its first 32 characters.
std::string messageTag(const std::string& text)
{
  const std::string head = text.substr(0, TAG_LIMIT);
  return head.substr(0, head.find(';'));
}
} // namespace

void CGameMission::requestLogPart(bool force, bool final)
{
  if (final)
    m_bLogPartFinal = 1;
  if (!force && (m_uSteps - m_uLastPartCut) % LOG_PART_PERIOD != 0)
    return;
  m_bLogPartRequested = 1;
  if (m_uLogPartCountdown == 0)
    m_uLogPartCountdown = LOG_PART_COUNTDOWN;
}

void CGameMission::updateLogParts()
{
  if (!m_bLogPartRequested)
    return;
  if (!m_LogParts.empty())
  {
    const SLogPartRecord& last = m_LogParts.back();
    // A final part ends the cutting; an unanswered part holds the next one back a while.
    if (last.m_bFinal || (last.m_sText.empty() && m_uSteps - m_uLastPartCut < LOG_PART_WAIT))
      return;
  }
  if (m_uLogPartCountdown > 0 && --m_uLogPartCountdown > 0)
    return;
  cutLogPart();
}

void CGameMission::cutLogPart()
{
  m_uLastPartCut = m_uSteps;
  SLogPartRecord part;
  part.m_bFinal = m_bLogPartFinal;
  m_LogParts.push_back(part);
  if (m_sReportBase.empty())
    m_sReportBase = makeReportBase();
  const std::int32_t index = std::int32_t(m_LogParts.size() - 1);
  const std::string name = m_sReportBase + "[" + std::to_string(index) + "]";
  if (m_pHost)
    m_pHost->startLogPart(index, name.c_str(), part.m_bFinal != 0);
  m_bLogPartRequested = 0;
}

void CGameMission::relayServerMessages()
{
  if (!m_pHost)
    return;
  for (std::size_t index = 0; index < m_LogParts.size(); ++index)
  {
    SLogPartRecord& part = m_LogParts[index];
    if (!part.m_sText.empty())
      continue;
    part.m_sText = m_pHost->getLogPartText(std::int32_t(index));
    if (part.m_sText.empty())
      continue;
    part.m_iFinalChunk = std::int32_t(part.m_sText.size() / LOG_CHUNK + 1);
    const SUVarValuesTable messages(SUVarValues(part.m_sText).getText("serverMessagesList"));
    const bool killNotices = m_pWorld && m_pWorld->getKillNotification();
    for (const SUVarValues& entry : messages.rows())
    {
      const std::string text = entry.getText("message");
      if (messageTag(text) != "sysKill" || killNotices)
        m_pHost->postSystemChat(text.c_str(), "master");
    }
  }
}

void CGameMission::sendLogPartChunks()
{
  if (m_LogParts.empty() || m_uSteps % 3 != 0)
    return;
  auto unsent = [](const SLogPartRecord& part) {
    return !part.m_sText.empty() && part.m_iChunk != part.m_iFinalChunk;
  };
  // A part under way first, then the newest one not sent whole.
  auto chosen = std::find_if(m_LogParts.begin(), m_LogParts.end(),
                             [&](const SLogPartRecord& part) { return unsent(part) && part.m_iChunk != 0; });
  if (chosen == m_LogParts.end())
  {
    auto newest = std::find_if(m_LogParts.rbegin(), m_LogParts.rend(), unsent);
    if (newest == m_LogParts.rend())
      return;
    chosen = std::prev(newest.base());
  }
  SLogPartRecord& part = *chosen;
  const std::size_t from = std::min(part.m_sText.size(), std::size_t(part.m_iChunk) * LOG_CHUNK);
  const std::size_t length = std::min(LOG_CHUNK, part.m_sText.size() - from);
  const bool last = part.m_iChunk + 1 == part.m_iFinalChunk;
  const std::int32_t head[3] = {std::int32_t(last ? part.m_sText.size() : length), part.m_iChunk + 1,
                                part.m_iFinalChunk};
  std::vector<std::uint8_t> payload(sizeof(head) + length);
  std::memcpy(payload.data(), head, sizeof(head));
  std::memcpy(payload.data() + sizeof(head), part.m_sText.data() + from, length);
  SMessageHolder holder{makeMessage(GMM_LOG_CHUNK, std::int32_t(chosen - m_LogParts.begin()), part.m_bFinal,
                                    payload.data(), std::int32_t(payload.size()))};
  sendMissionMessage(-1, holder.m_Message);
  ++part.m_iChunk;
}
} // namespace SimulationSystem
