/*
 * Gathers the numbers that tune how one aircraft type is flown by the AI, in a flat struct that
 * its loading methods fill. Scalar fields carry a start value, so a fresh object is fully defined
 * before any file is read, though many of those values are plain zeros. Weapon lists are picked by
 * an enumerator and gains by a set index, so these constants and the array sizes have to change
 * together. Loading returns nothing; faults come out only through the callback handed in.
 */
#pragma once
// The AI configuration of an aircraft type at one skill level: the skill block of CAeroplane.txt
// and the type's own file (performance, cruise, dogfight with its skill sub-block, approach with
// the weapon-set lists, taxiing gains and the gain tables by airspeed). Each field bears its key's
// name; CAS values are km/h.
#include "objects/KeyedCurve.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// A forward declaration is enough because the loaders take only a pointer, which keeps the
// reader's header out of files that include this one.
class CFGREADER;

namespace AI
{
// The enumerators serve as indexes into m_WeaponSets, so they must run from 0 without gaps.
enum class EWeaponSet
{
  DEEP_DIVE,
  SHALLOW_DIVE,
  SALVO_2,
  SALVO_4,
  SALVO_ALL,
  // Sizes m_WeaponSets, here to five lists, so it must stay last; a new set goes before it.
  COUNT,
};

// Payload ids of one byte; a list ends at -1 or at its capacity.
struct SWeaponSetList
{
  static constexpr int CAPACITY = 127;
  // Stored unsigned, so -1 cannot be kept as an end mark (it would read as 255); the end is known
  // from m_nCount alone.
  std::uint8_t m_Ids[CAPACITY] = {};
  // Must stay within 0 to CAPACITY. Unused entries hold 0, which looks like a payload id, so a
  // reader has to stop at this count.
  std::int32_t m_nCount = 0;

  // The parameter is wider than the stored bytes: narrowed to a byte, 300 would become 44 and
  // could match a payload that was not asked for.
  bool contains(std::int32_t id) const;
};

// P, I, D and the lead time (s) that the channel's prediction looks ahead by.
struct SGainRecord
{
  float m_fP = 0.0f;
  float m_fI = 0.0f;
  float m_fD = 0.0f;
  float m_fLeadTime = 0.0f;
};

struct SPlaneTypeAIConfig
{
  // Gain sets: flight, taxiing.
  static constexpr int GAINS_FLIGHT = 0;
  // Indexes the second element of the roll, pitch, yaw and speed gain arrays; a third set would
  // need those arrays widened from 2.
  static constexpr int GAINS_TAXIING = 1;

  // Starts at the top level, the same one that skillLevel gives for 0. That method takes a signed
  // byte, so a raw 200 would arrive as -56 and count as level 1.
  std::uint8_t m_nSkill = 4;

  // Skill block of CAeroplane.txt.
  float m_fForestallingAngle = 0.0f, m_fForestallingAltitude = 0.0f;
  float m_fTargetCoordinationDistance = 0.0f, m_fWingmanCoordinationDistance = 0.0f;
  float m_fSituationTimeout = 0.0f, m_fThreatTreshold = 0.0f, m_fDVisNight = 0.0f;
  float m_fCriticalTargetCaptureTime = 300.0f, m_fCriticalTargetReleaseTime = 360.0f;
  float m_fCoveredThreatTreshold = 0.0f;
  float m_fIgnorTcritical = 800.0f, m_fIgnorT = 20.0f;
  std::int32_t m_nIgnorJcritical = 6;
  float m_fIgnorDcritical = 5000.0f, m_fIgnorDmax = 10000.0f;
  float m_f8OZ_Timer_ON_Min = 30.0f, m_f8OZ_Timer_ON_Add = 90.0f;
  float m_f8OZ_Timer_OFF_Min = 20.0f, m_f8OZ_Timer_OFF_Add = 70.0f;
  float m_f8OZ_DistanceTreshold = 1000.0f;
  std::int32_t m_nHitRateToDodge = 3;
  float m_fPursuitReturnTime = 0.1f, m_fGndAttackGunFireDistanceK = 0.8f;

