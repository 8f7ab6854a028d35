/*
 * Fills the gun sound tables A to E on first use. Sound numbers 1 to 8 follow regular runs, 9 has
 * just an E entry, and 0 has none.
 */
#include "turrets/TurretSoundTables.h"

namespace SimulationSystem
{
namespace
{
STurretSoundTables fillTables()
{
  STurretSoundTables t;
  for (int k = 1; k <= 8; ++k)
  {
    t.m_A[k] = 186 + k;
    t.m_B[k] = 178 + k;
    t.m_C[k] = 170 + k;
    t.m_D[k] = 202 + k;
    t.m_E[k] = 209 + 2 * k;
  }
  t.m_E[9] = 227;
  return t;
}
} // namespace

const STurretSoundTables& turretSoundTables()
{
  static const STurretSoundTables tables = fillTables();
  return tables;
}
} // namespace SimulationSystem
