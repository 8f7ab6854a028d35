#pragma once
// Distance and penetration of two point sets: GJK on their Minkowski difference, warm-started
// from a cached simplex, and EPA when the sets overlap. One workspace per thread.
#include "base/QuickVector.h"
#include "interfaces/math/VectorMath.h"

#include <cstdint>
#include <initializer_list>

namespace Collision
{
class CConvexInstance;

struct SPointSet
{
  const Math::Vector3d* m_pPoints = nullptr;
  int m_iCount = 0;
};

// The vertex-pair ids of a simplex: low 16 bits the index in the first set, high 16 bits in
// the second.
struct SSimplexIds
{
  std::uint32_t m_Ids[4] = {};
  std::uint8_t m_Count = 0;
};

// Index of the point with the least v̂ · p (the first of equal minima); value gets that least value.
int supportIndex(const SPointSet& points, const Math::Vector3f& direction, double* value = nullptr);
double determinant3(const Math::Vector3d& a, const Math::Vector3d& b, const Math::Vector3d& c);
// Weights of the point of the points' affine hull closest to the origin; false when the
// system is singular or a weight is negative (that point lies outside the simplex).
bool simplexWeights(const Math::Vector3f* points, int count, float* weights);
bool tetrahedronWeights(const Math::Vector3f* points, float* weights);
// Σ weight × point and its length; 1e10 when the weights fail.
float simplexClosestPoint(const Math::Vector3f* points, int count, float* weights, Math::Vector3f& closest);

class CGjkSolver
{
public:
  // This thread's workspace.
  static CGjkSolver& local();

  // Signed distance of A and B (negative: penetration depth); normal from B towards A, point
  // on B. cache may be null. An empty set answers 1e10 (apart).
  float distance(const SPointSet& a, const SPointSet& b, const Math::Vector3f& start, SSimplexIds* cache,
                 Math::Vector3f& normal, Math::Vector3d& point);

  int getIterations() const { return m_iIterations; }

private:
  struct SEpaFace
  {
    std::uint8_t m_bAlive = 1;
    float m_fDistance = 1e10f;
    Math::Vector3f m_Normal{};
    std::uint16_t m_V[3] = {};
    std::uint32_t m_Links[3] = {};
  };

  void reduceSimplex(Math::Vector3f& v);
  bool completeTetrahedron(const SPointSet& a, const SPointSet& b);
  void keep(std::initializer_list<int> order, const float* weights);
  float penetration(const SPointSet& a, const SPointSet& b, Math::Vector3f& normal, Math::Vector3d& point);
  void facePlane(SEpaFace& face) const;
  void collectHorizon(int face, int entryEdge, const Math::Vector3f& w);
  void triangleCoordinates(const SEpaFace& face, float& u, float& v) const;
  bool hasId(std::uint32_t id) const;
  void storeIds(SSimplexIds* cache) const;

  std::int16_t m_iIterations = 0;
  CQuickVector<Math::Vector3f, 16> m_Simplex;
  CQuickVector<std::uint32_t, 16> m_Ids;
  CQuickVector<SEpaFace, 16> m_Faces;
  CQuickVector<std::uint32_t, 16> m_Horizon;
  float m_Weights[4] = {};
};

// Pair query of two placed instances: their swept points while their owner moves fast, else
// their world vertices; normal from B towards A, point on B.
float gjkDistance(const CConvexInstance& a, const CConvexInstance& b, SSimplexIds* cache, Math::Vector3f& normal,
                  Math::Vector3d& point);
} // namespace Collision
