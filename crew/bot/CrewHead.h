#pragma once
// The head object of a bot as the bot drives it: placed in the cockpit and turned by the head
// controls. The cameras' head body answers it; the bot knows its head only through it.
#include "interfaces/math/Rotation3.h"
#include "interfaces/math/Vector.h"

#include <cstdint>

namespace SimulationSystem
{
class ICrewHead
{
public:
  // The block of physiology effects the head publishes as animation arguments 5..23; the
  // physiology writes the entries it names, the head the drops, spray and canopy.
  static constexpr int PHYSIO_ARGS = 19;
  enum EPhysioArg : int
  {
    PA_PAIN = 0,
    PA_PAIN_EFFECT = 1,
    PA_PAIN_SHOCK = 2,
    PA_DIZZINESS = 3,
    PA_HYPOXIA = 4,
    PA_REDOUT = 5,
    PA_TUNNEL = 6,
    PA_BLACKOUT = 7,
    PA_BLACKOUT_DEEP = 8,
    PA_BLUR = 9,
    PA_DROPS = 10,
    PA_SPRAY = 11,
    PA_CANOPY = 12,
    PA_G_INDICATOR = 13,
  };

  virtual float* getPhysioArgs() = 0;
  virtual void setHeadPosition(const Math::Vector<3, float>& position) = 0;
  // Radians.
  virtual void setHeadAngles(float roll, float yaw, float pitch) = 0;
  virtual float getHeadYaw() const = 0;
  virtual float getHeadPitch() const = 0;
  virtual void setHeadZoom(float zoom) = 0;
  // Null clears it.
  virtual void setOverrideOrientation(const Math::Rotation3<float>* orientation) = 0;
  // While the head zooms by itself the bot leaves the zoom control alone.
  virtual bool isZoomBusy() const = 0;
  // The pose the head zooms in ("zoom" for a narrow-sighted hand gun); empty clears it.
  virtual void setZoomMode(const char* name) = 0;
  // The head's image attributes (a released figure's head stops interpolating its rotation).
  virtual void setHeadImageAttrs(std::uint16_t attrs) = 0;

protected:
  ~ICrewHead() = default;
};
} // namespace SimulationSystem
