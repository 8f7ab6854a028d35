/*
 * Scatters configured effects around the view of the simulation world. Initialisation fills the
 * emitter list, and on update counts divisible by the spawn period the list is walked: an emitter
 * that wins its probability roll gets a random distance, bearing and height. The forest test may
 * then reject the place; otherwise the ground height is added, the land or water script is chosen
 * and the object is created. The random numbers come from the world's generator, so the order of
 * the draws is part of the result.
 */
#include "simulation/StaticExplosions.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/mission/DBForest.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"
#include "platform/CrtRandom.h"
#include "simulation/SimulationThread.h"

#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr unsigned GROUND_QUERY = 6;
constexpr float RAND_TOP = 32767.0f;
} // namespace

CStaticExplosions::CStaticExplosions(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CStaticBody(gid, typeId, world, GOT_NONE)
{
}

bool CStaticExplosions::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CStaticBody::init(config, attr))
    return false;
  // No configuration still counts as success; the emitter list stays empty and nothing spawns.
  if (!config)
    return true;
  // A missing key gives 0, which still restricts spawning to forest blocks of renderer 0; only a
  // negative id lifts the test.
  m_iRenderId = std::int8_t(config->GetVarInt("renderid", 0));
  // Numbering starts at 1 and the first missing block ends the list.
  for (int i = 1; const CFGREADER* block = config->GetBlock("emitter", i); ++i)
  {
    SEmitter emitter;
    emitter.m_fProbability = block->GetVarFloat("p", 1.0f);
    emitter.m_sObject = block->GetVarString("object", "");
    emitter.m_sWaterObject = block->GetVarString("waterobject", "");
    emitter.m_fAltitude = block->GetVarFloat("alt", 0.0f);
    // A single value is no range: the default stays.
    if (const CFGVARIABLE* range = block->GetVar("range"); range && range->valueCount() > 1)
    {
      emitter.m_fLeast = range->getFloat(0);
      emitter.m_fGreatest = range->getFloat(1);
    }
    m_Emitters.push_back(emitter);
  }
  return true;
}

void CStaticExplosions::simulate(float step)
{
  CStaticBody::simulate(step);
  // Only the owner spawns: the spawned objects are replicated world objects of their own.
  if (m_UpdateCount % SPAWN_PERIOD == 0)
    spawnAmbient();
}

bool CStaticExplosions::onForestRenderer(double x, double z) const
{
  if (m_iRenderId < 0)
    return true;
  IObjectWorld* world = getWorld();
  MissionManagerSpace::MissionManager* manager = world ? world->getMissionManager() : nullptr;
  const MissionManagerSpace::CDBForest* forest = manager ? manager->getDBForest() : nullptr;
  // Without a forest every point has no renderer.
  if (!forest || !(forest->getBlockSize() > 0.0f))
    return false;
  // The block holding the point, in the forest's own layout (columns along z, rows against x).
  const int blockX = int(x / double(forest->getBlockSize()));
  const int blockZ = int(z / double(forest->getBlockSize()));
  // Rows run against x: with a render height of 64, blockX 10 reads row 64 - 10 - 1 = 53.
  return forest->getRendererID(blockZ, forest->getRenderHeight() - blockX - 1) == m_iRenderId;
}

void CStaticExplosions::spawnAmbient()
{
  // The view of this machine's world: on the server its own camera.
  auto* world = dynamic_cast<CSimulationThread*>(getWorld());
  if (!world)
    return;
  const SViewState& pose = world->getViewState();
  const double* view = pose.m_Position;
  const double* direction = pose.m_Matrix;
  CCrtRandom& random = world->getCrtRandom();
  for (const SEmitter& emitter : m_Emitters)
  {
    // With p = 0.5 the limit is int(16383.5) = 16383, so draws 0 to 16382 pass; p = 0 never
    // passes.
    if (!(random.next() < int(emitter.m_fProbability * RAND_TOP)))
      continue;
    const float d = emitter.m_fLeast + (emitter.m_fGreatest - emitter.m_fLeast) * float(random.next()) / RAND_TOP;
    const float bearing = _3DMath::Get2DAngle(float(direction[2]), float(direction[0])) +
                          float(random.next()) * BEARING_STEP - BEARING_SPREAD;
    const double x = view[0] + double(std::cos(bearing) * d);
    const double z = view[2] + double(std::sin(bearing) * d);
    // The draw adds up to a fifth of the altitude: 32767 * HEIGHT_STEP is about 0.2, so 100 gives
    // 100 to 120.
    const float height = emitter.m_fAltitude + emitter.m_fAltitude * float(random.next()) * HEIGHT_STEP;
    // A rejected place is not retried; the emitter waits for the next spawn round.
    if (!onForestRenderer(x, z))
      continue;
    spawnFrom(emitter, x, z, height);
  }
}

void CStaticExplosions::spawnFrom(const SEmitter& emitter, double x, double z, float height)
{
  // Not checked for null here, because spawnAmbient has already obtained a world before calling.
  IObjectWorld* world = getWorld();
  MissionManagerSpace::MissionManager* manager = world->getMissionManager();
  const MissionManagerSpace::DBLandscape* landscape = manager ? manager->getDBLandscape() : nullptr;
  // Height above ground when there is a landscape, otherwise the absolute y.
  double y = double(height);
  const std::string* script = &emitter.m_sObject;
  if (landscape)
  {
    y += landscape->getHeight(x, z, nullptr, GROUND_QUERY);
    if (!emitter.m_sWaterObject.empty() && landscape->isWater(x, z))
      script = &emitter.m_sWaterObject;
  }
  // Reached on land by an emitter that names only a water object.
  if (script->empty())
    return;
  SObjectAttr attr{};
  attr.m_BelongsToID = -1;
  CGameObject* made = world->createObject(script->c_str(), 0, &attr);
  if (!made)
    return;
  ++m_iSpawned;
  if (auto* body = dynamic_cast<CPhysicsBody*>(made))
    body->setPosition(x, y, z);
  else
    made->setStateFlag(1);
}
} // namespace SimulationSystem
