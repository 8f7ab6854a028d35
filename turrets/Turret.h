#pragma once
// A gun mount: gunner positions with their movement axes, guns with two triggers, hatch and window,
// the gunsight axes, the visor and the gunner's posture and crew-loss blend as the turret
// controllers read and set them.
// PLACEHOLDER: the least of the turret for its controllers; firing, ammunition, damage, the
// gunner pose, the network image and timed position changes wait for the turrets issue.
#include "interfaces/registry/CommonRecord.h"
#include "objects/Controlled.h"

#include <array>
#include <map>
#include <vector>

namespace SimulationSystem
{
class CTurret;

// One movement axis of a gunner position; value and rest value are 0..1 over the sector.
struct STurretsAxis
{
  float m_fMin = 0.0f; // rad
  float m_fMax = 0.0f; // rad
  float m_fRest = 0.0f;
  float m_fValue = 0.0f;
  float m_fSpeed = 1.0f; // rad per second
  float angle() const { return m_fMin + (m_fMax - m_fMin) * m_fValue; }
  float offset() const { return (m_fMax - m_fMin) * (m_fValue - m_fRest); }
};

class CTurretsPos
{
public:
  // The gunner figure's argument ids in their fixed order.
  enum EArg
  {
    ARG_SWITCH,
    ARG_ROTATION,
    ARG_DISPL_X,
    ARG_DISPL_Y,
    ARG_DISPL_Z,
    ARG_FIRST,
    ARG_SECOND,
    ARG_ROTATION_Z,
    ARG_COUNT
  };

