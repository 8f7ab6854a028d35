// Explosion shake: sources whose shock front (320 m per unit of shake time) passes the camera.
#include "cameras/CameraSystem.h"
#include "cameras/CameraWorld.h"
#include "interfaces/registry/CommonRecord.h"

#include <algorithm>
#include <cmath>

namespace
{
// The top of the intensity scale: shakeAmplitude and shakeFrequency both measure how far a source
// has fallen below it.
constexpr float MAX_INTENSITY = 2.5f;
constexpr float FRONT_SPEED = 320.0f;
// At 320 m per unit a source reaches this after about 7.8 units of shake time and is then dropped,
// whatever intensity it has left.
constexpr float FRONT_LIMIT = 2500.0f;
constexpr float SHAKE_TIME_SCALE = 0.0004f;
constexpr float POWER_SCALE = 0.015f;
constexpr float MIN_INTENSITY_SHARE = 0.6f;

double distanceTo(const SimulationSystem::CBaseCamera* camera, const double point[3])
{
  // Without a camera the distance is taken from the world origin.
  const double* from = camera ? camera->getCalculatedView().m_Position : nullptr;
  double sum = 0.0;
  for (int i = 0; i < 3; ++i)
  {
    const double d = point[i] - (from ? from[i] : 0.0);
    sum += d * d;
  }
  return std::sqrt(sum);
}
} // namespace

bool CCameraSystem::isCinematic() const
{
  return m_cinematic->get() != 0;
}

float CCameraSystem::shakeTimeStep() const
{
  // Paused or without a frame step the shake time stands still; the test also keeps the division
  // below from a zero. A frame step of 0.02 gives a step of 0.02.
  if (!m_pSim || m_pSim->isPaused() || m_pSim->getFrameStep() <= 0.0)
    return 0.0f;
  return float(SHAKE_TIME_SCALE / m_pSim->getFrameStep());
}

void CCameraSystem::addShakeSource(const double position[3], float power, float range)
{
  if (!isCinematic() || power == 0.0f || !std::isfinite(power) || !std::isfinite(range))
    return;
  // The range is a divisor in the attenuation.
  if (range == 0.0f)
    range = 1.0f;
  const double distance = distanceTo(m_pCamera, position);
  // Falls with distance: at one range it is about 0.51, at three ranges about 0.14, beyond which
  // updateShakeSources drops the source. It is fixed here from the camera's present position and
  // not worked out again when the camera moves.
  const float attenuation = float(std::clamp(std::exp(-2.0 * distance / (3.0 * double(range))), 0.0, 1.0));
  if (attenuation == 0.0f)
    return;
  // The share never goes below 0.6, so powers up to about 61 all start at 1.5; a power of 100
  // starts at about 1.94.
  const float intensity =
    MAX_INTENSITY * std::clamp(1.0f - std::exp(-POWER_SCALE * power), MIN_INTENSITY_SHARE, 1.0f);
  m_shakeSources.push_back({{position[0], position[1], position[2]}, 0.0f, range, attenuation, intensity});
}

void CCameraSystem::updateShakeSources()
{
  // Both start from zero each time, so with no front past the camera there is no shake.
  m_fShakeStrength = 0.0f;
  m_fShakeIntensity = 0.0f;
  const float step = shakeTimeStep();
  for (auto source = m_shakeSources.begin(); source != m_shakeSources.end();)
  {
    source->m_fElapsed += step;
    const double distance = distanceTo(m_pCamera, source->m_Position);
    const float front = source->m_fElapsed * FRONT_SPEED;
    // The distance is measured anew, so moving the camera beyond three ranges ends a source for
    // good.
    if (distance > 3.0 * source->m_fRange || source->m_fIntensity < 0.0f || front > FRONT_LIMIT)
    {
      source = m_shakeSources.erase(source);
      continue;
    }
    // Intensity only runs down once the front has arrived: 320 m away nothing is felt until one
    // unit has elapsed, and a source of 1.5 then lasts about 1.5 units more.
    if (distance < front)
    {
      source->m_fIntensity -= step;
      // Strength and intensity are taken together from one source; sources are not added up.
      if (shakeAmplitude(source->m_fAttenuation, source->m_fIntensity) > shakeAmplitude())
      {
        m_fShakeStrength = source->m_fAttenuation;
        m_fShakeIntensity = source->m_fIntensity;
      }
    }
    ++source;
  }
}

// Scaled by the shake setting, whose 0 turns the shake off.
float CCameraSystem::shakeAmplitude(float strength, float intensity) const
{
  const float i = std::clamp(intensity, 0.0f, MAX_INTENSITY);
  // Falls off exponentially: intensity 2.5 gives 1, 1.5 gives about 0.30 and 0 still gives about
  // 0.05.
  const float k = std::clamp(std::exp(-3.0f * (MAX_INTENSITY - i) / MAX_INTENSITY), 0.0f, 1.0f);
  return k * strength * m_fShake;
}

float CCameraSystem::shakeFrequency() const
{
  // Runs opposite to the amplitude: 0.5 at full intensity, rising to nearly 1 as the shake dies
  // away.
  const float x = std::clamp(1.0f - std::exp(-5.0f * (MAX_INTENSITY - m_fShakeIntensity) / MAX_INTENSITY), 0.0f, 1.0f);
  return (x + 1.0f) * 0.5f;
}
