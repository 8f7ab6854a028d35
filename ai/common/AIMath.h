#pragma once
// Free helpers of the AI: signed angles about an axis, the link setter, interpolation over
// {x0, y0, x1, y1} tables and the NaN-safe limits the tasks shape their inputs with.
#include "ai/common/StateMachine.h"
#include "interfaces/input/ControlValue.h"
#include "interfaces/math/Vector.h"

namespace AI
{
using Vec3f = Math::Vector<3, float>;

// The angle from u to v in degrees, signed so that turning u by it about the axis brings it onto
// v: minus when (u x v) . axis is positive. Exactly opposite vectors give 0. u, v: unit vectors.
float signedAngleDegrees(const Vec3f& u, const Vec3f& v, const Vec3f& axis);
// The same for steering: a goal exactly behind (opposite within 1e-6, no side) answers +180, so
// the turn starts.
float signedTurnDegrees(const Vec3f& u, const Vec3f& v, const Vec3f& axis);

template <class T>
void setLinkedObject(inputinterface::ControlValue<T>& value, inputinterface::IControlSource* source)
{
  value.linkSource(source);
}
template <class T>
void setLinkedObject(CState<T>& state, void* link)
{
  state.setLink(link);
}

// y0 at x0 to y1 at x1, the parameter limited to 0..1 (NaN counts as 0); x1 may be below x0.
float lerp(float x, const float table[4]);
// The same with the limited parameter raised to p.
float lerpPow(float x, const float table[4], float p);
// Limits that read NaN as 0.
float clamp01(float x);
float clampAbs(float x, float limit);
// x / 3 within ±15, ±5 beyond.
float softLimit(float x);
// Into (-180, 180].
float wrap180(float degrees);
} // namespace AI