  void read(CFGREADER* block);
  // Every axis within angle (rad) of its rest value.
  bool isAimSettled(float angle) const;
  const std::array<std::int32_t, ARG_COUNT>& getArgIds() const { return m_ArgIds; }
  bool isStandingPos() const { return m_DefaultPos != 0; }
  bool isSeatedPos() const { return m_IdlePos != 0; }
  bool hasAimPoint() const { return m_HasAimPoint != 0; }
  void setAimPoint(bool has) { m_HasAimPoint = has ? 1 : 0; }
  std::vector<STurretsAxis>& getAxes() { return m_Axes; }
  const std::vector<STurretsAxis>& getAxes() const { return m_Axes; }
  const std::vector<int>& getGuns() const { return m_Guns; }
  void addGun(int index) { m_Guns.push_back(index); }

private:
  std::array<std::int32_t, ARG_COUNT> m_ArgIds{-1, -1, -1, -1, -1, -1, -1, -1};
  std::vector<STurretsAxis> m_Axes;
  std::vector<int> m_Guns;
  std::uint8_t m_DefaultPos = 0;
  std::uint8_t m_IdlePos = 0;
  std::uint8_t m_HasAimPoint = 0;
};

class CTurretsGun
{
public:
  void pullTrigger(bool pulled) { m_Trigger = pulled ? 1 : 0; }
  // A pull that is released within the step still fires its round.
  void pullSecondTrigger(bool pulled);
  bool isTriggered() const { return m_Trigger != 0; }
  bool isSecondTriggered() const { return m_SecondTrigger != 0; }
  // Secondary pulls not yet fired.
  int getSecondPulls() const { return m_iSecondPulls; }
  void fireStep() { m_iSecondPulls = 0; }
  void setLimitAmmo(bool limited) { m_LimitAmmo = limited ? 1 : 0; }
  bool isAmmoLimited() const { return m_LimitAmmo != 0; }
  float getDamage() const { return m_fDamage; }
  // PLACEHOLDER: the gun's three reload queries wait for the turret guns; no reload is due.
  bool canReload() const { return false; }

private:
  std::uint8_t m_Trigger = 0;
  std::uint8_t m_SecondTrigger = 0;
  std::uint8_t m_LimitAmmo = 0;
  std::int32_t m_iSecondPulls = 0;
  float m_fDamage = 0.0f;
};

class CTurret : public CControlled
{
public:
  CTurret(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void simulate(float step) override;

  // Positions.
  CTurretsPos* getCurrentPos();
  const std::vector<CTurretsPos>& getPositions() const { return m_Positions; }
  std::int32_t getCurrentPosIndex() const { return m_iCurrentPos; }
  // -1 asks for the next position.
  void requestPosition(std::int32_t index);
  bool hasStandingPos() const { return m_HasDefaultPos != 0; }
  bool hasSeatedPos() const { return m_HasIdlePos != 0; }
  bool isSeatedRequested() const { return m_GoIdleRequest != 0; }
  bool isStandingRequested() const { return m_GoDefaultRequest != 0; }
  void requestSeatedPos(bool request) { m_GoIdleRequest = request ? 1 : 0; }
  void requestStandingPos(bool request) { m_GoDefaultRequest = request ? 1 : 0; }
  bool anyPosHasAimPoint() const;

  // Guns.
  CTurretsGun* getGun(int index);
  // The index-th gun of the current position, or null.
  CTurretsGun* getPosGun(int index);
  void pullTrigger(bool pulled);
  void pullSecondTrigger(bool pulled);
  void reloadGuns() { ++m_iReloads; }
  std::int32_t getReloadCount() const { return m_iReloads; }
  void selectNextGun();
  void selectNextGunAll();
  std::int32_t getSelectedGun() const { return m_iSelectedGun; }
  void setLimitAmmo(bool limited);
  bool isAutoRecharge() const { return m_AutoRecharge != 0; }
  bool canFireNow();
  bool isAimingAllowed();
  bool isStopIfAimingProhibited() const { return m_StopIfAimingProhibited != 0; }

  // Hatch and window.
  void setHatchOpen(bool open);
  void setWindowOpen(bool open) { m_WindowOpen = open ? 1 : 0; }
  bool isHatchOpen() const { return m_HatchOpen != 0; }
  bool isWindowOpen() const { return m_WindowOpen != 0; }

  // Gunner.
  float getStandDuration() const { return m_fStandDuration; }
  float getSitDuration() const { return m_fSitDuration; }
  float getPreEjectDuration() const { return m_fPreEjectDuration; }
  float getSitAmount() const { return m_fSitAmount; }
  void setSitAmount(float amount) { m_fSitAmount = amount; }
  // 0 while the gunner is fit, rising to 1 once he is lost.
  float getCrewLossBlend() const { return m_fGunnerDeathFade; }
  // The turret's own argument value, 0 when it has none.
  float getArgValue(std::int32_t id) const;

  // Sight, visor and aim.
  float getSightDistance() const { return m_fSightDistance; }
  float getSightYaw() const { return m_fSightYaw; }
  void setSight(float distance, float yaw);
  float getSightStartDistance() const { return m_fSightStartDistance; }
  float getSightStartYaw() const { return m_fSightStartYaw; }
  float getSightResetTime() const { return m_fSightReset; }
  void setSightResetTime(float seconds) { m_fSightReset = seconds; }
  std::uint8_t getVisorFlags() const { return m_VisorFlags; }
  float getVisorPitch() const { return m_fVisorPitch; }
  float getVisorYaw() const { return m_fVisorYaw; }
  const Vec3f& getAimDirection() const { return m_AimDirection; }
  void setAimDirection(const Vec3f& direction) { m_AimDirection = direction; }
  // "directcontrol" and the setting input\turrets_dc.
  bool isDirectControl() const;
  // Steps; 0 without "DefaultTimeout".
  std::int32_t getAimRefreshPeriod() const { return m_iDefaultTimeout; }

private:
  void changePosition();

  std::vector<CTurretsPos> m_Positions;
  std::vector<CTurretsGun> m_Guns;
  std::map<std::int32_t, float> m_Args;
  std::int32_t m_iCurrentPos = -1;
  std::int32_t m_iPendingPos = -1;
  std::int32_t m_iSelectedGun = -1;
  std::int32_t m_iReloads = 0;
  std::int32_t m_iDefaultTimeout = 0;
  std::uint8_t m_HasDefaultPos = 0;
  std::uint8_t m_HasIdlePos = 0;
  std::uint8_t m_GoIdleRequest = 0;
  std::uint8_t m_GoDefaultRequest = 0;
  std::uint8_t m_AutoRecharge = 0;
  std::uint8_t m_NoAimingWhenOpened = 0;
  std::uint8_t m_NoAimingWhenClosed = 0;
  std::uint8_t m_NoAimIfGunsDamaged = 0;
  std::uint8_t m_StopIfAimingProhibited = 0;
  std::uint8_t m_DirectControl = 0;
  mutable CCommonRecord<int> m_DirectControlSetting{"input\\turrets_dc", 0};
  std::uint8_t m_HatchOpen = 0;
  std::uint8_t m_WindowOpen = 0;
  std::uint8_t m_VisorFlags = 0;
  float m_fHatchValue = 0.0f;
  float m_fStandDuration = 2.0f;
  float m_fSitDuration = 4.0f;
  float m_fPreEjectDuration = 1.0f;
  float m_fSitAmount = 1.0f;
  float m_fGunnerDeathFade = 0.0f;
  float m_fSightDistance = 0.0f;
  float m_fSightYaw = 0.5f;
  float m_fSightStartDistance = 0.0f;
  float m_fSightStartYaw = 0.5f;
  float m_fSightReset = 0.0f;
  float m_fVisorPitch = 0.0f;
  float m_fVisorYaw = 0.0f;
  Vec3f m_AimDirection{1.0f, 0.0f, 0.0f};
};
} // namespace SimulationSystem
