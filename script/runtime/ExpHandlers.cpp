/*
 * Keeps the two tables that map an opcode and an operand kind to a handler, one for execution and
 * one for folding. SExpHandlerStep objects fill them: the execution part goes through
 * setExpExecHandler, which checks the range and advances the version, the folding part straight to
 * registerExpHandler. Both end in registerExpHandler, so the first step to reach a table clears it
 * and later steps only add or replace entries.
 */
#include "script/runtime/ExpHandlers.h"

#include "script/runtime/ExpRegistration.h"

namespace
{
// Zero-initialised before any dynamic initialiser runs; the steps below fill them.
ExpHandlerRow s_execHandlers[EXP_OPCODE_COUNT];
} // namespace

// A constant initialiser, so the value is already 1 when a registration step in another file
// increments it.
std::uint64_t ExpHandlersDetail::g_execVersion = 1;

const ExpHandlerRow* const g_expExecHandlers = s_execHandlers;
ExpHandlerRow g_expFoldHandlers[EXP_OPCODE_COUNT];
bool g_expExecHandlersReady = false;
bool g_expFoldHandlersReady = false;

// Every user of the tables links this file, and with it every registration file.
#define KALVEX_DECLARE_FILE(name) extern const int g_expRegistrationFile##name;
KALVEX_EXP_REGISTRATION_FILES(KALVEX_DECLARE_FILE)
#undef KALVEX_DECLARE_FILE
#define KALVEX_FILE_ADDRESS(name) &g_expRegistrationFile##name,
extern const int* const volatile g_expRegistrationFiles[] = {KALVEX_EXP_REGISTRATION_FILES(KALVEX_FILE_ADDRESS)};
#undef KALVEX_FILE_ADDRESS

void registerExpHandler(ExpHandlerRow* table, bool& ready, int opcode, int column,
                        ExpHandler handler)
{
  // Only the first step may clear; a later clear would wipe the handlers stored before it.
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
    setExpExecHandler(opcode, column, handler);
  if (tables & EHT_FOLD)
    registerExpHandler(g_expFoldHandlers, g_expFoldHandlersReady, opcode, column, handler);
}

void setExpExecHandler(int opcode, int column, ExpHandler handler)
{
  if (opcode < 0 || opcode >= EXP_OPCODE_COUNT || column < 0 || column >= EXP_HANDLER_COLUMNS)
    return;
  // Advances even when the same handler is stored again; a call refused above leaves it alone.
  ++ExpHandlersDetail::g_execVersion;
  registerExpHandler(s_execHandlers, g_expExecHandlersReady, opcode, column, handler);
}

int countExpHandlers(const ExpHandlerRow* table)
{
  int count = 0;
  for (int row = 0; row < EXP_OPCODE_COUNT; ++row)
    for (int col = 0; col < EXP_HANDLER_COLUMNS; ++col)
      count += table[row][col] != nullptr;
  return count;
}