  // performance.
  float m_fMaxSpeed = 0.0f, m_fMaxClimbRate = 0.0f, m_fServiceCeiling = 0.0f, m_fMinStructureHealth = 0.0f;
  bool m_bEngineWarming = false;
  float m_fMinEngineHealth = 0.0f;
  bool m_bPayloadDropBeforeLanding = true;
  float m_TurnRate[2] = {};

  // cruise: required.
  float m_fRefAngle = 0.0f, m_fRefRoll = 0.0f, m_fMaxRoll = 0.0f, m_fMaxRollClimb = 0.0f, m_fRefRollFactor = 0.0f;
  // Fields of the required group start at zero or false rather than at a flyable value, so they
  // mean nothing until the type file has been read; take care before dividing by one.
  float m_fRefAltError = 0.0f, m_fRefClimb = 0.0f, m_fRefClimbFactor = 0.0f, m_fRefSSA = 0.0f, m_fRefYawRate = 0.0f;
  float m_fTurnOffError = 0.0f, m_fTurnOnError = 0.0f, m_fMinRPM = 0.0f;
  float m_fMinCruiseCAS = 0.0f, m_fMinWingmanCAS = 0.0f, m_fLandingApproachCAS = 0.0f, m_fLandingTouchDownCAS = 0.0f;
  bool m_bLandingThrottleLimit = false, m_bApproachLowering = false, m_bApproachIgnition = false;
  bool m_bLandingRoundIgnition = false;
  float m_fTouchDownDistance = 0.0f, m_fTouchDownPitch = 0.0f, m_fTouchDownCYRFactor = 0.0f;
  bool m_bRestrictAttackAngle = false;
  float m_fMinAttackAngle = 0.0f, m_fMaxAttackAngle = 0.0f;
  bool m_bTakeoffElevatorSafe = false;
  float m_fTakeoffSafePitch = 0.0f;
  bool m_bTakeoffSurfaceSlope = false;
  float m_fTakeoffCriticalSlope = 0.0f, m_fCriticalTakeoffRoll = 0.0f, m_fTakeoffYawFactor = 0.0f;
  float m_fStallRollRate = 0.0f, m_fStallYawRate = 0.0f;
  bool m_bStructureAlert = false;
  float m_fStructureAlertNy = 0.0f, m_fStructureAlertTAS = 0.0f;
  bool m_bAttackIgnitionControl = false;
  // cruise: optional.
  float m_fTakeoffRefAngle = 15.0f, m_fRefDive = 0.0f, m_fRefDiveFactor = 0.0f, m_fPursueWingmanDist = 150.0f;
  float m_fLandRoundCAS0 = 280.0f, m_fLandRoundCAS1 = 270.0f, m_fLandRoundCAS2 = 230.0f;
  float m_fBrakePitchMax = 12.0f, m_fBrakePitchMin = 7.0f, m_fBrakeLimMin = 0.5f;
  // The zeros in the _NoFuel fields are start values, not speeds or distances an aircraft could
  // land with.
  float m_fLandingApproachCAS_NoFuel = 0.0f, m_fLandingTouchDownCAS_NoFuel = 0.0f;
  float m_fTouchDownDistance_NoFuel = 0.0f, m_fTouchDownPitch_NoFuel = 0.0f;
  float m_fTouchDownAlignHeight = 15.0f, m_fSmoothTouchDownHeight = 2.0f;
  float m_fStartTurnBeforeGlissadeDistance = 700.0f;
  float m_fTakeOffCAS = 0.0f, m_fTaxiingPIDSpeed = 0.0f, m_fSwitch_2_TaxiingPIDSpeed = 0.0f;
  float m_fMinNegativeAttackAngle = 0.0f, m_fMaxNegativeAttackAngle = 0.0f;
  float m_fMinSlipAngle = 8.0f, m_fMaxSlipAngle = 12.0f;
  bool m_bTaxiingPitch = false;
  float m_fTaxiD1 = 5.0f, m_fTaxiD2 = 10.0f, m_fTaxiD3 = 150.0f, m_fTaxiD4 = 400.0f;
  // Three speeds go with the four distances above, because D2 and D3 share one. The defaults rise
  // together: 7 for D1 at 5, 15 for D2 and D3 at 10 and 150, 60 for D4 at 400.
  float m_fTaxiSpeedD1 = 7.0f, m_fTaxiSpeedD2D3 = 15.0f, m_fTaxiSpeedD4 = 60.0f;
  float m_fTaxiBrakingThrottleUp = 1.0f, m_fTaxiMaxAngle = 15.0f, m_fTaxiMaxAside = 50.0f;
  // A Mach number, not a speed in km/h: near sea level, with sound at about 340 m/s, 0.82 is
  // roughly 279 m/s or 1004 km/h.
  float m_fStructureAlertMach = 0.82f;
  float m_fWingLeaderThrottleLowLimit = 0.15f, m_fWingLeaderThrottleUpLimit = 0.95f;
  float m_fWingLeaderLagCorrectionK = 1.0f;
  // By the defaults, Max and Min belong to the flaps and not to the speed: the Max field holds the
  // lower speed, 100 against 250, so the two must not be swapped to put them in order.
  float m_fTakeoffPitch = 15.0f, m_fMaxFlapsCAS = 100.0f, m_fMinFlapsCAS = 250.0f;
  std::int32_t m_nFlapsPosQuantity = 0;
  float m_fTakeOFFFlapsAngle = 0.5f, m_fLandingFlapsAngle = 1.0f;
  float m_fTakeOffBrakingMax = 0.0f, m_fTakeOffBrakingAngle = 15.0f;
  bool m_bDifferentialBrakes = false, m_bOpenCocpitWhileTaxi = false;
  float m_ftaxiWindLimit = 15.0f, m_fTouchDownPitchUpSpeed = 140.0f;
  bool m_bNeedFilter = false;
  float m_fMinStickMoveTime = 0.2f, m_fMaxStickMoveTime = 1.5f, m_fMinStickMoveCAS = 100.0f, m_fMaxStickMoveCAS = 350.0f;
  float m_fCruiseThrottleLimit = 1.0f, m_fWingmanLongDistSpeedFactor = 1.0f;
  float m_fHoldFormationParamA = 30.0f, m_fHoldFormationParamB = 50.0f;
  float m_fHoldFormationSupressDistInPlaneRadiuses = 6.0f;
  // Factors on either side of 1: applied to 400 km/h they give 384 and 416.
  float m_fHoldFormationInnerCircleSpeedFactor = 0.96f, m_fHoldFormationOuterCircleSpeedFactor = 1.04f;

