#pragma once
// A gun's mount on an aircraft part: where the gun sits (its default pose and, for a movable gun,
// further poses by stage that the gun travels through on command), its position argument, and the
// gun it carries.
#include "interfaces/flightmodel/Result.h"
#include "interfaces/flightmodel/StaticObject.h"

#include <vector>

namespace TVK
{
class CGun;

// Positions in metres, angles (yaw, pitch, roll) in radians; the carriage in its part's frame, the
// gun in the carriage's.
struct SCarriagePerformance
{
  double m_Position[3] = {};
  double m_YawPitchRoll[3] = {};
  double m_dMass = 0.0;
  double m_MassPosition[3] = {};
  double m_MOI[6] = {};
  double m_dCxaS = 0.0;
  double m_DragPosition[3] = {};
  double m_DefaultGunPosition[3] = {};
  double m_DefaultGunYawPitchRoll[3] = {};
  double m_dDefaultGunCxaS = 0.0;
  double m_DefaultGunDragPosition[3] = {};
  int m_iGunPositionArgIdx = -1;
  // The argument's value at the default pose and at the last stage.
  double m_GunPositionArgKeys[2] = {0.0, 1.0};
  int m_iGunMovingSoundIdx = -1;
  // Seconds: out to the last stage, back to the default pose, and the pause before either starts.
  double m_GunMovingTime[3] = {};
};

struct SGunPosition
{
  // 1, 2 ... along the travel away from the default pose (stage 0).
  int m_iStage = 1;
  double m_Position[3] = {};
  double m_YawPitchRoll[3] = {};
  double m_dCxaS = 0.0;
  double m_DragPosition[3] = {};
};

class CCarriage
{
public:
  static constexpr int MAX_GUN_POSITIONS = 16;

  // The image mode (a replica's carriage) is accepted and changes nothing here. A negative mass
  // is refused.
  RESULT init(const SCarriagePerformance& performance, bool imageMode);
  const SCarriagePerformance& getPerformance() const { return m_Performance; }
  // The gun stays the caller's; null is refused.
  RESULT attachGun(CGun* gun);
  CGun* getPointerToGun() const { return m_pGun; }
  // A stage outside 1..MAX_GUN_POSITIONS or taken already is reported and nothing is added.
  RESULT addGunPosition(const SGunPosition& position);
  int getGunPositionsCount() const { return int(m_Stages.size()); }

  // The gun's pose in the part's frame (position and orientation), interpolated along its travel.
  // Clears the moved flag.
  RESULT getGunPositionAndOrientation_ics(CStaticObject& out);

  bool isGunMovable() const { return m_Stages.size() > 1; }
  // Toggles the travel's goal between the default pose and the last stage.
  RESULT gunMoveCommand();
  // True while the goal is the last stage.
  bool getGunMovingCommand() const { return m_bMoveCommand; }
  bool isGunMoving() const;
  // The pose changed since the last getGunPositionAndOrientation_ics.
  bool isGunMoved() const { return m_bMoved; }
  // 0 at the default pose .. 1 at the last stage.
  double getGunTravel() const { return m_dTravel; }
  double getGunPositionArg() const;
  int getGunPositionArgIdx() const { return m_Performance.m_iGunPositionArgIdx; }

  // Sounds are the client's: the index and whether the movement sound runs; no volume here.
  int getGunMovingSoundIdx() const { return m_Performance.m_iGunMovingSoundIdx; }
  bool isGunMovingSound() const { return isGunMoving(); }
  bool isGunMovingForwardSound() const { return isGunMoving() && m_bMoveCommand; }
  bool isGunMovingBackSound() const { return isGunMoving() && !m_bMoveCommand; }
  double getGunMovingSoundVolume() const { return 0.0; }

  void simulate(double dt);

private:
  struct SStage
  {
    int m_iStage = 0;
    double m_Position[3] = {};
    double m_YawPitchRoll[3] = {};
  };

  SCarriagePerformance m_Performance;
  CStaticObject m_Frame;
  CGun* m_pGun = nullptr;
  // Sorted by stage; the default pose first.
  std::vector<SStage> m_Stages;
  bool m_bMoveCommand = false;
  double m_dTravel = 0.0;
  double m_dPause = 0.0;
  bool m_bMoved = true;
};
} // namespace TVK
