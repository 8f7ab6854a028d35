#pragma once
// A visual image of a body: a model file that recordings show with the body.
#include <cstdint>

namespace SimulationSystem
{
struct SVisualImage
{
  std::int32_t m_iId = 0;
  char m_FileName[80] = {};
  std::uint8_t m_Shown = 1;
  std::uint8_t m_Option = 0;
  std::uint8_t m_State = 255;
  // The file is a mesh (".epl").
  std::uint8_t m_MeshFlag = 0;
  std::uint8_t m_Parameter = 0;
};
} // namespace SimulationSystem
