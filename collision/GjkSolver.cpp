/*
 * Measures how far apart two point sets are, or how deeply they overlap, by working on the
 * differences of their points, A minus B. gjkDistance picks the sets and a starting direction;
 * distance() then grows a simplex of up to four difference points towards the origin, and
 * reduceSimplex trims it after each addition. Once the simplex encloses the origin, penetration()
 * expands it as a closed mesh to find the face nearest the origin. These steps share the member
 * vectors, where m_Simplex[i] and m_Ids[i] must describe the same point, so a solver handles one
 * query at a time.
 */
#include "collision/GjkSolver.h"

#include "collision/AnimatedObject.h"
#include "collision/ConvexInstance.h"
#include "interfaces/math/VectorCasts.h"

#include <algorithm>
#include <cmath>

namespace Collision
{
using Math::toDouble;
using Math::Vector3d;
using Math::Vector3f;

namespace
{
constexpr float INVALID = 1e10f;
// Lies below INVALID, so a failed score of 1e10 is told apart without an exact float comparison.
constexpr float VALID_LIMIT = 1e9f;
constexpr float TOLERANCE = 0.01f;
constexpr int GJK_ITERATIONS = 10;
// Tested with > where GJK_ITERATIONS is tested with >=, so penetration() can add ten points to the
// first four.
constexpr int EPA_ITERATIONS = 9;
constexpr float ORIGIN_RADIUS = 1e-6f;
constexpr float INDEPENDENT = 1e-6f;

Vector3f difference(const SPointSet& a, const SPointSet& b, std::uint32_t id)
{
  // Subtracting in double before the cast keeps small gaps between points that lie far from the
  // world origin.
  return Math::vector3dToVector3f(a.m_pPoints[id & 0xFFFF] - b.m_pPoints[id >> 16]);
}

// Cached ids may come from a set of another size, since gjkDistance switches between swept points
// and world vertices; an id out of range would read past the array.
bool idsFit(const SSimplexIds& ids, const SPointSet& a, const SPointSet& b)
{
  for (int k = 0; k < ids.m_Count; ++k)
    if (int(ids.m_Ids[k] & 0xFFFF) >= a.m_iCount || int(ids.m_Ids[k] >> 16) >= b.m_iCount)
      return false;
  return true;
}

// Cofactors of the first row of the weight system (a row of ones over the rows
// (p_i − p_0) · p_j), solved by Cramer's rule.
bool solveWeights(const Vector3f* points, int count, float* weights)
{
  double r[4][4];
  for (int i = 1; i < count; ++i)
    for (int j = 0; j < count; ++j)
      r[i][j] = Math::dot(toDouble(points[i]) - toDouble(points[0]), toDouble(points[j]));
  double c[4];
  if (count == 2)
  {
    // With p_0 = (1,0,0) and p_1 = (-1,0,0), r[1] is {-2, 2}, both cofactors are 2 and det is 4,
    // so each weight is 0.5 and the closest point is the origin.
    c[0] = r[1][1];
    c[1] = -r[1][0];
  }
  else if (count == 3)
  {
    c[0] = r[1][1] * r[2][2] - r[1][2] * r[2][1];
    c[1] = -(r[1][0] * r[2][2] - r[1][2] * r[2][0]);
    c[2] = r[1][0] * r[2][1] - r[1][1] * r[2][0];
  }
  else
  {
    for (int j = 0; j < 4; ++j)
    {
      Vector3d rows[3];
      for (int i = 1; i < 4; ++i)
      {
        int k = 0;
        for (int col = 0; col < 4; ++col)
          if (col != j)
            rows[i - 1][k++] = r[i][col];
      }
      c[j] = (j & 1 ? -1.0 : 1.0) * determinant3(rows[0], rows[1], rows[2]);
    }
  }
  double det = 0.0;
  for (int j = 0; j < count; ++j)
    det += c[j];
  // Coincident or otherwise dependent points give no unique answer.
  if (det == 0.0)
    return false;
  for (int j = 0; j < count; ++j)
  {
    double weight = c[j] / det;
    // For p_0 = (1,0,0) and p_1 = (3,0,0) the weights are 1.5 and -0.5: the closest point of the
    // line lies before p_0. Earlier entries of weights are already overwritten on this exit.
    if (weight < 0.0)
      return false;
    weights[j] = float(weight);
  }
  return true;
}

// The result is not scaled to unit length: its length is twice the triangle's area, which
// distance() uses to spot a degenerate triangle before normalising.
Vector3f unitTriangleNormal(const Vector3d& p0, const Vector3d& p1, const Vector3d& p2)
{
  return Math::vector3dToVector3f(Math::cross(p1 - p0, p2 - p0));
}
} // namespace

// Searches for the minimum, so callers negate the direction to get the farthest point. An empty
// set yields index 0, which is no valid point, so sets must be checked beforehand.
int supportIndex(const SPointSet& points, const Vector3f& direction, double* value)
{
  Vector3d n = toDouble(Math::normalizedVector3f(direction));
  double best = 1e20;
  int index = 0;
  for (int i = 0; i < points.m_iCount; ++i)
  {
    double d = Math::dot(n, points.m_pPoints[i]);
    if (d < best)
    {
      best = d;
      index = i;
    }
  }
  if (value)
    *value = best;
  return index;
}

double determinant3(const Vector3d& a, const Vector3d& b, const Vector3d& c)
{
  return Math::dot(a, Math::cross(b, c));
}

// Four independent points span all of space, so the closest point of their hull is the origin
// itself; success therefore means that the tetrahedron contains the origin.
bool tetrahedronWeights(const Vector3f* points, float* weights)
{
  return solveWeights(points, 4, weights);
}

bool simplexWeights(const Vector3f* points, int count, float* weights)
{
  if (count == 1)
  {
    weights[0] = 1.0f;
    return true;
  }
  return count == 4 ? tetrahedronWeights(points, weights) : solveWeights(points, count, weights);
}

// On failure closest is left untouched and weights may be partly written, so callers must test the
// returned length first.
float simplexClosestPoint(const Vector3f* points, int count, float* weights, Vector3f& closest)
{
  if (!simplexWeights(points, count, weights))
    return INVALID;
  closest = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < count; ++i)
    closest += points[i] * weights[i];
  return Math::vectorLength3f(closest);
}

