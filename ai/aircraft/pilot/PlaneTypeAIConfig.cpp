/*
 * Fills one aircraft type's AI settings from two text files: a common one with a block per skill
 * level, and the type's own with blocks for performance, cruise, dogfight, approach and gains.
 * Each load starts from default values, and the skill level is stored before the files are read
 * because it picks the skill blocks in both. Tables pair key names with fields, and SBlockKeys
 * walks them. Problems go to the report callback and reading carries on, so a partly missing
 * configuration still gives a usable record of defaults and zeros.
 */
#include "ai/aircraft/pilot/PlaneTypeAIConfig.h"

#include "interfaces/common/CfgPool.h"

#include <algorithm>
#include <cstdio>

namespace AI
{
namespace
{
// Indexed by skill level minus 1, so the order is part of the meaning: level 1 reads the "novice"
// blocks and level 4 the "ace" ones.
const char* const SKILL_NAMES[] = {"novice", "normal", "high", "ace"};
// A name's position is the index of its list in m_WeaponSets, so the two must keep the same order
// and length.
const char* const WEAPON_SET_NAMES[] = {"DeepDiveWeaponSet", "ShallowDiveWeaponSet", "Salvo2WeaponSet",
                                        "Salvo4WeaponSet", "SalvoAllWeaponSet"};
// Upper bound on the numbered gain blocks looked up, so that the search ends whatever the file
// holds.
constexpr int MAX_ADAPT_BLOCKS = 1000;

// Builds a report text. The buffer holds 511 characters and a terminator, and snprintf cuts what
// is longer. A pattern with a single %s ignores the second argument, which is why b can be left
// out.
std::string format(const char* pattern, const std::string& a, const std::string& b = std::string())
{
  char text[512];
  std::snprintf(text, sizeof(text), pattern, a.c_str(), b.c_str());
  return text;
}

// Ties a key to the field it fills through a pointer to member, so one loop can read a whole
// table. A new float setting needs its field and one table row.
struct SFloatKey
{
  const char* m_sKey;
  float SPlaneTypeAIConfig::*m_pField;
};
struct SFlagKey
{
  const char* m_sKey;
  bool SPlaneTypeAIConfig::*m_pField;
};

// The keys of one block; a required key that is missing reads 0 with a report.
struct SBlockKeys
{
  // The block is a borrowed pointer, and the file name and the report are held by reference: this
  // object must not outlive the file handle, the name or the callback it was made from.
  const CFGREADER* m_pBlock;
  const char* m_sBlock;
  const std::string& m_sFile;
  const SPlaneTypeAIConfig::Report& m_Report;

  bool has(const char* key) const { return m_pBlock->HasVar(key); }
  // Reports a missing key and says whether it was there. The file name is appended after
  // formatting, outside the fixed buffer.
  bool present(const char* key) const
  {
    if (has(key))
      return true;
    m_Report(format("Key \"%s\" is missing in block \"%s\" of ", key, m_sBlock) + m_sFile);
    return false;
  }
  // A missing key gives def without a report, which suits keys that a file may leave out.
  float number(const char* key, float def) const { return m_pBlock->GetVarFloat(key, def); }
  float required(const char* key) const { return present(key) ? m_pBlock->GetVarFloat(key) : 0.0f; }
  bool flag(const char* key, bool def) const { return m_pBlock->GetVarBoolean(key, def); }
  // A missing flag is reported and reads false; the block is not asked for its value then.
  bool requiredFlag(const char* key) const { return present(key) && m_pBlock->GetVarBoolean(key); }
  std::int32_t integer(const char* key, std::int32_t def) const { return m_pBlock->GetVarInt(key, def); }

