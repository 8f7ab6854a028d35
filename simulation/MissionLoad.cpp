// Commands 1 and 2: a mission's world is built from its file and torn down again.
#include "simulation/SimulationThread.h"

#include "interfaces/registry/CommonRecord.h"
#include "cameras/CameraSystem.h"
#include "collision/AnimationLibrary.h"
#include "collision/blocksarray/BlocksArray.h"
#include "interfaces/common/CRC.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/FlightModel.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/sound/SoundManager.h"
#include "mission/GameChat.h"
#include "mission/GameMission.h"
#include "objects/GameObjectFactory.h"
#include "objects/ObjectAttr.h"
#include "recording/tracks/RecorderFactory.h"
#include "simulation/CameraInputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace SimulationSystem
{
namespace
{
constexpr const char* FACTORY_ROOT = "LuaScripts/WorldObjects/";
constexpr const char* GAME_CHAT_PATH = "LuaScripts/WorldObjects/GameChat.txt";
constexpr const char* BATCH_FACTORY_PATH = "LuaScripts/WorldObjects/BatchFactory.txt";
constexpr const char* CAMERA_OPERATOR_PATH = "LuaScripts/WorldObjects/RobotCameraOperator.txt";
constexpr float DEGREES_TO_RADIANS = 0.017453293f;

// Modes 2 and 3 both replay a track; mode 3 also records a new camera track, see openPlayback.
bool isPlayback(const SMissionRecord& record)
{
  return record.m_iMode == 2 || record.m_iMode == 3;
}

// Accepts a name only if it cannot leave the folder it is joined to: "a.txt" passes, while "..",
// "../a" and "c:a" do not.
bool isPlainFileName(const std::string& name)
{
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// Creates every missing folder of path.
void makeFolders(const std::string& path)
{
  // The search starts at 1 so that the leading slash of an absolute path is not taken for an empty
  // folder name. For "a/b/c" it makes "a", "a/b" and, when no slash is left, the whole path. For a
  // folder that already exists mkdir just fails and the walk goes on.
  for (std::size_t at = path.find('/', 1); ; at = path.find('/', at + 1))
  {
    ::mkdir(path.substr(0, at).c_str(), 0755);
    if (at == std::string::npos)
      break;
  }
}
} // namespace

std::string CSimulationThread::collisionPathOf(const std::string& modelFile)
{
  return CBlocksArray::collisionFileOf(modelFile);
}

// Builds folder, mission name without path and extension, time stamp and ".chatlog". Folder
// "logs\srv" and mission "Missions\raid.a.txt" give "logs/srv/raid.a", then the stamp in brackets
// and the ending. An empty folder stays empty, which makes the path relative.
std::string CSimulationThread::makeChatLogPath(const std::string& folder, const char* missionPath, const std::tm& local)
{
  std::string path = folder;
  for (char& c : path)
    if (c == '\\')
      c = '/';
  if (!path.empty() && path.back() != '/')
    path += '/';
  std::string name = missionPath ? missionPath : "";
  for (char& c : name)
    if (c == '\\')
      c = '/';
  if (const std::size_t slash = name.rfind('/'); slash != std::string::npos)
    name.erase(0, slash + 1);
  // The folders are cut off before the dot is looked for, so a dot in a folder name does no harm:
  // "v1.2/raid" gives "raid". Only the last extension goes.
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos)
    name.erase(dot);
  char stamp[64];
  // The tm structure counts years from 1900 and months from 0, hence the two corrections.
  std::snprintf(stamp, sizeof(stamp), "(%d-%02d-%02d_%02d-%02d-%02d)", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return path + name + stamp + ".chatlog";
}

// Returns colour 1 or 2, or 0 for a viewer without a coalition or an unknown mode. Mode 0 shows
// the viewer's own side as 2 and others as 1, and mode 1 swaps them. In mode 2 the colours of
// coalitions 1 and 2 are the same for both sides: an object of coalition 2 is 2 for viewer 1 and
// for viewer 2.
std::int32_t CSimulationThread::getForcesColor(std::int32_t objectCoalition, std::int32_t viewerCoalition) const
{
  if (viewerCoalition == 0)
    return 0;
  CCommonRecord<int> mode("interface\\forces_color_mode", 0);
  switch (mode.get())
  {
  case 0:
    return objectCoalition == viewerCoalition ? 2 : 1;
  case 1:
    return objectCoalition == viewerCoalition ? 1 : 2;
  case 2:
    if (viewerCoalition == 1)
      return objectCoalition == viewerCoalition ? 1 : 2;
    if (viewerCoalition == 2)
      return objectCoalition == viewerCoalition ? 2 : 1;
    return 0;
  default:
    return 0;
  }
}

bool CSimulationThread::isTrackRecording() const
{
  return m_TrackRecorder && m_TrackRecorder->isOpen();
}

// Command 1. The parameters are checked and the mission file opened before any world state is
// created, so a failed load has only its tracks to close. After that the order is fixed by use:
// landscape and atmosphere, then the factory, then scripts and objects, then cameras. The outcome
// is reported through finishCommand, 1 for success and 0 for failure.
void CSimulationThread::initMission()
{
  // Every load request starts the frame count and statistics again, at the real-time step.
  resetFrameStatistics();
  CCommonRecord<int> resetConfigs("system\\reset_configs", 0);
  if (resetConfigs.get() != 0)
    Collision::CAnimationLibrary::instance().clear();
  playInterfaceSound(-1, -1.0f);
  m_RecordingAllowed = 1;
  m_MissionManager = nullptr;
  m_LastFriendlyFireFrame = 0;
  // No seek is under way: -1 lies below any valid tick, so seekTrack will accept a request.
  m_SeekTick = -1;
  m_RemovedIdLists[0].clear();
  m_RemovedIdLists[1].clear();
  m_RecordingCount = 0;
  m_PlaybackError = 0;

  SMissionRecord record{};
  // The acquire load comes before the copy, so parameter bytes written ahead of a release store of
  // the size are visible to it. Any other size leaves the record zeroed and the load fails.
  const bool sized = m_ParamSize.load(std::memory_order_acquire) == int(sizeof(SMissionRecord));
  if (sized)
    std::memcpy(&record, m_Params, sizeof(record));
  // The path arrived as raw bytes, so its end is forced before it is used as a string.
  record.m_sMissionPath[sizeof(record.m_sMissionPath) - 1] = 0;
  const bool playback = sized && isPlayback(record);
  // For a playback the caller's mission path does not count: openPlayback writes it from the
  // track's header. Otherwise an empty path fails the load.
  if (!sized || (playback ? !openPlayback(record) : record.m_sMissionPath[0] == 0))
  {
    clearSizeAndResult();
    finishCommand(0);
    return;
  }
  // Stored only now, because openPlayback may have changed the mission path in the local copy.
  m_MissionRecord = record;
  // A track plays under its own difficulty, which it sets as it plays.
  if (playback)
    m_Difficulty = SDifficultySettings{};
  auto manager = std::make_unique<MissionManagerSpace::MissionManager>(true);
  bool opened = manager->openMission(m_MissionRecord.m_sMissionPath);
  // Error 1 is kept for a playback whose mission file does not exist; a file that is there but
  // cannot be opened leaves the error at 0.
  if (!opened && playback && !std::filesystem::exists(m_MissionRecord.m_sMissionPath))
    m_PlaybackError = 1;
  if (opened)
  {
    m_MissionRecord.m_uMissionCrc = CCRC::CalcFileCRC(m_MissionRecord.m_sMissionPath);
    const int type = manager->getMission()->getMissionType();
    // A dogfight needs a mission of type 1, 2 or 4. Any other type counts as not opened and takes
    // the failure path below.
    if (m_MissionRecord.m_uDogfight && type != 1 && type != 2 && type != 4)
    {
      m_PlaybackError = 2;
      opened = false;
    }
  }
  if (!opened)
  {
    // openPlayback may already have opened the tracks, so they are closed again.
    closeTracks();
    m_MissionRecord.m_uMissionCrc = 0;
    clearSizeAndResult();
    finishCommand(0);
    return;
  }
  // From here the thread owns the manager through a raw pointer, which closeMission deletes. Until
  // now the unique_ptr freed it on failure.
  m_MissionManager = manager.release();

  TVK::CEarth_DBLandscapeFacade::createInstance()->setMissionManager(m_MissionManager);
  TVK::CAtmosphere::createInstance();
  // The flight model's draws follow the mission's seed, so a mission replays them.
  TVK::CRandomizer::createInstance()->seed(m_MissionManager->getMission()->getSeed());
  TVK::CAeroplane::loadPlaneTypes(TVK::CAeroplane::PLANE_TYPES_FILE);
  applyMissionWeather(m_MissionManager->getMission()->getAtmosphereProperties());
  m_MissionDesc = std::make_unique<MissionManagerSpace::MissionDesc>();
  m_MissionManager->getMissionDescription(m_MissionRecord.m_sMissionPath, *m_MissionDesc);

  m_Factory = new CGameObjectFactory(this, FACTORY_ROOT);
  if (MissionManagerSpace::MissionScenarioProcessor* processor = m_MissionManager->getMSP())
    processor->setIdResolver(this);
  loadCollisionAnimations();
  loadScripts();
  m_NetMode = m_MissionRecord.m_iNetMode;

  // In other net modes the mission, chat and batch factory objects are not created here.
  if (m_NetMode == SNM_SINGLE || m_NetMode == SNM_SERVER)
  {
    SObjectAttr attr;
    const char* missionPath = m_MissionRecord.m_uDogfight ? DOGFIGHT_MISSION_PATH : GAME_MISSION_PATH;
    // A played-back track brings its own mission object and bodies.
    if (!playback)
    {
      if (auto* mission = dynamic_cast<CGameMission*>(createObject(missionPath, 0, &attr)))
        mission->attachMissionManager(m_MissionManager);
      createObject(GAME_CHAT_PATH, 0, &attr);
    }
    CCommonRecord<int> chatLog("system\\chatlog", 0);
    // A server that plays back a track has not created a chat object above, so its presence is
    // tested as well as the setting.
    if (m_NetMode == SNM_SERVER && getChatObject() && chatLog.get() != 0)
    {
      CCommonRecord<std::string> folder("system\\chatlog_folder", "ChatLogs");
      makeFolders(folder.get());
      std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      m_ChatLogPath = makeChatLogPath(folder.get(), m_MissionRecord.m_sMissionPath, local);
      getChatObject()->openChatLog(m_ChatLogPath.c_str());
    }
    m_BatchFactory = nullptr;
    createObject(BATCH_FACTORY_PATH, 0, &attr);
  }
  SObjectAttr cameraAttr;
  createObject(CAMERA_OPERATOR_PATH, 0, &cameraAttr);
  resyncWorldLists();

  if (!m_Cameras)
    m_Cameras = std::make_unique<CCameraSystem>(this);
  // Bit 0 comes from difficulty switch 8 and bit 1 from the record's camera options; both set give
  // 3.
  const std::uint32_t cameraFlags = (m_Difficulty.m_Switches[8] ? 1u : 0u) | (m_MissionRecord.m_uCameraOptions ? 2u : 0u);
  m_Cameras->init(cameraFlags, m_TrackRecorder && m_TrackRecorder->isReading());
  m_Cameras->setAspectRatio(m_fAspectFactor);

  // Clock, statistics and simulation time start after the world is built, so the first frame does
  // not begin from values set before the load.
  resetFrameClock();
  resetFrameStatistics();
  m_SimTime = 0.0;
  m_PauseCounter = 0;
  m_PauseAllowed = 1;
  registerCameraControls(m_PlayerInput);
  clearSizeAndResult();
  finishCommand(1);
}

// Opens the track for reading and finds the mission file in its companion folder. On success
// record holds the full mission path; on failure the track recorder is not left open.
bool CSimulationThread::openPlayback(SMissionRecord& record)
{
  record.m_sTrackPath[sizeof(record.m_sTrackPath) - 1] = 0;
  if (!m_TrackRecorder || !m_TrackRecorder->open(record.m_sTrackPath, true))
    return false;
  const std::string folder = trackFolderOf(record.m_sTrackPath);
  const SSimTrackHeader& header = m_TrackRecorder->getSimHeader();
  // A name that fills the whole header field has no NUL, so its length is bounded by the field.
  const std::string name(header.m_sMissionName, strnlen(header.m_sMissionName, sizeof(header.m_sMissionName)));
  const std::string mission = folder + "/" + name;
  // The header names a file of the companion folder: a name that leads elsewhere is refused.
  if (!isPlainFileName(name) || mission.size() >= sizeof(record.m_sMissionPath))
  {
    m_TrackRecorder->close();
    return false;
  }
  std::strcpy(record.m_sMissionPath, mission.c_str());
  // Without a camera track the playback runs without a replayed camera.
  if (m_CameraPlayer)
    m_CameraPlayer->open((folder + "/camera.tc").c_str(), true);
  // The new camera track goes to a file of its own, because camera.tc may be read at the same
  // time.
  if (record.m_iMode == 3 && m_CameraRecorder)
    m_CameraRecorder->open((folder + "/camera.tmp").c_str(), false);
  return true;
}

// Command 2. The order follows dependence: the scenario stops before its objects go, the log
// closes while the mission object exists, and the objects are removed before the manager and
// factory they came from. Without a loaded mission only the sound values, the time step and the
// command's result are set.
void CSimulationThread::closeMission()
{
  if (m_MissionManager)
  {
    if (MissionManagerSpace::MissionScenarioProcessor* processor = m_MissionManager->getMSP())
      processor->stopProcess();
    if (m_Mission)
      m_Mission->closeLog();
    closeTracks();
    removeAllObjects();
    dropBodyReports();
    m_MissionManager->clearMission();
    delete m_MissionManager;
    m_MissionManager = nullptr;
    if (m_Cameras)
      m_Cameras->shutdown();
    m_Cameras.reset();
    delete m_Factory;
    m_Factory = nullptr;
    closeMissionScripts();
    unregisterCameraControls(m_PlayerInput);
    // Back to the defaults. Mode 1 is not a playback mode, so nothing of the last track lingers
    // for the next load.
    m_MissionRecord = SMissionRecord{};
    std::strcpy(m_MissionRecord.m_sTrackPath, "track.trk");
    m_MissionRecord.m_iMode = 1;
    m_MissionRecord.m_iTrackSizeLimit = 500;
    m_ChatLogPath.clear();
    m_MissionDesc.reset();
    TVK::CEarth_DBLandscapeFacade::closeInstance();
    TVK::CAtmosphere::closeInstance();
    TVK::CRandomizer::closeInstance();
    TVK::closeMissionState();
  }
  if (m_SoundManager)
    m_SoundManager->setBankValues("allsounds/all_no_pilot", 1.0f, 1.0f);
  setTimeStep(STEP_LENGTH, true);
  clearSizeAndResult();
  finishCommand(0);
}

// Only models of kinds 1, 5, 7 and 9 are loaded ahead.
void CSimulationThread::loadCollisionAnimations()
{
  if (!m_MissionManager)
    return;
  for (int i = 0; i < m_MissionManager->getModelCount(); ++i)
  {
    const MissionManagerSpace::SModelDesc* model = m_MissionManager->getModelByIndex(i);
    if (model && (model->m_iKind == 1 || model->m_iKind == 5 || model->m_iKind == 7 || model->m_iKind == 9))
      loadCollisionTemplate(collisionPathOf(model->m_sFile), model->m_iKind);
  }
}

void CSimulationThread::loadCollisionTemplate(const std::string& path, int kind)
{
  // Loaded now, with the nodes the arrays of that kind use, rather than at a block's first gathering.
  Collision::CAnimationLibrary::instance().getTemplate(getOutliner(), path, CBlocksArray::prototypeForKind(kind));
}

// Only the sign of n counts. A positive n passes any volume from 0 up to variable 409; n of 0 sets
// variable 410, but only from 0 to 1, so 1.5 is ignored there. A negative n or volume changes
// nothing.
void CSimulationThread::playInterfaceSound(std::int32_t n, float volume)
{
  // The dedicated server makes no interface sound object: there is nothing to play or stop.
  if (!m_InterfaceSound)
    return;
  if (n > 0 && volume >= 0.0f)
    m_InterfaceSound->setLVar(409, volume);
  else if (n == 0 && volume >= 0.0f && volume <= 1.0f)
    m_InterfaceSound->setLVar(410, volume);
}

// Carries the mission's weather over to the atmosphere and finds the top of the wind on the way:
// the greatest height among the layers the atmosphere accepted. Without layers the top is 0.
void CSimulationThread::applyMissionWeather(const MissionManagerSpace::SAtmosphereProperties& properties)
{
  TVK::CAtmosphere* atmosphere = TVK::CAtmosphere::instance();
  if (!atmosphere)
    return;
  float top = 0.0f;
  for (const auto& layer : properties.m_Wind)
  {
    const float direction = float(layer.m_dDirection) * DEGREES_TO_RADIANS;
    // Altitude 0 stands for the ground wind, whose height the atmosphere itself supplies. A
    // negative return means a refused layer, which must not raise the top: with layers at 1000 and
    // 3000 and the second refused, the layers aloft give 1000.
    if (layer.m_dAltitude != 0.0)
    {
      if (atmosphere->setWindLayer(float(layer.m_dAltitude), direction, float(layer.m_dSpeed)) >= 0)
        top = std::max(top, float(layer.m_dAltitude));
    }
    else if (atmosphere->setGroundWind(direction, float(layer.m_dSpeed)) >= 0)
      top = std::max(top, atmosphere->getGroundLayerHeight());
  }
  atmosphere->setTemperature(properties.m_fTemperature);
  atmosphere->setPressure(properties.m_fPressure);
  atmosphere->setTurbulence(properties.m_fTurbulence);
  atmosphere->setPrecipitation(properties.m_iWeatherKind, properties.m_fRain);
  atmosphere->setCloudLevel(properties.m_fCloudLevel);
  // The array takes its size from SWITCH_COUNT: if that grows, the added switches are off until a
  // value is given here.
  const bool switches[TVK::CAtmosphere::SWITCH_COUNT] = {true, true, false, true, true};
  for (int i = 0; i < TVK::CAtmosphere::SWITCH_COUNT; ++i)
    atmosphere->setSwitch(i, switches[i]);
  atmosphere->setWindTop(top);
}
} // namespace SimulationSystem
