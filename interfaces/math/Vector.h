/*
 * Two-, three- and four-component vectors with named members, and the free functions that work on
 * them. Each specialisation maps an index to a member through operator[], and the generic
 * operators run over those indices with Detail::forEachComponent, so one body serves the three
 * sizes. Binary operators take the left operand by value, change that copy and return it; the
 * compound assignments are built on them. Indices are not checked and must lie in 0..N - 1.
 */
#pragma once
// Small fixed vectors of math.dll: named components, value semantics, no heap.
#include <cmath>
#include <utility>

namespace Math
{
namespace Detail
{
// Calls f(0) .. f(N - 1) spelt out: -O2 builds see straight-line code, as -O3 builds do.
template <int N, class F>
constexpr void forEachComponent(F&& f)
{
  // The comma fold runs in index order, so N = 3 becomes f(0), f(1), f(2); this also fixes the
  // order in which dot adds its products.
  [&]<int... I>(std::integer_sequence<int, I...>) { (f(I), ...); }(std::make_integer_sequence<int, N>{});
}
} // namespace Detail

template <int N, class T>
struct Vector;

template <class T>
struct Vector<2, T>
{
  T x, y;

  constexpr T& operator[](int i)
  {
    // Member pointers let an index pick a named component, also in constant expressions, without
    // treating x and y as an array.
    constexpr T Vector::*members[] = {&Vector::x, &Vector::y};
    return this->*members[i];
  }
  // The cast reuses the lookup above, which writes nothing; the caller still gets a const
  // reference.
  constexpr const T& operator[](int i) const { return const_cast<Vector&>(*this)[i]; }
};

template <class T>
struct Vector<3, T>
{
  T x, y, z;

  constexpr T& operator[](int i)
  {
    constexpr T Vector::*members[] = {&Vector::x, &Vector::y, &Vector::z};
    return this->*members[i];
  }
  constexpr const T& operator[](int i) const { return const_cast<Vector&>(*this)[i]; }
};

template <class T>
struct Vector<4, T>
{
  T x, y, z, w;

  constexpr T& operator[](int i)
  {
    constexpr T Vector::*members[] = {&Vector::x, &Vector::y, &Vector::z, &Vector::w};
    return this->*members[i];
  }
  constexpr const T& operator[](int i) const { return const_cast<Vector&>(*this)[i]; }
};

template <int N, class T>
constexpr Vector<N, T> operator+(Vector<N, T> a, const Vector<N, T>& b)
{
  Detail::forEachComponent<N>([&](int i) { a[i] += b[i]; });
  return a;
}

template <int N, class T>
constexpr Vector<N, T> operator-(Vector<N, T> a, const Vector<N, T>& b)
{
  Detail::forEachComponent<N>([&](int i) { a[i] -= b[i]; });
  return a;
}

template <int N, class T>
constexpr Vector<N, T> operator-(Vector<N, T> a)
{
  Detail::forEachComponent<N>([&](int i) { a[i] = -a[i]; });
  return a;
}

template <int N, class T>
constexpr Vector<N, T> operator*(Vector<N, T> a, T s)
{
  Detail::forEachComponent<N>([&](int i) { a[i] *= s; });
  return a;
}

template <int N, class T>
constexpr Vector<N, T> operator*(T s, const Vector<N, T>& a)
{
  return a * s;
}

// A zero s is not caught: floating components become infinities or NaN, which is why normalized
// tests the length first.
template <int N, class T>
constexpr Vector<N, T> operator/(Vector<N, T> a, T s)
{
  Detail::forEachComponent<N>([&](int i) { a[i] /= s; });
  return a;
}

template <int N, class T>
constexpr Vector<N, T>& operator+=(Vector<N, T>& a, const Vector<N, T>& b)
{
  return a = a + b;
}

template <int N, class T>
constexpr Vector<N, T>& operator-=(Vector<N, T>& a, const Vector<N, T>& b)
{
  return a = a - b;
}

template <int N, class T>
constexpr Vector<N, T>& operator*=(Vector<N, T>& a, T s)
{
  return a = a * s;
}

template <int N, class T>
constexpr bool operator==(const Vector<N, T>& a, const Vector<N, T>& b)
{
  bool equal = true;
  // A NaN component makes two vectors unequal, even a vector and itself.
  Detail::forEachComponent<N>([&](int i) { equal = equal && a[i] == b[i]; });
  return equal;
}

template <int N, class T>
constexpr T dot(const Vector<N, T>& a, const Vector<N, T>& b)
{
  T sum = 0;
  Detail::forEachComponent<N>([&](int i) { sum += a[i] * b[i]; });
  return sum;
}

template <class T>
constexpr Vector<3, T> cross(const Vector<3, T>& a, const Vector<3, T>& b)
{
  // (1, 0, 0) × (0, 1, 0) gives (0, 0, 1); swapping the operands flips the sign.
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

template <int N, class T>
constexpr T lengthSquared(const Vector<N, T>& a)
{
  return dot(a, a);
}

template <int N, class T>
T length(const Vector<N, T>& a)
{
  return std::sqrt(dot(a, a));
}

// Unit vector along a; a zero (or NaN-length) vector comes back unchanged.
template <int N, class T>
Vector<N, T> normalized(const Vector<N, T>& a)
{
  T l = length(a);
  return l > T(0) ? a / l : a;
}

// U comes first so that a caller spells out the target type alone, while N and T are deduced.
template <class U, int N, class T>
constexpr Vector<N, U> convert(const Vector<N, T>& a)
{
  Vector<N, U> r{};
  Detail::forEachComponent<N>([&](int i) { r[i] = U(a[i]); });
  return r;
}
} // namespace Math
