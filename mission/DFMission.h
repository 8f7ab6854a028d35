#pragma once
// The mission object of dogfight missions. Players join without a lobby, ask for a spawn at an
// airfield under the respawn, penalty and coalition-change time-outs of the server rules, and keep
// their dogfight state when they leave and come back within the mission. The owner runs rounds,
// the mission-end countdown of capture missions and their quorum; a player's machine runs the
// client side of the spawn exchange.
#include "mission/GameMission.h"
#include "mission/MissionHost.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SimulationSystem
{
class CBalancer;
class CSpawnRequestManager;
struct SAirfieldSpawnRecord;
struct SCraftSetup;

// A player's dogfight state, 40 bytes, also as the player-state packet carries it.
struct SDFPlayerState
{
  std::int32_t m_iClientId = 0;
  std::uint8_t m_Reserved[4] = {};
  // Simulation times in seconds; -1 never.
  double m_dCoalitionChange = -1.0;
  double m_dSpawn = -1.0;
  double m_dDeath = -1.0;
  // Deaths left before the penalty time-out applies.
  std::int32_t m_iPenalty = 1;
  // The airfield id of the last spawn; -1 none.
  std::int32_t m_iSpawnTag = -1;
};
static_assert(sizeof(SDFPlayerState) == 40 && offsetof(SDFPlayerState, m_dCoalitionChange) == 8 &&
              offsetof(SDFPlayerState, m_iPenalty) == 32 && offsetof(SDFPlayerState, m_iSpawnTag) == 36);

class CDFMission : public CGameMission
{
public:
  // Dogfight mission messages.
  enum EDFMessage : std::int32_t
  {
    DFM_CRAFT_END = 25,
    DFM_DEATH = 33,
    DFM_IGNORED = 35,
    DFM_SPAWN_REPLY = 36,
    DFM_SPAWNED = 37,
    DFM_SPAWN_REQUEST = 38,
    DFM_COALITION = 39,
  };
  // Out-queue answers of the client services, and the round state.
  enum EDFOutMessage : std::int32_t
  {
    DFOUT_SPAWN_STATUS = 36,
    DFOUT_AIRFIELDS = 37,
    DFOUT_AIRFIELDS_AGAIN = 38,
    DFOUT_AIRFIELD = 39,
    DFOUT_INFLUENCE_AREAS = 40,
    DFOUT_FLAGS = 41,
    DFOUT_ROUND = 57,
  };
  // Steps the end waits for the players to leave their crafts (30 s), so that a client that never
  // leaves one does not hold the rotation.
  static constexpr std::uint32_t REPORT_WAIT_STEPS = 1500;
  static constexpr std::int32_t QUORUM_PERIOD = 500;
  static constexpr double QUORUM_REPEAT_SECONDS = 120.0;
  static constexpr float ROUND_WARNING_SECONDS = 1800.0f;
  static constexpr std::int32_t ROUND_WARNING_PERIOD = 300;
  static constexpr std::int32_t ROUND_STATE_PERIOD = 50;
  static constexpr std::int32_t MISSION_TYPE_ROUNDS = 2;
  static constexpr std::int32_t MISSION_TYPE_CAPTURE = 4;
  static constexpr const char* ROUNDS_KEY = "remainedRounds=";

  // What the left-player cache keeps of a player, by user id.
  struct SSavedPlayer
  {
    double m_dCoalitionChange = -1.0;
    double m_dSpawn = -1.0;
    double m_dDeath = -1.0;
    std::int32_t m_iPenalty = 1;
    std::int32_t m_iSpawnTag = -1;
    std::int8_t m_iCoalition = 0;
  };

  CDFMission(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CDFMission() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;

  void handleControlCommand(std::int32_t command) override;
  void endMission() override;
  void onSetSpectator(int clientId) override;
  void receiveMissionMessage(std::int32_t sender, const SStructMessage& message) override;
  void writeRulesState(CNetPacket* packet) override;
  void readRulesState(CNetPacket* packet) override;
  void onRemoteObjectCreated(CGameObject* object) override;
  // An MPlane or MVehicle of the mission library and its entity for a craft made elsewhere, so
  // that the script and the triggers see it; owner only, in network mode 1.
  void registerRemoteCraft(CGameObject* object);
  void stepServerState(float dt) override;
  void updatePlayers(float dt) override;
  void onPlayerJoin(const SPlayerRecord& record) override;
  void onPlayerQuit(int clientId) override;
  void updateInGamePlayers(float dt) override;
  virtual void updateRound(float dt);
  bool isCountdownRunning() const override { return m_dEndCountdownStart > 0.0; }
  std::int32_t getSpawnTag(std::int32_t clientId) const override;

  // Index in the state vector, or -1.
  std::int32_t findDFPlayer(std::int32_t clientId) const;
  bool isQuorumAchieved() override;

  // Client services (DFClientServices.cpp): the simulation's inbox 17 to 24.
  void requestSpawn(std::int32_t airfieldId, std::int32_t revision, std::int32_t entry, std::int32_t kind);
  void requestDefaultSpawn();
  // A spawn asked while the mission is not in play: refused at once on this peer.
  void refuseSpawnRequest();
  std::int32_t getSpawnRequestStatus(std::int32_t& serial, double& value) const;
  void postAirfieldList(std::int32_t kind);
  void postAirfieldInfo(std::int32_t airfieldId);
  void postInfluenceAreas();
  void postFlags();
  // The craft of an accepted spawn; null when nothing was made.
  CPhysicsBody* createSpawnedPlane(const SAirfieldSpawnRecord& record);
  CPhysicsBody* createSpawnedVehicle(const SAirfieldSpawnRecord& record);

  const std::vector<SDFPlayerState>& getDFPlayers() const { return m_DFPlayers; }
  const std::map<std::string, SSavedPlayer>& getLeftPlayers() const { return m_LeftPlayers; }
  CSpawnRequestManager* getSpawnRequestManager() const { return m_pSpawnRequestManager.get(); }
  const SDogfightRules& getRules() const { return m_Rules; }
  double getEndCountdownStart() const { return m_dEndCountdownStart; }
  std::int32_t getRoundsLeft() const { return m_iRoundsLeft; }
  float getRoundTimeLeft() const { return m_fRoundTimeLeft; }
  std::int32_t getRoundTime() const { return m_iRoundTime; }
  // Simulation seconds.
  double now() const;
  // The coalition of a country in the loaded mission; 0 without one.
  std::int32_t coalitionOf(std::int32_t country) const;
  // "remainedRounds=" and the decimal behind it (blanks and a sign allowed, no digits read 0);
  // false when the text lacks the key.
  static bool readRemainedRounds(const std::string& text, std::int32_t& rounds);

private:
  void receiveSpawnReport(std::int32_t sender, const SStructMessage& message);
  void receiveSpawnRequest(std::int32_t sender, const SStructMessage& message);
  void receiveCoalition(std::int32_t sender, const SStructMessage& message);
  void receiveSpawnReply(const SStructMessage& message);
  void checkQuorum();
  bool computeQuorum() const;
  void readRoundsFromLog();
  // Whether the capture condition holds over the world's flags and airfields.
  bool holdsCaptureCondition() const;
  void sendEndCountdownNotice(double remaining, float dt) const;
  void sendNotice(const char* text) const;
  // The body of a spawn record's craft script with its country, variant and damage reporting.
  CPhysicsBody* createSpawnedCraft(const SAirfieldSpawnRecord& record, std::uint8_t variant);
  // The local player's craft: the chat's coalition, the setup and out-queue 20, 22 and 23.
  void takeLocalCraft(CPhysicsBody& craft, const SAirfieldSpawnRecord& record, SCraftSetup& setup, bool aircraft);
  // The MPlane or MVehicle of a craft and its entity in the mission library and the entity maps.
  void registerCraft(CPhysicsBody& body);
  // The craft settings of a spawn record that its aircraft or vehicle class applies: for an
  // aircraft its pilot, flight model, start and the record's options, in the creation order.
  void applySpawnedPlaneRecord(CPhysicsBody& craft, const SAirfieldSpawnRecord& record, bool local);
  void setSpawnedTacticalCode(CPhysicsBody& craft, const SAirfieldSpawnRecord& record);
  void finishSpawnedPlane(CPhysicsBody& craft);
  void applySpawnedVehicleRecord(CPhysicsBody& craft, const SAirfieldSpawnRecord& record, bool local);

  SDogfightRules m_Rules;
  std::vector<SDFPlayerState> m_DFPlayers;
  std::map<std::string, SSavedPlayer> m_LeftPlayers;
  std::unique_ptr<CSpawnRequestManager> m_pSpawnRequestManager;
  std::unique_ptr<CBalancer> m_pAircraftBalancer;
  std::unique_ptr<CBalancer> m_pVehicleBalancer;
  double m_dEndCountdownStart = 0.0;
  std::int32_t m_iRoundsLeft = -1;
  float m_fRoundTimeLeft = 0.0f;
  std::int32_t m_iRoundTime = -1;
  double m_dQuorumWarning = -1.0;
  bool m_bQuorum = false;
  double m_dQuorumSteps = 0.0;
  std::uint32_t m_uReportSteps = 0;
};
} // namespace SimulationSystem
