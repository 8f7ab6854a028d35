#pragma once
// The aeroplane of the flight model and the registry of aircraft types. The registry maps the
// class names of the type table (data/FlightModels/PlaneTypes.txt) to type numbers 1..100 and
// holds each type's flight-model data, read when a mission loads; a type whose file is missing or
// malformed is reported and left unregistered.
#include "interfaces/flightmodel/ASS.h"
#include "interfaces/flightmodel/AdditionalElement.h"
#include "interfaces/flightmodel/DropObject.h"
#include "interfaces/flightmodel/Aerodynamics.h"
#include "interfaces/flightmodel/AeroplaneData.h"
#include "interfaces/flightmodel/Airframe.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/CockpitControls.h"
#include "interfaces/flightmodel/CockpitInstruments.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/DynamicBody.h"
#include "interfaces/flightmodel/GroundContact.h"
#include "interfaces/flightmodel/Instruments.h"
#include "interfaces/flightmodel/OrdnanceControls.h"
#include "interfaces/flightmodel/PipelineSystem.h"
#include "interfaces/flightmodel/LandingGear.h"
#include "interfaces/flightmodel/PowerPlant.h"
#include "interfaces/flightmodel/ProcessState.h"
#include "interfaces/flightmodel/Result.h"
#include "interfaces/flightmodel/Terrain.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace TVK
{
class CCarriage;

// One line of the registry's account of a load: a registered type or one left out, and why.
struct SPlaneTypeLine
{
  int m_iType = 0;
  std::string m_sClassName;
  std::string m_sFile;
  bool m_bRegistered = false;
  // Empty for a registered type.
  std::string m_sReason;
};

// The pilot's controls: stick and pedals −1..1 (back, right, right pedal positive) with their
// trims in the same units, throttle, brakes, gear and bomb doors 0..1, flaps in radians.
enum EFlightControl : int
{
  CONTROL_ELEVATOR = 0,
  CONTROL_AILERON,
  CONTROL_RUDDER,
  CONTROL_ELEVATOR_TRIM,
  CONTROL_AILERON_TRIM,
  CONTROL_RUDDER_TRIM,
  CONTROL_THROTTLE,
  CONTROL_FLAPS,
  CONTROL_BRAKES,
  CONTROL_GEAR,
  CONTROL_BOMB_DOORS,
  CONTROLS_COUNT
};

// The state a network body carries, in order.
struct SNetBodyState
{
  double m_Position[3] = {};
  float m_Velocity[3] = {};
  // x, y, z, w.
  float m_Quaternion[4] = {};
  float m_RotationSpeed[3] = {};
  float m_Point[3] = {};
  float m_Vector[3] = {};
  float m_fScalar = 0.0f;
};

class CAeroplane
{
public:
  static constexpr int PLANE_TYPES_TOTAL = 100;
  // Type numbers no aircraft uses.
  static constexpr int FIRST_UNASSIGNED_TYPE = 85;
  static constexpr int LAST_UNASSIGNED_TYPE = 99;
  static constexpr const char* PLANE_TYPES_FILE = "FlightModels/PlaneTypes.txt";

  // 1..getPlaneTypesTotal() for a registered class name (matched exactly), 0 otherwise.
  static int getPlaneType(const char* className);
  static int getPlaneTypesTotal() { return PLANE_TYPES_TOTAL; }
  // A new aeroplane of a registered type (the caller deletes it), or null.
  static CAeroplane* createAeroplane(int type);
  // The aeroplane states a pipeline's automatic controller keys its configurations by:
  // "PARKING" 0, "TAXIING" 1, "TAKEOFF" 2, "FLIGHT" 3, "LANDING" 4. RESULT_BAD_INPUT for another
  // text, the state untouched.
  static RESULT parseState(const char* text, int& state);

  // Forgets the registered types, then reads the type table and every type's file (named relative
  // to the table's folder). Answers the number of types registered.
  static int loadPlaneTypes(const char* tableFile);
  static void clearPlaneTypes();
  // The account of the last load, in the table's order.
  static std::vector<SPlaneTypeLine> getPlaneTypeLines();
  // A registered type's data, or null.
  static std::shared_ptr<const SAeroplaneData> getPlaneData(int type);

  virtual ~CAeroplane();
  CAeroplane(const CAeroplane&) = delete;
  CAeroplane& operator=(const CAeroplane&) = delete;

  int getPlaneType() const { return m_pData->m_iType; }
  const SAeroplaneData& getData() const { return *m_pData; }
  const std::string& getModelName() const { return m_pData->m_sModelName; }
  CContentType getContentType() const { return CContentType(m_pData->m_iContentType); }
  int getItemsCount() const { return int(m_pData->m_Items.size()); }
  int getEnginesCount() const { return int(m_pData->m_Engines.size()); }

  // The longest step the dynamics take, seconds.
  static constexpr double MAX_STEP = 0.05;
  // What setInTheFlight answers for a state it cannot take.
  static constexpr RESULT PLACEMENT_REFUSED = -1;
  // Placed in the air, the aircraft lifted off this long ago; placed on the ground, it touched down.
  static constexpr double LONG_AGO = 3600.0;

  // Without these the aircraft flies in the standard atmosphere without wind over the flat world.
  void setTerrain(const CEarth_Terrain* terrain) { m_pTerrain = terrain ? terrain : &m_FlatTerrain; }
  void setAtmosphere(const IAtmosphere* atmosphere) { m_pAtmosphere = atmosphere; }

  // Angles are yaw, pitch, roll; speed (through the air) and rotation in own axes. With trim the
  // elevator, throttle and the nose are set for level flight at that airspeed (the path through the
  // air stays as given).
  // PLACEMENT_REFUSED below the ground, for a negative speed or a non-finite value.
  virtual RESULT setInTheFlight(const double position[3], const double angles[3], const double speed_ocs[3],
                                const double rotation_ocs[3], bool trim);
  // position y is the height of the reference point above the terrain; mode 0 cold, 1 hot, 2 running.
  virtual RESULT setOnTheGround(const double position[3], double heading, double pitch, int mode);
  // One step of the dynamics, 0 < dt <= MAX_STEP.
  virtual RESULT simulate(double dt);

  // Sets a control at once (the stick, pedals, trimmers, flaps and gear without their travel); the
  // throttle sets every engine's throttle.
  RESULT setControl(int control, double value);
  double getControl(int control) const;

  CControlSystem* getPointerToControlSystem() { return &m_ControlSystem; }
  const CControlSystem& getControlSystem() const { return m_ControlSystem; }
  // Null for a type without wheels.
  CLandingGear* getPointerToLandingGear() { return m_pData->m_Wheels.empty() ? nullptr : &m_LandingGear; }
  CCockpitControls* getPointerToCockpitControls() { return &m_Cockpit; }
  // The ground crew's repair phase and item, for the cockpit's show of it (0, 0: none).
  void setRepairStatus(int phase, int item)
  {
    m_RepairStatus[0] = phase;
    m_RepairStatus[1] = item;
  }
  int getRepairPhase() const { return m_RepairStatus[0]; }
  int getRepairItem() const { return m_RepairStatus[1]; }
  const CCockpitControls& getCockpitControls() const { return m_Cockpit; }
  bool getOpenCanopyCommand() const { return m_Cockpit.getOpenCanopyCommand(); }
  // The canopy cannot be opened: 1 while it is jammed.
  int getCockpitUnopenability() const { return m_Cockpit.isCanopyJammed() ? 1 : 0; }
  double getCanopyPosition() const { return m_Cockpit.getCanopyPosition(); }
  double getOpenCockpit() const { return m_Cockpit.getOpenCockpit(); }
  void removeCanopyCommand() { m_Cockpit.removeCanopyCommand(); }
  void switchLandingLightsCommand() { m_Cockpit.switchLandingLightsCommand(); }
  void switchNavigationLightsCommand() { m_Cockpit.switchNavigationLightsCommand(); }
  bool getFormationLights() const { return m_Cockpit.getFormationLights(); }
  // The formation lamps 0..3, 0..1: all follow the one switch.
  double getFormationLights(int lamp) const { return lamp >= 0 && lamp < 4 && getFormationLights() ? 1.0 : 0.0; }
  void switchAttackSirenCommand() { m_Cockpit.switchAttackSirenCommand(); }
  RESULT switchAirBrakesCommand() { return m_ControlSystem.switchAirBrakesCommand(); }
  // 1 full physics, 0 without the moments that the easy settings leave out; the stand-in keeps
  // the value for its callers and flies the same either way.
  void setPhysicsRealism(int realism) { m_iPhysicsRealism = realism; }
  int getPhysicsRealism() const { return m_iPhysicsRealism; }

  // Engines and their airscrews by number, 1..getEnginesCount(); out of range null (or 0) with a
  // report.
  CEngine* getPointerToEngine(int engine) const;
  CAirscrew* getPointerToAirscrew(int engine) const;
  double getEngineThrottle(int engine) const;
  CFuelSystem* getPointerToFuelSystem() { return &m_PowerPlant.getFuelSystem(); }
  // Null for a type without.
  COxygenSystem* getPointerToOxygenSystem() { return m_PowerPlant.getOxygenSystem(); }
  // Sirens 0..1; null for one the type lacks.
  CImpeller* getPointerToImpeller(int index) { return m_PowerPlant.getImpeller(index); }
  CPowerPlant& getPowerPlant() { return m_PowerPlant; }
  const CPowerPlant& getPowerPlant() const { return m_PowerPlant; }

  CDynamicBody* getPointerToDynamicBody() { return &m_Body; }
  const CDynamicBody& getDynamicBody() const { return m_Body; }
  SInstruments* getPointerToInstruments() { return &m_Instruments; }
  const CGroundContact& getGroundContact() const { return m_Gear; }
  // The ground scrape of the last step (CGroundContact::getDust).
  double getDust(CVector3D& point) const { return m_Gear.getDust(point); }
  // The ground's push on the fuselage of the last step, in weights (CGroundContact::getBodyReaction).
  double getBodyGroundReactionNormailzed() const { return m_Gear.getBodyReaction(); }
  CASS* getPointerToASS() { return m_pData->m_iContentType == CContentType::CONTENT_WWI ? nullptr : m_pASS.get(); }
  CWW1ASS* getPointerToWW1ASS();
  // The developers' damage-animation test event, held and toggled from the cockpit.
  void FOR_TEST_setEvent(bool on) { m_bTestEvent = on; }
  void FOR_TEST_setEvent_toggled(bool toggled) { m_bTestEventToggled = toggled; }
  bool FOR_TEST_getEvent() const { return m_bTestEvent; }
  bool FOR_TEST_getEvent_toggled() const { return m_bTestEventToggled; }

  // Seconds since lift-off (positive) or since touchdown (negative).
  double getInFlightTimer() const { return m_dInFlightTimer; }
  // Seconds in contact (≥ 0), or minus the seconds since the last contact.
  double getInContactTimer() const { return m_dInContactTimer; }
  bool isInFlight() const { return m_dInFlightTimer > 0.0; }
  double getContactDistance() const { return m_Gear.getContactDistance(); }
  // The least height above the roughness-raised general surface over the next t seconds of
  // straight flight.
  double getClosestDistanceToTerrainGeneralSurfaceWithMaxRoughnessDuringTheTime(double t) const;

  // Air data. With groundSpeed the wind is left out.
  double calcDynamicPressureInCoG(bool groundSpeed) const;
  void calcAnglesOfAttackAndSlipInCoG(double& alpha, double& beta, bool groundSpeed) const;
  void getVectorTAS_wcs(CVector3D& out) const { out = m_Body.getSpeed_bcs() - m_Wind; }
  void getVectorTAS_ocs(CVector3D& out) const;
  void getVectorEAS_wcs(CVector3D& out) const;
  void getWindSpeed_wcs(CVector3D& out) const { out = m_Wind; }
  void getWindSpeed_ocs(CVector3D& out) const { out = m_Body.getOrientation().calcVector3D_ocsByVector3D_bcs(m_Wind); }
  double getAirDensity() const { return m_Air.m_dDensity; }
  double getMass() const { return m_Body.getMass(); }
  double getNormalLoadFactor() const { return m_dNy; }
  // The stand-in's cowl flaps never buffet.
  bool getCowlFlapsShake() const { return false; }
  // 0..1: buffeting that grows near the stall and with dynamic pressure.
  double getAerodynamicShake() const;

  // Item frames (ics) inside the aircraft's frame (acs, its own axes about the centre of mass).
  RESULT calcPosition_acsByPosition_ics(int item, const CVector3D& p, CVector3D& out) const;
  RESULT calcPosition_icsByPosition_acs(int item, const CVector3D& p, CVector3D& out) const;
  RESULT calcVector3D_icsByVector3D_acs(int item, const CVector3D& v, CVector3D& out) const;
  RESULT calcVector3D_acsByVector3D_ics(int item, const CVector3D& v, CVector3D& out) const;
  RESULT calcStaticObject_icsByStaticObject_acs(int item, const CStaticObject& in, CStaticObject& out) const;

  // A network image's pose: world position, the rows of its world matrix, velocity and rotation
  // speed in world axes.
  RESULT setNetPositionAndOrientation(const double position[3], const double matrix[3][3], const float velocity[3],
                                      const float rotation[3]);
  void getWorldState(SNetBodyState& out) const;

  // Payload: cargo and bombs add mass and zero-lift drag until unloaded or released.
  // A point mass (negative takes mass off) at a position of an item's frame, such as a gun's
  // ammunition. The stand-in keeps the centre of mass and scales the moments with the mass; a
  // change that leaves no mass is refused.
  RESULT addItemPointMass(int item, double mass, const CVector3D& position_ics);
  RESULT loadCargo(double mass, double drag);
  RESULT unloadCargo();
  RESULT loadBombs(int count, double mass, double drag);
  // Releases up to n bombs; answers how many went.
  int bombRelease(int n);
  int getBombsCount() const { return m_iBombs; }
  // The damage model's increment of the zero-lift drag coefficient.
  RESULT setDamageDrag(double drag);
  // Racks and other fittings that stay: their mass and drag. Answers the element's number, or a
  // negative level for an unknown item or a bad value.
  int attachAdditionalElement(const SAdditionalElement& element);
  // The stores on the holders (0..99); 0 on success. A drop tank's pipeline tank leaves with it
  // when the stores are jettisoned.
  static constexpr int MAX_DROP_HOLDERS = 100;
  int attachDropObject(int holder, const SDropObject& object);
  int detachDropObject(int holder);
  // The next holder whose drop tank the jettison command let go, −1 when none; the tank named before
  // is emptied out of the system at the next call.
  int getDroppedFuelTankHolderIdx();
  void setRockets(int count) { m_iRockets = std::max(0, count); }
  int getRocketsCount() const { return m_iRockets; }
  // Ordnance commands and bomb doors (OrdnanceControls.h); the door command is the control's.
  COrdnanceControls& getOrdnanceControls() { return m_Ordnance; }
  const COrdnanceControls& getOrdnanceControls() const { return m_Ordnance; }
  bool getBombDoorsOpenCommand() const { return m_Controls[CONTROL_BOMB_DOORS] >= 0.5; }
  RESULT setBombDoorPosition(int door, double position);
  double getBombExplosionFusePosition() const { return m_Ordnance.getBombExplosionFusePosition(); }
  bool isBombholdersShouldBeDetached() const { return m_Ordnance.isBombholdersShouldBeDetached(); }
  std::vector<signed char> getBombholdersToDetach() const { return m_Ordnance.getBombholdersToDetach(); }
  void resetBombholdersToDetach() { m_Ordnance.resetBombholdersToDetach(); }
  double getDoorsPosition() const { return m_Ordnance.getDoorsPosition(); }
  void setPlayerPresence(bool present) { m_Ordnance.setPlayerPresence(present); }
  void setControlledByAI(bool ai) { m_Ordnance.setControlledByAI(ai); }

  // Weapons: a carriage (the caller's) on an item; its gun is stepped with the aircraft and its
  // rounds counted in the instruments. RESULT_OUT_OF_RANGE, reported, for an unknown item.
  RESULT attachCarriage(int item, CCarriage* carriage);
  int getCarriagesCount() const { return int(m_Carriages.size()); }
  CCockpitInstruments* getPointerToCockpitInstruments() { return &m_CockpitInstruments; }

  // Items, damage and break-up (Airframe.h); the aeroplane's own conveniences over them.
  CAirframe& getAirframe() { return *m_pAirframe; }
  const CAirframe& getAirframe() const { return *m_pAirframe; }
  int getNumItems() const { return m_pAirframe->getNumItems(); }
  CItem* const* getPointersToItems() const { return m_pAirframe->getPointersToItems(); }
  const bool* getExistsItems() const { return m_pAirframe->getExistsItems(); }
  CItem* getPointerToBaseItem() const { return m_pAirframe->getPointerToBaseItem(); }
  const CDamageModel& getDamageModel() const { return m_pAirframe->getDamageModel(); }
  double getLife() const { return m_pAirframe->getDamageModel().getLife(); }
  void setFire(double fire) { m_pAirframe->setFire(fire); }
  void setVulnerable(double value) { m_pAirframe->setVulnerable(value); }
  void setDamageable(double value) { m_pAirframe->setDamageable(value); }
  RESULT setDamageLevel(int level) { return m_pAirframe->setDamageLevel(level); }
  // A hit on a named part: its item and part are checked against the type's counts.
  RESULT directHit(const SUnitPart& part, const SDirectHitToArmored& hit) { return m_pAirframe->directHit(part, hit); }
  RESULT explosionHit(const SUnitPart& part, const SExplosionHitToArmored& hit)
  {
    return m_pAirframe->explosionHit(part, hit);
  }
  RESULT addCockpitDamage(int zone, double energy) { return m_pAirframe->addCockpitDamage(zone, energy); }
  bool isExplosion() const { return m_pAirframe->isExplosion(); }
  // The aircraft blew up: destroyed, and the explosion reported.
  void explode() { m_pAirframe->setExplosion(); }
  // The aeroplane leaves the picture (after its explosion); it still answers queries.
  void hide() { m_bHidden = true; }
  bool isHidden() const { return m_bHidden; }
  int getPartNumberForDisconnect() const { return m_pAirframe->getPartNumberForDisconnect(); }
  // The lost mass, lift and drag change the flight at once.
  RESULT disconnectPart(int n, SDebris& debris);
  // True once after a lost part came back on the airframe.
  bool isReConnectedParts() { return m_pAirframe->takeReConnectedParts(); }
  // A default record leaves the aeroplane whole; debris makes it a fragment of those items, placed
  // and moving as they were when they broke off.
  RESULT init(const SDebris& debris);
  bool isFragment() const { return m_bFragment; }
  // The network image's intake of a replicated damage state (Airframe.h).
  void setAllItemsInSystem(bool inSystem) { m_pAirframe->setAllItemsInSystem(inSystem); }
  int checkNetItemsConfiguration() { return m_pAirframe->checkNetItemsConfiguration(); }
  int checkNetAnimation(int id, double value) { return m_pAirframe->checkNetAnimation(id, value); }
  void rememberNetDamages() { m_pAirframe->rememberNetDamages(); }
  int checkNetDamages() { return m_pAirframe->checkNetDamages(); }
  void setNetAnimation() { m_pAirframe->setNetAnimation(); }
  // The pipeline fuel system, made for an aircraft whose configuration has one; the engines draw on
  // it instead of the classic fuel system until it is closed. createFuelSystem answers the one
  // that exists.
  CPipelineSystem* createFuelSystem();
  CPipelineSystem* getPointerToPipelineFuelSystem() { return m_pPipeline.get(); }
  void closeFuelSystem();
  // Exterior draw arguments (DrawArguments.h).
  float getDrawArgument(int id) const { return m_DrawArguments.get(id); }
  RESULT setDrawArgument(int id, float value) { return m_DrawArguments.set(id, value); }
  const CDrawArguments& getDrawArguments() const { return m_DrawArguments; }
  // Where a panel thrown off by an access-door argument starts: world position and velocity.
  RESULT getLeafTrashPositionAndVelocity(int id, double position[3], double velocity[3]) const;
  // Sound values of structural events the stand-in does not model: always quiet.
  double getGearDoorDamageSound() const { return 0.0; }
  double getBulgingPartDamageSound() const { return 0.0; }
  double getBreakUpSound() const { return 0.0; }
  double getAoASound() const { return 0.0; }
  double getStallSound() const { return 0.0; }
  double getGLoadSound() const { return 0.0; }
  double getCanopySound() const { return 0.0; }
  // The sound collection's queries under their own names: the same quiet values, the canopy's
  // movement from its position, and no door or skin damage events.
  double getBreakUpSoundValue() const { return getBreakUpSound(); }
  double getAoASoundValue() const { return getAoASound(); }
  double getStallSoundValue() const { return getStallSound(); }
  double getGLoadSoundValue() const { return getGLoadSound(); }
  double getCanopyMovingVolume() const { return isCanopyMovingSound() ? 1.0 : 0.0; }
  bool isCanopyMovingSound() const { return getCanopyPosition() > 0.0 && getCanopyPosition() < 1.0; }
  bool isCanopyOpenedSound() const { return false; }
  bool isCanopyClosedSound() const { return false; }
  bool isCanopyDoorOpenedSound() const { return false; }
  bool isCanopyDoorClosedSound() const { return false; }
  bool getGearDoorDamage(int, int) const { return false; }
  bool getBulgingPartsDamage(int) const { return false; }

  // Load factors along the own axes (specific force over g), the pilot's load (the normal load
  // factor as the body feels it, smoothed), the three dynamic pressures (at the centre of mass, the
  // tail and the wing tips, Pa) and the stick's pitch and roll force values (−1..1 of the type's
  // load at top speed).
  double m_dNx = 0.0, m_dNy = 1.0, m_dNz = 0.0;
  double m_dPilotLoad = 1.0;
  double m_dDynamicPressure = 0.0;
  double m_dDynamicPressureTail = 0.0;
  double m_dDynamicPressureWingTips = 0.0;
  double m_dPitchForce = 0.0;
  double m_dRollForce = 0.0;
  // The sideslip at the centre of mass of the last step, degrees, signed as calcAnglesOfAttackAndSlipInCoG.
  double m_dSlipAngle = 0.0;
  // The cockpit's lamp and gauge values, 0..1, by number: 12 the landing lights, 13 the navigation
  // lights; the stand-in leaves the others 0.
  static constexpr int COCKPIT_VALUES = 14;
  double m_CockpitValues[COCKPIT_VALUES] = {};

private:
  explicit CAeroplane(std::shared_ptr<const SAeroplaneData> data);

  struct SForces
  {
    CVector3D m_Force_bcs;
    CVector3D m_Moment_ocs;
    CVector3D m_RateDamping;
    CVector3D m_Specific_ocs;
    SAeroLoads m_Aero;
    int m_iContacts = 0;
  };

  void initFlightModel();
  RESULT reportNonFinite(int line, const char* method) const;
  void readAir();
  // The cockpit's start gauges from the engine furthest along its start.
  void showStartReadings();
  SStickLoads calcStickLoads() const;
  SAeroSurfaces calcSurfaces() const;
  // With the step dt the ground's push is bounded to what the step can take (CGroundContact).
  void calcForces(SForces& out, double dt = 0.0);
  void trimLevel(double airspeed);
  void updateTimers(bool contact, double dt);
  void updateAirData(const SForces& forces, double dt);
  void setPayloadMass(double mass);
  double calcPointDynamicPressure(const CVector3D& p_ocs) const;
  void simulateWeapons(double dt);
  // Runs use on the item's frame; RESULT_OUT_OF_RANGE, reported, for an unknown item.
  RESULT withItemFrame(int item, const char* method, const std::function<void(const CStaticObject&)>& use) const;

  std::shared_ptr<const SAeroplaneData> m_pData;
  CAerodynamics m_Aero;
  CPowerPlant m_PowerPlant;
  CGroundContact m_Gear;
  CControlSystem m_ControlSystem;
  CLandingGear m_LandingGear;
  CCockpitControls m_Cockpit;
  CDynamicBody m_Body;
  CEarth_Terrain m_FlatTerrain;
  const CEarth_Terrain* m_pTerrain = &m_FlatTerrain;
  const IAtmosphere* m_pAtmosphere = nullptr;
  std::unique_ptr<CASS> m_pASS;
  std::vector<CStaticObject> m_ItemFrames;
  SInstruments m_Instruments;
  double m_Controls[CONTROLS_COUNT] = {};
  SAirState m_Air;
  CVector3D m_Wind;
  double m_dInFlightTimer = LONG_AGO;
  double m_dInContactTimer = -LONG_AGO;
  double m_dCargoMass = 0.0, m_dCargoDrag = 0.0;
  int m_iBombs = 0;
  double m_dBombMass = 0.0, m_dBombDrag = 0.0;
  double m_dDamageDrag = 0.0;
  // What the airframe's losses took off the aeroplane so far (mass share and its point inertia).
  void initDamage();
  void applyAirframeLosses();
  void applyLostLift(const SAeroLoads& aero, const CVector3D& air_ocs, CVector3D& force, CVector3D& moment) const;
  void writeAnimationArguments();
  // The ground impacts of the last force calculation: broken gear, airframe damage, a crash.
  void applyImpacts();
  // A load factor n beyond the type's limits wears the wings, the more loaded side first.
  void applyLoadFactor(double n);
  CDrawArguments m_DrawArguments;
  std::unique_ptr<CAirframe> m_pAirframe;
  std::unique_ptr<CPipelineSystem> m_pPipeline;
  double m_dAppliedLostMass = 0.0;
  CVector3D m_AppliedLostInertia;
  bool m_bFragment = false;
  bool m_bHidden = false;
  bool m_bTestEvent = false;
  bool m_bTestEventToggled = false;
  // Slots of the named draw arguments of the data, by EAnimatedArgument.
  std::vector<std::pair<int, int>> m_AnimationSlots;
  double m_dAdditionalDrag = 0.0;
  int m_iAdditionalElements = 0;
  std::map<int, SDropObject> m_DropObjects;
  // The pipeline tank handed over at the last call, emptied at the next.
  int m_iDroppedTank = -1;
  int m_iRockets = 0;
  COrdnanceControls m_Ordnance;
  int m_iPhysicsRealism = 1;
  int m_RepairStatus[2] = {};
  std::vector<CCarriage*> m_Carriages;
  CCockpitInstruments m_CockpitInstruments;
  // The tail point and the wing tips, own axes.
  CVector3D m_TailPoint, m_LeftTip, m_RightTip;
};
} // namespace TVK
