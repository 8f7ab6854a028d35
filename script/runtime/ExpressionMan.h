#pragma once
// Script manager of the simulation: builds and releases the object scripts of a mission.
// Until the script runtime is wired in, it only remembers how it was made and knows no module.
#include <cstdint>

class CCodeModule;
class CExeInst;
struct SExpCell;

namespace SimulationSystem
{
class CExpressionMan
{
public:
  // restricted: the simulation passes the negation of its fast-time flag.
  explicit CExpressionMan(bool restricted) : m_bRestricted(restricted) {}
  virtual ~CExpressionMan() = default;

  CExpressionMan(const CExpressionMan&) = delete;
  CExpressionMan& operator=(const CExpressionMan&) = delete;

  bool isRestricted() const { return m_bRestricted; }

  // The compiled module of a script path (mode 2: the object scripts), or null.
  virtual CCodeModule* getModule(const char* path, std::int32_t mode) { return nullptr; }
  // Runs function index of instance; false when it fails.
  virtual bool callFunction(CExeInst* instance, std::int32_t index, SExpCell* result, SExpCell* args,
                            std::int32_t count)
  {
    return false;
  }

private:
  bool m_bRestricted;
};
} // namespace SimulationSystem
