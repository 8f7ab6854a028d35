/*
 * Sends a script's text to the owner's game as an out-queue message, or drops it when there is no
 * owner or no queue.
 */
#include "script/runtime/GameObjectExeInst.h"

#include "interfaces/common/AsyncMessageQueue.h"
#include "script/runtime/ExpDataContext.h"

#include <cstring>

namespace SimulationSystem
{
void CGameObjectExeInst::outputText(const std::string& text)
{
  CAsyncMessageQueue* queue = m_Owner ? m_Owner->gameOutQueue() : nullptr;
  if (!queue)
    return;
  SStructMessage message;
  // The size counts the terminating zero: "abc" makes 4 bytes.
  message.m_iSize = std::int32_t(text.size() + 1);
  message.m_pData = new std::uint8_t[text.size() + 1];
  std::memcpy(message.m_pData, text.c_str(), text.size() + 1);
  message.m_iType = SCRIPT_TEXT_MESSAGE;
  queue->PostOutMessage(message); // the queue takes the copy
}
} // namespace SimulationSystem
