#pragma once
// The pilot's side of the conversation with an airfield's tower: choosing a friendly field, its
// taxi route, the taxi, take-off, approach and landing clearances, and the geometry the take-off,
// landing and taxi tasks fly. The group leader talks for its flight; wingmen coordinate with the
// leader through object messages.
#include "interfaces/mission/MissionObject.h"
#include "objects/WorldState.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace SimulationSystem
{
class CAirfield;
class CController;
class CControlled;
class CPhysicsBody;
class CPlane;
class IObjectWorld;
struct SObjectMessage;

// What a take-off interrupted by a command keeps to pick up again.
struct STowerSnapshot
{
  std::int32_t m_iTimerCount = 0;
  float m_Timers[4] = {};
  bool m_bDeparture = false, m_bArrival = false;
  std::uint32_t m_uFlags = 0;
  bool m_bTaxiing = false, m_bAtTakeoffPoint = false, m_bRouteReceived = false, m_bWayHomeReported = false,
       m_bAirfieldChosen = false;
  Vec3f m_TaxiTarget{}, m_TaxiDirection{}, m_RunwayDirection{}, m_RunwayBackPoint{}, m_TakeoffPoint{};
  Vec3f m_LandingBox[4]{};
  std::int32_t m_iArrivalIndex = -1;
};

struct STowerExchange
{
  using VPPPoint = MissionManagerSpace::MAirfield::VPPPoint;

  // Flags.
  static constexpr std::uint32_t TF_TAXI_REQUESTED = 0x1;
  static constexpr std::uint32_t TF_TAXI_CLEARED = 0x2;
  static constexpr std::uint32_t TF_TAKEOFF_REQUESTED = 0x4;
  static constexpr std::uint32_t TF_TAKEOFF_CLEARED = 0x8;
  static constexpr std::uint32_t TF_LANDING_REQUESTED = 0x10;
  static constexpr std::uint32_t TF_LANDING_CLEARED = 0x20;
  static constexpr std::uint32_t TF_AIRBORNE_REPORTED = 0x40;
  static constexpr std::uint32_t TF_APPROACH = 0x80;
  static constexpr std::uint32_t TF_LANDING_ORDER = 0x100;
  static constexpr std::uint32_t TF_LANDED_REPORTED = 0x200;
  static constexpr std::uint32_t TF_ROUTE_ENTERED = 0x400;
  static constexpr std::uint32_t TF_ALL = 0x7ff;

  // Messages between pilots; the tower's own are the airfield's.
  static constexpr std::int32_t PM_START_DEPARTURE = std::int32_t(0xdeed0007u);
  static constexpr std::int32_t PM_WINGMAN_READY = std::int32_t(0xdeed0008u);
  static constexpr std::int32_t PM_LAND = std::int32_t(0xdeed0009u);
  static constexpr std::int32_t PM_ROUTE_ENTERED = std::int32_t(0xdeed000au);

  static constexpr int TIMERS = 4;
  static constexpr float TIMER_IDLE = -20.0f;
  static constexpr float TIMER_FIRE_LOW = -10.0f;
  enum ETimer : int
  {
    TIMER_TAXI = 0,
    TIMER_TAKEOFF = 1,
    TIMER_ARRIVAL = 2,
    TIMER_READY = 3,
  };
  static constexpr std::int32_t ROUTE_POINT_SIZE = 32;
  static constexpr std::int32_t MAX_ROUTE_POINTS = 256;
  static constexpr std::int32_t RUNWAY_KIND = 2;
  // Bytes of a landing order's data that are read: the destination and the heading.
  static constexpr std::int32_t LAND_DATA_READ = 28;
  static constexpr std::int32_t LAND_DATA_SIZE = 128;
  static constexpr std::uint32_t SKIP_PERIOD = 50;

  CController* m_pOwner = nullptr;
  CControlled* m_pPilot = nullptr;
  IObjectWorld* m_pWorld = nullptr;
  CPlane* m_pAircraft = nullptr;
  std::int32_t m_iTimerCount = TIMERS;
  float m_Timers[TIMERS] = {TIMER_IDLE, TIMER_IDLE, TIMER_IDLE, TIMER_IDLE};
  std::vector<std::uint32_t> m_Waiting;
  bool m_bDeparture = false;
  bool m_bArrival = false;
  std::vector<VPPPoint> m_Route;
  VPPPoint m_RouteAnchor{};
  CAirfield* m_pAirfield = nullptr;
  std::uint32_t m_uFlags = 0;
  bool m_bTaxiing = false;
  bool m_bAtTakeoffPoint = false;
  bool m_bRouteReceived = false;
  bool m_bWayHomeReported = false;
  bool m_bAirfieldChosen = false;
  Vec3f m_TaxiTarget{0.0f, 0.0f, 0.0f};
  Vec3f m_TaxiDirection{1.0f, 0.0f, 0.0f};
  Vec3f m_RunwayDirection{1.0f, 0.0f, 0.0f};
  Vec3f m_RunwayBackPoint{0.0f, 0.0f, 0.0f};
  Vec3f m_TakeoffPoint{0.0f, 0.0f, 0.0f};
  Vec3f m_LandingBox[4]{};
  std::int32_t m_iArrivalIndex = -1;

  // Chooses the nearest friendly airfield below radius metres of position and builds the
  // geometry; heading (radians) turns it where there is none.
  void selectAirfield(const Vec3d& position, double radius, float heading);
  void setMode(bool departure);
  std::int32_t findNearestRoutePoint() const;
  // The aircraft leading its shared group when that is an aircraft, else the aircraft itself.
  static CPlane* getGroupLeader(CPlane* aircraft);
  // 1-based slot in the shared group, 0 without one.
  static std::int32_t getGroupSlot(const CPlane* aircraft);
  static bool allEnginesRunning(const CPlane* aircraft);
  void saveState(STowerSnapshot& out) const;
  void restoreState(const STowerSnapshot& in);

  // The per-step exchange of the controller's step; active is its control-active flag.
  void step(CController* controller, bool active, double dt);
  // An object message the pilot's body received.
  void onMessage(std::int32_t sender, const SObjectMessage& message, bool active);
  // A mission command of an active pilot (kind, and a landing order's destination bytes).
  void onCommand(std::int32_t kind, const std::uint8_t* destination, std::int32_t size);

  // Fired timers are set idle; true when the timer fired.
  bool fires(int timer);

private:
  bool resolveAircraft();
  void receiveRoute(std::int32_t sender, const SObjectMessage& message);
  // Direction, take-off and back point and the landing box from the route's first runway point.
  void takeRunway();
  std::int32_t firstRunwayPoint() const;
  void buildBox(const Vec3f& origin, const Vec3f& xAxis, const Vec3f& zAxis, float height, float side);
  void departureStep();
  void taxiStep(CPlane* leader, bool wingman);
  void lineUp(float reach);
  void arrivalStep();
  void landingChecks();
  void leaveGroupOnFinal();
  void taxiIn();
  void wingmanDeparture(CPlane* leader);
  void leaderDeparture();
  void requestTakeoff();
  void walkWaiting();
  void followRoute(CPlane* leader, float reach);
  void aimTaxiIn();
  bool isHumanPilot() const;
  bool humanFirstCrew() const;
  CPlane* planeOf(std::uint32_t gid) const;
  static CPhysicsBody* pilotOf(const CPlane* plane);
  void requestTaxi();

  // Messages and phrases.
  void send(CPhysicsBody* target, std::int32_t code, std::int32_t param1, std::int32_t param2 = 0,
            const std::uint8_t* data = nullptr, std::int32_t size = 0);
  void sendToSelf(std::int32_t code, std::int32_t param1, std::int32_t param2 = 0);
  void sendToMembers(std::int32_t code, std::int32_t param1, const std::uint8_t* data = nullptr,
                     std::int32_t size = 0);
  void say(const char* phrase, bool toAll = false);
  // The phrase of the group's size: "tp_sing_", "tp_pair_" or "tp_grp_" and the rest.
  void sayForGroup(const char* rest, bool toAll = false);
  std::vector<std::uint32_t> otherMembers() const;
  bool isLeader() const;
  bool isGroupOrPilot(std::int32_t sender) const;
  bool isAirfieldLeaderOrSelf(std::int32_t sender) const;
  bool isOwnPilot(std::int32_t sender) const;
  bool isLeaderPilot(std::int32_t sender) const;
  bool refuse(std::int32_t sender, std::int32_t code, const char* why);

  void handleClearance(std::int32_t sender, const SObjectMessage& message);
  void handleGroupReport(std::int32_t sender, const SObjectMessage& message);
  void handleTaxiAnswer(const SObjectMessage& message);
  void handleTakeoffAnswer(const SObjectMessage& message);
  void handleAirborne(const SObjectMessage& message);
  void handleApproach();
  void handleLanding(std::int32_t sender, const SObjectMessage& message);
  void handleStart();
  void handleReady(const SObjectMessage& message);
  void handleLand(std::int32_t sender, const SObjectMessage& message);
  void handleRouteEntered(std::int32_t sender);
  void stopDeparture();
  void startArrival();

  bool m_bActive = false;
  std::set<std::pair<std::int32_t, std::int32_t>> m_Refused;
};
} // namespace SimulationSystem
