/*
 * Filters mission events, announces the objects they name and writes the queue out part by part.
 * acceptEvent may queue announcements through registerObject before the event itself is queued, so
 * an object's line stands ahead of the line that uses it. Cutting a part tries the held parts
 * first and the live queue last. Announcements and relevance counts outlive a cut; they go through
 * clearQueues, forgetObject or, for a stale announcement, isAnnounced.
 */
#include "recording/MLogger.h"

#include "recording/MissionLogHost.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// Copies at most MAX_LOGGED_TEXT characters of text into a 128-byte field.
void copyLogged(char (&field)[128], const std::string& text)
{
  // The limit of 127 leaves the last byte for the terminator; longer text is cut there.
  std::size_t length = std::min(text.size(), CMLogger::MAX_LOGGED_TEXT);
  std::memcpy(field, text.data(), length);
  field[length] = 0;
}
} // namespace

CMLogger::CMLogger(IMissionLogHost* host) : m_pHost(host)
{
  m_Queue.reserve(QUEUE_RESERVE);
}

CMLogger::~CMLogger()
{
  // Inside a destructor the call reaches this class's own clearQueues, since the derived part is
  // already gone.
  clearQueues();
  if (m_pFile)
    std::fclose(m_pFile);
}

void CMLogger::clearQueues()
{
  m_Queue.clear();
  m_Announced.clear();
  m_RelevantIds.clear();
}

void CMLogger::forgetObject(std::int32_t id)
{
  m_Announced.erase(id);
  auto relevant = m_RelevantIds.find(id);
  // Relevance is counted: an id added twice stays relevant after the first forgetObject and loses
  // it at the second.
  if (relevant != m_RelevantIds.end() && --relevant->second <= 0)
    m_RelevantIds.erase(relevant);
}

void CMLogger::logEvent(const SMissionEvent& event)
{
  if (acceptEvent(event))
    queueEvent(event);
}

void CMLogger::queueEvent(const SMissionEvent& event)
{
  SMissionStamp stamp;
  // Without a stamp the event is dropped, not queued with its old time.
  if (!m_pHost->getMissionStamp(stamp))
    return;
  m_Queue.push_back(event);
  SMissionEvent& queued = m_Queue.back();
  queued.m_iTick = stamp.m_iTick;
  queued.m_iYear = stamp.m_iYear;
  queued.m_iMonth = stamp.m_iMonth;
  queued.m_iDay = stamp.m_iDay;
  queued.m_iHour = stamp.m_iHour;
  queued.m_iMinute = stamp.m_iMinute;
  queued.m_iSecond = std::int32_t(stamp.m_fSeconds);
}

bool CMLogger::announcePair(std::int32_t attacker, std::int32_t target, std::int32_t partKey, std::int16_t subKey)
{
  // The attacker is announced whole (-1, -1), the target by the part concerned, so a target struck
  // in a different part is announced again.
  registerObject(attacker, -1, -1);
  registerObject(target, partKey, subKey);
  return true;
}

bool CMLogger::acceptEvent(const SMissionEvent& event)
{
  switch (event.m_iAType)
  {
  case MLE_HIT:
  {
    const SHitBody& hit = event.m_Hit;
    // Outside MLM_FULL one relevant side is enough. isRelevant is not a pure test: it may mark an
    // id relevant or drop an announcement made with other keys.
    if ((m_iMode != MLM_FULL && !isRelevant(hit.m_iAttacker) && !isRelevant(hit.m_iTarget)) ||
        isTerrain(hit.m_iTarget) || isTerrain(hit.m_iAttacker) || isNeutral(hit.m_iTarget))
      return false;
    return announcePair(hit.m_iAttacker, hit.m_iTarget, hit.m_iPartKey, hit.m_iSubKey);
  }
  case MLE_DAMAGE:
  {
    const SDamageBody& damage = event.m_Damage;
    if ((m_iMode != MLM_FULL && !isRelevant(damage.m_iAttacker) && !isRelevant(damage.m_iTarget)) ||
        isNeutral(damage.m_iTarget))
      return false;
    return announcePair(damage.m_iAttacker, damage.m_iTarget, damage.m_iPartKey, damage.m_iSubKey);
  }
  case MLE_KILL:
  {
    const SKillBody& kill = event.m_Kill;
    // Kills pass in every mode; only a neutral target stops them.
    if (isNeutral(kill.m_iTarget))
      return false;
    return announcePair(kill.m_iAttacker, kill.m_iTarget, kill.m_iPartKey, kill.m_iSubKey);
  }
  case MLE_FLIGHT_REPORT:
    registerObject(event.m_Flight.m_iPlane, -1, -1);
    registerObject(event.m_Flight.m_iPilot, -1, -1);
    return true;
  case MLE_TAKEOFF:
  case MLE_LANDING:
  case MLE_PLATFORM_MOVES:
    if (m_iMode != MLM_FULL && !isRelevant(event.m_Place.m_iObject))
      return false;
    registerObject(event.m_Place.m_iObject, -1, -1);
    return true;
  case MLE_PLAYER_CRAFT:
  {
    const SPlayerCraftBody& craft = event.m_Craft;
    registerObject(craft.m_iPlane, -1, -1);
    registerObject(craft.m_iPilot, -1, -1);
    // Marking the craft, pilot and parent lets later hits, damage and landings that name them pass
    // the relevance test outside MLM_FULL.
    addRelevant(craft.m_iPlane);
    addRelevant(craft.m_iPilot);
    if (craft.m_iParent >= 0)
    {
      registerObject(craft.m_iParent, -1, -1);
      addRelevant(craft.m_iParent);
    }
    return true;
  }
  default:
    return true;
  }
}

