#pragma once
// The AI pilot's smaller records: the wingman search, where it started, the aircraft switches it
// saved on taking control, the last mission command and the angle-of-attack rate filter.
#include "ai/common/AIMath.h"

#include <cstdint>
#include <map>
#include <vector>

namespace AI
{
struct SWingmanSearch
{
  // The reset timer stands still at or above this.
  static constexpr float RESET_HOLD = 2000.0f;

  float m_fCountdown = 0.0f;
  std::int32_t m_nMemberCursor = 0;
  std::int32_t m_nCircling = 0;
  std::int32_t m_nWaiting = 0;
  float m_fResetTimer = 2800.0f;
  struct SCounts
  {
    std::int32_t m_nFarChecks = 0;
    std::int32_t m_nSearches = 0;
  };
  // By member object id.
  std::map<std::int32_t, SCounts> m_Members;
};

struct SStartRecord
{
  bool m_bTaken = false;
  Vec3f m_Position{};
  float m_fHeading = 0.0f;
  std::int32_t m_nGroupPosition = 0;
  std::int32_t m_nPreviousMember = -1;
};

struct SSavedSwitches
{
  static constexpr int FLAG_COUNT = 15;
  bool m_bPending = false;
  std::uint8_t m_Flags[FLAG_COUNT] = {};
  double m_dDamageability = 0.0;
};

struct SLastCommand
{
  std::int32_t m_nType = 0;
  // The parameters of the last command that carried any.
  std::vector<std::uint8_t> m_Parameters;
  // Cleared by a cover order.
  bool m_bNotCover = true;
};

// The angle of attack's rate as the mean of its last three steps.
struct SAttackAngleFilter
{
  float m_fLastAngle = 0.0f;
  float m_Rates[3] = {};
  float m_fMean = 0.0f;
};
} // namespace AI
