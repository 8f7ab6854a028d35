#pragma once
// The world's one replicated mission object (type GOT_MISSION). On the host it owns the player
// list and the craft slots and drives the server states; every peer holds a replica that reads
// them from the host's player-state packet. Mission objects talk through game-mission messages
// on their channel 16.
#include "base/QuickVector.h"
#include "base/QuickVectorMap.h"
#include "interfaces/common/AsyncMessageQueue.h"
#include "interfaces/common/DmsDate.h"
#include "interfaces/mission/MissionMessages.h"
#include "interfaces/sound/SoundManager.h"
#include "mission/CraftSite.h"
#include "mission/MapIcon.h"
#include "mission/PhraseQueue.h"
#include "mission/RadioSpeaker.h"
#include "mission/ReportedCraft.h"
#include "mission/SenderBudget.h"
#include "objects/AnimationVal.h"
#include "objects/InfoFlags.h"
#include "objects/NetSimulated.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace MissionManagerSpace
{
class Mission;
class MissionManager;
class MissionObject;
class MAerostat;
class MCraft;
class MDamageableStatic;
class MPlane;
class MShip;
class MTrain;
class MVehicle;
} // namespace MissionManagerSpace


namespace SimulationSystem
{
class IMissionHost;
class CComplexTrigger;
class CControlled;
class CBot;
class CPhysicsBody;
class CRadar;
struct SScriptEvent;
struct SMissionEvent;
struct SCraftStatus;
struct SCraftSetup;
struct SGroupTable;

// Crew description for a craft's bot: character 255 and the gun masks.
struct SCrewMasks
{
  std::uint16_t m_uGuns = 0;
  std::uint16_t m_uUnlimitedGuns = 0;
  // Crew animation 0's variant; 0 leaves it.
  std::int32_t m_iAnimationVariant = 0;
};

// Mission server states.
enum EGameMissionState
{
  GMS_IDLE = 0,
  GMS_LOBBY = 1,
  GMS_STARTED_ASSIGNS = 2,
  GMS_STARTED_GROUPSINIT = 3,
  GMS_STARTED = 4,
  GMS_REPORT = 5,
  GMS_END = 6,
  GMS_SHUTDOWN = 7,
};

// Game-mission messages that this object names.
enum EGMMessage
{
  GMM_RESERVE_SLOT = 1,
  GMM_CREATE_OBJECT = 2,
  GMM_OBJECT_CREATED = 4,
  GMM_SET_GROUP = 5,
  GMM_DAMAGE_REQUEST = 6,
  GMM_SCRIPT_MESSAGE = 7,
  GMM_HIT_REPORT = 12,
  GMM_DAMAGE_REPORT = 15,
  GMM_OBJECT_HIT = 34,
  GMM_EXPLOSION_HITS = 51,
  GMM_SET_SPECTATOR = 26,
  GMM_OUT_OF_CRAFT = 27,
  GMM_JOIN = 28,
  GMM_RELAY = 54,
  GMM_RELAYED = 55,
  GMM_SITE_REQUEST = 41,
  GMM_SITE_REFUSED = 42,
  GMM_SITE_FORWARD = 43,
  GMM_CREATE_CRAFT_SITE = 44,
  GMM_SITE_CREATED = 45,
  GMM_SITE_RESULT = 46,
};

// Messages that the mission posts to the simulation's out-queue.
enum EMissionOutMessage
{
  MOUT_DATE = 8,
  MOUT_MISSION_END = 11,
  MOUT_LOG_PART_TEXT = 12,
  MOUT_HEIGHT_MAP = 21,
  MOUT_BYTES = 26,
  MOUT_NOTICE = 25,
  MOUT_PLAYER_NAMES = 28,
  MOUT_PERSONAGE_REQUEST = 32,
  MOUT_PLAYER_SUMMARIES = 42,
  MOUT_PLAYER_RECORDS = 43,
  MOUT_LOCAL_COALITION = 44,
  MOUT_STATIONS = 52,
  MOUT_SITE_ERROR = 53,
  MOUT_SITE_CREATED = 58,
  MOUT_RELAY_STORE = 69,
  MOUT_RELAY_READ = 70,
};

// One entry of the craft slot table, 12 bytes.
struct SMissionSlot
{
  // Index in the player list; -1 while the slot is free.
  std::int16_t m_iOccupant = -1;
  std::uint8_t m_Reserved[2] = {};
  // The slot's object in the mission library.
  std::int32_t m_iObjectId = 0;
  std::int32_t m_iEntityId = 0;
};
static_assert(sizeof(SMissionSlot) == 12);

// The mission's player list entry, 280 bytes, little-endian.
struct SPlayerRecord
{
  // 0 is the server's own client; the low 10 bits are the client's net index.
  std::int32_t m_iClientId = 0;
  std::uint8_t m_Reserved1[4] = {};
  // 0 no craft, 1 holds a slot and is ready, 3 in a craft, 4 flying from a craft site.
  std::int8_t m_iState = 0;
  std::uint8_t m_uPingStrikes = 0;
  std::int16_t m_iPing = 0;
  // Ban votes, all and from the player's own coalition; a ban zeroes both.
  std::int16_t m_iBan = 0;
  std::int16_t m_iBanSecond = 0;
  std::uint8_t m_bMayBan = 0;
  std::uint8_t m_bMayKick = 0;
  std::int16_t m_iKick = 0;
  std::int16_t m_iKickSecond = 0;
  std::uint8_t m_Reserved2[3] = {};
  std::int8_t m_iCoalition = 0;
  char m_sUserId[37] = {};
  char m_sName[128] = {};
  char m_sPersonageId[37] = {};
  char m_sFourthId[37] = {};
  std::uint8_t m_Reserved3[7] = {};
  float m_fRating = -1.0f;
  std::uint8_t m_bOutOfCraft = 0;
  std::uint8_t m_Reserved4[3] = {};
};
static_assert(sizeof(SPlayerRecord) == 280 && offsetof(SPlayerRecord, m_iState) == 8 &&
              offsetof(SPlayerRecord, m_iPing) == 10 && offsetof(SPlayerRecord, m_iBan) == 12 &&
              offsetof(SPlayerRecord, m_iKick) == 18 && offsetof(SPlayerRecord, m_iCoalition) == 25 &&
              offsetof(SPlayerRecord, m_sUserId) == 26 && offsetof(SPlayerRecord, m_sName) == 63 &&
              offsetof(SPlayerRecord, m_sPersonageId) == 191 && offsetof(SPlayerRecord, m_sFourthId) == 228 &&
              offsetof(SPlayerRecord, m_fRating) == 272 && offsetof(SPlayerRecord, m_bOutOfCraft) == 276);

// The player summary of out-queue message 42, 220 bytes.
struct SPlayerSummary
{
  std::int32_t m_iClientId = 0;
  std::int32_t m_iSpawnTag = -1;
  std::int8_t m_iCoalition = 0;
  char m_sUserId[37] = {};
  char m_sName[128] = {};
  char m_sPersonageId[37] = {};
  std::uint8_t m_Reserved1 = 0;
  float m_fRating = -1.0f;
  std::uint8_t m_bOwner = 0;
  std::uint8_t m_bSelf = 0;
  std::uint8_t m_Reserved2[2] = {};
};
static_assert(sizeof(SPlayerSummary) == 220 && offsetof(SPlayerSummary, m_sUserId) == 9 &&
              offsetof(SPlayerSummary, m_sName) == 46 && offsetof(SPlayerSummary, m_sPersonageId) == 174 &&
              offsetof(SPlayerSummary, m_fRating) == 212 && offsetof(SPlayerSummary, m_bOwner) == 216);

// One mission-log part as the host announces it.
struct SLogPartRecord
{
  std::uint8_t m_bFinal = 0;
  std::string m_sText;
  std::int32_t m_iChunk = 0;
  std::int32_t m_iFinalChunk = 0;
};

// One row of the daytime table: a period of the year (month + day / 100) and its sunrise and
// sunset in minutes after midnight.
struct SDaytimeRow
{
  float m_fStart = 0;
  float m_fEnd = 0;
  std::int16_t m_iSunrise = 480;
  std::int16_t m_iSunset = 1200;
};

using CSoundArguments = CQuickVectorMap<int, SAnimationVal, 3, 16, nullptr>;

// The enabled state of a mission icon or objective, as channel 13 carries it (8 bytes).
struct SObjectState
{
  std::int32_t m_iObjectId = 0;
  std::uint8_t m_bEnabled = 0;
  std::uint8_t m_Padding[3] = {};
};
static_assert(sizeof(SObjectState) == 8);

// Media that the craft slot holders play: its kind and, per craft slot, whether its holder has
// still to answer.
struct SMediaWait
{
  std::int32_t m_iKind = 0;
  std::uint8_t m_Waiting[128] = {};
};

class CGameMission : public CNetSimulated,
                     public CAsyncMessageQueue,
                     public CPhrasePlayer,
                     public SoundEngine::ISoundEventListener
{
public:
  static constexpr int MAX_SLOTS = 128;
  static constexpr std::size_t PERSONAGE_ID_LENGTH = 36;
  // Start-up waits for crafts and groups, milliseconds.
  static constexpr std::uint32_t START_WAIT_MS = 10000;
  // Steps that GMS_END waits for the final log part before it goes on without it.
  static constexpr std::uint32_t END_REPORT_STEPS = 3000;
  static constexpr std::uint32_t SHUTDOWN_STEPS = 500;
  // Peer hits stamped this many steps before the body's count are dropped.
  static constexpr std::int32_t OUTDATED_HIT_TICKS = 200;
  // A peer's votes that change a tally: 8 at once, then one every 2 s (each sends the player
  // state to every peer). Its outdated-hit notices: 5 at once, then one every 5 s.
  static constexpr std::int32_t VOTE_BURST = 8;
  static constexpr std::uint32_t VOTE_STEPS = 100;
  static constexpr std::int32_t NOTICE_BURST = 5;
  static constexpr std::uint32_t NOTICE_STEPS = 250;
  static constexpr std::int32_t CMD_SPOTTER = 30000;
  // Steps between two map-icon lists.
  static constexpr std::uint32_t MAP_ICON_STEPS = 250;
  static constexpr std::int32_t CMD_WEAPON_MODS = 20013;
  // Out-queue messages of a player craft: content values and name, model and skin, the craft list.
  static constexpr std::int32_t MOUT_CRAFT_CONTENT = 20;
  static constexpr std::int32_t MOUT_CRAFT_MODEL = 22;
  static constexpr std::int32_t MOUT_CRAFT_LIST = 23;
  static constexpr const char* SHARED_GROUP_PATH = "LuaScripts/WorldObjects/SharedGroup.txt";
  // Entity id -> the ids of the entities that follow it.
  using CFollowerTree = std::map<std::int32_t, std::vector<std::int32_t>>;

  CGameMission(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CGameMission() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void initNetChannels() override;
  void update(double dt) override;

  // The mission library; the first call sets the mission up for this peer's network role.
  virtual void attachMissionManager(MissionManagerSpace::MissionManager* manager);
  virtual void setViewPosition(const double position[3]);
  virtual void setViewMatrix(const double matrix[16]);
  // 0 standalone world, 1 network server (then the lobby opens), 2 mouse camera only.
  virtual void handleControlCommand(std::int32_t command);
  // World setup (MissionWorld.cpp): the service objects, one world object per mission entity not
  // held back for a spawner, and the craft slots of the player crafts.
  virtual void setupWorld(bool networkGame);
  virtual CGameObject* createMouseControlCameraOperator();
  // Whether enough players are in the game for the flags to move; always for the base mission.
  virtual bool isQuorumAchieved() { return true; }
  // Null for a null mission object or when nothing could be made; a negative country is the
  // mission object's own.
  CGameObject* createDamageableStatic(MissionManagerSpace::MDamageableStatic* source);
  CGameObject* createAerostat(MissionManagerSpace::MAerostat* balloon);
  CGameObject* createShip(MissionManagerSpace::MShip* ship, int country);
  CGameObject* createTrain(MissionManagerSpace::MTrain* train, int country);
  // A run-time static of a kind on the ground under (x, z); null when y is limit or more above it.
  MissionManagerSpace::MissionObject* placeObjectOnGround(int kind, const char* script, double x, double y, double z,
                                                         float heightOffset, float yaw, float limit);
  // rand() of 15 bits × 2π / 32767: the yaw the terrain gives a crater.
  float randomCraterYaw() const;
  // Null, or 0, when absent.
  CGameObject* findEntityObject(std::int32_t entityId) const;
  std::int32_t findObjectEntity(const CGameObject* object) const;
  // The GID of the world object of an entity, or of the object an entity speaks for; -1 for none.
  std::int32_t resolveGlobalId(std::int32_t id) const;
  const std::map<std::int32_t, CGameObject*>& getEntityObjects() const { return m_EntityObjects; }

  // Craft creation (CraftCreation.cpp). Plane: AI with control bit 0x80 and an AI level, or a low
  // byte of 0. Vehicle: AI with a negative control and an AI level, or 0.
  static bool isPlaneAIControlled(std::int32_t control, std::int32_t aiLevel);
  static bool isVehicleAIControlled(std::int32_t control, std::int32_t aiLevel);
  // The AI level a land object drives at: 1..3.
  static std::int32_t landObjectAILevel(std::int32_t aiLevel) { return std::clamp(aiLevel, 1, 3); }
  // Gun masks from the content values of a setup with n default guns.
  static SCrewMasks makeCrewMasks(const std::int32_t content[9], int defaultGuns, bool unlimitedAmmo);
  CGameObject* createPlane(MissionManagerSpace::MPlane* plane, std::int32_t control, std::int32_t country);
  CGameObject* createVehicle(MissionManagerSpace::MVehicle* vehicle, std::int32_t control, std::int32_t country);
  // The crew masks and weapon modifications of a setup on a player's aircraft; an invalid mask
  // or payload becomes mask 1 and payload 0 in the record itself.
  void applyPlaneSetup(CPhysicsBody* aircraft, SCraftSetup& setup);
  // The bot of a craft takes the crew masks of the content values: its "numDefaultGuns" and the
  // server's "unlimitAmmo" decide them; a character also wears the crew animation variant.
  void giveCrewMasks(CPhysicsBody& craft, const std::int32_t content[9]) const;
  // The "weaponmode" blocks of an aircraft's configuration as the mask chooses them: animation
  // arguments and turret modifications.
  static void applyWeaponModes(CPhysicsBody& aircraft, std::int32_t mask);
  static SMissionAircraftRecord missionRecordOf(const MissionManagerSpace::MPlane& plane);
  // The spawn request of the setup with the server's difficulty switches.
  SAircraftSpawnSettings spawnSettingsOf(const SCraftSetup& setup) const;
  // The weapon-modification correction alone: false when the record was corrected.
  static bool checkWeaponMods(const CFGREADER* craftConfig, std::int32_t& mask, std::int16_t& payload);
  // A turret modification of a platform's turret id, attached there; null when not made.
  CGameObject* setVehicleTurretMod(CPhysicsBody* platform, std::int32_t turretId, const char* name,
                                   bool unlimitedAmmo);
  // Message 2: the craft of a slot's mission object, placed as the mission object; null for
  // other kinds or when nothing was made.
  CGameObject* createCraftForRequest(const SStructMessage& request, double* positionOut);
  // Out-queue 20, 22 (aircraft only, model given) and 23 for the local player's craft.
  void postPlayerCraft(const SCraftSetup& setup, const char* objectName, const char* modelName, const char* skin,
                       std::int32_t country, const char* missionTCode, const char* missionTColors);
  // The same messages without the one-player-craft check: a dogfight player takes craft again.
  void postCraftMessages(const SCraftSetup& setup, const char* objectName, const char* modelName, const char* skin,
                         std::int32_t country, const char* missionTCode, const char* missionTColors);
  // The file name of a body's model 0; empty without one.
  static std::string modelNameOf(const CPhysicsBody* body);
  // The text of message 23's key-value record; model null leaves out the craft's three keys.
  std::string makeCraftListText(const SCraftSetup& setup, const char* modelName, const char* skin,
                                std::int32_t country, const char* missionTCode, const char* missionTColors) const;

  // Craft groups (CraftGroups.cpp), at the end of the assignment step.
  void buildCraftGroups();
  void collectGroupMembers(SGroupTable& record, const CFollowerTree& tree, std::int32_t entityId,
                           std::int32_t& counter) const;
  // The member with the smallest formation number of 0 or more (a byte of 128 or more is
  // negative); 0 without one.
  static std::int32_t findGroupLeader(const SGroupTable& record);
  const std::vector<CGameObject*>& getGroups() const { return m_Groups; }

  // Network mode 0 only: the first slot's craft is requested and the assignment starts.
  void onStandaloneStart();

  virtual void setServerState(std::int32_t state);
  virtual void runServerState(std::int32_t state, float dt);
  virtual void endMission();
  // Ends the running mission: the end is reported and the players leave their crafts.
  virtual void finishMission();
  // The flight reports of the player-flown aircraft in the world, of one client or (-1) of all,
  // from this machine's image of them; each craft gets one report.
  void logPlayerFlights(std::int32_t clientId);

  // Players (owner only unless said).
  virtual void onPlayerJoin(const SPlayerRecord& record);
  virtual void onPlayerQuit(int clientId);
  virtual void onSetSpectator(int clientId);
  // An object the network made on the host (network mode 1), after its first packet.
  virtual void onRemoteObjectCreated(CGameObject* object) {}
  virtual void onObjectRemoved(CGameObject* object);
  // The world's complex triggers, told of each removed object without a walk of all bodies.
  void addTrigger(CComplexTrigger* trigger);
  void removeTrigger(CComplexTrigger* trigger);
  const std::vector<CComplexTrigger*>& getTriggers() const { return m_Triggers; }
  // A player's aircraft that stopped and left the world goes back to the nearest airfield of its
  // coalition that takes craft back and whose service area it stands in.
  void returnCraftToAirfield(CPhysicsBody& craft);
  virtual void updateInGamePlayers(float dt);
  // The owner's per-step player work: the end condition, then the ping limit.
  virtual void updatePlayers(float dt);
  // The step's server state work on every peer.
  virtual void stepServerState(float dt);
  // The game type's rules at the end of the player-state packet; the base writes nothing.
  virtual void writeRulesState(CNetPacket* packet) {}
  virtual void readRulesState(CNetPacket* packet) {}
  // The countdown flag of the controller's status: the lobby runs down.
  virtual bool isCountdownRunning() const { return m_iState == GMS_LOBBY && m_bReady; }
  // The second field of a player summary.
  virtual std::int32_t getSpawnTag(std::int32_t clientId) const { return -1; }
  virtual void syncLocalCoalition();
  virtual void broadcastPlayerList();
  void updateReadyFlag();
  void reserveCraftSlot(int sender, const SStructMessage& message);
  // Writes the player-state packet; it leaves at once, or at the next step when one left in this.
  void sendPlayerState();
  void flushPlayerState();
  // Starts the mission script, sends it the mission's begin and asks for a log part: once.
  void beginScript();
  void postPlayerRecords();
  void postPlayerNames();
  void refreshPings();

  // Game-mission messages: to one client id (-1 all); a message to the own index is taken here.
  virtual void sendMissionMessage(std::int32_t target, const SStructMessage& message);
  virtual void receiveMissionMessage(std::int32_t sender, const SStructMessage& message);
  // A body's message for the mission's owner, handed on after the bodies' step; a station
  // reservation's reply is completed into its reply record first.
  void receiveBodyReport(const SStructMessage& message);

  // Craft sites (CraftSites.cpp). Requests wait this many steps for the craft's owner and for
  // message 45; a granted station waits for the craft's crew controller at most CREW_WAIT_STEPS.
  static constexpr std::uint32_t SITE_WAIT_STEPS = 200;
  static constexpr std::uint32_t CREW_WAIT_STEPS = 150;
  // The station list read for the station text.
  static constexpr int STATION_TEXT_STATIONS = 16;
  static constexpr std::int32_t CMD_PLATFORM_PAYLOAD = 20007;
  void updateCraftSites();
  // The crew object of a granted station, attached to the craft; null when none was made.
  CGameObject* createAtSite(const SSiteReply& reply);
  // A query of which stations of a craft are taken (out-queue 52 once the craft is ready).
  void queryCraftStations(std::int32_t craftId);
  // The craft owner's answer to the host: result, and the reply's 20 bytes after the hatch flag.
  void sendSiteReply(std::int32_t result, const void* request, std::int32_t size);
  // "stationId,clientId" and a "|station,client" for each station taken.
  static std::string describeCraftStations(const CControlled& craft);
  const std::map<std::int32_t, SSiteRequest>& getSiteRequests() const { return m_SiteRequests; }
  const SSiteGrant& getSiteGrant() const { return m_SiteGrant; }
  CRadar& getRadar() const { return *m_pRadar; }
  // A body's mission-script event (CPhysicsBody::reportToMission); the sender is its source tag.
  virtual void transferScriptMessage(std::int32_t sender, CPhysicsBody* body, std::int32_t code,
                                     const SScriptEvent& event);
  // Posts to the simulation's out-queue and, while a track is written and the type is one it
  // keeps, to the track queue.
  void postStructMessage(const SStructMessage& message);
  void postStructMessage(std::int32_t type, const void* data, std::int32_t size, std::int32_t param1 = 0,
                         std::int32_t param2 = 0);
  // Empties the track queue after a new track file opened; the next step posts the date again.
  void drainTrackQueue();
  // The out-queue messages a track keeps, the only ones its playback posts again.
  static bool isRecordedMessage(std::int32_t type);
  // Mission event reports (MissionEvents.cpp); the owner logs, a replica only keeps its state.
  void logMissionStart();
  void checkLandings();
  void checkTakeoffs();
  // Event 4 of a craft's status: its crew bot, ammunition and position.
  void logCraftAmmo(const SCraftStatus& status);
  void logMissionEnd();
  void cutLogPart();
  // Event 9 of an airfield body (the landing targets of one that answers them).
  void logAirfield(CPhysicsBody* airfield);
  void refreshAirfields();
  // Event 18 and 17 go to the owner as message 15.
  void logBotExit(CPhysicsBody* bot);
  void logBotRemoved(CPhysicsBody* bot);
  // Events 20 and 21 of a client id's player record; nothing without one.
  void logPlayerJoined(std::int32_t clientId);
  void logPlayerLeft(std::int32_t clientId);
  void logRoundEnd();
  void sendObjectEvent(std::int32_t objectId, const double position[3]);
  // Craft and turret reports (CraftReports.cpp): 368 bytes and the texts, appended to buffer;
  // nothing for an id without a craft or turret.
  static constexpr std::size_t CRAFT_REPORT_SIZE = 368;
  void writeCraftReport(std::int32_t craftId, std::vector<std::uint8_t>& buffer, const double position[3]);
  void writeTurretReport(std::int32_t turretId, std::vector<std::uint8_t>& buffer);
  // Event 10 of a report of message 3 or 47; sender is the reporting peer's net index, whose
  // objects alone it may report and whose player record gives the identity texts.
  void logCraftReport(std::int32_t sender, const std::uint8_t* report, std::int32_t size);
  void logTurretReport(std::int32_t sender, const std::uint8_t* report, std::int32_t size);

  // Log parts (LogParts.cpp).
  static constexpr std::uint32_t LOG_PART_PERIOD = 1500;
  static constexpr std::uint32_t LOG_PART_COUNTDOWN = 150;
  static constexpr std::uint32_t LOG_PART_WAIT = 3000;
  static constexpr std::size_t LOG_CHUNK = 512;
  void requestLogPart(bool force, bool final);
  void updateLogParts();
  // A mission closed before its log was done (a shutdown, a rotation): the end and the flights
  // still under way are logged and the final part is cut at once.
  void closeLog();
  void relayServerMessages();
  void sendLogPartChunks();
  bool isLogPartPending() const { return m_bLogPartRequested != 0; }

  // Mission-script messages for the processor (MissionScript.cpp). A tag ≥ 0 names an event
  // that may be reported twice; the translator is the reporting object, or null for the mission.
  static constexpr int SCRIPT_MESSAGES = 128;
  static constexpr int RECENT_TAGS = 16;
  static constexpr std::size_t SCRIPT_MESSAGE_DATA = 4 + sizeof(MissionManagerSpace::SWorldMessage);
  virtual void transferScriptMessage(std::int32_t tag, CGameObject* translator, std::int32_t id,
                                     const MissionManagerSpace::SWorldMessage* message);
  // The messages waiting for the processor's next step.
  int getScriptMessageCount() const { return m_iScriptCount; }
  const MissionManagerSpace::SWorldMessage* getScriptMessages() const { return m_ScriptOut; }
  // Messages past the step's 128 that were dropped, since the mission began.
  std::uint32_t getDroppedScriptMessages() const { return m_uDroppedScript; }
  // The remote console's "serverinput" for the mission script (message 74), cut to 127 characters.
  void relayServerInput(const char* text);

  // The processor's messages to the world (ScriptDispatch.cpp), owner only: the running step's
  // last work dispatches them; the rest go to the world objects of their entities (message 6).
  void pumpScriptMessages();
  void deliverScriptMessage(const MissionManagerSpace::SWorldMessage& message);
  // A spawner's entity e gets the world object of mission object o; the processor hears event
  // 32 with the value. False when nothing was made.
  bool spawnMissionObject(std::int32_t objectId, std::int32_t entityId, std::int32_t value);
  std::uint32_t getDeliverySerial() const { return m_uDeliverySerial; }
  // The media kind of MSPM_CMD_SET_MEDIA_DATA that stops every media.
  static constexpr std::uint16_t MEDIA_STOP_ALL = 4;
  // Icon and objective states on channel 13 (ScriptMedia.cpp).
  void broadcastObjectStates();
  const std::vector<SObjectState>& getObjectStates() const { return m_ObjectStates; }
  // Media that every craft slot holder plays before the mission goes on; the host's own media
  // ended (message 20 to the own index).
  void sendMediaDone(std::int32_t mediaId);
  const std::map<std::int32_t, SMediaWait>& getMediaWaits() const { return m_MediaWaits; }

  // Map icons (MapIcons.cpp): the host rebuilds the list of icons of craft, airfields, flags and
  // spotted targets, posts it as type 4 and sends it on channel 14; a peer takes the host's list.
  void buildMapIcons();
  bool readMapIcons(CNetPacket* packet);
  const CQuickVector<SMapIcon>& getMapIcons() const { return m_MapIcons; }
  // A spotter's first target is kept.
  void registerSpotter(std::int32_t spotterId, std::int32_t targetId);
  const std::map<std::int32_t, std::int32_t>& getSpotters() const { return m_Spotters; }
  // Message 25 to the owner: the local craft, its crew bot, ammunition and position, when the
  // local flight ends (MissionServices.cpp).
  void sendLocalCraftStatus();
  // The passing-bullet effect for a bullet that starts at origin along path and passes within
  // 50 m of the view, at most once every 25 steps; whether one was made.
  bool makeBulletWhizz(const double view[3], const double origin[3], const double path[3]);

  // The record of a client id's net index, or null; its index, or -1.
  SPlayerRecord* findPlayer(int netIndex);
  std::int16_t findPlayerIndex(int clientId) const;

  std::int32_t getState() const { return m_iState; }
  // States 1 to 4: lobby and in play.
  bool isInPlay() const { return m_iState >= GMS_LOBBY && m_iState <= GMS_STARTED; }
  std::int32_t getMissionType() const { return m_iMissionType; }
  void setMissionType(std::int32_t type) { m_iMissionType = type; }

  const SMissionSlot* getSlots() const { return m_Slots; }
  std::int16_t getSlotCount() const { return m_iSlotCount; }
  bool isReady() const { return m_bReady != 0; }

  std::vector<SPlayerRecord>& getPlayers() { return m_Players; }
  const std::vector<SPlayerRecord>& getPlayers() const { return m_Players; }

  // Seconds.
  float getLobbyTime() const { return m_fLobbyTime; }
  void setLobbyTime(float seconds) { m_fLobbyTime = seconds; }
  // The ban list: at most 36 characters of an id are kept; false when the id was there already.
  bool addBannedId(const char* personageId);
  bool addRefusedPersonage(const char* personageId) { return addBannedId(personageId); }
  bool isBannedId(const char* personageId) const;
  const std::vector<std::string>& getRefusedPersonages() const { return m_RefusedPersonages; }

  // Kick and ban votes (owner): a vote or withdrawal of voter against every record of the user id.
  void castBanVote(std::int32_t voter, const std::string& userId, bool vote);
  void castKickVote(std::int32_t voter, const std::string& userId, bool vote);
  void evaluateBanVotes();
  void evaluateKickVotes();
  void refreshVoteEligibility();
  // Before a voter's new coalition is stored: the coalition tallies of its targets follow it.
  void recountVotesOnCoalitionChange(std::int32_t voter, std::int32_t oldCoalition, std::int32_t newCoalition);
  // The local player's vote lists: a toggle sends message 30 or 31 to the owner.
  void toggleBanVote(const char* userId);
  void toggleKickVote(const char* userId);
  void pruneBanVotes();
  void pruneKickVotes();
  const std::set<std::string>& getLocalBanVotes() const { return m_LocalVotes[0]; }
  const std::set<std::string>& getLocalKickVotes() const { return m_LocalVotes[1]; }
  // Out-queue 50 and 51: the local vote lists as key-value tables of "playerId".
  void postVoteLists();
  void setPlayerRating(const char* personageId, float rating);
  // Message 39 to the owner, unless the local player sits in a craft.
  void requestCoalition(std::int32_t coalition);
  // Marks the local player's crew bots for removal.
  void removeLocalBots();
  // The local crafts' passenger in place placeId is asked (message 40) to take his bots out.
  void requestCrewRemoval(std::int32_t placeId);
  // Locks or frees the seats of every local craft with a crew.
  void setLocalCraftOption(std::uint8_t option);
  // A packed hit: the offset in 0.05 m and the direction in 1/127, normalised (zero stays zero).
  static void unpackHitOffset(const std::int16_t packed[3], float offset[3]);
  static void unpackHitDirection(const std::int8_t packed[3], float direction[3]);
  // Out-queue 32: a key-value record of "personageId".
  void requestPersonage(const char* personageId);
  std::int32_t getLocalNetIndex() const { return ownIndex(); }
  CGameObject* findObject(std::int32_t id) const;
  // The level of a damageable static's part in the mission library (under its objects lock) and
  // in the static-damage map; false before the library is attached.
  bool setStaticDamageLevel(std::int32_t missionObject, std::int16_t part, float level);
  using CStaticDamageMap = std::map<std::pair<std::int32_t, std::int16_t>, float>;
  const CStaticDamageMap& getStaticDamage() const { return m_StaticDamage; }
  std::int32_t getLocalCountry() const { return m_iLocalCountry; }
  // The world's colour class of an object's coalition for a viewer (negative: the local coalition).
  virtual std::int32_t getCoalitionColorClass(std::int32_t objectCoalition, std::int16_t viewerCoalition) const;
  // The coalition of this machine's own player; 0 on a server without one.
  std::int8_t getLocalCoalition() const { return m_iLocalCoalition; }

  // Kicks of the host (network mode 1): ping limit, idle players, the ban list.
  virtual void checkPingLimit();
  void checkIdlePlayers();
  void checkBanList();
  // "%s: %s (%s)" on the chat: prefix, the owning player's name ("???" without one), object name.
  void postTechChat(const char* prefix, const CGameObject* object);
  // A radio phrase that starts, as a chat record for the host application (out-queue 34).
  void showPhraseText(const SRadioSpeakerInfo& speaker, const char* text) override;
  // Radio phrase playback through the sound arguments (MissionSounds.cpp).
  void playPhraseSample(std::uint16_t sample, std::int32_t kind, const SRadioSpeakerInfo& speaker) override;
  void beginPhrase(std::int32_t kind, const SRadioSpeakerInfo& speaker) override;
  void endPhrase() override;

  const double* getViewPosition() const { return m_ViewPosition; }
  const double* getViewMatrix() const { return m_ViewMatrix; }
  MissionManagerSpace::MissionManager* getMissionManager() const { return m_pMissionManager; }
  std::int32_t getUpdateCount() const override { return std::int32_t(m_uSteps); }
  std::uint32_t getStateTicks() const { return m_uSteps; }
  float getMissionTime() const { return m_fMissionTime; }
  std::uint32_t getPlayerStateSequence() const { return m_uStateSequence; }
  const std::vector<SLogPartRecord>& getLogParts() const { return m_LogParts; }
  // The created craft of a slot's mission object id, from the replies of message 4.
  const std::map<std::int32_t, std::int32_t>& getCreatedObjects() const { return m_CreatedObjects; }

  // Mission clock, daylight and season.
  virtual void readMissionDateAndWeather();
  void loadDaytimeTable(const char* path);
  virtual void advanceClock(float seconds);
  void setMissionDate(int day, int month, int year) { m_Date = dmsdate::CdmsDate(day, month, year); }
  void setTimeOfDay(int hour, int minute, float second);
  // Recomputes the daylight factor from the date, the time of day and the daytime table.
  void updateDaylightFactor();
  float getDaylightFactor() const { return m_fDaylight; }
  // 0 winter, 0.33 spring, 0.66 summer, 1 autumn; 0 without a mission.
  float getSeasonFactor() const;
  // The mission's season code ("su", "wi", ...), empty without a mission.
  const char* getSeasonPrefix() const;
  std::int32_t getPrecipitation() const { return m_iPrecipitation; }
  const dmsdate::CdmsDate& getDate() const { return m_Date; }
  std::int32_t getHour() const { return m_iHour; }
  std::int32_t getMinute() const { return m_iMinute; }
  float getSecond() const { return m_fSecond; }
  const std::vector<SDaytimeRow>& getDaytimeTable() const { return m_Daytime; }
  // Ambient sound arguments of the mission's sound object.
  virtual void registerSoundArguments();
  virtual void pushSoundArguments(float dt, CSoundArguments& arguments);
  virtual void updateAmbientSoundArguments(float dt, CSoundArguments& arguments);
  // Plays or stops the sounds of the event arguments in base..base + 4999 that changed.
  virtual void playSoundEvents(std::int32_t base);
  // A changed value keeps the previous one; a new id is entered with flags.
  void setSoundArgument(std::int32_t id, float value, std::uint16_t flags = 0);
  // The local craft's argument 5004, clamped to 0..1.
  void setLocalCraftArgument(float value);
  void setCrewSoundArguments(float pulsePhase, float second, float third, float hearingCubed);
  // The mission's sound object reported an event (kind 3: the radio sample ended).
  void onSoundEvent(int kind) override;
  SoundEngine::ISoundObject* getSoundObject() const { return m_pSoundObject; }
  const CSoundArguments& getSoundArguments() const { return m_SoundArguments; }
  // "08.00" as a float: hours, and the two digits after the point as minutes.
  static std::int16_t clockMinutes(float value);

  // Days since the calendar's origin of a Gregorian date, times 86400.
  static double dateSeconds(int day, int month, int year);
  // The net index of the peer that owns the mission (0, the host).
  std::int32_t ownerIndex() const { return std::int32_t(getId() & 0x3FF); }
  // The state's name, or null outside 0..7.
  static const char* stateName(std::int32_t state);

protected:
  bool isOwner() const { return !isNetworkReplica(); }
  // The slots come from the mission (world setup) or the owner's player state; a derived
  // mission frees the ones it holds.
  SMissionSlot* editSlots() { return m_Slots; }
  std::int32_t netMode() const;
  std::int32_t ownIndex() const;
  std::uint32_t tickCount() const;
  // Trace texts go to the simulation's text output, which the server leaves empty.
  void trace(const char*, ...) const {}
  void logError(const char* text) const;

  // The end's first step and whether the owner still has to complete it; the completion asks for
  // the final log part and goes to GMS_END.
  bool beginEnd();
  void completeEnd();
  void stampStateStart() { m_uStateStart = tickCount(); }
  void setLocalCountry(std::int32_t country) { m_iLocalCountry = country; }
  // The local player's country, its coalition and the chat's listener country.
  void takeLocalCountry(std::int32_t country);
  // The bot in a crew place of the body, or null.
  static CBot* seatedBot(CPhysicsBody& body);
  // The pilot bot of a craft takes the AI level, a player's after he took the controls; null
  // without one.
  static CBot* seatPilot(CPhysicsBody& craft, std::uint8_t aiLevel, bool human);
  // Every attached turret: its ammunition limit and damage mode, its gunner's AI level and damage
  // mode.
  static void applyTurretCrews(CPhysicsBody& craft, bool limitAmmo, std::uint8_t damageMode, std::uint8_t gunnerLevel);
  void addEntityObject(std::int32_t entityId, CGameObject* object);
  // Message 25 of a whole craft status: the flight's end in the log and a log part.
  void receiveCraftEnd(std::int32_t sender, const SStructMessage& message);
  void lobbyStep();
  void assignStep();
  void groupsInitStep();
  void runningStep(float dt);
  void shutdownStep();
  void postLists();
  void watchLocalPlayer();
  // The local player went back to the spectators: his crew figures go, their aircraft leave
  // their groups and inherit no state.
  void releaseHumanCrew();
  // The configuration's "sound_script" object, with this mission as its event listener.
  void acquireSoundObject(const CFGREADER* config);
  void releaseSoundObject();
  void postDate();
  // Message 21: the height map named by the mission's height-map file, without a terminator.
  void postHeightMap(const MissionManagerSpace::Mission* mission);

  // Channel handlers.
  bool readPlayerState(CNetPacket* packet);
  bool readMissionMessage(CNetPacket* packet);
  bool ignorePacket(CNetPacket*) { return true; }

  IMissionHost* m_pHost = nullptr;

private:
  void receiveLogChunk(const SStructMessage& message);
  // Owner only: to the mission log; elsewhere as message 15 to the owner.
  void logEvent(const SMissionEvent& event);
  void reportToOwner(const SMissionEvent& event);
  void logPlayerEvent(std::int32_t type, const SPlayerRecord* player);
  void logReport(std::int32_t sender, const std::uint8_t* data, std::int32_t size, bool turret);
  // Count and coded size, then the records run-length coded, on a channel to every peer.
  void sendCodedRecords(std::int32_t channelId, const void* records, std::uint32_t count, std::uint32_t size);
  // The records of such a packet from the owner: at most limit of them, never more than the coded
  // bytes can hold; false (out untouched) for any other packet.
  bool takeCodedRecords(CNetPacket* packet, std::uint32_t size, std::uint32_t limit, std::vector<std::uint8_t>& out,
                        std::uint32_t& count);
  void addMapIcon(CPhysicsBody& body);
  void addSpotterIcon(CPhysicsBody& spotter, const CPhysicsBody& target);
  // A craft report's country: decimal, or "nocountry" without a mission.
  std::string countryText(const CPhysicsBody* body) const;
  // This machine's record of the crew bot that flew a craft; 0 when it holds none.
  std::int32_t seatedBotOf(std::int32_t craftId) const;
  // The pilot of a peer's report of its craft: this machine's record, else the bot the peer names
  // when that is its own.
  std::int32_t pilotOf(std::int32_t craftId, std::int32_t claimed, std::int32_t sender) const;
  // Message 15 from a peer: the kinds that peers report, about objects of their own.
  void receiveEventReport(std::int32_t sender, const SMissionEvent& event);
  void castVote(int kind, std::int32_t voter, const std::string& userId, bool vote);
  void evaluateVotes(int kind);
  void withdrawVotesOf(std::int32_t client, std::int8_t coalition);
  void toggleVote(int kind, const char* userId);
  void pruneVotes(int kind);
  void relayMessage(std::int32_t sender, const SStructMessage& message);
  // Message 7: a client's object reports a script event.
  void receiveScriptMessage(std::int32_t sender, const SStructMessage& message);
  // Message 12: the whole 40-byte records of a peer's hits, unless they are too old.
  void receivePackedHits(std::int32_t sender, const SStructMessage& message, std::int32_t size);
  // Processor messages (ScriptDispatch.cpp, ScriptMedia.cpp): the processor's step with the
  // entities' positions and countries; the messages of the script relay as their peers take them.
  void runScriptStep(float dt);
  void receiveScriptCommand(const SStructMessage& message);
  void swapScriptIds(std::int32_t sender, std::int32_t member, std::int32_t leader);
  void sendToPlayers(const SStructMessage& message);
  void sendToSlotHolders(const SStructMessage& message);
  // Message 43: the slot holders hear of it, the log gets event 8 and a part is requested.
  void reachObjective(const MissionManagerSpace::SWorldMessage& message);
  void startMedia(const MissionManagerSpace::SWorldMessage& message);
  void stopAllMedia();
  void endMediaWait(std::int32_t mediaId, std::int32_t kind);
  void receiveMediaDone(std::int32_t sender, std::int32_t mediaId);
  void postMediaStart(const SStructMessage& message);
  void postSubtitle(std::int32_t subtitleId);
  void checkMediaWait();
  bool readObjectStates(CNetPacket* packet);
  void receiveSiteRequest(std::int32_t sender, std::int32_t craftId, std::int32_t station);
  void processSiteForward(const SSiteForward& forward);
  void receiveSiteResult(std::int32_t sender, std::int32_t result, const SSiteReply& reply);
  void closeSiteRequest(std::int32_t sender);
  void refuseSite(std::int32_t requester, std::int32_t result);
  void finishSiteGrant();
  // Message 8: a peer asks this owner's group to exclude a member.
  void excludeGroupMember(std::int32_t sender, std::int32_t groupId, std::int32_t member);
  void freeSlotsOf(int index);
  void sendCreateRequest(std::int32_t target, std::int32_t objectId, std::int32_t aiFlag);
  // Whether sender is the peer asked to make the craft of the slot with that mission object: the
  // slot holder's, or this machine's for a craft without a holder.
  bool isCraftMaker(int sender, std::int32_t objectId) const;
  // The object of a craft with its attributes, spotter and no-icon mark; the setup record of
  // the craft's script for a player's craft.
  CGameObject* createCraftObject(const MissionManagerSpace::MCraft& craft, bool ai, std::int32_t country,
                                 SCraftSetup*& setup);
  // World setup steps.
  CGameObject* createWorldObject(const char* path, std::int16_t country = 0);
  void addCraftSlot(std::int16_t player, const MissionManagerSpace::MissionObject& craft, std::int32_t entityId);
  CGameObject* createEntityObject(MissionManagerSpace::MissionObject& source, std::int32_t entityId,
                                  bool networkGame, bool& placed);
  void markNoIcon(CGameObject* object, const std::string& name) const;
  // A damage part's threshold flag and report fraction (the mission gives percent).
  static void setDamageReporting(CGameObject* object, bool threshold, int reportPercent);
  // Orientation then position of a body, from a mission object.
  static void placeAs(CGameObject* object, const MissionManagerSpace::MissionObject& source);
  bool firstTargetOf(std::int32_t entityId, std::int32_t& target) const;

  std::int32_t m_iState = GMS_IDLE;
  std::int32_t m_iMissionType = -1;
  SMissionSlot m_Slots[MAX_SLOTS];
  std::int16_t m_iSlotCount = 0;
  std::uint8_t m_bReady = 0;
  std::vector<SPlayerRecord> m_Players;
  float m_fLobbyTime = 30.0f;
  std::vector<std::string> m_RefusedPersonages;
  double m_ViewPosition[3] = {};
  double m_ViewMatrix[16] = {};
  MissionManagerSpace::MissionManager* m_pMissionManager = nullptr;
  CStaticDamageMap m_StaticDamage;
  std::uint32_t m_uSteps = 0;
  float m_fStep = 0.02f;
  std::uint32_t m_uStateStart = 0;
  float m_fMissionTime = 0.0f;
  float m_fClockTime = 0.0f;
  std::uint32_t m_uStateSequence = 0;
  // At most one player-state packet leaves a step; a later change of the step waits for the next.
  bool m_bStateSent = false;
  bool m_bStateDeferred = false;
  bool m_bScriptBegun = false;
  // Votes that change something, and the outdated-hit notices, that one peer may cause.
  CSenderBudget m_VoteBudget{VOTE_BURST, VOTE_STEPS};
  CSenderBudget m_NoticeBudget{NOTICE_BURST, NOTICE_STEPS};
  std::uint32_t m_uCreateRequests = 0;
  std::int8_t m_iLocalCoalition = 0;
  std::int32_t m_iLocalCountry = -1;
  std::int32_t m_iLastLocalState = 0;
  float m_fStandaloneEnd = 5.0f;
  std::uint8_t m_uEndStage = 0;
  std::uint32_t m_uShutdownSteps = 0;
  std::uint32_t m_uEndSteps = 0;
  std::uint8_t m_bEndPosted = 0;
  std::uint8_t m_bLogPartRequested = 0;
  std::uint8_t m_bLogPartFinal = 0;
  std::uint32_t m_uLogPartCountdown = 0;
  std::uint32_t m_uLastPartCut = 0;
  std::vector<SLogPartRecord> m_LogParts;
  std::string m_sReportBase;
  std::uint8_t m_bForce = 1;
  std::uint8_t m_bFirstRunningStep = 0;
  std::uint8_t m_bRunningOnce = 0;
  dmsdate::CdmsDate m_Date{1, 1, 1942};
  std::int32_t m_iHour = 12;
  std::int32_t m_iMinute = 0;
  float m_fSecond = 0.0f;
  double m_dDateSeconds = 0.0;
  std::int32_t m_iPrecipitation = 0;
  float m_fDaylight = 0.0f;
  std::vector<SDaytimeRow> m_Daytime;
  CSoundArguments m_SoundArguments;
  SoundEngine::ISoundObject* m_pSoundObject = nullptr;
  // Per vote kind (0 ban, 1 kick): target client id -> the client ids that voted against it.
  std::map<std::int32_t, std::set<std::int32_t>> m_VoteMaps[2];
  // Per vote kind: the user ids the local player votes against.
  std::set<std::string> m_LocalVotes[2];
  // Client id -> simulated time at which its aircraft last moved, and that aircraft's GID.
  struct SIdleEntry
  {
    double m_dSince = 0.0;
    std::int32_t m_iCraft = -1;
  };
  std::map<std::int32_t, SIdleEntry> m_IdleSince;
  // Crafts whose flight report is logged.
  std::set<std::int32_t> m_ReportedFlights;
  // Mission object id of a slot -> GID of the craft made for it.
  std::map<std::int32_t, std::int32_t> m_CreatedObjects;
  // Mission object ids of the slots whose craft was asked for.
  std::set<std::int32_t> m_RequestedObjects;
  std::int32_t m_RecentTags[RECENT_TAGS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  MissionManagerSpace::SWorldMessage m_ScriptOut[SCRIPT_MESSAGES];
  std::int32_t m_iScriptCount = 0;
  std::uint32_t m_uDroppedScript = 0;
  std::uint32_t m_uDeliverySerial = 0;
  std::uint8_t m_bObjectStatesChanged = 0;
  std::vector<SObjectState> m_ObjectStates;
  CQuickVector<SMapIcon> m_MapIcons;
  // Spotter id -> the id of its target.
  std::map<std::int32_t, std::int32_t> m_Spotters;
  // The step of the last passing-bullet effect.
  std::int64_t m_iLastWhizzStep = -1000000;
  std::string m_sMediaFile;
  std::map<std::int32_t, SMediaWait> m_MediaWaits;
  // Entity id <-> the world object made for it.
  std::map<std::int32_t, CGameObject*> m_EntityObjects;
  std::map<const CGameObject*, std::int32_t> m_ObjectEntities;
  // The shared groups made, in creation order.
  std::vector<CGameObject*> m_Groups;
  std::vector<CComplexTrigger*> m_Triggers;
  // Requester client id -> its one craft-site request (host).
  std::map<std::int32_t, SSiteRequest> m_SiteRequests;
  SSiteGrant m_SiteGrant;
  std::unique_ptr<CRadar> m_pRadar;
};
} // namespace SimulationSystem
