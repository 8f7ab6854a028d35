#pragma once
// Our type's guns as a new pilot would try them: each gun of the type's Gun rows, built from its
// shipped gun type with a full belt, fires a 2 s burst in level flight; then one gun holds the
// trigger until the barrel overheats and jams. A gun behind the airscrew is synchronised, its
// bursts fired at several engine speeds.
#include <string>
#include <vector>

namespace jsbsim
{
struct SGunBurst
{
  std::string m_sType;
  double m_dRate = 0.0;
  int m_iFired = 0;
  int m_iCases = 0;
  // The ammunition counter's fall over the burst.
  int m_iCounterFall = 0;
  bool m_bSynchronised = false;
  // Shots that left while a blade covered the muzzle.
  int m_iThroughBlade = 0;
};

struct SBurstResult
{
  std::vector<SGunBurst> m_Bursts;
  // The long burst: rate at the start and just before the jam, seconds to the jam.
  double m_dRateCold = 0.0, m_dRateHot = 0.0, m_dJamAfter = -1.0;
};

// false with the reason when the type, its data or a gun type is missing.
bool fireBursts(const std::string& type, const std::string& data, SBurstResult& out, std::string& error);
} // namespace jsbsim
