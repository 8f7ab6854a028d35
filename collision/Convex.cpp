/*
 * Builds the nodes of a collision object from config blocks and places their instances in the
 * world. The constructor reads vertices and faces and derives normals, planes, bounds and edges
 * from them. A CConvex holds the shape that instances share; matrices, world geometry and
 * animation state live in the CConvexInstance passed in, and the recursive update methods find a
 * child's instance by node index. updateSweep and drawOutline read the world vertices and normals
 * written by updateWorldGeometry, so that has to run first. The two subclasses set a parentless
 * node on the terrain.
 */
#include "collision/Convex.h"

#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/ConvexInstance.h"
#include "collision/NameKey.h"
#include "collision/Outliner.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/mission/MissionManager.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Collision
{
using Math::Matrix4d;
using Math::Matrix4f;
using Math::Vector3d;
using Math::Vector3f;

namespace
{
constexpr float PLANE_COSINE = 0.9999f;
constexpr float PLANE_DISTANCE = 1e-5f;
constexpr float COPLANAR_EDGE_COSINE = 0.9998f;
const unsigned GROUND_QUERY_FLAGS = 6; // terrain and water

// Angle rotation of the yaw, pitch and roll channels; exactly the identity when all are 0.
Matrix4f angleRotation(const float channels[3])
{
  Matrix4f r = Matrix4f::identity();
  float y = channels[0], p = channels[1], o = channels[2];
  if (y == 0.0f && p == 0.0f && o == 0.0f)
    return r;
  float cy = std::cos(y), sy = std::sin(y), cp = std::cos(p), sp = std::sin(p), cr = std::cos(o), sr = std::sin(o);
  // Each row is a turned axis. A yaw of 90 degrees alone gives row 0 = (0, 0, 1) and row 2 = (-1,
  // 0, 0); pitch turns X towards Y, and roll turns Y towards Z.
  r.m[0][0] = cp * cy;
  r.m[0][1] = sp;
  r.m[0][2] = cp * sy;
  r.m[1][0] = -sr * sy - sp * cy * cr;
  r.m[1][1] = cr * cp;
  r.m[1][2] = sr * cy - sp * sy * cr;
  r.m[2][0] = sp * cy * sr - cr * sy;
  r.m[2][1] = -sr * cp;
  r.m[2][2] = cr * cy + sp * sy * sr;
  return r;
}

Matrix4f keyframeMatrix(const SAnimationState& state)
{
  Matrix4f m = Matrix4f::identity();
  state.m_Rotation.getBasis(m);
  // Translation sits in row 3, so points are row vectors and in a product the left matrix acts
  // first.
  m.setRow3(3, state.m_Translation);
  return m;
}

Matrix4d translation(double x, double y, double z)
{
  Matrix4d t = Matrix4d::identity();
  t.m[3][0] = x;
  t.m[3][1] = y;
  t.m[3][2] = z;
  return t;
}
} // namespace

CConvex::CConvex(CAnimatedObjectTemplate* objectTemplate, const CFGREADER* block)
  : m_NameKey(EMPTY_NAME_KEY)
  , m_pAnimation(&CCAnim::empty())
  , m_pTemplate(objectTemplate)
{
  // A node without a block has no shape, which is enough for a prototype used through create.
  if (!block)
    return;
  m_Vertices.reserve(512);
  m_Faces.reserve(1024);
  m_Edges.reserve(200);
  readBlock(*block);
  if (objectTemplate)
    m_pAnimation = objectTemplate->getDefaultAnimation().findNodeAnimation(m_sName);
  // The order matters: buildEdges compares the normals from computeFaces, and computeEdgeNormals
  // needs the centre from computeBounds to tell outwards from inwards.
  computeFaces();
  computeBounds();
  buildEdges();
  computeEdgeNormals();
  // Ground meshes hold thousands of nodes: the room reserved for loading is given back.
  m_Vertices.shrink_to_fit();
  m_Faces.shrink_to_fit();
  m_Edges.shrink_to_fit();
}

CConvex::~CConvex() = default;

void CConvex::readBlock(const CFGREADER& block)
{
  m_sName = block.GetVarString("name", "");
  m_NameKey = nameKey(m_sName);
  const char* const rows[4] = {"ax", "ay", "az", "pivot"};
  for (int r = 0; r < 4; ++r)
  {
    float v[3];
    if (block.GetVarFloatVector(rows[r], v, 3))
      m_Frame.setRow3(r, {v[0], v[1], v[2]});
  }

  static const SCFGList s_Keys("vertex:4;face:4");
  for (int i = 0; i < block.GetAllVars(); ++i)
  {
    int id = block.GetVarID(i, s_Keys);
    const CFGVARIABLE* line = block.GetVar(i);
    if (id < 0 || line->valueCount() < 4)
      continue;
    int index = line->getInt(0);
    // Beyond the 16-bit index range a stray number would allocate gigabytes.
    if (index < 0 || index > MAX_INDEX)
      continue;
    if (id == 0)
    {
      if (index >= int(m_Vertices.size()))
        m_Vertices.resize(std::size_t(index) + 1, Vector3f{0.0f, 0.0f, 0.0f});
      m_Vertices[std::size_t(index)] = {line->getFloat(1), line->getFloat(2), line->getFloat(3)};
      continue;
    }
    if (index >= int(m_Faces.size()))
      m_Faces.resize(std::size_t(index) + 1);
    // Corners can refer only to vertices read so far, so vertex lines must precede the faces that
    // use them. With 8 read, corners 0, 9, 3 become 0, 0, 3: a face of no area, but no index out
    // of range.
    int count = int(m_Vertices.size());
    auto pick = [count](int vertex, int fallback) { return vertex >= 0 && vertex < count ? vertex : fallback; };
    SConvexFace& face = m_Faces[std::size_t(index)];
    face.m_A = std::int16_t(pick(line->getInt(1), 0));
    face.m_B = std::int16_t(pick(line->getInt(2), face.m_A));
    face.m_C = std::int16_t(pick(line->getInt(3), face.m_A));
  }
}

void CConvex::computeFaces()
{
  m_fSurfaceArea = 0.0f;
  for (SConvexFace& face : m_Faces)
  {
    const Vector3f& a = m_Vertices.empty() ? Vector3f{} : m_Vertices[std::size_t(face.m_A)];
    const Vector3f& b = m_Vertices.empty() ? Vector3f{} : m_Vertices[std::size_t(face.m_B)];
    const Vector3f& c = m_Vertices.empty() ? Vector3f{} : m_Vertices[std::size_t(face.m_C)];
    Vector3f n = Math::cross(b - a, c - a);
    float length = Math::vectorLength3f(n);
    face.m_Normal = length > 0.0f ? n / length : n;
    face.m_fArea = _3DMath::GetFaceSquare(a, b, c);
    m_fSurfaceArea += face.m_fArea;
  }

  m_DistinctPlanes.clear();
  for (std::size_t f = 0; f < m_Faces.size(); ++f)
    m_DistinctPlanes.push_back(std::uint16_t(f));
  // Drops each later face lying in the plane of an earlier one, so a box of 12 triangles leaves 6
  // entries. Opposite sides have opposed normals and both stay. After an erase, j already points
  // at the next candidate.
  for (std::size_t i = 0; i < m_DistinctPlanes.size(); ++i)
  {
    const SConvexFace& base = m_Faces[m_DistinctPlanes[i]];
    const Vector3f& origin = m_Vertices.empty() ? Vector3f{} : m_Vertices[std::size_t(base.m_A)];
    for (std::size_t j = i + 1; j < m_DistinctPlanes.size();)
    {
      const SConvexFace& other = m_Faces[m_DistinctPlanes[j]];
      const Vector3f& point = m_Vertices.empty() ? Vector3f{} : m_Vertices[std::size_t(other.m_A)];
      if (Math::dot(base.m_Normal, other.m_Normal) >= PLANE_COSINE &&
          std::fabs(Math::dot(point - origin, base.m_Normal)) <= PLANE_DISTANCE)
        m_DistinctPlanes.erase(m_DistinctPlanes.begin() + std::ptrdiff_t(j));
      else
        ++j;
    }
  }
}

void CConvex::computeBounds()
{
  if (m_Vertices.empty())
  {
    m_Centre = m_Frame.getRow3(3);
    m_ObjectCentre = m_Centre;
    m_fRadius = 0.0f;
    return;
  }
  Vector3f low{999999.0f, 999999.0f, 999999.0f};
  Vector3f high{-999999.0f, -999999.0f, -999999.0f};
  for (const Vector3f& v : m_Vertices)
    for (int k = 0; k < 3; ++k)
    {
      low[k] = std::min(low[k], v[k]);
      high[k] = std::max(high[k], v[k]);
    }
  // The centre is the middle of the bounding box, not the mean of the vertices: (0, 0, 0), (4, 0,
  // 0) and (0, 2, 0) give (2, 1, 0) and a radius of about 2.24.
  m_Centre = (low + high) * 0.5f;
  m_ObjectCentre = m_Centre;
  m_fRadius = 0.0f;
  for (const Vector3f& v : m_Vertices)
    m_fRadius = std::max(m_fRadius, Math::vectorLength3f(v - m_Centre));
}

void CConvex::buildEdges()
{
  std::unordered_map<std::uint32_t, std::size_t> known;
  for (std::size_t f = 0; f < m_Faces.size(); ++f)
  {
    const SConvexFace& face = m_Faces[f];
    const std::int16_t sides[3][2] = {{face.m_A, face.m_B}, {face.m_B, face.m_C}, {face.m_C, face.m_A}};
    for (const auto& side : sides)
    {
      std::int16_t low = std::min(side[0], side[1]);
      std::int16_t high = std::max(side[0], side[1]);
      // Sorting the ends gives both directions of a side one key: 3 to 7 and 7 to 3 both make 3 *
      // 65536 + 7 = 196615.
      std::uint32_t key = std::uint32_t(std::uint16_t(low)) << 16 | std::uint16_t(high);
      auto [it, added] = known.emplace(key, m_Edges.size());
      if (added)
        m_Edges.push_back({low, high, std::int16_t(f), -1, {}});
      else
        m_Edges[it->second].m_Face2 = std::int16_t(f);
    }
  }
  // Edges between nearly coplanar faces go, such as the 6 diagonals of a triangulated box, which
  // leaves 12 of its 18. Open edges with no second face stay. This has to follow the loop, since
  // known holds indices into m_Edges.
  std::erase_if(m_Edges, [this](const SConvexEdge& e) {
    return e.m_Face2 >= 0 &&
           Math::dot(m_Faces[std::size_t(e.m_Face1)].m_Normal, m_Faces[std::size_t(e.m_Face2)].m_Normal) >=
               COPLANAR_EDGE_COSINE;
  });
}

void CConvex::computeEdgeNormals()
{
  for (SConvexEdge& edge : m_Edges)
  {
    Vector3f n = m_Faces[std::size_t(edge.m_Face1)].m_Normal;
    if (edge.m_Face2 >= 0)
      n = Math::normalizedVector3f(n + m_Faces[std::size_t(edge.m_Face2)].m_Normal);
    // The centre is taken as lying inside, so a normal that points towards it is flipped outwards.
    if (!m_Vertices.empty() && Math::dot(m_Centre - m_Vertices[std::size_t(edge.m_Low)], n) > 0.0f)
      n = -n;
    edge.m_Normal = n;
  }
}

int CConvex::addChild(CConvex* child)
{
  m_Children.push_back(child);
  child->m_pParent = this;
  return m_Children.size();
}

CConvex* CConvex::create(CAnimatedObjectTemplate* objectTemplate, const CFGREADER* block) const
{
  return new CConvex(objectTemplate, block);
}

IOutliner* CConvex::getOutliner() const
{
  return m_pTemplate ? m_pTemplate->getOutliner() : nullptr;
}

// Moves the shape from the object's coordinates into the node's own: with an unturned frame at
// (10, 0, 0), vertex (12, 0, 0) becomes (2, 0, 0). Call it once, starting at the roots, since a
// second pass would apply the inverse again. m_fRadius is not recomputed and the normals are not
// rescaled, so both rely on frames that neither scale nor shear.
void CConvex::bakeFrame(const Matrix4f& parentFrame)
{
  Matrix4f m = Math::multiply(m_Frame, parentFrame);
  Matrix4f n = Matrix4f::identity();
  _3DMath::matrixInverse(m, n);
  for (Vector3f& v : m_Vertices)
    v = Math::transformPoint(v, n);
  for (SConvexFace& face : m_Faces)
    face.m_Normal = Math::transformVector(face.m_Normal, n);
  for (SConvexEdge& edge : m_Edges)
    edge.m_Normal = Math::transformVector(edge.m_Normal, n);
  m_Centre = Math::transformPoint(m_Centre, n);
  for (CConvex* child : m_Children)
    child->bakeFrame(m);
}

void CConvex::calcTransform(Matrix4f& out) const
{
  out = m_Frame;
  for (const CConvex* node = m_pParent; node; node = node->m_pParent)
    out = Math::multiply(out, node->m_Frame);
}

CConvexInstance* CConvex::childInstance(const CConvexInstance& instance, const CConvex& child)
{
  if (child.m_iIndex < 0 || !instance.m_pOwner || child.m_iIndex >= instance.m_pOwner->getInstanceCount())
    return nullptr;
  return instance.m_pOwner->getInstance(child.m_iIndex);
}

void CConvex::updateLocalMatrix(CConvexInstance& instance) const
{
  if (!instance.m_bLocalStale)
    return;
  instance.m_bLocalStale = false;
  SAnimationState& state = instance.m_State;
  CCAnim::evaluate(state, instance.m_pAnimation);
  // A leaf that is not collidable skips its matrices, and its stale flag is already cleared, so
  // m_bLocalStale has to be set again when it reappears. A node with children goes on regardless,
  // because they hang from its matrix.
  if (!instance.isCollidable() && m_Children.empty())
    return;
  Matrix4f rotation = angleRotation(state.m_Channels);
  if (state.m_bMatrixStale)
  {
    state.m_bMatrixStale = 0;
    state.m_KeyframeMatrix = keyframeMatrix(state);
  }
  // Read from the left: the channel angles turn the node about its own origin, the keyframes move
  // it, and the frame carries it into the parent.
  instance.m_LocalMatrix = Math::multiply(Math::multiply(rotation, state.m_KeyframeMatrix), m_Frame);
}

void CConvex::updateWorldMatrix(const Matrix4d& parentWorld, CConvexInstance& instance) const
{
  updateLocalMatrix(instance);
  if (instance.isCollidable() || !m_Children.empty())
    instance.m_WorldMatrix = Math::multiply(Math::matrix4fToMatrix4d(instance.m_LocalMatrix), parentWorld);
}

// A root starts from m_Frame alone, without its local matrix or animation. If the outliner offers
// no landscape, that plain placement stands.
void CConvex::placeRoot(const Matrix4d& parentWorld, CConvexInstance& instance, bool withNormal) const
{
  Matrix4d& world = instance.m_WorldMatrix;
  world = Math::multiply(Math::matrix4fToMatrix4d(m_Frame), parentWorld);
  const auto* terrain = dynamic_cast<const ITerrainWorld*>(getOutliner());
  const MissionManagerSpace::MissionManager* manager = terrain ? terrain->getMissionManager() : nullptr;
  const MissionManagerSpace::DBLandscape* landscape = manager ? manager->getDBLandscape() : nullptr;
  if (!landscape)
    return;
  double x = world.m[3][0];
  double z = world.m[3][2];
  float plane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  double height = landscape->getHeight(x, z, withNormal ? plane : nullptr, GROUND_QUERY_FLAGS);
  if (withNormal && CGMeshConvex::terrainAlignment)
  {
    // Y follows the ground normal around the vertical through (x, z); rows are not rescaled.
    double nx = plane[0], ny = plane[1], nz = plane[2];
    // The rows are mutually perpendicular, with row 1 along the normal. Level ground (0, 1, 0)
    // gives the identity; the slope (0.6, 0.8, 0) gives rows (0.8, -0.6, 0), (0.6, 0.8, 0) and (0,
    // 0, 1).
    Matrix4d lean = Matrix4d::identity();
    lean.m[0][0] = ny;
    lean.m[0][1] = -nx;
    lean.m[0][2] = 0.0;
    lean.m[1][0] = nx;
    lean.m[1][1] = ny;
    lean.m[1][2] = nz;
    lean.m[2][0] = -nx * nz;
    lean.m[2][1] = -ny * nz;
    lean.m[2][2] = nx * nx + ny * ny;
    world = Math::multiply(Math::multiply(Math::multiply(world, translation(-x, 0.0, -z)), lean), translation(x, 0.0, z));
  }
  // Set last, as the lean can alter the height; whatever height the frame and parent gave is
  // replaced by the ground's.
  world.m[3][1] = height;
}

void CConvex::updateWorldGeometry(const Matrix4d& parentWorld, CConvexInstance& instance) const
{
  updateWorldMatrix(parentWorld, instance);
  const Matrix4d& world = instance.m_WorldMatrix;
  if (instance.isCollidable())
  {
    Matrix4f worldF = Math::matrix4dToMatrix4f(world);
    // Vertices go through the double matrix to stay precise far from the world origin; normals
    // take no translation and make do with float. The instance's arrays must already have this
    // node's sizes, as nothing grows them here.
    for (std::size_t i = 0; i < m_Vertices.size(); ++i)
      instance.m_WorldVertices[i] = Math::transformPoint(Math::vector3fToVector3d(m_Vertices[i]), world);
    for (std::size_t i = 0; i < m_Faces.size(); ++i)
      instance.m_WorldFaceNormals[i] = Math::transformVector(m_Faces[i].m_Normal, worldF);
    for (std::size_t i = 0; i < m_Edges.size(); ++i)
      instance.m_WorldEdgeNormals[i] = Math::transformVector(m_Edges[i].m_Normal, worldF);
    instance.setWorldCentre(Math::transformPoint(Math::vector3fToVector3d(m_Centre), world));
    instance.updateAnchors();
  }
  for (const CConvex* child : m_Children)
    if (CConvexInstance* next = childInstance(instance, *child))
      child->updateWorldGeometry(world, *next);
}

void CConvex::updateSweep(const Vector3f& motion, CConvexInstance& instance) const
{
  if (instance.isCollidable())
  {
    // Per thread, so that bodies may be swept on the physics workers.
    thread_local std::vector<std::uint8_t> t_Sides;
    t_Sides.assign(m_Vertices.size(), 0);
    std::size_t count = 0;
    for (std::size_t f = 0; f < m_Faces.size(); ++f)
    {
      // 2 marks the vertices of a face turned towards the motion, 1 those of any other face,
      // including one parallel to it; a vertex with both marks yields two points. A box moved
      // along +X gives two for each of its 4 front corners and one for each of the 4 rear ones, 12
      // in all.
      std::uint8_t side = Math::dot(instance.m_WorldFaceNormals[f], motion) > 0.0f ? 2 : 1;
      const SConvexFace& face = m_Faces[f];
      for (std::int16_t v : {face.m_A, face.m_B, face.m_C})
        if (!(t_Sides[std::size_t(v)] & side))
        {
          t_Sides[std::size_t(v)] |= side;
          ++count;
        }
    }
    std::vector<Vector3d>& swept = instance.m_SweptPoints;
    if (swept.capacity() == 0)
      swept.reserve(m_Vertices.size() + m_Vertices.size() / 4);
    swept.resize(count);
    Vector3d offset = Math::vector3fToVector3d(motion);
    std::size_t k = 0;
    for (std::size_t v = 0; v < m_Vertices.size(); ++v)
    {
      if (t_Sides[v] & 2)
        swept[k++] = instance.m_WorldVertices[v] + offset;
      if (t_Sides[v] & 1)
        swept[k++] = instance.m_WorldVertices[v] - offset;
    }
  }
  for (const CConvex* child : m_Children)
    if (CConvexInstance* next = childInstance(instance, *child))
      child->updateSweep(motion, *next);
}

void CConvex::updateObjectCentre(const Matrix4f& parent, CConvexInstance& instance) const
{
  updateLocalMatrix(instance);
  bool present = instance.isCollidable();
  if (!present && m_Children.empty())
    return;
  Matrix4f m = Math::multiply(instance.m_LocalMatrix, parent);
  if (present)
    instance.setObjectCentre(Math::transformPoint(m_Centre, m));
  for (const CConvex* child : m_Children)
    if (CConvexInstance* next = childInstance(instance, *child))
      child->updateObjectCentre(m, *next);
}

void CConvex::drawOutline(const CConvexInstance& instance, const float colour[4]) const
{
  IOutliner* outliner = getOutliner();
  if (!outliner)
    return;
  const double* eye = outliner->getViewPoint();
  Vector3d e{eye[0], eye[1], eye[2]};
  const auto& w = instance.m_WorldVertices;
  const auto& n = instance.m_WorldFaceNormals;
  if (w.empty())
    return;
  for (const SConvexEdge& edge : m_Edges)
  {
    // Subtracting in double before narrowing keeps the small difference between large world
    // coordinates. The low end lies on both faces, so it serves for both tests; an edge is drawn
    // if at least one of its faces looks at the eye.
    Vector3f toEye = Math::vector3dToVector3f(e - w[std::size_t(edge.m_Low)]);
    if (Math::dot(toEye, n[std::size_t(edge.m_Face1)]) > 0.0f ||
        (edge.m_Face2 >= 0 && Math::dot(toEye, n[std::size_t(edge.m_Face2)]) > 0.0f))
    {
      const Vector3d& from = w[std::size_t(edge.m_Low)];
      const Vector3d& to = w[std::size_t(edge.m_High)];
      double a[3] = {from.x, from.y, from.z};
      double b[3] = {to.x, to.y, to.z};
      outliner->drawLine(a, b, colour);
    }
  }
}

// Shared by all ground meshes; while it is false, placeRoot still sets the height but does not
// lean the mesh.
bool CGMeshConvex::terrainAlignment = false;

// A parentless block takes the ground's height but not its slope; a block with a parent follows
// that parent like a plain node.
void CBlockConvex::updateWorldMatrix(const Matrix4d& parentWorld, CConvexInstance& instance) const
{
  if (getParent())
    CConvex::updateWorldMatrix(parentWorld, instance);
  else
    placeRoot(parentWorld, instance, false);
}

// Without this override the nodes made from a block prototype would be plain CConvex objects and
// would not settle on the ground.
CConvex* CBlockConvex::create(CAnimatedObjectTemplate* objectTemplate, const CFGREADER* block) const
{
  return new CBlockConvex(objectTemplate, block);
}

// Works as for blocks, but placeRoot also asks for the ground normal, so that the mesh can lean
// with the slope.
void CGMeshConvex::updateWorldMatrix(const Matrix4d& parentWorld, CConvexInstance& instance) const
{
  if (getParent())
    CConvex::updateWorldMatrix(parentWorld, instance);
  else
    placeRoot(parentWorld, instance, true);
}

CConvex* CGMeshConvex::create(CAnimatedObjectTemplate* objectTemplate, const CFGREADER* block) const
{
  return new CGMeshConvex(objectTemplate, block);
}
} // namespace Collision
