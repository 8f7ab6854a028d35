// PLACEHOLDER: every camera model is a plain camera of its type number and every switcher the
// shared switcher with its key, commands and number, until the models and switchers are built;
// then their factories replace the ones below.
#include "cameras/CameraPlaceholders.h"

#include "cameras/BaseCamera.h"
#include "cameras/CameraSwitcher.h"
#include "cameras/CameraSystem.h"
#include "objects/PhysicsBody.h"

namespace SimulationSystem
{
namespace
{
// Keeps targets and answers what its type can do, but computes no view: calculateView hands back
// the stored one unchanged. The answers depend on m_type, so the number set in the constructor
// decides which targets are accepted later.
class CPlaceholderCamera final : public CBaseCamera
{
public:
  // A model built on another's takes its own number; the kind byte keeps the base model's.
  CPlaceholderCamera(CCameraSystem* system, std::int32_t baseType, std::int32_t type) : CBaseCamera(system, baseType)
  {
    // Must follow the base constructor, which was given the base model's number; from here on the
    // type tests below see the camera's own.
    setCameraType(type);
  }
  void init(const char* configPath) override
  {
    CBaseCamera::init(configPath);
    m_bInitialized = true;
  }
  const SViewState& calculateView(const ICameraSnapshot&) override { return m_calcView; }
  void reset() override {}
  // The target slots and abilities of the model the type stands for.
  void setTarget(CPhysicsBody* target) override
  {
    // A type that takes no target stores null whatever it is given, so callers such as
    // tryInitialTarget may call this on any camera. The id is kept in step with the pointer, with
    // −1 for none.
    m_pTarget = usesTarget() ? target : nullptr;
    m_targetId = m_pTarget ? m_pTarget->getId() : -1;
  }
  void setSecondaryTarget(CPhysicsBody* target) override { m_pSecondary = usesSecondaryTarget() ? target : nullptr; }
  CPhysicsBody* getTarget() const override { return m_pTarget; }
  CPhysicsBody* getSecondaryTarget() const override { return m_pSecondary; }
  std::int32_t getTargetId() const override { return m_targetId; }
  // The types that take no movement here are also built on the free model and refuse targets.
  bool isMovable() const override { return m_type != CCameraSystem::CT_FIXED && m_type != CCameraSystem::CT_DEATH; }
  bool usesTarget() const override
  {
    return m_type != CCameraSystem::CT_FREE && m_type != CCameraSystem::CT_FIXED && m_type != CCameraSystem::CT_DEATH;
  }
  bool usesSecondaryTarget() const override { return m_type == CCameraSystem::CT_EXT_CHASE; }
  bool isInterior() const override
  {
    return m_type == CCameraSystem::CT_COCKPIT || m_type == CCameraSystem::CT_HEAD_FREE ||
           m_type == CCameraSystem::CT_TURRET || m_type == CCameraSystem::CT_VISOR || m_type == CCameraSystem::CT_GOPRO;
  }

private:
  CPhysicsBody* m_pTarget = nullptr;
  CPhysicsBody* m_pSecondary = nullptr;
};

// The model whose constructor each type runs.
std::int32_t baseModelOf(std::int32_t type)
{
  // Only the types built on another model are listed; the rest are their own base.
  switch (type)
  {
  case CCameraSystem::CT_SIGHT: return CCameraSystem::CT_EXT_FIXED;
  case CCameraSystem::CT_FIXED:
  case CCameraSystem::CT_DEATH: return CCameraSystem::CT_FREE;
  case CCameraSystem::CT_MAP_LIMIT: return CCameraSystem::CT_FLYBY;
  default: return type;
  }
}
} // namespace

const std::vector<SCameraModel>& cameraModels()
{
  // The order is that of construction and then of init in createCameras, not of the type numbers.
  // Types may share a configuration: 6, 7 and 9 all read CameraFree.cfg.
  static const std::vector<SCameraModel> models = {
    {2, "CameraExtFree.cfg"},   {3, "CameraExtFixed.cfg"},  {10, "CameraSight.cfg"},   {4, "CameraFlyBy.cfg"},
    {8, "CameraPadlock.cfg"},   {6, "CameraFree.cfg"},      {7, "CameraFree.cfg"},     {9, "CameraFree.cfg"},
    {5, "CameraExtChase.cfg"},  {1, "CameraCockpit.cfg"},   {11, "CameraCockpit.cfg"}, {12, "CameraBombAim.cfg"},
    {13, "CameraHeadFree.cfg"}, {14, "CameraTurret.cfg"},   {18, "CameraVisor.cfg"},   {17, "CameraGoPro.cfg"},
    {16, "CameraCockpit.cfg"},  {15, "CameraFlyBy.cfg"},
  };
  return models;
}

const std::vector<SSwitcherModel>& switcherModels()
{
  // Each entry is key, camera type, commands. Key and type part ways from 13 on: key 13 shows
  // camera 7, which keys 7 and 17 show too, so those three switchers work on one camera object and
  // see each other's targets. A command stands in one list only, because createSwitchers keeps a
  // single owner per command.
  static const std::vector<SSwitcherModel> models = {
    {1, 1, {0}},   {2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 33, 34, 35}}, {3, 3, {11, 12, 13, 14, 15}},
    {4, 4, {16}},  {5, 5, {24, 22, 26, 25, 23}}, {6, 6, {30, 42}}, {7, 7, {}}, {8, 8, {}}, {9, 9, {}},
    {10, 10, {10}}, {11, 11, {37}}, {12, 12, {38, 39, 40}}, {13, 7, {32, 31}}, {14, 13, {41}}, {15, 14, {43}},
    {16, 18, {47}}, {17, 7, {}}, {18, 15, {}}, {19, 16, {44, 45}}, {20, 17, {46}},
  };
  return models;
}

std::unique_ptr<CBaseCamera> createCameraModel(CCameraSystem* system, std::int32_t type)
{
  // The caller takes ownership; createCameras releases the pointer into the system's map.
  return std::make_unique<CPlaceholderCamera>(system, baseModelOf(type), type);
}

std::unique_ptr<CCameraConcreteSwitcher> createSwitcher(CCameraSystem* system, const SSwitcherModel& model)
{
  // The constructor reads up to −1, so the end mark is added to a copy of the constant model. An
  // empty list becomes {−1} and yields no commands. The copy may die on return because the
  // constructor takes the ids out of it.
  std::vector<int> commands = model.m_Commands;
  commands.push_back(-1);
  // The camera is looked up here once and for all, so the cameras must exist before the switchers
  // are made. A type not found leaves the switcher with a null camera, and its onCommand then
  // changes nothing.
  return std::make_unique<CCameraConcreteSwitcher>(system, commands.data(), model.m_iKey,
                                                   system->findCamera(model.m_iCameraType));
}
} // namespace SimulationSystem
