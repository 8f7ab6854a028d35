/*
 * Tracks whether a commander's menu is open and posts each change to the out-queue.
 */
#include "ai/aircraft/CommanderSelector.h"

#include "crew/bot/Bot.h"
#include "interfaces/common/AsyncMessageQueue.h"
#include "interfaces/common/UVarValues.h"
#include "objects/ObjectWorld.h"

namespace SimulationSystem
{
void CCommanderSelector::setBot(CPhysicsBody* body)
{
  if (!body && m_Open)
  {
    // Must precede the assignment below: the message takes its world and id from the old
    // commander.
    postState(SELECTION_CLOSED);
    m_Open = 0;
  }
  m_pBot = dynamic_cast<CBot*>(body);
}

bool CCommanderSelector::setActive(bool open)
{
  if (open == (m_Open != 0) || !m_pBot)
    return false;
  postState(open ? SELECTION_OPENED : SELECTION_CLOSED);
  // The state changes even if no queue was there to take the message.
  m_Open = open ? 1 : 0;
  return true;
}

void CCommanderSelector::postState(ESelectionState state)
{
  CAsyncMessageQueue* queue = m_pBot && m_pBot->getWorld() ? m_pBot->getWorld()->getOutQueue() : nullptr;
  if (!queue)
    return;
  SUVarValues values;
  values.set("state", int(state));
  values.set("commanderGID", m_pBot->getId());
  const std::string text = values.getString();
  // The extra byte sends the terminating zero too.
  queue->PostOutMessage(MOUT_SELECTION, text.c_str(), std::int32_t(text.size() + 1));
}
} // namespace SimulationSystem
