#pragma once
// The live collision object of a body: one instance per template node, placement, motion sweep,
// bounds and mass properties.
#include "base/QuickVector.h"
#include "collision/Convex.h"
#include "interfaces/math/VectorMath.h"

#include <cstdint>
#include <memory>

namespace Collision
{
class CAnimatedObjectTemplate;
class CAnimation;
class CConvexInstance;
class CPairCache;

struct SMassProperties
{
  float m_fMass = 0.0f;
  Matrix3f m_Inertia{};
  Math::Vector3f m_Centre{0.0f, 0.0f, 0.0f};
  bool m_bValid = false;
};

class CAnimatedObject
{
public:
  explicit CAnimatedObject(const CAnimatedObjectTemplate* objectTemplate);
  ~CAnimatedObject();
  CAnimatedObject(const CAnimatedObject&) = delete;
  CAnimatedObject& operator=(const CAnimatedObject&) = delete;

  // null: every instance falls back to its node's own animation.
  void setAnimation(const CAnimation* animation);
  void updateLocalTransforms();
  void applyAnimation(const Math::Matrix4d& world);
  // motion null: the object is slow (no sweep).
  void updateReferencePoint(const Math::Vector3f* motion, bool force);

  void invalidateBounds() { ++m_TransformStamp; }
  float getBoundingRadius();
  const Math::Vector3f& getBoundingCenter();

  void resetInstanceCaches();
  // Unit density: the mass is the volume of the present nodes.
  void calcMassProperties();
  const SMassProperties& getMassProperties() const { return m_Mass; }
  // colour null: a palette colour per node name.
  void drawDebugShapes(const float* colour) const;

  void setFlags(std::uint32_t flags) { m_Flags = flags; }
  std::uint32_t getFlags() const { return m_Flags; }
  std::uint64_t getOwnerData() const { return m_OwnerData; }
  void setOwnerData(std::uint64_t data) { m_OwnerData = data; }

  const CAnimatedObjectTemplate* getTemplate() const { return m_pTemplate; }
  int getInstanceCount() const { return m_Instances.size(); }
  CConvexInstance* getInstance(int index) const { return m_Instances[index]; }
  CPairCache& getPairCache() const { return *m_PairCache; }
  float getMotionLength() const { return m_fMotionLength; }
  const Math::Vector3f& getMotionVector() const { return m_MotionVector; }
  std::uint16_t getTransformStamp() const { return m_TransformStamp; }
  void clearMassValid() { m_Mass.m_bValid = false; }

private:
  void updateBounds();

  std::uint64_t m_OwnerData = 0;
  std::uint32_t m_Flags = 0;
  std::unique_ptr<CPairCache> m_PairCache;
  const CAnimatedObjectTemplate* m_pTemplate;
  CQuickVector<CConvexInstance*, 16> m_Instances;
  std::uint16_t m_TransformStamp = 0;
  std::uint16_t m_BoundsStamp = 0xFFFF;
  Math::Vector3f m_BoundingCentre{0.0f, 0.0f, 0.0f};
  float m_fBoundingRadius;
  float m_fMotionLength = 0.0f;
  Math::Vector3f m_MotionVector{0.0f, 0.0f, 0.0f};
  SMassProperties m_Mass;
};
} // namespace Collision
