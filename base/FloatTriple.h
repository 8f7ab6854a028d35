#pragma once
// Dot, cross and length of three-float arrays: the packed records of batch objects and hits keep
// their vectors so.
#include <cmath>

inline float dot3(const float a[3], const float b[3])
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void cross3(const float a[3], const float b[3], float out[3])
{
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

inline float length3(const float v[3])
{
  return std::sqrt(dot3(v, v));
}
