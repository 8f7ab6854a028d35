/*
 * Fills mission objects from their blocks. Each read() calls its base class first and then takes
 * its own keys from the same CMissionBlock, so one set of marks covers the whole chain. No key
 * read here is required: an absent one leaves the member's initial value. finish() belongs after
 * the outermost read(), since a derived class's keys would count as unknown before that.
 */
#include "interfaces/mission/MissionCraft.h"

#include "interfaces/mission/MissionBlock.h"

namespace MissionManagerSpace
{
namespace
{
// Upper bound for keys that only have to be non-negative; it is exact as a double, which is how
// readInt() compares.
constexpr int kIntMax = 0x7FFFFFFF;
}

void MCraft::read(CMissionBlock& block)
{
  MissionObject::read(block);
  block.readInt("AILevel", m_iAILevel, 0, 4);
  block.readBool("CoopStart", m_bCoopStart);
  block.readInt("CallSign", m_iCallSign, 0, 255);
  block.readInt("CallNum", m_iCallNum, 0, 255);
  block.readInt("BeaconChan", m_iBeaconChan, 0, 255);
  block.readInt("Spotter", m_iSpotter, -1, 255);
  block.readInt("NumberInFormation", m_iNumberInFormation, -1, 255);
  block.readText("Skin", m_sSkin);
  block.readText("TCode", m_sTCode);
  block.readText("TCodeColor", m_sTCodeColor);
  block.readBool("DamageThreshold", m_bDamageThreshold);
  block.readInt("DamageReport", m_iDamageReport, 0, 100);
  block.readBool("Vulnerable", m_bVulnerable);
  block.readBool("Engageable", m_bEngageable);
  block.readBool("LimitAmmo", m_bLimitAmmo);
  block.readBool("DeleteAfterDeath", m_bDeleteAfterDeath);
  // A fraction, not a percentage: 0.5 is half a load, and 50 is refused.
  block.readFloat("Fuel", m_fFuel, 0, 1);
  block.readInt("PayloadId", m_iPayloadId, 0, kIntMax);
  block.readInt("WMMask", m_iWMMask, 0, kIntMax);
}

void MVehicle::read(CMissionBlock& block)
{
  MCraft::read(block);
  readMaintenance(block);
}

void MPlane::read(CMissionBlock& block)
{
  MCraft::read(block);
  block.readInt("StartInAir", m_iStartInAir, 0, 2);
  // At most one day, in seconds.
  block.readFloat("RouteTime", m_fRouteTime, 0, 86400);
  block.readInt("RTBDecision", m_iRTBDecision, 0, 255);
}

void MTrain::read(CMissionBlock& block)
{
  MCraft::read(block);
  // The names are taken as written, with no check here that such a script exists.
  block.readTexts("Carriages", m_Carriages);
}

void MAerostat::read(CMissionBlock& block)
{
  MCraft::read(block);
  block.readFloat("ObservationRadius", m_fObservationRadius, 0, 100000);
}

void MFlag::read(CMissionBlock& block)
{
  // Goes straight to MissionObject, so the craft settings above are not read for a flag.
  MissionObject::read(block);
  block.readFloat("StartHeight", m_fStartHeight, 0, 1);
  block.readFloat("SpeedFactor", m_fSpeedFactor, 0, 1000);
  block.readFloat("BlockThreshold", m_fBlockThreshold, 0, 1);
  block.readFloat("Radius", m_fRadius, 0, 100000);
  block.readInt("FlagType", m_iFlagType, 0, 2);
  block.readBool("CountPlanes", m_bCountPlanes);
  block.readBool("CountVehicles", m_bCountVehicles);
}
} // namespace MissionManagerSpace
