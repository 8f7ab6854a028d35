#pragma once
// A body whose airscrews strike what they touch and break on it (an aircraft): what a fragment
// that touches it asks of it.
#include "interfaces/flightmodel/Result.h"

namespace Collision
{
class CConvex;
}

namespace TVK
{
class CAirscrew;
}

namespace SimulationSystem
{
class IAirscrewCarrier
{
public:
  // The engine (1..4) whose airscrew the convex is, 0 for none.
  virtual int airscrewOfPart(const Collision::CConvex* part) const = 0;
  virtual TVK::CAirscrew* getPointerToAirscrew(int n) = 0;
  // The network image's propeller speed of engine n, signed by its turn (rpm).
  virtual double getNetImageAirscrewRPM(int n) const = 0;
  // This body's part struck by an airscrew; 0 when it was hit.
  virtual TVK::RESULT collisionByAirscrew(const Collision::CConvex* part, const TVK::CAirscrew* airscrew) = 0;
  virtual TVK::RESULT damageAirscrew(int n, double speed, double coefficient) = 0;

protected:
  ~IAirscrewCarrier() = default;
};
} // namespace SimulationSystem
