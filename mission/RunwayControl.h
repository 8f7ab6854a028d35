#pragma once
// The control tower of an airfield's runway: the runway frame taken from the airfield's chart,
// the runway box and approach funnel, the clearances that look for other traffic in them, the
// take-off point and heading, and the landing queue that the AI aircraft share.
#include "base/QuickVector.h"
#include "interfaces/math/Matrix.h"
#include "interfaces/math/Vector.h"
#include "interfaces/mission/MissionObject.h"

#include <array>
#include <cstdint>
#include <vector>

namespace SimulationSystem
{
class CPhysicsBody;

// Zone sizes in metres: runway box length L1, funnel length L2, box and threshold width W1,
// funnel far width W2, box and threshold half-height H1, funnel far half-height H2.
struct SRunwayZones
{
  float m_fL1 = 1000.0f;
  float m_fL2 = 2000.0f;
  float m_fW1 = 100.0f;
  float m_fW2 = 800.0f;
  float m_fH1 = 100.0f;
  float m_fH2 = 500.0f;
};

// A point seen from the runway threshold: along is positive on the approach side and negative
// down the runway, across is the signed sideways offset.
struct SRunwayPoint
{
  double m_dAlong = 0.0;
  double m_dAcross = 0.0;
  double m_dHeight = 0.0;
};

using Vec2d = Math::Vector<2, double>;

// Whether p lies in the quadrilateral a, b, c, d by comparing areas within 1 m², in double:
// in float, areas of 10⁵ m² carry errors of several square metres.
bool pointInQuad(const Vec2d& a, const Vec2d& b, const Vec2d& c, const Vec2d& d, const Vec2d& p);

class CRunwayControl
{
public:
  using Vec3d = Math::Vector<3, double>;
  using Mat4d = Math::Matrix<4, double>;
  using CBodyList = CQuickVector<CPhysicsBody*>;
  using CChart = std::vector<MissionManagerSpace::MAirfield::VPPPoint>;

  static constexpr std::int32_t RUNWAY_POINT = 2;
  static constexpr double NEAR_DISTANCE_SQ = 25000000.0;
  static constexpr double NEAR_HEIGHT = 250.0;
  // Aircraft moving away faster than this (squared, m²/s²) do not block a take-off.
  static constexpr float MOVING_AWAY_SPEED_SQ = 400.0f;
  static constexpr std::int32_t QUEUE_CAPACITY = 31;

  // A chart in the airfield's frame, ground points (x, 0, y).
  void setChart(const CChart& chart);
  const CChart& getChart() const { return m_Chart; }
  // The airfield's world matrix: rows 0..2 its axes, row 3 its position.
  void setPlacement(const Mat4d& world) { m_World = world; }
  SRunwayZones& zones() { return m_Zones; }
  const SRunwayZones& zones() const { return m_Zones; }
  void setTakeoffOffsets(float dx, float dz, float doyDegrees);

  // Origin and heading of the runway frame: the last pair of consecutive runway points.
  void getRunwayStart(Vec3d& origin, double& heading) const;
  SRunwayPoint toRunwayFrame(const Vec3d& world) const;
  bool isNearAirfield(const Vec3d& point) const;
  // The funnel of length l, far width w and far half-height t.
  bool inFunnel(const SRunwayPoint& point, double l, double w, double t) const;
  // The runway box, cut at along = cut.
  bool inRunwayBox(const SRunwayPoint& point, double cut = 0.0) const;

  // The clearances, for the requester whose root body has ownId; selfId is the airfield's.
  bool isApproachClear(const CBodyList& bodies, std::int32_t selfId, std::int32_t ownId) const;
  bool isRunwayClear(const CBodyList& bodies, std::int32_t selfId, std::int32_t ownId) const;
  bool isTakeoffPathClear(const CBodyList& bodies, std::int32_t selfId, std::int32_t ownId,
                          const Vec3d& requester) const;
  bool isLandingPathClear(const CBodyList& bodies, std::int32_t selfId, std::int32_t ownId,
                          const Vec3d& requester) const;

  Vec3d getTakeoffPoint() const;
  Vec3d getTakeoffDirection() const;
  Vec3d getForwardAxis() const;

  std::int32_t getLandingQueue(std::int32_t* ids) const;
  bool queueLandingFront(std::int32_t id);
  bool queueLandingBack(std::int32_t id);
  void setLandingQueueSize(std::int32_t count);
  // True for the first caller of each step.
  bool claimStepUpdate(std::int32_t step);

private:
  bool isQueued(std::int32_t id) const;
  Vec3d position() const { return m_World.getRow3(3); }
  // The first other traffic inside a zone; ignore skips bodies the caller leaves out.
  template <class TInside, class TIgnore>
  bool hasTraffic(const CBodyList& bodies, std::int32_t selfId, std::int32_t ownId, TInside inside,
                  TIgnore ignore) const;

  CChart m_Chart;
  Vec3d m_Origin{0.0, 0.0, 0.0};
  double m_dCos = 1.0;
  double m_dSin = 0.0;
  double m_dHeading = 0.0;
  Mat4d m_World = Mat4d::identity();
  SRunwayZones m_Zones;
  float m_fTakeoffDx = 50.0f;
  float m_fTakeoffDz = -50.0f;
  float m_fTakeoffDoy = -45.0f;
  std::array<std::int32_t, QUEUE_CAPACITY> m_Queue{};
  std::int32_t m_iQueued = 0;
  std::int32_t m_iLastStep = -1;
};
} // namespace SimulationSystem
