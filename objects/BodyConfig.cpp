// Configuration of a physics body: shapes, visual images, attach sites with their objects, script
// handlers, sound, command monitor, network rates and image attributes.
#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/AnimationLibrary.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/common/CRC.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/sound/SoundManager.h"
#include "objects/CommandMonitor.h"
#include "objects/PhysicsBody.h"
#include "objects/RotationHelpers.h"
#include "platform/CrtRandom.h"
#include "script/runtime/CodeModule.h"
#include "script/runtime/GameObjectExeInst.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Typedef.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace SimulationSystem
{
namespace
{
constexpr double DEGREE = 0.017453292;
// In a signed byte a value reaches 127 / 32, about 3.97 m, either way, in steps of about 3 cm.
constexpr float CLOSE_SPHERE_UNITS = 32.0f; // per metre
constexpr int MIN_COLLISION_PERIOD = 25;
constexpr int MAX_COLLISION_PERIOD = 1000;
constexpr std::int32_t MIN_SEND_PERIOD = 2;
constexpr std::int32_t MIN_ATTACHED_SEND_PERIOD = 5;

// Attach objects being made on this thread, and whether the current chain was reported.
thread_local int t_AttachDepth = 0;
thread_local bool t_AttachDepthReported = false;

// 1.5 becomes 48, while 5.0 would be 160 and is held at 127. The result -128 is never produced, so
// the range is symmetric.
std::int8_t packCloseSphereValue(float value)
{
  const float units = value * CLOSE_SPHERE_UNITS;
  if (units >= 127.0f)
    return 127;
  if (units <= -127.0f)
    return -127;
  return std::int8_t(std::lround(units));
}

// Rows as basis vectors: Rx(a) × Rz(c) × Ry(b).
Math::Matrix<4, double> siteRotation(double a, double b, double c)
{
  using M = Math::Matrix<4, double>;
  M rx = M::identity(), ry = M::identity(), rz = M::identity();
  // With c at 90 degrees row 0 is (0, 1, 0), so x turns to y; b at 90 turns x to z, and a at 90
  // turns y to -z. The signs differ per axis, and changing one reverses the sense of the
  // configured angle.
  rx.m[1][1] = std::cos(a), rx.m[1][2] = -std::sin(a), rx.m[2][1] = std::sin(a), rx.m[2][2] = std::cos(a);
  rz.m[0][0] = std::cos(c), rz.m[0][1] = std::sin(c), rz.m[1][0] = -std::sin(c), rz.m[1][1] = std::cos(c);
  ry.m[0][0] = std::cos(b), ry.m[0][2] = std::sin(b), ry.m[2][0] = -std::sin(b), ry.m[2][2] = std::cos(b);
  return Math::multiply(Math::multiply(rx, rz), ry);
}

bool hasMeshExtension(const char* fileName)
{
  const char* dot = std::strrchr(fileName, '.');
  // Seven characters and the terminator fill the buffer below, so a longer extension is rejected
  // before the copy.
  if (!dot || std::strlen(dot) > 7)
    return false;
  char lower[8] = {};
  for (int i = 0; dot[i]; ++i)
    lower[i] = char(std::tolower(static_cast<unsigned char>(dot[i])));
  return std::strcmp(lower, ".epl") == 0;
}

// The script sees the handler's text as a char[256], so bounded string functions stop at its end.
const PCBaseType& handlerTextType()
{
  // Static, because the script argument gets only a raw pointer to the type.
  static const PCBaseType type =
    std::make_shared<CCTypedef>(std::make_shared<CCchar>(), std::int32_t(CPhysicsBody::HANDLER_TEXT), false);
  return type;
}
} // namespace

std::uint16_t CPhysicsBody::imageAttrBits(const char* name)
{
  static const std::map<std::string, std::uint16_t> bits = {
    {"IA_DEFAULT", 0},
    {"IA_NOCLIP", 0x0001},
    {"IA_NOCLIP_ANIM", 0x0002},
    {"IA_NOROTINTERPOLATION", 0x0004},
    {"IA_NOMINZ", 0x0008},
    {"IA_NOMINPIXELS", 0x0010},
    {"IA_NOPOSINTERPOLATION", 0x0020},
    {"IA_CLOSEVIEWARG", 0x0040},
    {"IA_ALWAYSVISIBLE", 0x0080},
    {"IA_SCALEARG", 0x0100},
    {"IA_BLENDINGANIM", 0x0200},
    {"IA_SHOW_CLOSEVIEW_IMAGE", 0x0400},
    {"IA_FAR_DISTANCE", 0x0800},
    {"IA_COCKPITREFLECTIONS", 0x1000},
    {"IA_CONTROLLED", 0x2000},
    {"IA_NEAR_DISTANCE", 0x4000},
    {"IA_SLOW_DECALS", 0x8000},
  };
  // A null or unknown name gives 0, which changes nothing when the bits are or-ed together.
  auto it = name ? bits.find(name) : bits.end();
  return it == bits.end() ? 0 : it->second;
}

bool CPhysicsBody::init(CFGREADER* config, const SObjectAttr* attr)
{
  m_PlainRoot = 0;
  if (!CNetSimulated::init(config, attr))
    return false;
  m_ExtrudeCollisions = config->GetVarBoolean("ExtrudeCollisions", false) ? 1 : 0;
  m_OnSimulate = findScriptHandler("OnSimulate", 1);
  m_OnNetworkUpdate = findScriptHandler("OnNetworkUpdate", 1);
  m_OnInitSound = findScriptHandler("OnInitSound", 0);

  const char* group = config->GetVarString("kfgroup", "");
  // Keeps the low 32 bits of the hash, so equal group names give equal numbers on any body, and an
  // empty name gives 0.
  m_KfGroup = *group ? std::int32_t(std::uint32_t(CCRC::calcFNV1aHash64(group, std::strlen(group)))) : 0;

  float sphere[4];
  m_CloseSphere = 0;
  // Packs one byte per value, the first lowest. Without the cast to an unsigned byte a negative
  // value's sign would fill the bytes above it: 1, 0, 0, -1 gives 0xE0000020.
  if (config->GetVarFloatVector("closesphere", sphere, 4))
    for (int i = 0; i < 4; ++i)
      m_CloseSphere |= std::int32_t(std::uint32_t(std::uint8_t(packCloseSphereValue(sphere[i]))) << (8 * i));

  const double delay = config->GetVarFloat("CollisionUpdateDelay", 2.0f);
  // Rounds the delay to whole steps: 2 seconds at a step of 0.02 make 100. A delay that rounds to
  // 0 stays 0 and skips the limits, whereas 5 steps are raised to 25.
  const int steps = int(delay / getStepLength() + 0.5);
  m_CollisionPeriod = steps;
  m_CollisionPhase = 0;
  if (steps > 0)
  {
    m_CollisionPeriod = std::clamp(steps, MIN_COLLISION_PERIOD, MAX_COLLISION_PERIOD);
    // In 64 bits: the generator's 15-bit value times the period.
    m_CollisionPhase = std::int32_t(std::int64_t(crtRandom()) * m_CollisionPeriod / CRT_RAND_MAX);
  }
  m_RotPredict = config->GetVarFloat("RotPredict", 0.0f);

  // Comes before the attach blocks, whose sites look up their part in m_MainShape.
  readCollisionShapes(config);
  m_CollideChildren = config->GetVarBoolean("collidechildren", false) ? 1 : 0;
  m_ConvexAnimThreshold = std::clamp(config->GetVarFloat("ConvexAnimThreshold", 0.001f), 0.0f, 1.0f);
  m_VisualRadius = config->GetVarFloat("visualradius", 0.5f);
  m_SoundScript = config->GetVarString("soundscript", "");
  // The packet interval set near the end of init depends on the send period read here.
  readNetworkKeys(config);

  for (int i = 0; i < config->GetAllVars(); ++i)
    if (config->GetVarID(i, "visualimage") == 0)
    {
      const CFGVARIABLE* image = config->GetVar(i);
      if (image->valueCount() >= 3)
        addVisualImage(image->getInt(0), image->text(1), std::uint8_t(image->getInt(2)),
                       image->valueCount() >= 4 && image->getBool(3) ? 1 : 0);
    }
  for (int i = 0; i < config->GetAllBlocks(); ++i)
    if (config->GetBlockID(i, "attach") == 0)
      loadAttachSite(config->GetBlock(i), attr);

  createCommandMonitor(config);
  if (!m_SoundScript.empty() && !(m_Attr.m_Flags0 & 2))
  {
    if (SoundEngine::ISoundManager* sounds = getSoundManager())
      m_Sound = sounds->getSoundObject(m_SoundScript.c_str());
    initSound();
  }
  if (!isNetworkReplica())
  {
    m_NetworkActive = 1;
    if (m_ObjectKind != m_iObjectType)
    {
      m_ObjectKind = m_iObjectType;
      m_InfoUpdate = 1;
    }
  }
  else
  {
    // A replica has no history yet: its first packet starts it, as after a silence, rather than
    // a blend from the world's origin.
    m_Intake.m_Received.m_Reset = 1;
  }
  m_TimeSum = 0.0;
  m_UpdateCount = 0;
  m_ArgStatePeriod = m_ArgPeriods[1];
  m_ArgStateStamp = 0;
  // The shortest period, so the first state commands need not wait for their snapshot.
  m_CmdStatePeriod = 1;
  m_CmdStateStamp = 0;
  m_Intake.m_fPacketInterval = float(m_SendPeriod * getStepLength());
  m_Intake.m_dLastPacketTime = 0.0;
  // Set last, so a failed base init returns before this method marks the body as initialised.
  m_Initialised = 1;
  return true;
}

void CPhysicsBody::readCollisionShapes(CFGREADER* config)
{
  m_PlainRoot = 0;
  const CFGVARIABLE* body = config->GetVar("collisionbody");
  // Without the main shape's key the hit shape is not read either.
  if (!body)
    return;
  Collision::CAnimationLibrary& library = Collision::CAnimationLibrary::instance();
  Collision::IOutliner* outliner = m_pWorld ? m_pWorld->getOutliner() : nullptr;
  // A copy, because substituteSeason writes into the text.
  char path[HANDLER_TEXT];
  strcpy_t(path, body->text(0), sizeof(path));
  substituteSeason(path);
  m_MainShape = library.createAnimatedObject(outliner, path, *m_Convex);
  if (m_MainShape)
  {
    // Puts the parts in their places once, so loadAttachSite can read their matrices during init.
    m_MainShape->updateLocalTransforms();
    m_MainShape->applyAnimation(Math::Matrix4d::identity());
    m_MainShape->updateReferencePoint(nullptr, true);
  }
  const CFGVARIABLE* hit = config->GetVar("hitbody");
  if (!hit)
    return;
  strcpy_t(path, hit->text(0), sizeof(path));
  substituteSeason(path);
  m_HitShape = library.createAnimatedObject(outliner, path, *m_Convex);
  if (m_HitShape)
  {
    m_HitShape->updateLocalTransforms();
    m_HitShape->applyAnimation(Math::Matrix4d::identity());
  }
}

void CPhysicsBody::readNetworkKeys(CFGREADER* config)
{
  if (const CFGVARIABLE* rate = config->GetVar("sendrate"))
  {
    m_SendPeriod = rate->getInt(0);
    if (rate->valueCount() >= 2)
      m_AttachedSendPeriod = rate->getInt(1);
  }
  m_NetSpinSmooth = config->GetVarFloat("NetSpinSmooth", 0.5f);
  // The number and the names add up: both are or-ed into the attributes.
  if (const CFGVARIABLE* attrs = config->GetVar("imageattr"))
    m_ImageAttrs |= std::uint16_t(attrs->getInt(0));
  if (const CFGVARIABLE* names = config->GetVar("imageattrs"))
    for (int i = 0; i < names->valueCount(); ++i)
      m_ImageAttrs |= imageAttrBits(names->text(i));
  // Applied whether or not the key was given: a configured 0 becomes 2 here, and 5 for the
  // attached period.
  m_SendPeriod = std::max(m_SendPeriod, MIN_SEND_PERIOD);
  m_AttachedSendPeriod = std::max(m_AttachedSendPeriod, MIN_ATTACHED_SEND_PERIOD);
  m_SendPeriodNow = m_SendPeriod;
}

void CPhysicsBody::createCommandMonitor(CFGREADER* config)
{
  const CFGVARIABLE* name = config->GetVar("commandmonitor");
  if ((m_Attr.m_Flags0 & 1) || isNetworkReplica() || !name || !m_pWorld)
    return;
  const SObjectAttr plain;
  auto* monitor = dynamic_cast<CCommandMonitor*>(m_pWorld->createObject(name->text(0), 0, &plain));
  // The cast also fails for an object of another class, and the body then goes without a monitor.
  if (!monitor)
    return;
  m_CommandMonitor = monitor;
  monitor->setMonitoredBody(this);
}

bool CPhysicsBody::addVisualImage(std::int32_t id, const char* fileName, std::uint8_t parameter, std::uint8_t option)
{
  // The first image under a number wins; the handler is not asked about a second.
  if (m_VisualImages.count(id))
    return false;
  char text[HANDLER_TEXT];
  strcpy_t(text, fileName ? fileName : "", sizeof(text));
  // The handler's text counts only if its run succeeded; otherwise the configured name is used,
  // even if the buffer was altered.
  const char* name = callTextHandler("OnAddVisualImage", id, text) ? text : fileName ? fileName : "";
  SVisualImage image;
  image.m_iId = id;
  strcpy_t(image.m_FileName, name, sizeof(image.m_FileName));
  // Follows the handler, so a name it returns may carry the season mark, and the mesh flag is then
  // taken from the final name.
  substituteSeason(image.m_FileName);
  image.m_Shown = id != 1 ? 1 : 0;
  image.m_Option = option;
  image.m_State = 255;
  image.m_Parameter = parameter;
  image.m_MeshFlag = hasMeshExtension(image.m_FileName) ? 1 : 0;
  m_VisualImages.emplace(id, image);
  return true;
}

CPhysicsBody* CPhysicsBody::loadAttachSite(CFGREADER* block, const SObjectAttr* attr)
{
  if (!block)
    return nullptr;
  SAttachSite site;
  site.m_iId = std::atoi(block->GetParam());
  // A repeated number drops the whole block, its object included.
  if (m_AttachSites.count(site.m_iId))
    return nullptr;
  site.m_Orientation = Math::Rotation3<float>();
  float values[3];
  if (block->GetVarFloatVector("rotation", values, 3))
    site.m_SiteMatrix = siteRotation(values[0] * DEGREE, values[1] * DEGREE, values[2] * DEGREE);
  // Has to follow the rotation, which replaces the whole matrix.
  if (block->GetVarFloatVector("position", values, 3))
  {
    site.m_SiteMatrix.m[3][0] = values[0];
    site.m_SiteMatrix.m[3][1] = values[1];
    site.m_SiteMatrix.m[3][2] = values[2];
    site.m_SiteMatrix.m[3][3] = 1.0;
  }
  site.m_ChildMatrix = site.m_SiteMatrix;
  site.m_Orientation = matrixToQuaternion(site.m_ChildMatrix);

  const CFGVARIABLE* convex = block->GetVar("convex");
  const Collision::CConvex* part =
    convex && m_MainShape ? m_MainShape->getTemplate()->findNode(convex->text(0)) : nullptr;
  if (part)
  {
    site.m_iPart = part->getIndex();
    const Math::Matrix4d& partMatrix = m_MainShape->getInstance(part->getIndex())->getMatrix();
    // With a second value of false the site is given in the part's space, otherwise in the body's,
    // and the other matrix is derived. For an unrotated part shifted by 2 along x and a site at 3,
    // the first case puts the child at 5; the second keeps it at 3 and stores the site as 1.
    if (convex->valueCount() >= 2 && !convex->getBool(1))
    {
      site.m_ChildMatrix = Math::multiply(site.m_SiteMatrix, partMatrix);
      site.m_Orientation = matrixToQuaternion(site.m_ChildMatrix);
    }
    else
    {
      // When the part's matrix can't be inverted, the site matrix stays as configured.
      Math::Matrix4d inverse;
      if (_3DMath::matrixInverse(partMatrix, inverse))
        site.m_SiteMatrix = Math::multiply(site.m_SiteMatrix, inverse);
    }
  }
  // Stored before the object is made, since attachChild is given only the site's number.
  insertAttachSite(site);
  return createAttachObject(site.m_iId, block, attr);
}

CPhysicsBody* CPhysicsBody::createAttachObject(std::int32_t site, CFGREADER* block, const SObjectAttr* attr)
{
  const CFGVARIABLE* object = block->GetVar("object");
  if ((m_Attr.m_Flags0 & 1) || !object || isNetworkReplica())
    return nullptr;
  char name[HANDLER_TEXT];
  strcpy_t(name, object->text(0), sizeof(name));
  // The handler may rename the object or empty the text, and then nothing is created.
  callTextHandler("OnObjectAttach", site, name);
  if (!*name || !m_pWorld)
    return nullptr;
  // Creating a child may run its own init and come back here on the same thread, so a
  // configuration that attaches itself would recurse without end; the depth limit stops it.
  if (t_AttachDepth >= MAX_ATTACH_DEPTH)
  {
    // One report per chain: every level below would repeat it.
    if (!t_AttachDepthReported)
    {
      char text[512];
      std::snprintf(text, sizeof(text), "Attached objects nest deeper than %d levels: '%s' not created under '%s'",
                    MAX_ATTACH_DEPTH, name, getConfigFileName());
      m_pWorld->reportObjectError(text);
      t_AttachDepthReported = true;
    }
    return nullptr;
  }
  // The child shares the body's country and owner.
  const SObjectAttr shared = attr ? *attr : SObjectAttr{};
  ++t_AttachDepth;
  CGameObject* created = m_pWorld->createObject(name, 0, &shared);
  // Back at 0 the outermost object is done, and the next chain may report again.
  if (--t_AttachDepth == 0)
    t_AttachDepthReported = false;
  auto* child = dynamic_cast<CPhysicsBody*>(created);
  if (child)
    attachChild(child, site);
  return child;
}

void CPhysicsBody::initSound()
{
  if (m_OnInitSound >= 0)
    runScriptFunction(m_OnInitSound, nullptr, nullptr, 0);
}

void CPhysicsBody::substituteSeason(char* fileName) const
{
  char* mark = fileName ? std::strstr(fileName, "%s") : nullptr;
  if (!mark)
    return;
  const char* season = m_pWorld ? m_pWorld->getSeason() : "";
  // Any season but wi and su falls back to su. With wi, "tree_%s.epl" becomes "tree_wi.epl"; only
  // the first mark is replaced.
  const char* code = season && (std::strcmp(season, "wi") == 0 || std::strcmp(season, "su") == 0) ? season : "su";
  // Both are two characters, as is the mark they replace.
  mark[0] = code[0];
  mark[1] = code[1];
}

std::int32_t CPhysicsBody::findScriptHandler(const char* name, std::int32_t parameters) const
{
  CCodeModule* module = m_pScript ? m_pScript->module() : nullptr;
  // A missing script gives -1 just as a body without a module does, so callers need one test.
  return module ? module->findFunction(name, parameters) : -1;
}

// The script gets the address of the text and writes straight into it, so the caller sees the
// change; false means there was no handler or its run failed.
bool CPhysicsBody::callTextHandler(const char* handler, std::int32_t id, char (&text)[HANDLER_TEXT])
{
  const std::int32_t index = findScriptHandler(handler, 2);
  if (index < 0)
    return false;
  SExpCell args[2];
  setCellInt(args[0], id);
  args[1].value = addressValue(text);
  args[1].kind = CK_OBJECT;
  args[1].type = handlerTextType().get();
  if (!runScriptFunction(index, nullptr, args, 2))
    return false;
  // The script may have filled every character: the text ends at the last one whatever it wrote.
  text[HANDLER_TEXT - 1] = 0;
  return true;
}
} // namespace SimulationSystem
