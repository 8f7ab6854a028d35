#pragma once

#include "script/runtime/HashedName.h"

#include <cstdint>

class CAsyncMessageQueue;
struct SExpCell;
struct SVMContext;

namespace SimulationSystem
{
// The reflection context of a scripted world object or drivetrain device: what its script
// reaches through extern functions and variables. The world-object core derives from it.
class CExpDataContext
{
public:
  CExpDataContext() = default;
  virtual ~CExpDataContext() = default;

  CExpDataContext(const CExpDataContext&) = delete;
  CExpDataContext& operator=(const CExpDataContext&) = delete;

  virtual bool callExternFunction(const SHashedName& name, std::int32_t index, SExpCell* args, std::int32_t count,
                                  SExpCell* result, SVMContext* ctx)
  {
    return false;
  }
  virtual bool getExternVariable(const SHashedName& name, std::int32_t index, SExpCell* result) { return false; }

  // The out-queue of the simulation thread when this context is a game object; null otherwise
  // (a drivetrain device), so that its script texts are not forwarded to the game.
  virtual CAsyncMessageQueue* gameOutQueue() { return nullptr; }
};
} // namespace SimulationSystem
