#pragma once
// A ray probe of a crew figure: casts a ray from a point along a direction, tells what it meets
// first (ground, water, a live or a dead object), and once locked follows the object it chose.
// Nothing is sent; it runs on the simulation thread.
#include "objects/PhysicsBody.h"

#include <cstdint>

namespace SimulationSystem
{
class CTerrainArray;
class ICrewWorld;

class CSelector : public CPhysicsBody
{
public:
  enum ESelectionKind : std::int32_t
  {
    SEL_NOTHING = 0,
    SEL_GROUND = 1,
    SEL_WATER = 2,
    SEL_LIVE = 3,
    SEL_DEAD = 4,
  };
  struct SSelection
  {
    std::int32_t m_iKind = SEL_NOTHING;
    double m_Point[3] = {};
    std::int32_t m_iObject = -1;
  };

  static constexpr std::uint16_t IMAGE_ATTRS = 9;
  static constexpr float MIN_RAY_LENGTH = 50.0f;
  static constexpr float MAX_RAY_LENGTH = 3000.0f;
  static constexpr double MOVE_THRESHOLD = 0.5;
  static constexpr float TURN_THRESHOLD = 0.0001f;
  static constexpr std::int32_t RAY_PERIOD = 4;
  static constexpr std::uint32_t RAY_FILTER = 28;
  static constexpr std::uint32_t LOCK_FILTER = 16;

  CSelector(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void initNetChannels() override {}
  bool setPosition(double x, double y, double z) override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState& state) override;
  virtual void setRayDirection(float x, float y, float z);

  // The crew figure the selector belongs to; −1 none.
  void setOwner(std::int32_t gid) { m_iOwner = gid; }
  std::int32_t getOwner() const { return m_iOwner; }
  const SSelection& getSelection() const { return m_Selection; }
  // Locks on the nearest live object about the hit point; true only for the call that locks.
  bool lockNearest();

  bool isLocked() const { return m_bLocked; }
  bool isRayInFlight() const { return m_bRayInFlight; }
  std::int32_t getPending() const { return m_iPending; }
  float getRayLength() const { return m_fRayLength; }
  float getNearestRange() const { return m_fNearestRange; }
  float getStartOffset() const { return m_fStartOffset; }

private:
  void castRay();
  bool checkOwner();
  void finishRay(bool terrainHit, const Vec3d& terrainPoint);
  void followLocked();
  CTerrainArray* terrain() const;
  ICrewWorld* crewWorld() const;

  SSelection m_Selection;
  Vec3d m_Start{};
  Vec3f m_Direction{};
  float m_fRayLength = 2000.0f;
  float m_fStartOffset = 0.0f;
  float m_fNearestRange = 25.0f;
  std::int32_t m_iOwner = -1;
  std::int32_t m_iPending = 0;
  bool m_bRayInFlight = false;
  bool m_bLocked = false;
};
} // namespace SimulationSystem