bool CMLogger::isRelevant(std::int32_t id)
{
  if (!m_pHost->hasGameMission())
    return false;
  if (m_RelevantIds.count(id))
    return true;
  // An object already announced as a whole and not marked is taken as irrelevant without reading
  // its flags again.
  if (isAnnounced(id, -1, -1))
    return false;
  SLogObjectState state;
  if (!m_pHost->findObject(id, state) || !state.m_bBody)
    return false;
  bool player = (state.m_iInfoFlags & 1) != 0;
  SLogObjectState parent;
  // Bit 0 on the object or its direct parent counts; the chain is not followed further up.
  if (!player && state.m_iParentId >= 0 && m_pHost->findObject(state.m_iParentId, parent))
    player = (parent.m_iInfoFlags & 1) != 0;
  if (player)
    addRelevant(id);
  return player;
}

bool CMLogger::isNeutral(std::int32_t id) const
{
  SLogObjectState state;
  return m_pHost->findObject(id, state) && state.m_bBody && m_pHost->getCountryCoalition(state.m_iCountry) == 0;
}

bool CMLogger::isTerrain(std::int32_t id) const
{
  SLogObjectState state;
  return m_pHost->findObject(id, state) && state.m_bTerrain;
}

bool CMLogger::isAnnounced(std::int32_t id, std::int32_t partKey, std::int16_t subKey)
{
  auto found = m_Announced.find(id);
  if (found == m_Announced.end())
    return false;
  SLogObjectState state;
  if (!m_pHost->findObject(id, state))
    return true;
  const SAnnounced& record = found->second;
  if (record.m_iCountry == state.m_iCountry && record.m_iPartKey == partKey && record.m_iSubKey == subKey)
    return true;
  // An object announced with part 2 and now named with part 5 loses its record, so registerObject
  // announces it afresh.
  m_Announced.erase(found);
  return false;
}

void CMLogger::registerObject(std::int32_t id, std::int32_t partKey, std::int16_t subKey)
{
  SLogObjectState state;
  if (isAnnounced(id, partKey, subKey) || !m_pHost->hasGameMission() || !m_pHost->findObject(id, state))
    return;
  SMissionEvent event;
  event.m_iAType = MLE_OBJECT;
  SLoggedObject& object = event.m_Object;
  object.m_iId = id;
  object.m_iParentId = -1;
  copyLogged(object.m_sCountry, std::to_string(state.m_iCountry));
  SLogObjectNames names;
  m_pHost->describeObject(id, partKey, subKey, names);
  copyLogged(object.m_sType, names.m_sType.empty() ? std::string("noname") : names.m_sType);
  object.m_iPartKey = partKey;
  object.m_iSubKey = subKey;
  // Recorded before the parents, so a parent chain that comes back to the object ends here.
  m_Announced[id] = SAnnounced{state.m_iCountry, partKey, subKey};
  if (state.m_bBody)
  {
    copyLogged(object.m_sName, names.m_sName);
    object.m_iParentId = state.m_iParentId;
    std::copy(names.m_Position, names.m_Position + 3, object.m_Position);
    if (state.m_iParentId >= 0)
      registerObject(state.m_iParentId, -1, -1);
  }
  // The recursion above has dealt with the parent by now: for a new object 7 under a new parent 3
  // the queue gets 3, then 7.
  queueEvent(event);
}

void CMLogger::flush()
{
  cutPart();
}

std::vector<CMLogger::SDroppedPart> CMLogger::cutPart()
{
  writeHeldParts();
  // The new part may be written directly only when nothing older is waiting, otherwise parts would
  // leave out of order.
  if (m_Held.empty() && writePart(m_sPath, m_Queue))
  {
    m_Queue.clear();
    return {};
  }
  m_Held.push_back({m_sPath, std::move(m_Queue)});
  m_Queue = std::vector<SMissionEvent>();
  m_Queue.reserve(QUEUE_RESERVE);
  return dropOverBudget();
}

std::size_t CMLogger::writeHeldParts()
{
  std::size_t written = 0;
  for (; !m_Held.empty() && writePart(m_Held.front().m_sPath, m_Held.front().m_Events); ++written)
    m_Held.pop_front();
  return written;
}

std::vector<CMLogger::SDroppedPart> CMLogger::dropOverBudget()
{
  std::size_t held = 0;
  for (const SHeldPart& part : m_Held)
    held += part.m_Events.size();
  std::vector<SDroppedPart> dropped;
  // With held parts of 5000, 3000 and 1000 events the sum 9000 is over 8192, so the oldest goes
  // and 4000 remain. A single part over the budget is dropped too, even the one just cut.
  while (held > HELD_EVENT_BUDGET && !m_Held.empty())
  {
    held -= m_Held.front().m_Events.size();
    dropped.push_back({m_Held.front().m_sPath, m_Held.front().m_Events.size()});
    m_Held.pop_front();
  }
  return dropped;
}

std::FILE* CMLogger::openPart(const std::string& path)
{
  return std::fopen(path.c_str(), "wbe");
}

bool CMLogger::writePart(const std::string& path, const std::vector<SMissionEvent>& events)
{
  m_bContinuing = false;
  m_pFile = openPart(path);
  // errno has to be read before another library call can change it.
  m_sWriteError = m_pFile ? std::string() : std::string(std::strerror(errno));
  if (!m_pFile)
    return false;
  if (!m_bContinuing)
  {
    SLogValue version;
    version.m_iValue = LOG_VERSION;
    writeLine(0, MLE_VERSION, "VER:%i", &version, 1);
  }
  for (const SMissionEvent& event : events)
    writeEvent(event);
  std::fclose(m_pFile);
  m_pFile = nullptr;
  m_bContinuing = false;
  partWritten(path);
  return true;
}
} // namespace SimulationSystem
