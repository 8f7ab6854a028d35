// Commands of a physics body: named 32-bit values with change tracking.
#include "interfaces/sound/SoundManager.h"
#include "objects/CommandMonitor.h"
#include "objects/PhysicsBody.h"

#include <cmath>

namespace SimulationSystem
{
// Leaves out untouched when the command is missing, so a caller's preset survives. The bits are
// returned as stored: a command set as the float 1.0 reads as 0x3F800000.
bool CPhysicsBody::getCommandRaw(std::int32_t id, std::int32_t& out) const
{
  int index = m_Commands.find(id);
  if (index < 0)
    return false;
  out = std::int32_t(m_Commands.valueAt(index).m_uValue);
  return true;
}

bool CPhysicsBody::getCommandValue(std::int32_t id, std::int32_t* out) const
{
  return out && getCommandRaw(id, *out);
}

bool CPhysicsBody::getCommand(std::int32_t id, float* out) const
{
  if (!out)
    return false;
  int index = m_Commands.find(id);
  if (index < 0)
    return false;
  *out = m_Commands.valueAt(index).getValue();
  return true;
}

std::uint32_t CPhysicsBody::setCommand(std::int32_t id, float value, std::uint16_t flags)
{
  return setCommandI(id, std::bit_cast<std::uint32_t>(value), flags);
}

// The flags count only when the command is created; later calls do not change them. A known
// command gives back its old bits, a new one what insert returned.
std::uint32_t CPhysicsBody::setCommandI(std::int32_t id, std::uint32_t value, std::uint16_t flags)
{
  // Counted before the lookup, so rewriting the same value counts too.
  if (std::uint32_t(id) - std::uint32_t(COCKPIT_COMMAND_BASE) < std::uint32_t(COCKPIT_ARG_LIMIT))
    ++m_uCockpitCommandWrites;
  int index = m_Commands.find(id);
  if (index >= 0)
  {
    SAnimationVal& entry = m_Commands.valueAt(index);
    std::uint32_t old = entry.m_uValue;
    // A value set again as it was, and already unchanged, leaves its line clean: health and the
    // like are published every step.
    if (value != old || entry.m_uPrevValue != old)
    {
      // Setting a changed value a second time clears the change: 0 to 1 leaves 0 as the previous
      // value, another 1 makes both equal, and dispatch then reports nothing.
      entry.m_uPrevValue = old;
      entry.m_uValue = value;
    }
    return old;
  }
  SAnimationVal entry;
  entry.m_iId = id;
  entry.m_uValue = value;
  entry.m_uFlags = flags;
  return std::uint32_t(m_Commands.insert(id, entry));
}

std::uint32_t CPhysicsBody::setCommandBits(std::int32_t id, std::uint32_t setBits, std::uint32_t clearBits,
                                           std::uint16_t flags)
{
  int index = m_Commands.find(id);
  std::uint32_t old = index >= 0 ? m_Commands.valueAt(index).m_uValue : 0;
  // Clearing comes first, so a bit named in both masks ends up set: old 6, set 1, clear 3 gives 5.
  // A missing command counts as 0.
  return setCommandI(id, setBits | (old & ~clearBits), flags);
}

bool CPhysicsBody::isCommandChanged(std::int32_t id) const
{
  int index = m_Commands.find(id);
  if (index < 0)
    return false;
  const SAnimationVal& entry = m_Commands.valueAt(index);
  return entry.m_uValue != entry.m_uPrevValue;
}

void CPhysicsBody::dispatchCommandChanges(std::int32_t base)
{
  // By index and without holding the entry: a handler may set commands.
  for (int i = 0; i < m_Commands.size(); ++i)
  {
    std::int32_t id = m_Commands.keyAt(i);
    if (id < base)
      continue;
    // The keys ascend, so the first one past the range ends the pass.
    if (id >= base + COMMAND_RANGE)
      break;
    SAnimationVal& entry = m_Commands.valueAt(i);
    if (!(entry.m_uFlags & ANIM_REPORT_CHANGE))
      continue;
    std::uint32_t reported = entry.m_uPrevValue;
    if (reported != entry.m_uValue)
    {
      // Marked as reported before the handler runs. If the handler inserts a command at a lower
      // position, the table shifts and this entry is met again, but its two values are then equal
      // and it is passed over.
      entry.m_uPrevValue = entry.m_uValue;
      float value = entry.getValue();
      onCommandChanged(base, id, value, value - std::bit_cast<float>(reported));
    }
  }
}

void CPhysicsBody::onCommandChanged(std::int32_t base, std::int32_t id, float value, float delta)
{
  if (base != SOUND_COMMAND_BASE || !m_Sound)
    return;
  SoundEngine::ISoundManager* manager = getSoundManager();
  if (!manager)
    return;
  SoundEngine::SOUND_TYPES type = manager->getSoundType(id - SOUND_COMMAND_BASE);
  if (type == 0)
    return; // a plain value
  // Values near 0 and near 0.5 stop the sound in two ways, and values from 0.75 play it, with the
  // second argument true from 0.9. Values in between, such as 0.3, do nothing.
  if (std::fabs(value) < 0.01f)
    m_Sound->stop(type, true);
  else if (std::fabs(value - 0.5f) < 0.01f)
    m_Sound->stop(type, false);
  else if (value >= 0.75f)
    m_Sound->play(type, value >= 0.9f);
}

void CPhysicsBody::updateSoundVars(float step)
{
  if (!m_Sound)
    return;
  SoundEngine::ISoundManager* manager = getSoundManager();
  for (int i = 0; i < m_Commands.size(); ++i)
  {
    std::int32_t id = m_Commands.keyAt(i);
    if (id <= SOUND_COMMAND_BASE)
      continue;
    if (id >= SOUND_COMMAND_BASE + COMMAND_RANGE)
      break;
    int variable = id - SOUND_COMMAND_BASE;
    if (!manager || manager->getSoundType(variable) == 0)
      m_Sound->setLVar(variable, m_Commands.valueAt(i).getValue());
  }
  // Runs last, so a sound started by a command finds this step's variables already set.
  dispatchCommandChanges(SOUND_COMMAND_BASE);
}

void CPhysicsBody::onMissionCommand(std::int32_t code, const SMissionCommand* record)
{
  if (!record)
    return;
  if (record->m_iCommand == MISSION_COMMAND_ENABLE)
    setEnabled(true);
  else if (record->m_iCommand == MISSION_COMMAND_DISABLE)
    setEnabled(false);
  // Tested after the switch above, so the state this command leaves decides whether the monitor
  // hears of it.
  if (m_CommandMonitor && isEnabled())
    m_CommandMonitor->onMissionCommand(code, record);
}

void CPhysicsBody::removeCommandMonitor(CCommandMonitor* monitor)
{
  // A monitor that has since been replaced must not detach its successor.
  if (m_CommandMonitor == monitor)
    m_CommandMonitor = nullptr;
}

void CPhysicsBody::updateSoundPosition()
{
  if (!m_Sound || m_UpdateCount == 0)
    return;
  double matrix[16];
  const Mat4d& world = getWorldMatrix();
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      matrix[row * 4 + column] = world.m[row][column];
  m_Sound->setTransform(matrix);
}
} // namespace SimulationSystem

namespace SimulationSystem
{
bool CPhysicsBody::testCommand25001() const
{
  std::int32_t value = 0;
  return getCommandRaw(25001, value) && value != 0;
}

void CPhysicsBody::reportToMission(std::int32_t sender, const SScriptEvent& event)
{
  // An attached body's events go no further here; only a body without a parent queues them.
  if (!m_Parent && m_pWorld)
    m_pWorld->queueScriptEvent(sender, this, event);
}
} // namespace SimulationSystem
