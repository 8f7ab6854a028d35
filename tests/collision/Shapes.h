#pragma once
// Collision test shapes in the object file format.
#include "interfaces/common/CfgReader.h"
#include "interfaces/math/VectorMath.h"

#include <cstdio>
#include <memory>
#include <string>

namespace CollisionTest
{
// The vertex and face lines of an axis-aligned box, faces wound outwards.
inline std::string boxLines(float x0, float y0, float z0, float x1, float y1, float z1)
{
  static const int faces[12][3] = {{0, 6, 2}, {0, 4, 6}, {1, 7, 5}, {1, 3, 7}, {0, 5, 4}, {0, 1, 5},
                                   {2, 7, 3}, {2, 6, 7}, {0, 3, 1}, {0, 2, 3}, {4, 7, 6}, {4, 5, 7}};
  std::string text;
  char line[128];
  for (int i = 0; i < 8; ++i)
  {
    std::snprintf(line, sizeof(line), "vertex = %d %g %g %g\n", i, i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
    text += line;
  }
  for (int i = 0; i < 12; ++i)
  {
    std::snprintf(line, sizeof(line), "face = %d %d %d %d\n", i, faces[i][0], faces[i][1], faces[i][2]);
    text += line;
  }
  return text;
}

// A box centred at the origin with the given side.
inline std::string cubeLines(float side)
{
  float h = side / 2;
  return boxLines(-h, -h, -h, h, h, h);
}

// A world matrix that only moves.
inline Math::Matrix4d placedAt(double x, double y, double z)
{
  Math::Matrix4d m = Math::Matrix4d::identity();
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

// One object block parsed from text; the reader owns it.
struct SBlock
{
  explicit SBlock(const std::string& body)
  {
    m_Reader.LoadFromText("[object 0]\n" + body + "[end]\n");
  }
  const CFGREADER* get() const { return m_Reader.GetBlock("object"); }
  CFGREADER m_Reader;
};
} // namespace CollisionTest
