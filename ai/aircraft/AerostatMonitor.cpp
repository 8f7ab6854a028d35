/*
 * Turns mission commands into changes on the balloon this monitor controls. Each command is
 * handled at once and leaves nothing stored in the monitor.
 */
#include "ai/aircraft/AerostatMonitor.h"

#include "effects/scenery/Aerostat.h"
#include "interfaces/mission/MissionMessages.h"
#include "objects/GameObjectTypes.h"

namespace SimulationSystem
{
using namespace MissionManagerSpace;

CAerostatMonitor::CAerostatMonitor(std::int32_t gid, IObjectWorld* world) : CCommandMonitor(gid, world, GOT_NONE)
{
}

void CAerostatMonitor::onMissionCommand(std::int32_t, const SMissionCommand* record)
{
  // The cast gives null both for no body and for a body of another class, so one test covers both.
  auto* balloon = dynamic_cast<CAerostat*>(m_pBody);
  if (!record || !balloon)
    return;
  const bool flag = record->m_bFlag != 0;
  switch (record->m_iCommand)
  {
  case MSPM_CMD_WAYTO:
    // PLACEHOLDER: the winch to the way point's height waits for the way point in the command record.
    break;
  // The raw value goes through here, not the bool, so values above 1 keep their meaning.
  case MSPM_CMD_BEHAVIOUR_VULNERABLE: balloon->setDamageMode(record->m_bFlag); break;
  case MSPM_CMD_BEHAVIOUR_ENGAGEABLE: balloon->setEngageable(flag); break;
  case MSPM_CMD_BEHAVIOUR_LIMITAMMO: balloon->setLimitAmmo(flag); break;
  case MSPM_CMD_SETDAMAGE:
    // The range check guards the table index. Level 1 takes 0.19 with the flag set; without it,
    // -0.5 is passed, a negative reduction.
    if (record->m_iParam >= 0 && record->m_iParam < 3)
      balloon->reduceHealth(flag ? LEVEL_DAMAGE[record->m_iParam] : LEVEL_REPAIR[record->m_iParam]);
    break;
  case MSPM_CMD_BEHAVIOUR_COUNTRY: balloon->getAttr().m_CountryID = std::int16_t(record->m_iParam); break;
  default: break;
  }
}
} // namespace SimulationSystem
