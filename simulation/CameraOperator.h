#pragma once
// The world object behind a mission's camera operator: a camera pose (position, rotation, field of
// view) that can play a path of key frames, the camera it asks the world's cameras to show, and the
// coalitions it is offered to. Its state travels after the static body's placement block. It asks
// the simulation's cameras and view-target search, hence its place beside the simulation.
#include "interfaces/math/Rotation3.h"
#include "interfaces/mission/MCU.h"
#include "mission/MissionCameraOperator.h"
#include "objects/StaticBody.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SimulationSystem
{
// The 208-byte state block, little-endian as laid out here.
struct SCameraOperatorState
{
  std::int32_t m_iPoseMode = 0;
  char m_sPath[128] = {};
  std::int32_t m_iReserved = 0;
  double m_Position[3] = {};
  float m_Rotation[4] = {};
  float m_fDuration = 0.0f;
  float m_fSpeed = 0.0f;
  float m_fFov = 0.0f;
  std::int32_t m_iViewType = 0;
  std::int32_t m_iViewTarget = 0;
  std::int32_t m_iViewSecondTarget = 0;
  std::uint8_t m_bFreezeInput = 0;
  std::uint8_t m_bApplyView = 0;
  std::uint8_t m_Coalitions[5] = {};
  std::uint8_t m_bReserved = 0;
};
static_assert(sizeof(SCameraOperatorState) == 208, "the state block is sent byte for byte");
static_assert(offsetof(SCameraOperatorState, m_Position) == 136 && offsetof(SCameraOperatorState, m_iViewType) == 188 &&
                offsetof(SCameraOperatorState, m_Coalitions) == 202,
              "offsets of the state block");

class CCameraOperator : public CStaticBody, public IMissionCameraOperator
{
public:
  static constexpr std::int32_t POSE_FIXED = 1;
  static constexpr std::int32_t POSE_PATH_FILE = 2;
  static constexpr std::int32_t POSE_WAY_POINT = 3;
  static constexpr std::int32_t VIEW_NONE = 0;
  static constexpr std::int32_t VIEW_COCKPIT = 1;
  static constexpr std::int32_t VIEW_OWN = 7;
  static constexpr std::int32_t CMD_WAYTO = 11;
  static constexpr std::int32_t CMD_SET_CAMERA_PARAMETER = 16;
  static constexpr std::int32_t CMD_SET_CAMERA_PATH = 45;
  static constexpr float PATH_KEY_DURATION = 0.04f;
  static constexpr float ZERO_SPEED = 1e-6f;
  static constexpr double DEGREE = 0.017453293005625408;
  static constexpr std::size_t MAX_PATH_NAME = 127;

  struct SKey
  {
    double m_Position[3] = {};
    Math::Rotation3<double> m_Rotation;
    float m_fDuration = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fFov = 0.0f;
  };

  CCameraOperator(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool setPosition(double x, double y, double z) override;
  void setOrientationAngles(float x, float y, float z) override;
  void setFov(float degrees) override { m_dFov = double(degrees); }
  void addCoalition(int coalition) override;
  void simulate(float step) override;
  void getWorldState(SWorldState& state) override;
  void notifyChildren(const SBodyNotification* notification) override;
  void writePlacement(CNetPacket* packet) override;
  void readPlacement(CNetPacket* packet) override;

  // A mission command with its parameters as the mission library lays them out after the command
  // id; a command whose parameters are cut short does nothing.
  void executeCommand(std::int32_t command, const std::uint8_t* parameters, std::size_t size);
  bool isPathFinished() const { return !m_Keys.empty() && !m_bPlaying; }
  void fillStatePacket(SCameraOperatorState& state) const;

  std::int32_t getPoseMode() const { return m_iPoseMode; }
  std::int32_t getViewType() const { return m_iViewType; }
  std::int32_t getViewTarget() const { return m_iViewTarget; }
  std::int32_t getViewSecondTarget() const { return m_iViewSecondTarget; }
  bool isInputFrozen() const { return m_bFreezeInput != 0; }
  bool isViewApplied() const { return m_bApplyView; }
  bool isPlaying() const { return m_bPlaying; }
  double getPathTime() const { return m_dPathTime; }
  const double* getPosition() const { return m_Position; }
  const Math::Rotation3<float>& getRotation() const { return m_Rotation; }
  double getFov() const { return m_dFov; }
  double getSpeed() const { return m_dSpeed; }
  const std::string& getPathName() const { return m_sPathName; }
  const std::vector<SKey>& getKeys() const { return m_Keys; }
  const MissionManagerSpace::CoalitionVector& getCoalitions() const { return m_Coalitions; }

private:
  void addWayPoint(const double position[3], const Math::Rotation3<double>& rotation, float speed, float fov);
  void loadPath(const std::string& name);
  void startPath();
  void stepPath(double dt);
  void applyView(std::int32_t type, std::int32_t target, std::int32_t second, std::uint8_t freeze);
  void readState(const SCameraOperatorState& state);
  void tellCameras(std::int32_t type, std::int32_t target, std::int32_t second, std::uint8_t freeze,
                   bool fovWhenShown);

  std::int32_t m_iPoseMode = POSE_FIXED;
  std::int32_t m_iViewType = VIEW_NONE;
  std::int32_t m_iViewTarget = 0;
  std::int32_t m_iViewSecondTarget = 0;
  std::uint8_t m_bFreezeInput = 0;
  bool m_bApplyView = false;
  bool m_bPlaying = false;
  double m_dPathTime = 0.0;
  double m_BasePosition[3] = {};
  Math::Rotation3<float> m_BaseRotation;
  double m_Position[3] = {};
  Math::Rotation3<float> m_Rotation;
  double m_dSpeed = 0.0;
  double m_dFov = 0.0;
  std::string m_sPathName;
  std::vector<SKey> m_Keys;
  MissionManagerSpace::CoalitionVector m_Coalitions;
};
} // namespace SimulationSystem
