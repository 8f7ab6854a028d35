#pragma once
// A convex collision node: a closed triangle mesh with its derived data, its frame in the parent
// node, its name and children. Nodes are shared read-only data; the per-object state of a node
// lives in its CConvexInstance, which the node's virtual operations update.
//
// Geometry convention: row vectors; 4 × 4 matrices hold the X, Y, Z axes in rows 0..2 and the
// translation in row 3; a chain composes as child × parent; Y is up. Node geometry is float,
// world geometry of instances double.
#include "base/QuickVector.h"
#include "interfaces/math/VectorMath.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CFGREADER;

namespace Collision
{
class CAnimatedObjectTemplate;
class CCAnim;
class CConvexInstance;
class IOutliner;

struct SConvexFace
{
  std::int16_t m_A = 0, m_B = 0, m_C = 0;
  Math::Vector3f m_Normal{0.0f, 0.0f, 0.0f};
  float m_fArea = 0.0f;
};

struct SConvexEdge
{
  std::int16_t m_Low = 0, m_High = 0;
  std::int16_t m_Face1 = 0, m_Face2 = -1;
  Math::Vector3f m_Normal{0.0f, 0.0f, 0.0f};
};

using Matrix3f = Math::Matrix<3, float>;

// tensor = Rᵀ × tensor × R, R the rotation rows of m.
void rotateInertiaTensor(Matrix3f& tensor, const Math::Matrix4f& m);
// Parallel-axis shift by offset for a mass.
void shiftInertiaTensor(Matrix3f& tensor, float mass, const Math::Vector3f& offset);

class CConvex
{
public:
  // Point sets and vertex numbers are 16-bit signed.
  static constexpr int MAX_INDEX = 32767;

  // Without a block the node is empty with an identity frame.
  explicit CConvex(CAnimatedObjectTemplate* objectTemplate = nullptr, const CFGREADER* block = nullptr);
  CConvex(const CConvex&) = delete;
  CConvex& operator=(const CConvex&) = delete;

  virtual int addChild(CConvex* child);
  virtual void updateWorldMatrix(const Math::Matrix4d& parentWorld, CConvexInstance& instance) const;
  virtual ~CConvex();
  virtual void updateLocalMatrix(CConvexInstance& instance) const;
  // A node of this node's class built from a block.
  virtual CConvex* create(CAnimatedObjectTemplate* objectTemplate, const CFGREADER* block) const;
  virtual void updateWorldGeometry(const Math::Matrix4d& parentWorld, CConvexInstance& instance) const;
  virtual void updateSweep(const Math::Vector3f& motion, CConvexInstance& instance) const;
  virtual void updateObjectCentre(const Math::Matrix4f& parent, CConvexInstance& instance) const;
  virtual void bakeFrame(const Math::Matrix4f& parentFrame);
  virtual void drawOutline(const CConvexInstance& instance, const float colour[4]) const;
  virtual const Math::Vector3f& getCentre() const { return m_Centre; }
  virtual const Math::Vector3f& getObjectCentre() const { return m_ObjectCentre; }
  virtual const Math::Matrix4f& getFrameMatrix() const { return m_Frame; }
  virtual float getRadius() const { return m_fRadius; }
  // −1 without faces, 0 no contact, 1 contact: point on instance 1, unit normal towards
  // instance 2, positive depth.
  virtual int collide(const CConvexInstance& first, const CConvexInstance& second, Math::Vector3d& point,
                      Math::Vector3f& normal, float& depth) const;
  // Crossings of the segment with the faces (at most 2); side 1 only entries, −1 only exits.
  virtual int intersectSegment(const Math::Vector3d& start, const Math::Vector3d& end, Math::Vector3d* points,
                               Math::Vector3d* normals, int maxCount, const CConvexInstance& instance,
                               std::int8_t side) const;
  // Distance from the sphere's surface to the instance, negative inside.
  virtual double sphereDistance(const Math::Vector3d& centre, float radius, Math::Vector3d& closest,
                                Math::Vector3f& normal, const CConvexInstance& instance) const;

