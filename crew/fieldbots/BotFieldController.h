#pragma once
// The artificial controller of a ground-crew bot on foot. It owns a chain of tasks, the global
// task at its root; every step the tasks write a seven-bit control word, the deepest task winning,
// and the controller presses the bot's buttons from it as a player's keys would. The states share
// its steering helpers: probing a path against the world's bodies and the turn toward a point.
#include "interfaces/input/ControlValue.h"
#include "objects/BotController.h"
#include "objects/WorldState.h"

#include <cstdint>
#include <memory>

namespace SimulationSystem
{
class CBot;
class CBFGlobalTask;
class CPhysicsBody;

class CBotFieldController : public CBotController
{
public:
  // Bits of the control word; bit k drives button k.
  enum EFieldControl : std::uint32_t
  {
    FBC_FORWARD = 1,
    FBC_BACKWARD = 2,
    FBC_TURN_LEFT = 4,
    FBC_TURN_RIGHT = 8,
    FBC_RUN = 16,
    // Button 5 reaches no input.
    FBC_UNBOUND = 32,
    FBC_LIE = 64,
    FBC_ALL = 127,
  };
  static constexpr int BUTTONS = 7;
  // Body categories the path probes meet.
  static constexpr std::uint32_t PROBE_MASK = 28;

  CBotFieldController(std::int32_t gid, IObjectWorld* world);
  ~CBotFieldController() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void controlStep(double dt) override;
  void registerControls() override;
  void setActiveType(std::int32_t type) override;

  // True when none of six probes (three heights, two sides of a strip from startWidth to
  // endWidth wide) meets a body face-on; the nearest hit goes to hit when asked.
  bool isPathClear(const Vec3d& from, const Vec3d& to, float startWidth, float endWidth, Vec3d* hit = nullptr) const;
  // Signed angle from the bot's facing (sign −1: its back) to a point or a heading, −π..π;
  // positive to the right.
  float getTurnAngleTo(const Vec3d& target, float sign) const;
  float getTurnAngle(float heading, float sign) const;
  // Distance from a point to the body's path over the next seconds (less its radius), and the
  // direction away from that path.
  float getClearanceFromBody(const CPhysicsBody& body, const Vec3d& point, float lookAhead, Vec3d& direction) const;

  std::int32_t getDefaultJob() const { return m_iDefaultJob; }
  CBFGlobalTask* getGlobalTask() const { return m_pGlobalTask.get(); }
  std::int32_t getHomeVehicle() const { return m_iHomeVehicle; }
  // The bot it drives, or null.
  CBot* getBot() const;
  IObjectWorld* getWorld() const { return m_pWorld; }

private:
  void applyControlBits();

  inputinterface::ControlValue<double> m_Analogue{0.0};
  inputinterface::ControlValue<char> m_Buttons[BUTTONS];
  std::int32_t m_iDefaultJob = 0;
  std::int32_t m_iHomeVehicle = -1;
  std::unique_ptr<CBFGlobalTask> m_pGlobalTask;
  std::uint32_t m_uPreviousBits = 0;
};
} // namespace SimulationSystem
