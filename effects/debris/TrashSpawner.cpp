/*
 * Turns configuration blocks into debris rules and makes the objects they describe. init finds the
 * physics body that this spawner is part of and reads the rules, resolving convex names to indices
 * and moving frames into convex axes once. Later spawnByKey picks a rule and spawn combines its
 * stored frame with the current pose of the owner or convex, creates the object and throws it off.
 * Matrices act on row vectors, so a product lists the local frame first and the parent after it,
 * and row 3 holds the position.
 */
#include "effects/debris/TrashSpawner.h"

#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "effects/debris/SolidTrash.h"
#include "interfaces/common/CfgReader.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "objects/RotationHelpers.h"
#include "platform/CrtRandom.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace SimulationSystem
{
namespace
{
using Mat4d = Math::Matrix<4, double>;
using Mat4f = Math::Matrix<4, float>;
constexpr double DEGREE = 3.14159265358979323846 / 180.0;

// Composed as an attach site's rotation: about x, then z, then y.
Mat4d rotationOf(double a, double b, double c)
{
  // The turn about z has the opposite sense to the other two: 90 degrees in c makes row 0 of rz
  // (0, 1, 0), while 90 degrees in b makes row 0 of ry (0, 0, 1).
  Mat4d rx = Mat4d::identity(), ry = Mat4d::identity(), rz = Mat4d::identity();
  rx.m[1][1] = std::cos(a), rx.m[1][2] = -std::sin(a), rx.m[2][1] = std::sin(a), rx.m[2][2] = std::cos(a);
  rz.m[0][0] = std::cos(c), rz.m[0][1] = std::sin(c), rz.m[1][0] = -std::sin(c), rz.m[1][1] = std::cos(c);
  ry.m[0][0] = std::cos(b), ry.m[0][2] = std::sin(b), ry.m[2][0] = -std::sin(b), ry.m[2][2] = std::cos(b);
  return Math::multiply(Math::multiply(rx, rz), ry);
}

// The first instance whose node has exactly this name, or -1 when none matches or the owner has no
// main shape. The shape must therefore be in place before init reads the rules.
int findConvex(const CPhysicsBody& owner, const char* name)
{
  const Collision::CAnimatedObject* shape = owner.getMainShape();
  for (int i = 0; shape && i < shape->getInstanceCount(); ++i)
  {
    const Collision::CConvexInstance* instance = shape->getInstance(i);
    if (instance && instance->getNode() && instance->getNode()->getName() == name)
      return i;
  }
  return -1;
}

// Whether the configuration makes a piece that counts against the solid-debris budget.
bool makesSolidDebris(IObjectWorld& world, const std::string& path)
{
  const CFGREADER* config = world.getObjectConfig(path.c_str());
  const char* name = config ? config->GetVarString("class_name") : "";
  return std::strcmp(name, "CSolidTrash") == 0 || std::strcmp(name, "CSolidDebris") == 0;
}
} // namespace

bool CTrashSpawner::init(CFGREADER* config)
{
  // Cleared first so that a repeated init replaces the rules instead of doubling them.
  m_Rules.clear();
  // A cross-cast: the spawner is no body itself, but the object that inherits it may also be one.
  m_pOwner = dynamic_cast<CPhysicsBody*>(this);
  if (!m_pOwner)
    return false;
  CFGREADER* block = config ? config->GetBlock("trashspawner") : nullptr;
  for (int n = 1; block; ++n)
  {
    CFGREADER* spawn = block->GetBlock("spawn", n);
    if (!spawn)
      break;
    m_Rules.push_back(readRule(*spawn));
  }
  return true;
}

CTrashSpawner::SRule CTrashSpawner::readRule(CFGREADER& block) const
{
  SRule rule;
  // Text that does not start with a number gives key 0.
  rule.m_iKey = std::int32_t(std::strtol(block.GetParam(), nullptr, 10));
  rule.m_bParentSkin = block.GetVarBoolean("ParentSkin", true);
  rule.m_sPath = block.GetVarString("solidtrash");
  // The rule is still stored, so its key is found, but spawn makes nothing from it.
  if (rule.m_sPath.empty())
    return rule;
  float values[3] = {0.0f, 0.0f, 0.0f};
  Mat4d transform = Mat4d::identity();
  if (block.GetVarFloatVector("rotation", values, 3))
    transform = rotationOf(values[0] * DEGREE, values[1] * DEGREE, values[2] * DEGREE);
  // Cleared before each read so that an absent key gives zero and not the numbers of the vector
  // before it.
  values[0] = values[1] = values[2] = 0.0f;
  block.GetVarFloatVector("position", values, 3);
  transform.setRow3(3, Vec3d{values[0], values[1], values[2]});
  values[0] = values[1] = values[2] = 0.0f;
  block.GetVarFloatVector("SpawnDir", values, 3);
  Vec3d direction{values[0], values[1], values[2]};
  if (const CFGVARIABLE* convex = block.GetVar("convex"))
  {
    rule.m_iConvex = findConvex(*m_pOwner, convex->text(0));
    // A lone name means the owner's axes. Only a second value of false declares the frame to be in
    // the convex's axes already, and then it is kept as read.
    const bool ownAxes = convex->valueCount() < 2 || convex->getBool(1);
    if (rule.m_iConvex >= 0 && ownAxes)
    {
      // The frame was given in the owner's axes; it now rides on the convex.
      const Mat4d local =
        Math::convert<double>(m_pOwner->getMainShape()->getInstance(rule.m_iConvex)->getLocalMatrix());
      const Mat4d inverse = invertOrthogonalMatrix(local);
      // Cancels the convex's local matrix at the time of reading: spawn multiplies by the convex's
      // current matrix, so an unmoved convex gives back the configured place on the owner, and a
      // turned one carries the frame along.
      transform = Math::multiply(transform, inverse);
      direction = Math::transformVector(direction, inverse);
    }
  }
  rule.m_Transform = Math::convert<float>(transform);
  rule.m_Direction = Math::convert<float>(direction);
  return rule;
}

bool CTrashSpawner::spawnByKey(std::int32_t key)
{
  for (const SRule& rule : m_Rules)
    if (rule.m_iKey == key)
    {
      // The result of spawn is dropped: true means the key exists, not that an object was made.
      spawn(rule);
      return true;
    }
  return false;
}

CPhysicsBody* CTrashSpawner::spawn(const SRule& rule)
{
  IObjectWorld* world = m_pOwner ? m_pOwner->getWorld() : nullptr;
  if (!world || rule.m_sPath.empty() || (world->isClosing() && !rule.m_bForce))
    return nullptr;
  // Scripts stay within the live budget of solid debris as the blocks do.
  if (!CSolidTrash::canSpawn() && makesSolidDebris(*world, rule.m_sPath))
    return nullptr;
  SObjectAttr attr;
  auto* made = dynamic_cast<CPhysicsBody*>(world->createObject(rule.m_sPath.c_str(), 0, &attr));
  if (!made)
    return nullptr;
  Mat4d parent = m_pOwner->getWorldMatrix();
  const Collision::CAnimatedObject* shape = m_pOwner->getMainShape();
  if (rule.m_iConvex >= 0 && shape && rule.m_iConvex < shape->getInstanceCount())
  {
    const Vec3d at = m_pOwner->getWorldPosition();
    // Brings the shapes to the owner's present position before the convex's matrix is read;
    // otherwise the piece could start from an earlier pose.
    m_pOwner->syncCollisionShapes(&at, m_pOwner->getShapeRadius(0), nullptr);
    parent = shape->getInstance(rule.m_iConvex)->getMatrix();
  }
  const Mat4d frame = Math::multiply(Math::convert<double>(rule.m_Transform), parent);
  const Vec3d position = frame.getRow3(3);
  // Only a CSolidTrash takes the rule's rotation; any other object gets just the position below.
  if (auto* piece = dynamic_cast<CSolidTrash*>(made))
    piece->setTransform(frame);
  made->setPosition(position.x, position.y, position.z);
  const Vec3d direction = Math::transformVector(Math::convert<double>(rule.m_Direction), parent);
  const double speed = Math::length(direction);
  Vec3d unit = speed > 0.0 ? direction * (1.0 / speed) : direction;
  CCrtRandom& random = world->getCrtRandom();
  // Each axis is shifted by -0.5 to 0.5, then the vector is made unit again, so the noise bends
  // the direction and leaves the speed alone. SpawnDir (0, 3, 4) has speed 5 and unit (0, 0.6,
  // 0.8); shifts of 0.5, 0 and -0.5 give (0.5, 0.6, 0.3), which is scaled back to length 5. A zero
  // SpawnDir leaves only the owner's velocity.
  for (int i = 0; i < 3; ++i)
    unit[i] += double(random.next()) / double(CRT_RAND_MAX) - 0.5;
  const double length = Math::length(unit);
  if (length > 0.0)
    unit = unit * (1.0 / length);
  made->setInitialVelocity(Math::convert<float>(unit * speed) + m_pOwner->getPointVelocity(&position));
  if (rule.m_bParentSkin)
    made->setSkin(m_pOwner->getSkin().c_str());
  return made;
}
} // namespace SimulationSystem
