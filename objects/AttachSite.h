#pragma once
// Where children hang on a body, and the link from a body to one of its children.
#include "interfaces/math/Matrix.h"
#include "interfaces/math/Rotation3.h"

#include <cstdint>

namespace SimulationSystem
{
class CPhysicsBody;

// What a step of an attached child reads (the id, the child matrix and its orientation) comes
// first, on the lines of the map node's key.
struct SAttachSite
{
  std::int32_t m_iId = 0;
  // The part of the main shape the site hangs on ("convex"), −1 for none.
  std::int32_t m_iPart = -1;
  // Places attached children relative to the body.
  Math::Matrix<4, double> m_ChildMatrix = Math::Matrix<4, double>::identity();
  Math::Rotation3<float> m_Orientation; // of the child matrix
  Math::Matrix<4, double> m_SiteMatrix = Math::Matrix<4, double>::identity();
};

struct SAttachInfo
{
  CPhysicsBody* m_pObject = nullptr;
  std::int32_t m_iAttachSiteID = 0;
};
} // namespace SimulationSystem
