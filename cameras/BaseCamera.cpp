/*
 * Holds the smoothing and setup that concrete camera models build on. init reads the optional
 * shake block and two eye flags, setZoomPreset only sets targets, and update moves the live values
 * toward them a fraction per call. updateFov then mixes the zoomed angle into the caller's view by
 * the current blend. Nothing in update moves until m_bInitialized is set.
 */
#include "cameras/BaseCamera.h"

#include "cameras/CameraSystem.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/input/InputInterface.h"
#include "interfaces/registry/CommonRecord.h"
#include "objects/Deviator.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr float MIN_ZOOM_RATE = 0.01f;
constexpr float MAX_ZOOM_RATE = 1.0f;
constexpr float BLEND_SNAP = 0.01f;
constexpr float BLEND_AT_REST = 0.001f;

// Without a settings store the record reads 0: the slowest rate.
float zoomRate(CCommonRecord<float>& record)
{
  const float rate = record.get();
  // std::clamp lets a NaN through, so it is tested first. A rate within 0.01 to 1 moves toward the
  // target without overshooting it.
  return std::isnan(rate) ? MIN_ZOOM_RATE : std::clamp(rate, MIN_ZOOM_RATE, MAX_ZOOM_RATE);
}
} // namespace

CBaseCamera::CBaseCamera(CCameraSystem* cameraSystem, std::int32_t type)
  : m_pCameraSystem(cameraSystem), m_vrZoomSpeed(std::make_unique<CCommonRecord<float>>("camera\\vr_zoom_speed", 0.3f)),
    m_type(type)
{
  m_view.m_Position[1] = 600.0;
  for (int i = 0; i < 4; ++i)
    m_view.m_Matrix[i * 5] = 1.0;
  m_calcView.m_iCameraKind = type;
}

CBaseCamera::~CBaseCamera() = default;

void CBaseCamera::updateFov(SViewState& view)
{
  // A server has no head-mounted display: only the desktop blend runs there.
  if (inputinterface::InputInterface::Instance && inputinterface::InputInterface::Instance->getVRDevice())
    return;
  const float target = m_fMinFov + (m_fMaxFov - m_fMinFov) * m_fZoom;
  // Blend 0 leaves the view's own angle and 1 replaces it: with limits 0.5 and 1.5, zoom 0.5 gives
  // target 1.0, so a view at 1.2 with blend 0.5 becomes 1.1.
  view.m_fFov += (target - view.m_fFov) * m_fFovBlend;
}

void CBaseCamera::init(const char* configPath)
{
  if (!configPath || !*configPath)
    return;
  CFGREADER config(configPath, true, false);
  if (const CFGREADER* tilt = config.GetBlock("explosiontilt"))
  {
    m_pExplosionTilt = std::make_unique<SMoveDeviator>();
    m_pExplosionTilt->init(m_pCameraSystem ? m_pCameraSystem->getCinematicRecord() : nullptr, tilt);
  }
  m_calcView.m_bSingleEye = config.GetVarBoolean("SingleEye", false) ? 1 : 0;
  m_calcView.m_bAlignRightEye = config.GetVarBoolean("AlignRightEye", false) ? 1 : 0;
}

void CBaseCamera::setViewState(const SViewState& view)
{
  m_calcView = view;
  m_view = view;
}

void CBaseCamera::update(float)
{
  if (!m_bInitialized)
    return;
  if (m_pExplosionTilt && m_pCameraSystem)
  {
    m_pExplosionTilt->update(m_pCameraSystem->shakeTimeStep());
    m_pExplosionTilt->setAmplitude(m_pCameraSystem->shakeAmplitude());
    m_pExplosionTilt->setFrequency(m_pCameraSystem->shakeFrequency());
    const Math::Vector<3, float> offset = m_pExplosionTilt->getOffset();
    m_shakeOffset[0] = offset.x;
    m_shakeOffset[1] = offset.y;
    m_shakeOffset[2] = offset.z;
  }
  const float rate = zoomRate(*m_vrZoomSpeed);
  m_fVrZoom += rate * (m_fVrZoomTarget - m_fVrZoom);
  m_fZoom += rate * (m_fZoomTarget - m_fZoom);
  m_fFovBlend += rate * (m_fFovBlendTarget - m_fFovBlend);
  // Proportional steps only creep toward the target, so the last 0.01 is closed at once and the
  // blend can rest at exactly 0 or 1.
  if (std::fabs(m_fFovBlend - m_fFovBlendTarget) < BLEND_SNAP)
    m_fFovBlend = m_fFovBlendTarget;
}

void CBaseCamera::activate()
{
  m_bActivated = true;
  m_fVrZoom = 1.0f;
  m_fVrZoomTarget = 1.0f;
}

void CBaseCamera::setZoomPreset(float vrZoom, float zoom)
{
  m_fVrZoomTarget = vrZoom;
  if (vrZoom >= 1.0f)
  {
    m_fFovBlendTarget = 0.0f;
    return;
  }
  m_fFovBlendTarget = 1.0f;
  m_fZoomTarget = zoom;
  // With the blend at rest the old zoom is not showing, so it can jump. Otherwise update glides it
  // and the picture does not leap.
  if (m_fFovBlend < BLEND_AT_REST)
    m_fZoom = zoom;
}
} // namespace SimulationSystem
