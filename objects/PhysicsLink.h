#pragma once
// PLACEHOLDER: the link body (attach points, replication, ropes) arrives with the drivetrain
// physics; this is what the world's pair tests need of it: the two ends and their contacts.
#include "objects/Link.h"
#include "objects/PhysicsBody.h"

namespace SimulationSystem
{
class CPhysicsLink : public CPhysicsBody, public CLink
{
public:
  CPhysicsLink(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType);
  // Stops listening to its ends.
  bool deinit() override;

  // Ties the two bodies and listens for their release; false when one is missing or both are replicas.
  bool connect(CPhysicsBody* first, CPhysicsBody* second);
  // GID of end 0 or 1, −1 when that end is gone.
  std::int32_t getEndId(int end) const { return m_EndIds[end & 1]; }
  void onObjectReleased(CGameObject* object) override;
  // Contacts of the link between the pair, written to at most free records; how many.
  virtual int addLinkContacts(CPhysicsBody* first, CPhysicsBody* second, SBodyContact* records, int free);

private:
  std::int32_t m_EndIds[2] = {-1, -1};
};
} // namespace SimulationSystem
