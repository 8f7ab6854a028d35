/*
 * Answers extern lookups from two public name sets that a test fills directly, and reports the
 * format version chosen at construction, so tests can pair a module with a creator that differs in
 * version or in the extern names it knows.
 */
#pragma once

#include "script/runtime/ReferenceCreator.h"

#include <set>
#include <string>

// A reference creator with a chosen format version and its own extern names.
class CTestCompiler : public CReferenceCreator
{
public:
  static constexpr std::int32_t BASE_VERSION = 9473;
  static constexpr std::int32_t GAME_VERSION = 9493;

  explicit CTestCompiler(std::int32_t version = GAME_VERSION)
    : m_iVersion(version)
  {
  }

  bool isExternFunction(const std::string& name) override { return m_ExternFunctions.count(name) > 0; }
  bool isExternVariable(const std::string& name) override { return m_ExternVariables.count(name) > 0; }
  std::int32_t getCompilerVersion() override { return m_iVersion; }

  std::set<std::string> m_ExternFunctions;
  std::set<std::string> m_ExternVariables;

private:
  std::int32_t m_iVersion;
};
