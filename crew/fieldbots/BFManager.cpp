/*
 * Keeps a bot site for each damageable static near the view and drives it from the periodic scan.
 * readRules fills the bot classes and ambient rules from the configuration; simulate and
 * preProcessNetworkData both lead to updateSites, which scans the statics and then drops sites not
 * seen for long. Graphs are cached per model resource and shared by the sites of that model, which
 * hold plain pointers to them. Sites must therefore go before graphs.
 */
#include "crew/fieldbots/BFManager.h"

#include "collision/AnimationLibrary.h"
#include "collision/Convex.h"
#include "collision/Outliner.h"
#include "crew/bot/CrewWorld.h"
#include "crew/fieldbots/BFGraph.h"
#include "crew/fieldbots/BFSite.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "objects/BatchObject.h"
#include "objects/ObjectWorld.h"
#include "platform/CrtRandom.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <shared_mutex>

namespace SimulationSystem
{
namespace
{
constexpr double REACH_SQUARED = CBFManager::REACH * CBFManager::REACH;
constexpr int RAND_SCALE = 32767;
} // namespace

CBFManager::CBFManager(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CStaticBody(gid, typeId, world, GOT_STATICARRAY), m_pCrewWorld(dynamic_cast<ICrewWorld*>(world))
{
}

// Defined here because the unique_ptr members need the full CBFSite and CBFGraph types to destroy
// them, and the header only declares those.
CBFManager::~CBFManager() = default;

bool CBFManager::init(CFGREADER* config, const SObjectAttr* attr)
{
  const bool result = CStaticBody::init(config, attr);
  if (config)
    readRules(config);
  return result;
}

// A botclass line holds group, class and country; an ambientsound line holds model text, script
// and probability. Lines with fewer than three values or another key are skipped.
void CBFManager::readRules(CFGREADER* config)
{
  static const SCFGList s_Keys("botclass:3;ambientsound:3");
  for (int i = 0; i < config->GetAllVars(); ++i)
  {
    const int id = config->GetVarID(i, s_Keys);
    const CFGVARIABLE* line = config->GetVar(i);
    if (id < 0 || line->valueCount() < 3)
      continue;
    if (id == 0)
    {
      // Groups 1..8 are stored as 0..7; others no route can ask for.
      const int group = line->getInt(0);
      // Group 3 for country 5 lands in m_BotClasses[5][2]; a later line for the same pair replaces
      // the earlier one.
      if (group >= 1 && group <= GROUPS)
        m_BotClasses[std::int16_t(line->getInt(2))][group - 1] = line->text(1);
    }
    else
      m_AmbientSounds.push_back({line->text(0), line->text(1), line->getFloat(2)});
  }
}

bool CBFManager::deinit()
{
  // The sites were given raw pointers to the graphs, so they are destroyed first.
  m_Sites.clear();
  for (auto& [resource, graph] : m_Graphs)
    graph->clear();
  m_Graphs.clear();
  return CStaticBody::deinit();
}

void CBFManager::simulate(float step)
{
  CStaticBody::simulate(step);
  updateSites(step);
}

void CBFManager::preProcessNetworkData(float step)
{
  CStaticBody::preProcessNetworkData(step);
  updateSites(step);
}

void CBFManager::updateSites(float dt)
{
  // The owner's bots replicate as any world object; a replica would make its own.
  if (isNetworkReplica() || getUpdateCount() % SCAN_PERIOD != 0 || !m_pWorld)
    return;
  // Sites are updated once per scan, so they get the time of the whole period: a step of 0.02 s
  // gives 1 s.
  const float elapsed = dt * float(SCAN_PERIOD);
  const auto* missions = m_pWorld->getMissionManager();
  const MissionManagerSpace::CDBStatics* statics = missions ? missions->getDBBlocks() : nullptr;
  if (statics)
    scanStatics(m_pWorld->getOutliner()->getViewPoint(), *statics, elapsed);
  // The unsigned difference stays right when the counter wraps. The clean-up also runs when there
  // are no statics to scan, so old sites still expire.
  const std::uint32_t now = std::uint32_t(getUpdateCount());
  std::erase_if(m_Sites, [now](const auto& entry) { return now - entry.second->getLastTick() > SITE_LIFETIME; });
}

// Works in two passes: ids and resources are copied under the shared lock, then graphs are loaded
// and sites updated with the lock released.
void CBFManager::scanStatics(const double point[3], const MissionManagerSpace::CDBStatics& statics, float elapsed)
{
  // The extra cell covers the rounding down and a view point anywhere inside its own cell: with
  // cells of 600, 2000 / 600 gives 3, so 4 cells are searched each way.
  const int reach = 1 + int(REACH / statics.getCellSize());
  int cx = 0, cz = 0;
  statics.getCellXZ(point[0], point[2], cx, cz);
  struct SFound
  {
    std::int32_t m_iId;
    std::int32_t m_iResource;
  };
  std::vector<SFound> found;
  {
    std::shared_lock lock(statics.getMX());
    for (int row = cz - reach; row <= cz + reach; ++row)
      for (int column = cx - reach; column <= cx + reach; ++column)
      {
        const std::vector<MissionManagerSpace::MissionObject*>* cell = statics.getCell(column, row);
        if (!cell)
          continue;
        for (auto it = cell->rbegin(); it != cell->rend(); ++it)
        {
          const auto* object = dynamic_cast<const MissionManagerSpace::MDamageableStatic*>(*it);
          if (!object)
            continue;
          const double* at = object->getPosition();
          const double dx = at[0] - point[0], dy = at[1] - point[1], dz = at[2] - point[2];
          // The cells only narrow the search; this 3D distance, height included, decides.
          if (dx * dx + dy * dy + dz * dz < REACH_SQUARED)
            found.push_back({object->getId(), object->getResourceID()});
        }
      }
  }
  const std::uint32_t tick = std::uint32_t(getUpdateCount());
  for (const SFound& object : found)
  {
    std::unique_ptr<CBFSite>& site = m_Sites[object.m_iId];
    if (!site)
    {
      // One graph per model resource, loaded at the first static that needs it. loadGraph returns
      // an object even when there is no model, so a failed load is kept as an empty graph and not
      // tried again at each scan.
      std::unique_ptr<CBFGraph>& graph = m_Graphs[object.m_iResource];
      if (!graph)
        graph = loadGraph(object.m_iResource);
      site = std::make_unique<CBFSite>(this, object.m_iId, graph.get());
    }
    site->update(elapsed, tick);
  }
}

std::unique_ptr<CBFGraph> CBFManager::loadGraph(std::int32_t resource) const
{
  const auto* missions = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  const MissionManagerSpace::SModelDesc* model = missions ? missions->getModelByIndex(resource) : nullptr;
  if (!model)
    return std::make_unique<CBFGraph>(nullptr);
  std::string path = model->m_sFile;
  // Swaps the extension: "hangar.geo" becomes "hangar.col". A name without a dot just gets ".col"
  // added.
  path = path.substr(0, path.rfind('.')) + ".col";
  static const Collision::CBlockConvex s_Prototype;
  return std::make_unique<CBFGraph>(
    Collision::CAnimationLibrary::instance().getTemplate(m_pWorld->getOutliner(), path, s_Prototype));
}

// Takes the stored group, 0 to 7, not the 1 to 8 of the configuration. An unknown country adds
// nothing to the map, but an unknown group of a known country leaves an empty entry behind, so the
// method can't be const.
std::string CBFManager::getBotClass(std::int16_t country, std::int32_t group)
{
  const auto classes = m_BotClasses.find(country);
  return classes == m_BotClasses.end() ? std::string() : classes->second[group];
}

// Tries the rules in configuration order; the first whose model text matches and whose draw passes
// is the last one tried, whether or not its object could be spawned.
void CBFManager::spawnAmbientObject(std::int32_t missionObject)
{
  const auto* missions = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  const MissionManagerSpace::MissionObject* object = missions ? missions->getObjectByID(missionObject) : nullptr;
  if (!object)
    return;
  const std::string& model = object->getModelFilename();
  for (const SBFAmbientSound& rule : m_AmbientSounds)
  {
    if (model.find(rule.m_sModel) == std::string::npos)
      continue;
    // A probability of 0.25 gives a limit of 8192, passed by draws 0 to 8191; 0 never passes. A
    // failed draw moves on to the next rule, so several rules for one model act as successive
    // chances.
    if (m_pWorld->getCrtRandom().next() >= int(rule.m_fProbability * float(RAND_SCALE) + 0.5f))
      continue;
    std::int32_t size = 0;
    if (SBatchObject* record = spawnAnyBatchObject(m_pWorld, rule.m_sScript.c_str(), &size))
    {
      // It stays where the static stands.
      static constexpr float STILL[3] = {};
      setBatchVelocity(record, size, STILL);
      std::memcpy(record->m_Position, object->getPosition(), sizeof(record->m_Position));
      record->m_Flags |= SBatchObject::BOF_CLASS;
    }
    return;
  }
}
} // namespace SimulationSystem
