#pragma once
// The simulation thread: owns one world and the thread that runs it. Other threads steer it
// through the command word (one requester at a time), its inbox and its out-queue.
// The two game records come from the controller side; only their data is used here.
#include "base/Functor.h"
#include "base/LineThrottle.h"
#include "base/QuickVector.h"
#include "base/QuickVectorMap.h"
#include "base/ThreadBuffer.h"
#include "cameras/CameraWorld.h"
#include "cameras/ViewState.h"
#include "collision/Outliner.h"
#include "crew/bot/CrewWorld.h"
#include "interfaces/common/AsyncMessageQueue.h"
#include "simulation/CommandBlocks.h"
#include "mission/CraftSetup.h"
#include "simulation/FrameClock.h"
#include "simulation/FrameStats.h"
#include "simulation/RoundEntries.h"
#include "simulation/ServerStatus.h"
#include "simulation/TimeStep.h"
#include "simulation/ToolKeys.h"
#include "app/settings/DifficultySettings.h"
#include "app/settings/ServerDesc.h"
#include "interfaces/net/NetTypes.h"
#include "interfaces/mission/MissionScenarioProcessor.h"
#include "mission/MissionHost.h"
#include "objects/BodyContact.h"
#include "objects/BodyEvents.h"
#include "objects/GidIndex.h"
#include "objects/ObjectWorld.h"
#include "objects/WorldState.h"
#include "platform/CrtRandom.h"
#include "recording/tracks/TrackWorld.h"

#include <OpenThreads/Mutex>
#include <OpenThreads/Thread>

#include <array>
#include <atomic>
#include <ctime>
#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

template <class T>
class CParForJob;
class CViewEffects;
class CMissionLogs;
class CCameraSystem;
class CServerThread;
class CClient;
class CNetPacket;
class CFGREADER;

namespace SoundEngine
{
class ISoundManager;
class ISoundObject;
} // namespace SoundEngine

namespace inputinterface
{
class InputBuffer;
}

namespace MissionManagerSpace
{
class MissionManager;
class IGlobalIDResolver;
struct MissionDesc;
struct SAtmosphereProperties;
class MissionObject;
} // namespace MissionManagerSpace

namespace TVK
{
class CVector3D;
}

namespace Collision
{
class CConvexInstance;
}

