// Small operations of the simulation thread: the local player's seat change, the cockpit view,
// the segment hits of one body and the local coalition.
#include "simulation/SimulationThread.h"

#include "cameras/CameraSystem.h"
#include "objects/Controlled.h"
#include "objects/GameObjectTypes.h"
#include "mission/ReportedCraft.h"
#include "objects/PhysicsBody.h"
#include "simulation/WorldGlobals.h"
#include "turrets/Turret.h"

#include <utility>
#include <vector>

namespace SimulationSystem
{
namespace
{
// The local flag of the body that the local pilot is.
constexpr std::int32_t LOCAL_PILOT = 1;
// The side byte that segment queries hand to the part tests (as a signed byte: the faces the
// segment leaves).
constexpr std::int8_t SEGMENT_HIT_FLAGS = std::int8_t(0xC0);

// A gun position: the crew member who mans it and the position number in its body.
using TGunPosition = std::pair<ICrewMember*, std::int32_t>;

// A turret offers each of its positions, any other controllable body one.
void addGunPositions(const CControlled& body, std::vector<TGunPosition>& positions)
{
  const auto* turret = dynamic_cast<const CTurret*>(&body);
  const std::int32_t count = turret && !turret->getPositions().empty() ? std::int32_t(turret->getPositions().size()) : 1;
  for (std::int32_t i = 0; i < count; ++i)
    positions.emplace_back(body.getCrewMember(), i);
}

// The craft first, then the controllable child at each of its seats, in seat order.
std::vector<TGunPosition> listGunPositions(const CControlled& craft)
{
  std::vector<TGunPosition> positions;
  addGunPositions(craft, positions);
  for (const auto& [seat, state] : craft.getSeats())
    for (const auto& [child, link] : craft.getChildren())
      if (const auto* place = dynamic_cast<const CControlled*>(child);
          place && link.m_iAttachSiteID == seat && !place->isNetworkReplica())
      {
        addGunPositions(*place, positions);
        break;
      }
  return positions;
}
} // namespace

CPhysicsBody* CSimulationThread::findLocalCrewMember()
{
  for (CPhysicsBody* body : getBodies())
    if (body && body->getGameObjectType() == GOT_BOT && body->getParentBody() && (body->getLocalFlags() & LOCAL_PILOT))
      return body;
  return nullptr;
}

CPhysicsBody* CSimulationThread::findLocalCraft()
{
  for (CPhysicsBody* body : getBodies())
    if (body && (body->getLocalFlags() & LOCAL_PILOT))
      return body->getRootBody();
  return nullptr;
}

void CSimulationThread::switchSeat(std::int32_t index)
{
  CPhysicsBody* crew = findLocalCrewMember();
  CPhysicsBody* craft = crew ? crew->getParentBody() : nullptr;
  if (!isControlledBody(craft))
    return;
  if (index == -1)
  {
    leaveGunPosition(craft);
    return;
  }
  // A replica craft's first gun position is its owner's.
  if (craft->getRootBody()->isNetworkReplica() && --index < 0)
    return;
  takeGunPosition(craft, index);
}

bool CSimulationThread::offersFreeSeat(CPhysicsBody* plane, std::int16_t& seat)
{
  const auto* craft = dynamic_cast<const CControlled*>(plane);
  return craft && craft->getAvailableSeats(&seat, 1) > 0;
}

bool CSimulationThread::isControlledBody(CPhysicsBody* body) const
{
  return dynamic_cast<CControlled*>(body) != nullptr;
}

void CSimulationThread::leaveGunPosition(CPhysicsBody* craft)
{
  static_cast<CControlled*>(craft)->switchCrewFocus(nullptr);
}

bool CSimulationThread::takeGunPosition(CPhysicsBody* body, std::int32_t index)
{
  auto* craft = static_cast<CControlled*>(body);
  const std::vector<TGunPosition> positions = listGunPositions(*craft);
  if (index < 0 || index >= std::int32_t(positions.size()))
    return false;
  const auto [member, number] = positions[std::size_t(index)];
  if (!member || !craft->switchCrewFocus(member))
    return false;
  if (auto* turret = dynamic_cast<CTurret*>(member->getCrewBody()->getParentBody()))
  {
    member->takePlayerInput();
    turret->requestPosition(number);
  }
  return true;
}

void CSimulationThread::setCockpitView(CPhysicsBody* body, CGameObject* seat)
{
  m_LocalBodyParent = body ? body->getParentBody() : nullptr;
  m_LocalSeat = seat;
}

void CSimulationThread::collectSegmentHits(const Vec3d& start, const Vec3d& end, CPhysicsBody* body,
                                           std::vector<SSegmentHit>& hits)
{
  const std::uint16_t count =
    body->intersectRay(start, end, g_CollisionHits, COLLISION_HIT_CAPACITY, SEGMENT_HIT_FLAGS);
  for (int i = 0; i < count && i < COLLISION_HIT_CAPACITY; ++i)
    hits.push_back({g_CollisionHits[i], float(Math::length(g_CollisionHits[i].m_Point - start))});
}

std::uint32_t CSimulationThread::getCameraModeWord() const
{
  return m_Cameras ? m_Cameras->getModeWord() : 0;
}

bool CSimulationThread::getHeadShakeSetting(float& level) const
{
  if (!m_Cameras)
    return false;
  level = m_Cameras->getHeadShake();
  return true;
}

// Inbox 45 reaches the aircraft through the mission's aircraft interface.
void CSimulationThread::setPlaneHeadShake(CPhysicsBody* plane, float level)
{
  if (auto* aircraft = dynamic_cast<IMissionAircraft*>(plane))
    aircraft->setHeadShake(level);
}

void CSimulationThread::setLocalCoalition(std::int32_t coalition)
{
  m_LocalCoalition = coalition;
  if (m_Cameras)
    m_Cameras->setViewerCoalition(coalition);
}
} // namespace SimulationSystem
