#pragma once
// Rotation matrices of an angle about a unit axis, rows as the body matrices keep them.
#include "interfaces/math/Matrix.h"
#include "interfaces/math/Vector.h"

namespace SimulationSystem
{
Math::Matrix<3, float> axisAngleMatrix3(const Math::Vector<3, float>& axis, float angle);
// The same with zero translation and 1 in the corner.
Math::Matrix<4, float> axisAngleMatrix4(const Math::Vector<3, float>& axis, float angle);
} // namespace SimulationSystem
