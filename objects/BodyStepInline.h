#pragma once
// The parts of a body step that every step runs, inline for the body's own update and for the
// classes that step a lone body themselves.
#include "objects/PhysicsBody.h"

#include <cmath>

namespace SimulationSystem
{
inline int CPhysicsBody::forgetWriteState()
{
  // What is still to be built from the state about to be rewritten is built now; its own
  // orientation and arguments, three steps old, nobody reads any more. The state and its slot
  // are read once: a byte store may alias the state pointer, and the division is not free.
  SWorldState* write = m_WriteState;
  const int slot = stateSlot(*write);
  if (m_pWorldMatrixFrom == write)
    settleMatrix(m_pWorldMatrixFrom, m_WorldMatrix);
  if (m_pLocalMatrixFrom == write)
    settleMatrix(m_pLocalMatrixFrom, m_LocalMatrix);
  m_DeferredParts &= std::uint8_t(~((1u | 8u) << slot));
  return slot;
}

inline void CPhysicsBody::buildLocalMatrix(const SAttachInfo* link)
{
  SWorldState& state = *m_WriteState;
  // An orientation left for its reader leaves the matrix too, when nothing hangs on the body.
  if (!link && m_Children.empty() && (m_DeferredParts & poseBit(state)))
  {
    m_pLocalMatrixFrom = &state;
    return;
  }
  settlePose(state);
  // Built now: a matrix left for a reader at an earlier step no longer stands for it.
  m_pLocalMatrixFrom = nullptr;
  buildWorldMatrix(state, m_LocalMatrix, link);
}

inline bool CPhysicsBody::smoothRestSpeed(const Vec3f& velocity, const Vec3f& spin)
{
  // The lengths written out, as Math::length has them, so that no call is left for them.
  const float speed = std::sqrt(Math::dot(velocity, velocity));
  m_SmoothedSpeed += (speed - m_SmoothedSpeed) * 0.5f;
  m_SmoothedSpin += (spin - m_SmoothedSpin) * 0.1f;
  if (m_SmoothedSpeed >= REST_SPEED || std::sqrt(Math::dot(m_SmoothedSpin, m_SmoothedSpin)) >= REST_SPIN)
  {
    m_RestCount = 0;
    return false;
  }
  if (m_RestCount < REST_SAMPLES)
    ++m_RestCount;
  return m_RestCount >= REST_SAMPLES;
}

inline void CPhysicsBody::decideFreezing(bool resting)
{
  // Most tests leave the body as it is.
  if (resting != (m_Frozen != 0))
    changeFreezing(resting);
}

inline void CPhysicsBody::afterOwnSimulate(float step)
{
  if (isRestTestStep())
    decideFreezing(updateSmoothedSpeed());
  afterRestTest(step);
}

inline void CPhysicsBody::afterRestTest(float step)
{
  prepareSoundArguments(step);
  if (m_Sound)
    updateSoundVars(step);
  // Nothing to walk for most free stores.
  if (!m_Commands.empty())
    dispatchCommandChanges(0);
}

inline int CPhysicsBody::openAloneStep(double dt)
{
  const int slot = forgetWriteState();
  m_SteppedAlone = 1;
  ++m_UpdateCount;
  m_TimeSum += dt;
  return slot;
}

inline void CPhysicsBody::closeAloneStep(int slot)
{
  // The pointer is at hand where the slot's address would be computed again.
  SWorldState& state = *m_WriteState;
  // No children: a pose left for its reader leaves the matrix too.
  if (m_DeferredParts & (1u << slot))
    m_pLocalMatrixFrom = &state;
  else
  {
    m_pLocalMatrixFrom = nullptr;
    buildWorldMatrix(state, m_LocalMatrix, nullptr);
  }
  state.m_iCollisionAnim = m_CollisionAnimId;
  state.m_iParentId = -1;
  state.m_iAttachSite = NO_PARENT_SITE;
  m_OwnArgs.clear();
}
} // namespace SimulationSystem
