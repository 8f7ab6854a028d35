// Whether an effect is worth creating from the current view, and the craft option defaults.
#include "simulation/SimulationThread.h"

#include "interfaces/common/UVarValues.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr double MAX_VISIBLE_DISTANCE = 9500.0;
constexpr std::int32_t DEFAULT_CRAFT_OPTIONS[9] = {0, 0, 0, 0, -2, 1, 0, 0, 0};

double dot3(const double a[3], const double* matrix, int column)
{
  return a[0] * matrix[column] + a[1] * matrix[4 + column] + a[2] * matrix[8 + column];
}
} // namespace

bool CSimulationThread::isVisibleFromView(const double point[3], float radius, bool skipFrustum)
{
  // The transposed matrix is built once per simulation time and reused by later calls with the
  // same m_SimTime; a call that skips the frustum has no use for it.
  if (!skipFrustum && m_SimTime != m_ViewTransposedTime)
  {
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column)
        m_ViewTransposed[column * 4 + row] = m_View.m_Matrix[row * 4 + column];
    m_ViewTransposedTime = m_SimTime;
  }
  const double relative[3] = {point[0] - m_View.m_Position[0], point[1] - m_View.m_Position[1],
                              point[2] - m_View.m_Position[2]};
  const double distance =
    std::max(std::sqrt(relative[0] * relative[0] + relative[1] * relative[1] + relative[2] * relative[2]), 0.0001);
  // At a factor of 0.5 the size limit is 0.001, so a 1 m effect is dropped from 1000 m on; a
  // factor of 1 halves the limit and doubles that distance.
  if (distance >= MAX_VISIBLE_DISTANCE || radius / distance <= 0.001 - (m_fVisibilityFactor - 0.5) * 0.001)
    return false;
  return skipFrustum ||
         isInViewFrustum(m_ViewTransposed, float(std::tan(m_View.m_fFov * 0.5)), relative, radius, 0.0f) != 0;
}

int CSimulationThread::isInViewFrustum(const double matrix[16], float tanHalfFov, const double point[3], float radius,
                                       float farDistance) const
{
  // Column n of the transposed matrix is row n of the view matrix, so these are the offset's
  // components along its first three rows.
  const double depth = dot3(point, matrix, 0);
  const double side = dot3(point, matrix, 1);
  const double height = dot3(point, matrix, 2);
  const double farLimit = farDistance == 0.0f ? m_ViewClip[1] : farDistance;
  if (depth + radius < m_ViewClip[0] || depth - radius > farLimit)
    return 0;
  const double t = tanHalfFov;
  const double aspect = m_ViewClip[2];
  const double planes[4][2] = {{-t / aspect, side}, {t / aspect, side}, {-t, -height}, {t, -height}};
  for (const auto& plane : planes)
  {
    const double slope = plane[0];
    const double d = slope * depth - plane[1];
    const double e = 2.0 * slope * d;
    // A negative discriminant means the edge line misses the sphere's outline, and a negative e
    // that the centre lies beyond that edge. At slope 1, depth 10, side 20 and radius 1, d is -10,
    // e is -20 and 400 - 792 is below zero: out of view.
    if (e * e - 4.0 * (slope * slope + 1.0) * (d * d - double(radius) * radius) < 0.0 && e < 0.0)
      return 0;
  }
  return 1;
}

void CSimulationThread::fillDefaultCraftOptionValues(std::int32_t values[9])
{
  std::copy(std::begin(DEFAULT_CRAFT_OPTIONS), std::end(DEFAULT_CRAFT_OPTIONS), values);
}

void CSimulationThread::fillDefaultCraftOptions(SUVarValuesTable& table)
{
  // Rows are added but not removed; those beyond the nine defaults keep their values.
  while (table.size() < std::size(DEFAULT_CRAFT_OPTIONS))
    table.addRow();
  for (std::size_t row = 0; row < std::size(DEFAULT_CRAFT_OPTIONS); ++row)
    table[row].set("value", DEFAULT_CRAFT_OPTIONS[row]);
}
} // namespace SimulationSystem
