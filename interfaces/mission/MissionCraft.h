/*
 * Holds the settings of each kind of object, with the member initializers serving as the defaults
 * for keys a block leaves out. MCraft inherits its base's constructors, which lets each craft
 * class pass its own MOT_ type up to MissionObject. Values are written by read() alone and come
 * out through const getters. A new setting therefore needs a member with a default, a getter and a
 * line in the matching read(), or finish() will refuse its key.
 */
#pragma once
// Mission objects that move or act: vehicles, aircraft, trains, ships, balloons, effects and
// capture flags.
#include "interfaces/mission/MissionObject.h"

namespace MissionManagerSpace
{
// Settings every AI-driven craft shares.
class MCraft : public MissionObject
{
public:
  using MissionObject::MissionObject;

  // 0 is a player's craft, 1 to 4 the AI's skill.
  int getAILevel() const { return m_iAILevel; }
  bool getCoopStart() const { return m_bCoopStart; }
  int getCallSign() const { return m_iCallSign; }
  int getCallNum() const { return m_iCallNum; }
  int getBeaconChan() const { return m_iBeaconChan; }
  int getSpotter() const { return m_iSpotter; }
  int getNumberInFormation() const { return m_iNumberInFormation; }
  const std::string& getSkin() const { return m_sSkin; }
  const std::string& getTCode() const { return m_sTCode; }
  const std::string& getTCodeColor() const { return m_sTCodeColor; }
  bool getDamageThreshold() const { return m_bDamageThreshold; }
  // Percent.
  int getDamageReport() const { return m_iDamageReport; }
  bool getVulnerable() const { return m_bVulnerable; }
  bool getEngageable() const { return m_bEngageable; }
  bool getLimitAmmo() const { return m_bLimitAmmo; }
  bool getDeleteAfterDeath() const { return m_bDeleteAfterDeath; }
  // Fraction of a full load.
  float getFuel() const { return m_fFuel; }
  int getPayloadId() const { return m_iPayloadId; }
  int getWMMask() const { return m_iWMMask; }

  // Overrides must call this version first, or the shared craft keys stay unread and finish()
  // reports them as unknown.
  void read(CMissionBlock& block) override;

private:
  // The default is an AI craft; a player's craft has to say 0 in its block.
  int m_iAILevel = 2;
  bool m_bCoopStart = false;
  int m_iCallSign = 0;
  int m_iCallNum = 0;
  int m_iBeaconChan = 0;
  // -1 is also the lowest value read() accepts, so an unset spotter stays distinct from number 0.
  int m_iSpotter = -1;
  // As with the spotter, -1 lies outside the numbers from 0 up, so 0 remains a real position.
  int m_iNumberInFormation = -1;
  std::string m_sSkin;
  std::string m_sTCode;
  std::string m_sTCodeColor;
  bool m_bDamageThreshold = true;
  // read() keeps it within 0 to 100.
  int m_iDamageReport = 50;
  bool m_bVulnerable = true;
  bool m_bEngageable = true;
  bool m_bLimitAmmo = true;
  bool m_bDeleteAfterDeath = true;
  // A full load unless the block gives a smaller fraction; read() refuses anything above 1.
  float m_fFuel = 1.0f;
  int m_iPayloadId = 0;
  int m_iWMMask = 1;
};

// A craft that also carries the maintenance service, whose settings are read from the vehicle's
// own block after the craft keys.
class MVehicle : public MCraft, public CMaintenanceService
{
public:
  MVehicle() : MCraft(MOT_VEHICLE) {}

  void read(CMissionBlock& block) override;
};

class MPlane : public MCraft
{
public:
  MPlane() : MCraft(MOT_PLANE) {}

  // 0 in the air, 1 on the runway, 2 parked.
  int getStartInAir() const { return m_iStartInAir; }
  // Seconds of route after which the return-to-base decision is taken.
  float getRouteTime() const { return m_fRouteTime; }
  int getRTBDecision() const { return m_iRTBDecision; }

  void read(CMissionBlock& block) override;

private:
  // Aircraft begin in flight when the block has no such key.
  int m_iStartInAir = 0;
  float m_fRouteTime = 0;
  int m_iRTBDecision = 0;
};

class MTrain : public MCraft
{
public:
  MTrain() : MCraft(MOT_TRAIN) {}

  // Carriage scripts, behind the head in order.
  const std::vector<std::string>& getCarriages() const { return m_Carriages; }

  void read(CMissionBlock& block) override;

private:
  // Empty when the block names no carriages, which leaves the head alone.
  std::vector<std::string> m_Carriages;
};

// Adds no settings of its own, so a ship's block is read by MCraft::read().
class MShip : public MCraft
{
public:
  MShip() : MCraft(MOT_SHIP) {}
};

class MAerostat : public MCraft
{
public:
  MAerostat() : MCraft(MOT_AEROSTAT) {}

  float getObservationRadius() const { return m_fObservationRadius; }

  void read(CMissionBlock& block) override;

private:
  float m_fObservationRadius = 5000;
};

// Not a craft: it has no AI, fuel or payload settings, and MissionObject reads its block.
class MEffect : public MissionObject
{
public:
  MEffect() : MissionObject(MOT_EFFECT) {}
};

// Derives from MissionObject directly, so code that expects an MCraft can't be given a flag.
class MFlag : public MissionObject
{
public:
  MFlag() : MissionObject(MOT_FLAG) {}

  // Fraction of the staff, 0 to 1.
  float getStartHeight() const { return m_fStartHeight; }
  float getSpeedFactor() const { return m_fSpeedFactor; }
  float getBlockThreshold() const { return m_fBlockThreshold; }
  float getRadius() const { return m_fRadius; }
  // 0 sphere, 1 cylinder, 2 ground capture.
  int getFlagType() const { return m_iFlagType; }
  bool getCountPlanes() const { return m_bCountPlanes; }
  bool getCountVehicles() const { return m_bCountVehicles; }

  void read(CMissionBlock& block) override;

private:
  // Begins at the top of the staff by default.
  float m_fStartHeight = 1;
  float m_fSpeedFactor = 1;
  // A fraction like the start height; read() refuses values outside 0 to 1.
  float m_fBlockThreshold = 0.5f;
  float m_fRadius = 500;
  int m_iFlagType = 0;
  // Planes and vehicles both count unless the block turns one off; the two switches are
  // independent.
  bool m_bCountPlanes = true;
  bool m_bCountVehicles = true;
};
} // namespace MissionManagerSpace
