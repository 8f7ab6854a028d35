#pragma once
// A batch record as hex text with the fields that are each machine's own zeroed (step count,
// sound and handler pointers, flags), so that a record and its copy on a peer read the same.
#include "objects/BatchObject.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

inline std::string sharedRecordText(const SimulationSystem::SBatchObject* record, std::int32_t size)
{
  using SimulationSystem::SBatchObject;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  std::memcpy(bytes.data(), record, bytes.size());
  auto clear = [&](std::size_t offset, std::size_t length) {
    if (offset + length <= bytes.size())
      std::memset(bytes.data() + offset, 0, length);
  };
  clear(offsetof(SBatchObject, m_iStepCount), sizeof(std::int32_t));
  clear(offsetof(SBatchObject, m_pSound), 2 * sizeof(void*));
  clear(offsetof(SBatchObject, m_Flags), 1);
  std::string text;
  char hex[3];
  for (unsigned char byte : bytes)
  {
    std::snprintf(hex, sizeof(hex), "%02x", byte);
    text += hex;
  }
  return text;
}
