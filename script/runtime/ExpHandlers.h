#pragma once

#include "script/runtime/ExpOpcode.h"

#include <cstdint>

struct SExpCell;
struct SVMContext;

// An operation of the virtual machine on (top cell, second cell or null, context).
using ExpHandler = bool (*)(SExpCell* top, SExpCell* second, SVMContext* context);

// Columns: the value kind of the operand (low 4 bits of the cell's kind byte), 0..7.
constexpr int EXP_HANDLER_COLUMNS = 8;
using ExpHandlerRow = ExpHandler[EXP_HANDLER_COLUMNS];

// The execution table, read-only here: setExpExecHandler writes it, so that code built from
// its entries can tell when one has changed.
extern const ExpHandlerRow* const g_expExecHandlers;
extern ExpHandlerRow g_expFoldHandlers[EXP_OPCODE_COUNT];
extern bool g_expExecHandlersReady;
extern bool g_expFoldHandlersReady;

// One registration step: zero-fills the table when its ready flag is clear, sets the flag and
// stores the handler, so the steps may run in any order.
void registerExpHandler(ExpHandlerRow* table, bool& ready, int opcode, int column,
                        ExpHandler handler);

// Writes one entry of the execution table and advances its version.
void setExpExecHandler(int opcode, int column, ExpHandler handler);
namespace ExpHandlersDetail
{
extern std::uint64_t g_execVersion; // written by setExpExecHandler only
}
// Advances with every write to the execution table.
inline std::uint64_t expExecTableVersion()
{
  return ExpHandlersDetail::g_execVersion;
}

// A start-up step for the execution table, the folding table or both.
struct SExpHandlerStep
{
  enum ETable
  {
    EHT_EXEC = 1,
    EHT_FOLD = 2,
    EHT_BOTH = 3,
  };
  SExpHandlerStep(int tables, int opcode, int column, ExpHandler handler);
};

// Number of non-empty entries of a table.
int countExpHandlers(const ExpHandlerRow* table);
