#pragma once

#include "script/runtime/ExpHandlers.h"
#include "script/runtime/ExpOpcode.h"

#include <cstdint>
#include <cstring>
#include <vector>

class CCBaseType;

// What a threaded record does: one instruction inline, a group of instructions fused into one,
// or one instruction through the execution table.
enum EThreadedKind : std::uint16_t
{
  ETK_GENERIC,
  ETK_END,
  ETK_REFUSE,
  ETK_LDS,
  ETK_LDI_I,
  ETK_LD_INST,
  ETK_JUMP,
  ETK_BRZ_ER,
  ETK_PUSH_ARG,
  ETK_CALL,
  ETK_RET,
  ETK_SP_STORE,
  ETK_SP_RESTORE,
  ETK_ADD_SP,
  ETK_ASSIGN,
  ETK_PRE_INC,
  ETK_ARRAYRESOLVE,
  ETK_BINARY,       // + the operator's offset from MUL: the integer column inline
  ETK_LOCAL_CONST = ETK_BINARY + 18,  // LDS a; LDI_I k; OP
  ETK_LOCAL_LOCAL = ETK_LOCAL_CONST + 18, // LDS a; LDS b; OP
  ETK_INST_CONST = ETK_LOCAL_LOCAL + 18,  // LD_INST a; LDI_I k; OP
  ETK_BRANCH_LOCAL_CONST = ETK_INST_CONST + 18, // LDS a; LDI_I k; compare; BRZ_ER
  ETK_BRANCH_LOCAL_LOCAL = ETK_BRANCH_LOCAL_CONST + 18, // LDS a; LDS b; compare; BRZ_ER
  ETK_BRANCH_INST_CONST = ETK_BRANCH_LOCAL_LOCAL + 18, // LD_INST a; LDI_I k; compare; BRZ_ER
  ETK_STORE_LOCAL = ETK_BRANCH_INST_CONST + 18, // LDS x; ASSIGN (value unused)
  ETK_STORE_INST,       // LD_INST x; ASSIGN (value unused)
  ETK_INC_LOCAL_JUMP,   // LDS x; PRE_INC (value unused); JUMP
  ETK_INC_INST_JUMP,    // LD_INST x; PRE_INC (value unused); JUMP
  ETK_RESTORE_INC_JUMP, // SP_RESTORE; LDS x; PRE_INC (value unused); JUMP: a loop's step
  ETK_CALL_ENTER,       // CALL f, where f starts with SP_STORE_LEVEL
  ETK_RESTORE_RET,      // SP_RESTORE; RET
  ETK_LOCAL_RESTORE_RET, // LDS x; SP_RESTORE; RET (returns a local's value)
  ETK_DECLARE_LOCAL,    // REFERENCE local; ASSIGN (value unused) of an int value: a declaration
  ETK_DECLARE_PARAMETER, // LD_STACK o; REFERENCE local; ASSIGN (value unused) of an int argument
  ETK_ELEMENT,          // LDS p; LDS i; ARRAYRESOLVE: the element's reference
  ETK_STORE_ELEMENT,    // LDS v; LDS p; LDS i; ARRAYRESOLVE; ASSIGN (value unused): p[i] = v
  ETK_ACCUMULATE_ELEMENT, // LDS x; LDS p; LDS i; ARRAYRESOLVE; ADD; LDS x; ASSIGN: x = x + p[i]
  ETK_ACCUMULATE,       // + the operator's offset: LDS x; LDS y; LDI_I k; OP; ADD; LDS x; ASSIGN: x = x + (y OP k)
  // SP_STORE; a body of one of the three kinds above; SP_RESTORE; LDS x; PRE_INC; JUMP back: a
  // loop turn without the frame record, which its body never needs.
  ETK_LOOP_STORE_ELEMENT = ETK_ACCUMULATE + 18,
  ETK_LOOP_ACCUMULATE_ELEMENT,
  ETK_LOOP_ACCUMULATE,  // + the operator's offset
  ETK_COUNT = ETK_LOOP_ACCUMULATE + 18
};

// Binary operators MUL .. LAND have an integer form of their own.
constexpr int ETK_OPERATORS = 18;

// One record per instruction of the public code, at the same index, plus an end record; a fused
// record covers the instructions after it, which keep records of their own for jumps into them.
struct SThreadedOp
{
  const void* label = nullptr;      // where the run loop carries the record out
  const void* plain = nullptr;      // the first instruction alone: where a failed guard goes
  std::int64_t k = 0;               // constant operand
  SThreadedOp* target = nullptr;    // jump target, or the callee's first record
  CCBaseType* type = nullptr;       // a declared local's type
  std::int32_t a = 0;               // first slot or record index, or argument-stack move
  std::int32_t b = 0;               // second slot, or records to restore
  std::int32_t index = 0;           // index of the first public instruction
  std::int32_t last = 0;            // index of the last public instruction it covers
  std::int32_t c = 0;               // a loop's counter slot
  // A loop turn's own test of its counter, run in place of a jump to the test's record: 0 for
  // none, else the LOOP_GO_* outcomes that go on, with LOOP_TEST_LOCAL for a local bound.
  std::int32_t test = 0;
};

// Outcomes of comparing a loop's counter with its bound: below, equal, above.
constexpr std::int32_t LOOP_GO_BELOW = 1;
constexpr std::int32_t LOOP_GO_EQUAL = 2;
constexpr std::int32_t LOOP_GO_ABOVE = 4;
constexpr std::int32_t LOOP_TEST_LOCAL = 8;

// The private threaded form of a module's code, built at its first run and rebuilt whenever the
// public code or an execution-table entry that it runs inline has changed.
class CThreadedCode
{
public:
  // Whether the form still matches the code and the table. The code is first compared byte for
  // byte with a copy taken when it last matched; only a difference walks the decoded bits.
  bool current(const std::vector<SExpInstruction>& code)
  {
    // Inline, as every host call asks it.
    return code.data() == m_pCode && code.size() == m_Copy.size() && !m_Ops.empty() && tableUnchanged() &&
           (code.empty() || std::memcmp(code.data(), m_Copy.data(), code.size() * sizeof(SExpInstruction)) == 0 ||
            onlyCachesChanged(code));
  }
  // Translates the code; labels are the run loop's addresses by EThreadedKind.
  void build(const std::vector<SExpInstruction>& code, const void* const* labels);

  SThreadedOp* at(std::int32_t index) { return m_Ops.data() + index; }
  SThreadedOp* base() { return m_Ops.data(); }

private:
  bool tableUnchanged() const
  {
    for (const SEntrySeen& entry : m_Table)
    {
      if (*entry.slot != entry.handler)
        return false;
    }
    return true;
  }
  // The code differs from the copy only in bits the form does not decode; the copy is then renewed.
  bool onlyCachesChanged(const std::vector<SExpInstruction>& code);

  struct SSeen
  {
    const void* desc;
    std::uint64_t arg;
    std::uint64_t mask;
  };
  struct SEntrySeen
  {
    const ExpHandler* slot;
    ExpHandler handler;
  };

  std::vector<SThreadedOp> m_Ops;
  std::vector<SThreadedOp> m_Retired;
  std::vector<SSeen> m_Seen;
  std::vector<SExpInstruction> m_Copy;
  const SExpInstruction* m_pCode = nullptr;
  // The table entries of the opcodes that the code holds and that the form runs inline.
  std::vector<SEntrySeen> m_Table;
};

// The table entries that the threaded form runs inline.
struct SInlinedEntry
{
  int opcode;
  int column;
};
extern const SInlinedEntry g_expInlinedEntries[];
extern const int g_expInlinedEntryCount;