// The workspace is reused by each query on this thread, so its simplex and faces last only until
// the next one.
CGjkSolver& CGjkSolver::local()
{
  thread_local CGjkSolver t_Solver;
  return t_Solver;
}

bool CGjkSolver::hasId(std::uint32_t id) const
{
  for (std::uint32_t known : m_Ids)
    if (known == id)
      return true;
  return false;
}

void CGjkSolver::storeIds(SSimplexIds* cache) const
{
  if (!cache)
    return;
  // The cap matters because a cache holds four ids, while m_Ids grows beyond that during
  // penetration(); the overlap paths therefore store before calling it.
  cache->m_Count = std::uint8_t(m_Ids.size() < 4 ? m_Ids.size() : 4);
  for (int k = 0; k < cache->m_Count; ++k)
    cache->m_Ids[k] = m_Ids[k];
}

// Rebuilds the simplex from the listed indices, in that order. The points are copied out first
// because the vectors are cleared before refilling. weights follows the new order, not the old
// indices: weights[0] belongs to the first index listed.
void CGjkSolver::keep(std::initializer_list<int> order, const float* weights)
{
  Vector3f points[4];
  std::uint32_t ids[4];
  int n = 0;
  for (int index : order)
  {
    points[n] = m_Simplex[index];
    ids[n] = m_Ids[index];
    m_Weights[n] = weights[n];
    ++n;
  }
  m_Simplex.clear();
  m_Ids.clear();
  for (int k = 0; k < n; ++k)
  {
    m_Simplex.push_back(points[k]);
    m_Ids.push_back(ids[k]);
  }
}

