#pragma once
// The AI's process-wide parameters of LuaScripts\AI\CPlaneAI.txt; each field bears its key's name.
#include <cstdint>
#include <functional>
#include <string>

class CFGREADER;

namespace AI
{
struct SPlaneAIParams
{
  float m_fSimpleGearModelTS = 1.0f;
  float m_fComplexGearModelTS = 0.5f;
  float m_fFormationBlendingTime = 20.0f;
  float m_fStandByRadius = 1000.0f;
  float m_fRollRange = 180.0f;
  float m_fYawRange = 90.0f;
  float m_fPitchRange = 180.0f;
  float m_fSpeedRange = 1.0f;
  float m_fWingmanSearchT = 30.0f;
  float m_fWingmanSearchDMax = 3000.0f;
  float m_fWingmanSearchDMin = 1000.0f;
  std::int32_t m_nWingmanSearchTimesToSearch = 3;
  std::int32_t m_nWingmanSearchWait = 3;
  std::int32_t m_nWingmanSearchLength = 6;
  float m_fSeniourWingmanTOSpeedTreshold = 10.0f;
  float m_fWingmanRadioTimeoutMin = 20.0f;
  float m_fWingmanRadioTimeoutMax = 50.0f;
  float m_fDeepDiveDecision_TimeLimit = 120.0f;
  bool m_bShowAIDebugInfo = false;
  bool m_bShowVisibilitySectors = false;
  float m_fBalloonAttackPrecisionFactor = 1.0f;
  float m_fGroundAttackPrecisionFactor = 1.0f;
  float m_fPlaneFrontalAttackPrecisionFactor = 1.0f;

  // The defaults, then the file's values; a missing file keeps the defaults and says so.
  void load(const CFGREADER* file, const std::function<void(const std::string&)>& report);
};
} // namespace AI
