#pragma once
// Square matrices of math.dll, row-major, for row vectors: a point p maps to p × M, so
// rows 0..2 of a 4 × 4 transform are its axes and row 3 its translation.
#include "interfaces/math/Vector.h"

#include <cmath>

namespace Math
{
template <int N, class T>
struct Matrix
{
  T m[N][N];

  // Diagonal d, zero elsewhere: set(1) is the identity.
  constexpr Matrix& set(T d)
  {
    for (int r = 0; r < N; ++r)
      for (int c = 0; c < N; ++c)
        m[r][c] = r == c ? d : T(0);
    return *this;
  }

  constexpr Matrix& transpose()
  {
    for (int r = 0; r < N; ++r)
      for (int c = r + 1; c < N; ++c)
      {
        T t = m[r][c];
        m[r][c] = m[c][r];
        m[c][r] = t;
      }
    return *this;
  }

  // Identity, then a turn about the vertical (y) axis.
  Matrix& makeRotationY(T angle)
  {
    static_assert(N >= 3, "a rotation needs three rows");
    set(T(1));
    T c = std::cos(angle);
    T s = std::sin(angle);
    m[0][0] = c;
    m[0][2] = s;
    m[2][0] = -s;
    m[2][2] = c;
    return *this;
  }

  constexpr Vector<3, T> getRow3(int r) const { return {m[r][0], m[r][1], m[r][2]}; }
  constexpr void setRow3(int r, const Vector<3, T>& v)
  {
    m[r][0] = v.x;
    m[r][1] = v.y;
    m[r][2] = v.z;
  }

  static constexpr Matrix identity()
  {
    Matrix r{};
    r.set(T(1));
    return r;
  }
};

template <int N, class T>
constexpr Matrix<N, T> multiply(const Matrix<N, T>& a, const Matrix<N, T>& b)
{
  Matrix<N, T> r{};
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j)
    {
      T sum = 0;
      for (int k = 0; k < N; ++k)
        sum += a.m[i][k] * b.m[k][j];
      r.m[i][j] = sum;
    }
  return r;
}

template <int N, class T>
constexpr Matrix<N, T> transpose(Matrix<N, T> a)
{
  return a.transpose();
}

template <int N, class T>
constexpr bool operator==(const Matrix<N, T>& a, const Matrix<N, T>& b)
{
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c)
      if (!(a.m[r][c] == b.m[r][c]))
        return false;
  return true;
}

// Row vector times matrix.
template <int N, class T>
constexpr Vector<N, T> multiply(const Vector<N, T>& v, const Matrix<N, T>& a)
{
  Vector<N, T> r{};
  for (int c = 0; c < N; ++c)
  {
    T sum = 0;
    for (int k = 0; k < N; ++k)
      sum += v[k] * a.m[k][c];
    r[c] = sum;
  }
  return r;
}

// p × M with an implied fourth coordinate 1.
template <class T>
constexpr Vector<3, T> transformPoint(const Vector<3, T>& p, const Matrix<4, T>& a)
{
  Vector<3, T> r{};
  for (int c = 0; c < 3; ++c)
    r[c] = p.x * a.m[0][c] + p.y * a.m[1][c] + p.z * a.m[2][c] + a.m[3][c];
  return r;
}

// A direction: the translation row is left out.
template <class T>
constexpr Vector<3, T> transformVector(const Vector<3, T>& v, const Matrix<4, T>& a)
{
  Vector<3, T> r{};
  for (int c = 0; c < 3; ++c)
    r[c] = v.x * a.m[0][c] + v.y * a.m[1][c] + v.z * a.m[2][c];
  return r;
}

template <class T>
constexpr Vector<3, T> transformVector(const Vector<3, T>& v, const Matrix<3, T>& a)
{
  return multiply(v, a);
}

// Upper-left 3 × 3 block.
template <class T>
constexpr Matrix<3, T> rotationPart(const Matrix<4, T>& a)
{
  Matrix<3, T> r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = a.m[i][j];
  return r;
}

template <class U, int N, class T>
constexpr Matrix<N, U> convert(const Matrix<N, T>& a)
{
  Matrix<N, U> r{};
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j)
      r.m[i][j] = U(a.m[i][j]);
  return r;
}
} // namespace Math
