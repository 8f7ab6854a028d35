#pragma once
// One craft entry of an airfield's plane list, 360 bytes in the library's layout; the airfield
// reads it by byte offset. Its texts are the library's strings (32 bytes each).
#include <cstddef>
#include <cstdint>
#include <string>

namespace MissionManagerSpace
{
struct PlaneDesc
{
  // Only entries of the active set are offered.
  std::int32_t m_iSet = 0;
  // Craft available at start and the cap of renewal; negative is unlimited.
  std::int32_t m_iStock = -1;
  std::int32_t m_iValueA = 0;
  // 0 the craft starts in the air, otherwise on the ground.
  std::int32_t m_iStartMode = 1;
  std::uint8_t m_uFlagB = 0;
  std::uint8_t m_uFlagC = 0;
  std::uint8_t m_uFlagD = 0;
  std::uint8_t m_uFlagE = 0;
  std::uint8_t m_bRenewable = 0;
  std::uint8_t m_Pad1[3] = {};
  std::int32_t m_iValueF = 0;
  std::int32_t m_iValueG = 0;
  float m_fValueH = 0;
  std::int32_t m_iValueI = 0;
  // Seconds between two renewals.
  std::int32_t m_iRenewalTime = 0;
  std::uint8_t m_Pad2[4] = {};
  // Metres, for an air start.
  double m_dStartHeight = 0;
  std::uint8_t m_uFlagJ = 0;
  std::uint8_t m_uFirstSequence = 0;
  std::uint8_t m_Pad3[10] = {};
  std::int32_t m_iValueK = 0;
  std::uint8_t m_Pad4[32] = {};
  std::string m_sScript;
  std::string m_sTextL;
  std::string m_sSkin;
  std::string m_sTextM;
  std::string m_sTextN;
  std::string m_sTextO;
  std::string m_sTextP;
  std::string m_sTextQ;
};
static_assert(sizeof(std::string) == 32, "the layout holds 32-byte strings");
static_assert(sizeof(PlaneDesc) == 360 && offsetof(PlaneDesc, m_iStock) == 4 &&
              offsetof(PlaneDesc, m_iValueA) == 8 && offsetof(PlaneDesc, m_iStartMode) == 12 &&
              offsetof(PlaneDesc, m_uFlagB) == 16 && offsetof(PlaneDesc, m_uFlagE) == 19 &&
              offsetof(PlaneDesc, m_bRenewable) == 20 && offsetof(PlaneDesc, m_iValueF) == 24 &&
              offsetof(PlaneDesc, m_iValueG) == 28 && offsetof(PlaneDesc, m_fValueH) == 32 &&
              offsetof(PlaneDesc, m_iValueI) == 36 && offsetof(PlaneDesc, m_iRenewalTime) == 40 &&
              offsetof(PlaneDesc, m_dStartHeight) == 48 && offsetof(PlaneDesc, m_uFlagJ) == 56 &&
              offsetof(PlaneDesc, m_uFirstSequence) == 57 && offsetof(PlaneDesc, m_iValueK) == 68 &&
              offsetof(PlaneDesc, m_sScript) == 104 && offsetof(PlaneDesc, m_sTextL) == 136 &&
              offsetof(PlaneDesc, m_sSkin) == 168 && offsetof(PlaneDesc, m_sTextM) == 200 &&
              offsetof(PlaneDesc, m_sTextN) == 232 && offsetof(PlaneDesc, m_sTextO) == 264 &&
              offsetof(PlaneDesc, m_sTextP) == 296 && offsetof(PlaneDesc, m_sTextQ) == 328);
} // namespace MissionManagerSpace
