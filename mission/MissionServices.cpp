// Services the simulation asks of the mission: the local craft's status when its flight ends,
// and the sound of a bullet passing near the view.
#include "mission/GameMission.h"

#include "mission/MissionHost.h"
#include "mission/MissionRecords.h"
#include "mission/ReportedCraft.h"
#include "objects/BatchObject.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"

#include <cmath>
#include <map>
#include <utility>

namespace SimulationSystem
{
using namespace MissionRecords;

namespace
{
constexpr std::int32_t GMM_CRAFT_STATUS = 25;
// Local flags: 1 the local player's bot, 2 the local player's craft (the viewer's).
constexpr std::int32_t LOCAL_PLAYER_BOT = 1;
constexpr std::int32_t LOCAL_PLAYER_CRAFT = 2;
constexpr const char* AIR_BULLET_PATH = "LuaScripts\\WorldObjects\\Trash\\AirBullet.txt";
constexpr std::uint32_t WHIZZ_STEPS = 25;
constexpr double WHIZZ_DISTANCE = 50.0;

void copyPosition(const CPhysicsBody& body, SCraftStatus& status)
{
  const Vec3d position = body.getWorldPosition();
  for (int i = 0; i < 3; ++i)
    status.m_Position[i] = position[i];
}

std::int32_t crewBotOf(const CPhysicsBody& body)
{
  // A body that does not report as a craft leaves the reading as constructed, and the bot id
  // returned is then the default one.
  SCraftReading reading;
  if (const auto* craft = dynamic_cast<const ICraftReports*>(&body))
    craft->readCraft(reading);
  return reading.m_iBotId;
}

// The rounds left in an aircraft's turrets, one value per turret configuration: a later turret of
// the same configuration replaces the value while the turret that set it is not a replica here.
std::int32_t turretRounds(const CPhysicsBody& aircraft)
{
  // For example, two local turrets of one configuration with 200 and then 150 rounds count as 150,
  // not 350; a further configuration with 300 rounds brings the sum to 450.
  std::map<std::uint32_t, std::pair<std::int32_t, const CPhysicsBody*>> byConfiguration;
  for (const auto& [child, link] : aircraft.getChildren())
  {
    const auto* turret = dynamic_cast<const ITurretReports*>(child);
    if (!turret)
      continue;
    auto [entry, first] = byConfiguration.try_emplace(child->getHashCode(), turret->countRemainingRounds(), child);
    // The test looks at the turret already recorded, not at the new one: a value recorded from a
    // replica stays, whatever comes after it.
    if (!first && !entry->second.second->isNetworkReplica())
      entry->second = {turret->countRemainingRounds(), child};
  }
  std::int32_t rounds = 0;
  for (const auto& [configuration, value] : byConfiguration)
    rounds += value.first;
  return rounds;
}
} // namespace

// Gathers the status in one pass over the host's bodies and sends it to the owner. The craft
// fields come from the local player's craft, the bot from that craft's crew or from a bot flagged
// as the player's. Without such a bot nothing is sent, even if ammunition and position were filled
// in.
void CGameMission::sendLocalCraftStatus()
{
  if (!m_pHost)
    return;
  SCraftStatus status;
  CPhysicsBody* bot = nullptr;
  const std::int32_t own = ownIndex();
  for (CPhysicsBody* body : m_pHost->getBodies())
  {
    // The low ten bits of an object id hold the index of the client it belongs to, so bodies of
    // other peers are left out.
    if (!body || (body->getId() & 0x3FF) != own)
      continue;
    const std::int32_t local = body->getLocalFlags();
    const std::int32_t type = body->getObjectType();
    if (local & LOCAL_PLAYER_CRAFT)
      status.m_iCraftId = body->getId();
    std::int32_t crewBot = 0;
    if (type == GOT_PLANE && (local & LOCAL_PLAYER_CRAFT))
    {
      SCraftReading reading;
      if (const auto* aircraft = dynamic_cast<const IAircraftReports*>(body))
        aircraft->readCraft(reading);
      status.m_Ammo[0] = reading.m_iBullets + turretRounds(*body);
      status.m_Ammo[1] = reading.m_iBombs;
      status.m_Ammo[2] = reading.m_iRockets;
      copyPosition(*body, status);
      crewBot = reading.m_iBotId;
    }
    else if (type == GOT_VEHICLE_TURRET && (local & LOCAL_PLAYER_CRAFT))
    {
      // A turret craft has no bombs or rockets, so the second and third counts are set to 0.
      const auto* turret = dynamic_cast<const ITurretReports*>(body);
      status.m_Ammo[0] = turret ? turret->countRemainingRounds() : 0;
      status.m_Ammo[1] = status.m_Ammo[2] = 0;
      copyPosition(*body, status);
      crewBot = crewBotOf(*body);
    }
    else if (type == GOT_BOT && (local & LOCAL_PLAYER_BOT))
      crewBot = body->getId();
    // The first bot id that resolves to a body wins. A failed lookup leaves bot null, so a later
    // body can still supply it.
    if (!bot && crewBot != 0 && m_pWorld)
      bot = dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(crewBot));
  }
  // The bot may have come from a craft's reading, so its owner and its player flag are checked
  // here once more before it is reported.
  if (!bot || (bot->getId() & 0x3FF) != own || !(bot->getLocalFlags() & LOCAL_PLAYER_BOT))
    return;
  status.m_iBotId = bot->getId();
  SMessageHolder holder{makeMessage(GMM_CRAFT_STATUS, 0, 0, &status, std::int32_t(sizeof(status)))};
  sendMissionMessage(ownerIndex(), holder.m_Message);
}

