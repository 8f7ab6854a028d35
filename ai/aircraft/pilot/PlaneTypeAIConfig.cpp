#include "ai/aircraft/pilot/PlaneTypeAIConfig.h"

#include "interfaces/common/CfgPool.h"

#include <algorithm>
#include <cstdio>

namespace AI
{
namespace
{
const char* const SKILL_NAMES[] = {"novice", "normal", "high", "ace"};
const char* const WEAPON_SET_NAMES[] = {"DeepDiveWeaponSet", "ShallowDiveWeaponSet", "Salvo2WeaponSet",
                                        "Salvo4WeaponSet", "SalvoAllWeaponSet"};
constexpr int MAX_ADAPT_BLOCKS = 1000;

std::string format(const char* pattern, const std::string& a, const std::string& b = std::string())
{
  char text[512];
  std::snprintf(text, sizeof(text), pattern, a.c_str(), b.c_str());
  return text;
}

// The keys of one block; a required key that is missing reads 0 with a report.
struct SBlockKeys
{
  const CFGREADER* m_pBlock;
  const char* m_sBlock;
  const std::string& m_sFile;
  const SPlaneTypeAIConfig::Report& m_Report;

  bool has(const char* key) const { return m_pBlock->HasVar(key); }
  bool present(const char* key) const
  {
    if (has(key))
      return true;
    m_Report(format("Key \"%s\" is missing in block \"%s\" of ", key, m_sBlock) + m_sFile);
    return false;
  }
  float number(const char* key, float def) const { return m_pBlock->GetVarFloat(key, def); }
  float required(const char* key) const { return present(key) ? m_pBlock->GetVarFloat(key) : 0.0f; }
  bool flag(const char* key, bool def) const { return m_pBlock->GetVarBoolean(key, def); }
  bool requiredFlag(const char* key) const { return present(key) && m_pBlock->GetVarBoolean(key); }
  std::int32_t integer(const char* key, std::int32_t def) const { return m_pBlock->GetVarInt(key, def); }
};

// Four numbers into a gain record; false (record untouched) when the key is missing.
bool readGains(const CFGREADER* block, const char* key, SGainRecord& out)
{
  float values[4];
  if (!block->GetVarFloatVector(key, values, 4))
    return false;
  out = {values[0], values[1], values[2], values[3]};
  return true;
}

void readWeaponSet(const CFGVARIABLE& variable, SWeaponSetList& list)
{
  list.m_nCount = 0;
  // Bounded: a longer list keeps its first ids.
  for (int i = 0; i < variable.valueCount() && list.m_nCount < SWeaponSetList::CAPACITY; ++i)
  {
    const std::int32_t id = variable.getInt(i);
    if (id == -1)
      break;
    list.m_Ids[list.m_nCount++] = std::uint8_t(id);
  }
}
} // namespace

bool SWeaponSetList::contains(std::int32_t id) const
{
  return std::find(m_Ids, m_Ids + m_nCount, std::uint8_t(id)) != m_Ids + m_nCount && id >= 0 && id < 256;
}

const char* SPlaneTypeAIConfig::skillName(int skill)
{
  return SKILL_NAMES[std::clamp(skill, 1, 4) - 1];
}

int SPlaneTypeAIConfig::skillLevel(std::int8_t skillByte)
{
  if (skillByte < 0)
    return 1;
  return skillByte == 0 || skillByte > 4 ? 4 : skillByte;
}

std::string SPlaneTypeAIConfig::filePath(const std::string& name)
{
  return "LuaScripts\\AI\\" + name + ".txt";
}

void SPlaneTypeAIConfig::load(const std::string& className, int skill, const Report& report)
{
  *this = SPlaneTypeAIConfig();
  m_nSkill = std::uint8_t(skill);
  m_nHitRateToDodge = skill >= 4 ? 3 : skill == 3 ? 2 : 1;
  CFGHandle common = CCFGPool::inst()->getConfig(filePath("CAeroplane"));
  if (common && common->IsLoaded())
    loadSkillBlock(common.get(), report);
  else
    report("Missing configuration file: CAeroplane.txt");
  CFGHandle type = CCFGPool::inst()->getConfig(filePath(className));
  if (type && type->IsLoaded())
    loadTypeFile(type.get(), className, report);
  else
    report(format("Missing configuration file: %s", className));
}

void SPlaneTypeAIConfig::loadSkillBlock(const CFGREADER* file, const Report& report)
{
  const char* name = skillName(m_nSkill);
  const CFGREADER* block = file->GetBlock(name);
  if (!block)
  {
    report(format("Block \"%s\" is missing in CAeroplane.txt", name));
    return;
  }
  const std::string where = "CAeroplane.txt";
  const SBlockKeys k{block, name, where, report};
  m_fForestallingAngle = k.required("ForestallingAngle");
  m_fForestallingAltitude = k.required("ForestallingAltitude");
  m_fTargetCoordinationDistance = k.required("TargetCoordinationDistance");
  m_fWingmanCoordinationDistance = k.required("WingmanCoordinationDistance");
  m_fSituationTimeout = k.required("SituationTimeout");
  m_fThreatTreshold = k.required("ThreatTreshold");
  m_fDVisNight = k.required("DVisNight");
  m_fCriticalTargetCaptureTime = k.required("CriticalTargetCaptureTime");
  m_fCriticalTargetReleaseTime = k.required("CriticalTargetReleaseTime");
  m_fCoveredThreatTreshold = k.number("CoveredThreatTreshold", m_fThreatTreshold);
  m_fIgnorTcritical = k.number("IgnorTcritical", m_fIgnorTcritical);
  m_fIgnorT = k.number("IgnorT", m_fIgnorT);
  m_nIgnorJcritical = k.integer("IgnorJcritical", m_nIgnorJcritical);
  m_fIgnorDcritical = k.number("IgnorDcritical", m_fIgnorDcritical);
  m_fIgnorDmax = k.number("IgnorDmax", m_fIgnorDmax);
  m_f8OZ_Timer_ON_Min = k.number("8OZ_Timer_ON_Min", m_f8OZ_Timer_ON_Min);
  m_f8OZ_Timer_ON_Add = k.number("8OZ_Timer_ON_Add", m_f8OZ_Timer_ON_Add);
  m_f8OZ_Timer_OFF_Min = k.number("8OZ_Timer_OFF_Min", m_f8OZ_Timer_OFF_Min);
  m_f8OZ_Timer_OFF_Add = k.number("8OZ_Timer_OFF_Add", m_f8OZ_Timer_OFF_Add);
  m_f8OZ_DistanceTreshold = k.number("8OZ_DistanceTreshold", m_f8OZ_DistanceTreshold);
  m_nHitRateToDodge = k.integer("HitRateToDodge", m_nHitRateToDodge);
  m_fPursuitReturnTime = k.number("PursuitReturnTime", m_fPursuitReturnTime);
  m_fGndAttackGunFireDistanceK = k.number("GndAttackGunFireDistanceK", m_fGndAttackGunFireDistanceK);
}

namespace
{
void readPerformance(SPlaneTypeAIConfig& c, const SBlockKeys& k)
{
  c.m_fMaxSpeed = k.required("MaxSpeed");
  c.m_fMaxClimbRate = k.required("MaxClimbRate");
  c.m_fServiceCeiling = k.required("ServiceCeiling");
  c.m_fMinStructureHealth = k.required("MinStructureHealth");
  c.m_bEngineWarming = k.requiredFlag("EngineWarming");
  c.m_fMinEngineHealth = k.number("MinEngineHealth", 0.0f);
  c.m_bPayloadDropBeforeLanding = k.flag("PayloadDropBeforeLanding", true);
  if (!k.m_pBlock->GetVarFloatVector("TurnRate", c.m_TurnRate, 2))
    c.m_TurnRate[0] = c.m_TurnRate[1] = 0.0f;
}

void readCruiseRequired(SPlaneTypeAIConfig& c, const SBlockKeys& k)
{
  c.m_fRefAngle = k.required("RefAngle");
  c.m_fRefRoll = k.required("RefRoll");
  c.m_fMaxRoll = k.required("MaxRoll");
  c.m_fMaxRollClimb = k.required("MaxRollClimb");
  c.m_fRefRollFactor = k.required("RefRollFactor");
  c.m_fRefAltError = k.required("RefAltError");
  c.m_fRefClimb = k.required("RefClimb");
  c.m_fRefClimbFactor = k.required("RefClimbFactor");
  c.m_fRefSSA = k.required("RefSSA");
  c.m_fRefYawRate = k.required("RefYawRate");
  c.m_fTurnOffError = k.required("TurnOffError");
  c.m_fTurnOnError = k.required("TurnOnError");
  c.m_fMinRPM = k.required("MinRPM");
  c.m_fMinCruiseCAS = k.required("MinCruiseCAS");
  c.m_fMinWingmanCAS = k.required("MinWingmanCAS");
  c.m_fLandingApproachCAS = k.required("LandingApproachCAS");
  c.m_fLandingTouchDownCAS = k.required("LandingTouchDownCAS");
  c.m_bLandingThrottleLimit = k.requiredFlag("LandingThrottleLimit");
  c.m_bApproachLowering = k.requiredFlag("ApproachLowering");
  c.m_bApproachIgnition = k.requiredFlag("ApproachIgnition");
  c.m_bLandingRoundIgnition = k.requiredFlag("LandingRoundIgnition");
  c.m_fTouchDownDistance = k.required("TouchDownDistance");
  c.m_fTouchDownPitch = k.required("TouchDownPitch");
  c.m_fTouchDownCYRFactor = k.required("TouchDownCYRFactor");
  c.m_bRestrictAttackAngle = k.requiredFlag("RestrictAttackAngle");
  c.m_fMinAttackAngle = k.required("MinAttackAngle");
  c.m_fMaxAttackAngle = k.required("MaxAttackAngle");
  c.m_bTakeoffElevatorSafe = k.requiredFlag("TakeoffElevatorSafe");
  c.m_fTakeoffSafePitch = k.required("TakeoffSafePitch");
  c.m_bTakeoffSurfaceSlope = k.requiredFlag("TakeoffSurfaceSlope");
  c.m_fTakeoffCriticalSlope = k.required("TakeoffCriticalSlope");
  c.m_fCriticalTakeoffRoll = k.required("CriticalTakeoffRoll");
  c.m_fTakeoffYawFactor = k.required("TakeoffYawFactor");
  c.m_fStallRollRate = k.required("StallRollRate");
  c.m_fStallYawRate = k.required("StallYawRate");
  c.m_bStructureAlert = k.requiredFlag("StructureAlert");
  c.m_fStructureAlertNy = k.required("StructureAlertNy");
  c.m_fStructureAlertTAS = k.required("StructureAlertTAS");
  c.m_bAttackIgnitionControl = k.requiredFlag("AttackIgnitionControl");
}

// The optional keys whose defaults are other keys' values.
void readCruiseDerived(SPlaneTypeAIConfig& c, const SBlockKeys& k)
{
  c.m_fRefDive = k.number("RefDive", c.m_fRefClimb);
  c.m_fRefDiveFactor = k.number("RefDiveFactor", c.m_fRefClimbFactor);
  c.m_fLandingApproachCAS_NoFuel = k.number("LandingApproachCAS_NoFuel", c.m_fLandingApproachCAS);
  c.m_fLandingTouchDownCAS_NoFuel = k.number("LandingTouchDownCAS_NoFuel", c.m_fLandingTouchDownCAS);
  c.m_fTouchDownDistance_NoFuel = k.number("TouchDownDistance_NoFuel", c.m_fTouchDownDistance);
  c.m_fTouchDownPitch_NoFuel = k.number("TouchDownPitch_NoFuel", c.m_fTouchDownPitch);
  c.m_fTakeOffCAS = k.number("TakeOffCAS", c.m_fLandingApproachCAS);
  c.m_fTaxiingPIDSpeed = k.number("TaxiingPIDSpeed", c.m_fTakeOffCAS + 10.0f);
  c.m_fSwitch_2_TaxiingPIDSpeed = k.number("Switch_2_TaxiingPIDSpeed", c.m_fLandingTouchDownCAS - 20.0f);
  c.m_fMinNegativeAttackAngle = k.number("MinNegativeAttackAngle", -c.m_fMinAttackAngle);
  c.m_fMaxNegativeAttackAngle = k.number("MaxNegativeAttackAngle", -c.m_fMaxAttackAngle);
}

void readCruiseOptional(SPlaneTypeAIConfig& c, const SBlockKeys& k)
{
  struct SKey
  {
    const char* m_sKey;
    float SPlaneTypeAIConfig::*m_pField;
  };
  // Each default is the field's initial value.
  static const SKey KEYS[] = {
    {"TakeoffRefAngle", &SPlaneTypeAIConfig::m_fTakeoffRefAngle},
    {"PursueWingmanDist", &SPlaneTypeAIConfig::m_fPursueWingmanDist},
    {"LandRoundCAS0", &SPlaneTypeAIConfig::m_fLandRoundCAS0},
    {"LandRoundCAS1", &SPlaneTypeAIConfig::m_fLandRoundCAS1},
    {"LandRoundCAS2", &SPlaneTypeAIConfig::m_fLandRoundCAS2},
    {"BrakePitchMax", &SPlaneTypeAIConfig::m_fBrakePitchMax},
    {"BrakePitchMin", &SPlaneTypeAIConfig::m_fBrakePitchMin},
    {"BrakeLimMin", &SPlaneTypeAIConfig::m_fBrakeLimMin},
    {"TouchDownAlignHeight", &SPlaneTypeAIConfig::m_fTouchDownAlignHeight},
    {"SmoothTouchDownHeight", &SPlaneTypeAIConfig::m_fSmoothTouchDownHeight},
    {"StartTurnBeforeGlissadeDistance", &SPlaneTypeAIConfig::m_fStartTurnBeforeGlissadeDistance},
    {"MinSlipAngle", &SPlaneTypeAIConfig::m_fMinSlipAngle},
    {"MaxSlipAngle", &SPlaneTypeAIConfig::m_fMaxSlipAngle},
    {"TaxiD1", &SPlaneTypeAIConfig::m_fTaxiD1},
    {"TaxiD2", &SPlaneTypeAIConfig::m_fTaxiD2},
    {"TaxiD3", &SPlaneTypeAIConfig::m_fTaxiD3},
    {"TaxiD4", &SPlaneTypeAIConfig::m_fTaxiD4},
    {"TaxiSpeedD1", &SPlaneTypeAIConfig::m_fTaxiSpeedD1},
    {"TaxiSpeedD2D3", &SPlaneTypeAIConfig::m_fTaxiSpeedD2D3},
    {"TaxiSpeedD4", &SPlaneTypeAIConfig::m_fTaxiSpeedD4},
    {"TaxiBrakingThrottleUp", &SPlaneTypeAIConfig::m_fTaxiBrakingThrottleUp},
    {"TaxiMaxAngle", &SPlaneTypeAIConfig::m_fTaxiMaxAngle},
    {"TaxiMaxAside", &SPlaneTypeAIConfig::m_fTaxiMaxAside},
    {"StructureAlertMach", &SPlaneTypeAIConfig::m_fStructureAlertMach},
    {"WingLeaderThrottleLowLimit", &SPlaneTypeAIConfig::m_fWingLeaderThrottleLowLimit},
    {"WingLeaderThrottleUpLimit", &SPlaneTypeAIConfig::m_fWingLeaderThrottleUpLimit},
    {"WingLeaderLagCorrectionK", &SPlaneTypeAIConfig::m_fWingLeaderLagCorrectionK},
    {"TakeoffPitch", &SPlaneTypeAIConfig::m_fTakeoffPitch},
    {"MaxFlapsCAS", &SPlaneTypeAIConfig::m_fMaxFlapsCAS},
    {"MinFlapsCAS", &SPlaneTypeAIConfig::m_fMinFlapsCAS},
    {"TakeOFFFlapsAngle", &SPlaneTypeAIConfig::m_fTakeOFFFlapsAngle},
    {"LandingFlapsAngle", &SPlaneTypeAIConfig::m_fLandingFlapsAngle},
    {"TakeOffBrakingMax", &SPlaneTypeAIConfig::m_fTakeOffBrakingMax},
    {"TakeOffBrakingAngle", &SPlaneTypeAIConfig::m_fTakeOffBrakingAngle},
    {"taxiWindLimit", &SPlaneTypeAIConfig::m_ftaxiWindLimit},
    {"TouchDownPitchUpSpeed", &SPlaneTypeAIConfig::m_fTouchDownPitchUpSpeed},
    {"MinStickMoveTime", &SPlaneTypeAIConfig::m_fMinStickMoveTime},
    {"MaxStickMoveTime", &SPlaneTypeAIConfig::m_fMaxStickMoveTime},
    {"MinStickMoveCAS", &SPlaneTypeAIConfig::m_fMinStickMoveCAS},
    {"MaxStickMoveCAS", &SPlaneTypeAIConfig::m_fMaxStickMoveCAS},
    {"CruiseThrottleLimit", &SPlaneTypeAIConfig::m_fCruiseThrottleLimit},
    {"WingmanLongDistSpeedFactor", &SPlaneTypeAIConfig::m_fWingmanLongDistSpeedFactor},
    {"HoldFormationParamA", &SPlaneTypeAIConfig::m_fHoldFormationParamA},
    {"HoldFormationParamB", &SPlaneTypeAIConfig::m_fHoldFormationParamB},
    {"HoldFormationSupressDistInPlaneRadiuses", &SPlaneTypeAIConfig::m_fHoldFormationSupressDistInPlaneRadiuses},
    {"HoldFormationInnerCircleSpeedFactor", &SPlaneTypeAIConfig::m_fHoldFormationInnerCircleSpeedFactor},
    {"HoldFormationOuterCircleSpeedFactor", &SPlaneTypeAIConfig::m_fHoldFormationOuterCircleSpeedFactor},
  };
  for (const SKey& key : KEYS)
    c.*key.m_pField = k.number(key.m_sKey, c.*key.m_pField);
  c.m_bTaxiingPitch = k.flag("TaxiingPitch", false);
  c.m_bDifferentialBrakes = k.flag("DifferentialBrakes", false);
  c.m_bOpenCocpitWhileTaxi = k.flag("OpenCocpitWhileTaxi", false);
  c.m_bNeedFilter = k.flag("NeedFilter", false);
  c.m_nFlapsPosQuantity = k.integer("FlapsPosQuantity", 0);
  // One position is no choice: the flaps go by up and down.
  if (c.m_nFlapsPosQuantity == 1)
    c.m_nFlapsPosQuantity = 2;
}

void readDogfightSkill(SPlaneTypeAIConfig& c, const SBlockKeys& k)
{
  c.m_fRefNoseAngle = k.number("RefNoseAngle", c.m_fRefNoseAngle);
  c.m_fMinCAS1 = k.number("MinCAS1", c.m_fMinCAS1);
  c.m_fMaxCAS2 = k.number("MaxCAS2", c.m_fMaxCAS2);
  c.m_fMaxPitchRate = k.number("MaxPitchRate", c.m_fMaxPitchRate);
  c.m_fAttackDistance = k.number("AttackDistance", c.m_fAttackDistance);
  c.m_fEngageDistance = k.number("EngageDistance", c.m_fEngageDistance);
  c.m_fMinFireDistance = k.number("MinFireDistance", c.m_fMinFireDistance);
  c.m_fMaxFireDistance = k.number("MaxFireDistance", c.m_fMaxFireDistance);
  c.m_fMinOpenFireAngle = k.number("MinOpenFireAngle", c.m_fMinOpenFireAngle);
  c.m_fMaxOpenFireAngle = k.number("MaxOpenFireAngle", c.m_fMaxOpenFireAngle);
  c.m_fMinStopFireAngle = k.number("MinStopFireAngle", c.m_fMinStopFireAngle);
  c.m_fMaxStopFireAngle = k.number("MaxStopFireAngle", c.m_fMaxStopFireAngle);
  c.m_fCollisionTimeTreshold = k.number("CollisionTimeTreshold", c.m_fCollisionTimeTreshold);
  c.m_fHBTNegativeRoll = k.number("HBTNegativeRoll", c.m_fHBTNegativeRoll);
  c.m_fHBTPositiveBTRoll = k.number("HBTPositiveBTRoll", c.m_fHBTPositiveBTRoll);
  c.m_fInterceptAltitudeAdvance = k.number("InterceptAltitudeAdvance", c.m_fInterceptAltitudeAdvance);
}

void readDogfight(SPlaneTypeAIConfig& c, const SBlockKeys& k)
{
  c.m_fMinSafeAltitude0 = k.required("MinSafeAltitude0");
  c.m_fMaxSafeAltitude0 = k.required("MaxSafeAltitude0");
  c.m_fMinSafeAltitude45 = k.required("MinSafeAltitude45");
  c.m_fMaxSafeAltitude45 = k.required("MaxSafeAltitude45");
  c.m_fMinSafeAltitudeVP = k.required("MinSafeAltitudeVP");
  c.m_fMaxSafeAltitudeVP = k.required("MaxSafeAltitudeVP");
  c.m_bCASPitchLimit = k.requiredFlag("CASPitchLimit");
  c.m_fMinPitchCAS = k.required("MinPitchCAS");
  c.m_fMaxPitchCAS = k.required("MaxPitchCAS");
  c.m_fSTVOffset = k.required("STVOffset");
  c.m_fYawAimingAngle = k.required("YawAimingAngle");
  c.m_fDiveCAS = k.required("DiveCAS");
  c.m_fCruiseCAS = k.required("CruiseCAS");
  c.m_fClimbCAS = k.required("ClimbCAS");
  c.m_bRestrictPitchBySSA = k.requiredFlag("RestrictPitchBySSA");
  c.m_fMinPitchSSA = k.required("MinPitchSSA");
  c.m_fMaxPitchSSA = k.required("MaxPitchSSA");
  c.m_fGunAirAimSmooth = k.number("GunAirAimSmooth", -1.0f);
}

void readApproach(SPlaneTypeAIConfig& c, const SBlockKeys& k)
{
  c.m_fVFAngle = k.required("VFAngle");
  c.m_fApproachRadius = k.required("ApproachRadius");
  c.m_fApproachDistance = k.required("ApproachDistance");
  c.m_fApproachAltitude = k.required("ApproachAltitude");
  c.m_fApproachCAS = k.required("ApproachCAS");
  c.m_bSpiralAttackApproach = k.requiredFlag("SpiralAttackApproach");
  c.m_fApproachAltitudeCluster = k.number("ApproachAltitudeCluster", c.m_fApproachAltitudeCluster);
  c.m_fClusterAimLeading = k.number("ClusterAimLeading", c.m_fClusterAimLeading);
  c.m_fGroundAttackDistance = k.number("GroundAttackDistance", c.m_fGroundAttackDistance);
  c.m_fGroundEngageDistance = k.number("GroundEngageDistance", c.m_fGroundEngageDistance);
  c.m_fGroundEngageRocketK = k.number("GroundEngageRocketK", c.m_fGroundEngageRocketK);
  c.m_fDiveBombAltitude = k.number("DiveBombAltitude", c.m_fDiveBombAltitude);
  c.m_fDiveBombExitAltitude = k.number("DiveBombExitAltitude", c.m_fDiveBombExitAltitude);
  c.m_bOwerWingDive = k.flag("OwerWingDive", false);
  c.m_fDiveSoftness = k.number("DiveSoftness", c.m_fDiveSoftness);
  c.m_fPushDiveEntranceDistance = k.number("PushDiveEntranceDistance", c.m_fPushDiveEntranceDistance);
  c.m_fPushDiveEntranceK = k.number("PushDiveEntranceK", c.m_fPushDiveEntranceK);
  c.m_fShallowDiveAngle = std::clamp(k.number("ShallowDiveAngle", 45.0f), 10.0f, 80.0f);
  c.m_fShallowExitAltitude = k.number("ShallowExitAltitude", c.m_fShallowExitAltitude);
  c.m_fShallowDiveEnterKoef = k.number("ShallowDiveEnterKoef", c.m_fShallowDiveEnterKoef);
  c.m_fRoughtBombAiming = k.number("RoughtBombAiming", c.m_fRoughtBombAiming);
  c.m_fGroundAttackExitAltitude = k.number("GroundAttackExitAltitude", c.m_fGroundAttackExitAltitude);
  c.m_fNearRocketAimError = k.number("NearRocketAimError", c.m_fNearRocketAimError);
  c.m_fFarRocketAimError = k.number("FarRocketAimError", c.m_fFarRocketAimError);
  c.m_fRocketAimSmooth = k.number("RocketAimSmooth", c.m_fRocketAimSmooth);
  c.m_fGunAimSmooth = k.number("GunAimSmooth", c.m_fGunAimSmooth);
  c.m_fAimDamperCompensationTime = k.number("AimDamperCompensationTime", c.m_fAimDamperCompensationTime);
  for (int i = 0; i < k.m_pBlock->GetAllVars(); ++i)
  {
    const CFGVARIABLE* variable = k.m_pBlock->GetVar(i);
    for (std::size_t set = 0; set < c.m_WeaponSets.size(); ++set)
      if (variable && variable->isNamed(WEAPON_SET_NAMES[set]))
        readWeaponSet(*variable, c.m_WeaponSets[set]);
  }
}

void readTaxiingGains(SPlaneTypeAIConfig& c, const CFGREADER* block, const std::string& file,
                      const SPlaneTypeAIConfig::Report& report)
{
  const int taxi = SPlaneTypeAIConfig::GAINS_TAXIING;
  const struct
  {
    const char* m_sKey;
    SGainRecord& m_Record;
  } channels[] = {{"Roll", c.m_RollGains[taxi]},
                  {"Pitch", c.m_PitchGains[taxi]},
                  {"Yaw", c.m_YawGains[taxi]},
                  {"Speed", c.m_SpeedGains[taxi]}};
  for (const auto& channel : channels)
    if (!readGains(block, channel.m_sKey, channel.m_Record))
      report(format("%s taxiing PID info is missing in ", channel.m_sKey) + file);
  if (!block->GetVarFloatVector("WheelBrakes", c.m_WheelBrakeGains, 3))
    report(format("WheelBrakes taxiing PID info is missing in %s", file));
}

// One table entry at the block's CAS; a missing vector is reported and not added.
void readAdaptEntry(const CFGREADER* block, const char* key, const char* name, float cas,
                    SimulationSystem::keyedCurve& table, const std::string& file,
                    const SPlaneTypeAIConfig::Report& report)
{
  SGainRecord gains;
  if (!readGains(block, key, gains))
  {
    report(format("%s taxiing PID info is missing in ", name) + file);
    return;
  }
  table.insertRecord(cas, {gains.m_fP, gains.m_fI, gains.m_fD, gains.m_fLeadTime});
}

void readAdaptiveGains(SPlaneTypeAIConfig& c, const CFGREADER* file, const std::string& className,
                       const SPlaneTypeAIConfig::Report& report)
{
  int blocks = 0;
  for (; blocks < MAX_ADAPT_BLOCKS; ++blocks)
  {
    const CFGREADER* block = file->GetBlock(("adapt_pid_" + std::to_string(blocks)).c_str());
    if (!block)
      break;
    const float cas = block->GetVarFloat("CAS", 300.0f);
    readAdaptEntry(block, "Roll", "Roll", cas, c.m_AdaptRoll, className, report);
    readAdaptEntry(block, "Pitch", "Pitch", cas, c.m_AdaptPitch, className, report);
    readAdaptEntry(block, "PitchVy", "Pitch Vy", cas, c.m_AdaptPitchVy, className, report);
    readAdaptEntry(block, "Yaw", "Yaw", cas, c.m_AdaptYaw, className, report);
    readAdaptEntry(block, "Speed", "Speed", cas, c.m_AdaptSpeed, className, report);
  }
  // One entry is no schedule: the flight gains stay as they are (zero).
  if (blocks < 2)
    report(format("fewer than two adapt_pid entries for %s: flight gains are zero", className));
}
} // namespace

void SPlaneTypeAIConfig::loadTypeFile(const CFGREADER* file, const std::string& className, const Report& report)
{
  auto block = [&](const char* name) {
    const CFGREADER* found = file->GetBlock(name);
    if (!found)
      report(format("Block \"%s\" is missing in %s", name, className));
    return found;
  };
  if (const CFGREADER* b = block("performance"))
    readPerformance(*this, {b, "performance", className, report});
  if (const CFGREADER* b = block("cruise"))
  {
    const SBlockKeys keys{b, "cruise", className, report};
    readCruiseRequired(*this, keys);
    readCruiseDerived(*this, keys);
    readCruiseOptional(*this, keys);
  }
  if (const CFGREADER* b = block("dogfight"))
  {
    readDogfight(*this, {b, "dogfight", className, report});
    const char* skill = skillName(m_nSkill);
    if (const CFGREADER* sub = b->GetBlock(skill))
      readDogfightSkill(*this, {sub, skill, className, report});
    else
      report(format("Block \"[dogfight[%s]]\" is missing in %s", skill, className));
  }
  if (const CFGREADER* b = block("approach"))
    readApproach(*this, {b, "approach", className, report});
  if (file->GetBlock("pid"))
    report(format("Not used block \"pid\" in %s", className));
  if (const CFGREADER* b = block("pid_taxiing"))
    readTaxiingGains(*this, b, className, report);
  readAdaptiveGains(*this, file, className, report);
}
} // namespace AI
