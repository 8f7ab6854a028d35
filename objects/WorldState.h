#pragma once
// The physical state a body publishes each step, and its kinematic part that packets carry.
#include "base/QuickVector.h"
#include "interfaces/math/Rotation3.h"
#include "interfaces/math/Vector.h"
#include "objects/AnimationVal.h"

#include <cstdint>

namespace SimulationSystem
{
using Vec3d = Math::Vector<3, double>;
using Vec3f = Math::Vector<3, float>;
using Quatf = Math::Rotation3<float>;

// Low 32 bits of the 64-bit FNV-1a hash of the empty name: the default collision pose.
constexpr std::int32_t DEFAULT_COLLISION_ANIM = std::int32_t(0x84222325u);

// What a step writes lies last, next to the fields of the world state that follow: the step of
// a body that leaves its orientation to a reader writes one run of bytes.
struct SKinematicState
{
  Vec3f m_CenterOfMass{};    // offset in body coordinates; the body turns about it
  Vec3f m_Inertia{1000000.0f, 1000000.0f, 1000000.0f}; // principal
  float m_fMass = 1.0f;
  Vec3d m_PrevPosition{};    // kept by buildWorldMatrix
  Quatf m_PrevOrientation;
  Quatf m_Orientation;
  Vec3d m_Position{};        // world position of the centre of mass
  Vec3f m_Velocity{};
  Vec3f m_AngularVelocity{};
};

struct SWorldState : SKinematicState
{
  // In front of the arguments, on the lines of the motion.
  std::int32_t m_iParentId = -1;
  std::int32_t m_iAttachSite = 0;
  std::int32_t m_iCollisionAnim = DEFAULT_COLLISION_ANIM;
  CQuickVector<SAnimationVal> m_Animation;
};
} // namespace SimulationSystem