// Finds the point of the bullet's path nearest to the view and spawns the sound object there.
// Returns true if one was made; a false result leaves the interval counter untouched.
bool CGameMission::makeBulletWhizz(const double view[3], const double origin[3], const double path[3])
{
  // At least WHIZZ_STEPS steps must lie between two sounds. Both sides are signed 64-bit, so the
  // difference cannot wrap the way an unsigned one could.
  if (!m_pWorld || !m_pHost || std::int64_t(m_uSteps) - m_iLastWhizzStep < std::int64_t(WHIZZ_STEPS))
    return false;
  const double length = std::sqrt(path[0] * path[0] + path[1] * path[1] + path[2] * path[2]);
  // Written as a negated comparison so that a NaN length is refused along with zero, before the
  // division below.
  if (!(length > 0.0))
    return false;
  double n[3], toView[3];
  double along = 0.0, squared = 0.0;
  for (int i = 0; i < 3; ++i)
  {
    n[i] = path[i] / length;
    toView[i] = view[i] - origin[i];
    along += toView[i] * n[i];
    squared += toView[i] * toView[i];
  }
  // The nearest point must lie strictly between the ends of the path. By Pythagoras, squared minus
  // along squared is the squared distance from the view to the path. With the view 100 along and
  // 30 aside, 10900 - 10000 = 900, which is below 50 * 50 = 2500, so the bullet is heard.
  if (along <= 0.0 || squared - along * along >= WHIZZ_DISTANCE * WHIZZ_DISTANCE || along >= length)
    return false;
  // The cast relies on the object at this path being a SBatchTrashRecord of the size asked for;
  // path, type and size belong together.
  auto* bullet = static_cast<SBatchTrashRecord*>(m_pWorld->spawnBatchObject(AIR_BULLET_PATH, SBatchTrashRecord::SIZE));
  if (!bullet)
    return false;
  // The velocity comes from the first body flagged as the local player's craft and stays zero if
  // there is none.
  Vec3f velocity{};
  for (CPhysicsBody* body : m_pHost->getBodies())
    if (body && (body->getLocalFlags() & LOCAL_PLAYER_CRAFT))
    {
      velocity = body->getVelocity();
      break;
    }
  const float direction[3] = {velocity[0], velocity[1], velocity[2]};
  scatterDirection(bullet->m_Velocity, direction, 0.0f, m_pWorld->getCrtRandom());
  bullet->m_Flags |= SBatchObject::BOF_CLASS;
  for (int i = 0; i < 3; ++i)
    bullet->m_Position[i] = origin[i] + n[i] * along;
  // Recorded after the spawn has succeeded, so a failed spawn does not use up the interval.
  m_iLastWhizzStep = std::int64_t(m_uSteps);
  return true;
}
} // namespace SimulationSystem
