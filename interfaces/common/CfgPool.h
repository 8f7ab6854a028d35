#pragma once
// Process-wide pool of parsed configuration files (stand-in of common.dll's CCFGPool).
// getConfig hands out shared handles (SSmartPtr, released under the configuration mutex); the
// pool keeps its own handle of every file it parsed until free(), so a configuration stays
// parsed after its users released theirs. Names are read through PACKMAN and cached by their
// normalised form ('\' as '/', ASCII lower case).
#include "interfaces/common/CfgReader.h"

#include <mutex>
#include <string>
#include <unordered_map>

class CCFGPool
{
public:
  static CCFGPool* inst();

  // The parsed configuration of path. A file that cannot be read gives a handle to an empty
  // reader (GetAllVars and GetAllBlocks 0; IsLoaded false) that is not kept in the pool, so a
  // later call tries again. A null or empty path gives an empty handle.
  CFGHandle getConfig(const char* path);
  CFGHandle getConfig(const std::string& path) { return getConfig(path.c_str()); }
  // Drops the pool's handles (readers still held elsewhere live on until released).
  void free();
  std::size_t size() const;
  bool contains(const char* path) const;

  static std::string normalise(const char* path);

private:
  CCFGPool() = default;
  mutable std::mutex m_Lock;
  std::unordered_map<std::string, CFGHandle> m_Configs;
};
