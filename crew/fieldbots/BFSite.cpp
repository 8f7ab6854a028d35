/*
 * Keeps a changing group of bots around one mission object. The constructor works out the bot
 * limit, the country and the ground position once; update then runs the whole cycle: it drops
 * vanished bots, looks for explosions, perhaps spawns a bot and triggers the ambient object near
 * the viewer. The alarm timer links these steps, since explosions set it and spawning waits until
 * it has run out. Bots are held by object id and looked up on each use.
 */
#include "crew/fieldbots/BFSite.h"

#include "crew/bot/Bot.h"
#include "crew/bot/CrewWorld.h"
#include "crew/fieldbots/BFGlobalTask.h"
#include "crew/fieldbots/BFManager.h"
#include "crew/fieldbots/BotFieldController.h"
#include "effects/batch/BatchExplosion.h"
#include "effects/batch/BatchFactory.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"
#include "collision/Outliner.h"
#include "platform/CrtRandom.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr std::int32_t EXPLOSION_KIND = 21;
constexpr double UNSET_BOUND = 9999999.0;
constexpr int BF_SITE_RAND_SCALE = 32767;

double distanceBetween(const double a[3], const double b[3])
{
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}
} // namespace

CBFSite::CBFSite(CBFManager* manager, std::int32_t missionObject, const CBFGraph* graph)
  : m_pManager(manager), m_iMissionObject(missionObject), m_pGraph(graph)
{
  // A graph with fewer than two nodes spans no area. The limit then stays 0 and update spawns
  // nothing.
  if (m_pGraph && m_pGraph->getNodeCount() > 1)
  {
    // The bounds start inside out, so the first node replaces all four.
    double minX = UNSET_BOUND, maxX = -UNSET_BOUND, minZ = UNSET_BOUND, maxZ = -UNSET_BOUND;
    for (std::int32_t i = 0; i < m_pGraph->getNodeCount(); ++i)
      if (const CBFNode* node = m_pGraph->getNode(i))
      {
        minX = std::min(minX, double(node->m_fX));
        maxX = std::max(maxX, double(node->m_fX));
        minZ = std::min(minZ, double(node->m_fZ));
        maxZ = std::max(maxZ, double(node->m_fZ));
      }
    // One bot plus one per 20,000 square metres of the nodes' bounding rectangle, rounded, up to
    // eight. 200 by 200 gives 2 + 1.5 = 3.5, cut to 3; 400 by 400 gives 9.5, capped at 8.
    m_iMaxBots = std::int16_t(std::min(MAX_BOTS, int((maxX - minX) * (maxZ - minZ) * 0.00005 + 1.5)));
  }
  IObjectWorld* host = world();
  auto* missions = host ? host->getMissionManager() : nullptr;
  if (const auto* object = missions ? missions->getObjectByID(missionObject) : nullptr)
  {
    // An object of another kind leaves the country at 0 but still supplies the position.
    if (dynamic_cast<const MissionManagerSpace::MDamageableStatic*>(object))
      m_iCountry = object->getCountry();
    std::copy(object->getPosition(), object->getPosition() + 3, m_Position);
    // A static stands on the ground whatever height its mission entry gives, and so do its routes.
    if (const auto* landscape = missions->getDBLandscape())
      m_Position[1] = landscape->getHeight(m_Position[0], m_Position[2]);
  }
}

IObjectWorld* CBFSite::world() const
{
  return m_pManager->getWorld();
}

void CBFSite::update(float elapsed, std::uint32_t tick)
{
  m_uLastTick = tick;
  IObjectWorld* host = world();
  // Ids that no longer lead to a bot go first, since the size of this list decides below whether
  // there is room for another.
  std::erase_if(m_Bots, [host](std::int32_t id) { return !dynamic_cast<CBot*>(host->getObject(id)); });
  if (double centre[3]; findExplosionCentre(centre))
  {
    // The bots are sent off only when the alarm starts. Further explosions while it runs just wind
    // the timer back to 30 s.
    if (m_fAlarm <= 0.0f)
      alarmBots(centre);
    m_fAlarm = ALARM_TIME;
  }
  else if (m_fAlarm > 0.0f)
    m_fAlarm -= elapsed;
  if (m_fClock - m_fLastCheck > SPAWN_PERIOD)
  {
    // The order of the tests matters. A random number is drawn only when the site is quiet and has
    // room, and the damage test, which locks the mission objects, comes last. A probability of 0.5
    // gives a threshold of 16383, about every second check for draws spread evenly over 0 to
    // 32767.
    if (m_fAlarm <= 0.0f && std::int32_t(m_Bots.size()) < m_iMaxBots &&
        host->getCrtRandom().next() < int(m_fSpawnProbability * float(BF_SITE_RAND_SCALE)) && !isDamaged())
      spawnBot();
    m_fLastCheck = m_fClock;
  }
  if (const double* view = host->getOutliner()->getViewPoint())
  {
    // Squared distances spare the root: 40000 is a reach of 200 m. Within it the manager is called
    // at each update, not just on arrival.
    const double dx = m_Position[0] - view[0], dy = m_Position[1] - view[1], dz = m_Position[2] - view[2];
    if (dx * dx + dy * dy + dz * dz < AMBIENT_REACH_SQUARED)
      m_pManager->spawnAmbientObject(m_iMissionObject);
  }
  m_fClock += elapsed;
}

