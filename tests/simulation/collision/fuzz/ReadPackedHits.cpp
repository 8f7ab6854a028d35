/*
 * Turns raw bytes into a hit message, delivers it to the mission and steps the target's damage
 * once. World and target are shared by successive calls, so the result is a difference of wake
 * counts.
 */
#include "fuzz/ReadPackedHits.h"

#include "objects/PackedHit.h"

#include <cstring>
#include <vector>

using namespace SimulationSystem;

CPackedHitsWorld::CPackedHitsWorld()
{
  m_pTarget = m_World.damaged(TARGET, m_Files.config("Target.txt"));
  m_pTarget->init(m_Files.config("Target.txt"), nullptr);
}

int CPackedHitsWorld::read(const std::uint8_t* data, std::size_t size)
{
  SStructMessage message;
  message.m_iType = GMM_HIT_REPORT;
  message.m_iParam1 = TARGET;
  if (size < sizeof(message.m_iParam2))
    return 0;
  std::memcpy(&message.m_iParam2, data, sizeof(message.m_iParam2));
  // The input is const, so type ids are patched in a copy.
  std::vector<std::uint8_t> payload(data + sizeof(message.m_iParam2), data + size);
  const std::uint32_t bullet = m_Files.typeOf("Bullet.txt");
  // Visits whole records only; leftover tail bytes stay in the payload and are still sent.
  for (std::size_t at = 0; at + sizeof(SPackedHit) <= payload.size(); at += sizeof(SPackedHit))
  {
    std::uint32_t type = 0;
    std::memcpy(&type, payload.data() + at + offsetof(SPackedHit, m_TypeId), sizeof(type));
    if (type == 0)
      std::memcpy(payload.data() + at + offsetof(SPackedHit, m_TypeId), &bullet, sizeof(bullet));
  }
  message.m_pData = payload.data();
  message.m_iSize = std::int32_t(payload.size());
  // Taken before delivery, because the counter is not reset between calls.
  const int before = m_pTarget->m_iWakes;
  m_World.m_Mission.receiveMissionMessage(SENDER, message);
  // The damage component's step after the hits, as the owner runs it.
  m_pTarget->CDamage::update();
  m_pTarget->m_Feedback.clear();
  return m_pTarget->m_iWakes - before;
}
