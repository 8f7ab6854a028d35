#pragma once
// The landing gear: its retraction between the up and down locks in the type's time, the gear
// posts and their wheels as the ground contact left them in the last step, the centre-line wheel's
// steering and lock, the brakes, and the gear's damage and repair.
#include "interfaces/flightmodel/AeroplaneData.h"
#include "interfaces/flightmodel/Result.h"
#include "interfaces/flightmodel/Terrain.h"

#include <vector>

namespace TVK
{
class CGroundContact;
struct SContactPoint;
struct SGroundControls;

class CGearPost
{
public:
  CGearPost(int item, double travel) : m_iItem(item), m_dTravel(travel) {}

  int getItem() const { return m_iItem; }
  // 0 retracted .. 1 down.
  double getRetractionPhase() const { return m_dPhase; }
  // 0 free .. 1 pressed through its travel.
  double getStockCompressionNormalized() const { return m_dCompression; }
  double getLife() const { return m_dLife; }
  bool isBroken() const { return m_dLife <= 0.0; }

private:
  friend class CLandingGear;
  int m_iItem;
  double m_dTravel;
  double m_dPhase = 1.0;
  double m_dCompression = 0.0;
  double m_dLife = 1.0;
};

class CWheel
{
public:
  CWheel(int item, CGearPost* post) : m_iItem(item), m_pPost(post) {}

  int getItem() const { return m_iItem; }
  // The post the wheel stands on (any argument: a wheel has one).
  CGearPost* getPointerToGearPost(int) const { return m_pPost; }
  bool isInContact() const { return m_bContact; }
  // m/s over the ground, and the ground's push along its normal, N.
  double getGroundSpeed() const { return m_dGroundSpeed; }
  double getNormalForce() const { return m_dNormalForce; }
  void getTerrainProperties(STerrainProperties& out) const { out = m_Terrain; }
  // 0..1 of the last step.
  double getBrake() const { return m_dBrake; }

private:
  friend class CLandingGear;
  int m_iItem;
  CGearPost* m_pPost;
  bool m_bContact = false;
  double m_dGroundSpeed = 0.0;
  double m_dNormalForce = 0.0;
  double m_dBrake = 0.0;
  STerrainProperties m_Terrain;
};

class CLandingGear
{
public:
  // What gearUpCommand answers on the ground while the wheels carry weight.
  static constexpr RESULT GEAR_UP_REFUSED = RESULT_NOTHING_TO_DO;
  // The roll the type's braking distance is given for, m/s.
  static constexpr double BRAKING_SPEED = 20.0;

  explicit CLandingGear(const SAeroplaneData& data);
  CLandingGear(const CLandingGear&) = delete;
  CLandingGear& operator=(const CLandingGear&) = delete;

  // Placement: the gear locked down or up, brakes off, the lock released; posts keep their damage.
  void reset(bool down);
  // Runs the retraction one step.
  void simulate(double dt);
  // Takes the wheels' contact of the step just computed.
  void update(const CGroundContact& contact, const CEarth_Terrain& terrain);
  // The ground contact's share of the gear for the next step; steering −1..1 from the pedals.
  void fillGroundControls(double steering, SGroundControls& out) const;

  bool isRetractionGear() const { return m_Data.m_dRetractionTime > 0.0; }
  // 0 up .. 1 down.
  double getGearPosition() const { return m_dPosition; }
  // Puts the gear there at once, the command following (placement and the aircraft's own control).
  void setGearPosition(double position);
  RESULT gearUpCommand();
  RESULT gearDnCommand();
  RESULT switchGearCommand();
  bool getGearDnCommand() const { return m_bDown; }
  // The command as a lever position: 0 up, 1 down.
  double getGearControl() const { return m_bDown ? 1.0 : 0.0; }
  bool isGearUpLocked() const { return m_dPosition <= 0.0; }
  bool isGearDnLocked() const { return m_dPosition >= 1.0; }
  bool isWeightOnWheels() const { return m_bWeightOnWheels; }
  // Lock sounds the stand-in does not model.
  bool getGearUpLockSound() const { return false; }
  bool getGearDnLockSound() const { return false; }
  // How far the gear stands out in the airflow, 0 up .. 1 down.
  virtual double getGearFactor() const { return m_dPosition; }
  // The four sound values the gear publishes (retraction motors and struts): quiet here.
  double m_dSoundValue1 = 0.0;
  double m_dSoundValue2 = 0.0;
  double m_dSoundValue3 = 0.0;
  double m_dSoundValue4 = 0.0;

  bool isTailWheelControllable() const { return m_Data.m_iTailWheel == TAIL_WHEEL_CONTROLLABLE && hasCentreWheel(); }
  bool isTailWheelControlled() const;
  bool isTailWheelLockable() const { return m_Data.m_iTailWheel == TAIL_WHEEL_LOCKABLE && hasCentreWheel(); }
  bool isTailWheelLocked() const { return isTailWheelLockable() && m_bTailWheelLock; }
  bool getTailWheelLockCommand() const { return m_bTailWheelLock; }
  // RESULT_NOTHING_TO_DO for a wheel without a lock.
  RESULT switchTailWheelLockCommand();

  // Brakes 0..1: both sides, the left or right side alone, the centre-line wheel.
  void setWheelBrakesSignal(double value) { setBrake(m_dBrakes, value); }
  void setWheelBrakesLeftSignal(double value) { setBrake(m_dBrakesLeft, value); }
  void setWheelBrakesRightSignal(double value) { setBrake(m_dBrakesRight, value); }
  void setWheelBrakesCentralSignal(double value) { setBrake(m_dBrakesCentral, value); }
  double getWheelBrakes() const { return m_dBrakes; }
  void switchParkingBrakesCommand() { m_bParkingBrakes = !m_bParkingBrakes; }
  bool getParkingBrakesCommand() const { return m_bParkingBrakes; }
  // The brakes' friction on dry ground that stops a BRAKING_SPEED roll in the type's distance.
  double getBrakeFriction() const { return m_dBrakeFriction; }

  int getNumGearPosts() const { return int(m_Posts.size()); }
  CGearPost* getPointerToGearPost(int index);
  int getNumWheels() const { return int(m_Wheels.size()); }
  CWheel* getPointerToWheel(int index);
  // The wheel on an item, or null.
  CWheel* getPointerToWheelOfItem(int item);
  // Items of the gear: the posts' wheels.
  int getNumGearItems() const { return int(m_Posts.size()); }

  // A hit of damage 0..1 on a post; a broken post carries nothing.
  RESULT damage(int post, double damage);
  double getLife() const;
  bool isNeedToRepair() const { return getLife() < 1.0; }
  // One step of a repair that takes repairTime seconds for the whole gear.
  void repair(double repairTime, double dt);

private:
  bool hasCentreWheel() const;
  static void setBrake(double& brake, double value);

  const SLandingGearData& m_Data;
  std::vector<double> m_WheelSide;
  std::vector<CGearPost> m_Posts;
  std::vector<CWheel> m_Wheels;
  double m_dBrakeFriction = 0.0;
  double m_dPosition = 1.0;
  bool m_bDown = true;
  bool m_bWeightOnWheels = false;
  bool m_bTailWheelLock = false;
  bool m_bParkingBrakes = false;
  double m_dBrakes = 0.0, m_dBrakesLeft = 0.0, m_dBrakesRight = 0.0, m_dBrakesCentral = 0.0;
};
} // namespace TVK