  template <std::size_t N>
  void required(SPlaneTypeAIConfig& c, const SFloatKey (&keys)[N]) const
  {
    // Overwrites each listed field, so a key missing from the block replaces the field's initial
    // value with 0 instead of keeping it.
    for (const SFloatKey& key : keys)
      c.*key.m_pField = required(key.m_sKey);
  }
  template <std::size_t N>
  void requiredFlags(SPlaneTypeAIConfig& c, const SFlagKey (&keys)[N]) const
  {
    for (const SFlagKey& key : keys)
      c.*key.m_pField = requiredFlag(key.m_sKey);
  }
  // Each default is the field's value before the read.
  template <std::size_t N>
  void optional(SPlaneTypeAIConfig& c, const SFloatKey (&keys)[N]) const
  {
    // A missing key writes the field's own value back, so the initial values in the class serve as
    // the defaults and need no second list here.
    for (const SFloatKey& key : keys)
      c.*key.m_pField = number(key.m_sKey, c.*key.m_pField);
  }
};

// Four numbers into a gain record; false (record untouched) when the key is missing.
bool readGains(const CFGREADER* block, const char* key, SGainRecord& out)
{
  // Read into a local array first, so that a failed read cannot leave the record half filled.
  float values[4];
  if (!block->GetVarFloatVector(key, values, 4))
    return false;
  out = {values[0], values[1], values[2], values[3]};
  return true;
}

void readWeaponSet(const CFGVARIABLE& variable, SWeaponSetList& list)
{
  // Starting from zero makes a later variable of the same name replace the earlier list rather
  // than extend it.
  list.m_nCount = 0;
  // Bounded: a longer list keeps its first ids.
  for (int i = 0; i < variable.valueCount() && list.m_nCount < SWeaponSetList::CAPACITY; ++i)
  {
    const std::int32_t id = variable.getInt(i);
    // -1 ends the list early: values 3, 7, -1, 9 give the two ids 3 and 7.
    if (id == -1)
      break;
    // Ids are stored in one byte, so the lists are meant for ids from 0 to 255.
    list.m_Ids[list.m_nCount++] = std::uint8_t(id);
  }
}
} // namespace

bool SWeaponSetList::contains(std::int32_t id) const
{
  // The search compares bytes, so the range test on the full id is needed as well: 257 would be
  // found as 1 and -1 as 255 without it.
  return std::find(m_Ids, m_Ids + m_nCount, std::uint8_t(id)) != m_Ids + m_nCount && id >= 0 && id < 256;
}

const char* SPlaneTypeAIConfig::skillName(int skill)
{
  // Levels outside 1 to 4 go to the nearest end, 0 to "novice" and 9 to "ace", which keeps the
  // array index in range.
  return SKILL_NAMES[std::clamp(skill, 1, 4) - 1];
}

// Turns a raw skill byte into a level from 1 to 4. A negative byte gives 1, while 0 and values
// above 4 give the highest level: -3 becomes 1, 2 stays 2, 0 and 7 become 4. Zero therefore does
// not mean the weakest pilot.
int SPlaneTypeAIConfig::skillLevel(std::int8_t skillByte)
{
  if (skillByte < 0)
    return 1;
  return skillByte == 0 || skillByte > 4 ? 4 : skillByte;
}

std::string SPlaneTypeAIConfig::filePath(const std::string& name)
{
  // Relative path with Windows separators; the name is a bare class name without its extension.
  return "LuaScripts\\AI\\" + name + ".txt";
}

// Loads the common file and then the type's own, resetting the whole record first so that nothing
// from an earlier load remains. The report is called without a check, so it must be callable. One
// missing file does not stop the other from being read.
void SPlaneTypeAIConfig::load(const std::string& className, int skill, const Report& report)
{
  *this = SPlaneTypeAIConfig();
  // Must be set before either file is read: loadSkillBlock and the dogfight part of loadTypeFile
  // choose their block from it.
  m_nSkill = std::uint8_t(skill);
  // The default by skill, 1 for levels 1 and 2, 2 for level 3 and 3 for level 4. A HitRateToDodge
  // key in the skill block replaces it.
  m_nHitRateToDodge = skill >= 4 ? 3 : skill == 3 ? 2 : 1;
  // The local handle keeps the configuration in hand while its blocks are read; the settings are
  // copied out, and no block pointer is stored in the record.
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

// Reads the settings that depend on skill alone, from the common file's block named after the
// level. Without that block the fields keep what load gave them, including its HitRateToDodge
// default.
void SPlaneTypeAIConfig::loadSkillBlock(const CFGREADER* file, const Report& report)
{
  static const SFloatKey REQUIRED[] = {
    {"ForestallingAngle", &SPlaneTypeAIConfig::m_fForestallingAngle},
    {"ForestallingAltitude", &SPlaneTypeAIConfig::m_fForestallingAltitude},
    {"TargetCoordinationDistance", &SPlaneTypeAIConfig::m_fTargetCoordinationDistance},
    {"WingmanCoordinationDistance", &SPlaneTypeAIConfig::m_fWingmanCoordinationDistance},
    {"SituationTimeout", &SPlaneTypeAIConfig::m_fSituationTimeout},
    {"ThreatTreshold", &SPlaneTypeAIConfig::m_fThreatTreshold},
    {"DVisNight", &SPlaneTypeAIConfig::m_fDVisNight},
    {"CriticalTargetCaptureTime", &SPlaneTypeAIConfig::m_fCriticalTargetCaptureTime},
    {"CriticalTargetReleaseTime", &SPlaneTypeAIConfig::m_fCriticalTargetReleaseTime},
  };
  static const SFloatKey OPTIONAL[] = {
    {"IgnorTcritical", &SPlaneTypeAIConfig::m_fIgnorTcritical},
    {"IgnorT", &SPlaneTypeAIConfig::m_fIgnorT},
    {"IgnorDcritical", &SPlaneTypeAIConfig::m_fIgnorDcritical},
    {"IgnorDmax", &SPlaneTypeAIConfig::m_fIgnorDmax},
    {"8OZ_Timer_ON_Min", &SPlaneTypeAIConfig::m_f8OZ_Timer_ON_Min},
    {"8OZ_Timer_ON_Add", &SPlaneTypeAIConfig::m_f8OZ_Timer_ON_Add},
    {"8OZ_Timer_OFF_Min", &SPlaneTypeAIConfig::m_f8OZ_Timer_OFF_Min},
    {"8OZ_Timer_OFF_Add", &SPlaneTypeAIConfig::m_f8OZ_Timer_OFF_Add},
    {"8OZ_DistanceTreshold", &SPlaneTypeAIConfig::m_f8OZ_DistanceTreshold},
    {"PursuitReturnTime", &SPlaneTypeAIConfig::m_fPursuitReturnTime},
    {"GndAttackGunFireDistanceK", &SPlaneTypeAIConfig::m_fGndAttackGunFireDistanceK},
  };
  const char* name = skillName(m_nSkill);
  const CFGREADER* block = file->GetBlock(name);
  if (!block)
  {
    report(format("Block \"%s\" is missing in CAeroplane.txt", name));
    return;
  }
  const std::string where = "CAeroplane.txt";
  const SBlockKeys k{block, name, where, report};
  // Comes before the covered threshold below, whose default is the ThreatTreshold read here.
  k.required(*this, REQUIRED);
  k.optional(*this, OPTIONAL);
  // Without its own key the covered threshold equals the plain one, so cover makes no difference
  // to it.
  m_fCoveredThreatTreshold = k.number("CoveredThreatTreshold", m_fThreatTreshold);
  m_nIgnorJcritical = k.integer("IgnorJcritical", m_nIgnorJcritical);
  // The default passed in is the skill-based number that load put into the field.
  m_nHitRateToDodge = k.integer("HitRateToDodge", m_nHitRateToDodge);
}

namespace
{
void readPerformance(SPlaneTypeAIConfig& c, const SBlockKeys& k)
{
  static const SFloatKey REQUIRED[] = {
    {"MaxSpeed", &SPlaneTypeAIConfig::m_fMaxSpeed},
    {"MaxClimbRate", &SPlaneTypeAIConfig::m_fMaxClimbRate},
    {"ServiceCeiling", &SPlaneTypeAIConfig::m_fServiceCeiling},
    {"MinStructureHealth", &SPlaneTypeAIConfig::m_fMinStructureHealth},
  };
  static const SFlagKey REQUIRED_FLAGS[] = {
    {"EngineWarming", &SPlaneTypeAIConfig::m_bEngineWarming},
  };
  k.required(c, REQUIRED);
  k.requiredFlags(c, REQUIRED_FLAGS);
  c.m_fMinEngineHealth = k.number("MinEngineHealth", 0.0f);
  c.m_bPayloadDropBeforeLanding = k.flag("PayloadDropBeforeLanding", true);
  // The two values go straight into the field, so a failed read clears both. Unlike the required
  // keys, a missing TurnRate is not reported.
  if (!k.m_pBlock->GetVarFloatVector("TurnRate", c.m_TurnRate, 2))
    c.m_TurnRate[0] = c.m_TurnRate[1] = 0.0f;
}

// Reads the cruise keys that a type has to give. It must run before readCruiseDerived, which uses
// several of these fields as defaults.
void readCruiseRequired(SPlaneTypeAIConfig& c, const SBlockKeys& k)
{
  static const SFloatKey REQUIRED[] = {
    {"RefAngle", &SPlaneTypeAIConfig::m_fRefAngle},
    {"RefRoll", &SPlaneTypeAIConfig::m_fRefRoll},
    {"MaxRoll", &SPlaneTypeAIConfig::m_fMaxRoll},
    {"MaxRollClimb", &SPlaneTypeAIConfig::m_fMaxRollClimb},
    {"RefRollFactor", &SPlaneTypeAIConfig::m_fRefRollFactor},
    {"RefAltError", &SPlaneTypeAIConfig::m_fRefAltError},
    {"RefClimb", &SPlaneTypeAIConfig::m_fRefClimb},
    {"RefClimbFactor", &SPlaneTypeAIConfig::m_fRefClimbFactor},
    {"RefSSA", &SPlaneTypeAIConfig::m_fRefSSA},
    {"RefYawRate", &SPlaneTypeAIConfig::m_fRefYawRate},
    {"TurnOffError", &SPlaneTypeAIConfig::m_fTurnOffError},
    {"TurnOnError", &SPlaneTypeAIConfig::m_fTurnOnError},
    {"MinRPM", &SPlaneTypeAIConfig::m_fMinRPM},
    {"MinCruiseCAS", &SPlaneTypeAIConfig::m_fMinCruiseCAS},
    {"MinWingmanCAS", &SPlaneTypeAIConfig::m_fMinWingmanCAS},
    {"LandingApproachCAS", &SPlaneTypeAIConfig::m_fLandingApproachCAS},
    {"LandingTouchDownCAS", &SPlaneTypeAIConfig::m_fLandingTouchDownCAS},
    {"TouchDownDistance", &SPlaneTypeAIConfig::m_fTouchDownDistance},
    {"TouchDownPitch", &SPlaneTypeAIConfig::m_fTouchDownPitch},
    {"TouchDownCYRFactor", &SPlaneTypeAIConfig::m_fTouchDownCYRFactor},
    {"MinAttackAngle", &SPlaneTypeAIConfig::m_fMinAttackAngle},
    {"MaxAttackAngle", &SPlaneTypeAIConfig::m_fMaxAttackAngle},
    {"TakeoffSafePitch", &SPlaneTypeAIConfig::m_fTakeoffSafePitch},
    {"TakeoffCriticalSlope", &SPlaneTypeAIConfig::m_fTakeoffCriticalSlope},
    {"CriticalTakeoffRoll", &SPlaneTypeAIConfig::m_fCriticalTakeoffRoll},
    {"TakeoffYawFactor", &SPlaneTypeAIConfig::m_fTakeoffYawFactor},
    {"StallRollRate", &SPlaneTypeAIConfig::m_fStallRollRate},
    {"StallYawRate", &SPlaneTypeAIConfig::m_fStallYawRate},
    {"StructureAlertNy", &SPlaneTypeAIConfig::m_fStructureAlertNy},
    {"StructureAlertTAS", &SPlaneTypeAIConfig::m_fStructureAlertTAS},
  };
  static const SFlagKey REQUIRED_FLAGS[] = {
    {"LandingThrottleLimit", &SPlaneTypeAIConfig::m_bLandingThrottleLimit},
    {"ApproachLowering", &SPlaneTypeAIConfig::m_bApproachLowering},
    {"ApproachIgnition", &SPlaneTypeAIConfig::m_bApproachIgnition},
    {"LandingRoundIgnition", &SPlaneTypeAIConfig::m_bLandingRoundIgnition},
    {"RestrictAttackAngle", &SPlaneTypeAIConfig::m_bRestrictAttackAngle},
    {"TakeoffElevatorSafe", &SPlaneTypeAIConfig::m_bTakeoffElevatorSafe},
    {"TakeoffSurfaceSlope", &SPlaneTypeAIConfig::m_bTakeoffSurfaceSlope},
    {"StructureAlert", &SPlaneTypeAIConfig::m_bStructureAlert},
    {"AttackIgnitionControl", &SPlaneTypeAIConfig::m_bAttackIgnitionControl},
  };
  k.required(c, REQUIRED);
  k.requiredFlags(c, REQUIRED_FLAGS);

}

// The optional keys whose defaults are other keys' values.
void readCruiseDerived(SPlaneTypeAIConfig& c, const SBlockKeys& k)
{
  // A type without dive values of its own descends by the climb reference, and the same goes for
  // the factor.
  c.m_fRefDive = k.number("RefDive", c.m_fRefClimb);
  c.m_fRefDiveFactor = k.number("RefDiveFactor", c.m_fRefClimbFactor);
  // The four _NoFuel settings fall back to their powered counterparts, so a type may give just
  // those that differ.
  c.m_fLandingApproachCAS_NoFuel = k.number("LandingApproachCAS_NoFuel", c.m_fLandingApproachCAS);
  c.m_fLandingTouchDownCAS_NoFuel = k.number("LandingTouchDownCAS_NoFuel", c.m_fLandingTouchDownCAS);
  c.m_fTouchDownDistance_NoFuel = k.number("TouchDownDistance_NoFuel", c.m_fTouchDownDistance);
  c.m_fTouchDownPitch_NoFuel = k.number("TouchDownPitch_NoFuel", c.m_fTouchDownPitch);
  // Has to precede the next line, which builds on it. With LandingApproachCAS 60 and neither key
  // given, TakeOffCAS becomes 60 and TaxiingPIDSpeed 70; with TakeOffCAS 50 given, TaxiingPIDSpeed
  // becomes 60.
  c.m_fTakeOffCAS = k.number("TakeOffCAS", c.m_fLandingApproachCAS);
  c.m_fTaxiingPIDSpeed = k.number("TaxiingPIDSpeed", c.m_fTakeOffCAS + 10.0f);
  // Defaults to 20 below the touchdown speed: LandingTouchDownCAS 45 gives 25.
  c.m_fSwitch_2_TaxiingPIDSpeed = k.number("Switch_2_TaxiingPIDSpeed", c.m_fLandingTouchDownCAS - 20.0f);
  // The negative limits mirror the positive ones when they are not given: 12 becomes -12. A given
  // value is taken as it stands, so the file has to write its minus sign.
  c.m_fMinNegativeAttackAngle = k.number("MinNegativeAttackAngle", -c.m_fMinAttackAngle);
  c.m_fMaxNegativeAttackAngle = k.number("MaxNegativeAttackAngle", -c.m_fMaxAttackAngle);
}

void readCruiseOptional(SPlaneTypeAIConfig& c, const SBlockKeys& k)
{
  static const SFloatKey OPTIONAL[] = {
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
  // These keys keep the class's initial values when absent, while the flags and the flap count
  // below have their defaults written out here.
  k.optional(c, OPTIONAL);
  c.m_bTaxiingPitch = k.flag("TaxiingPitch", false);
  c.m_bDifferentialBrakes = k.flag("DifferentialBrakes", false);
  c.m_bOpenCocpitWhileTaxi = k.flag("OpenCocpitWhileTaxi", false);
  c.m_bNeedFilter = k.flag("NeedFilter", false);
  c.m_nFlapsPosQuantity = k.integer("FlapsPosQuantity", 0);
  // One position is no choice: the flaps go by up and down.
  if (c.m_nFlapsPosQuantity == 1)
    c.m_nFlapsPosQuantity = 2;
}

// Reads the dogfight settings that vary with skill, from the sub-block inside "dogfight" named
// after the level. They are optional, so a sub-block may list just the values it changes.
void readDogfightSkill(SPlaneTypeAIConfig& c, const SBlockKeys& k)
{
  static const SFloatKey OPTIONAL[] = {
    {"RefNoseAngle", &SPlaneTypeAIConfig::m_fRefNoseAngle},
    {"MinCAS1", &SPlaneTypeAIConfig::m_fMinCAS1},
    {"MaxCAS2", &SPlaneTypeAIConfig::m_fMaxCAS2},
    {"MaxPitchRate", &SPlaneTypeAIConfig::m_fMaxPitchRate},
    {"AttackDistance", &SPlaneTypeAIConfig::m_fAttackDistance},
    {"EngageDistance", &SPlaneTypeAIConfig::m_fEngageDistance},
    {"MinFireDistance", &SPlaneTypeAIConfig::m_fMinFireDistance},
    {"MaxFireDistance", &SPlaneTypeAIConfig::m_fMaxFireDistance},
    {"MinOpenFireAngle", &SPlaneTypeAIConfig::m_fMinOpenFireAngle},
    {"MaxOpenFireAngle", &SPlaneTypeAIConfig::m_fMaxOpenFireAngle},
    {"MinStopFireAngle", &SPlaneTypeAIConfig::m_fMinStopFireAngle},
    {"MaxStopFireAngle", &SPlaneTypeAIConfig::m_fMaxStopFireAngle},
    {"CollisionTimeTreshold", &SPlaneTypeAIConfig::m_fCollisionTimeTreshold},
    {"HBTNegativeRoll", &SPlaneTypeAIConfig::m_fHBTNegativeRoll},
    {"HBTPositiveBTRoll", &SPlaneTypeAIConfig::m_fHBTPositiveBTRoll},
    {"InterceptAltitudeAdvance", &SPlaneTypeAIConfig::m_fInterceptAltitudeAdvance},
  };
  k.optional(c, OPTIONAL);

}

// Reads the dogfight settings shared by the skill levels; loadTypeFile then reads the level's
// sub-block into other fields, so neither overwrites the other.
void readDogfight(SPlaneTypeAIConfig& c, const SBlockKeys& k)
{
  static const SFloatKey REQUIRED[] = {
    {"MinSafeAltitude0", &SPlaneTypeAIConfig::m_fMinSafeAltitude0},
    {"MaxSafeAltitude0", &SPlaneTypeAIConfig::m_fMaxSafeAltitude0},
    {"MinSafeAltitude45", &SPlaneTypeAIConfig::m_fMinSafeAltitude45},
    {"MaxSafeAltitude45", &SPlaneTypeAIConfig::m_fMaxSafeAltitude45},
    {"MinSafeAltitudeVP", &SPlaneTypeAIConfig::m_fMinSafeAltitudeVP},
    {"MaxSafeAltitudeVP", &SPlaneTypeAIConfig::m_fMaxSafeAltitudeVP},
    {"MinPitchCAS", &SPlaneTypeAIConfig::m_fMinPitchCAS},
    {"MaxPitchCAS", &SPlaneTypeAIConfig::m_fMaxPitchCAS},
    {"STVOffset", &SPlaneTypeAIConfig::m_fSTVOffset},
    {"YawAimingAngle", &SPlaneTypeAIConfig::m_fYawAimingAngle},
    {"DiveCAS", &SPlaneTypeAIConfig::m_fDiveCAS},
    {"CruiseCAS", &SPlaneTypeAIConfig::m_fCruiseCAS},
    {"ClimbCAS", &SPlaneTypeAIConfig::m_fClimbCAS},
    {"MinPitchSSA", &SPlaneTypeAIConfig::m_fMinPitchSSA},
    {"MaxPitchSSA", &SPlaneTypeAIConfig::m_fMaxPitchSSA},
  };
  static const SFlagKey REQUIRED_FLAGS[] = {
    {"CASPitchLimit", &SPlaneTypeAIConfig::m_bCASPitchLimit},
    {"RestrictPitchBySSA", &SPlaneTypeAIConfig::m_bRestrictPitchBySSA},
  };
  k.required(c, REQUIRED);
  k.requiredFlags(c, REQUIRED_FLAGS);
  c.m_fGunAirAimSmooth = k.number("GunAirAimSmooth", -1.0f);
}

// Reads the ground-attack settings and the weapon id lists, which sit in the same block as the
// approach keys.
void readApproach(SPlaneTypeAIConfig& c, const SBlockKeys& k)
{
  static const SFloatKey REQUIRED[] = {
    {"VFAngle", &SPlaneTypeAIConfig::m_fVFAngle},
    {"ApproachRadius", &SPlaneTypeAIConfig::m_fApproachRadius},
    {"ApproachDistance", &SPlaneTypeAIConfig::m_fApproachDistance},
    {"ApproachAltitude", &SPlaneTypeAIConfig::m_fApproachAltitude},
    {"ApproachCAS", &SPlaneTypeAIConfig::m_fApproachCAS},
  };
  static const SFlagKey REQUIRED_FLAGS[] = {
    {"SpiralAttackApproach", &SPlaneTypeAIConfig::m_bSpiralAttackApproach},
  };
  static const SFloatKey OPTIONAL[] = {
    {"ApproachAltitudeCluster", &SPlaneTypeAIConfig::m_fApproachAltitudeCluster},
    {"ClusterAimLeading", &SPlaneTypeAIConfig::m_fClusterAimLeading},
    {"GroundAttackDistance", &SPlaneTypeAIConfig::m_fGroundAttackDistance},
    {"GroundEngageDistance", &SPlaneTypeAIConfig::m_fGroundEngageDistance},
    {"GroundEngageRocketK", &SPlaneTypeAIConfig::m_fGroundEngageRocketK},
    {"DiveBombAltitude", &SPlaneTypeAIConfig::m_fDiveBombAltitude},
    {"DiveBombExitAltitude", &SPlaneTypeAIConfig::m_fDiveBombExitAltitude},
    {"DiveSoftness", &SPlaneTypeAIConfig::m_fDiveSoftness},
    {"PushDiveEntranceDistance", &SPlaneTypeAIConfig::m_fPushDiveEntranceDistance},
    {"PushDiveEntranceK", &SPlaneTypeAIConfig::m_fPushDiveEntranceK},
    {"ShallowExitAltitude", &SPlaneTypeAIConfig::m_fShallowExitAltitude},
    {"ShallowDiveEnterKoef", &SPlaneTypeAIConfig::m_fShallowDiveEnterKoef},
    {"RoughtBombAiming", &SPlaneTypeAIConfig::m_fRoughtBombAiming},
    {"GroundAttackExitAltitude", &SPlaneTypeAIConfig::m_fGroundAttackExitAltitude},
    {"NearRocketAimError", &SPlaneTypeAIConfig::m_fNearRocketAimError},
    {"FarRocketAimError", &SPlaneTypeAIConfig::m_fFarRocketAimError},
    {"RocketAimSmooth", &SPlaneTypeAIConfig::m_fRocketAimSmooth},
    {"GunAimSmooth", &SPlaneTypeAIConfig::m_fGunAimSmooth},
    {"AimDamperCompensationTime", &SPlaneTypeAIConfig::m_fAimDamperCompensationTime},
  };
  k.required(c, REQUIRED);
  k.requiredFlags(c, REQUIRED_FLAGS);
  k.optional(c, OPTIONAL);
  c.m_bOwerWingDive = k.flag("OwerWingDive", false);
  // Kept between 10 and 80 whatever the file says: 5 becomes 10 and 90 becomes 80. A missing key
  // gives 45.
  c.m_fShallowDiveAngle = std::clamp(k.number("ShallowDiveAngle", 45.0f), 10.0f, 80.0f);
  // The weapon lists vary in length, so the block's variables are walked and matched by name
  // instead of being read as fixed-size vectors. A set that no variable names keeps its initial
  // list.
  for (int i = 0; i < k.m_pBlock->GetAllVars(); ++i)
  {
    const CFGVARIABLE* variable = k.m_pBlock->GetVar(i);
    for (std::size_t set = 0; set < c.m_WeaponSets.size(); ++set)
      if (variable && variable->isNamed(WEAPON_SET_NAMES[set]))
        readWeaponSet(*variable, c.m_WeaponSets[set]);
  }
}

// Reads the gains used for taxiing into the GAINS_TAXIING entry of each channel. A missing channel
// is reported and its record stays as it was.
void readTaxiingGains(SPlaneTypeAIConfig& c, const CFGREADER* block, const std::string& file,
                      const SPlaneTypeAIConfig::Report& report)
{
  const int taxi = SPlaneTypeAIConfig::GAINS_TAXIING;
  const struct
  {
    const char* m_sKey;
    // A reference into the configuration, so readGains fills the real record and not a copy.
    SGainRecord& m_Record;
  } channels[] = {{"Roll", c.m_RollGains[taxi]},
                  {"Pitch", c.m_PitchGains[taxi]},
                  {"Yaw", c.m_YawGains[taxi]},
                  {"Speed", c.m_SpeedGains[taxi]}};
  for (const auto& channel : channels)
    if (!readGains(block, channel.m_sKey, channel.m_Record))
      report(format("%s taxiing PID info is missing in ", channel.m_sKey) + file);
  // Three values here, not four, so this cannot go through readGains.
  if (!block->GetVarFloatVector("WheelBrakes", c.m_WheelBrakeGains, 3))
    report(format("WheelBrakes taxiing PID info is missing in %s", file));
}

// One table entry at the block's CAS; a missing vector is reported and not added.
void readAdaptEntry(const CFGREADER* block, const char* key, const char* name, float cas,
                    SimulationSystem::keyedCurve& table, const std::string& file,
                    const SPlaneTypeAIConfig::Report& report)
{
  SGainRecord gains;
  // The key is what the file uses and the name is what the report shows; they differ for
  // "PitchVy".
  if (!readGains(block, key, gains))
  {
    report(format("%s taxiing PID info is missing in ", name) + file);
    return;
  }
  // The speed is the curve's key and the four gains are its values, in the order P, I, D, lead
  // time. Code that reads the curve back has to use the same order.
  table.insertRecord(cas, {gains.m_fP, gains.m_fI, gains.m_fD, gains.m_fLeadTime});
}

// Builds the speed-dependent gain tables from blocks named adapt_pid_0, adapt_pid_1 and so on,
// with one entry per block in each of five tables.
void readAdaptiveGains(SPlaneTypeAIConfig& c, const CFGREADER* file, const std::string& className,
                       const SPlaneTypeAIConfig::Report& report)
{
  int blocks = 0;
  for (; blocks < MAX_ADAPT_BLOCKS; ++blocks)
  {
    // The numbers must run from 0 without a gap: with blocks 0, 1 and 3 the search stops at 2 and
    // block 3 is not read.
    const CFGREADER* block = file->GetBlock(("adapt_pid_" + std::to_string(blocks)).c_str());
    if (!block)
      break;
    // A block without CAS is entered at 300, so each block should give its own speed to get a
    // separate key.
    const float cas = block->GetVarFloat("CAS", 300.0f);
    // The channels are independent: a block that lacks one vector still adds the others, so the
    // five tables can differ in length.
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

// Reads the type's own file block by block. A missing block is reported and its fields keep their
// initial values, whereas a required key missing inside a present block sets its field to 0.
void SPlaneTypeAIConfig::loadTypeFile(const CFGREADER* file, const std::string& className, const Report& report)
{
  // Looks a block up and reports its absence, so the callers below need just the null test.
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
    // The order of these reads matters: the derived defaults need the required values already in
    // place.
    readCruiseRequired(*this, keys);
    readCruiseDerived(*this, keys);
    readCruiseOptional(*this, keys);
  }
  if (const CFGREADER* b = block("dogfight"))
  {
    readDogfight(*this, {b, "dogfight", className, report});
    const char* skill = skillName(m_nSkill);
    // Looked up inside the dogfight block and not in the file, so the skill blocks are nested
    // there.
    if (const CFGREADER* sub = b->GetBlock(skill))
      readDogfightSkill(*this, {sub, skill, className, report});
    else
      report(format("Block \"[dogfight[%s]]\" is missing in %s", skill, className));
  }
  if (const CFGREADER* b = block("approach"))
    readApproach(*this, {b, "approach", className, report});
  // A block of this name is reported and otherwise ignored; the flight gains come from the
  // numbered adapt_pid blocks.
  if (file->GetBlock("pid"))
    report(format("Not used block \"pid\" in %s", className));
  if (const CFGREADER* b = block("pid_taxiing"))
    readTaxiingGains(*this, b, className, report);
  // Gets the whole file, since it looks up its numbered blocks itself, and runs whether or not the
  // blocks above were found.
  readAdaptiveGains(*this, file, className, report);
}
} // namespace AI
