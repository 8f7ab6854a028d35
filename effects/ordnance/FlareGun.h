#pragma once
// A signal-flare gun placed by a mission, alone or on a vehicle or building: on the mission's flare
// order it fires one flare of the ordered colour along its own up axis.
#include "objects/PhysicsBody.h"

#include <cstdint>
#include <memory>

namespace SimulationSystem
{
struct SFlareStore;

class CFlareGun : public CPhysicsBody
{
public:
  // Body command counting the shots fired.
  static constexpr std::int32_t SHOTS_FIRED_COMMAND = 20006;

  CFlareGun(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CFlareGun() override;

  // The body's init, then the cartridge store of "FlarePath".
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  // The launch lock counts down one step.
  void simulate(float step) override;
  // Passed on to the children first; a flare order fires unless the parent is destroyed.
  void notifyChildren(const SBodyNotification* notification) override;
  // True when a flare left the gun.
  bool fireFlare(std::int32_t colour);

  const SFlareStore* getFlareStore() const { return m_pFlareStore.get(); }

private:
  // Whether the gun hangs on a parent whose damage part has no health left.
  bool isParentDestroyed() const;

  std::unique_ptr<SFlareStore> m_pFlareStore;
};
} // namespace SimulationSystem
