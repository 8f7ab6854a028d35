#pragma once
// The controller of a crew member who mans a turret: binds the turret, moves the gunner between
// seated and standing, gives the gunner figure's default arguments, and makes the gunner bail out
// once the aircraft's pilot and the earlier gunners are lost.
#include "interfaces/input/ControlValue.h"
#include "objects/Controller.h"
#include "turrets/TurretGunnerControl.h"

#include <map>
#include <memory>
#include <span>
#include <vector>

namespace SimulationSystem
{
class CBot;
class CTurret;
class CTurretAiming;

class CTurretController : public CController, public ITurretGunnerControl
{
public:
  static constexpr int SLOT_COUNT = 349;
  static constexpr std::int32_t CONTROL_EJECT = 285;
  static constexpr std::int32_t CONTROL_STANDING = 291;
  static constexpr std::int32_t ARG_POSTURE = 22016;
  // Eject state of a locked controller: down, one press.
  static constexpr char EJECT_PRESSED = char(0x88);
  // Bail-out check period in steps.
  static constexpr std::int32_t BAIL_OUT_PERIOD = 64;
  // Default argument flags.
  static constexpr std::uint16_t ARGF_SWITCH = 2;
  static constexpr std::uint16_t ARGF_POSE = 130;
  static constexpr std::uint16_t ARGF_BLENDED = 136;

  CTurretController(std::int32_t gid, IObjectWorld* world);
  ~CTurretController() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void controlStep(double dt) override;
  void registerControls() override;
  void setControlActive(bool active) override;
  void setSuspended(bool suspended) override;
  void setActiveType(std::int32_t type) override;
  float getDefaultArgValue(std::int32_t id) override;
  std::uint16_t getDefaultArgFlags(std::int32_t id) override;
  void onNotification(const SBodyNotification* notification) override;
  // The turret AI answers it.
  virtual bool aiFlag() const { return false; }

  bool isLocked() const { return m_Locked != 0; }
  bool isStanding() const { return m_fPosture <= 0.0f; }
  bool isPreEjectDone() const { return m_fPreEjectBlend >= 1.0f; }
  bool isPreEjectComplete() const override { return isPreEjectDone(); }
  bool isSeating() const { return m_Seating != 0; }
  bool isStandingUp() const { return m_StandingUp != 0; }
  float getPosture() const { return m_fPosture; }
  float getPreEjectBlend() const { return m_fPreEjectBlend; }
  void startStandingUp();
  void startSitting();
  void requestStandingPosition(CTurret* turret);
  void rememberPilot();
  std::int32_t getRememberedPilot() const { return m_iPilot; }
  // Live gunners of the root vehicle before the body's seat (or in all seats); -1 while the
  // pilot lives, the vehicle forbids bailing out, or the root is no controlled vehicle.
  static std::int32_t countGunnersAhead(CPhysicsBody* body, bool allSeats);

protected:
  CBot* getCrewBot() const;
  CTurret* getTurret() const { return m_pTurret; }
  CTurretAiming* getAiming() const { return m_pAiming.get(); }
  void releaseTrigger();
  // Registers the table's controls in order; a refused one leaves its slot empty.
  void registerTable(std::span<const SControlRegistration> table);
  // Takes back the table's registrations that this controller made, emptying their slots.
  void unregisterTable(std::span<const SControlRegistration> table);
  inputinterface::IControlValue* registerEntry(const SControlRegistration& entry);

private:
  void movePosture(float dt);
  void blendPreEject(float dt);
  void checkBailOut();
  void followAiming();
  bool restReached() const;

  inputinterface::ControlValue<char> m_Eject;
  std::int32_t m_iPilot = -1;
  std::uint8_t m_PilotCaptured = 0;
  std::map<std::int32_t, float> m_LiveArgs;
  std::map<std::int32_t, float> m_RestArgs;
  std::int32_t m_iPostureArg = -1;
  float m_fPosture = 0.0f;
  float m_fPreEjectBlend = 0.0f;
  std::uint8_t m_Seating = 0;
  std::uint8_t m_Locked = 0;
  std::uint8_t m_StandingUp = 0;
  CTurret* m_pTurret = nullptr;
  std::unique_ptr<CTurretAiming> m_pAiming;
  std::int32_t m_iUpdateCounter = 0;
  std::vector<const char*> m_Registered;
};
} // namespace SimulationSystem
