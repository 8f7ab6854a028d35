#pragma once
// What the mission's event reports read of the crafts, platforms, turrets and airfields of the
// world. The classes of those objects sit above the mission and answer these interfaces; a body
// that answers none of them is not reported.
#include <cstdint>
#include <string>

namespace SimulationSystem
{
// A craft's own values for the craft report and the ammunition event.
struct SCraftReading
{
  // The crew bot; 0 without one.
  std::int32_t m_iBotId = 0;
  // The crew bot that sat in it last: the seated one, else the one that left it; 0 when none.
  std::int32_t m_iSeatedBotId = 0;
  bool m_bBotIsPlayer = false;
  std::string m_sBotName;
  // Instrument readings of an aircraft; a turret's rounds in the bullets.
  std::int32_t m_iBullets = 0;
  std::int32_t m_iBombs = 0;
  std::int32_t m_iRockets = 0;
  // Place in the command group, negative without one.
  std::int32_t m_iGroupPlace = -1;
  bool m_bStartInAir = false;
  float m_fFuel = 0.0f;
  // An aircraft's payload, a platform's ammunition variant.
  std::int16_t m_iPayload = 0;
  std::int32_t m_iWeaponMods = 0;
};

class ICraftReports
{
public:
  virtual void readCraft(SCraftReading& reading) const = 0;

protected:
  ~ICraftReports() = default;
};

// An aircraft: the take-off and landing checks keep its airborne flag.
class IAircraftReports : public ICraftReports
{
public:
  virtual bool isAirborne() const = 0;
  virtual void setAirborne(bool airborne) = 0;
  // Metres above the ground under it.
  virtual float getTrueAltitude() const = 0;

protected:
  ~IAircraftReports() = default;
};

// What the mission's record of an aircraft sets on it after its flight model exists.
struct SMissionAircraftRecord
{
  bool m_bEngageable = true;
  bool m_bVulnerable = true;
  bool m_bLimitAmmo = true;
  bool m_bDeleteAfterDeath = true;
  std::int32_t m_iPayload = 0;
  float m_fFuel = 1.0f;
  std::string m_sSkin;
  std::int32_t m_iCallSign = 0;
  std::int32_t m_iCallNumber = 0;
  float m_fRouteTime = 0.0f;
  bool m_bRTBDecision = true;
};

// A player's spawn request and the server's difficulty switches, as the aircraft applies them.
struct SAircraftSpawnSettings
{
  std::int32_t m_iWeaponMods = 1;
  float m_fFuel = 1.0f;
  std::int32_t m_iPayload = 0;
  float m_fParallax = 150.0f;
  float m_fBombFuse = 0.0f;
  // Empty when the request names none.
  std::string m_sSkin;
  bool m_bInvulnerability = false;
  bool m_bNoBreak = false;
  bool m_bUnlimitFuel = false;
  bool m_bUnlimitAmmo = false;
  bool m_bNoMisfire = false;
  bool m_bAimingHelp = false;
  bool m_bCourseWeaponsAimingHelp = false;
  bool m_bSimpleDevices = false;
  bool m_bAutoThrottle = false;
  bool m_bAutoMix = false;
  bool m_bAutoRadiator = false;
  bool m_bAutoThrottleLimit = false;
  bool m_bEngineNoStop = false;
  bool m_bHotEngine = false;
  bool m_bNoMoment = false;
  bool m_bAutoCoordination = false;
  bool m_bEasyFlight = false;
  bool m_bAutoPilot = false;
};

// An aircraft as the mission creates it: the flight model, the start and the mission's options,
// called in the creation order after the factory made and initialised the aircraft.
class IMissionAircraft
{
public:
  // False for a network image and on every failure.
  virtual bool initTVK() = 0;
  // 0 in the air, 1 on the ground with the engine running, 2 parked.
  virtual void setStartMode(std::int32_t mode) = 0;
  virtual void setMissionAngles(float a, float b, float c) = 0;
  virtual void setSpecialFlag(bool engageable) = 0;
  virtual bool getSpecialFlag() const = 0;
  // 0..1; −2 for a value out of range, which is not stored.
  virtual std::int32_t setOptionsDamageable(float value) = 0;
  virtual std::int32_t setMissionManagerDamageable(float value) = 0;
  virtual std::int32_t setOptionsVulnerable(float value) = 0;
  virtual std::int32_t setMissionManagerVulnerable(float value) = 0;
  // A change switches the guns' ammunition mode.
  virtual void setUnlimAmmo(bool unlimited) = 0;
  // 0..127, else 0 with a report; the payload-set flag.
  virtual bool setPayloadVariant(std::int32_t variant) = 0;
  // A share of the tanks' capacity, limited to 0..1.
  virtual void setFuelCapacity(float fraction) = 0;
  // The record's options from the special flag to the return-to-base decision, in that order.
  virtual void applyMissionRecord(const SMissionAircraftRecord& record) = 0;
  // The spawn request, then the difficulty switches, in their fixed order.
  virtual void applySpawnSettings(const SAircraftSpawnSettings& settings) = 0;
  // The weapon modes the aircraft is fitted with; it publishes them as command 20013.
  virtual void setWeaponMods(std::int32_t mask) = 0;
  // The guns of the weapon modes and their belts, once the modes, payload and options are set.
  virtual void initGunsAndAmmunition() = 0;
  // An animation argument of the airframe, kept over what the flight model draws.
  virtual void setAnimationArg(std::int32_t id, float value) = 0;
  // An object of the configuration path to attach at the site later (a turret modification).
  virtual void setIndexedText(std::int32_t site, const char* text) = 0;
  // The head-shake setting, 0..1.
  virtual void setHeadShake(double level) = 0;

protected:
  ~IMissionAircraft() = default;
};

// A physics platform's start: it counts the checks on which it moves while ready.
struct SPlatformStart
{
  std::uint8_t m_bStarted = 0;
  std::uint8_t m_bReady = 0;
  std::int32_t m_iMovingChecks = 0;
};

class IPlatformReports : public ICraftReports
{
public:
  virtual SPlatformStart& editPlatformStart() = 0;

protected:
  ~IPlatformReports() = default;
};

// A turret on a craft or emplacement.
class ITurretReports : public ICraftReports
{
public:
  virtual std::int32_t countRemainingRounds() const = 0;

protected:
  ~ITurretReports() = default;
};

class IAirfieldReports
{
public:
  // The ids of the objects bound to land here, at most max of them; their number.
  virtual int collectLandingTargets(std::int32_t* ids, int max) const = 0;

protected:
  ~IAirfieldReports() = default;
};
} // namespace SimulationSystem
