/*
 * Makes a banner flutter in the wind and tells the replicas which body it hangs on. updateFlutter
 * turns the air flow and gravity into a smoothed direction, a phase and a wave, and fillArguments
 * maps these to animation arguments from 0 to 1, beside a fixed colour value. Owner and replicas
 * each compute the flutter themselves; only parent, site and colour are sent. A change of parent
 * sets m_bSendPending, the next simulate sends it, and onStatePacket checks it and queues the
 * attachment.
 */
#include "effects/scenery/Banner.h"

#include "collision/AnimatedObject.h"
#include "collision/Animation.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/NetTypes.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SimulationSystem
{
namespace
{
constexpr float PI = std::numbers::pi_v<float>;
constexpr int BANNER_SEND_VALUE = 500;
constexpr float GRAVITY = 9.8f;
constexpr float STILL_AIR = 0.01f;
// A share per call, not per second: each step closes 3% of the gap, so about 23 steps halve it,
// whatever their length.
constexpr float FLOW_SMOOTHING = 0.03f;
// The order is shared with KEYS in init and shown in fillArguments; all three must change
// together.
enum EBannerArg
{
  BA_AXIS_X,
  BA_AXIS_Y,
  BA_AXIS_Z,
  BA_PHASE,
  BA_COLOR
};
} // namespace

CBanner::CBanner(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_BANNER)
{
}

bool CBanner::init(CFGREADER* config, const SObjectAttr* attr)
{
  // The body's result is the banner's: a banner whose body failed is no banner.
  const bool made = CPhysicsBody::init(config, attr);
  if (config)
  {
    static const char* const KEYS[5] = {"AxisXArg", "AxisYArg", "AxisZArg", "PhaseArg", "ColorArg"};
    for (int i = 0; i < 5; ++i)
      m_Args[i] = config->GetVarInt(KEYS[i], 0);
    m_fColorVal = config->GetVarFloat("ColorVal", 0.0f);
  }
  return made;
}

void CBanner::initNetChannels()
{
  initNetChannel(CH_ATTACHMENT, this, &CBanner::onStatePacket, NETMODE_STATE, true);
}

void CBanner::setParent(CPhysicsBody* parent)
{
  CPhysicsBody::setParent(parent);
  // The packet waits for the next simulate, so a detach and a new attach between two steps go out
  // as one final state.
  m_bSendPending = true;
}

void CBanner::clearParent(CPhysicsBody* parent)
{
  CPhysicsBody::clearParent(parent);
  m_bSendPending = true;
}

void CBanner::simulate(float step)
{
  CPhysicsBody::simulate(step);
  updateFlutter(step);
  if (m_bSendPending)
    sendAttachment();
}

void CBanner::preProcessNetworkData(float step)
{
  CPhysicsBody::preProcessNetworkData(step);
  updateFlutter(step);
}

void CBanner::updateFlutter(float dt)
{
  const Vec3f v = getWorldVelocity();
  const Vec3d p = getWorldPosition();
  double wind[3] = {};
  if (const TVK::CAtmosphere* atmosphere = TVK::CAtmosphere::instance())
    atmosphere->getWind(&p[0], false, 1.0, wind);
  // The air as the banner feels it: wind minus its own velocity, so a moving carrier makes it
  // stream in calm air too.
  const Vec3f a{float(wind[0]) - v[0], float(wind[1]) - v[1], float(wind[2]) - v[2]};
  const float s = Math::length(a);
  Vec3f pull{0.0f, -GRAVITY, 0.0f};
  // Drag grows with the square of the speed: at 10 it is 10 against gravity's 9.8, about 45
  // degrees from the vertical. In nearly still air only gravity pulls, and the division by s is
  // avoided.
  if (s > STILL_AIR)
    pull = a / s * (s * s * 0.1f) + Vec3f{0.0f, -GRAVITY, 0.0f};
  const float size = Math::length(pull);
  // An updraught can cancel gravity, and a zero pull must not be divided by its length.
  const Vec3f n = size > 0.0f ? pull / size : pull;
  for (int i = 0; i < 3; ++i)
  {
    const Vec3d axis = m_WorldMatrix.getRow3(i);
    // Projects the pull on the banner's own axes, so m_Flow turns with the body.
    const float local = float(axis[0]) * n[0] + float(axis[1]) * n[1] + float(axis[2]) * n[2];
    m_Flow[i] += (local - m_Flow[i]) * FLOW_SMOOTHING;
  }
  // Strength is 0.02 up to a flow of 0.4 and reaches 1 at 20; the phase then runs from 0.06 to 3
  // cycles a second.
  const float e = std::clamp(s * 0.05f, 0.02f, 1.0f);
  m_fPhase += e * 3.0f * dt;
  if (m_fPhase > 1.0f)
    m_fPhase -= std::floor(m_fPhase);
  // Depends on the place, so banners standing apart do not wave alike.
  const float b = std::sin(0.01f * float(Math::length(p)));
  // When the phase wraps from 1 to 0, the terms 2c, 4c and 8c jump by whole turns, so the wave
  // runs on without a break.
  const float c = m_fPhase * PI;
  // The sines add up to at most 0.76, and the factor peaks at a flow of 10 and never falls below
  // 0.2. Around 0.5 this can span -0.26 to 1.26, so the result is wrapped below: 1.1 becomes 0.1.
  m_fWave = (0.24f * std::sin(b * PI + 4.0f * c) + 0.12f * std::sin(8.0f * c + 3.0f) + 0.4f * b * std::sin(2.0f * c)) *
              std::max(std::sin(e * PI), 0.2f) +
            0.5f;
  if (m_fWave < 0.0f || m_fWave > 1.0f)
    m_fWave -= std::floor(m_fWave);
  checkSite();
}

void CBanner::checkSite()
{
  CPhysicsBody* parent = getParentBody();
  if (m_bHidden || !parent)
    return;
  // An unknown site or a part index out of range decides nothing; the banner is hidden only once
  // its part is found without a usable node or inactive.
  const SAttachSite* site = parent->getAttachSiteOfChild(this);
  const Collision::CAnimatedObject* shape = parent->getMainShape();
  if (!site || !shape || site->m_iPart < 0 || site->m_iPart >= shape->getInstanceCount())
    return;
  const Collision::CConvexInstance* part = shape->getInstance(site->m_iPart);
  if (!part)
    return;
  const Collision::CConvex* node = part->getNode();
  if (!node || !node->hasVertices() || !Collision::isConvexStateActive(part->getAnimationState()))
    m_bHidden = true;
}

void CBanner::fillArguments(SAnimationVal (&values)[5]) const
{
  // Angles divided by π are shifted into 0 to 1. The clamp keeps rounding from taking asin out of
  // its domain, which would give NaN.
  const float shown[5] = {(_3DMath::Get2DAngle(m_Flow[2], m_Flow[1]) / PI + 1.0f) * 0.5f, m_fWave,
                          std::asin(std::clamp(-m_Flow[0], -1.0f, 1.0f)) / PI + 0.5f, m_fPhase, m_fColorVal};
  for (int i = 0; i < 5; ++i)
  {
    values[i] = SAnimationVal{};
    values[i].m_iId = m_Args[i];
    values[i].setValue(shown[i]);
    values[i].m_uFlags = i == BA_COLOR ? 0 : FLUTTER_FLAGS;
  }
}

void CBanner::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  CPhysicsBody::getAnimationState(list);
  SAnimationVal values[5];
  fillArguments(values);
  for (const SAnimationVal& value : values)
    list.push_back(value);
}

