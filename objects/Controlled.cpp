// Controlled body: configuration, entrances, protection, control focus, crew accelerations,
// the copy-position rule and the step.
#include "objects/Controlled.h"
#include "objects/TacticalCodeAnimator.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/input/ControlValue.h"
#include "interfaces/input/InputInterface.h"
#include "objects/ArmorBox.h"
#include "objects/CommandMonitor.h"
#include "objects/Controller.h"
#include "objects/ObjectWorld.h"
#include "objects/RotationHelpers.h"
#include "objects/WorldState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace SimulationSystem
{
namespace
{
constexpr float DEGREES = 0.017453292f;
// Kept as the cockpit focus has always read it: a little short of π/180.
constexpr float FOCUS_DEGREES = 0.017444445f;
// Sea-level gravitation of the flight model, m/s².
constexpr double SEA_LEVEL_GRAVITATION = 9.80665;
constexpr std::uint16_t IMAGE_TRANSPARENT_COCKPIT = 0x1000;
constexpr std::uint16_t IMAGE_CONTROLLED = 0x2000;
constexpr std::int32_t CROSSING_STEPS = 5;
constexpr std::int32_t DECAL_RESEND_STEPS = 30;
constexpr std::int32_t COMMAND_PARENT_SHARED = 25002;
// A selector shorter than this marks an entrance taken when no direction picks one.
constexpr float MIN_SELECTOR = 0.1f;

struct SControlName
{
  const char* m_sName;
  std::int32_t m_iId;
};
// The vehicle controls a crew member may be kept from while outside.
constexpr SControlName VEHICLE_CONTROLS[] = {
  {"VC_GAS", 331},    {"VC_TURN", 332},   {"VC_ENGINE_SWITCH", 333},
  {"VC_BRAKE", 334},  {"VC_GEARUP", 335}, {"VC_GEARDOWN", 336},
};

// The array starts at zero, so a component the reader does not fill comes back as 0.
Vec3f readVector(CFGREADER* block, const char* key)
{
  float v[3] = {};
  block->GetVarFloatVector(key, v, 3);
  return {v[0], v[1], v[2]};
}

// The two axes after the given one, taken cyclically, span the turned plane; the row and column of
// the axis itself stay those of the identity. For axis 1, a is 2 and b is 0, so a quarter turn
// puts 1 in m[2][0] and -1 in m[0][2].
Math::Matrix<3, float> rotationAbout(int axis, float angle)
{
  auto r = Math::Matrix<3, float>::identity();
  const float c = std::cos(angle), s = std::sin(angle);
  const int a = (axis + 1) % 3, b = (axis + 2) % 3;
  r.m[a][a] = c;
  r.m[a][b] = s;
  r.m[b][a] = -s;
  r.m[b][b] = c;
  return r;
}
} // namespace

CControlled::CControlled(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType)
  : CPhysicsBody(gid, typeId, world, objectType)
{
  registerScriptFunctions();
}

CControlled::~CControlled() = default;

bool CControlled::init(CFGREADER* config, const SObjectAttr* attr)
{
  m_ImageAttrs |= IMAGE_CONTROLLED;
  if (config)
  {
    // Canopy and window are set ahead of the base init, while the rest of the configuration is
    // read only once that has succeeded. Without a config the members keep their defaults, canopy
    // 1 and window 0.
    m_fCanopyState = config->GetVarBoolean("CanopyOpenByDefault", true) ? 1.0f : 0.0f;
    m_WindowOpenByDefault = config->GetVarBoolean("WindowOpenByDefault", false) ? 1 : 0;
    m_fWindowState = m_WindowOpenByDefault;
  }
  if (!CPhysicsBody::init(config, attr))
    return false;
  // Both branches leave at least one entrance in the list. getEntrance depends on that, because it
  // clamps its index to size() - 1.
  if (config)
    readConfiguration(config);
  else
    m_Entrances.emplace_back();
  COxygenProvider::setLinkedObject(this, config);
  if (!isNetworkReplica())
    rebuildPlaceTable();
  CDecalsContainer::init(config, this);
  m_pTacticalCodes = std::make_unique<CTacticalCodeAnimator>();
  m_pTacticalCodes->init(config, this);
  m_ShowsTacticalCodes = m_pTacticalCodes->getCharCount() > 0;
  return true;
}

// Each key has a default that stands in when it is absent, so a sparse config still gives a
// complete body. The two protection boxes may stay null, which protectionAt allows for.
void CControlled::readConfiguration(CFGREADER* config)
{
  m_fCockpitSafetyRate = config->GetVarFloat("CockpitSafetyRate", 1.0f);
  m_iCopyPosAttachId = config->GetVarInt("CopyPosAttachID", -1);
  m_iDropsArg = config->GetVarInt("DropsArg", 0);
  m_RiverDrops = config->GetVarBoolean("RiverDrops", true) ? 1 : 0;
  m_iHumidityArg = config->GetVarInt("HumidityArg", 0);
  m_TransparentCockpit = config->GetVarBoolean("TransparentCockpit", true) ? 1 : 0;
  if (m_TransparentCockpit)
    m_ImageAttrs |= IMAGE_TRANSPARENT_COCKPIT;
  m_OpenBox.reset(CArmorBox::fromBlock(config, "SphereProtectionBoxOpen"));
  m_ClosedBox.reset(CArmorBox::fromBlock(config, "SphereProtectionBoxClose"));
  m_fSphereHitProtection = config->GetVarFloat("SphereHitProtection", 0.0f);
  m_EjectOnlyAfterPreviousGunner = config->GetVarBoolean("EjectOnlyAfterPreviousGunner", true) ? 1 : 0;
  readEntrances(config);
  if (CFGVARIABLE* focus = config->GetVar("CockpitFocus", 4))
  {
    m_FocusDirection = Math::normalized(Vec3f{focus->getFloat(0), focus->getFloat(1), focus->getFloat(2)});
    m_fFocusAngle = focus->getFloat(3) * FOCUS_DEGREES;
    if (focus->valueCount() > 4)
      m_fFocusFifth = focus->getFloat(4);
  }
  // The closed box fills rows 0 (minimum) and 1 (maximum) of the limits, the open box rows 2 and
  // 3. An axis or block that is missing keeps the default range of -1 to 1.
  const char* limitBlocks[2] = {"cockpit_limits", "open_cockpit_limits"};
  for (int box = 0; box < 2; ++box)
    if (CFGREADER* block = config->GetBlock(limitBlocks[box]))
      for (int axis = 0; axis < 3; ++axis)
        if (CFGVARIABLE* v = block->GetVar(axis == 0 ? "x" : axis == 1 ? "y" : "z", 2))
        {
          m_CockpitLimits[box * 2][axis] = v->getFloat(0);
          m_CockpitLimits[box * 2 + 1][axis] = v->getFloat(1);
        }
  m_CrewPlace = config->GetVarBoolean("mp_site", false) ? 1 : 0;
  m_fCameraRestrict = config->GetVarFloat("CameraRestrict", 1.0f);
  m_ToggleUserAI = config->GetVarBoolean("ToggleUserAI", false) ? 1 : 0;
  m_SetCockpitArgs = config->GetVarBoolean("SetCockpitArgs", false) ? 1 : 0;
  readCockpitArgs(config);
  readEffectArgs(config);
  // Values past the second are ignored, and an index without a value keeps id 0.
  if (CFGVARIABLE* dlod = config->GetVar("DLODArgs"))
    for (int i = 0; i < std::min(dlod->valueCount(), 2); ++i)
      m_DLODArgs[i] = dlod->getInt(i);
  readBlockedControls(config);
}

void CControlled::readEntrances(CFGREADER* config)
{
  // Numbering starts at 1 and the first missing number ends the loop, so with blocks 1, 2 and 4
  // the fourth is not read.
  for (int n = 1; CFGREADER* block = config->GetBlock("entrance", n); ++n)
  {
    SEntrance entrance;
    entrance.m_GroundAligned = block->GetVarBoolean("GroundAligned", false) ? 1 : 0;
    entrance.m_FallOutPlace = block->GetVarBoolean("FallOutPlace", false) ? 1 : 0;
    entrance.m_Position = readVector(block, "EntrancePos");
    const Vec3f angles = readVector(block, "EntranceRot") * DEGREES;
    // First angle about y, then the third about z, then the second about x.
    entrance.m_Rotation = Math::multiply(Math::multiply(rotationAbout(1, angles.x), rotationAbout(2, angles.z)),
                                         rotationAbout(0, angles.y));
    entrance.m_JumpDir = readVector(block, "JumpDir");
    entrance.m_SelectorDir = readVector(block, "SelectorDir");
    m_Entrances.push_back(entrance);
  }
  // A config without entrance blocks still gets one default entrance, with identity rotation and
  // zero vectors, so the list is not empty after loading.
  if (m_Entrances.empty())
    m_Entrances.emplace_back();
}

// Names are compared without regard to case, and one that is not in VEHICLE_CONTROLS is dropped
// silently. A new blockable control therefore needs a row in that table.
void CControlled::readBlockedControls(CFGREADER* config)
{
  CFGVARIABLE* names = config->GetVar("BlockControlsBotOutside");
  for (int i = 0; names && i < names->valueCount(); ++i)
    for (const SControlName& control : VEHICLE_CONTROLS)
      if (strcasecmp(names->text(i), control.m_sName) == 0)
        m_BlockedControls.push_back(control.m_iId);
  // getInputControl looks ids up with a binary search, which needs this order; a name listed twice
  // leaves a single id.
  std::sort(m_BlockedControls.begin(), m_BlockedControls.end());
  m_BlockedControls.erase(std::unique(m_BlockedControls.begin(), m_BlockedControls.end()), m_BlockedControls.end());
}

bool CControlled::deinit()
{
  m_OpenBox.reset();
  m_ClosedBox.reset();
  if (m_pTacticalCodes)
    m_pTacticalCodes->deinit();
  m_pTacticalCodes.reset();
  // simulate tests this flag and not the pointer before it uses the animator, so the flag has to
  // fall together with the animator.
  m_ShowsTacticalCodes = 0;
  CDecalsContainer::deinit();
  return CPhysicsBody::deinit();
}

void CControlled::initNetChannels()
{
  CPhysicsBody::initNetChannels();
  initNetChannel(CH_CREW_STATE, this, &CControlled::onCrewStatePacket, NETMODE_STATE, false);
}

void CControlled::setParent(CPhysicsBody* parent)
{
  CPhysicsBody::setParent(parent);
  // Becomes null when the new parent is a plain physics body or when there is none.
  m_pControlledParent = dynamic_cast<CControlled*>(parent);
  if (inputinterface::InputInterface* device = inputinterface::InputInterface::Instance)
    bindInputDevice(device);
  // The list belongs to the root of a hierarchy; onHierarchyChanged fills it again when this body
  // has no parent.
  m_CrewList.clear();
}

void CControlled::clearParent(CPhysicsBody* parent)
{
  CPhysicsBody::clearParent(parent);
  // A call for some other body leaves the current link alone.
  if (m_pControlledParent && m_pControlledParent == parent)
    m_pControlledParent = nullptr;
}

// Entrances of the requested kind compete by the cosine between their selector and the direction,
// both in body axes. The start score of 0.5 means a winner must lie within 60 degrees: one 45
// degrees off scores about 0.71 and qualifies. If none does, the first entrance with a selector
// shorter than MIN_SELECTOR is returned.
int CControlled::findEntrance(const Vec3f& direction, std::uint8_t fallOut) const
{
  const float world[3] = {direction.x, direction.y, direction.z};
  const Vec3f local = worldVectorToBody(m_WorldMatrix, world);
  const float length = Math::length(local);
  // A zero direction is kept as it is to avoid dividing by zero; its scores are 0, so the choice
  // falls to an entrance without a selector.
  const Vec3f unit = length > 0.0f ? local / length : local;
  int best = -1, shorter = -1;
  float bestScore = 0.5f;
  for (int i = 0; i < int(m_Entrances.size()); ++i)
  {
    const SEntrance& entrance = m_Entrances[std::size_t(i)];
    if (entrance.m_FallOutPlace != fallOut)
      continue;
    const float selector = Math::length(entrance.m_SelectorDir);
    // The selector's length doubles as a minimum distance for ordinary entrances: with a length of
    // 2, a direction 1.5 long rules the entrance out. Fall-out places skip this distance test and
    // are judged by angle alone.
    if (selector >= MIN_SELECTOR && (entrance.m_FallOutPlace || length > selector))
    {
      const float score = Math::dot(entrance.m_SelectorDir / selector, unit);
      if (score > bestScore)
      {
        bestScore = score;
        best = i;
      }
    }
    else if (shorter < 0 && selector < MIN_SELECTOR)
      shorter = i;
  }
  return best >= 0 ? best : shorter;
}

// An index out of range is clamped, so the -1 of findEntrance gives the first entrance. The
// reference points into the vector and stays valid only while the list is unchanged.
const CControlled::SEntrance& CControlled::getEntrance(int index) const
{
  return m_Entrances[std::size_t(std::clamp(index, 0, int(m_Entrances.size()) - 1))];
}

// Blends linearly from closed to open protection by the canopy state. With 100 closed, 20 open and
// the canopy at 0.25, the result is 100 + (20 - 100) * 0.25 = 80. Without a closed box the flat
// configured value stands in, without an open one 0.
float CControlled::protectionAt(const Vec3d& point) const
{
  const double world[3] = {point.x, point.y, point.z};
  const Vec3f local = worldPointToBody(m_WorldMatrix, world);
  const float at[3] = {local.x, local.y, local.z};
  const float closed = m_ClosedBox ? m_ClosedBox->getArmor(at) : m_fSphereHitProtection;
  const float open = m_OpenBox ? m_OpenBox->getArmor(at) : 0.0f;
  return closed + (open - closed) * m_fCanopyState;
}

// The result encloses both the closed and the open limits, whatever the canopy state is at the
// moment.
void CControlled::getCockpitBounds(float min[3], float max[3]) const
{
  for (int axis = 0; axis < 3; ++axis)
  {
    min[axis] = std::min(m_CockpitLimits[0][axis], m_CockpitLimits[2][axis]);
    max[axis] = std::max(m_CockpitLimits[1][axis], m_CockpitLimits[3][axis]);
  }
}

// Goes down the tree depth first: this body's crew member, then the children sorted by name. A
// body that is disabled or a network replica cuts off its whole subtree. Results are appended, so
// the caller supplies an empty list.
void CControlled::collectCrew(std::vector<ICrewMember*>& crew, bool requireActive)
{
  if (!isEnabled() || isNetworkReplica())
    return;
  if (m_pCrew && m_pCrew->hasControllerFor(m_ObjectKind) &&
      (!requireActive || (m_pCrew->getCrewBody()->getInfoFlags() & ICrewMember::INFO_ACTIVE_CREW)))
    crew.push_back(m_pCrew);
  // Sorting a copy keeps m_ControlledChildren in order of attachment, which getControlledChildren
  // promises. The stable sort lets children with equal names stay in that order.
  std::vector<CControlled*> children = m_ControlledChildren;
  std::stable_sort(children.begin(), children.end(),
                   [](const CControlled* a, const CControlled* b) { return std::strcmp(a->getName(), b->getName()) < 0; });
  for (CControlled* child : children)
    child->collectCrew(crew, requireActive);
}

// With a target, focus goes to that member, and the call fails if it is not in the crew or not
// active. Without one, focus goes round to the next active member. False is returned only for an
// unsuitable target; an empty crew or an unchanged holder counts as success.
bool CControlled::switchCrewFocus(ICrewMember* target)
{
  std::vector<ICrewMember*> crew;
  collectCrew(crew, false);
  if (crew.empty())
    return true;
  auto active = [](ICrewMember* bot) { return (bot->getCrewBody()->getInfoFlags() & ICrewMember::INFO_ACTIVE_CREW) != 0; };
  auto focused = [](ICrewMember* bot) { return (bot->getCrewBody()->getLocalFlags() & ICrewMember::LOCAL_CONTROL_FOCUS) != 0; };
  const auto holderAt = std::find_if(crew.begin(), crew.end(), focused);
  ICrewMember* holder = holderAt == crew.end() ? nullptr : *holderAt;
  ICrewMember* next = nullptr;
  if (target)
  {
    if (std::find(crew.begin(), crew.end(), target) == crew.end() || !active(target))
      return false;
    next = target;
  }
  else
  {
    // The search starts just after the holder and ends with the holder itself. For crew A, B, C
    // with B in focus, the order is C, A, B, so a lone active B keeps it. If nobody is active,
    // next stays null and the holder loses focus.
    const std::size_t start = holder ? std::size_t(holderAt - crew.begin()) + 1 : 0;
    for (std::size_t k = 0; k < crew.size() && !next; ++k)
      if (ICrewMember* bot = crew[(start + k) % crew.size()]; active(bot))
        next = bot;
  }
  if (next == holder)
    return true;
  // The old holder gives up the flag before the new one receives it, so two members of this crew
  // do not hold it during the change. Human-controlled members change only the flag, without a
  // call to activateController.
  if (holder)
  {
    CControlled* body = holder->getCrewBody();
    body->setLocalFlags(body->getLocalFlags() & ~ICrewMember::LOCAL_CONTROL_FOCUS);
    if (!holder->isHumanControlled())
      body->activateController(1);
  }
  if (next)
  {
    CControlled* body = next->getCrewBody();
    body->setLocalFlags(body->getLocalFlags() | ICrewMember::LOCAL_CONTROL_FOCUS);
    if (!next->isHumanControlled())
      body->activateController(0);
  }
  return true;
}

// Keeps the root's crew list in step with the active crew of its tree. Members who remain keep
// their last acceleration, which the next step compares against; rebuilding the list from scratch
// would lose it.
void CControlled::onHierarchyChanged()
{
  if (m_Parent)
    return;
  std::vector<ICrewMember*> crew;
  collectCrew(crew, true);
  // Runs backwards so that an erase does not shift entries still to be visited.
  for (int i = m_CrewList.size() - 1; i >= 0; --i)
    if (ICrewMember* bot = m_CrewList.keyAt(i); std::find(crew.begin(), crew.end(), bot) == crew.end())
      m_CrewList.erase(bot);
  // A new member starts from a zero acceleration. The change measured against it equals the
  // acceleration itself, so joining adds no false jolt.
  for (ICrewMember* bot : crew)
    if (m_CrewList.find(bot) < 0)
      m_CrewList.insert(bot, Vec3f{});
}

void CControlled::restartCrewAccelerations()
{
  // Taking the maximum means a placement can only lengthen the wait: at step 20 the initial start
  // at step 100 stands, at step 500 the start moves to 503.
  m_iCrewAccelerationStart = std::max(m_iCrewAccelerationStart, m_UpdateCount + 3);
}

// Derives what each crew member feels from the change of the root's velocity and spin over the
// step, taken at the member's distance from the centre of mass. The larger of the acceleration and
// its change since the last step is tested against the member's limit, and an excess is sent to
// the member's body as a message.
void CControlled::updateCrewAccelerations(float step)
{
  const Vec3f velocity = getVelocity(), spin = getAngularVelocity();
  if (m_UpdateCount >= m_iCrewAccelerationStart && step > 0.0f)
  {
    const Vec3f dv = velocity - m_LastVelocity, dw = spin - m_LastAngularVelocity;
    const Vec3d centre = Math::transformPoint(Math::convert<double>(getCenterOfMass()), m_WorldMatrix);
    const float spinLength = Math::length(spin);
    const Vec3f axis = spinLength > 0.0f ? spin / spinLength : Vec3f{};
    for (int i = 0; i < m_CrewList.size(); ++i)
    {
      ICrewMember* bot = m_CrewList.keyAt(i);
      CControlled* body = bot->getCrewBody();
      const Vec3f r = Math::convert<float>(body->getWorldPosition() - centre);
      // Members without a head get the body's linear part alone here; the spin change acts through
      // the offset r.
      Vec3f a = bot->hasHead() ? (dv + Math::cross(dw, r)) / step : dv / step;
      // Here b is the offset along the spin axis and c the squared distance from it. The term
      // subtracted below is the pull towards the axis, distance times spin squared: at 2 m and 3
      // rad/s it is 2 * 36 / 4 = 18 m/s². On the axis c is 0 and the division must be skipped.
      const float b = Math::dot(r, axis);
      const float c = Math::lengthSquared(r) - b * b;
      if (c > 0.0f)
        a -= (r - axis * b) * (Math::lengthSquared(Math::cross(r, spin)) / c);
      // Adding gravitation turns motion into load: a body at rest gives 9.80665, one in free fall
      // about 0.
      a.y += float(SEA_LEVEL_GRAVITATION);
      float felt = Math::length(a);
      // On the first measured step the stored value does not come from the step before, so the
      // change is compared only from the second one on.
      if (m_UpdateCount > m_iCrewAccelerationStart)
        felt = std::max(felt, Math::length(a - m_CrewList.valueAt(i)));
      auto* place = dynamic_cast<CControlled*>(body->getParentBody());
      // The limit is the product of the seat's rate and the member's own tolerance, so a seat with
      // rate 2 doubles what its occupant can take. A member whose parent is not a controlled body
      // gets no message.
      if (body->getUpdateCount() > 3 && place && (body->getInfoFlags() & ICrewMember::INFO_ACTIVE_CREW) &&
          body->isEnabled() && felt > place->m_fCockpitSafetyRate * bot->getSafeAcceleration())
      {
        SObjectMessage message;
        message.m_iCode = MSG_CREW_ACCELERATION;
        // The parameter is an integer, so the float travels as its bit pattern; a receiver has to
        // copy the bits back, not convert the number.
        std::memcpy(&message.m_iParam1, &felt, sizeof(felt));
        sendObjectMessage(body, message);
      }
      m_CrewList.valueAt(i) = a;
    }
  }
  // Stored even while measuring is suspended, so that the first measured step is compared with the
  // step just before it and not with motion from before a placement.
  m_LastVelocity = velocity;
  m_LastAngularVelocity = spin;
}

void CControlled::simulate(float step)
{
  CPhysicsBody::simulate(step);
  if (m_ShowsTacticalCodes)
    m_pTacticalCodes->updateFromCommands(m_CodeArgs);
  updateCockpitEffects();
  // Only a root keeps a crew list, and it covers the members in its whole tree, so attached bodies
  // skip this.
  if (!m_Parent)
    updateCrewAccelerations(step);
  resendCrewState();
  // Seat upkeep falls on update counts 1, 11, 21; the canopy and window check on 6, 16, 26, as the
  // else leaves it the odd multiples of five. Several changes in between are thus joined into one
  // network update.
  if ((m_UpdateCount - 1) % SEAT_UPKEEP_STEPS == 0)
    upkeepSeats();
  else if ((m_UpdateCount - 1) % CROSSING_STEPS == 0 && (m_CanopyChanged || m_WindowChanged))
  {
    m_CanopyChanged = m_WindowChanged = 0;
    requestNetUpdate();
  }
  inputinterface::InputInterface* device = inputinterface::InputInterface::Instance;
  if (m_pCrew && (m_pCrew->getCrewBody()->getLocalFlags() & ICrewMember::LOCAL_CONTROL_FOCUS) && device)
  {
    // Telemetry is set up once when focus arrives and then put out every step. Losing the crew
    // member, the focus or the device clears the flag, so the next gain sets it up again.
    if (!m_InputOwner)
    {
      m_InputOwner = 1;
      setupTelemetry(device);
    }
    outputTelemetry();
  }
  else
    m_InputOwner = 0;
  float shared = 0.0f;
  // The value is taken from the direct parent, so it reaches deeper bodies through those in
  // between as they step.
  if (m_Parent && m_Parent->getCommand(COMMAND_PARENT_SHARED, &shared))
    setCommand(COMMAND_PARENT_SHARED, shared, 0);
  // A negative countdown means idle. A change sets it to 30, and the last lines of this step
  // already make it 29; thirty steps after the change it reads 0, an update is requested and it
  // returns to -1. While it runs, acknowledgeChange is not called, so later changes are taken up
  // after it ends.
  if (m_iDecalCountdown < 0 && acknowledgeChange(true))
    m_iDecalCountdown = DECAL_RESEND_STEPS;
  if (m_iDecalCountdown == 0)
    requestNetUpdate();
  if (m_iDecalCountdown >= 0)
    --m_iDecalCountdown;
}

// Fills the state from the first enabled sibling attached at the configured site. If there is
// none, or no parent, the body's own current state is used.
void CControlled::applyCopyRule(SWorldState& state)
{
  CPhysicsBody* sibling = nullptr;
  if (m_Parent)
    for (const auto& [child, link] : m_Parent->getChildren())
      if (child != this && child->isEnabled() && link.m_iAttachSiteID == m_iCopyPosAttachId)
      {
        sibling = child;
        break;
      }
  // Assigning through this reference replaces the kinematic part and leaves the other fields of
  // the state as they were.
  SKinematicState& out = state;
  if (!sibling)
  {
    out = *m_CurrentState;
    return;
  }
  // A sibling simulated here writes the state itself, so its own overrides and copy rule apply.
  if (auto* controlled = dynamic_cast<CControlled*>(sibling); controlled && !controlled->isNetworkReplica())
  {
    controlled->initNetState(state);
    return;
  }
  // The source depends on the order of Ids: body 12 takes the write state of sibling 7, but the
  // physics model of sibling 20.
  out = sibling->getId() < Id ? *sibling->getWriteState() : *sibling->getPhysModel();
}

void CControlled::initNetState(SWorldState& state)
{
  if (m_iCopyPosAttachId < 0)
    CPhysicsBody::initNetState(state);
  else
    applyCopyRule(state);
}

void CControlled::processNetPosition(SWorldState& state)
{
  // The base handling must run first, since the copied position is meant to replace its result.
  CPhysicsBody::processNetPosition(state);
  if (m_Parent && m_iCopyPosAttachId >= 0)
    applyCopyRule(state);
}

const inputinterface::IControlValue* CControlled::getInputControl(std::int32_t control) const
{
  if (!m_pCrew)
    return nullptr;
  if (m_pCrew->isOutside() && std::binary_search(m_BlockedControls.begin(), m_BlockedControls.end(), control))
    return nullptr;
  // The crew member's own store holds what the body sent it (stick outputs), not its input.
  CController* controller = m_pCrew->getAnsweringController();
  return controller ? controller->getControlledObject(getGameObjectType(), control) : nullptr;
}

// With nobody at the controls the value is dropped; nothing is kept for a member who enters later.
void CControlled::sendControlToCrew(std::int32_t kind, std::int32_t control, const void* value, std::size_t size)
{
  if (m_pCrew)
    m_pCrew->controlInput(kind, control, value, size);
}

bool CControlled::queryCrewControl(std::int32_t kind, std::int32_t id)
{
  return m_pCrew && m_pCrew->controlQuery(kind, id, this);
}

bool CControlled::hasTransparentCockpit() const
{
  if (m_TransparentCockpit)
    return true;
  // Id 0 stands for no argument, so a cockpit that is neither transparent by configuration nor
  // given an opening argument is opaque.
  if (m_iOpenCockpitArg == 0)
    return false;
  for (const SAnimationVal& arg : m_CurrentState->m_Animation)
    if (arg.m_iId == m_iOpenCockpitArg)
      return arg.getValue() > 0.1f;
  // The argument is configured but absent from the current animation.
  return true;
}

// Packs two animation arguments into one byte, the first in the low four bits. Values from 0 to 1
// are scaled to 0 to 15 and rounded: 0.5 gives 8 and 1.0 gives 15, together 0xF8. An argument not
// found leaves its bits at 0.
std::uint8_t CControlled::getDLODNibbles() const
{
  std::uint8_t nibbles = 0;
  for (int i = 0; i < 2; ++i)
    for (const SAnimationVal& arg : m_CurrentState->m_Animation)
      if (arg.m_iId == m_DLODArgs[i] && arg.getValue() >= 0.0f)
      {
        nibbles |= std::uint8_t((std::uint32_t(arg.getValue() * 15.0f + 0.5f) & 0xF) << (4 * i));
        break;
      }
  return nibbles;
}

// Searches the body and everything attached below it, and stops at the first human-controlled
// member; AI crew does not count. Null starts at the root, so the script's HasObserver asks about
// the whole hierarchy from whichever body it is called on.
bool CControlled::findCrewInTree(CPhysicsBody* body)
{
  CPhysicsBody* start = body ? body : getRootBody();
  if (auto* controlled = dynamic_cast<CControlled*>(start))
    if (controlled->m_pCrew && controlled->m_pCrew->isHumanControlled())
      return true;
  for (const auto& [child, link] : start->getChildren())
    if (findCrewInTree(child))
      return true;
  return false;
}

// The strings are the names scripts call, so renaming one breaks those scripts, whereas the
// methods behind them can be renamed freely.
void CControlled::registerScriptFunctions()
{
  registerFunction("HasObserver", new CDirectFunc<CControlled, bool>(this, &CControlled::scriptHasObserver));
  registerFunction("GetBot", new CDirectFunc<CControlled, CGameObject*>(this, &CControlled::scriptGetBot));
  registerFunction("ctrlDown", new CDirectFunc<CControlled, bool, std::int32_t>(this, &CControlled::scriptCtrlDown));
  registerFunction("ctrlPressed",
                   new CDirectFunc<CControlled, bool, std::int32_t>(this, &CControlled::scriptCtrlPressed));
  registerFunction("ctrlAxis", new CDirectFunc<CControlled, float, std::int32_t>(this, &CControlled::scriptCtrlAxis));
}

CGameObject* CControlled::scriptGetBot()
{
  // Returns the member's body whether a human or the AI controls it, and null for an empty seat.
  return m_pCrew ? m_pCrew->getCrewBody() : nullptr;
}

bool CControlled::scriptCtrlDown(std::int32_t control)
{
  // Reading through getInputControl applies the block on controls for a member who is outside; the
  // helper is then handed a null control, as it is with no crew member.
  return inputinterface::isPressed(getInputControl(control));
}

bool CControlled::scriptCtrlPressed(std::int32_t control)
{
  return inputinterface::isDown(getInputControl(control));
}

float CControlled::scriptCtrlAxis(std::int32_t control)
{
  return float(inputinterface::getCurvedAxisValue(getInputControl(control)));
}
} // namespace SimulationSystem
