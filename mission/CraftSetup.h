#pragma once
// Setup of the craft the local player would fly, kept by the simulation thread per craft script.
#include <atomic>
#include <cstdint>

namespace SimulationSystem
{
struct SCraftSetup
{
  std::atomic<std::int32_t> m_iSkinSet{0};
  float m_fGunParallax = 150.0f;
  std::int16_t m_iAmmunition = 0;
  float m_fFuel = 1.0f;
  float m_fSetting = -1.0f;
  char m_sScriptPath[256] = {};
  char m_sSkinName[256] = {};
  std::int32_t m_Content[9] = {};
  char m_sTacticalCode[16] = {};
  char m_sTacticalColours[16] = {};
  std::int32_t m_iCountry = -1;
};
} // namespace SimulationSystem
