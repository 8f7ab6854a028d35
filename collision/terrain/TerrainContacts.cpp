// Ground contacts of bodies and ground hits of segments: the ground meshes near the query, the
// vertices of downward faces against the height field, and one bisected height-field crossing.
#include "collision/terrain/TerrainArray.h"

#include "collision/AnimatedObject.h"
#include "collision/ConvexInstance.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/mission/DBLandscape.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace SimulationSystem
{
namespace
{
using Collision::CAnimatedObject;
using Collision::CConvexInstance;

// Margin above the height field within which ground meshes still matter: for a body it is added to
// the bounding radius, for a segment it is the height at which an end counts as clear.
constexpr double MESH_REACH = 5.0;
constexpr double PROBE_DEPTH = 100.0;

// Hands out the next slot, reset first because the array is the caller's and may hold old
// contacts. Capacity is not checked here, so a caller must know that filled is still below it.
SBodyContact& newRecord(SBodyContact* results, int& filled)
{
  SBodyContact& record = results[filled++];
  record = SBodyContact{};
  return record;
}

double groundAt(const MissionManagerSpace::DBLandscape& landscape, const Vec3d& p, unsigned mode, Vec3f* normal)
{
  // Preset to straight up, so a lookup that writes no plane still yields a usable normal.
  float plane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  const double height = landscape.getHeight(p.x, p.z, plane, mode);
  if (normal)
    *normal = {plane[0], plane[1], plane[2]};
  return height;
}
} // namespace

double getDistortedGroundHeight(const MissionManagerSpace::DBLandscape& landscape, float factor, double x, double z,
                                Vec3f* normal, unsigned mode)
{
  Vec3f ground;
  double height = groundAt(landscape, {x, 0.0, z}, mode, &ground);
  if (factor > 0.0f)
  {
    float slope[3] = {0.0f, 0.0f, 0.0f};
    // The height takes the whole factor while the tilt stops at 1: factor 2 adds twice the
    // distortion but the crater's slope only once.
    height += double(landscape.getDistortion(x, z, slope)) * factor;
    if (ground.y > 0.0f)
    {
      // Add the craters' gradient to the ground's, the crater's fully from factor 1.
      const float share = std::min(factor, 1.0f);
      // A normal (x, y, z) stands for the gradient (-x/y, -z/y). With ground (-0.6, 0.8, 0), share
      // 1 and slope[0] 0.25, gx is 0.75 + 0.25 = 1 and the new normal is (-1, 1, 0) normalized.
      const float gx = -ground.x / ground.y + share * slope[0];
      const float gz = -ground.z / ground.y + share * slope[2];
      ground = Math::normalized(Vec3f{-gx, 1.0f, -gz});
    }
  }
  if (normal)
    *normal = ground;
  return height;
}

std::uint16_t CTerrainArray::collideWithBody(CPhysicsBody* other, SBodyContact* results, std::uint16_t capacity)
{
  // Queries rebuild the shared active lists and take no lock for it, hence the check of the
  // calling thread.
  assertQueryThread();
  if (!other || !results || capacity < 1 || !m_pLandscape)
    return 0;
  return collideOne(*other, results, capacity);
}

// Collects the body's own contacts, then recurses into its children with the capacity that is
// left. A body without a main shape or without an update yet returns 0 before its children are
// looked at.
std::uint16_t CTerrainArray::collideOne(CPhysicsBody& body, SBodyContact* results, int capacity)
{
  CAnimatedObject* shape = body.getMainShape();
  if (!shape || body.getUpdateCount() < 1 || capacity < 1)
    return 0;
  const Vec3d centre = body.getWorldPointCached(0);
  const double above = centre.y - groundAt(*m_pLandscape, centre, BODY_QUERY, nullptr);
  const double radius = shape->getBoundingRadius();
  int filled = 0;
  // Meshes can stand higher than the field, so they get the extra margin. With radius 2 and the
  // centre 6 above the field, meshes are tried (6 < 7) but the vertices are not (6 > 2).
  if (above < radius + MESH_REACH)
    filled += meshContacts(body, centre, results, capacity);
  if (above <= radius)
    filled += vertexContacts(body, centre, results + filled, capacity - filled);
  for (auto& [child, link] : body.getChildren())
  {
    if (filled >= capacity)
      break;
    const int added = collideOne(*child, results + filled, capacity - filled);
    // Each level renames its children's records, so after the recursion all of them name the
    // outermost body, while m_pOtherPart still points at the child's own convex.
    for (int k = filled; k < filled + added; ++k)
      results[k].m_pOther = &body;
    filled += added;
  }
  return std::uint16_t(filled);
}

std::uint16_t CTerrainArray::meshContacts(CPhysicsBody& body, const Vec3d& centre, SBodyContact* results,
                                          int capacity)
{
  // The push widens the search radius, so ground that the pushed shape would reach is gathered
  // too.
  const Vec3f push = getPushAway(body);
  const float reach = body.getShapeRadius(0) + Math::length(push);
  syncCollisionShapes(&centre, reach, nullptr);
  if (m_ActiveConvexes.empty())
    return 0;
  // Done only once ground convexes are known to be near, which spares the body's update over bare
  // field.
  body.syncCollisionShapes(&centre, reach, &push);
  const CAnimatedObject& shape = *body.getMainShape();
  int filled = 0;
  for (CConvexInstance* ground : m_ActiveConvexes)
  {
    if (filled >= capacity)
      break;
    const float groundRadius = ground->getBoundingRadius(true);
    // Written as a negated "less than", so a distance that is not a number is rejected as well.
    if (!(ground->getBoundingRadius(false) > 0.01f) || !ground->isCollidable() ||
        !(Math::length(ground->getWorldCentre() - centre) < double(groundRadius + reach)))
      continue;
    for (int j = 0; j < shape.getInstanceCount() && filled < capacity; ++j)
    {
      CConvexInstance& part = *shape.getInstance(j);
      if (!part.isCollidable() || !(Math::length(part.getWorldCentre() - ground->getWorldCentre()) <
                                    double(groundRadius + part.getBoundingRadius(true))))
        continue;
      Vec3d point;
      Vec3f normal;
      float depth = 0.0f;
      if (ground->getNode()->collide(*ground, part, point, normal, depth) <= 0)
        continue;
      SBodyContact& record = newRecord(results, filled);
      record.m_Point = point;
      record.m_Normal = normal;
      record.m_fDepth = depth;
      // The velocity is taken depth behind the contact point against the normal: point (0, 10, 0),
      // normal (0, 1, 0) and depth 0.2 give (0, 9.8, 0). The record keeps the original point.
      const Vec3d back = point - Math::convert<double>(normal) * double(depth);
      record.m_OtherVelocity = body.getPointVelocity(&back);
      record.m_pOtherPart = &part;
      record.m_pOther = &body;
    }
  }
  return std::uint16_t(filled);
}

std::uint16_t CTerrainArray::vertexContacts(CPhysicsBody& body, const Vec3d& centre, SBodyContact* results,
                                            int capacity)
{
  // Marks of the vertices under downward faces; each thread keeps its own and it only grows.
  thread_local std::vector<std::uint8_t> marks;
  // Stays 0, meaning no crater distortion, when the body supplies no value for the command.
  float factor = 0.0f;
  body.getCommand(DISTORTION_COMMAND, &factor);
  const Vec3f push = getPushAway(body);
  // Synchronised here again because meshContacts may not have run, or may have returned before it
  // reached the body's shapes.
  body.syncCollisionShapes(&centre, body.getShapeRadius(0) + Math::length(push), &push);
  const CAnimatedObject& shape = *body.getMainShape();
  int filled = 0;
  for (int i = 0; i < shape.getInstanceCount() && filled < capacity; ++i)
  {
    CConvexInstance& part = *shape.getInstance(i);
    if (!part.getNode()->hasFaces() || !part.isCollidable())
      continue;
    const std::vector<Vec3d>& vertices = part.getWorldVertices();
    const auto& faces = part.getNode()->getFaces();
    const std::vector<Vec3f>& normals = part.getWorldFaceNormals();
    if (marks.size() < vertices.size())
      marks.resize(vertices.size());
    // Only the part used by this convex is cleared; marks left by a larger one lie beyond it and
    // are not read.
    std::fill_n(marks.begin(), vertices.size(), std::uint8_t(0));
    // The probe finds the point of a downward face right under the centre. It catches a wide face
    // whose middle rests on a bump while its corners hang free.
    const Vec3d top = part.getWorldCentre();
    const Vec3d bottom = top - Vec3d{0.0, PROBE_DEPTH, 0.0};
    bool probed = false;
    Vec3d probe;
    for (std::size_t f = 0; f < faces.size(); ++f)
    {
      if (!(normals[f].y < 0.0f))
        continue;
      const Vec3d& a = vertices[std::size_t(faces[f].m_A)];
      const Vec3d& b = vertices[std::size_t(faces[f].m_B)];
      const Vec3d& c = vertices[std::size_t(faces[f].m_C)];
      // Marking instead of testing at once gives one contact for a vertex that several downward
      // faces share.
      marks[std::size_t(faces[f].m_A)] = marks[std::size_t(faces[f].m_B)] = marks[std::size_t(faces[f].m_C)] = 1;
      if (!probed)
        probed = _3DMath::LineCrossFace(a, b, c, top, bottom, probe);
    }
    auto touch = [&](const Vec3d& p) {
      Vec3f normal;
      const double ground = getDistortedGroundHeight(*m_pLandscape, factor, p.x, p.z, &normal, BODY_QUERY) +
                            CONTACT_ALLOWANCE;
      // Depth is measured from the raised ground: over ground 10 a vertex at 10.02 has depth 0.03
      // and counts, one at 10.06 has -0.01 and does not.
      const double depth = ground - p.y;
      if (!(depth >= 0.0))
        return;
      SBodyContact& record = newRecord(results, filled);
      record.m_Point = {p.x, ground, p.z};
      record.m_Normal = normal;
      record.m_fDepth = float(depth);
      record.m_OtherVelocity = body.getPointVelocity(&p);
      record.m_pOtherPart = &part;
      record.m_pOther = &body;
    };
    for (std::size_t v = 0; v < vertices.size() && filled < capacity; ++v)
      if (marks[v])
        touch(vertices[v]);
    if (probed && filled < capacity)
      touch(probe);
  }
  return std::uint16_t(filled);
}

std::uint16_t CTerrainArray::intersectRay(const Vec3d& start, const Vec3d& end, SBodyContact* results,
                                          std::int16_t capacity, std::int8_t side)
{
  assertQueryThread();
  if (!results || capacity <= 0 || !m_pLandscape)
    return 0;
  Vec3f normalEnd, normalStart;
  const double heightEnd = groundAt(*m_pLandscape, end, RAY_QUERY, &normalEnd);
  const double heightStart = groundAt(*m_pLandscape, start, RAY_QUERY, &normalStart);
  int filled = 0;
  // Meshes are skipped only when both ends are at least MESH_REACH above the field: ends 6 and 3
  // above it still test them.
  if (!(start.y - heightStart >= MESH_REACH && end.y - heightEnd >= MESH_REACH))
  {
    prepareSegment(start, end);
    for (CConvexInstance* ground : m_ActiveConvexes)
    {
      if (filled >= capacity)
        break;
      if (!ground->getNode()->hasFaces() || !ground->isCollidable() ||
          !segmentTouchesSphere(start, end, ground->getWorldCentre(), ground->getBoundingRadius(false)))
        continue;
      Vec3d points[2], normals[2];
      const int hits = ground->intersectSegment(start, end, points, normals, 2, side);
      for (int h = 0; h < hits && filled < capacity; ++h)
      {
        SBodyContact& record = newRecord(results, filled);
        record.m_Point = points[h];
        record.m_Normal = Math::convert<float>(normals[h]);
        record.m_pOtherPart = ground;
        record.m_pOther = this;
      }
    }
  }
  // The height field is searched only for a segment that starts on or above it and ends below it.
  // Its hit goes after the mesh hits, so the records are not sorted by distance.
  if (filled >= capacity || !(heightEnd > end.y) || !(heightStart <= start.y))
    return std::uint16_t(filled);

  // Bisect to half a pixel horizontally, then interpolate between the two sides.
  Vec3d upper = start, lower = end;
  double heightUpper = heightStart, heightLower = heightEnd;
  Vec3f normalUpper = normalStart, normalLower = normalEnd;
  const double half = m_pLandscape->getPixelSize() * 0.5;
  // Upper stays on or above the ground and lower on or below it, so a crossing remains between
  // them. With pixel size 4 and 32 horizontally, four halvings reach 2. A vertical segment has
  // span 0 and goes straight to the interpolation.
  for (double span = std::hypot(end.x - start.x, end.z - start.z); span > half; span *= 0.5)
  {
    const Vec3d middle = (upper + lower) * 0.5;
    Vec3f normal;
    const double height = groundAt(*m_pLandscape, middle, RAY_QUERY, &normal);
    if (middle.y <= height)
      lower = middle, heightLower = height, normalLower = normal;
    else
      upper = middle, heightUpper = height, normalUpper = normal;
  }
  // The sum of upper's height over the ground and lower's depth under it. It is 0 only when both
  // lie exactly on the ground. With 3 above and 1 below it is 4, and t = 1/4 puts the hit a
  // quarter of the way from lower to upper.
  const double denominator = (upper.y - lower.y) - (heightUpper - heightLower);
  if (denominator == 0.0)
    return std::uint16_t(filled);
  const double t = (heightLower - lower.y) / denominator;
  SBodyContact& record = newRecord(results, filled);
  record.m_Point = lower + (upper - lower) * t;
  record.m_Normal = Math::normalized(normalLower + (normalUpper - normalLower) * float(t));
  // The part stays at its default for a field hit; only mesh hits name a convex.
  record.m_pOther = this;
  return std::uint16_t(filled);
}
} // namespace SimulationSystem
