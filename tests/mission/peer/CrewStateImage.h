#pragma once
// A turret's crew state as this machine sees it, in the crew-state record's own terms: "<health
// byte> <gun damage byte>/<fill>,<fill>... for each recorded gun". The owner's is the record it
// writes, a replica's the record it last received from the owner, both through the record's parser.
#include "interfaces/common/MemStream.h"
#include "turrets/Turret.h"
#include "turrets/TurretCrewState.h"

#include <string>

namespace SimulationSystem
{
inline std::string crewStateImage(CTurret& turret)
{
  CMemStream own;
  turret.CControlled::writeCrewState(own);
  CMemStream whole;
  if (turret.isNetworkReplica())
    whole.Write(turret.getCrewStateStream().GetDataPointer(), turret.getCrewStateStream().GetSize());
  else
    turret.writeCrewState(whole);
  const std::size_t skip = std::size_t(own.GetSize());
  if (std::size_t(whole.GetSize()) < skip)
    return "none";
  CRecordReader reader(whole.GetDataPointer() + skip, std::size_t(whole.GetSize()) - skip);
  STurretCrewState record;
  if (!TurretCrewState::parse(reader, turret, record))
    return "bad";
  std::string text = std::to_string(record.m_Health);
  for (int i = 0; i < record.m_iGunCount; ++i)
  {
    const STurretCrewState::SGun& gun = record.m_Guns[i];
    text += " " + std::to_string(gun.m_Damage) + "/";
    for (int j = 0; j < gun.m_SetCount; ++j)
      text += (j ? "," : "") + std::to_string(gun.m_Fills[j]);
  }
  return text;
}
} // namespace SimulationSystem