// Replaces the simplex by the part that holds the point closest to the origin, and sets v and
// m_Weights to match. The newest point is last, and each fallback keeps it; the parts without it
// are not tried.
void CGjkSolver::reduceSimplex(Vector3f& v)
{
  struct SCandidate
  {
    int m_Index[3];
    int m_iCount;
    float m_fScore = INVALID;
    float m_Weights[3] = {};
    Vector3f m_Closest{};
  };
  auto score = [this](SCandidate& c) {
    Vector3f points[3];
    for (int k = 0; k < c.m_iCount; ++k)
      points[k] = m_Simplex[c.m_Index[k]];
    c.m_fScore = simplexClosestPoint(points, c.m_iCount, c.m_Weights, c.m_Closest);
  };
  auto take = [this, &v](const SCandidate& c) {
    v = c.m_Closest;
    if (c.m_iCount == 1)
      keep({c.m_Index[0]}, c.m_Weights);
    else if (c.m_iCount == 2)
      keep({c.m_Index[0], c.m_Index[1]}, c.m_Weights);
    else
      keep({c.m_Index[0], c.m_Index[1], c.m_Index[2]}, c.m_Weights);
  };
  auto single = [&take, this](int index) {
    SCandidate c{{index, 0, 0}, 1};
    c.m_Weights[0] = 1.0f;
    c.m_Closest = m_Simplex[index];
    c.m_fScore = Math::vectorLength3f(c.m_Closest);
    take(c);
  };

  const Vector3f* p = m_Simplex.data();
  float weights[4];
  Vector3f closest{};
  switch (m_Simplex.size())
  {
  case 1:
    v = p[0];
    m_Weights[0] = 1.0f;
    return;
  case 2:
    if (simplexClosestPoint(p, 2, weights, closest) <= VALID_LIMIT)
    {
      v = closest;
      m_Weights[0] = weights[0];
      m_Weights[1] = weights[1];
    }
    else
      single(1);
    return;
  case 3:
  {
    if (simplexClosestPoint(p, 3, weights, closest) <= VALID_LIMIT)
    {
      v = closest;
      for (int k = 0; k < 3; ++k)
        m_Weights[k] = weights[k];
      // The triangle faces the origin.
      if (Math::dot(Math::cross(p[1] - p[0], p[2] - p[1]), p[0]) > 0.0f)
      {
        // Swapping two corners reverses the winding, and their weights must move with them or the
        // contact point would be mixed from the wrong vertices.
        const float swapped[3] = {m_Weights[1], m_Weights[0], m_Weights[2]};
        keep({1, 0, 2}, swapped);
      }
      return;
    }
    SCandidate e02{{0, 2, 0}, 2}, e12{{1, 2, 0}, 2};
    score(e02);
    score(e12);
    if (e02.m_fScore < e12.m_fScore)
      take(e02);
    else if (e12.m_fScore <= VALID_LIMIT)
      take(e12);
    else
      single(2);
    return;
  }
  default:
    break;
  }

  if (simplexClosestPoint(p, 4, weights, closest) <= VALID_LIMIT)
  {
    v = closest;
    for (int k = 0; k < 4; ++k)
      m_Weights[k] = weights[k];
    return;
  }
  // Relies on p[0], p[1], p[2] being wound to face the origin, with p[3] on that side. A face is
  // scored when the origin lies on its outer side or in its plane; a skipped face keeps the
  // INVALID score.
  SCandidate f1{{0, 1, 3}, 3}, f2{{1, 2, 3}, 3}, f3{{0, 2, 3}, 3};
  if (Math::dot(Math::cross(p[1] - p[0], p[3] - p[1]), p[0]) <= 0.0f)
    score(f1);
  if (Math::dot(Math::cross(p[2] - p[1], p[3] - p[2]), p[1]) <= 0.0f)
    score(f2);
  // The comparison is reversed because the order 0, 2, 3 winds this face inwards, unlike the other
  // two.
  if (Math::dot(Math::cross(p[2] - p[0], p[3] - p[2]), p[0]) >= 0.0f)
    score(f3);
  if (f1.m_fScore <= VALID_LIMIT || f2.m_fScore <= VALID_LIMIT || f3.m_fScore <= VALID_LIMIT)
  {
    if (f1.m_fScore < f2.m_fScore && f1.m_fScore < f3.m_fScore)
      take(f1);
    else if (f2.m_fScore <= f1.m_fScore && f2.m_fScore < f3.m_fScore)
      take(f2);
    else
    {
      // Stored as (p2, p0, p3).
      f3.m_Index[0] = 2;
      f3.m_Index[1] = 0;
      // The weights follow the index swap, which turns the winding outwards so that the kept
      // triangle faces the origin again.
      std::swap(f3.m_Weights[0], f3.m_Weights[1]);
      take(f3);
    }
    return;
  }
  SCandidate edges[3] = {{{0, 3, 0}, 2}, {{1, 3, 0}, 2}, {{2, 3, 0}, 2}};
  const SCandidate* best = nullptr;
  for (SCandidate& edge : edges)
  {
    score(edge);
    if (edge.m_fScore <= VALID_LIMIT && (!best || edge.m_fScore <= best->m_fScore))
      best = &edge;
  }
  if (best)
    take(*best);
  else
    single(3);
}

