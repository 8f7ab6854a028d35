/*
 * Keeps the parachute state of a hanging body and manages the visible canopy object made for it.
 * The configuration sets the limits, startCanopy sets the opening state, and growCanopy then
 * advances slings and radius step by step; canopyDrag reads that radius. The visible object is
 * held by id and looked up in the world on each use, so one that has left the world is found as
 * null.
 */
#include "objects/ParachuteHook.h"

#include "interfaces/common/CfgReader.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"

#include <algorithm>

namespace SimulationSystem
{
void CParachuteHook::readConfig(CFGREADER* config)
{
  CFGREADER* block = config ? config->GetBlock("parachute") : nullptr;
  if (!block)
    return;
  // Set only when the block exists, even an empty one; each value missing from it takes the
  // default given here.
  m_bConfigured = true;
  m_fMaxRad = block->GetVarFloat("MaxRad", 2.9f);
  m_fMinRad = block->GetVarFloat("MinRad", 0.5f);
  m_fMaxSlings = block->GetVarFloat("MaxSlings", 6.0f);
  m_fSlingsDuration = block->GetVarFloat("SlingsDuration", 1.0f);
  m_fPDuration = block->GetVarFloat("PDuration", 0.3f);
  m_fMaxOpeningTension = block->GetVarFloat("MaxOpeningTension", 10.0f);
  m_sVisibleParachute = block->GetVarString("VisibleParachute", "");
  if (CFGVARIABLE* attach = block->GetVar("slingsattach", 3))
    for (int i = 0; i < 3; ++i)
      m_SlingsAttach[i] = attach->getFloat(i);
}

void CParachuteHook::growCanopy(float dt, bool damaged)
{
  m_fSlings = std::clamp(m_fSlings + dt * m_fMaxSlings / m_fSlingsDuration, 0.0f, m_fMaxSlings);
  // With the defaults the slings start at 1 and grow 6 per second, so they pass 5.4 after about
  // 0.73 s; only then does the radius grow, from 0.5 to 2.9 in about 0.25 s.
  if (m_fSlings >= SLINGS_FILL_SHARE * m_fMaxSlings)
    m_fRadius = std::clamp(m_fRadius + dt * m_fMaxRad / m_fPDuration, 0.0f, m_fMaxRad);
  // Comes after the growth so that damage overrides it in every step.
  if (damaged)
    m_fRadius = m_fMinRad;
}

Vec3d CParachuteHook::canopyDrag(const Vec3d& air) const
{
  const double speed = Math::length(air);
  // Still air has no direction, and dividing by its zero speed would give NaN.
  const Vec3d direction = speed > 0.0 ? air / speed : air;
  const double r = double(m_fRadius);
  return direction * (-CANOPY_DRAG * r * r * speed * speed);
}

Vec3d CParachuteHook::hookPointOf(const CPhysicsBody& body) const
{
  const CPhysicsBody::Mat4d& m = body.getWorldMatrix();
  Vec3d point = m.getRow3(3);
  // The attach offsets are in the body's axes: each scales one matrix row, added to the position
  // in row 3.
  for (int axis = 0; axis < 3; ++axis)
    point += m.getRow3(axis) * double(m_SlingsAttach[axis]);
  return point;
}

void CParachuteHook::startCanopy(const Vec3d& position, const Vec3f& velocity)
{
  m_CanopyPosition = position;
  m_CanopyVelocity = velocity;
  m_fSlings = 1.0f;
  m_fRadius = m_fMinRad;
}

IParachuteCanopy* CParachuteHook::createCanopy(CPhysicsBody& body)
{
  IObjectWorld* world = body.getWorld();
  if (m_sVisibleParachute.empty() || !world)
    return nullptr;
  SObjectAttr attr;
  attr.m_CountryID = body.getAttr().m_CountryID;
  attr.m_BelongsToID = body.getId();
  attr.m_Flags0 = body.getAttr().m_Flags0;
  attr.m_Flags1 = body.getAttr().m_Flags1;
  CGameObject* object = world->createObject(m_sVisibleParachute.c_str(), 0, &attr);
  auto* canopy = dynamic_cast<IParachuteCanopy*>(object);
  auto* canopyBody = dynamic_cast<CPhysicsBody*>(object);
  if (!canopy || !canopyBody)
  {
    // The object is already in the world here, so one that fails either cast has to be taken out
    // again.
    if (object)
      world->removeObject(object);
    return nullptr;
  }
  const Vec3d at = body.getWorldPosition();
  canopyBody->setPosition(at.x, at.y, at.z);
  canopy->setOwner(body.getId());
  // The id is stored only after both casts succeed; until then hasCanopyObject does not count the
  // new object.
  m_iCanopyId = canopyBody->getId();
  return canopy;
}

IParachuteCanopy* CParachuteHook::findCanopy(const CPhysicsBody& body) const
{
  IObjectWorld* world = body.getWorld();
  CGameObject* object = m_iCanopyId >= 0 && world ? world->getObject(m_iCanopyId) : nullptr;
  if (!object)
    return nullptr;
  // The cast is repeated only when the address or the dynamic type differs, so a new object of
  // another class at the old address is not served the old cast.
  if (object != m_pCanopyObject || typeid(*object) != *m_pCanopyType)
  {
    m_pCanopyObject = object;
    m_pCanopyType = &typeid(*object);
    m_pCanopy = dynamic_cast<IParachuteCanopy*>(object);
  }
  return m_pCanopy;
}
void CParachuteHook::removeCanopy(CPhysicsBody& body)
{
  IObjectWorld* world = body.getWorld();
  if (CGameObject* object = m_iCanopyId >= 0 && world ? world->getObject(m_iCanopyId) : nullptr)
    world->removeObject(object);
  m_iCanopyId = -1;
  m_pCanopyObject = nullptr;
  m_pCanopyType = nullptr;
  m_pCanopy = nullptr;
}
} // namespace SimulationSystem
