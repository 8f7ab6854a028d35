#pragma once

#include "script/runtime/ExpHandlers.h"
#include "script/runtime/ExpOpcode.h"

#include <cstdint>
#include <utility>
#include <vector>

class CCBaseType;
class CCodeModule;
struct SThreadedOp;

// A switch's cases over a dense range of values: the record of each value from low on, and the
// default's for the others.
struct SThreadedSwitch
{
  std::int64_t low = 0;
  std::vector<SThreadedOp*> cases;
  SThreadedOp* otherwise = nullptr;
};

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
  ETK_DECLARE_LOCAL,    // REFERENCE local; ASSIGN (value unused) of a scalar value: a declaration
  ETK_DECLARE_PARAMETER, // LD_STACK o; REFERENCE local; ASSIGN (value unused) of a scalar argument
  // In the three element records, "LDS i; ARRAYRESOLVE" stands for one to MAX_SUBSCRIPTS such
  // pairs, each subscript an int local: p[i], p[i][j] ...
  ETK_ELEMENT,          // LDS p; LDS i; ARRAYRESOLVE: the element's reference
  ETK_STORE_ELEMENT,    // LDS v; LDS p; LDS i; ARRAYRESOLVE; ASSIGN (value unused): p[i] = v
  ETK_ACCUMULATE_ELEMENT, // LDS x; LDS p; LDS i; ARRAYRESOLVE; ADD; LDS x; ASSIGN: x = x + p[i]
  ETK_ACCUMULATE,       // + the operator's offset: LDS x; LDS y; LDI_I k; OP; ADD; LDS x; ASSIGN: x = x + (y OP k)
  // SP_STORE; a body of one of the three kinds above; SP_RESTORE; LDS x; PRE_INC; JUMP back: a
  // loop turn without the frame record, which its body never needs.
  ETK_LOOP_STORE_ELEMENT = ETK_ACCUMULATE + 18,
  ETK_LOOP_ACCUMULATE_ELEMENT,
  ETK_LOOP_ACCUMULATE,  // + the operator's offset
  ETK_ASSIGN_ADD = ETK_LOOP_ACCUMULATE + 18, // += of an int value into an int variable, value unused
  ETK_ASSIGN_SUB,
  ETK_LDI_D,
  // + the operator's offset: A; B; OP; X; ASSIGN (value unused): x = a OP b, each of a, b a local,
  // a file-level variable or a constant, x a local or a file-level variable.
  ETK_SET,
  ETK_SET_ADD = ETK_SET + 18, // V; X; ASSIGN_ADD (value unused): x += v
  ETK_SET_SUB,                // V; X; ASSIGN_SUB (value unused): x -= v
  ETK_RESTORE_INC_INST_JUMP,  // SP_RESTORE; LD_INST x; PRE_INC (value unused); JUMP
  ETK_RESTORE_JUMP,           // SP_RESTORE; JUMP: the end of a while loop's body
  // A loop turn (as ETK_LOOP_STORE_ELEMENT) whose body is one statement record of the three kinds above.
  ETK_LOOP_SET,
  ETK_LOOP_SET_ADD = ETK_LOOP_SET + 18,
  ETK_LOOP_SET_SUB,
  ETK_PUSH_LOAD, // LDS x, LD_INST x or LDI_I k; PUSH_ARG: an int argument
  ETK_POP_STORE, // ADD_SP k; LDS x (or LD_INST x); ASSIGN (value unused): a call's result stored
  ETK_BRZ_E,     // the branches on an int that keep it: if zero,
  ETK_BRNZ_E,    // if not zero (the operand becomes 1),
  ETK_BRNEG_E,   // if negative,
  ETK_BRZ_ERJ,   // if zero, dropping it then (a short-circuit's test)
  ETK_MEMBER,    // REFERENCE name; MEMBER_ACCESS: a struct's member
  ETK_SWITCH,    // a switch's tests of its int value (LDI_I; SUB; BRZ_ERJ, BRNEG_E ...): one table look-up
  ETK_COUNT
};

// Where a statement record's operand comes from: bits 0-1 its first operand, bits 2-3 its second,
// bit 4 a file-level target, bit 5 an initialisation (a const target may be written), bit 6 a
// target that is the first operand's variable, bit 7 ints only.
enum EThreadedOperand : std::int32_t
{
  ETO_LOCAL,
  ETO_INST,
  ETO_INT,
  ETO_DOUBLE,
};
constexpr std::int32_t ETO_TARGET_INST = 16;
constexpr std::int32_t ETO_INITIALISE = 32;
constexpr std::int32_t ETO_TARGET_FIRST = 64;
constexpr std::int32_t ETO_INT_ONLY = 128; // the table's double column is not the built-in one

