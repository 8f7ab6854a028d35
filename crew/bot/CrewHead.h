#pragma once
// The head object of a bot as the bot drives it: placed in the cockpit and turned by the head
// controls. The cameras' head body answers it; the bot knows its head only through it.
#include "interfaces/math/Rotation3.h"
#include "interfaces/math/Vector.h"

namespace SimulationSystem
{
class ICrewHead
{
public:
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

protected:
  ~ICrewHead() = default;
};
} // namespace SimulationSystem
