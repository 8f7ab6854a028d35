// The dogfight mission's timers: the quorum of capture missions, the mission-end countdown with its
// minute and second notices, and the rounds with their round-end notices.
#include "mission/DFMission.h"

#include "interfaces/mission/MissionManager.h"
#include "mission/Airfield.h"
#include "mission/Balancer.h"
#include "mission/Flag.h"
#include "mission/SpawnRequestManager.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace SimulationSystem
{
namespace
{
// Two bits, 0x01 and 0x08, and the quorum wants both. Bit 0x01 alone, which createSpawnedPlane
// sets, is not enough.
constexpr std::int32_t INFO_PLAYER_ALIVE = 0x09;
constexpr std::int32_t ROUND_STATE_BYTES = 4;
// Times summed step by step carry rounding: a whole second reached within this counts as reached.
constexpr double WHOLE_SECOND_SLACK = 1e-6;

// Whether the step that leaves `left` seconds is the one that reaches a whole second: then that
// second, else -1.
std::int64_t reachedSecond(double left, float dt)
{
  // With dt 0.02, 60.01 seconds left gives 60 since 0.01 < 0.02, while 60.03 gives -1. The slack
  // lets 59.9999999 still floor to 60 instead of 59, and taking it off dt keeps a second from
  // being reported by two steps in a row.
  const double whole = std::floor(left + WHOLE_SECOND_SLACK);
  return left - whole < double(dt) - WHOLE_SECOND_SLACK ? std::int64_t(whole) : -1;
}
} // namespace

void CDFMission::sendNotice(const char* text) const
{
  if (m_pHost)
    m_pHost->postSystemChat(text, "system");
}

void CDFMission::updatePlayers(float dt)
{
  // The rules are read anew in each step, before the countdown, quorum and balancers that use
  // them, so a changed rule takes effect at once.
  if (m_pHost)
    m_Rules = m_pHost->getDogfightRules();
  updateInGamePlayers(dt);
  checkQuorum();
  if (m_Rules.m_bCoalitionsBalancer)
  {
    if (m_pAircraftBalancer)
      m_pAircraftBalancer->update();
    if (m_pVehicleBalancer)
      m_pVehicleBalancer->update();
  }
  if (m_pSpawnRequestManager)
    m_pSpawnRequestManager->processRequests(dt);
  checkPingLimit();
}

void CDFMission::stepServerState(float dt)
{
  runServerState(getState(), dt);
  updateRound(dt);
}

// ---- quorum -----------------------------------------------------------------------------

void CDFMission::checkQuorum()
{
  // Looks only once per QUORUM_PERIOD ticks, on the owner of a started capture mission, and not at
  // all with a quorum rule below 1.
  if (getMissionType() != MISSION_TYPE_CAPTURE || getStateTicks() % QUORUM_PERIOD != 0 || !isOwner() ||
      getState() != GMS_STARTED || m_Rules.m_iCtfQuorum < 1)
    return;
  if (!isQuorumAchieved())
  {
    // A negative value means no warning is outstanding, so the first failure is announced at once
    // and later ones after each QUORUM_REPEAT_SECONDS.
    if (m_dQuorumWarning < 0.0 || now() - m_dQuorumWarning >= QUORUM_REPEAT_SECONDS)
    {
      sendNotice("sysQuorumNotAchieved");
      m_dQuorumWarning = now();
    }
    return;
  }
  // Success is announced only if a warning went out before. The -1 afterwards arms the next
  // warning.
  if (m_dQuorumWarning > 0.0)
    sendNotice("sysQuorumAchieved");
  m_dQuorumWarning = -1.0;
}

bool CDFMission::isQuorumAchieved()
{
  // Flags may ask every step: one count per step.
  if (m_dQuorumSteps != double(getStateTicks()))
  {
    // Later calls in the same tick get the stored answer, even if bodies have changed since.
    m_dQuorumSteps = double(getStateTicks());
    m_bQuorum = computeQuorum();
  }
  return m_bQuorum;
}

bool CDFMission::computeQuorum() const
{
  // The order of these tests matters: outside capture missions and on other peers the quorum
  // holds, before the start it does not, and a rule of 0 or less is met only once the mission
  // runs.
  if (getMissionType() != MISSION_TYPE_CAPTURE || !isOwner())
    return true;
  if (!m_pHost)
    return false;
  if (getState() != GMS_STARTED)
    return false;
  if (m_Rules.m_iCtfQuorum <= 0)
    return true;
  // Indexed by coalition 1 to 4. Slot 0 stays unused, which is why the searches below begin at +1.
  std::array<std::int32_t, 5> fields{};
  std::array<std::int32_t, 5> players{};
  for (CPhysicsBody* body : m_pHost->getBodies())
  {
    if (!body || !body->isEnabled())
      continue;
    const std::int32_t coalition = coalitionOf(body->getAttr().m_CountryID);
    if (coalition < 1 || coalition > 4)
      continue;
    const std::int32_t type = body->getObjectType();
    if (type == GOT_AIRFIELD)
    {
      auto* airfield = dynamic_cast<CAirfield*>(body);
      SAirfieldSnapshot snapshot;
      if (!airfield)
        continue;
      airfield->fillSnapshot(snapshot);
      // An airfield counts for its side only while at least one of its entries is available.
      if (std::any_of(snapshot.m_Entries.begin(), snapshot.m_Entries.end(),
                      [](const SAirfieldSnapshotEntry& entry) { return entry.m_iAvailable != 0; }))
        ++fields[std::size_t(coalition)];
    }
    else if ((type == GOT_PLANE || type == GOT_VEHICLE_TURRET) &&
             (body->getInfoFlags() & INFO_PLAYER_ALIVE) == INFO_PLAYER_ALIVE)
      ++players[std::size_t(coalition)];
  }
  // If one side's count equals the total, no other side has a usable airfield. Counts 2 and 0 give
  // total 2, a match; 2 and 1 give 3, no match; with no airfields the total 0 matches too.
  std::int32_t total = 0;
  for (std::int32_t count : fields)
    total += count;
  // Airfields with craft on one side only (or on none): the quorum holds.
  if (std::find(fields.begin() + 1, fields.end(), total) != fields.end())
    return true;
  // Sorted from high to low, slot 2 holds the second-largest side, so two coalitions must each
  // reach the quorum. Players 5, 3 and 1 satisfy a quorum of 3 but not one of 4.
  std::sort(players.begin() + 1, players.end(), std::greater<>());
  return players[2] >= m_Rules.m_iCtfQuorum;
}

// ---- mission-end countdown --------------------------------------------------------------

bool CDFMission::readRemainedRounds(const std::string& text, std::int32_t& rounds)
{
  // Without the key the result is false and rounds is untouched. After the key come blanks, an
  // optional sign and digits; no digits read as 0.
  const std::size_t at = text.find(ROUNDS_KEY);
  if (at == std::string::npos)
    return false;
  std::size_t i = at + std::strlen(ROUNDS_KEY);
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    negative = text[i++] == '-';
  // Bounded: a run of digits past the range stays at its limit.
  std::int64_t value = 0;
  // The limit is one above INT_MAX so that a negative number can still reach INT_MIN:
  // "-9999999999" becomes -2147483648 and "9999999999" becomes 2147483647.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t(INT_MAX) + 1);
  value = negative ? -value : std::min<std::int64_t>(value, INT_MAX);
  rounds = std::int32_t(std::max<std::int64_t>(value, INT_MIN));
  return true;
}

void CDFMission::readRoundsFromLog()
{
  std::int32_t rounds = 0;
  if (getLogParts().empty() || !readRemainedRounds(getLogParts().back().m_sText, rounds))
    return;
  // Only a changed count restarts the round clock, so rereading the same log part has no effect. A
  // count of 0 or less starts the mission-end countdown, once.
  if (rounds >= 1 && rounds != m_iRoundsLeft && m_iRoundTime > 0)
  {
    m_iRoundsLeft = rounds;
    m_fRoundTimeLeft = float(m_iRoundTime);
  }
  else if (rounds <= 0 && m_dEndCountdownStart == 0.0)
    m_dEndCountdownStart = now();
}

// Counts how often the coalition changes along the list: flags 1, 1, 1 make one run, 1, 2 make
// two. A single run of flags is enough; a single run of airfields counts only if no flag counts
// vehicles. Airfields out of craft are passed over. The caller must have checked m_pHost.
bool CDFMission::holdsCaptureCondition() const
{
  std::int32_t flagRuns = 0;
  std::int32_t lastFlag = 0;
  bool countsVehicles = false;
  std::int32_t fieldRuns = 0;
  std::int32_t lastField = 0;
  for (CPhysicsBody* body : m_pHost->getBodies())
  {
    if (!body)
      continue;
    if (auto* flag = body->getObjectType() == GOT_FLAG ? dynamic_cast<CFlag*>(body) : nullptr)
    {
      if (flag->getCoalition() != lastFlag)
      {
        ++flagRuns;
        lastFlag = flag->getCoalition();
      }
      countsVehicles = countsVehicles || flag->countsVehicles();
    }
    else if (auto* field = body->getObjectType() == GOT_AIRFIELD ? dynamic_cast<CAirfield*>(body) : nullptr)
    {
      if (field->getCoalition() != lastField && !field->isOutOfCraft())
      {
        ++fieldRuns;
        lastField = field->getCoalition();
      }
    }
  }
  return flagRuns == 1 || (!countsVehicles && fieldRuns == 1);
}

void CDFMission::updateInGamePlayers(float dt)
{
  if (!isOwner() || getState() != GMS_STARTED || !getMissionManager() || !getMissionManager()->getMission())
    return;
  if (getMissionType() == MISSION_TYPE_ROUNDS)
    readRoundsFromLog();
  else if (getMissionType() == MISSION_TYPE_CAPTURE && m_pHost)
  {
    // A start of 0.0 means no countdown. Losing the condition cancels it, and regaining it starts
    // again with the full time.
    if (!holdsCaptureCondition())
      m_dEndCountdownStart = 0.0;
    else if (m_dEndCountdownStart == 0.0)
      m_dEndCountdownStart = now();
  }
  if (m_dEndCountdownStart == 0.0)
    return;
  // With a timeout of 300, a start at 100 and the clock at 150, 300 - 50 = 250 seconds remain.
  const double remaining = double(m_Rules.m_iMissionEndTimeout) - (now() - m_dEndCountdownStart);
  if (remaining <= 0.0)
  {
    finishMission();
    return;
  }
  sendEndCountdownNotice(remaining, dt);
}

void CDFMission::sendEndCountdownNotice(double remaining, float dt) const
{
  // Full minutes get a minute notice; below 60, the tens and the last nine seconds get a second
  // notice. So 120 sends "Min;2", 50 sends "Sec;50", 45 sends nothing. Both -1 and 0 leave early.
  const std::int64_t whole = reachedSecond(remaining, dt);
  if (whole <= 0)
    return;
  char text[64];
  if (whole % 60 == 0)
  {
    std::snprintf(text, sizeof(text), "sysMissionEndMin;%i", int(whole / 60));
    sendNotice(text);
  }
  if ((whole < 60 && whole % 10 == 0) || whole < 10)
  {
    std::snprintf(text, sizeof(text), "sysMissionEndSec;%i", int(whole));
    sendNotice(text);
  }
}

// ---- rounds -----------------------------------------------------------------------------

void CDFMission::updateRound(float dt)
{
  // A round time of 0 or less means the mission has no rounds.
  if (m_iRoundTime <= 0)
    return;
  if (!isOwner())
  {
    // Other peers just run the clock down; notices and the round end come from the owner.
    if (m_fRoundTimeLeft > 0.0f)
      m_fRoundTimeLeft -= dt;
  }
  else
  {
    // Tested before dt is taken off, so the notice fits the time still left at this step; 120
    // seconds are sent as 2 minutes.
    const std::int64_t whole = reachedSecond(m_fRoundTimeLeft, dt);
    if (whole > 0 && whole <= std::int64_t(ROUND_WARNING_SECONDS) && whole % ROUND_WARNING_PERIOD == 0)
    {
      char text[64];
      std::snprintf(text, sizeof(text), "sysRoundEndMin;%i", int(whole / 60));
      sendNotice(text);
      sendPlayerState();
    }
    // A clock at exactly 0.0 takes neither branch. That is the resting value set below, so the
    // round end is logged once.
    if (m_fRoundTimeLeft > 0.0f)
      m_fRoundTimeLeft -= dt;
    else if (m_fRoundTimeLeft < 0.0f)
    {
      // The step before passed zero: the round is over until a new one starts.
      m_fRoundTimeLeft = 0.0f;
      logRoundEnd();
      requestLogPart(true, false);
      sendPlayerState();
    }
  }
  if (getStateTicks() % ROUND_STATE_PERIOD == 0)
  {
    // The integer parameter carries the float's bit pattern, which keeps the fraction: 90.0f
    // travels as 0x42B40000 and must be copied back into a float, not converted.
    std::int32_t bits = 0;
    std::memcpy(&bits, &m_fRoundTimeLeft, sizeof(bits));
    postStructMessage(DFOUT_ROUND, &m_iRoundsLeft, ROUND_STATE_BYTES, bits, m_iRoundTime);
  }
}
} // namespace SimulationSystem
