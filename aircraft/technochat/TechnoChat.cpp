/*
 * Limits the chat to one pass per period and sends its items to the world. The post helpers
 * compare a reading with the last reported state, which the caller owns and passes by reference,
 * and update it as they send.
 */
#include "aircraft/technochat/TechnoChat.h"

#include "objects/ObjectWorld.h"
#include "platform/WinTime.h"

namespace SimulationSystem
{
CTechnoChat::CTechnoChat() : m_uLastPass(timeGetTime()) {}

bool CTechnoChat::beginPass(double dt, double& passTime)
{
  m_dGathered += dt;
  const std::uint32_t now = timeGetTime();
  // Unsigned: the millisecond clock wraps after 49.7 days.
  if (now - m_uLastPass < PASS_PERIOD_MS)
    return false;
  m_uLastPass = now;
  // Includes the time of the refused calls, so timers fed with passTime lose nothing.
  passTime = m_dGathered;
  m_dGathered = 0.0;
  return true;
}

void CTechnoChat::post(std::int32_t code, float value, float extra) const
{
  // Without a world the item is dropped, yet the helpers still record it as sent.
  if (m_pWorld)
    m_pWorld->postControlValue(code, value, extra);
}

void CTechnoChat::postChange(std::int32_t code, std::int32_t& last, std::int32_t now) const
{
  if (last != UNSET && now != last)
    post(code, float(now));
  last = now;
}

void CTechnoChat::postFlag(std::int32_t code, std::uint8_t& flag, bool on) const
{
  if (on == (flag != 0))
    return;
  flag = on ? 1 : 0;
  post(code, on ? 1.0f : 0.0f);
}

void CTechnoChat::postOnce(std::int32_t code, std::uint8_t& flag, bool on) const
{
  if (!on || flag)
    return;
  flag = 1;
  post(code, 1.0f);
}
} // namespace SimulationSystem
