/*
 * Fills the AI's shared parameters from their configuration file in three passes: required floats,
 * optional floats, then integers and switches. Tables pair each float key with its field, so a new
 * float needs one more row. Faults go to the caller's report function and do not stop the load,
 * apart from a file that is absent or not loaded.
 */
#include "ai/aircraft/pilot/PlaneAIParams.h"

#include "interfaces/common/CfgReader.h"

namespace AI
{
void SPlaneAIParams::load(const CFGREADER* file, const std::function<void(const std::string&)>& report)
{
  *this = SPlaneAIParams();
  if (!file || !file->IsLoaded())
  {
    // The defaults set above stay in force, even for the required keys.
    report("Missing configuration file: CPlaneAI.txt");
    return;
  }
  // The first eight keys are required: missing, they read 0 and are named.
  struct SKey
  {
    const char* m_sKey;
    // A pointer to member lets one loop write whichever field the row names.
    float SPlaneAIParams::*m_pField;
  };
  static const SKey REQUIRED[] = {
    {"SimpleGearModelTS", &SPlaneAIParams::m_fSimpleGearModelTS},
    {"ComplexGearModelTS", &SPlaneAIParams::m_fComplexGearModelTS},
    {"FormationBlendingTime", &SPlaneAIParams::m_fFormationBlendingTime},
    {"StandByRadius", &SPlaneAIParams::m_fStandByRadius},
    {"RollRange", &SPlaneAIParams::m_fRollRange},
    {"YawRange", &SPlaneAIParams::m_fYawRange},
    {"PitchRange", &SPlaneAIParams::m_fPitchRange},
    {"SpeedRange", &SPlaneAIParams::m_fSpeedRange},
  };
  for (const SKey& key : REQUIRED)
  {
    if (!file->HasVar(key.m_sKey))
      report(std::string("Key \"") + key.m_sKey + "\" is missing in CPlaneAI.txt");
    // A missing key gives 0, not the field's default: without StandByRadius the radius is 0
    // instead of 1000.
    this->*key.m_pField = file->GetVarFloat(key.m_sKey, 0.0f);
  }
  static const SKey OPTIONAL[] = {
    {"WingmanSearchT", &SPlaneAIParams::m_fWingmanSearchT},
    {"WingmanSearchDMax", &SPlaneAIParams::m_fWingmanSearchDMax},
    {"WingmanSearchDMin", &SPlaneAIParams::m_fWingmanSearchDMin},
    {"SeniourWingmanTOSpeedTreshold", &SPlaneAIParams::m_fSeniourWingmanTOSpeedTreshold},
    {"WingmanRadioTimeoutMin", &SPlaneAIParams::m_fWingmanRadioTimeoutMin},
    {"WingmanRadioTimeoutMax", &SPlaneAIParams::m_fWingmanRadioTimeoutMax},
    {"DeepDiveDecision_TimeLimit", &SPlaneAIParams::m_fDeepDiveDecision_TimeLimit},
    {"BalloonAttackPrecisionFactor", &SPlaneAIParams::m_fBalloonAttackPrecisionFactor},
    {"GroundAttackPrecisionFactor", &SPlaneAIParams::m_fGroundAttackPrecisionFactor},
    {"PlaneFrontalAttackPrecisionFactor", &SPlaneAIParams::m_fPlaneFrontalAttackPrecisionFactor},
  };
  // The field's own value is the fallback, so without WingmanSearchT it stays 30 and nothing is
  // reported.
  for (const SKey& key : OPTIONAL)
    this->*key.m_pField = file->GetVarFloat(key.m_sKey, this->*key.m_pField);
  m_nWingmanSearchTimesToSearch = file->GetVarInt("WingmanSearchTimesToSearch", m_nWingmanSearchTimesToSearch);
  m_nWingmanSearchWait = file->GetVarInt("WingmanSearchWait", m_nWingmanSearchWait);
  m_nWingmanSearchLength = file->GetVarInt("WingmanSearchLength", m_nWingmanSearchLength);
  m_bShowAIDebugInfo = file->GetVarBoolean("ShowAIDebugInfo", false);
  m_bShowVisibilitySectors = file->GetVarBoolean("ShowVisibilitySectors", false);
}
} // namespace AI
