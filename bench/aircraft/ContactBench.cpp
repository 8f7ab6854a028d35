// One body contact between two fighters' ailerons, off both mass centres and sliding slowly (so the
// anchor holds), beside a plain penalty spring-damper on the same two bodies' values in arrays.
#include "BenchWorld.h"
#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "objects/BodyContact.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace AircraftBench;

// Makes a fighter with its flight model and puts it straight into flight at 1000 m with a speed of
// 100 on the first axis, then runs one 0.02 s step on that state. Returns null if the object or
// its flight model fails, so callers must test it before use.
CPlane* flying(SWorld& setup, double x)
{
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(FIGHTER, 0, &attr));
  if (!plane || !plane->initTVK())
    return nullptr;
  const double position[3] = {x, 1000.0, 0.0}, angles[3] = {}, speed[3] = {100.0, 0.0, 0.0}, rotation[3] = {};
  plane->getAeroplane()->setInTheFlight(position, angles, speed, rotation, true);
  plane->TVKObjectSimulate(0.02);
  return plane;
}

// Linear search by node name, done in setup only. Null when the aircraft has no active collision
// bounds or no node carries that name.
Collision::CConvexInstance* instanceNamed(const CPlane& plane, const char* name)
{
  Collision::CAnimatedObject* shape = plane.getActiveCollisionBounds();
  for (int i = 0; shape && i < shape->getInstanceCount(); ++i)
    if (shape->getInstance(i)->getNode()->getName() == name)
      return shape->getInstance(i);
  return nullptr;
}

// The normal has unit length (0.64 + 0.36 = 1). The relative velocity is (0.2, -0.2, 0.1), speed
// 0.3, which keeps the slide slow.
SBodyContact ordinaryContact(CPlane& one, CPlane& other)
{
  SBodyContact contact;
  const Vec3d at = one.getWorldPosition();
  contact.m_Point = {at.x + 0.8, at.y - 0.3, at.z + 3.5};
  contact.m_Normal = {0.0f, -0.8f, 0.6f};
  contact.m_fDepth = 0.04f;
  contact.m_Velocity = {0.2f, -0.1f, 0.1f};
  contact.m_OtherVelocity = {0.0f, 0.1f, 0.0f};
  contact.m_pPart = instanceNamed(one, "Ailer_L_0");
  contact.m_pOtherPart = instanceNamed(other, "Ailer_R_0");
  contact.m_pOther = &other;
  return contact;
}

void BM_BodyContact(benchmark::State& state)
{
  SWorld setup;
  CPlane* one = flying(setup, 0.0);
  CPlane* other = flying(setup, 1.0);
  if (!one || !other)
  {
    state.SkipWithError("the fighters were not made");
    return;
  }
  const SBodyContact fresh = ordinaryContact(*one, *other);
  if (!fresh.m_pPart || !fresh.m_pOtherPart)
  {
    state.SkipWithError("the ailerons were not found");
    return;
  }
  // The gathered sums only grow; the anchor taken on the first touch holds (the pose stays).
  for (auto _ : state)
  {
    // Each round works on its own copy, so what the call leaves in the contact cannot reach the
    // next round; the copy is part of the timed work.
    SBodyContact contact = fresh;
    benchmark::DoNotOptimize(one->processBodyContact(contact));
    benchmark::DoNotOptimize(contact.m_Impulse);
  }
}

