// The mission's record and a player's spawn settings, applied in the order the mission relies on.
#include "aircraft/object/Plane.h"

#include "turrets/Turret.h"

namespace SimulationSystem
{
// One flag of the record drives both the vulnerable and the damageable value, as 1 or 0. The
// ammunition flag is stored the other way round, so a limited supply switches the unlimited mode
// off.
void CPlane::applyMissionRecord(const SMissionAircraftRecord& record)
{
  setSpecialFlag(record.m_bEngageable);
  const float vulnerable = record.m_bVulnerable ? 1.0f : 0.0f;
  setMissionManagerVulnerable(vulnerable);
  setMissionManagerDamageable(vulnerable);
  setUnlimAmmo(!record.m_bLimitAmmo);
  setPayloadVariant(record.m_iPayload);
  setFuelCapacity(record.m_fFuel);
  setSkin(record.m_sSkin.c_str());
  setCallSign(record.m_iCallSign, record.m_iCallNumber);
  m_bDeleteAfterDeath = record.m_bDeleteAfterDeath;
  setRouteTime(record.m_fRouteTime);
  setAiRTBDecision(record.m_bRTBDecision);
}

void CPlane::applySpawnSettings(const SAircraftSpawnSettings& settings)
{
  // 1. The request.
  setWeaponMods(settings.m_iWeaponMods);
  setFuelCapacity(settings.m_fFuel);
  setPayloadVariant(settings.m_iPayload);
  setParallaxDistance(settings.m_fParallax);
  setBombFuse(settings.m_fBombFuse);
  // An empty name means no choice, and the skin set earlier, for instance by the mission record,
  // stays.
  if (!settings.m_sSkin.empty())
    setSkin(settings.m_sSkin.c_str());
  // 2. Vulnerability and breakage.
  setOptionsVulnerable(settings.m_bInvulnerability ? 0.0f : 1.0f);
  setOptionsDamageable(settings.m_bNoBreak ? 0.0f : 1.0f);
  // 3. Unlimited fuel and ammunition, the turrets' too.
  if (settings.m_bUnlimitFuel)
    setUnlimFuel(true);
  // Only ever switches the unlimited mode on; a false setting leaves the state as it was, unlike
  // the mission record, which sets it both ways.
  if (settings.m_bUnlimitAmmo)
  {
    setUnlimAmmo(true);
    // Looks at the direct children only and skips those that are not turrets.
    for (const auto& [child, link] : getChildren())
      if (auto* turret = dynamic_cast<CTurret*>(child))
        turret->setLimitAmmo(false);
  }
  // 4. Guns and devices.
  setNoMisfire(settings.m_bNoMisfire);
  setAimingHelp(settings.m_bAimingHelp);
  setCourseWeaponsAimingHelp(settings.m_bCourseWeaponsAimingHelp);
  setSimpleDevices(settings.m_bSimpleDevices);
  // 5. The pilot's assistance: mixture (2..5), radiators (6..9), throttle limit (0, 1).
  setPilotFlag1(settings.m_bAutoThrottle);
  for (int option : {2, 3, 4, 5})
    setAssistOption(option, settings.m_bAutoMix);
  for (int option : {6, 7, 8, 9})
    setAssistOption(option, settings.m_bAutoRadiator);
  for (int option : {0, 1})
    setAssistOption(option, settings.m_bAutoThrottleLimit);
  // 6. Engines, physics and flight help.
  setEngineNegativeUse(settings.m_bEngineNoStop);
  setHotEngine(settings.m_bHotEngine);
  setPhysicsRealism(settings.m_bNoMoment);
  setPilotFlag0(settings.m_bAutoCoordination);
  setPilotFlag15(settings.m_bEasyFlight);
  setAutopilotAllowed(settings.m_bAutoPilot);
}
} // namespace SimulationSystem
