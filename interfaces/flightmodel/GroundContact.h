#pragma once
// The aircraft's contact with the ground: one spring-damper per wheel (its travel from the type's
// wheel rows) and per fuselage point, rolling and sliding friction by surface, brakes, steering of
// a tail or nose wheel, and water as a surface of its own.
#include "interfaces/flightmodel/AeroplaneData.h"
#include "interfaces/flightmodel/Vector3D.h"

#include <vector>

namespace TVK
{
class CDynamicBody;
class CEarth_Terrain;

enum EContactKind : int
{
  CONTACT_WHEEL = 0,
  CONTACT_STEERED_WHEEL = 1,
  CONTACT_FUSELAGE = 2,
};

struct SContactPoint
{
  int m_iKind = CONTACT_WHEEL;
  // The wheel's item, or the item whose centre the fuselage point is.
  int m_iItem = 0;
  // Wheel centre at full extension (own axes), its radius (0 for a fuselage point) and travel.
  CVector3D m_Position_ocs;
  double m_dRadius = 0.0;
  double m_dTravel = 0.0;
  double m_dStiffness = 0.0;
  double m_dDamping = 0.0;
  // A braked wheel holds to the ground point it stopped on until the load breaks it loose.
  bool m_bHeld = false;
  // A wheel whose item the airframe has lost keeps its row but touches nothing.
  bool m_bLost = false;
  CVector3D m_Anchor;
  // Of the last step: the ground point under it and the brake it had.
  bool m_bContact = false;
  bool m_bWater = false;
  double m_dCompression = 0.0;
  double m_dForce = 0.0;
  double m_dSpeed = 0.0;
  double m_dBrake = 0.0;
  CVector3D m_Ground;
  // The speed it came down onto the ground with, m/s, kept while it stays in contact; set in the
  // step it touched (m_bTouched).
  double m_dImpact = 0.0;
  bool m_bTouched = false;
  // Of this step's first pass: its depth below the ground, the ground's normal, the point's lever
  // from the centre of mass (own axes) and its velocity (base axes).
  double m_dDepth = 0.0;
  CVector3D m_Normal;
  CVector3D m_Lever;
  CVector3D m_Velocity;
};

inline constexpr int MAX_WHEEL_ROWS = 4;
inline constexpr double DEFAULT_BRAKE_FRICTION = 0.5;

// The pilot's share of the ground work: brakes 0..1, steering −1 (left) .. 1 (right), gear 0..1.
struct SGroundControls
{
  double m_dBrakes = 0.0;
  double m_dSteering = 0.0;
  double m_dGear = 1.0;
  // Friction a full brake adds to rolling.
  double m_dBrakeFriction = DEFAULT_BRAKE_FRICTION;
  // Per wheel row, over m_dBrakes: its own brake, and a broken post that carries nothing.
  double m_WheelBrakes[MAX_WHEEL_ROWS] = {};
  bool m_WheelBroken[MAX_WHEEL_ROWS] = {};
  // A centre-line wheel that castors holds nothing sideways.
  bool m_bCentreCastors = false;
};

struct SSurfaceFriction
{
  double m_dRolling = 0.0;
  double m_dSliding = 0.0;
};

class CGroundContact
{
public:
  // Friction of tyres on ground, ice, decks and water; of the skin sliding on ground and water.
  static constexpr SSurfaceFriction GROUND{0.03, 0.7};
  static constexpr SSurfaceFriction ICE{0.01, 0.08};
  static constexpr SSurfaceFriction DECK{0.02, 0.6};
  static constexpr SSurfaceFriction WATER{0.3, 0.3};
  static constexpr double SKIN_SLIDING = 0.5;
  static constexpr double BRAKE_FRICTION = DEFAULT_BRAKE_FRICTION;
  // Steering throw of a tail or nose wheel, radians.
  static constexpr double STEERING_THROW = 0.5236;
  // Friction grows linearly up to this slip speed, m/s, so that an aircraft at rest stays at rest.
  static constexpr double SLIP_SPEED = 0.1;
  // A strut at rest is pressed to this share of its travel; the damping ratio of every spring.
  static constexpr double REST_COMPRESSION = 0.5;
  static constexpr double DAMPING_RATIO = 0.7;
  // A fuselage point gives way this far under the whole weight.
  static constexpr double SKIN_DEFLECTION = 0.05;
  // Past its travel a strut is this many times stiffer.
  static constexpr double BOTTOMED_STIFFNESS = 20.0;
  // The ground gives back at most this share of a point's impact speed, and never more than the
  // rebound speed (m/s), whatever the step; a point at rest may rise at the settling speed.
  static constexpr double RESTITUTION = 0.2;
  static constexpr double REBOUND_SPEED = 0.5;
  static constexpr double SETTLING_SPEED = 0.05;

