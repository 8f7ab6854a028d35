#pragma once

// Placeholder: scope, loop, switch and array-item records wait for the scopes, statements and
// array statements issues, which give them their fields.

#include <cstdint>
#include <string>
#include <vector>

struct SScopeRecord
{
  std::string name;
};

struct SLoopContext
{
  std::int32_t start = 0;
};

struct SSwitchContext
{
  std::int32_t start = 0;
};

struct SArrayItems
{
  std::vector<std::int32_t> items;
};
