/*
 * Draws a random starting phase for each siren and marks each argument cache as holding no value
 * yet.
 */
#include "aircraft/object/AeroplaneFragment.h"

#include "interfaces/flightmodel/Randomizer.h"

namespace SimulationSystem
{
double drawSirenPhase()
{
  // A draw of exactly 1.0 would give 32768, which the mask turns into 0.
  const int draw = int(TVK::CRandomizer::instance()->getRandom() * 32768.0f) & 0x7FFF;
  return draw / 32767.0;
}

SAeroplaneFragment::SAeroplaneFragment()
{
  for (SSiren& siren : m_Sirens)
    siren.m_dPhase = drawSirenPhase();
  for (double& cache : m_ArgCaches)
    cache = -1.0;
}
} // namespace SimulationSystem