  // The points of a type of mass m.
  void init(const SAeroplaneData& data);
  // A fragment touches the ground only with its own items: their wheels and a point at the centre of
  // each other item, in the frame of the fragment's centre of mass (centre, in the aircraft's axes).
  void initFragment(const SAeroplaneData& data, const std::vector<bool>& items, const CVector3D& centre);
  // An aircraft that has lost parts touches the ground only with what is left: the wheels of lost
  // items go, and the fuselage points are picked again among the items kept.
  void keepItems(const SAeroplaneData& data, const std::vector<bool>& items);

  // The contact force (base axes) and its moment about the centre of mass (own axes) for the
  // body's state; answers the number of points in contact. With the step dt (s) the push is
  // bounded so that, with the other forces on the body (carried_bcs, besides its weight), no point
  // leaves the ground faster than the ground gives back; 0 leaves it unbounded.
  int calcForces(const CDynamicBody& body, const CEarth_Terrain& terrain, const SGroundControls& controls,
                 CVector3D& force_bcs, CVector3D& moment_ocs, double dt = 0.0, const CVector3D& carried_bcs = {});

  // The farthest reach of a contact point from the centre of mass, metres.
  double getContactDistance() const { return m_dContactDistance; }
  // The springs of a point follow the last mass set from the next force calculation on.
  const std::vector<SContactPoint>& getContactPoints() const { return m_Points; }
  // The airframe's hardest scrape of the last force calculation: the ground point under the
  // fuselage point that slid fastest, and its sliding speed (m/s) as the intensity, 0 for none.
  double getDust(CVector3D& point) const;
  // The ground's push on the airframe's fuselage points of the last force calculation, in
  // weights of the aircraft (0 with none in contact).
  double getBodyReaction() const;
  // Scales the springs for a new mass, at the next force calculation: a burst changes the mass at
  // every round, the springs are needed once a step.
  void setMass(double mass);

private:
  // Of the items listed as kept, or of all without a list.
  void addFuselagePoints(const SAeroplaneData& data, const std::vector<bool>* items = nullptr);
  double holdWheel(SContactPoint& p, const CVector3D& lowest, const CVector3D& forward, double along, double bound,
                   double sliding);
  void setSprings(double mass);
  // The first pass: each point's depth, normal, lever and velocity; answers how many are below
  // the ground.
  int findDepths(const CDynamicBody& body, const CEarth_Terrain& terrain, const SGroundControls& controls);
  // The second: each point's push along the normal (m_dForce), bounded for the step dt (0: not)
  // with the acceleration the rest of the forces give (base axes).
  void findLoads(const CDynamicBody& body, double dt, const CVector3D& acceleration);
  static double calcRebound(double impact);
  // The share of the pushes' turning moment the step may take (m_dTurnShare): as much as leaves
  // no point moving off the ground faster than the ground gives back.
  void limitTurn(const CDynamicBody& body, double dt, const CVector3D& acceleration);

  std::vector<SContactPoint> m_Points;
  double m_dContactDistance = 0.0;
  double m_dMass = 0.0;
  bool m_bSpringsStale = false;
  double m_dTurnShare = 1.0;
};
} // namespace TVK
