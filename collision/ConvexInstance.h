#pragma once
// The live state of one convex node in one animated object: animation state, local and world
// matrices, world geometry, swept points, object-frame centre, mass data and anchors.
#include "base/QuickVectorMap.h"
#include "collision/Animation.h"
#include "collision/Convex.h"
#include "interfaces/math/VectorMath.h"

#include <cstdint>
#include <vector>

namespace Collision
{
class CAnimatedObject;

// A point and direction pinned to an instance.
struct TAnchorPoint
{
  std::uint32_t m_OwnerFlags = 0;
  Math::Vector3f m_LocalPosition{};
  Math::Vector3f m_LocalDirection{};
  Math::Vector3f m_WorldDirection{};
  Math::Vector3d m_WorldPosition{};
};

class CConvexInstance
{
public:
  CConvexInstance(CAnimatedObject* owner, const CConvex* node);
  CConvexInstance(const CConvexInstance&) = delete;
  CConvexInstance& operator=(const CConvexInstance&) = delete;

  virtual ~CConvexInstance();
  virtual void drawOutline(const float colour[4]) const;
  virtual const Math::Vector3d& getWorldCentre() const { return m_WorldCentre; }
  virtual const Math::Vector3f& getObjectCentre() const { return m_ObjectCentre; }
  virtual const Math::Vector3d& getBoundingCentre() const { return m_WorldCentre; }
  virtual void setWorldCentre(const Math::Vector3d& centre) { m_WorldCentre = centre; }
  virtual void setObjectCentre(const Math::Vector3f& centre) { m_ObjectCentre = centre; }
  virtual float getBoundingRadius(bool withMotion) const;
  virtual int intersectSegment(const Math::Vector3d& start, const Math::Vector3d& end, Math::Vector3d* points,
                               Math::Vector3d* normals, int maxCount, std::int8_t side) const;
  virtual double sphereDistance(const Math::Vector3d& centre, float radius, Math::Vector3d& closest,
                                Math::Vector3f& normal) const;

  // Channel 0..3 (yaw, pitch, roll, visibility) from an argument value.
  void setAnimationArgument(int channel, float value);
  // channel < 0: found from the node animation.
  void setAnimationArgumentById(int argument, float value, int channel = -1);
  bool isCollidable() const;

  const Math::Matrix4f& getLocalMatrix() const { return m_LocalMatrix; }
  const Math::Matrix4d& getMatrix() const { return m_WorldMatrix; }
  bool isLocalMatrixStale() const { return m_bLocalStale; }

  void invalidate(bool presenceChanged);
  void invalidateMassUpward();
  // null: the node's own animation.
  void setNodeAnimation(const CCAnim* animation);
  const CCAnim* getNodeAnimation() const { return m_pAnimation; }
  const SAnimationState& getAnimationState() const { return m_State; }
  // A fresh serial: pair-cache entries naming this instance stop matching.
  void renewSerial();

  std::int32_t addAnchor(const Math::Vector3d& worldPoint, const Math::Vector3f& worldDirection);
  const TAnchorPoint* findAnchor(std::int32_t key) const;
  void removeAnchor(std::int32_t key);
  void updateAnchors();

  std::int32_t getSerial() const { return m_iSerial; }
  CAnimatedObject* getOwner() const { return m_pOwner; }
  const CConvex* getNode() const { return m_pNode; }
  const std::vector<Math::Vector3d>& getWorldVertices() const { return m_WorldVertices; }
  const std::vector<Math::Vector3f>& getWorldFaceNormals() const { return m_WorldFaceNormals; }
  const std::vector<Math::Vector3f>& getWorldEdgeNormals() const { return m_WorldEdgeNormals; }
  const std::vector<Math::Vector3d>& getSweptPoints() const { return m_SweptPoints; }

  float getMass() const { return m_fMass; }
  const Matrix3f& getInertia() const { return m_Inertia; }
  const Math::Vector3f& getCentreOfMass() const { return m_CentreOfMass; }
  bool isMassValid() const { return m_bMassValid; }

protected:
  // For owners that place the world geometry themselves.
  std::vector<Math::Vector3d>& worldVertices() { return m_WorldVertices; }
  std::vector<Math::Vector3f>& worldFaceNormals() { return m_WorldFaceNormals; }

private:
  friend class CConvex;
  using CAnchorMap = CQuickVectorMap<std::int32_t, TAnchorPoint, 3, 16, nullptr>;

  CConvexInstance* parentInstance() const;
  void clearOwnerMass() const;

  std::int32_t m_iSerial;
  CAnimatedObject* m_pOwner;
  const CConvex* m_pNode;
  CAnchorMap m_Anchors;
  SAnimationState m_State;
  const CCAnim* m_pAnimation;
  Math::Matrix4d m_WorldMatrix{};
  Math::Matrix4f m_LocalMatrix;
  bool m_bLocalStale = true;
  std::vector<Math::Vector3f> m_WorldFaceNormals;
  std::vector<Math::Vector3f> m_WorldEdgeNormals;
  std::vector<Math::Vector3d> m_WorldVertices;
  std::vector<Math::Vector3d> m_SweptPoints;
  Math::Vector3d m_WorldCentre{};
  Math::Vector3f m_ObjectCentre;
  float m_fMass = 0.0f;
  Matrix3f m_Inertia{};
  Math::Vector3f m_CentreOfMass{};
  bool m_bMassValid = false;
};

// Instance of forest trees, reused from tree to tree.
class CForestConvexInstance : public CConvexInstance
{
public:
  using CConvexInstance::CConvexInstance;
  float getBoundingRadius(bool withMotion) const override;
  void setRadiusOverride(float radius) { m_fRadiusOverride = radius; }
  // The forest writes a tree's scaled and bent geometry here.
  std::vector<Math::Vector3d>& treeVertices() { return worldVertices(); }
  std::vector<Math::Vector3f>& treeFaceNormals() { return worldFaceNormals(); }

private:
  float m_fRadiusOverride = -1.0f;
};
} // namespace Collision