  // dogfight skill sub-block.
  float m_fRefNoseAngle = 30.0f, m_fMinCAS1 = 200.0f, m_fMaxCAS2 = 450.0f, m_fMaxPitchRate = 180.0f;
  float m_fAttackDistance = 2000.0f, m_fEngageDistance = 3000.0f;
  float m_fMinFireDistance = 50.0f, m_fMaxFireDistance = 400.0f;
  // The Min angles are the wider ones, 5.5 against 1.5 for opening fire. Each stop angle is a
  // little wider than its open angle (6.8 over 5.5, 1.8 over 1.5); keep that gap, or a small
  // wobble at the limit could start and stop the fire in turn.
  float m_fMinOpenFireAngle = 5.5f, m_fMaxOpenFireAngle = 1.5f, m_fMinStopFireAngle = 6.8f, m_fMaxStopFireAngle = 1.8f;
  float m_fCollisionTimeTreshold = 1.15f, m_fHBTNegativeRoll = -80.0f, m_fHBTPositiveBTRoll = 80.0f;
  float m_fInterceptAltitudeAdvance = 1000.0f;
  // dogfight.
  float m_fMinSafeAltitude0 = 0.0f, m_fMaxSafeAltitude0 = 0.0f, m_fMinSafeAltitude45 = 0.0f, m_fMaxSafeAltitude45 = 0.0f;
  float m_fMinSafeAltitudeVP = 0.0f, m_fMaxSafeAltitudeVP = 0.0f;
  bool m_bCASPitchLimit = false;
  float m_fMinPitchCAS = 0.0f, m_fMaxPitchCAS = 0.0f, m_fSTVOffset = 0.0f, m_fYawAimingAngle = 0.0f;
  float m_fDiveCAS = 0.0f, m_fCruiseCAS = 0.0f, m_fClimbCAS = 0.0f;
  bool m_bRestrictPitchBySSA = false;
  float m_fMinPitchSSA = 0.0f, m_fMaxPitchSSA = 0.0f, m_fGunAirAimSmooth = -1.0f;

