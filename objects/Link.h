#pragma once
// The link between two world bodies (physics links and ropes build on it), held by global id. A
// link listens to the bodies it holds, which tell it when they drop it or go away.
#include <cstdint>

namespace SimulationSystem
{
class CGameObject;
class CPhysicsBody;
class IObjectWorld;

class CLink
{
public:
  // Without a world the link only listens (it holds no ends by id).
  explicit CLink(IObjectWorld* world = nullptr) : m_pLinkWorld(world) {}
  virtual ~CLink() = default;
  CLink(const CLink&) = delete;
  CLink& operator=(const CLink&) = delete;

  // The game object's listener slot: a held body dropped the link or is going.
  virtual void onObjectReleased(CGameObject* object) { onBodyReleased(object); }
  // Each end held on that body forgets it and its id.
  virtual void onBodyReleased(CGameObject* body);
  // Held bodies of other ids are released; the ids are kept and resolved.
  virtual void setEnds(std::int32_t first, std::int32_t second);
  // Looks up the ends not held yet; an id whose body does not exist yet stays unresolved.
  void resolveEnds();
  void releaseEnds();

  // GID of end 0 or 1, −1 for none.
  std::int32_t getEndId(int end) const { return m_EndIds[end & 1]; }
  CPhysicsBody* getEndBody(int end) const { return m_pEndBodies[end & 1]; }

protected:
  // Stops listening to the end's body, which clears the end.
  void releaseEnd(int end);

  IObjectWorld* m_pLinkWorld;
  std::int32_t m_EndIds[2] = {-1, -1};
  CPhysicsBody* m_pEndBodies[2] = {};
};
} // namespace SimulationSystem