float CGjkSolver::distance(const SPointSet& a, const SPointSet& b, const Vector3f& start, SSimplexIds* cache,
                           Vector3f& normal, Vector3d& point)
{
  // An instance never swept has an empty set: nothing to read, no contact.
  if (a.m_iCount <= 0 || b.m_iCount <= 0)
  {
    normal = {0.0f, 0.0f, 0.0f};
    point = {0.0, 0.0, 0.0};
    return INVALID;
  }
  m_Simplex.clear();
  m_Ids.clear();
  m_iIterations = 0;
  Vector3f v = start;

  // Ids are cached rather than points, so the simplex is rebuilt from current positions. Even
  // after large movement it remains a valid start, as it is made of real vertex pairs.
  if (cache && cache->m_Count >= 1 && cache->m_Count <= 4 && idsFit(*cache, a, b))
  {
    for (int k = 0; k < cache->m_Count; ++k)
    {
      m_Simplex.push_back(difference(a, b, cache->m_Ids[k]));
      m_Ids.push_back(cache->m_Ids[k]);
    }
    const Vector3f* p = m_Simplex.data();
    if (m_Simplex.size() == 4)
    {
      auto below = [](const Vector3f& x, const Vector3f& y, const Vector3f& z) {
        return determinant3(toDouble(x), toDouble(y), toDouble(z)) < 0.0;
      };
      // The four faces are taken with consistent winding, so equal signs mean that the origin is
      // still inside and the search can be skipped. Otherwise the tetrahedron is dropped and the
      // search begins from start.
      bool sign = below(p[0], p[1], p[2]);
      if (below(p[0], p[3], p[1]) == sign && below(p[1], p[3], p[2]) == sign && below(p[2], p[3], p[0]) == sign)
      {
        // Oriented again: a turned body can flip the cached order.
        if (Math::dot(p[0] - p[3], Math::cross(p[1] - p[0], p[2] - p[0])) < 0.0f)
          keep({1, 0, 2, 3}, m_Weights);
        return penetration(a, b, normal, point);
      }
      m_Simplex.clear();
      m_Ids.clear();
    }
    else
    {
      Vector3f closest{};
      float weights[4];
      float length = simplexClosestPoint(p, m_Simplex.size(), weights, closest);
      if (length < INVALID)
      {
        // The weights are needed at once: if the loop stops at its first check, the contact point
        // is built from them.
        v = closest;
        for (int k = 0; k < m_Simplex.size(); ++k)
          m_Weights[k] = weights[k];
      }
      if (length > VALID_LIMIT)
      {
        m_Simplex.clear();
        m_Ids.clear();
      }
    }
  }

  for (;;)
  {
    // The origin lies on the simplex: the sets touch or overlap, and a zero v gives no direction
    // to search. A tetrahedron around the simplex lets EPA measure the overlap.
    if (!m_Simplex.empty() && Math::vectorLength3f(v) < ORIGIN_RADIUS)
    {
      if (!completeTetrahedron(a, b))
        break;
      storeIds(cache);
      return penetration(a, b, normal, point);
    }
    // The lowest point of A along v and the highest of B give the difference lying farthest
    // towards the origin.
    int ia = supportIndex(a, v);
    int ib = supportIndex(b, -v);
    std::uint32_t id = std::uint32_t(ib) << 16 | std::uint32_t(ia & 0xFFFF);
    Vector3f w = difference(a, b, id);
    if (!m_Simplex.empty())
    {
      // The length of v bounds the distance from above and the projection of w bounds it from
      // below. With 2.0 and 1.995 the gap of 0.005 is under TOLERANCE, so the search ends. A
      // repeated id brings no progress either.
      float length = Math::vectorLength3f(v);
      if (hasId(id) || std::fabs(Math::dot(Math::normalizedVector3f(v), w) - length) < TOLERANCE ||
          m_iIterations >= GJK_ITERATIONS)
        break;
    }
    m_Simplex.push_back(w);
    m_Ids.push_back(id);
    reduceSimplex(v);
    if (m_Simplex.size() == 4)
    {
      // penetration() needs face 0, 1, 2 to point away from p[3], as its corner table assumes that
      // winding.
      Vector3f* p = m_Simplex.data();
      if (Math::dot(p[0] - p[3], Math::cross(p[1] - p[0], p[2] - p[0])) < 0.0f)
      {
        const float swapped[4] = {m_Weights[1], m_Weights[0], m_Weights[2], m_Weights[3]};
        keep({1, 0, 2, 3}, swapped);
      }
      storeIds(cache);
      return penetration(a, b, normal, point);
    }
    ++m_iIterations;
  }

  float distance = Math::vectorLength3f(v);
  point = {0.0, 0.0, 0.0};
  // The weights that mix the differences into v also mix the B vertices into the matching point on
  // B.
  for (int k = 0; k < m_Simplex.size(); ++k)
    point += b.m_pPoints[m_Ids[k] >> 16] * double(m_Weights[k]);
  // Here v is too short to give a reliable direction, so the normal comes from the triangle's
  // corners on B. If those coincide or are collinear, as when one B vertex meets a face of A, the
  // corners on A are used.
  if (m_Simplex.size() == 3 && distance < 0.001f)
  {
    const Vector3d* pb = b.m_pPoints;
    const Vector3d* pa = a.m_pPoints;
    Vector3f n = unitTriangleNormal(pb[m_Ids[0] >> 16], pb[m_Ids[1] >> 16], pb[m_Ids[2] >> 16]);
    if (Math::vectorLength3f(n) < 0.001f)
      n = unitTriangleNormal(pa[m_Ids[0] & 0xFFFF], pa[m_Ids[1] & 0xFFFF], pa[m_Ids[2] & 0xFFFF]);
    n = Math::normalizedVector3f(n);
    // A triangle normal has no preferred side; start decides it, pointing from B towards A when
    // called through gjkDistance.
    normal = Math::dot(n, start) < 0.0f ? -n : n;
  }
  else
    normal = Math::normalizedVector3f(v);
  storeIds(cache);
  return distance;
}

