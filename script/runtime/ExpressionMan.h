#pragma once
// What world objects and drivetrain devices ask of the simulation's script manager: the module of
// a script and the calls of its functions. The manager itself (which compiles and loads) sits
// above the objects; they reach it through this interface.
#include <cstdint>
#include <string>

class CCodeModule;
class CExeInst;
struct SExpCell;

enum ECodeManFlags : std::uint32_t
{
  CMF_COMPILE = 1, // a missing or invalid module may be compiled; loaded files are checked against their sources
  CMF_LOAD = 2,    // a module new to the cache is first read from its compiled file
  CMF_SAVE = 4,    // a compiled module is written to its compiled file
};

namespace SimulationSystem
{
class IExpressionMan
{
public:
  // The valid module of a script path, or null; flags beyond the manager's own have no effect.
  virtual CCodeModule* getModule(const std::string& path, std::uint32_t flags) = 0;
  // Runs an entry of the instance's module (0: its top-level code); false for a null instance
  // or a failed run. With a result cell, exactly one value must be left.
  virtual bool callFunction(CExeInst* instance, std::int32_t entry, SExpCell* result, SExpCell* args,
                            std::int32_t count) = 0;

protected:
  ~IExpressionMan() = default;
};
} // namespace SimulationSystem
