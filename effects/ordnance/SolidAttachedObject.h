#pragma once
// A store that falls as a rigid body once released: the solid property carries gravity and the
// ground, this class adds the air's drag on the Mach curve of the projectiles, acting at a centre of
// pressure, and damps the spin.
#include "effects/ordnance/AttachedObject.h"
#include "interfaces/flightmodel/DragLaw.h"
#include "objects/SolidProperty.h"
#include "objects/WindForce.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SimulationSystem
{
class CSolidAttachedObject : public CAttachedObject, public CSolidProperty, public CWindForce
{
public:
  // Every contact bit but the one of the stores' own kind.
  static constexpr std::int32_t SOLID_STORE_CONTACT_MASK = ~std::int32_t(0x40);
  // ½ × sea-level air density × π: the drag of a disc of the shape radius.
  static constexpr double DRAG_FACTOR = 1.9242256;
  static constexpr double INVERSE_SOUND_SPEED = 0.0029386354;
  // Steps after the first free one in which a frozen or disabled store is woken.
  static constexpr std::int32_t WAKE_STEPS = 300;

  CSolidAttachedObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  using CSolidProperty::init;
  // The world's step; the wind force's update runs inside the wind step.
  using CAttachedObject::update;
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  bool setPosition(double x, double y, double z) override;
  // Only the heading (b) turns the falling solid.
  void setOrientation(float a, float b, float c) override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState& state) override;
  void initNetState(SWorldState& state) override;
  void getContactCoefficients(float* out) const override;
  std::int32_t launch(const Vec3d& position, const Vec3d& velocity, const Vec3d& direction, float roll) override;
  // The direction goes to the attach orientation only; the solid keeps the one it has.
  std::int32_t setFlightState(const Vec3d& position, const Vec3d& velocity, const Vec3d* direction) override;
  virtual bool isHarmful() const { return !m_bInert; }

  // A store without a collision shape meets the ground as its shape sphere.
  void collectGroundContacts(float dt) override;
  void generateContacts(float dt, std::vector<SSolidContact>& contacts) override;

  // The drag coefficient at a Mach number.
  float dragCoefficient(double mach) const;
  const Vec3d& getCentreOfPressure() const { return m_vCp; }

protected:
  CSolidAttachedObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t kind);

  // The air on the free store: the wind at it, the drag at the centre of pressure, then the spin
  // damping.
  virtual void windStep(float step);
  void setSolidVelocity(const Vec3d& velocity);
  // Called at each free step: the window opens at the first.
  void keepAwake();
  // Each ground contact of a free step, before its force is resolved; it may change the contact's
  // velocity.
  virtual void onGroundContact(SSolidContact& contact) {}
  // The object of the configuration made where something lands; nothing without one.
  void placeObject(const std::string& path, const Vec3d& at);

  MissionManagerSpace::DBLandscape* m_pSolidLandscape = nullptr;

private:
  TVK::SDragLaw m_DragLaw;
  Vec3d m_vCp{};
  std::int32_t m_iWakeEnd = -1;
};

// The spin factor of one step for a squared turn rate.
float solidStoreSpinDamping(float spinSquared);
} // namespace SimulationSystem
