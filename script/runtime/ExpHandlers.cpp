#include "script/runtime/ExpHandlers.h"

// Zero-initialised before any dynamic initialiser runs; the steps below fill them.
ExpHandlerRow g_expExecHandlers[EXP_OPCODE_COUNT];
ExpHandlerRow g_expFoldHandlers[EXP_OPCODE_COUNT];
bool g_expExecHandlersReady = false;
bool g_expFoldHandlersReady = false;

// The handler files register from static initialisers. A static library member that nothing
// references is left out of the link, and its entries with it; every user of the tables pulls
// in this file, which references one symbol of each handler file.
extern const int g_expMachineOpsLinked;
extern const int g_expOperatorsLinked;
extern const int* const volatile g_expHandlerFiles[] = {&g_expMachineOpsLinked, &g_expOperatorsLinked};

void registerExpHandler(ExpHandlerRow* table, bool& ready, int opcode, int column,
                        ExpHandler handler)
{
  if (!ready)
  {
    for (int row = 0; row < EXP_OPCODE_COUNT; ++row)
      for (int col = 0; col < EXP_HANDLER_COLUMNS; ++col)
        table[row][col] = nullptr;
  }
  ready = true;
  table[opcode][column] = handler;
}

SExpHandlerStep::SExpHandlerStep(int tables, int opcode, int column, ExpHandler handler)
{
  if (tables & EHT_EXEC)
    registerExpHandler(g_expExecHandlers, g_expExecHandlersReady, opcode, column, handler);
  if (tables & EHT_FOLD)
    registerExpHandler(g_expFoldHandlers, g_expFoldHandlersReady, opcode, column, handler);
}

int countExpHandlers(const ExpHandlerRow* table)
{
  int count = 0;
  for (int row = 0; row < EXP_OPCODE_COUNT; ++row)
    for (int col = 0; col < EXP_HANDLER_COLUMNS; ++col)
      count += table[row][col] != nullptr;
  return count;
}