// The size and alignment in the local area of an int local that a declaration record makes.
constexpr std::int32_t DECLARED_INT_SIZE = 4;
constexpr std::int32_t DECLARED_INT_ALIGNMENT = 8;

// Binary operators MUL .. LAND have an integer form of their own.
constexpr int ETK_OPERATORS = 18;

// Subscripts of one array access that an element record takes at most: a[i][j][k][l].
constexpr std::int32_t MAX_SUBSCRIPTS = 4;

// One record per instruction of the public code, at the same index, plus an end record; a fused
// record covers the instructions after it, which keep records of their own for jumps into them.
struct SThreadedOp
{
  const void* label = nullptr;      // where the run loop carries the record out
  const void* plain = nullptr;      // the first instruction alone: where a failed guard goes
  std::int64_t k = 0;               // constant operand
  SThreadedOp* target = nullptr;    // jump target, or the callee's first record
  SThreadedOp* resume = nullptr;    // the frame store after the loop test that a back edge runs
  CCBaseType* type = nullptr;       // a declared local's type
  // The first instruction's own operand where its plain label reads one (slot, record index,
  // jump distance, records to restore, level mark): fusion never writes it, except a fused loop,
  // whose plain label is the table's.
  std::int32_t a = 0;
  std::int32_t b = 0;               // second slot, or records to restore (at least one)
  std::int32_t index = 0;           // index of the first public instruction
  std::int32_t last = 0;            // index of the last public instruction it covers
  std::int32_t c = 0;               // a loop's counter slot
  std::int32_t store = 0;           // a statement's target variable
  // A loop turn's own test of its counter, run in place of a jump to the test's record: 0 for
  // none, else the LOOP_GO_* outcomes that go on, with LOOP_TEST_LOCAL for a local bound and
  // LOOP_TEST_INST for a file-level left operand. A loop's back edge runs its test in the same way.
  std::int32_t test = 0;
  // Budget units spent where the record jumps back (the turn's length), calls (the callee's
  // length) or returns (1), as the table's handlers spend them.
  std::int32_t cost = 1;
  // A statement record's operand modes (EThreadedOperand and the ETO_ flags).
  std::int32_t operands = 0;
  // An element record's subscripts: how many, and the int locals of those after the first.
  std::int32_t subscripts = 1;
  std::int32_t subscript[MAX_SUBSCRIPTS - 1] = {};
  // A function entry's plain parameters, each declared by the record after the one before from the
  // host's argument of the same position: a host call with scalar arguments makes them itself. -1 for
  // any other record.
  std::int32_t parameters = -1;
  const SThreadedSwitch* choice = nullptr; // a switch record's table
};

// Parameters that a host call makes itself at most.
constexpr std::int32_t MAX_HOST_PARAMETERS = 16;

// Outcomes of comparing a loop's counter with its bound: below, equal, above.
constexpr std::int32_t LOOP_GO_BELOW = 1;
constexpr std::int32_t LOOP_GO_EQUAL = 2;
constexpr std::int32_t LOOP_GO_ABOVE = 4;
constexpr std::int32_t LOOP_TEST_LOCAL = 8;
constexpr std::int32_t LOOP_TEST_INST = 16;

// The private threaded form of a module's code, built at its first run and built again whenever
// the code (CCodeModule::editCode) or the execution table (setExpExecHandler) has changed since:
// both count their changes, so a run compares two numbers instead of the code.
class CThreadedCode
{
public:
  // Whether the form was built for these versions of the code and of the execution table.
  bool builtFor(std::uint64_t codeVersion, std::uint64_t tableVersion) const
  {
    return codeVersion == m_CodeVersion && tableVersion == m_TableVersion;
  }
  // Translates the code; labels are the run loop's addresses by EThreadedKind.
  void build(CCodeModule& module, const void* const* labels);

  SThreadedOp* at(std::int32_t index) { return m_Ops.data() + index; }
  SThreadedOp* base() { return m_Ops.data(); }
  // The instructions of the code it was built for.
  std::int32_t length() const { return m_Length; }

private:
  void setCosts(CCodeModule& module);

  std::vector<SThreadedOp> m_Ops;
  std::vector<SThreadedOp> m_Retired;
  // The switch tables the records point at, kept beside them.
  std::vector<SThreadedSwitch> m_Switches;
  std::vector<SThreadedSwitch> m_RetiredSwitches;
  std::int32_t m_Length = 0;
  std::uint64_t m_CodeVersion = 0; // none: a module's versions start at 1
  std::uint64_t m_TableVersion = 0;
};

// The table entries that the threaded form runs inline.
struct SInlinedEntry
{
  int opcode;
  int column;
};
extern const SInlinedEntry g_expInlinedEntries[];
extern const int g_expInlinedEntryCount;