  // approach.
  float m_fVFAngle = 0.0f, m_fApproachRadius = 0.0f, m_fApproachDistance = 0.0f, m_fApproachAltitude = 0.0f;
  float m_fApproachCAS = 0.0f;
  bool m_bSpiralAttackApproach = false;
  float m_fApproachAltitudeCluster = 0.0f, m_fClusterAimLeading = 1.0f;
  float m_fGroundAttackDistance = 200.0f, m_fGroundEngageDistance = 3000.0f, m_fGroundEngageRocketK = 1.0f;
  float m_fDiveBombAltitude = 4000.0f, m_fDiveBombExitAltitude = 700.0f;
  bool m_bOwerWingDive = false;
  float m_fDiveSoftness = 4.0f, m_fPushDiveEntranceDistance = 1800.0f, m_fPushDiveEntranceK = 0.2f;
  float m_fShallowDiveAngle = 45.0f, m_fShallowExitAltitude = 100.0f, m_fShallowDiveEnterKoef = 1.0f;
  float m_fRoughtBombAiming = 1.0f, m_fGroundAttackExitAltitude = 120.0f;
  float m_fNearRocketAimError = 6.0f, m_fFarRocketAimError = 0.0f, m_fRocketAimSmooth = -1.0f;
  float m_fGunAimSmooth = 1.8f, m_fAimDamperCompensationTime = 1.45f;
  // The empty braces zero each list, so a set that was never filled has a count of 0.
  std::array<SWeaponSetList, std::size_t(EWeaponSet::COUNT)> m_WeaponSets{};

  // Gains by set (flight never comes from a file), wheel brakes, and the flight tables by CAS.
  SGainRecord m_RollGains[2], m_PitchGains[2], m_YawGains[2], m_SpeedGains[2];
  // A single set of three numbers, without the flight and taxiing pair and without a lead time.
  float m_WheelBrakeGains[3] = {};
  // Pitch has two tables, the second being m_AdaptPitchVy; the other channels have one each.
  SimulationSystem::keyedCurve m_AdaptRoll, m_AdaptPitch, m_AdaptPitchVy, m_AdaptYaw, m_AdaptSpeed;

  // The index is not checked, so COUNT must not be passed: it would read past the array. The
  // reference points into this object and lives no longer than it does.
  const SWeaponSetList& weaponSet(EWeaponSet set) const { return m_WeaponSets[std::size_t(set)]; }

  // The fault texts go to report, each as it arises.
  using Report = std::function<void(const std::string& text)>;
  // Everything for the type file named className at the skill level (1..4).
  void load(const std::string& className, int skill, const Report& report);
  // Returns nothing, so a caller that must know about a fault has to watch the report callback.
  void loadSkillBlock(const CFGREADER* file, const Report& report);
  void loadTypeFile(const CFGREADER* file, const std::string& className, const Report& report);

  // "novice", "normal", "high", "ace"; level 1 to 4.
  static const char* skillName(int skill);
  // 0 and above 4 count as 4, negative as 1.
  static int skillLevel(std::int8_t skillByte);
  // "LuaScripts\AI\" + name + ".txt".
  static std::string filePath(const std::string& name);
};
} // namespace AI