void CBFSite::alarmBots(const double centre[3])
{
  for (std::int32_t id : m_Bots)
  {
    auto* bot = dynamic_cast<CBot*>(world()->getObject(id));
    // A bot whose current controller is of another kind gets no order.
    auto* controller = bot ? dynamic_cast<CBotFieldController*>(bot->getCurrentController()) : nullptr;
    if (controller && controller->getGlobalTask())
      controller->getGlobalTask()->followJob(-1, FLEE_DISTANCE, true, centre);
  }
}

bool CBFSite::isDamaged() const
{
  auto* missions = world()->getMissionManager();
  // Without parts the threshold below would be 0 and any damaged object would pass, so this case
  // is answered beforehand.
  if (!missions || !m_pGraph || m_pGraph->getParts().empty())
    return false;
  // The lock spans both the lookup and the reading of the levels. A return added before the unlock
  // would leave the objects locked.
  missions->lockObjects();
  const auto* object = dynamic_cast<const MissionManagerSpace::MDamageableStatic*>(
    missions->getObjectByID(m_iMissionObject));
  float damage = 0.0f;
  const bool damaged = object && object->hasDamagedObjects();
  if (damaged)
    for (std::int32_t part : m_pGraph->getParts())
      damage += object->getDamageLevel(part);
  missions->unlockObjects();
  // The levels are summed, not counted part by part: with four parts the threshold is 2, met by
  // two parts at 1.0 or by four at 0.5.
  return damaged && damage >= float(m_pGraph->getParts().size()) * 0.5f;
}

bool CBFSite::findExplosionCentre(double centre[3])
{
  ICrewWorld* crew = m_pManager->getCrewWorld();
  CBatchFactory* factory = crew ? crew->getBatchFactory() : nullptr;
  if (!factory)
    return false;
  CBatchHandler* handler = nullptr;
  for (std::int32_t i = 0; i < factory->getHandlerCount() && !handler; ++i)
    if (CBatchHandler* entry = factory->getHandler(i); entry && entry->getKind() == EXPLOSION_KIND)
      handler = entry;
  if (!handler)
    return false;
  const std::int32_t live = handler->getObjectCount();
  // An unchanged number of live explosions ends the search, so a lasting explosion does not raise
  // the alarm at each update.
  if (live == m_iExplosionCount)
    return false;
  const auto* explosions = dynamic_cast<const CBatchExplosion*>(handler);
  const float radius = explosions ? explosions->getRadius() : 0.0f;
  double sum[3] = {};
  int counted = 0;
  for (std::int32_t position = 0; radius > 1.0f && position < live; ++position)
  {
    const SBatchObject* record = handler->getRecordAddress(position, CBatchHandler::AREA_LIVE);
    // An explosion counts when its own radius and the graph's radius overlap: with radii of 100
    // and 20, it must lie closer than 120.
    if (!record || distanceBetween(record->m_Position, m_Position) >= double(m_pGraph->getRadius() + radius))
      continue;
    for (int i = 0; i < 3; ++i)
      sum[i] += record->m_Position[i];
    ++counted;
  }
  for (int i = 0; i < 3; ++i)
    centre[i] = counted ? sum[i] / counted : 0.0;
  // Stored even when nothing was near, so distant explosions are not examined again until the
  // count changes.
  m_iExplosionCount = std::int16_t(live);
  return counted > 0;
}

std::uint8_t CBFSite::buildRoute(std::vector<SBFWaypoint>& route)
{
  SBFPlacement placement;
  std::copy(m_Position, m_Position + 3, placement.m_Position);
  auto* missions = world()->getMissionManager();
  if (const auto* object = missions ? missions->getObjectByID(m_iMissionObject) : nullptr)
    placement.m_fYaw = object->getOrientation()[1];
  return m_pGraph ? m_pGraph->buildRoute(world()->getCrtRandom(), placement, route) : CBFGraph::NO_ROUTE;
}

void CBFSite::spawnBot()
{
  std::vector<SBFWaypoint> route;
  // The route comes first because its group selects the bot class. The code below relies on a
  // route with a group having at least one waypoint.
  const std::uint8_t group = buildRoute(route);
  if (group == CBFGraph::NO_ROUTE)
    return;
  const std::string path = m_pManager->getBotClass(std::int16_t(m_iCountry), group);
  if (path.empty())
    return;
  SObjectAttr attr;
  attr.m_CountryID = std::int16_t(m_iCountry);
  attr.m_BelongsToID = -1;
  auto* bot = dynamic_cast<CBot*>(world()->createObject(path.c_str(), 0, &attr));
  if (!bot)
    return;
  CCrtRandom& random = world()->getCrtRandom();
  // Separate declarators fix the order of the three draws, which are then used backwards: the
  // first shifts z, the last x. Each shift lies between −0.5 and 0.5, from draws of 0 and 32767.
  const int r1 = random.next(), r2 = random.next(), r3 = random.next();
  auto jitter = [](int r) { return double(r) / BF_SITE_RAND_SCALE - 0.5; };
  bot->setPosition(route[0].m_X + jitter(r3), route[0].m_Y + jitter(r2), route[0].m_Z + jitter(r1));
  // The AI controller has to be current before the next lines can ask it for its global task.
  bot->activateController(CBot::CONTROLLER_AI);
  if (auto* controller = dynamic_cast<CBotFieldController*>(bot->getCurrentController());
      controller && controller->getGlobalTask())
    controller->getGlobalTask()->routeJob(route);
  m_Bots.push_back(bot->getId());
}
} // namespace SimulationSystem
