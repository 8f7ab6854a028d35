/*
 * Turns a configured tilt angle into a cosine once, then compares it on each update with the
 * upright part of the owner's up axis and orders the seated characters out.
 */
#include "crew/CrewEjector.h"

#include "crew/character/BotCharacter.h"
#include "interfaces/common/CfgReader.h"

#include <cmath>

namespace SimulationSystem
{
bool CCrewEjector::init(CFGREADER* config, CPhysicsBody* owner)
{
  m_pOwner = owner;
  const float angle = config ? config->GetVarFloat("ForceDropByDecline", -1.0f) : -1.0f;
  if (angle < 0.0f)
  {
    m_bDone = true;
    m_fLimit = angle;
    return true;
  }
  m_fLimit = std::cos(angle * DEGREE);
  return true;
}

void CCrewEjector::update()
{
  if (m_fLimit > MAX_LIMIT || m_bDone || !m_pOwner)
    return;
  const Vec3d up = m_pOwner->getWorldMatrix().getRow3(1);
  const double size = Math::length(up);
  const double u = size > 0.0 ? up.y / size : up.y;
  if (u >= double(m_fLimit))
    return;
  bool told = false;
  for (const auto& [child, link] : m_pOwner->getChildren())
    if (auto* character = dynamic_cast<CBotCharacter*>(child); character && !character->isLeavingSeat())
      told = character->startLeave(true) || told;
  // Ends the check for good once no child accepts the order; while one does, the next update looks
  // again.
  if (!told)
    m_bDone = true;
}
} // namespace SimulationSystem