  // frame × parent frame × … up to the root.
  void calcTransform(Math::Matrix4f& out) const;
  // Volume and inertia of the solid at unit density about the centre, in node space.
  void calcVolumeAndInertia() const;
  // Mass data of the instance's subtree unless it is valid.
  void calcMassProperties(CConvexInstance& instance) const;
  // Computed on first demand.
  float getVolume() const;
  const Matrix3f& getInertia() const;

  const std::vector<Math::Vector3f>& getVertices() const { return m_Vertices; }
  const std::vector<SConvexFace>& getFaces() const { return m_Faces; }
  const std::vector<SConvexEdge>& getEdges() const { return m_Edges; }
  const std::vector<std::uint16_t>& getDistinctPlanes() const { return m_DistinctPlanes; }
  bool hasVertices() const { return !m_Vertices.empty(); }
  bool hasFaces() const { return !m_Faces.empty(); }
  float getSurfaceArea() const { return m_fSurfaceArea; }
  const std::string& getName() const { return m_sName; }
  std::uint64_t getNameKey() const { return m_NameKey; }
  const CQuickVector<CConvex*, 16>& getChildren() const { return m_Children; }
  const CConvex* getParent() const { return m_pParent; }
  const CCAnim* getNodeAnimation() const { return m_pAnimation; }
  CAnimatedObjectTemplate* getTemplate() const { return m_pTemplate; }
  IOutliner* getOutliner() const;
  int getIndex() const { return m_iIndex; }
  void setIndex(int index) { m_iIndex = index; }

protected:
  // A root placed by its frame and, in a world with a landscape, on the ground.
  void placeRoot(const Math::Matrix4d& parentWorld, CConvexInstance& instance, bool withNormal) const;
  // Instance of a child node in the same live object.
  static CConvexInstance* childInstance(const CConvexInstance& instance, const CConvex& child);

private:
  void readBlock(const CFGREADER& block);
  void computeFaces();
  void computeBounds();
  void buildEdges();
  void computeEdgeNormals();

  std::vector<Math::Vector3f> m_Vertices;
  std::vector<SConvexFace> m_Faces;
  std::vector<SConvexEdge> m_Edges;
  std::vector<std::uint16_t> m_DistinctPlanes;
  Math::Matrix4f m_Frame = Math::Matrix4f::identity();
  Math::Vector3f m_Centre{0.0f, 0.0f, 0.0f};
  Math::Vector3f m_ObjectCentre{0.0f, 0.0f, 0.0f};
  mutable Matrix3f m_Inertia{};
  float m_fRadius = 0.0f;
  mutable float m_fVolume = -1.0f;
  mutable std::once_flag m_MassOnce;
  float m_fSurfaceArea = 0.0f;
  std::string m_sName;
  std::uint64_t m_NameKey;
  CQuickVector<CConvex*, 16> m_Children;
  CConvex* m_pParent = nullptr;
  const CCAnim* m_pAnimation;
  CAnimatedObjectTemplate* m_pTemplate;
  std::int32_t m_iIndex = -1;
};

// Static landscape blocks, bridges and airfields: roots stand on the ground.
class CBlockConvex : public CConvex
{
public:
  using CConvex::CConvex;
  void updateWorldMatrix(const Math::Matrix4d& parentWorld, CConvexInstance& instance) const override;
  CConvex* create(CAnimatedObjectTemplate* objectTemplate, const CFGREADER* block) const override;
};

// Terrain ground meshes: roots stand on the ground and may lean with it.
class CGMeshConvex : public CConvex
{
public:
  using CConvex::CConvex;
  void updateWorldMatrix(const Math::Matrix4d& parentWorld, CConvexInstance& instance) const override;
  CConvex* create(CAnimatedObjectTemplate* objectTemplate, const CFGREADER* block) const override;

  // Set by the terrain from each ground mesh's description before placing that mesh.
  static bool terrainAlignment;
};
} // namespace Collision