void CBanner::receiveNetArguments(CCommandMap& arguments)
{
  CPhysicsBody::receiveNetArguments(arguments);
  SAnimationVal values[5];
  fillArguments(values);
  // Runs after the base call so these values win. Keys left out of the configuration all mean
  // argument 0, where the last one written stays.
  for (const SAnimationVal& value : values)
    arguments.findOrInsert(value.m_iId) = value;
}

void CBanner::sendAttachment()
{
  const SChannel& channel = getChannel(CH_ATTACHMENT);
  if (CNetPacket* packet = channel.m_pPacket)
  {
    CPhysicsBody* parent = getParentBody();
    // -1 stands for no parent, and the site is then 0. The site travels as one byte, so its id
    // must fit 0 to 255.
    const std::int32_t parentId = parent ? parent->getId() : -1;
    const SAttachInfo* link = parent ? parent->findChildLink(this) : nullptr;
    const std::uint8_t site = link ? std::uint8_t(link->m_iAttachSiteID) : 0;
    packet->open();
    // Nine bytes in the order onStatePacket takes them; both sides must change together.
    packet->add(4, &parentId);
    packet->add(1, &site);
    packet->add(4, &m_fColorVal);
    packet->close();
    send(channel, NET_TARGET_ALL, BANNER_SEND_VALUE);
  }
  m_bSendPending = false;
}

bool CBanner::onStatePacket(CNetPacket* packet)
{
  // Exactly the attachment, from the banner's own owner, onto a body of that owner with the site.
  if (!packet || packet->remaining() != ATTACHMENT_PACKET_SIZE || !CNetObject::isSentBy(packet->sender()))
    return true;
  std::int32_t parentId = -1;
  std::uint8_t site = 0;
  float color = 0.0f;
  packet->take(4, &parentId);
  packet->take(1, &site);
  packet->take(4, &color);
  // Checked before anything is stored, so a refused packet changes neither colour nor parent. The
  // same holds for an unknown parent or site below.
  if (!std::isfinite(color))
    return true;
  IObjectWorld* world = getWorld();
  if (parentId != -1)
  {
    auto* parent = world ? dynamic_cast<CPhysicsBody*>(world->getObject(parentId)) : nullptr;
    if (!parent || parent == this || !parent->isSentBy(packet->sender()) || !parent->findAttachSite(site))
      return true;
  }
  m_fColorVal = color;
  // Attaching is queued only if the parent differs, so a repeated packet does not attach the
  // banner again.
  const CPhysicsBody* current = getParentBody();
  if (parentId != (current ? current->getId() : -1) && world)
    world->queueAttach(this, parentId, site);
  setNetworkActive(parentId != -1);
  return true;
}
} // namespace SimulationSystem