namespace SimulationSystem
{
class CGameObject;
class CPhysicsBody;
class CGameMission;
class CGameChat;
class CBatchFactory;
class CTerrainArray;
class CGameObjectFactory;
class CExpressionMan;
class CRecorderFactorySimTac;
class CRecorderFactoryCameras;
class CGridDB;
class ContactCache;
class CPhysicsLink;
class CBatchHandler;
class CBatchBallistics;
class CBatchExplosion;
class CBallistics;
class CClusterBallistics;
struct SBatchProjectileRecord;
struct SPackedHit;
struct SExplosionHits;
struct SObjectAttr;
struct SMissionTime;
struct SMissionEvent;

// Configuration files of the two mission objects.
constexpr const char* GAME_MISSION_PATH = "LuaScripts/WorldObjects/GameMission.txt";
constexpr const char* DOGFIGHT_MISSION_PATH = "LuaScripts/WorldObjects/DFMission.txt";

// Values of the command word.
enum
{
  SCMD_IDLE = 0,
  SCMD_LOAD_MISSION = 1,
  SCMD_CLOSE_MISSION = 2,
  SCMD_START = 3,
  SCMD_RUNNING = 4,
  SCMD_PAUSE = 5,
  SCMD_TERMINATE = 6,
  SCMD_STOP = 7,
  SCMD_SERVER_START = 8,
  SCMD_CLIENT_INIT = 9,
  SCMD_NOP = 11,
  SCMD_SERVER_STOP = 12,
  SCMD_CLIENT_UNINIT = 13,
  SCMD_CONNECT = 14,
  SCMD_DISCONNECT = 16,
};

// Network mode of the open mission.
enum
{
  SNM_SINGLE = 0,
  SNM_SERVER = 1,
  SNM_CLIENT = 2,
};

class CSimulationThread : public OpenThreads::Thread,
                          public CThreadBuffer,
                          public CAsyncMessageQueue,
                          public Collision::IOutliner,
                          public Collision::ITerrainWorld,
                          public IObjectWorld,
                          public IMissionHost,
                          public ITrackWorld,
                          public ICrewWorld,
                          public ICameraWorld,
                          public MissionManagerSpace::IGlobalIDResolver
{
public:
  static constexpr std::uint16_t INBOX_SIZE = 65534;
  static constexpr int PARAMS_SIZE = 8192;
  static constexpr int WORKERS_WANTED = 16;
  static constexpr double STEP_LENGTH = WORLD_STEP_LENGTH;

  // Layout left to the collision step.
  struct SPushInfo
  {
    float m_Push[3];
    std::int32_t m_iCount;
  };
  static inline const SPushInfo m_DefPushInfo{};

  using CBodyList = CQuickVector<CPhysicsBody*>;
  using CObjectList = CQuickVector<CGameObject*>;

  // The controller passes null, false and true.
  CSimulationThread(void* soundHandle, bool unrestricted, bool dedicated);
  ~CSimulationThread() override;

  CSimulationThread(const CSimulationThread&) = delete;
  CSimulationThread& operator=(const CSimulationThread&) = delete;

  // Completes the set-up and starts the thread in state 0; called once.
  bool startSimulation(SoundEngine::ISoundManager* soundManager, float aspectFactor);
  // Writes 6, waits until the thread has ended and releases what startSimulation made.
  bool terminate();

  void run() override;
  void cancelCleanup() override {}

  // Requests; each returns once the thread has left the command (command 3: reached state 4).
  bool requestLoadMission(const SMissionRecord* record);
  void requestStopMission();
  void requestStartMission();
  bool requestServerStart(const SServerBlock* block);
  // After a failed requestServerStart: the port that could not be opened, and why.
  const std::string& getServerStartError() const { return m_sServerStartError; }
  // The hub's UDP port for the next server start (0: the TCP port); the controller sets it from
  // the SDS "UDPPort" before command 8.
  void setUdpPort(int port) { m_iUdpPort = port; }
  bool requestClientInit();
  bool requestServerStop();
  bool requestClientUninit();
  bool requestConnect(const SConnectRecord* record);
  bool requestDisconnect();
  // Stops the world at the next pass and leaves the thread idle (word 0).
  void requestHalt();
  void leaveMission();

  // Publishes the block, its size and a cleared result, then the word; waits for waitFor and
  // answers the result word.
  int requestCommand(int command, const void* block, int size, int waitFor = SCMD_IDLE);
  int waitForCommand(int value);

  // One-step pause: the returned word goes back with endPause once the work is done.
  int beginPause();
  void endPause(int savedCommand);

  // Setters run under the one-step pause.
  void setUserId(const char* text);
  void setPersonageNick(const char* text);
  void setPersonageId(const char* text);
  void setModsFlag(bool flag);
  void setServerSettings(const SServerDesc& rules);
  void setDifficulty(const SDifficultySettings& difficulty);

  void sendOutMessage(const SStructMessage& message) { PostOutMessage(message); }
  // ICameraWorld (CameraWorldCalls.cpp): the view-target searches under the cameras' names.
  void sendOutMessage(std::int32_t type, const void* data, std::int32_t size, std::int32_t param1,
                      std::int32_t param2) override;
  CPhysicsBody* findViewTargetOfKinds(std::int32_t startGid, const std::int32_t* kinds, int count, int relation,
                                      float maxDistance, bool sight, const double* position) override;
  CPhysicsBody* findNextViewTargetNear(CPhysicsBody* reference, const double* position, std::int32_t currentGid,
                                       std::int32_t kind, int relation, float maxDistance, bool sight) override;
  CPhysicsBody* findViewTargetAlongRay(const double a[3], const double b[3], CPhysicsBody* reference,
                                       const double* position, std::int32_t kind, int relation, float maxDistance,
                                       bool sight) override;
  CPhysicsBody* findMostThreatening(CPhysicsBody* protectedBody, std::int32_t kind, int relation,
                                    float maxDistance, bool sight) override;
  CPhysicsBody* findBombSightAim(std::uint8_t sightFlag) override;
  float getViewDistanceFactor() const override { return getSightDivisor(); }
  double getFrameStep() const override { return m_StepLength; }
  MissionManagerSpace::DBLandscape* getLandscape() const override;

  // Mission event log (MissionLogCalls.cpp); nothing without the log facade.
  void logMissionEvent(const SMissionEvent& event) override;
  void startLogPart(std::int32_t index, const char* name, bool final) override;
  // Every MISSION_LOG_RETRY_FRAMES frames: the log parts waiting for their folder are written
  // when it can be.
  void retryMissionLogParts();
  static constexpr std::int32_t MISSION_LOG_RETRY_FRAMES = 250;
  std::string getLogPartText(std::int32_t index) const override;
  // A new mission's type: the log empties its queues and takes the type's mode.
  void setMissionType(std::int32_t missionType) override;
  SMissionStartInfo getMissionStartInfo() const override;
  // Inbox 25: a log part's report (key-value text); answered by out-queue message 12 with the
  // report stored for that part.
  void acknowledgeLogPart(const std::string& text);

  // Reports of body steps (BodyReports.cpp): kept under a lock by the queue calls, which workers
  // make, and handed to the mission object and the chat by deliverBodyReports on this thread.
  CFGREADER* getObjectConfig(const char* path) override;
  void queueMissionMessage(std::int32_t type, const void* data, std::int32_t size, std::int32_t param1 = 0) override;
  float getDaylightFactor() const override;
  void queueSystemChat(const char* text, const char* type) override;
  void queueScriptEvent(std::int32_t sender, CPhysicsBody* body, const SScriptEvent& event) override;
  bool getKillNotification() const override { return m_ServerRules.m_bKillNotification; }
  SBatchObject* spawnBatchObject(const char* path, std::int32_t expectedSize) override;
  SBatchObject* allocateBatchObject(CBatchHandler* handler) override;
  bool setStaticDamageLevel(std::int32_t missionObject, std::int16_t part, float level) override;
  bool isClosing() const override { return m_iRemovalWalks > 0 || !m_MissionManager; }
  void deliverBodyReports();
  // What the bodies of a closed mission still had to say goes with them.
  void dropBodyReports();

  // Chat and radio through the chat object (ChatCalls.cpp).
  // The controller's chat line (key-value record with "room", optional "target" and "uuid").
  void injectChatMessage(const SUVarValues& record);
  // Room 0 everybody, 1 a coalition, 2 a group, 3 one player id; a local line too.
  void sendChatToRoom(const std::string& text, std::int32_t room, std::int32_t target);
  void sendRadioMessage(const char* name, std::int32_t speaker, std::int32_t recipient,
                        const std::array<double, 4>* vector, std::int32_t room, std::int32_t key,
                        const SUVarValues* variables, bool deferred) override;
  // Inbox 47: a key-value record whose "chatString" carries, escaped once more, the record of a
  // radio phrase ("type", "actorId", "targetId", "x" to "w", "debug"), said by the local player's craft.
  void relayRadioRequest(const std::string& text, std::int32_t room, std::int32_t key);
  // The net indices, other than this peer's, that a chat or radio room reaches: 0 everybody (-1),
  // 1 the players of coalition key, 2 of group key, 3 the player id key, 4 the owners of the
  // speaker's root body and of the bodies attached to it, each once.
  std::vector<std::int16_t> getRoomRecipients(std::int32_t room, std::int32_t key, std::int32_t speaker);
  // Inbox 31: asks the mission's owner for a seat of a craft; craft -1 takes the nearest plane to
  // the view that offers a free seat.
  void requestCraftSeat(std::int32_t craftId, std::int16_t seat);
  // View tests (ViewTests.cpp): whether a sphere at a world point is worth drawing from the view,
  // and whether it meets the frustum of a transposed view matrix (point relative to the view;
  // far 0: the thread's far distance). Nine default craft options.
  bool isVisibleFromView(const double point[3], float radius, bool skipFrustum);
  int isInViewFrustum(const double matrix[16], float tanHalfFov, const double point[3], float radius,
                      float farDistance) const;
  static void fillDefaultCraftOptionValues(std::int32_t values[9]);
  static void fillDefaultCraftOptions(SUVarValuesTable& table);
  // Small operations (ThreadOperations.cpp). The local player's seat change: -1 leaves the gun
  // position, n takes the n-th gun position of the craft the local crew member sits in.
  void switchSeat(std::int32_t index);
  // The cockpit camera's crew member (the parent of the viewed body) and its seat object.
  void setCockpitView(CPhysicsBody* body, CGameObject* seat) override;
  // Appends the ray hits of one body between two points, each with its distance from start.
  struct SSegmentHit
  {
    SBodyContact m_Contact;
    float m_fDistance;
  };
  void collectSegmentHits(const Vec3d& start, const Vec3d& end, CPhysicsBody* body, std::vector<SSegmentHit>& hits);
  bool isRecordingAllowed() const { return m_RecordingAllowed != 0; }
  // Out-queue 65: "defaultsnapmode" = text.
  void postSnapMode(const char* text);
  // The chat object, or null.
  CGameChat* getChatObject() override;

  // Hands one batch of bodies to the worker pool (simulation thread only).
  void updateBodiesInParallel(const CBodyList& bodies);

  // Collision::IOutliner
  void drawLine(const double*, const double*, const float*) override {}
  bool isOutlineEnabled() const override { return m_OutlineFlag != 0; }
  const double* getViewPoint() const override { return m_View.m_Position; }

  // Answers of the user commands "Mission name" (path, NUL, the file's CRC-32) and
  // "Mission CRC" (the CRC taken at load), little-endian.
  SNetBuffer* replyMissionName();
  SNetBuffer* replyMissionCrc();

  // GID of the world object made for a mission object; -1 without a mission.
  int resolveGlobalId(int missionObjectId) override;

  // Mission load and close (MissionLoad.cpp): commands 1 and 2 and their steps.
  void initMission();
  void closeMission();
  void loadCollisionAnimations();
  // n < 0 stops every interface sound, n > 0 plays click n, 0 restarts the music.
  void playInterfaceSound(std::int32_t n, float volume);
  void applyMissionWeather(const MissionManagerSpace::SAtmosphereProperties& properties);
  MissionManagerSpace::MissionManager* getMissionManager() const override { return m_MissionManager; }
  CCrtRandom& getCrtRandom() override { return m_CrtRandom; }
  const MissionManagerSpace::MissionDesc* getMissionDescription() const { return m_MissionDesc.get(); }
  std::int32_t getPlaybackError() const { return m_PlaybackError; }
  const std::string& getChatLogPath() const { return m_ChatLogPath; }
  // The collision file of a model: its path up to the last "." and ".col".
  static std::string collisionPathOf(const std::string& modelFile);
  // folder (a separator added when it lacks one) + the mission file's base name + the local
  // time "(%d-%02d-%02d_%02d-%02d-%02d)" + ".chatlog".
  static std::string makeChatLogPath(const std::string& folder, const char* missionPath, const std::tm& local);

  // Network server and local client (SimulationNetwork.cpp). A kick drops the client of that
  // net index from the hub (0, this server, is never kicked); a ban posts the player's id to
  // the controller, clears the record's ban fields and kicks.
  void kickClient(std::int16_t index) override;
  // Under a one-step pause: the hub measures pings again and the local client counts them;
  // the controller calls it after each mission load.
  void resumeNetPing();
  void banClient(std::int32_t clientId, bool userBan) override;
  // A chat line from "#" to every player, also posted as out-queue message 34; nothing for
  // an empty text.
  void postSystemChat(const char* text, const char* type) override;
  // Delegates of the local client and the packet depot (NetObjectLife.cpp); they run inside
  // the client's receive step on the simulation thread.
  bool onNetObjectMissing(CNetPacket* packet);
  bool onNetObjectDeleted(unsigned gid);
  bool onQuitClient();
  // Live objects one client may have in this world (setting network\max_client_objects, read
  // at client initialisation); the host's are not counted against it.
  static constexpr std::int32_t DEFAULT_MAX_CLIENT_OBJECTS = 1024;
  // Objects a client named beyond its cap, refused since the world was made.
  std::uint64_t getRefusedReplicas() const { return m_uRefusedReplicas; }
  bool onConnectionLost();
  bool onDisconnection();
  // The address the connect step hands the client: an empty one means localhost port 28000.
  static std::string makeConnectAddress(const char* serverAddress);
  // The hub's description: without a listener address it is "localhost" with no address.
  static SNetInfo describeServer(const char* serverName, const char* listenAddress, int port);
  // Names of the user commands 8 ("Mission name") and 10 ("Mission CRC") on a hub with or
  // without a password; empty for other ids.
  static const char* missionCommandName(int id, bool isProtected);
  static constexpr int NET_INDEX_WAIT_ROUNDS = 99;
  static constexpr int NET_INDEX_WAIT_MS = 10;

  // The live body list on the simulation thread, an empty one elsewhere.
  const CBodyList& getBodies() override;
  // ICrewWorld (CrewServices.cpp)
  void queueLocalCraftStatus() override;
  void logBotRemoved(CPhysicsBody* bot) override;
  void logBotExit(CPhysicsBody* bot) override;
  bool isCameraInteriorView() const override;
  void setHandWeaponDrawn(bool drawn) override;
  void postMissionStructMessage(std::int32_t type, const void* data, std::int32_t size) override;
  void refreshCameraMode() override;
  void setCameraModeWord(std::uint32_t mode) override;
  bool isSimulationThread() const;

  std::int32_t getCommand() const { return m_Command.load(std::memory_order_acquire); }
  std::int32_t getResult() const { return m_Result.load(std::memory_order_acquire); }
  std::int32_t getNetMode() const override { return m_NetMode; }
  // IMissionHost
  std::uint32_t getTickCount() const override { return std::uint32_t(frameClockMs()); }
  // Kept here and handed to the camera system, which chooses view targets by it.
  void setLocalCoalition(std::int32_t coalition) override;
  std::int32_t getLocalCoalition() const { return m_LocalCoalition; }
  std::int32_t getCoopQuorum() const override { return m_ServerRules.m_iCoopQuorum; }
  std::int32_t getMaxClientPing() const override { return m_ServerRules.m_iMaxClientPing; }
  std::int32_t getIdleKickTimeout() const override { return m_ServerRules.m_iIdleKickTimeout; }
  SDogfightRules getDogfightRules() const override;
  bool isTrackRecording() const override;
  std::int32_t getForcesColor(std::int32_t objectCoalition, std::int32_t viewerCoalition) const override;
  SViewState& getViewState() { return m_View; }
  std::uint8_t* getSpareFlag() { return &m_BotPauseFlag; }
  CRecorderFactorySimTac* getTrackRecorder() const { return m_TrackRecorder; }
  CRecorderFactoryCameras* getCameraPlayer() const { return m_CameraPlayer; }
  CGridDB* getGridDB() const { return m_GridDB; }
  ContactCache* getContactCache() const { return m_ContactCache; }
  // Null until a mission object has registered with the world.
  CGameMission* getMission() const override { return m_Mission; }
  std::string getTypePath(std::uint32_t typeId) const override;
  const char* getLocaleName() const override { return m_sLocaleName.c_str(); }
  std::int32_t getViewCameraKind() const override { return m_View.m_iCameraKind; }
  std::uint32_t getCameraModeWord() const override;
  bool getHeadShakeSetting(float& level) const override;
  CParForJob<CPhysicsBody*>* getWorkers() const { return m_Workers; }
  CViewEffects* getViewEffects() const { return m_ViewEffects; }
  CMissionLogs* getMissionLogs() const { return m_MissionLogs; }
  IExpressionMan* getScriptMan() const override;
  CExpressionMan* getExpressionMan() const { return m_ScriptMan; }
  // Whether the last mission's script build reported errors.
  bool hadScriptBuildErrors() const { return m_ScriptBuildErrors != 0; }
  const SMissionRecord& getMissionRecord() const { return m_MissionRecord; }
  const SConnectRecord& getConnectRecord() const { return m_ConnectRecord; }
  const SDifficultySettings& getDifficulty() const { return m_Difficulty; }
  const SServerDesc& getServerRules() const { return m_ServerRules; }
  const float* getSightSettings() const { return m_SightSettings; }
  const char* getUserId() const override { return m_UserId; }
  const char* getPersonageId() const override { return m_PersonageId; }
  const char* getPersonageNick() const override { return m_PersonageNick; }
  std::string getAccountText() const
  {
    return std::string(m_AccountText, strnlen(m_AccountText, sizeof(m_AccountText)));
  }
  std::string getAccountKeyText() const
  {
    const char* key = reinterpret_cast<const char*>(m_AccountKey);
    return std::string(key, strnlen(key, sizeof(m_AccountKey)));
  }
  // The body and seat the local view sits in; null until a cockpit view is set.
  CPhysicsBody* getCockpitBody() const { return m_LocalBodyParent; }
  CGameObject* getCockpitSeat() const { return m_LocalSeat; }
  CPhysicsBody* getCockpitViewer() const override { return m_LocalBodyParent; }
  CGameObject* getCockpitTarget() const override { return m_LocalSeat; }
  bool getModsFlag() const { return m_ModsFlag != 0; }
  std::uint8_t getDebugMode() const { return m_DebugMode; }
  float getVisibilityFactor() const { return m_fVisibilityFactor; }
  const float* getViewClip() const { return m_ViewClip; }
  double getStepLength() const override { return m_StepLength; }
  // Simulated seconds of the world frame clock.
  double getSimTime() const override { return m_SimTime; }
  SoundEngine::ISoundManager* getSoundManager() const override { return m_SoundManager; }
  // The input buffers made at construction: player controls and the time and tool keys.
  inputinterface::InputBuffer* getInputBuffer() const override { return m_PlayerInput; }
  inputinterface::InputBuffer* getToolInput() const { return m_ToolInput; }
  // Seconds of round trip to the hub of the peer of net index (−1: this peer); 0 without a
  // local client (ClientPing.cpp).
  float getClientPing(int index) const override;
  float getMaxSpeed() const { return m_MaxSpeed; }
  float getMinSpeed() const { return m_MinSpeed; }
  std::int32_t getSeekTick() const { return m_SeekTick; }
  bool isDedicated() const { return m_Dedicated != 0; }

  // IExpHost: the server has no local player, so its scripts always see "IsKalvex".
  bool isKalvexHost() const override { return true; }
  // Control indicators for the controller (out-queue message 59, WorldFrame.cpp): a set value
  // is reported on every fourth frame when it changed, and once as 0 when it has not been set
  // for a simulated second.
  void postControlValue(std::int32_t controlId, float value, float secondValue) override;
  void setControlValue(std::int32_t controlId, float value) override;
  // The mission clock for scripts; zero while the world has no mission clock.
  void fillMissionTime(SMissionTime& time) const override;
  // The mission's season code ("su", "wi", ...); empty until a mission provides one.
  const char* getSeason() const override;
  CAsyncMessageQueue* getOutQueue() override { return this; }

  // World registry (WorldRegistry.cpp). addObject and unregisterObject expect the world mutex
  // held; getObject and createObject may be called from any thread.
  bool addObject(CGameObject* object, bool addToRoots);
  CGameObject* getObject(std::int32_t gid) override;
  CGameObject* createObject(const char* path, std::int32_t unused, const SObjectAttr* attr) override;
  // Into the factory's error queue; to the error reporter while the world has no factory.
  void reportObjectError(const char* text) override;
  // At most a line a second of simulated time per sender and kind, with the count held back.
  void reportPeerFault(std::int32_t sender, const char* kind, const char* text) override;
  Collision::IOutliner* getOutliner() override { return this; }
  bool removeObject(CGameObject* object) override;
  bool isTurretCameraCurrent() const override;
  bool isFlightDataExportAllowed() const override;
  STrackView getTrackView() const override;
  // Removes the marked objects; without a mark since the last pass there is nothing to walk for.
  void removeDeletedObjects();
  void noteRemovalMark() override { m_bRemovalMarks.store(true, std::memory_order_relaxed); }
  void removeAllObjects();
  void unregisterObject(CGameObject* object);
  void resyncWorldLists();
  void rebuildRootBodies();
  // Closes the holes that removals left in the body and simulated lists (order kept) and
  // rebuilds the root list when a body left it; only on the world's own thread, or while no
  // thread runs the world, and never inside a removal walk over those lists.
  void compactWorldLists();
  void queueAttach(CPhysicsBody* body, std::int32_t parentGid, std::int32_t site) override;
  bool postBodyNotice(const char* text, const CGameObject* body) override;
  bool sendMissionMessage(std::int32_t target, std::int32_t type, std::int32_t param1, std::int32_t param2) override;
  void resolveAttachments();
  // Rebuilds the root list under the world mutex, whatever the arguments.
  void onAttachChanged(CPhysicsBody* parent, CPhysicsBody* child, bool attached) override;
  // The world's singletons, each set when its object registers and cleared when it leaves. The
  // chat and the static-block array are typed when their classes land.
  CGameObject* getGameChat();
  CGameObject* getChat() { return getGameChat(); }
  CBatchFactory* getBatchFactory() const override { return m_BatchFactory; }
  // The first type-26 object that is the terrain: blocks arrays share the type and come first.
  CTerrainArray* getTerrainArray() const { return m_TerrainArray; }
  const CBodyList& getTerrainBodies() const;
  const CObjectList& getSimulated()
  {
    compactWorldLists();
    return m_Simulated;
  }
  const CBodyList& getRootBodies()
  {
    compactWorldLists();
    return m_RootBodies;
  }
  const CObjectList& getBallistics() const { return m_Ballistics; }
  const CObjectList& getExplosions() const { return m_Explosions; }
  const CObjectList& getWires() const { return m_Wires; }
  // GIDs of the bodies that left during the running frame, and during the last finished one.
  const CQuickVector<std::int32_t>& getRemovedIds() const { return *m_pRemovedIds; }
  const CQuickVector<std::int32_t>& getLastFrameRemovedIds() const { return *m_pOtherRemovedIds; }
  std::size_t getPendingAttachCount() const { return m_PendingAttach.size(); }
  OpenThreads::Mutex& getWorldMutex() { return m_WorldMutex; }
  CGameObjectFactory* getFactory() const override { return m_Factory; }
  bool isFastTimeAllowed() const { return m_FastTimeAllowed != 0; }
  // Run-time statics of the mission library (WorldStatics.cpp): made and filed in their kind's
  // database, or taken out and destroyed; lockMissionObjects holds the objects until unlockMissionObjects.
  MissionManagerSpace::MissionObject* createStaticObject(std::int32_t type, const char* path, double x, double y,
                                                         double z, float a, float b, float c) override;
  bool unregisterStatic(MissionManagerSpace::MissionObject* object) override;
  void lockMissionObjects() override;
  void unlockMissionObjects() override;

  // World queries (WorldQueries.cpp); simulation thread only, reading the lists unlocked.
  // Relations against the viewer's coalition: 1 other, 0 same, −2 any, −1 the own body.
  // Filters meet a body's contact mask; a negative maximum distance is unlimited.
  CPhysicsBody* intersectSegment(const double start[3], const double end[3], double* outPoint, float* outNormal,
                                 std::uint32_t filter, std::int32_t excludedGid) override;
  void collectBodiesNear(double x, double z, CBodyList& out, std::uint32_t filter);
  void collectBodiesInCells(int cellX, int cellZ, CBodyList& out, std::uint32_t filter);
  CPhysicsBody* findNearestBody(CPhysicsBody* body, const std::int32_t* types, int count, int relation,
                                float maxDistance, bool sight, const double* position) override;
  CPhysicsBody* findViewTarget(std::int32_t startGid, std::int32_t type, int relation, float maxDistance, bool sight,
                               const double* position) override;
  CPhysicsBody* findNextTarget(std::int32_t startGid, const std::int32_t* types, int count, int relation,
                               float maxDistance, bool sight, const double* position);
  CPhysicsBody* findNextTargetFrom(CPhysicsBody* reference, const double* position, std::int32_t startGid,
                                   std::int32_t type, int relation, float maxDistance, bool sight);
  CPhysicsBody* findTargetNearLine(const double a[3], const double b[3], CPhysicsBody* reference,
                                   const double* position, std::int32_t type, int relation, float maxDistance,
                                   bool sight);
  CPhysicsBody* findBestTarget(CPhysicsBody* reference, std::int32_t type, int relation, float maxDistance,
                               bool sight);
  CPhysicsBody* findBodyByType(std::int32_t type, CPhysicsBody* current) override;
  // The bomb-sight head of a key on a craft whose bomb sight is in use (its local flag 2).
  CPhysicsBody* findBombAim(std::uint8_t key);
  // 1 within 100 m; 0 when the sky hides the target; else its night visibility.
  float getTargetVisibility(CPhysicsBody* observer, CPhysicsBody* target, double time);
  bool isSkyOccluded(CPhysicsBody* observer, CPhysicsBody* target, double time);
  float getNightVisibility(CPhysicsBody* target);
  Vec3f getAirRelativeVelocity(CPhysicsBody* body, const Vec3d* point);
  // The mission description's type is 1, 2 or 4.
  bool checkMissionType() const;
  // Modes 2 and 3: opens the world track of the record for reading and its camera tracks, and
  // points the record at the mission copy beside the track; false when the track cannot be read.
  bool openPlayback(SMissionRecord& record);
  void createAttachedCameras(CPhysicsBody* vehicle, CFGREADER* config) override;
  bool isInsideMapLimits(CPhysicsBody* body) const override;
  // Files again every root body with a collision shape whose position left its cell's bounds and
  // takes attached ones out of the grid; once per frame before the pair tests.
  void refileBodiesInGrid();
  // The loaded mission's coalition of a country; 0 without a mission.
  std::int32_t getCountryCoalition(std::int32_t country) const override;
  // The camera system's coalition, 0 without one.
  std::int32_t getViewerCoalition() const;
  // Collision and hit passes (CollisionPass.cpp, HitReports.cpp, WeaponPasses.cpp); simulation
  // thread only. The frame's collision step: pair tests, then the weapon passes.
  void runCollisions(float dt);
  using CLinkList = std::vector<CPhysicsLink*>;
  // Smaller GID in the low 32 bits, larger in the high.
  static std::uint64_t pairKey(std::int32_t a, std::int32_t b);
  // Contacts of a pair and their response; true once contacts existed.
  bool collideBodies(CPhysicsBody* a, CPhysicsBody* b, const CLinkList& links);
  // Message 12 per target body to its owner; report adds the damage report of each target's first hit.
  void sendHitReports(std::uint32_t typeId, std::uint16_t sequence, const SBodyContact* hits, int count,
                      std::int32_t shooterId, bool report);
  // Records of messages 12 and 51 from the peer of net index sender.
  void applyPackedHit(std::int32_t sender, const SPackedHit& record) override;
  void applyExplosionHits(std::int32_t sender, std::int32_t count, const std::uint8_t* data,
                          std::int32_t size) override;
  // Message 51 to the owner of net index owner.
  void sendExplosionHits(std::int32_t owner, const std::vector<SExplosionHits>& explosions);
  // One explosion's hits on bodies (all of this machine) around its centre: message 34 and a
  // damage report per body hit, the damage per hit.
  void applyExplosionDamage(const CBatchExplosion& explosion, const Vec3d& centre, const SBodyContact* hits, int count,
                            std::int32_t source);
  bool checkFriendlyFire(std::int32_t targetId, std::int32_t shooterId, bool throttled);
  void reportFriendlyFire(std::int32_t targetId, std::int32_t shooterId) override
  {
    checkFriendlyFire(targetId, shooterId, true);
  }
  // Message 15 (2080 bytes) about a hit of source on target.
  void sendDamageReport(std::int32_t targetId, std::int32_t sourceId, const SPackedHit& hit, std::int32_t block,
                        std::int16_t value);
  // The record rebuilt in world coordinates on the body, through the part given by index (−1 none);
  // false when the index lies outside the body's shapes.
  static bool unpackHit(const SPackedHit& record, CPhysicsBody* body, Vec3d& position, Vec3f& direction,
                        Collision::CConvexInstance** part);
  // A hit of a batch projectile with its distance from the projectile.
  struct SBatchHit
  {
    SBodyContact m_Contact;
    float m_fDistance;
  };
  using CBatchHits = std::vector<SBatchHit>;
  // Appends the hits of one projectile's sweep through the body this frame.
  void testBatchHit(const SBatchProjectileRecord& record, CPhysicsBody* body, CBatchHits& out);
  // Energy walk through the hits of this frame; state, ricochet and hits of the projectile.
  void penetrateProjectile(CBatchBallistics& handler, SBatchProjectileRecord& record, CBatchHits& hits);
  void applyBatchHits(CBatchBallistics& handler, SBatchProjectileRecord& record, CBatchHits& hits, int count, bool replay,
                      bool final);
  std::int32_t getLastFriendlyFireFrame() const { return m_LastFriendlyFireFrame; }
  float getSightDivisor() const { return 0.001f - (m_fVisibilityFactor - 0.5f) * 0.001f; }
  std::string getLogPartFileName(std::int32_t index) const;
  static constexpr double getStepTime() { return WORLD_STEP_LENGTH; }

  // World frame (WorldFrame.cpp). One frame of dt simulated seconds (the frame passes 0.02).
  void simulateFrame(float dt);
  // Clamps and applies a wall-clock frame length in seconds; frames stay counted continuously.
  void setTimeStep(double step, bool force);
  // A pause request is ignored while pausing is not allowed; resuming always works.
  void setPause(bool pause);
  bool isPaused() const override { return m_PauseCounter != 0; }
  void setPauseAllowed(bool allowed) { m_PauseAllowed = allowed ? 1 : 0; }
  std::int32_t getFrameCount() const { return m_FrameCount; }
  std::int32_t getFramesSinceStart() const { return m_FramesSinceStart; }
  std::int16_t getPauseCounter() const { return m_PauseCounter; }
  std::int32_t getStepChangeCount() const { return m_StepChanges; }
  const CFrameStats& getFrameStats() const { return m_FrameStats; }
  const float* getTimings() const { return m_Timings; }
  // Smoothed wall seconds of the view and sound tick.
  float getSoundStepAverage() const { return m_fSoundStepAverage; }

  // Controller snapshots and requests (ControllerSnapshots.cpp); all but getMyIp,
  // lockTimeScale and getCraftSetup run under the one-step pause and must not be nested.
  // Without a mission only the defaults come back, without pausing.
  void getServerStatus(SServerStatus& status);
  // True in mission states 1 to 4; then the status and the player records are copied (either
  // may be null). Otherwise both stay untouched.
  bool copyMissionState(SMissionStatus* status, std::vector<SPlayerRecord>* players);
  void fillSideCounts(SServerStatus& status);
  // Name, address, port and flags only.
  void getServerAddress(SServerStatus& status);
  void addRefusedPersonage(const char* personageId);
  void setLobbyTime(std::int32_t milliseconds);
  std::string getMyIp() const;
  // false sets the frame length back to real time first.
  void lockTimeScale(bool unlocked) override;
  // The setup of the local craft; a new non-empty path resets it.
  SCraftSetup& getCraftSetup(const char* craftScriptPath) override;
  bool getDifficultySwitch(const char* key) const override;
  void pushVoiceAddresses();
  // The time and tool keys, once per pass of a running world.
  void processToolKeys();
  void spawnTestExplosion();
  // The keys are registered at mission initialisation (null: the key does not exist).
  void setToolKey(int key, const SCharControl* control);
  void setToolKeysEnabled(bool enabled) { m_ToolKeysEnabled = enabled ? 1 : 0; }
  // The camera system that mission initialisation makes; null while no mission is open.
  CCameraSystem* getCameraSystem() const { return m_Cameras.get(); }

protected:
  // One pass: the inbox, then the command word.
  void processState();
  void processMessages();
  // Inbox records; the ids and their effects arrive with the subsystems that post them.
  void handleInboxMessage(const SThreadBufferMessage& message);
  // State 4: the world frames.
  void runFrames();
  // The publishing half of a request: block, size and cleared result, then the word.
  void writeCommand(int command, const void* block, int size);
  const std::uint8_t* getParams() const { return m_Params; }
  SMissionRecord& editMissionRecord() { return m_MissionRecord; }
  // Inbox 14 (toggle the pause while running) and 50 (time-compression limit); false for other
  // ids (WorldFrame.cpp).
  bool handleFrameMessage(const SThreadBufferMessage& message);
  // Inbox 4 to 7 and 26 to 29; false for other ids.
  bool handleNetworkMessage(const SThreadBufferMessage& message);
  // Inbox 8, 9, 10 and 15, the mission's; false for other ids (MissionInbox.cpp).
  bool handleMissionMessage(const SThreadBufferMessage& message);
  // Inbox 25; false for other ids (MissionLogCalls.cpp).
  bool handleLogMessage(const SThreadBufferMessage& message);
  // Inbox records of this peer's own sound, view, crew and track: 1, 2, 11 to 13, 37 to 39, 43 to
  // 46, 48, 49, 51, 52, 55; false for other ids (LocalInbox.cpp).
  bool handleLocalMessage(const SThreadBufferMessage& message);
  // The local client's receive step; false without a connected client.
  bool receiveClient(float dt);
  // Waits for the process's net index: at most NET_INDEX_WAIT_ROUNDS receives and sleeps.
  void waitForNetIndex();
  // Lobby or started.
  bool isMissionInPlay() const;
  // The mission's 280-byte player record of a net index, or null.
  std::uint8_t* findPlayerRecord(int netIndex);

private:
  // True (and counted) when the client of index may not have one more object here.
  bool overReplicaCap(std::uint32_t index);
  // One of each per world, made by the host (mission, chat, batch factory, static array): never a
  // replica of a client's packet. noteSingletonType remembers the type id of one.
  static bool isSingletonType(std::int32_t objectType);
  void noteSingletonType(std::uint32_t typeId);
  void startMission();
  void soundTick();
  void clearSizeAndResult();
  void finishCommand(std::int32_t result);
  // Commands of the network server, the local client and the mission load (see
  // SimulationThreadPending.cpp).
  void processPendingCommand(std::int32_t command);
  void callMissionStartHook();
  void sendMissionStop(std::int32_t parameter);
  void notifyMissionOfLocalQuit();
  // One collision template of a static-block kind into the animation library.
  void loadCollisionTemplate(const std::string& path, int kind);
  // The chat object's part of a system chat line: take it locally and send it to every player.
  void sendChatLine(const std::string& line);
  bool handleChatMessage(const SThreadBufferMessage& message);
  // Inbox 36, 53 and 54: a game-mission message to the mission's owner.
  void sendToMissionHost(const SThreadBufferMessage& message);
  // Inbox 17 to 19 and 30 to 34, 40 and 41, the mission's requests of this peer (MissionInbox.cpp).
  bool handleMissionRequest(const SThreadBufferMessage& message);
  void seekTrack(std::int32_t tick);
  // The first crew member (a bot with a parent) that the local player controls, or null.
  CPhysicsBody* findLocalCrewMember();
  // The craft of the local human player: the root of the first body with the local pilot flag.
  CPhysicsBody* findLocalCraft();
  // Inbox 20 to 24: a dogfight mission's selection lists, else the empty answers.
  void postSelectionList(const SThreadBufferMessage& message);
  // Calls that wait for the classes of later subsystems (InboxPending.cpp).
  void refreshBotHeadView(CPhysicsBody* bot);
  void setBotSetting(CPhysicsBody* bot, float value);
  void setPlaneHeadShake(CPhysicsBody* plane, float level);
  void passToCommander(CPhysicsBody* bot, const SUVarValues& record, bool confirmation);
  void playRadioDebugPhrase(const SUVarValues& phrase);
  // The local player's seats and gun positions (ThreadOperations.cpp).
  bool offersFreeSeat(CPhysicsBody* plane, std::int16_t& seat);
  bool isControlledBody(CPhysicsBody* body) const;
  void leaveGunPosition(CPhysicsBody* craft);
  bool takeGunPosition(CPhysicsBody* craft, std::int32_t index);
  // Commands 8, 9, 14, 16, 13 and 12 (SimulationNetwork.cpp).
  void startServer();
  void initClient();
  void processConnectClientState();
  void disconnectClient();
  void uninitClient();
  void releaseClient();
  void stopServer();
  // The mission check of a client of another server; false after reporting the failure.
  bool checkServerMission();
  void reportConnectFailure(std::int32_t kind, const char* text);
  void postServerLimit(std::int32_t serverMessage, const SThreadBufferMessage& message);
  // Ends the hub and the client still alive when the thread goes.
  void releaseNetwork();
  void deleteRecorders();
  static void updateBodyJob(CPhysicsBody** body);
  // Wall seconds of the frame clock (milliseconds), and a finer reading for durations.
  double now() const;
  double preciseNow() const { return frameClockSeconds(); }
  // World frame steps (WorldFrame.cpp, WorldFramePending.cpp).
  void resetFrameClock();
  // A mission load starts the frame count and the frame statistics again at the real-time step;
  // a start does not.
  void resetFrameStatistics();
  // Mission load: the scripts that the factory's configurations name are built, and their
  // messages posted as one error text; mission close: compiler and run-time messages go to exp.log.
  void loadScripts();
  void closeMissionScripts();
  bool isPlaybackBehind() const;
  // How long the loop may wait before its next pass: until the next frame or sound tick is due.
  double secondsUntilDue() const;
  void runPlaybackBatch();
  void runClockFrame();
  void runDueFrame();
  void updateViewAndSound(float dt);
  void processLocalInput();
  void buildLinkMap();
  // Whether the grid files bodies of the type; the others never start a cell's pairs.
  static bool isFiledInGrid(std::int32_t type);
  void collideCell(int cell);
  // Gathers the network-active bodies of a cell, then of its next cells along x, z and the
  // diagonal; the number of the cell's own, 0 when no pair can come of them.
  int gatherCellBodies(int cell);
  void collideProjectiles();
  // Adds a hit of this machine's round to the frame's hit report, each entry of the round once.
  void reportHit(const CBatchBallistics& handler, const SBatchProjectileRecord& record, const SBodyContact& hit,
                 bool last);
  void collideBallistics(float dt);
  // The first store from the index on that may meet something, passing over those far from every
  // filed body with no static array to meet; the list's size when none.
  int skipClearStores(int from) const;
  void collideExplosions();
  // The free stores in plain flight, each stepped by its own class ahead of the body walk.
  void stepFreeStores(float dt);
  // The first slots of the bodies list whose stepped-alone flag the store pass left below: none
  // once the slots have moved since. A walk asks again after a call that might move them.
  int steppedSlotCount() const { return m_uSteppedSlotsAt == m_uSlotMoves ? m_SteppedSlots.size() : 0; }
  void updateBodies(float dt);
  void postStepBodies(float dt);
  // Whether any peer receives what the owners' writers send: a hub of this process knows its
  // clients in other processes; a client's hub always holds the host.
  bool hasNetReceivers() const;
  void limitDebris();
  // The matrices of the tree of the body at slot when its root stands later in the list, once.
  void propagateRootAhead(CPhysicsBody* body, int slot);
  bool wasPropagatedAhead(const CPhysicsBody* root) const;
  void endFrameLocked();
  void rotateBodyStates();
  void registerCloseSounds();
  // The object as a physics body, or null.
  CPhysicsBody* bodyOf(CGameObject* object) const;
  void removeStore(const CGameObject* object);
  // The typed list of the body's type, or null.
  CBodyList* typedList(const CPhysicsBody* body);
  void listTyped(CPhysicsBody* body);
  void unlistTyped(CPhysicsBody* body);
  void flushBatchRemovals();
  void expireControlValues();
  void postFrameErrors();
  void toggleTrackRecording();
  // The headless "Record" button, once per press.
  void takeRecordButton();
  // Closes the world track and both camera tracks.
  void closeTracks();
  // The world track's name for the recording count, moved past names that exist.
  std::string nextTrackPath();
  void countSides(SServerStatus& status) const;
  void fillMissionStatus(SMissionStatus& status) const;
  static bool copyLimited(char* target, std::size_t size, const char* text);

  CQuickVectorMap<CPhysicsBody*, SPushInfo, 3, 16, &m_DefPushInfo> m_PushInfo;
  float m_Timings[4] = {};
  float m_fVisibilityFactor = 0.5f;
  std::int32_t m_SeekTick = -1;
  CRecorderFactorySimTac* m_TrackRecorder = nullptr;
  CRecorderFactoryCameras* m_CameraRecorder = nullptr;
  CRecorderFactoryCameras* m_CameraPlayer = nullptr;
  std::string m_ServerName;
  std::string m_Password;
  SMissionRecord m_MissionRecord{};
  SCraftSetup m_CraftSetup;
  SDifficultySettings m_Difficulty;
  SServerDesc m_ServerRules;
  float m_SightSettings[8] = {1000.0f, 50.0f, 0.0f, 0.0f, 1.57f, 0.0f, 0.0f, 0.0f};
  CCrtRandom m_CrtRandom;
  ContactCache* m_ContactCache = nullptr;
  std::uint8_t m_ModsFlag = 0;
  char m_UserId[37] = {};
  char m_PersonageId[128] = {};
  std::uint8_t m_AccountKey[36] = {};
  char m_PersonageNick[128] = {};
  std::string m_sLocaleName;
  char m_AccountText[36] = {};
  CParForJob<CPhysicsBody*>* m_Workers = nullptr;
  CBodyList m_UpdateLists[5];
  std::atomic<std::uint32_t> m_OwnThreadId{0};
  std::atomic<std::uint32_t> m_SimThreadId{0};
  double m_ViewMatrix[16] = {};
  double m_ViewMatrixTime = -1.0;
  CGridDB* m_GridDB = nullptr;
  std::uint8_t m_TrackTreesReset = 0;
  std::uint8_t m_OutlineFlag = 0;
  std::uint8_t m_BotPauseFlag = 0;
  float m_ViewClip[3] = {0.1f, 10000.0f, 1.0f};
  // The view matrix transposed, refreshed when the simulated time moves.
  double m_ViewTransposed[16] = {};
  double m_ViewTransposedTime = -1.0;
  CMissionLogs* m_MissionLogs = nullptr;
  std::unordered_map<std::int32_t, std::pair<float, double>> m_ControlValues;
  // Object scripts set control values from the worker threads too.
  std::mutex m_ControlValueLock;
  OpenThreads::Mutex m_WorldMutex;
  CPhysicsBody* m_LocalBodyParent = nullptr;
  CGameObject* m_LocalSeat = nullptr;
  std::uint8_t m_TimeScaleUnlocked = 0;
  SoundEngine::ISoundObject* m_InterfaceSound = nullptr;
  CQuickVector<std::int32_t> m_RemovedIdLists[2];
  CQuickVector<std::int32_t>* m_pRemovedIds = &m_RemovedIdLists[0];
  CQuickVector<std::int32_t>* m_pOtherRemovedIds = &m_RemovedIdLists[1];
  std::map<CPhysicsBody*, std::pair<std::int32_t, std::int32_t>> m_PendingAttach;
  MissionManagerSpace::MissionManager* m_MissionManager = nullptr;
  std::unique_ptr<MissionManagerSpace::MissionDesc> m_MissionDesc;
  // 1 the mission file of a track is missing, 2 a dogfight server refuses the track's mission type.
  std::int32_t m_PlaybackError = 0;
  // The chat log of the open mission, empty when none is written.
  std::string m_ChatLogPath;
  std::uint8_t m_RecordingAllowed = 1;
  std::int16_t m_RecordingCount = 0;
  std::int32_t m_LastFriendlyFireFrame = 0;
  CRoundEntries m_RoundEntries;
  // Collision pass scratch: links by pair key, and the cells visited this frame as a list and
  // as one flag per grid cell (the last for the outside list).
  std::map<std::uint64_t, CLinkList> m_LinkMap;
  std::vector<std::int32_t> m_ContactKeys;
  std::vector<bool> m_VisitedCells;
  std::list<TCSmart<IFunctor>> m_NetDelegates;
  CServerThread* m_Server = nullptr;
  std::string m_sServerStartError;
  int m_iUdpPort = 0;
  CClient* m_Client = nullptr;
  TCFunctor0<CSimulationThread, SNetBuffer*>* m_MissionNameReply = nullptr;
  TCFunctor0<CSimulationThread, SNetBuffer*>* m_MissionCrcReply = nullptr;
  SNetBuffer m_ReplyBuffer;
  CGameObjectFactory* m_Factory = nullptr;
  CExpressionMan* m_ScriptMan = nullptr;
  std::uint8_t m_ScriptBuildErrors = 0;
  std::unique_ptr<CCameraSystem> m_Cameras;
  CViewEffects* m_ViewEffects = nullptr;
  SViewState m_View;
  SViewState m_SecondView;
  SoundEngine::ISoundManager* m_SoundManager = nullptr;
  float m_fAspectFactor = 1.0f;
  CTerrainArray* m_TerrainArray = nullptr;
  CGameMission* m_Mission = nullptr;
  CBatchFactory* m_BatchFactory = nullptr;
  struct SBodyReport
  {
    std::int32_t m_iKind = 0;
    std::int32_t m_iType = 0;
    std::int32_t m_iParam1 = 0;
    std::vector<std::uint8_t> m_Data;
    std::string m_sText;
    std::string m_sChatType;
    std::int32_t m_iSender = -1;
    std::int32_t m_iBody = -1;
    SScriptEvent m_Event;
  };
  std::mutex m_BodyReportLock;
  std::vector<SBodyReport> m_BodyReports;
  std::vector<SBodyReport> m_DeliveredReports;
  CGameObject* m_GameChat = nullptr;
  std::uint8_t m_ScriptErrors = 0;
  std::atomic<std::int32_t> m_Command{SCMD_IDLE};
  std::int32_t m_NetMode = SNM_SINGLE;
  bool m_bNetSent = false; // the owners' writers ran in the last frame
  std::int32_t m_LocalCoalition = 0;
  std::uint8_t m_Params[PARAMS_SIZE] = {};
  std::atomic<std::int32_t> m_ParamSize{0};
  std::atomic<std::int32_t> m_Result{0};
  inputinterface::InputBuffer* m_PlayerInput = nullptr;
  inputinterface::InputBuffer* m_ToolInput = nullptr;
  CObjectList m_Simulated;
  CBodyList m_Bodies;
  CBodyList m_StaticArrays;
  CBodyList m_RootBodies;
  // The roots of the types the grid files, in the same order: the collision step starts its
  // cells from these, passing over the many free stores.
  CBodyList m_FiledRoots;
  // The bodies of those types, in the bodies' order: the grid refresh walks these only.
  CBodyList m_FiledBodies;
  CBodyList m_NoBodies;
  CObjectList m_Ballistics;
  // The full-object stores of the ballistics list, typed once when they join the world, so that
  // the store pass reaches each without a cast per frame.
  struct SStoreEntry
  {
    CBallistics* m_pStore = nullptr;
    // The same store when it is a cluster container, else null.
    const CClusterBallistics* m_pCluster = nullptr;
    // Its class's step is the plain projectile's: in plain flight the store pass takes it.
    bool m_bStepsAlone = false;
    // Where its bullet flies, kept by the pass that stepped it alone (null when it did not): the
    // store sweep reads it there instead of on the store.
    const TVK::CVector3D* m_pFlying = nullptr;
  };
  CQuickVector<SStoreEntry> m_Stores;
  // By slot of the bodies list, what this frame's store pass left: the body was stepped alone.
  // The walks after it read this instead of each store's own flag, so a store they leave is not
  // visited; good while the slots have not moved since (the count of moves it was made at).
  CQuickVector<std::uint8_t> m_SteppedSlots;
  std::uint32_t m_uSlotMoves = 0;
  std::uint32_t m_uSteppedSlotsAt = ~0u;
  // Bodies hung on others or let go: a store's kept flight holds while none was since the pass
  // (the count it was kept at), as only that makes a free store's bullet not where it flies.
  std::uint32_t m_uAttachChanges = 0;
  std::uint32_t m_uFlyingAt = ~0u;
  // Bodies of the few types a frame looks for, in the order of the bodies list, so that finding
  // them needs no walk over every body.
  CBodyList m_CameraOperators;
  CBodyList m_Debris;
  CObjectList m_Explosions;
  CObjectList m_Wires;
  bool m_ListHoles = false;
  // An object was marked for removal since the last removal pass (bodies stepped on the workers
  // mark theirs too); and the listed objects of another world, whose marks this one is not told.
  std::atomic<bool> m_bRemovalMarks{true};
  int m_iForeignObjects = 0;
  // Removal walks under way: a compaction would move the entries not yet visited behind them.
  int m_iRemovalWalks = 0;
  bool m_RootsStale = false;
  // Links registered: without any, no root listens to one.
  int m_iLinks = 0;
  CGidIndex m_GlobalIds;
  // Registered objects per net index of their GID (NET_MAX_INDEX entries).
  std::vector<std::int32_t> m_ObjectsPerIndex = std::vector<std::int32_t>(NET_MAX_INDEX, 0);
  std::int32_t m_iMaxClientObjects = DEFAULT_MAX_CLIENT_OBJECTS;
  std::uint64_t m_uRefusedReplicas = 0;
  CLineThrottle m_PeerFaults;
  std::int32_t m_iCappedIndex = -1; // the client last reported over its cap
  std::set<std::uint32_t> m_SingletonTypes;
  std::uint8_t m_Dedicated;
  std::int32_t m_FrameCount = 0;
  double m_SimTime = 0.0;
  double m_FrameClockStart = 0.0;
  double m_FrameClockNow = 0.0;
  double m_SoundClockStart = 0.0;
  double m_StepLength = -1.0;
  std::int32_t m_FramesSinceStart = 0;
  std::int32_t m_LastSoundTick = 0;
  std::int16_t m_PauseCounter = 0;
  std::uint8_t m_DebugMode = 0;
  void* m_SoundHandle;
  SConnectRecord m_ConnectRecord{};
  std::uint8_t m_FastTimeAllowed;
  float m_MaxSpeed = 16.0f;
  float m_MinSpeed = 0.03125f;
  // World frame.
  struct SFrameRecord
  {
    std::int32_t m_Counters[9] = {};
  };
  CFrameStats m_FrameStats;
  COverloadWatch m_Overload;
  SFrameRecord m_FrameRecords[2];
  SFrameRecord* m_pFrameRecord = &m_FrameRecords[0];
  SFrameRecord* m_pOtherFrameRecord = &m_FrameRecords[1];
  CBodyList m_RootScratch;
  // Roots propagated ahead of their place in the post-step walk.
  CBodyList m_EarlyRoots;
  double m_PreviousViewPosition[3] = {};
  std::int32_t m_LastViewKind = 0;
  std::int32_t m_LastViewObject = -1;
  float m_fSoundStepAverage = 0.0f;
  double m_FrameStart = 0.0;
  double m_LastFrameEnd = 0.0;
  std::int32_t m_StepChanges = 0;
  std::uint8_t m_PauseAllowed = 1;
  std::uint8_t m_ToolKeysEnabled = 0;
  const SCharControl* m_ToolKeys[TK_COUNT] = {};
  // Set by the thread body once its loop is about to run.
  std::atomic<bool> m_bLoopStarted{false};
  bool m_bStarted = false;
};
} // namespace SimulationSystem