// The reference: the same contact's penalty spring with damping and friction, from the two bodies'
// masses, diagonal inertias, frames and velocities copied into arrays, the result summed per item.
void BM_PlainPenaltySpringDamper(benchmark::State& state)
{
  SWorld setup;
  CPlane* one = flying(setup, 0.0);
  CPlane* other = flying(setup, 1.0);
  if (!one || !other)
  {
    state.SkipWithError("the fighters were not made");
    return;
  }
  const SBodyContact c = ordinaryContact(*one, *other);
  struct SBody
  {
    double mass, inertia[3], axes[3][3], centre[3], spin[3];
  } bodies[2];
  const CPlane* planes[2] = {one, other};
  for (int b = 0; b < 2; ++b)
  {
    bodies[b].mass = planes[b]->getMass();
    const Vec3f inertia = planes[b]->getInertia();
    const Vec3f spin = planes[b]->getAngularVelocity();
    for (int k = 0; k < 3; ++k)
    {
      // The floor of 1 keeps the division by inertia below away from zero.
      bodies[b].inertia[k] = std::max(double(inertia[k]), 1.0);
      bodies[b].spin[k] = spin[k];
      bodies[b].centre[k] = planes[b]->getWorldMatrix().getRow3(3)[k];
      for (int j = 0; j < 3; ++j)
        bodies[b].axes[k][j] = planes[b]->getWorldMatrix().getRow3(k)[j];
    }
  }
  // Only entry 0 is summed into, and it keeps growing from round to round.
  double forces[28][3] = {}, moments[28][3] = {};
  for (auto _ : state)
  {
    double u[3], d[3], point[3];
    for (int k = 0; k < 3; ++k)
    {
      u[k] = -c.m_Normal[k];
      d[k] = c.m_Velocity[k] - c.m_OtherVelocity[k];
      point[k] = c.m_Point[k];
    }
    // Makes the compiler treat the point as changed, so the lever arms are worked out anew in each
    // round.
    benchmark::DoNotOptimize(point);
    double w = 0.0;
    for (const SBody& b : bodies)
    {
      double r[3], ru[3], l[3], wl[3], ww[3];
      for (int k = 0; k < 3; ++k)
        r[k] = point[k] - b.centre[k];
      ru[0] = r[1] * u[2] - r[2] * u[1];
      ru[1] = r[2] * u[0] - r[0] * u[2];
      ru[2] = r[0] * u[1] - r[1] * u[0];
      // Turns r × u into the body's own axes, where the inertia is diagonal and can be divided out
      // per axis; the result is then turned back to world axes.
      for (int k = 0; k < 3; ++k)
        l[k] = b.axes[k][0] * ru[0] + b.axes[k][1] * ru[1] + b.axes[k][2] * ru[2];
      for (int k = 0; k < 3; ++k)
        wl[k] = l[k] / b.inertia[k];
      for (int k = 0; k < 3; ++k)
        ww[k] = b.axes[0][k] * wl[0] + b.axes[1][k] * wl[1] + b.axes[2][k] * wl[2];
      // Sums both bodies' inverse effective mass along u. A push through the centre has r × u = 0
      // and adds just 1 / mass.
      w += 1.0 / b.mass + ww[0] * ru[0] + ww[1] * ru[1] + ww[2] * ru[2];
    }
    const double dn = d[0] * u[0] + d[1] * u[1] + d[2] * u[2];
    const double v = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double depth = c.m_fDepth, stiffness = 9.80665 * 11.0 / w;
    // Here dn is -0.22, so the bodies are closing and damping adds to the spring: about (4.3 +
    // 3.8) / w. The clamp at zero stops the contact from pulling.
    const double normal = std::max(depth * stiffness - 1.1 * dn * 40.0 / w * std::sin(10.0 * depth), 0.0);
    double t[3];
    for (int k = 0; k < 3; ++k)
      t[k] = d[k] - dn * u[k];
    const double slide = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    const double still = 1.0 - std::min(v, 1.0);
    // Friction grows with slide speed up to 1, then stays at 0.7 of the normal force. The zero
    // test avoids dividing by no slide.
    const double friction = slide > 0.0 ? -0.7 * normal * std::min(slide, 1.0) / slide : 0.0;
    for (int k = 0; k < 3; ++k)
    {
      // The 0.02 s step turns force into impulse. The last term brakes slow contacts: at speed 0.3
      // `still` is 0.7, and from speed 1 upwards it is zero.
      forces[0][k] += 0.02 * (normal * u[k] + friction * t[k] - 0.5 * normal * still * d[k]);
      moments[0][k] += 0.02 * -0.1 * stiffness * depth * still * (bodies[0].spin[k] - bodies[1].spin[k]);
    }
    benchmark::DoNotOptimize(forces);
    benchmark::DoNotOptimize(moments);
  }
}
} // namespace

BENCHMARK(BM_BodyContact)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PlainPenaltySpringDamper)->Unit(benchmark::kNanosecond);
