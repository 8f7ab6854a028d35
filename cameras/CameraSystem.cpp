/*
 * Sets up and tears down the camera set and answers lookups in it. init() registers the input
 * controls, builds the command table, then the cameras and the switchers that show them, loads the
 * fixed camera points, gives cameras their first targets and picks the one seen first. Commands,
 * cameras and switchers are joined by number: a command leads to its descriptor and to its owning
 * switcher, which holds its camera. The camera and switcher maps own raw pointers that shutdown()
 * deletes.
 */
#include "cameras/CameraSystem.h"

#include "cameras/CameraPlaceholders.h"
#include "cameras/CameraSwitcher.h"
#include "cameras/CameraWorld.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/common/PackageManager.h"
#include "interfaces/input/InputBuffer.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/registry/CommonRecord.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectAttr.h"
#include "objects/PhysicsBody.h"

#include <algorithm>
#include <cctype>
#include <cmath>

using namespace SimulationSystem;

namespace
{
constexpr const char* CURVE_FOLDER = "LuaScripts/PCCurves/";
constexpr const char* FIXED_CAMERA_FOLDER = "luaScripts/fixcameras/";
constexpr double DEG_TO_RAD = 0.017453292519943295;
constexpr double PI = 3.141592653589793;
// tan 36 degrees.
constexpr double ASPECT_TO_TAN = 0.72654253;
// 150 degrees, reached at an aspect ratio of about 5.1.
constexpr double MAX_ASPECT_FOV = 2.6179938;
constexpr float FIXED_CAMERA_FOV_DEG = 90.0f;
// The two commands that exist only when the free camera is permitted; they match FREE_BUTTONS
// below.
constexpr int FREE_COMMAND = 30;
constexpr int FREE_SLOW_COMMAND = 42;

// m_iAxis is the key under which the axis is stored in m_axisControls and m_axisValues, and
// m_iKind is the control kind given to regControl. The curve is a file name under CURVE_FOLDER, or
// null for none.
struct SAxisEntry
{
  int m_iAxis;
  const char* m_pName;
  int m_iKind;
  const char* m_pCurve;
};

// In registration order.
constexpr SAxisEntry AXES[] = {
  {11, "CAM_TURRET_PITCH", 8, "CAM_TURRET_PITCH.cfg"},
  {12, "CAM_TURRET_YAW", 8, "CAM_TURRET_YAW.cfg"},
  {0, "CAM_ROTATE_PITCH", 4, "CAM_ROTATE_PITCH.cfg"},
  {1, "CAM_ROTATE_YAW", 4, "CAM_ROTATE_YAW.cfg"},
  {13, "CAM_ROTATE_HF_PITCH", 1, "HEAD_AXIS_PITCH.cfg"},
  {14, "CAM_ROTATE_HF_YAW", 1, "HEAD_AXIS_YAW.cfg"},
  {16, "CAM_ROTATE_GOPRO_YAW", 9, "CAM_ROTATE_GOPRO_YAW.cfg"},
  {15, "CAM_ROTATE_HF_ROLL", 1, nullptr},
  {3, "CAM_TRANS_FB", 4, "CAM_TRANS_FB.cfg"},
  {4, "CAM_TRANS_LR", 4, "CAM_TRANS_LR.cfg"},
  {5, "CAM_TRANS_UD", 4, "CAM_TRANS_UD.cfg"},
  {6, "CAM_ZOOM", 1, "DEFAULT_AXIS.cfg"},
  {8, "CAM_ROTATE_EXT_PITCH", 4, "CAM_ROTATE_EXT_PITCH.cfg"},
  {7, "CAM_ROTATE_EXT_YAW", 4, "CAM_ROTATE_EXT_YAW.cfg"},
  {10, "CAM_ROTATE_EXTPOI_PITCH", 4, "CAM_ROTATE_EXTPOI_PITCH.cfg"},
  {9, "CAM_ROTATE_EXTPOI_YAW", 4, "CAM_ROTATE_EXTPOI_YAW.cfg"},
};

// A switch command's button (null for none) and descriptor; a camera type of 0 has none.
struct SCommandEntry
{
  int m_iCommand;
  const char* m_pControl;
  SCameraCommand m_Descriptor;
};

// An empty descriptor leaves a command with a button but no camera to switch to, so findCommand
// returns null for it; command 17 is the reverse, a descriptor without a button. The names must
// match those in the button lists, since fillCommands finds a button only if it was registered.
constexpr SCommandEntry COMMANDS[] = {
  {0, "CAM_SWITCH_COCKPITVIEW_SELF", {1, 9, 0, -1, -1}},
  {1, "CAM_SWITCH_EXT_FREE_SELF", {2, 1, 0, -1, -1}},
  {2, "CAM_SWITCH_EXT_FREE_ALLIED", {2, 1, 0, 0, -1}},
  {3, "CAM_SWITCH_EXT_FREE_ENEMY", {2, 1, 0, 1, -1}},
  {4, "CAM_SWITCH_EXT_FREE_LAND_ALL", {2, 4, 0, -2, -1}},
  {5, "CAM_SWITCH_EXT_FREE_LAND_ALLIED", {2, 4, 0, 0, -1}},
  {6, "CAM_SWITCH_EXT_FREE_LAND_ENEMY", {2, 4, 0, 1, -1}},
  {7, "CAM_SWITCH_EXT_FREE_BOMB_ALL", {2, 20, 0, -2, -1}},
  {8, "CAM_SWITCH_EXT_FREE_BOMB_ALLIED", {2, 20, 0, 0, -1}},
  {9, "CAM_SWITCH_EXT_FREE_BOMB_ENEMY", {2, 20, 0, 1, -1}},
  {10, "CAM_SWITCH_SIGHT_TARGET", {}},
  {16, "CAM_SWITCH_FLYBY_TARGET", {}},
  {17, nullptr, {4, 1, 0, -1, -1}},
  {22, "CAM_SWITCH_EXT_CHASE_ENEMY_AIR", {5, 1, 1, -1, 1}},
  {23, "CAM_SWITCH_EXT_CHASE_ENEMY_AIR_DANGER", {}},
  {24, "CAM_SWITCH_EXT_CHASE_ALLIED_AIR", {5, 1, 1, -1, 0}},
  {25, "CAM_SWITCH_EXT_CHASE_ENEMY_LAND", {5, 1, 4, -1, 1}},
  {26, "CAM_SWITCH_EXT_CHASE_ALLIED_LAND", {5, 1, 4, -1, 0}},
  {30, "CAM_SWITCH_FREE", {6, 0, 0, 0, -1}},
  {31, "CAM_SWITCH_DEFAULT_OPPOSITE", {}},
  {32, "CAM_SWITCH_DEFAULT_ORDER", {}},
  {33, "CAM_EXT_FREE_RESET", {}},
  {34, "CAM_EXT_FREEPOI_MODE", {}},
  {35, "CAM_EXT_FREEPOI_RESET", {}},
  {37, "CAM_SWITCH_TRACK", {}},
  {38, "CAM_SWITCH_BOMBAIM", {}},
  {39, "CAM_SWITCH_BOMBAIM_VIZIR", {}},
  {40, "CAM_SWITCH_BOMBAIM_AIM", {}},
  {41, "CAM_SWITCH_HEAD_FREE", {13, 9, 0, -1, -1}},
  {42, "CAM_FREE_SLOW_MODE", {}},
  {43, "CAM_SWITCH_TURRET", {14, 32, 0, -1, -1}},
  {44, "CAM_SWITCH_MC_FAR", {16, 44, 0, -1, -1}},
  {45, "CAM_SWITCH_MC_CLOSE", {16, 45, 0, -1, -1}},
  {46, "CAM_SWITCH_GOPRO", {17, 0, 0, 0, -1}},
  {47, "CAM_SWITCH_VISOR", {18, 51, 0, -1, -1}},
};

// Buttons in registration order; the two free-camera ones come between the groups.
constexpr const char* BUTTONS_BEFORE_FREE[] = {
  "CAM_SWITCH_EXT_FREE_SELF", "CAM_SWITCH_EXT_FREE_ALLIED", "CAM_SWITCH_EXT_FREE_ENEMY",
  "CAM_SWITCH_EXT_FREE_LAND_ALL", "CAM_SWITCH_EXT_FREE_LAND_ALLIED", "CAM_SWITCH_EXT_FREE_LAND_ENEMY",
  "CAM_SWITCH_EXT_FREE_BOMB_ALL", "CAM_SWITCH_EXT_FREE_BOMB_ALLIED", "CAM_SWITCH_EXT_FREE_BOMB_ENEMY",
  "CAM_SWITCH_SIGHT_TARGET", "CAM_SWITCH_FLYBY_TARGET", "CAM_SWITCH_TRACK", "CAM_SWITCH_BOMBAIM",
  "CAM_SWITCH_BOMBAIM_VIZIR", "CAM_SWITCH_BOMBAIM_AIM", "CAM_SWITCH_HEAD_FREE", "CAM_SWITCH_EXT_CHASE_ALLIED_AIR",
  "CAM_SWITCH_EXT_CHASE_ENEMY_AIR", "CAM_SWITCH_EXT_CHASE_ENEMY_AIR_DANGER", "CAM_SWITCH_EXT_CHASE_ALLIED_LAND",
  "CAM_SWITCH_EXT_CHASE_ENEMY_LAND"};
// Registered only when the free camera is permitted; otherwise the names are unknown to the input
// buffer.
constexpr const char* FREE_BUTTONS[] = {"CAM_SWITCH_FREE", "CAM_FREE_SLOW_MODE"};
// This group also holds buttons that are no switch commands, such as CAM_RESET and the BC_HEAD_FOV
// ones, which registerControls keeps in members of their own.
constexpr const char* BUTTONS_AFTER_FREE[] = {
  "CAM_SWITCH_COCKPITVIEW_SELF", "CAM_SWITCH_DEFAULT_OPPOSITE", "CAM_SWITCH_DEFAULT_ORDER", "CAM_RESET",
  "BC_HEAD_FOV0", "BC_HEAD_FOV1", "BC_HEAD_FOV2", "BC_HEAD_FOV3", "BC_HEAD_FOV4", "CAM_SWITCH_SNAP",
  "CAM_EXT_FREE_RESET", "CAM_EXT_FREEPOI_MODE", "CAM_EXT_FREEPOI_RESET", "CAM_SWITCH_FLYBY", "CAM_SWITCH_TURRET",
  "CAM_SWITCH_VISOR", "CAM_SWITCH_GOPRO", "CAM_SWITCH_MC_FAR", "CAM_SWITCH_MC_CLOSE"};

bool isFreeCommand(int command)
{
  return command == FREE_COMMAND || command == FREE_SLOW_COMMAND;
}

// Null when the name was not registered. The cast is unchecked, so the name must be that of a
// button, whose value is a char; an axis holds a double.
inputinterface::ControlValue<char>* buttonOf(inputinterface::InputBuffer& input, const char* name)
{
  inputinterface::IControl* control = input.findControl(name);
  return control ? static_cast<inputinterface::ControlValue<char>*>(control->getValue()) : nullptr;
}

std::string fixedCameraKey(const char* object)
{
  // Lower case with forward slashes, so that spellings of one path meet in one key: "Maps\Tower"
  // becomes "maps/tower". A null name counts as empty.
  std::string key = object ? object : "";
  for (char& c : key)
    c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// Rpitch x Ryaw x Rroll: pitch about z, yaw about y, roll about x.
void fixedCameraOrientation(double pitch, double yaw, double roll, double out[16])
{
  // With row vectors the leftmost factor acts first: roll is innermost, then yaw, then pitch in
  // the fixed axes.
  const double p[3][3] = {{std::cos(pitch), std::sin(pitch), 0}, {-std::sin(pitch), std::cos(pitch), 0}, {0, 0, 1}};
  const double y[3][3] = {{std::cos(yaw), 0, std::sin(yaw)}, {0, 1, 0}, {-std::sin(yaw), 0, std::cos(yaw)}};
  const double r[3][3] = {{1, 0, 0}, {0, std::cos(roll), -std::sin(roll)}, {0, std::sin(roll), std::cos(roll)}};
  double py[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      py[i][j] = p[i][0] * y[0][j] + p[i][1] * y[1][j] + p[i][2] * y[2][j];
  // Indices 0, 5, 10 and 15 are the diagonal. Starting from the identity leaves the translation
  // row at zero, as the product below fills only the 3 x 3 part; the position is kept apart in the
  // point.
  for (int i = 0; i < 16; ++i)
    out[i] = i % 5 == 0 ? 1.0 : 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out[i * 4 + j] = py[i][0] * r[0][j] + py[i][1] * r[1][j] + py[i][2] * r[2][j];
}

SFixedCameraPoint readFixedPoint(const CFGREADER& block)
{
  SFixedCameraPoint point{};
  float position[3] = {};
  block.GetVarFloatVector("pos", position, 3);
  for (int i = 0; i < 3; ++i)
    point.m_Position[i] = position[i];
  // The file gives angles in degrees and may leave each out, in which case it counts as 0.
  fixedCameraOrientation(block.GetVarFloat("pitch", 0.0f) * DEG_TO_RAD, block.GetVarFloat("yaw", 0.0f) * DEG_TO_RAD,
                         block.GetVarFloat("roll", 0.0f) * DEG_TO_RAD, point.m_Matrix);
  // Also degrees in the file; without the key it is 90, stored as about 1.571.
  point.m_fFov = float(block.GetVarFloat("fov", FIXED_CAMERA_FOV_DEG) * DEG_TO_RAD);
  return point;
}
} // namespace

// Only keeps the world and opens the setting; there are no cameras until init() has run.
CCameraSystem::CCameraSystem(ICameraWorld* world)
  : m_pSim(world), m_cinematic(std::make_unique<CCommonRecord<int>>("camera\\cinematic", 1))
{
}

// shutdown also frees what a set-up that never became ready made.
CCameraSystem::~CCameraSystem()
{
  shutdown();
}

// The order of the steps matters: buttons can be found only once registered, switchers look their
// cameras up when made, and the initial targets need both cameras and commands. Run shutdown()
// before calling it again, as the maps hold owning raw pointers that a second run would overwrite.
bool CCameraSystem::init(std::uint32_t permissions, bool playback)
{
  m_bUnrestricted = (permissions & PERMIT_UNRESTRICTED) != 0;
  // This bit works the other way round from the one above: set, it takes the free camera away.
  const bool freeCamera = (permissions & PERMIT_NO_FREE_CAMERA) == 0;
  CCommonRecord<int> shake("camera\\shake", 1);
  // Read once, so a changed setting counts from the next init(). The cinematic setting, by
  // contrast, is asked anew at each use.
  m_fShake = float(shake.get());
  m_cockpitState = 0;
  m_pLandscape = m_pSim ? m_pSim->getLandscape() : nullptr;
  m_pInput = std::make_unique<inputinterface::InputBuffer>();
  registerControls(freeCamera);
  fillCommands(freeCamera);
  createCameras();
  createSwitchers();
  loadFixedCameras();
  // Gives each axis an entry at rest in the map whose address the cameras were handed.
  for (const SAxisEntry& axis : AXES)
    m_axisValues[axis.m_iAxis] = 0.0;
  assignInitialTargets();
  chooseFirstCamera(playback);
  m_bReady = true;
  return true;
}

void CCameraSystem::registerControls(bool freeCamera)
{
  inputinterface::InputBuffer& input = *m_pInput;
  for (const SAxisEntry& axis : AXES)
  {
    // An axis without a curve passes an empty string, not a null pointer.
    const std::string curve = axis.m_pCurve ? std::string(CURVE_FOLDER) + axis.m_pCurve : std::string();
    // The stored pointer belongs to the input buffer and must go when the buffer does. An axis
    // that could not be registered gets no entry, so lookups must allow for its absence.
    if (inputinterface::IControl* control = input.regControl(axis.m_iKind, axis.m_pName, curve.c_str()))
      m_axisControls[axis.m_iAxis] = static_cast<inputinterface::ControlValue<double>*>(control->getValue());
  }
  for (const char* name : BUTTONS_BEFORE_FREE)
    input.regControl(inputinterface::ICK_BUTTON, name, nullptr);
  if (freeCamera)
    for (const char* name : FREE_BUTTONS)
      input.regControl(inputinterface::ICK_BUTTON, name, nullptr);
  for (const char* name : BUTTONS_AFTER_FREE)
    input.regControl(inputinterface::ICK_BUTTON, name, nullptr);
  // Looked up only now, because findControl knows nothing of a button before its registration
  // above.
  m_pResetButton = buttonOf(input, "CAM_RESET");
  m_pSnapButton = buttonOf(input, "CAM_SWITCH_SNAP");
  // Builds the names BC_HEAD_FOV0 to BC_HEAD_FOV4, which must all stand in BUTTONS_AFTER_FREE.
  for (int i = 0; i < 5; ++i)
    m_pFovButtons[i] = buttonOf(input, ("BC_HEAD_FOV" + std::to_string(i)).c_str());
}

void CCameraSystem::fillCommands(bool freeCamera)
{
  for (const SCommandEntry& entry : COMMANDS)
  {
    // Skips button and descriptor alike, so without permission command 30 is unknown to
    // findCommand as well and cannot be reached by another route.
    if (isFreeCommand(entry.m_iCommand) && !freeCamera)
      continue;
    if (entry.m_pControl)
      if (inputinterface::ControlValue<char>* button = buttonOf(*m_pInput, entry.m_pControl))
        m_buttonControls[entry.m_iCommand] = button;
    // Type 0 marks an empty descriptor; storing it would make findCommand report a command that
    // has no camera.
    if (entry.m_Descriptor.m_iCameraType != 0)
      m_commands[entry.m_iCommand] = entry.m_Descriptor;
  }
}

void CCameraSystem::createCameras()
{
  // All cameras are made before the first init(), so during init() a lookup through findCamera
  // already finds every model. release() passes ownership to the map.
  for (const SCameraModel& model : cameraModels())
    m_cameras[model.m_iType] = createCameraModel(this, model.m_iType).release();
  for (const SCameraModel& model : cameraModels())
  {
    CBaseCamera* camera = m_cameras[model.m_iType];
    camera->init((std::string("LuaScripts/Cameras/") + model.m_pConfig).c_str());
    // Every camera gets the address of the same map, so the system must stay where it is while
    // they live.
    camera->setInputAxes(&m_axisValues);
    camera->setLandscape(m_pLandscape);
  }
}

// Needs createCameras to have run, as each switcher takes its camera on construction.
void CCameraSystem::createSwitchers()
{
  for (const SSwitcherModel& model : switcherModels())
  {
    CCameraConcreteSwitcher* switcher = createSwitcher(this, model).release();
    m_switchers[model.m_iKey] = switcher;
    // These are borrowed pointers; m_switchers alone owns. A command listed by two switchers would
    // go to the later one.
    for (std::int32_t command : switcher->getCommandIds())
      m_commandSwitchers[command] = switcher;
  }
}

void CCameraSystem::loadFixedCameras()
{
  for (const std::string& path : CPackageManager::inst()->find((std::string(FIXED_CAMERA_FOLDER) + "*").c_str()))
  {
    // Keeps what follows the last slash. Without a slash find_last_of gives npos, which plus one
    // is 0, so the whole path is taken.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (name == "." || name == "..")
      continue;
    CFGREADER config((std::string(FIXED_CAMERA_FOLDER) + name).c_str(), true, false);
    std::vector<SFixedCameraPoint> points;
    // Points keep the order of their blocks in the file; blocks of other names are passed over.
    for (int i = 0; i < config.GetAllBlocks(); ++i)
      if (config.GetBlockID(i, "point") == 0)
        points.push_back(readFixedPoint(*config.GetBlock(i)));
    // The file is known by the object it names, not by its own name, and the key is normalised so
    // that lookups must use fixedCameraKey too.
    m_fixedCameras.emplace(fixedCameraKey(config.GetVarString("object", "")), std::move(points));
  }
}

// Gives the camera a command's targets and activates it, or returns false with the camera
// untouched when a target it needs is not found. A camera that needs none succeeds even without a
// world.
bool CCameraSystem::tryInitialTarget(CBaseCamera& camera, const SCameraCommand& command)
{
  CPhysicsBody* target = m_pSim ? m_pSim->findViewTarget(-1, command.m_iTargetKind, command.m_iTargetRelation, -1.0f,
                                                         false, nullptr)
                                : nullptr;
  CPhysicsBody* secondary = m_pSim ? m_pSim->findViewTarget(-1, command.m_iSecondaryKind,
                                                            command.m_iSecondaryRelation, -1.0f, false, nullptr)
                                   : nullptr;
  if ((camera.usesSecondaryTarget() && !secondary) || (!target && camera.usesTarget()))
    return false;
  camera.setTarget(target);
  camera.setSecondaryTarget(secondary);
  camera.activate();
  return true;
}

// Each camera takes the first of its commands whose targets exist. One with no such command keeps
// no target and is not activated here.
void CCameraSystem::assignInitialTargets()
{
  for (auto& [type, camera] : m_cameras)
    for (const auto& [id, command] : m_commands)
      if (command.m_iCameraType == type && tryInitialTarget(*camera, command))
        break;
  m_bReady = true;
}

// Starts in the cockpit if a figure with relation −1 exists, with the track camera in playback,
// and otherwise with the fixed camera. The cameras and the world's data must be in place, since
// the chosen camera is used without a null test.
void CCameraSystem::chooseFirstCamera(bool playback)
{
  CPhysicsBody* bot = playback || !m_pSim ? nullptr : m_pSim->findViewTarget(-1, GOT_BOT, -1, -1.0f, false, nullptr);
  if (!playback && bot)
  {
    // The switcher is set by hand to the one showing the same camera, because makeCurrent is not
    // used here.
    m_pCamera = findCamera(CT_COCKPIT);
    m_pSwitcher = findSwitcher(1);
    m_pPrevCamera = nullptr;
    m_pCamera->setTarget(bot);
    // The player's side follows from the country of the figure he controls.
    m_localCoalition = m_pSim->getCountryCoalition(bot->getAttr().m_CountryID);
    return;
  }
  if (playback)
  {
    // Playback never looks for a figure; the camera follows the tracker object, or nothing if
    // there is none.
    m_pCamera = findCamera(CT_TRACK);
    m_pSwitcher = findSwitcher(SWITCHER_TRACK);
    m_pCamera->setTarget(m_pSim ? m_pSim->findBodyByType(GOT_CAMERATRACKER, nullptr) : nullptr);
  }
  else
  {
    m_pCamera = findCamera(CT_FIXED);
    m_pSwitcher = findSwitcher(SWITCHER_DEFAULT_OPERATOR);
  }
  // Both fallbacks begin without a side and note that the player's figure is still to come.
  m_localCoalition = 0;
  m_bAwaitingPlayer = true;
  m_pPrevCamera = nullptr;
}

void CCameraSystem::setAspectRatio(float aspect)
{
  // Ignored before the set-up is done, so the ratio has to be given after init().
  if (!m_bReady)
    return;
  // Twice the half angle, held between 90 and 150 degrees. A ratio of 16:9 gives about 104.5
  // degrees; 4:3 would give about 88 and is raised to 90.
  const double angle = std::clamp(2.0 * std::atan(double(aspect) * ASPECT_TO_TAN), PI / 2.0, MAX_ASPECT_FOV);
  for (auto& [type, camera] : m_cameras)
    camera->setMaxFov(float(angle));
}

// Leaves the maps it frees empty and the pointers null, so a second call, such as the destructor's
// after an explicit one, has nothing left to delete.
void CCameraSystem::shutdown()
{
  m_bReady = false;
  // The control maps and button members point into this buffer, so they are emptied along with it.
  m_pInput.reset();
  m_axisControls.clear();
  m_buttonControls.clear();
  m_commands.clear();
  // Cleared without deleting, as the same switchers are deleted through m_switchers below.
  m_commandSwitchers.clear();
  m_pResetButton = m_pSnapButton = nullptr;
  std::fill(std::begin(m_pFovButtons), std::end(m_pFovButtons), nullptr);
  // Switchers go before cameras because they hold pointers to them.
  for (auto& [key, switcher] : m_switchers)
    delete switcher;
  m_switchers.clear();
  for (auto& [type, camera] : m_cameras)
    delete camera;
  m_cameras.clear();
  m_axisValues.clear();
  // These pointed at objects just deleted or at bodies of the world, which the system does not
  // own.
  m_pCamera = m_pPrevCamera = nullptr;
  m_pSwitcher = nullptr;
  m_iPrevTargetId = -1;
  m_pViewedBody = nullptr;
  m_pExplicitTarget = nullptr;
}

// Null for unknown commands, for those with an empty descriptor and for the free-camera ones when
// not permitted. The result must not be kept past shutdown().
const SCameraCommand* CCameraSystem::findCommand(int command) const
{
  auto found = m_commands.find(command);
  return found == m_commands.end() ? nullptr : &found->second;
}

CBaseCamera* CCameraSystem::findCamera(int type) const
{
  // Uses find because operator[] would add a null camera, which the loops over m_cameras would
  // then dereference.
  auto found = m_cameras.find(type);
  return found == m_cameras.end() ? nullptr : found->second;
}

// Takes the switcher's key, which is not always its camera's type: key 16 shows camera 18.
CCameraSwitcher* CCameraSystem::findSwitcher(int key) const
{
  auto found = m_switchers.find(key);
  return found == m_switchers.end() ? nullptr : found->second;
}

// A command can have a descriptor and still no owner, as 17 has, so the result needs its own null
// test.
CCameraSwitcher* CCameraSystem::findCommandOwner(int command) const
{
  auto found = m_commandSwitchers.find(command);
  return found == m_commandSwitchers.end() ? nullptr : found->second;
}

// Keeps switcher and camera in step; a null switcher changes nothing. It neither activates the
// camera nor records the previous one, so that is left to the caller.
void CCameraSystem::makeCurrent(CCameraSwitcher* switcher)
{
  if (!switcher)
    return;
  m_pSwitcher = switcher;
  m_pCamera = switcher->getCamera();
}
