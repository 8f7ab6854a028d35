#pragma once
// The world's one bot-field manager: it brings the ground round the damageable statics near the
// view to life. Every 50 steps it scans the statics within 2 km of the view position, keeps one
// bot site per static, lets the sites spawn ground-crew bots that walk routes over the static's
// navigation graph, and places ambient batch objects at statics close to the view. Only the
// owner of the manager does so: its replicas keep no sites.
#include "objects/StaticBody.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace MissionManagerSpace
{
class CDBStatics;
}

namespace SimulationSystem
{
class CBFGraph;
class CBFSite;
class ICrewWorld;

struct SBFAmbientSound
{
  // Statics whose model file name holds it (an empty one: every static).
  std::string m_sModel;
  std::string m_sScript;
  float m_fProbability = 0.0f;
};

class CBFManager : public CStaticBody
{
public:
  static constexpr std::int32_t SCAN_PERIOD = 50;
  static constexpr double REACH = 2000.0;
  // Sites unseen for more updates than this go.
  static constexpr std::uint32_t SITE_LIFETIME = 1000;
  static constexpr int GROUPS = 8;

  CBFManager(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CBFManager() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void simulate(float step) override;
  void preProcessNetworkData(float step) override;

  void updateSites(float dt);
  void scanStatics(const double point[3], const MissionManagerSpace::CDBStatics& statics, float elapsed);
  // The navigation graph of a model resource; empty without a collision description.
  std::unique_ptr<CBFGraph> loadGraph(std::int32_t resource) const;
  // Empty when the country has none for the group.
  std::string getBotClass(std::int16_t country, std::int32_t group);
  void spawnAmbientObject(std::int32_t missionObject);

  const std::map<std::int32_t, std::unique_ptr<CBFSite>>& getSites() const { return m_Sites; }
  const std::vector<SBFAmbientSound>& getAmbientSounds() const { return m_AmbientSounds; }
  std::size_t getGraphCount() const { return m_Graphs.size(); }
  // The world's crew services (its batch factory), null in a world without them.
  ICrewWorld* getCrewWorld() const { return m_pCrewWorld; }

private:
  void readRules(CFGREADER* config);

  std::map<std::int16_t, std::map<std::int32_t, std::string>> m_BotClasses;
  std::map<std::int32_t, std::unique_ptr<CBFGraph>> m_Graphs;
  std::map<std::int32_t, std::unique_ptr<CBFSite>> m_Sites;
  std::vector<SBFAmbientSound> m_AmbientSounds;
  ICrewWorld* m_pCrewWorld;
};
} // namespace SimulationSystem
