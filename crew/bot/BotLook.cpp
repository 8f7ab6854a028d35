// The bot's head in the cockpit: how far it may lean out, the head controls smoothed into head
// angles and offset, and a gunner's look held to the cone of his sight. A server has no head
// tracker and no mouse look, so the head follows the head controls alone.
#include "crew/bot/Bot.h"

#include "crew/bot/CrewHead.h"
#include "crew/bot/CrewWorld.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/input/ControlValue.h"
#include "interfaces/input/InputBuffer.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/registry/CommonRecord.h"
#include "objects/Controller.h"
#include "objects/DistortedHeightProperty.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SimulationSystem
{
namespace
{
constexpr float KMH = 3.6f;
constexpr unsigned GROUND_QUERY = 6;
constexpr std::int32_t VIEW_GUN_SIGHT = 14;
// Share of the smoothing gain that draws the look back while it is between half the cone and its
// edge.
constexpr float SIGHT_PULL = 0.15f;

// Piecewise-linear lean-out limits: full up to a, falling to b at c, then what rest gives.
float altitudeFactor(float a)
{
  // The pieces meet without a jump: 15 gives 1 − 0.075 · 5 = 0.625, and 20 gives 0.25.
  return a <= 10.0f ? 1.0f : a <= 20.0f ? 1.0f - 0.075f * (a - 10.0f) : 0.25f;
}

float airspeedFactor(float v)
{
  // The cap keeps the last slope from going below zero: at 700 it reaches 0.25 − 0.0005 · 500 = 0.
  v = std::min(v, 700.0f);
  if (v <= 50.0f)
    return 1.0f;
  if (v <= 100.0f)
    return 1.0f - 0.015f * (v - 50.0f);
  if (v <= 200.0f)
    return 0.25f;
  return 0.25f - 0.0005f * (v - 200.0f);
}

float groundSpeedFactor(float s)
{
  return s <= 30.0f ? 1.0f : s <= 50.0f ? 1.0f - 0.0375f * (s - 30.0f) : 0.25f;
}

// Blends two values of 0..1 on a circle, the shorter way across the 0/1 seam.
float interpolateCyclic(float from, float to, float k)
{
  // From 0.9 to 0.1 with k = 0.5, the target becomes 1.101 and the blend 1.0005, which the floor
  // folds to 0.0005 instead of crossing the middle.
  if (to - from > 0.5f)
    to -= 1.001f;
  else if (from - to > 0.5f)
    to += 1.001f;
  const float blended = from + (to - from) * k;
  return blended - std::floor(blended);
}

// An angle between the limits as the −1..1 control that reaches it, and back.
float toInput(float angle, const float (&limits)[2])
{
  const float span = limits[1] - limits[0];
  // An empty span gives 0 instead of a division by zero. With limits −2 and 2, the angle 1 gives 2
  // · 3 / 4 − 1 = 0.5.
  return span > 0.0f ? std::clamp(2.0f * (angle - limits[0]) / span - 1.0f, -1.0f, 1.0f) : 0.0f;
}

float toAngle(float input, const float (&limits)[2])
{
  // Input 0 gives the middle of the limits, which is angle 0 only when they are symmetric.
  return limits[0] + (std::clamp(input, -1.0f, 1.0f) + 1.0f) * 0.5f * (limits[1] - limits[0]);
}

Math::Vector<3, float> lookVector(float yaw, float pitch)
{
  return {std::cos(pitch) * std::cos(yaw), std::sin(pitch), std::cos(pitch) * std::sin(yaw)};
}
} // namespace

// Returns the share of the remaining distance that the head covers in one smoothing pass. Higher
// zoom lowers it; the clamps keep it between about 0.039 and 1, so the head keeps following.
float CBot::smoothingGain(float zoom) const
{
  float d = std::clamp(1.0f - 0.7f * zoom, 0.1f, 1.0f);
  if (m_pSeat && m_pSeat->getGameObjectType() == GOT_VEHICLE_TURRET && zoom > -1.0f)
  {
    // Maps zoom −1..1 to 0..1. The two slopes meet at 0.25: zoom 0 gives e = 0.5 and d ≈ 0.171,
    // while zoom 1 is held up at 0.015.
    const float e = (zoom + 1.0f) / 2.0f;
    d = std::clamp(e < 0.25f ? 1.0f - 3.0f * e : 0.25f - 0.31515f * (e - 0.25f), 0.015f, 1.0f);
  }
  CCommonRecord<float> smooth("camera\\head_smooth", 0.5f);
  return std::sqrt(std::clamp(1.0f - smooth.get(), 0.1f, 1.0f) * d);
}

void CBot::updateHead(std::int32_t controlType, float dt)
{
  if (!m_pHead)
    return;
  const auto axis = [&](std::int32_t id) { return float(inputinterface::getCurvedAxisValue(getControl(controlType, id))); };
  m_fZoom = m_pHead->isZoomBusy() ? 0.0f : axis(BC_HEAD_ZOOM);
  const float k = smoothingGain(m_fZoom);
  if (m_pSeat)
    updateHeadLimits();
  const std::int32_t translation[3] = {BC_HEAD_TRANS_X, BC_HEAD_TRANS_Y, BC_HEAD_TRANS_Z};
  for (int i = 0; i < 3; ++i)
  {
    const float value = m_pSeat ? axis(translation[i]) : 0.0f;
    m_HeadTranslation[i] += (value - m_HeadTranslation[i]) * k;
  }
  m_HeadInput[0] = m_pSeat ? (m_Aiming ? 0.0f : axis(BC_HEAD_ROLL)) : 0.0f;
  m_HeadInput[1] = m_pSeat ? axis(BC_HEAD_PITCH) : 0.0f;
  m_HeadInput[2] = m_pSeat ? axis(BC_HEAD_YAW) : 0.0f;
  const auto* crewWorld = dynamic_cast<const ICrewWorld*>(m_pWorld);
  if (crewWorld && crewWorld->getViewCameraKind() == VIEW_GUN_SIGHT && lengthSquared(m_SightDirection) > 0.0f)
  {
    // This first pass lets holdLookInSight judge the angles that the present controls lead to. The
    // pass after it eases toward the corrected controls, so in the sight the head moves twice per
    // call.
    smoothHeadAngles(k);
    holdLookInSight(controlType, k);
  }
  smoothHeadAngles(k);
  placeHead();
}

// Takes the strictest of four factors, so a low, slow aircraft with its canopy shut still gives 0.
// Both m_pSeat and m_pHeadBody must be set.
float CBot::leanOutFactor() const
{
  const Vec3d head = m_pHeadBody->getWorldPosition();
  const MissionManagerSpace::DBLandscape* landscape = getWorldLandscape(m_pWorld);
  const double ground = landscape ? landscape->getHeight(head.x, head.z, nullptr, GROUND_QUERY) : 0.0;
  const Vec3f velocity = m_pSeat->getWorldVelocity();
  double wind[3] = {};
  float density = float(TVK::g_AirDensity);
  if (const TVK::CAtmosphere* air = TVK::CAtmosphere::instance())
  {
    air->getWind(&head[0], false, 1.0, wind);
    TVK::SAirState state;
    air->calcAirState(head.y, state);
    density = float(state.m_dDensity);
  }
  const Vec3f airflow = velocity - Vec3f{float(wind[0]), float(wind[1]), float(wind[2])};
  // Scaled by the root of the relative density, so a quarter of g_AirDensity halves the airspeed;
  // the max keeps a negative density out of the root.
  const float airspeed = length(airflow) * std::sqrt(std::max(density, 0.0f) / float(TVK::g_AirDensity)) * KMH;
  const float canopy = m_pSeat->getCanopyOpening();
  return std::min({altitudeFactor(float(head.y - ground)), airspeedFactor(airspeed),
                   groundSpeedFactor(length(velocity) * KMH), canopy >= 0.5f ? 2.0f * canopy - 1.0f : 0.0f});
}

void CBot::updateHeadLimits()
{
  const float canopy = m_pSeat->getCanopyOpening();
  const float factor = leanOutFactor();
  if (canopy == m_fLimitCanopy && factor == m_fLimitFactor)
    return;
  m_fLimitCanopy = canopy;
  m_fLimitFactor = factor;
  float low[3], high[3];
  m_pSeat->getCockpitBounds(low, high);
  const float* closed[2] = {m_pSeat->getClosedCockpitMin(), m_pSeat->getClosedCockpitMax()};
  const float* open[2] = {m_pSeat->getOpenCockpitMin(), m_pSeat->getOpenCockpitMax()};
  float limits[6];
  for (int i = 0; i < 3; ++i)
  {
    // Factor 0 gives the closed cockpit's box and 1 the open one's, with a linear blend between.
    m_HeadLimits[0][i] = closed[0][i] + (open[0][i] - closed[0][i]) * factor;
    m_HeadLimits[1][i] = closed[1][i] + (open[1][i] - closed[1][i]) * factor;
    // Each limit as the share of the whole box on its side; the low ones negative.
    limits[i] = low[i] != 0.0f ? -std::fabs(m_HeadLimits[0][i] / low[i]) : 0.0f;
    limits[3 + i] = high[i] != 0.0f ? std::fabs(m_HeadLimits[1][i] / high[i]) : 0.0f;
  }
  if (inputinterface::InputBuffer* input = m_pWorld ? m_pWorld->getInputBuffer() : nullptr)
    input->setParam(HEAD_LIMITS_PARAM, limits, 6);
}

// The look direction on the edge of the sight's cone (or half of it) nearest to where the head
// looks, as yaw and pitch controls.
void CBot::sightLimitInputs(const Vec3f& look, float angle, float edge, float& yaw, float& pitch) const
{
  // The look without its part along the sight, which is the direction in which the head strays. It
  // vanishes when both line up; the fallbacks then pick a direction across the sight, the second
  // one for a vertical sight.
  Vec3f across = look - m_SightDirection * dot(look, m_SightDirection);
  if (lengthSquared(across) < 1e-12f)
    across = cross(m_SightDirection, Vec3f{0.0f, 1.0f, 0.0f});
  if (lengthSquared(across) < 1e-12f)
    across = Vec3f{1.0f, 0.0f, 0.0f};
  across = normalized(across);
  // Stays a unit vector, as across has length 1 at right angles to the sight, so atan2 and asin
  // can undo lookVector.
  const Vec3f limit = m_SightDirection * std::cos(edge) + across * std::sin(edge);
  yaw = toInput(std::atan2(limit.z, limit.x), m_NeckYaw);
  pitch = toInput(std::asin(std::clamp(limit.y, -1.0f, 1.0f)), m_NeckPitch);
}

void CBot::holdLookInSight(std::int32_t controlType, float k)
{
  const Vec3f look = lookVector(m_fHeadYaw, m_fHeadPitch);
  const float angle = std::acos(std::clamp(dot(look, m_SightDirection), -1.0f, 1.0f));
  if (angle <= m_fSightCone * 0.5f)
    return;
  float yaw = 0.0f, pitch = 0.0f;
  if (angle > m_fSightCone)
  {
    sightLimitInputs(look, angle, m_fSightCone, yaw, pitch);
    m_HeadInput[1] = pitch;
    m_HeadInput[2] = yaw;
  }
  else
  {
    sightLimitInputs(look, angle, m_fSightCone * 0.5f, yaw, pitch);
    const float gain = SIGHT_PULL * k;
    m_HeadInput[1] += (pitch - m_HeadInput[1]) * gain;
    // Shifted to 0..1 and back, since interpolateCyclic treats both ends of the yaw control as
    // neighbours.
    m_HeadInput[2] = interpolateCyclic((m_HeadInput[2] + 1.0f) * 0.5f, (yaw + 1.0f) * 0.5f, gain) * 2.0f - 1.0f;
  }
  inputinterface::SControlData value;
  value.m_dValue = m_HeadInput[2];
  sendControlValue(controlType, BC_HEAD_YAW, value);
  value.m_dValue = m_HeadInput[1];
  sendControlValue(controlType, BC_HEAD_PITCH, value);
}

void CBot::smoothHeadAngles(float k)
{
  m_fHeadRoll += (toAngle(m_HeadInput[0], m_NeckRoll) - m_fHeadRoll) * k;
  m_fHeadPitch += (toAngle(m_HeadInput[1], m_NeckPitch) - m_fHeadPitch) * k;
  // Yaw as a share of a full turn with angle 0 at 0.5, so a move from 170° to −170° takes the 20°
  // across the back.
  const float from = m_fHeadYaw / (2.0f * std::numbers::pi_v<float>) + 0.5f;
  const float to = toAngle(m_HeadInput[2], m_NeckYaw) / (2.0f * std::numbers::pi_v<float>) + 0.5f;
  m_fHeadYaw = (interpolateCyclic(from, to, k) - 0.5f) * 2.0f * std::numbers::pi_v<float>;
}

void CBot::placeHead()
{
  m_HeadOffset = {};
  if (m_pSeat)
  {
    float low[3], high[3];
    m_pSeat->getCockpitBounds(low, high);
    // A negative share is multiplied by −low, positive for a box reaching below zero, so the sign
    // survives: −0.5 with low −0.4 gives −0.2.
    for (int i = 0; i < 3; ++i)
      m_HeadOffset[i] = m_HeadTranslation[i] * (m_HeadTranslation[i] > 0.0f ? high[i] : -low[i]);
  }
  m_pHead->setOverrideOrientation(nullptr);
  m_pHead->setHeadPosition(m_HeadOffset);
  m_pHead->setHeadAngles(m_fHeadRoll, m_fHeadYaw, m_fHeadPitch);
  m_pHead->setHeadZoom(m_fZoom);
}
} // namespace SimulationSystem