// Adds support points until the simplex has volume, which penetration() needs for its closed mesh.
// Each round searches away from the current point, line or plane.
bool CGjkSolver::completeTetrahedron(const SPointSet& a, const SPointSet& b)
{
  static const Vector3f s_Axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  while (m_Simplex.size() < 4)
  {
    const Vector3f* p = m_Simplex.data();
    Vector3f directions[6];
    int count = 0;
    if (m_Simplex.size() == 1)
      for (const Vector3f& axis : s_Axes)
        directions[count++] = axis;
    else if (m_Simplex.size() == 2)
    {
      // The axis least aligned with the line gives a stable cross product: for (3, 0.1, -2) least
      // is 1 and s_Axes[2] is the y axis.
      Vector3f line = p[1] - p[0];
      int least = 0;
      for (int k = 1; k < 3; ++k)
        if (std::fabs(line[k]) < std::fabs(line[least]))
          least = k;
      Vector3f side = Math::cross(line, s_Axes[2 * least]);
      Vector3f other = Math::cross(line, side);
      directions[count++] = side;
      directions[count++] = -side;
      directions[count++] = other;
      directions[count++] = -other;
    }
    else
    {
      Vector3f n = Math::cross(p[1] - p[0], p[2] - p[0]);
      directions[count++] = n;
      directions[count++] = -n;
    }
    bool grown = false;
    for (int k = 0; k < count && !grown; ++k)
    {
      int ia = supportIndex(a, -directions[k]);
      int ib = supportIndex(b, directions[k]);
      std::uint32_t id = std::uint32_t(ib) << 16 | std::uint32_t(ia & 0xFFFF);
      Vector3f w = difference(a, b, id);
      Vector3f d = w - p[0];
      // Measures how far the candidate lies from the current point, line or plane; a point too
      // close would leave the tetrahedron flat.
      float spread = m_Simplex.size() == 1   ? Math::vectorLength3f(d)
                     : m_Simplex.size() == 2 ? Math::vectorLength3f(Math::cross(p[1] - p[0], d)) /
                                                   std::max(Math::vectorLength3f(p[1] - p[0]), 1e-30f)
                                             : std::fabs(Math::dot(Math::normalizedVector3f(Math::cross(p[1] - p[0], p[2] - p[0])), d));
      if (hasId(id) || !(spread > INDEPENDENT))
        continue;
      m_Simplex.push_back(w);
      m_Ids.push_back(id);
      grown = true;
    }
    // A flat difference: the sets only touch.
    if (!grown)
      return false;
  }
  Vector3f* p = m_Simplex.data();
  if (Math::dot(p[0] - p[3], Math::cross(p[1] - p[0], p[2] - p[0])) < 0.0f)
    keep({1, 0, 2, 3}, m_Weights);
  return true;
}

