#pragma once
// Debris rules of a body (turrets, drivable platforms): the "spawn" blocks of its "trashspawner"
// block, each an object made at a frame fixed on the body or on one of its convexes and thrown
// off in a configured direction with the body's own motion added. A script of the owner spawns a
// rule by its key ("SpawnTrash").
#include "interfaces/math/Matrix.h"

#include <cstdint>
#include <string>
#include <vector>

class CFGREADER;

namespace SimulationSystem
{
class CPhysicsBody;

class CTrashSpawner
{
public:
  struct SRule
  {
    std::int32_t m_iKey = 0;
    bool m_bParentSkin = true;
    // Spawns even while the world closes; never set for configured rules.
    bool m_bForce = false;
    std::string m_sPath;
    // Rotation, then position, relative to the owner or to its convex.
    Math::Matrix<4, float> m_Transform = Math::Matrix<4, float>::identity();
    // Launch direction; its length is the speed.
    Math::Vector<3, float> m_Direction{};
    std::int32_t m_iConvex = -1;
  };

  CTrashSpawner() = default;
  virtual ~CTrashSpawner() = default;

  // False when the object is not a physics body; true without a "trashspawner" block.
  bool init(CFGREADER* config);
  // Rules read from the configuration carry no condition, so the step spawns none of them.
  void update(float) {}
  // The first rule of the key; whether there was one.
  bool spawnByKey(std::int32_t key);
  // The object made, or null.
  CPhysicsBody* spawn(const SRule& rule);

  const std::vector<SRule>& getRules() const { return m_Rules; }

private:
  SRule readRule(CFGREADER& block) const;

  CPhysicsBody* m_pOwner = nullptr;
  std::vector<SRule> m_Rules;
};
} // namespace SimulationSystem
