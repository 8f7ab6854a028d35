#pragma once
// What the fragments of parts that broke off are made from: the block they are read from, the
// exterior record they inherit, their parts, the aircraft's file, kind and seat owner, and what
// each fragment object is handed.
#include "aircraft/object/Plane.h"
#include "effects/batch/AeroplaneFragment.h"

#include <cstdint>
#include <map>
#include <string>

namespace SimulationSystem
{
struct CPlane::SFragmentsInitData
{
  std::string m_sBlock;
  SAeroplaneFragment m_State;
  std::map<std::int32_t, std::int32_t> m_Parts;
  std::string m_sConfigFile;
  std::int32_t m_iObjectKind = 0;
  std::int32_t m_iSeatOwner = 0;
  SFragmentInitData m_Fragment;
};
} // namespace SimulationSystem
