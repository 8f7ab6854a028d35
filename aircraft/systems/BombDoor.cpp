/*
 * Moves an aircraft's bomb doors between position 0 (closed) and 1 (open) with a small state
 * machine per door. init() reads the doors and sets the count that bounds the other methods.
 * Requests only change a door's state; simulate() then advances the positions, holds an open door
 * for its time and sends automatic doors back to closing. The position of one watched door and the
 * opening, closing and closed flags are shared summaries that the step methods update for outside
 * readers.
 */
#include "aircraft/systems/BombDoor.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <algorithm>
#include <string>

namespace SimulationSystem
{
namespace
{
// Periods this short move the door at once.
constexpr float INSTANT_PERIOD = 0.01f;
// Only a door slower than this is watched by the instruments.
constexpr float WATCHED_PERIOD = 1.0f;
// The fifth value is optional: a key with only four leaves m_bPushedOpen false.
constexpr int PUSHED_OPEN_VALUES = 5;
} // namespace

void CBombDoor::init(CFGREADER* config)
{
  *this = CBombDoor();
  // The last character is replaced by the door's digit, which works because MAX_DOORS keeps the
  // index to one digit.
  std::string key = "BombDoorPeriod0";
  float longest = WATCHED_PERIOD;
  for (int i = 0; i < MAX_DOORS && config; ++i)
  {
    key.back() = char('0' + i);
    const CFGVARIABLE* variable = config->GetVar(key.c_str());
    // The first gap ends the list: with keys 0 and 2 only, the count is 1.
    if (!variable)
      break;
    SBombDoorRecord& record = m_Doors[i];
    record.m_fOpenPeriod = variable->getFloat(0);
    record.m_fHoldTime = variable->getFloat(1);
    record.m_fClosePeriod = variable->getFloat(2);
    record.m_bManual = variable->getBool(3);
    record.m_bPushedOpen = variable->valueCount() >= PUSHED_OPEN_VALUES && variable->getBool(4);
    // Both watches follow the slowest-opening door, as the instruments expect.
    if (record.m_fOpenPeriod > longest)
    {
      longest = record.m_fOpenPeriod;
      m_iOpenWatchIndex = m_iCloseWatchIndex = i;
    }
    m_iCount = i + 1;
  }
}

int CBombDoor::requestMove(int index)
{
  if (index >= m_iCount)
    return m_iCount;
  // A door named by index opens whether manual or not. Its position is kept, so a door closing at
  // 0.6 turns round from there.
  for (int i = 0; i < m_iCount; ++i)
    if (i == index || (index < 0 && m_Doors[i].m_bManual))
      m_Doors[i].m_iState = BDS_OPENING;
  m_bChanged = true;
  return 0;
}

void CBombDoor::requestClose(int index)
{
  if (index >= m_iCount)
    return;
  for (int i = 0; i < m_iCount; ++i)
    if (i == index || (index < 0 && m_Doors[i].m_bManual))
      m_Doors[i].m_iState = BDS_CLOSING;
}

bool CBombDoor::simulate(double dt)
{
  // Read and cleared here, so a request is reported by one simulate() call only.
  bool result = m_bChanged;
  m_bChanged = false;
  for (int i = 0; i < m_iCount; ++i)
  {
    SBombDoorRecord& door = m_Doors[i];
    switch (door.m_iState)
    {
    case BDS_OPENING:
      // The step stands left of the || on purpose: the other way round, a true result would
      // short-circuit it and the remaining doors would not move.
      result = stepOpening(i, door, dt) || result;
      break;
    case BDS_OPEN:
      door.m_fHoldTimer -= float(dt);
      if (door.m_fHoldTimer <= 0.0f)
      {
        door.m_fHoldTimer = 0.0f;
        // A manual door stays open after its hold time, until requestClose().
        if (!door.m_bManual)
          door.m_iState = BDS_CLOSING;
      }
      break;
    case BDS_CLOSING:
      result = stepClosing(i, door, dt) || result;
      break;
    default:
      break;
    }
  }
  return result;
}

bool CBombDoor::stepOpening(int index, SBombDoorRecord& door, double dt)
{
  // Asking an already open door to open ends up here, which restarts its hold time.
  if (door.m_fPosition >= 1.0f)
  {
    door.m_fHoldTimer = door.m_fHoldTime;
    door.m_iState = BDS_OPEN;
    return false;
  }
  const bool started = door.m_fPosition <= 0.0f;
  // A 4 s door gains 0.125 in a 0.5 s step. The period test also keeps a zero period out of the
  // division.
  door.m_fPosition = door.m_fOpenPeriod > INSTANT_PERIOD ? door.m_fPosition + float(dt) / door.m_fOpenPeriod : 1.0f;
  if (door.m_bJammed)
    door.m_fPosition = std::min(door.m_fPosition, JAMMED_POSITION);
  // The clamp makes the end position exactly 1, which the equality test below relies on.
  door.m_fPosition = std::min(door.m_fPosition, 1.0f);
  if (index == m_iOpenWatchIndex)
    m_fWatchedPosition = door.m_fPosition;
  if (door.m_fPosition == 1.0f)
  {
    door.m_fHoldTimer = door.m_fHoldTime;
    door.m_iState = BDS_OPEN;
    m_bOpening = false;
  }
  else
  {
    m_bClosing = false;
    m_bOpening = true;
  }
  return started;
}

bool CBombDoor::stepClosing(int index, SBombDoorRecord& door, double dt)
{
  // A door already at 0 only changes state; no closed event is raised.
  if (door.m_fPosition <= 0.0f)
  {
    door.m_iState = BDS_CLOSED;
    return true;
  }
  door.m_fPosition = door.m_fClosePeriod > INSTANT_PERIOD ? door.m_fPosition - float(dt) / door.m_fClosePeriod : 0.0f;
  if (door.m_bJammed)
    door.m_fPosition = std::min(door.m_fPosition, JAMMED_POSITION);
  door.m_fPosition = std::max(door.m_fPosition, 0.0f);
  if (index == m_iCloseWatchIndex)
    m_fWatchedPosition = door.m_fPosition;
  if (door.m_fPosition == 0.0f)
  {
    door.m_iState = BDS_CLOSED;
    // Stays set until clearClosedEvent(), which the sound step calls once it has latched the
    // event.
    m_bClosedEvent = true;
    m_bClosing = false;
    return true;
  }
  m_bOpening = false;
  m_bClosing = true;
  return false;
}

void CBombDoor::SendBombDoorPosition(TVK::CAeroplane* aeroplane) const
{
  if (!aeroplane)
  {
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CBombDoor::SendBombDoorPosition", "ASSERTE!");
    return;
  }
  // All four slots are sent, with 0 for doors the aircraft does not have.
  for (int i = 0; i < MAX_DOORS; ++i)
    aeroplane->setBombDoorPosition(i, i < m_iCount ? m_Doors[i].m_fPosition : 0.0);
}

float CBombDoor::getRemainingOpenTime(int door) const
{
  if (door < 0 || door > m_iCount || door >= MAX_DOORS || m_Doors[door].m_fPosition >= 1.0f)
    return 0.0f;
  // The remaining travel times the full period: at 0.25, a 4 s door needs 3 s more.
  return (1.0f - m_Doors[door].m_fPosition) * m_Doors[door].m_fOpenPeriod;
}

bool CBombDoor::isReadyForRelease(int door) const
{
  // A negative index means no door is in the way, as with a holder's default of -1.
  if (door < 0)
    return true;
  if (door >= m_iCount)
    return false;
  const SBombDoorRecord& record = m_Doors[door];
  // An automatic door does not hold back a release. A manual one must have been told to open, but
  // need not be fully open yet.
  return !record.m_bManual || record.m_iState == BDS_OPENING || record.m_iState == BDS_OPEN;
}
} // namespace SimulationSystem
