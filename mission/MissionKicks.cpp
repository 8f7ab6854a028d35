// Kicks for the ping limit, for idle players and for the ban list, and the chat lines that the
// mission makes of world events.
#include "mission/GameMission.h"

#include "interfaces/common/UVarValues.h"
#include "mission/MissionHost.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace SimulationSystem
{
namespace
{
// The kick comes at the check that would bring the strikes to this number, so a record never holds
// more than 4.
constexpr int PING_STRIKES_TO_KICK = 5;
constexpr std::int32_t OUT_CHAT_RECORD = 34;
} // namespace

bool CGameMission::addBannedId(const char* personageId)
{
  // A null id is taken as an empty one, and the text is cut to PERSONAGE_ID_LENGTH, so it need not
  // be terminated within that length.
  std::string id(personageId ? personageId : "", personageId ? strnlen(personageId, PERSONAGE_ID_LENGTH) : 0);
  if (isBannedId(id.c_str()))
    return false;
  m_RefusedPersonages.push_back(id);
  return true;
}

bool CGameMission::isBannedId(const char* personageId) const
{
  // The same cut as in addBannedId; with different limits a stored long id would no longer match
  // itself.
  const std::string id(personageId ? personageId : "", personageId ? strnlen(personageId, PERSONAGE_ID_LENGTH) : 0);
  return std::find(m_RefusedPersonages.begin(), m_RefusedPersonages.end(), id) != m_RefusedPersonages.end();
}

void CGameMission::checkPingLimit()
{
  const std::int32_t limit = m_pHost ? m_pHost->getMaxClientPing() : 0;
  // Checks run at every 75th step after step 500, so the first is at step 525. With fewer than two
  // players there is only the first record, which the loop leaves out.
  if (limit <= 0 || m_Players.size() < 2 || m_uSteps <= 500 || m_uSteps % 75 != 0)
    return;
  // Kicks are collected and carried out after the loop, so the walk over m_Players does not depend
  // on what kickClient does to that list.
  std::vector<std::int32_t> kicked;
  for (std::size_t i = 1; i < m_Players.size(); ++i)
  {
    SPlayerRecord& player = m_Players[i];
    char text[192];
    // Five checks above the limit, 300 steps from first to last, lead to the kick, and the player
    // is warned at the first. Good checks do not clear the strikes: one is taken off only at steps
    // divisible by 3000, so a ping that swings around the limit still adds up.
    if (player.m_iPing > limit)
    {
      if (player.m_uPingStrikes + 1 >= PING_STRIKES_TO_KICK)
      {
        std::snprintf(text, sizeof(text), "sysPlayerPingLimitKick;%s", player.m_sName);
        m_pHost->postSystemChat(text, "system");
        kicked.push_back(player.m_iClientId);
      }
      else if (++player.m_uPingStrikes == 1)
      {
        std::snprintf(text, sizeof(text), "sysPlayerPingLimit;%s", player.m_sName);
        m_pHost->postSystemChat(text, "system");
      }
    }
    else if (player.m_uPingStrikes > 0 && m_uSteps % 3000 == 0)
      --player.m_uPingStrikes;
  }
  for (std::int32_t clientId : kicked)
    m_pHost->kickClient(std::int16_t(clientId & 0x3FF));
}

void CGameMission::checkIdlePlayers()
{
  const std::int32_t timeout = m_pHost ? m_pHost->getIdleKickTimeout() : 0;
  // A timeout below 10 seconds switches the idle check off.
  if (timeout < 10 || !m_pWorld)
    return;
  const double now = m_pWorld->getSimTime();
  // Holds the clients with a craft in this pass only, while m_IdleSince lives on between calls.
  std::set<std::int32_t> seen;
  const CQuickVector<CPhysicsBody*>& bodies = m_pHost->getBodies();
  for (int i = 0; i < bodies.size(); ++i)
  {
    const CPhysicsBody* body = bodies[i];
    // Both bits of 9 must be set: the aircraft is one that a player flies.
    if (!body || body->getObjectType() != GOT_PLANE || (body->getInfoFlags() & 9) != 9)
      continue;
    const std::int32_t client = body->getId() & 0x3FF;
    auto entry = m_IdleSince.find(client);
    // A new aircraft starts the time again: the wreck before it does not count.
    if (entry == m_IdleSince.end() || entry->second.m_iCraft != body->getId())
      m_IdleSince[client] = SIdleEntry{now, body->getId()};
    else
    {
      // A squared speed above 1 counts as moving and starts the idle time again.
      const Vec3f velocity = body->getLocalPointVelocity(nullptr);
      if (velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z > 1.0f)
        entry->second.m_dSince = now;
    }
    // Keeps the loop below from treating this client as one without a craft. There, try_emplace
    // leaves an existing entry alone, so losing a craft does not restart the time, and the craft
    // id -1 makes the next aircraft start it afresh.
    seen.insert(client);
  }
  // A player without a craft idles from the time it was last seen moving, or from now.
  for (const SPlayerRecord& player : m_Players)
    if (const std::int32_t client = player.m_iClientId & 0x3FF; client != 0 && !seen.count(client))
      m_IdleSince.try_emplace(client, SIdleEntry{now, -1});
  std::vector<std::int32_t> kicked;
  // The iterator is advanced by hand, because erasing an entry already yields the next one.
  for (auto entry = m_IdleSince.begin(); entry != m_IdleSince.end();)
  {
    const std::int32_t client = entry->first;
    const SPlayerRecord* player = client == 0 ? nullptr : findPlayer(client);
    if (client == 0)
    {
      ++entry;
      continue;
    }
    if (!player)
    {
      // Drops the time of a player who has left, so that a later client with the same index does
      // not inherit it.
      entry = m_IdleSince.erase(entry);
      continue;
    }
    const double idle = now - entry->second.m_dSince;
    // Zero means that the time was started in this very pass.
    if (idle != 0.0)
    {
      const double remaining = double(timeout) - idle;
      // Warns in the seconds where 30, 20 or 10 whole seconds remain: a timeout of 60 after 39.5
      // idle seconds leaves 20.5, which gives 20. No warning is remembered, so each call within
      // such a second posts one.
      if (remaining < 31.0 && std::int64_t(std::floor(remaining)) % 10 == 0 && std::trunc(remaining) > 0)
      {
        char text[192];
        std::snprintf(text, sizeof(text), "sysIdlePlayerWarning;%s;%i", player->m_sName, int(std::trunc(remaining)));
        m_pHost->postSystemChat(text, "system");
      }
      if (idle >= double(timeout))
        kicked.push_back(client);
    }
    ++entry;
  }
  for (std::int32_t client : kicked)
    m_pHost->kickClient(std::int16_t(client));
}

void CGameMission::checkBanList()
{
  if (!m_pHost || m_RefusedPersonages.empty())
    return;
  std::vector<std::int32_t> kicked;
  // Index 0 is this server itself, which kickClient must not be given.
  for (const SPlayerRecord& player : m_Players)
    if ((player.m_iClientId & 0x3FF) != 0 && isBannedId(player.m_sPersonageId))
      kicked.push_back(player.m_iClientId & 0x3FF);
  for (std::int32_t client : kicked)
    m_pHost->kickClient(std::int16_t(client));
}

void CGameMission::postTechChat(const char* prefix, const CGameObject* object)
{
  if (!m_pHost)
    return;
  const SPlayerRecord* player = object ? findPlayer(object->getId() & 0x3FF) : nullptr;
  char text[512];
  std::snprintf(text, sizeof(text), "%s: %s (%s)", prefix ? prefix : "", player ? player->m_sName : "???",
                object ? object->getName() : "");
  m_pHost->postSystemChat(text, "chat");
}

void CGameMission::showPhraseText(const SRadioSpeakerInfo& speaker, const char* text)
{
  if (!text || !*text || !m_pWorld || !m_pWorld->getOutQueue())
    return;
  SUVarValues record;
  const SPlayerRecord* player = nullptr;
  // Compares full ids, not just the net index. Without a match the name comes from the speaker
  // record, read no further than its array.
  for (const SPlayerRecord& candidate : m_Players)
    if (candidate.m_iClientId == speaker.m_iID)
      player = &candidate;
  record.set("playerName", player ? player->m_sName : std::string(speaker.m_szName, strnlen(speaker.m_szName, sizeof(speaker.m_szName))));
  record.set("playerObject", int(speaker.m_iID));
  record.set("chatString", text);
  // Takes the low byte as a signed number, so 255 becomes -1.
  record.set("playerSide", int(std::int8_t(speaker.m_iCoalition & 0xFF)));
  record.set("recipients", 0);
  record.set("room", 0);
  record.set("target", -1);
  record.set("type", "radio");
  const std::string line = record.getString();
  // The size leaves out the terminating zero, so the reader has to go by the length.
  m_pWorld->getOutQueue()->PostOutMessage(OUT_CHAT_RECORD, line.data(), std::int32_t(line.size()));
}
} // namespace SimulationSystem