// The distance stays INVALID for a degenerate face or one whose projection of the origin falls
// outside, so it is never chosen as nearest. The normal is set regardless because collectHorizon
// reads it.
void CGjkSolver::facePlane(SEpaFace& face) const
{
  const Vector3f& f0 = m_Simplex[face.m_V[0]];
  const Vector3f& f1 = m_Simplex[face.m_V[1]];
  const Vector3f& f2 = m_Simplex[face.m_V[2]];
  Vector3f n = Math::cross(f1 - f0, f2 - f1);
  face.m_fDistance = INVALID;
  face.m_Normal = Math::normalizedVector3f(n);
  if (Math::lengthSquared(n) == 0.0f)
    return;
  // The origin's projection lies inside the triangle or on its edges.
  const Vector3f* v[3] = {&f0, &f1, &f2};
  for (int e = 0; e < 3; ++e)
    if (Math::dot(Math::cross(*v[(e + 1) % 3] - *v[e], -*v[e]), n) < 0.0f)
      return;
  face.m_fDistance = Math::dot(face.m_Normal, f0);
}

// Removes the faces that w can see and records the edges where they meet the surviving ones. The
// face is marked dead before recursing, which ends the walk at visited faces. Taking edges in
// winding order from the entry edge leaves the horizon as an ordered loop.
void CGjkSolver::collectHorizon(int face, int entryEdge, const Vector3f& w)
{
  SEpaFace& f = m_Faces[face];
  if (!f.m_bAlive)
    return;
  if (Math::dot(w - m_Simplex[f.m_V[0]], f.m_Normal) < 0.0f)
  {
    m_Horizon.push_back(std::uint32_t(face) | std::uint32_t(entryEdge) << 16);
    return;
  }
  f.m_bAlive = 0;
  std::uint32_t links[3] = {f.m_Links[0], f.m_Links[1], f.m_Links[2]};
  for (int i = 0; i < 3; ++i)
  {
    std::uint32_t link = links[(entryEdge + i) % 3];
    collectHorizon(int(link & 0xFFFF), int(link >> 16), w);
  }
}

void CGjkSolver::triangleCoordinates(const SEpaFace& face, float& u, float& v) const
{
  u = v = 0.0f;
  std::uint32_t b0 = m_Ids[face.m_V[0]] >> 16;
  // All three corners on one point of the second set: that point is the answer.
  if (b0 == m_Ids[face.m_V[1]] >> 16 && b0 == m_Ids[face.m_V[2]] >> 16)
    return;
  Vector3d f0 = toDouble(m_Simplex[face.m_V[0]]);
  Vector3d e1 = toDouble(m_Simplex[face.m_V[1]]) - f0;
  Vector3d e2 = toDouble(m_Simplex[face.m_V[2]]) - f0;
  Vector3d n = Math::cross(e1, e2);
  // Solves -f0 = u·e1 + v·e2 + s·n by Cramer's rule, so u and v locate the origin's projection
  // within the face.
  double d = determinant3(e1, e2, n);
  if (d == 0.0)
    return;
  u = float(determinant3(-f0, e2, n) / d);
  v = float(determinant3(e1, -f0, n) / d);
}

