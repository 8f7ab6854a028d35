#pragma once
// The camera models and switchers of the camera set, in construction order, and their factories.
#include <cstdint>
#include <memory>
#include <vector>

class CCameraSystem;

namespace SimulationSystem
{
class CBaseCamera;
class CCameraConcreteSwitcher;

struct SCameraModel
{
  std::int32_t m_iType;
  const char* m_pConfig; // under "LuaScripts/Cameras/"
};

struct SSwitcherModel
{
  std::int32_t m_iKey;
  std::int32_t m_iCameraType;
  std::vector<int> m_Commands;
};

const std::vector<SCameraModel>& cameraModels();
const std::vector<SSwitcherModel>& switcherModels();
std::unique_ptr<CBaseCamera> createCameraModel(CCameraSystem* system, std::int32_t type);
std::unique_ptr<CCameraConcreteSwitcher> createSwitcher(CCameraSystem* system, const SSwitcherModel& model);
} // namespace SimulationSystem
