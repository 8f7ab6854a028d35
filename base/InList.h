#pragma once
// Whether a code (an aircraft type, a control number) is one of a listed few.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>

template <std::size_t N> bool listed(const int (&codes)[N], int code)
{
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

inline bool isIn(int code, std::initializer_list<int> codes)
{
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}