// Expects four simplex points around the origin in the orientation set by the callers. Restarting
// m_iIterations means getIterations() reports expansion rounds after an overlap.
float CGjkSolver::penetration(const SPointSet& a, const SPointSet& b, Vector3f& normal, Vector3d& point)
{
  static const std::uint16_t s_Corners[4][3] = {{0, 1, 2}, {1, 0, 3}, {2, 1, 3}, {0, 2, 3}};
  // A link holds the neighbouring face in its low half and that face's edge in the high half; edge
  // k runs from corner k to the next. Face 0's edge 1 is 1 to 2, shared with edge 0 of face 2,
  // which runs 2 to 1.
  static const std::uint32_t s_Links[4][3] = {{1 | 0 << 16, 2 | 0 << 16, 3 | 0 << 16},
                                              {0 | 0 << 16, 3 | 2 << 16, 2 | 1 << 16},
                                              {0 | 1 << 16, 1 | 2 << 16, 3 | 1 << 16},
                                              {0 | 2 << 16, 2 | 2 << 16, 1 | 1 << 16}};
  m_Faces.clear();
  for (int f = 0; f < 4; ++f)
  {
    SEpaFace face;
    for (int k = 0; k < 3; ++k)
    {
      face.m_V[k] = s_Corners[f][k];
      face.m_Links[k] = s_Links[f][k];
    }
    facePlane(face);
    m_Faces.push_back(face);
  }

  m_iIterations = 0;
  int best;
  for (;;)
  {
    best = -1;
    float least = VALID_LIMIT;
    for (int f = 0; f < m_Faces.size(); ++f)
      if (m_Faces[f].m_bAlive && m_Faces[f].m_fDistance < least)
      {
        least = m_Faces[f].m_fDistance;
        best = f;
      }
    if (best < 0)
    {
      // No face is usable. In CConvex::collide a distance of exactly 0 counts as no contact.
      normal = {0.0f, 0.0f, 0.0f};
      point = {0.0, 0.0, 0.0};
      return 0.0f;
    }
    Vector3f n = m_Faces[best].m_Normal;
    int ia = supportIndex(a, -n);
    int ib = supportIndex(b, n);
    std::uint32_t id = std::uint32_t(ib) << 16 | std::uint32_t(ia & 0xFFFF);
    Vector3f w = difference(a, b, id);
    if (hasId(id) || std::fabs(least - Math::dot(n, w)) < TOLERANCE || m_iIterations > EPA_ITERATIONS)
      break;

    m_Horizon.clear();
    collectHorizon(best, 0, w);
    auto vertex = std::uint16_t(m_Simplex.size());
    m_Simplex.push_back(w);
    m_Ids.push_back(id);
    int first = m_Faces.size();
    int count = m_Horizon.size();
    for (int i = 0; i < count; ++i)
    {
      int t = int(m_Horizon[i] & 0xFFFF);
      int k = int(m_Horizon[i] >> 16);
      SEpaFace face;
      // The survivor's edge is used in reverse, so the new face winds outwards like its neighbour.
      face.m_V[0] = vertex;
      face.m_V[1] = m_Faces[t].m_V[(k + 1) % 3];
      face.m_V[2] = m_Faces[t].m_V[k];
      // Neighbouring new faces are joined through the loop order. With first = 4 and count = 3,
      // face 4 links to face 6 on edge 0 and to face 5 on edge 2.
      face.m_Links[0] = std::uint32_t(first + (i + count - 1) % count) | 2u << 16;
      face.m_Links[1] = std::uint32_t(t) | std::uint32_t(k) << 16;
      face.m_Links[2] = std::uint32_t(first + (i + 1) % count);
      // The survivor must point back to the new face, or a later horizon walk would enter a dead
      // one.
      m_Faces[t].m_Links[k] = std::uint32_t(first + i) | 1u << 16;
      facePlane(face);
      m_Faces.push_back(face);
    }
    ++m_iIterations;
  }

  const SEpaFace& face = m_Faces[best];
  float u, v;
  triangleCoordinates(face, u, v);
  const Vector3d& q0 = b.m_pPoints[m_Ids[face.m_V[0]] >> 16];
  const Vector3d& q1 = b.m_pPoints[m_Ids[face.m_V[1]] >> 16];
  const Vector3d& q2 = b.m_pPoints[m_Ids[face.m_V[2]] >> 16];
  point = q0 + (q1 - q0) * double(u) + (q2 - q0) * double(v);
  // The face normal points out of A minus B; moving A against it by the depth separates the sets.
  // A nearest face at 0.3 returns -0.3, which collide turns into a depth of 0.35.
  normal = -face.m_Normal;
  return -face.m_fDistance;
}

float gjkDistance(const CConvexInstance& a, const CConvexInstance& b, SSimplexIds* cache, Vector3f& normal,
                  Vector3d& point)
{
  auto pointSet = [](const CConvexInstance& instance) {
    const CAnimatedObject* owner = instance.getOwner();
    const auto& points =
        owner && owner->getMotionLength() != 0.0f ? instance.getSweptPoints() : instance.getWorldVertices();
    return SPointSet{points.data(), int(points.size())};
  };
  Vector3f start = Math::vector3dToVector3f(a.getBoundingCentre() - b.getBoundingCentre());
  return CGjkSolver::local().distance(pointSet(a), pointSet(b), start, cache, normal, point);
}
} // namespace Collision
