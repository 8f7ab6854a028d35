#include "script/runtime/ThreadedCode.h"

#include "script/runtime/BaseType.h"
#include "script/runtime/CodeModule.h"
#include "script/runtime/ExpCell.h"
#include "script/runtime/ExpInline.h"
#include "script/runtime/ExpOpcode.h"
#include "script/runtime/ExpReference.h"

#include <algorithm>
#include <iterator>
#include <map>

const SInlinedEntry g_expInlinedEntries[] = {
  {ExpOp::LDS, 0},           {ExpOp::LD_STACK, 0},         {ExpOp::LDI_I, 0},          {ExpOp::LD_INST, 0},
  {ExpOp::JUMP, 0},          {ExpOp::CALL, 0},             {ExpOp::RET, 0},            {ExpOp::SP_STORE, 0},
  {ExpOp::SP_STORE_LEVEL, 0}, {ExpOp::SP_RESTORE, 0},      {ExpOp::ADD_SP, 0},         {ExpOp::BRZ_ER, CK_INT},
  {ExpOp::PUSH_ARG, CK_INT}, {ExpOp::ASSIGN, CK_OBJECT},   {ExpOp::PRE_INC, CK_OBJECT}, {ExpOp::ARRAYRESOLVE, CK_OBJECT},
  {ExpOp::MUL, CK_INT},      {ExpOp::DIV, CK_INT},         {ExpOp::MOD, CK_INT},       {ExpOp::ADD, CK_INT},
  {ExpOp::SUB, CK_INT},      {ExpOp::EQUAL, CK_INT},       {ExpOp::NOTEQUAL, CK_INT},  {ExpOp::LESS, CK_INT},
  {ExpOp::GATE, CK_INT},     {ExpOp::LESSEQ, CK_INT},      {ExpOp::GATEEQ, CK_INT},    {ExpOp::AND, CK_INT},
  {ExpOp::OR, CK_INT},       {ExpOp::XOR, CK_INT},         {ExpOp::ASL, CK_INT},       {ExpOp::ASR, CK_INT},
  {ExpOp::LOR, CK_INT},      {ExpOp::LAND, CK_INT},        {ExpOp::REFERENCE, 0},      {ExpOp::ASSIGN, CK_REF},
  {ExpOp::ASSIGN_ADD, CK_OBJECT}, {ExpOp::ASSIGN_SUB, CK_OBJECT}, {ExpOp::LDI_D, 0},
  {ExpOp::MUL, CK_DOUBLE},   {ExpOp::DIV, CK_DOUBLE},      {ExpOp::ADD, CK_DOUBLE},    {ExpOp::SUB, CK_DOUBLE},
  {ExpOp::EQUAL, CK_DOUBLE}, {ExpOp::NOTEQUAL, CK_DOUBLE}, {ExpOp::LESS, CK_DOUBLE},   {ExpOp::GATE, CK_DOUBLE},
  {ExpOp::LESSEQ, CK_DOUBLE}, {ExpOp::GATEEQ, CK_DOUBLE}, {ExpOp::PUSH_ARG, CK_DOUBLE},
  {ExpOp::BRZ_ER, CK_CHAR},  {ExpOp::BRZ_ER, CK_SHORT},     {ExpOp::BRZ_ER, CK_FLOAT},  {ExpOp::BRZ_ER, CK_DOUBLE},
  {ExpOp::BRZ_E, CK_INT},    {ExpOp::BRNZ_E, CK_INT},       {ExpOp::BRNEG_E, CK_INT},   {ExpOp::BRZ_ERJ, CK_INT},
  // Floats share the int column's flags: an operator runs inline only while both are built in.
  {ExpOp::MUL, CK_FLOAT},    {ExpOp::DIV, CK_FLOAT},        {ExpOp::ADD, CK_FLOAT},     {ExpOp::SUB, CK_FLOAT},
  {ExpOp::EQUAL, CK_FLOAT},  {ExpOp::NOTEQUAL, CK_FLOAT},   {ExpOp::LESS, CK_FLOAT},    {ExpOp::GATE, CK_FLOAT},
  {ExpOp::LESSEQ, CK_FLOAT}, {ExpOp::GATEEQ, CK_FLOAT},     {ExpOp::PUSH_ARG, CK_FLOAT},
  {ExpOp::REDUCE_EP, 0}, {ExpOp::MEMBER_ACCESS, CK_OBJECT},
};
const int g_expInlinedEntryCount = int(std::size(g_expInlinedEntries));

namespace
{
ExpHandler builtinHandler(int opcode, int column)
{
  const SExpBuiltinHandlers& b = g_expBuiltinMachineOps;
  switch (opcode)
  {
  case ExpOp::LDS:
  case ExpOp::LD_STACK: return b.loadStack;
  case ExpOp::LDI_I: return b.loadInt;
  case ExpOp::LDI_D: return b.loadDouble;
  case ExpOp::LD_INST: return b.loadInstance;
  case ExpOp::JUMP: return b.jump;
  case ExpOp::CALL: return b.call;
  case ExpOp::RET: return b.ret;
  case ExpOp::SP_STORE: return b.storeFrame;
  case ExpOp::SP_STORE_LEVEL: return b.storeFrameLevel;
  case ExpOp::SP_RESTORE: return b.restoreFrame;
  case ExpOp::ADD_SP: return b.addStack;
  case ExpOp::BRZ_ER: return b.branchZeroDrop;
  case ExpOp::BRZ_E: return b.branchZero;
  case ExpOp::BRNZ_E: return b.branchNotZero;
  case ExpOp::BRNEG_E: return b.branchNegative;
  case ExpOp::BRZ_ERJ: return b.branchZeroDropJump;
  case ExpOp::REDUCE_EP: return b.reduceOperand;
  case ExpOp::MEMBER_ACCESS: return b.memberAccess;
  case ExpOp::PUSH_ARG: return b.pushArgument;
  case ExpOp::ASSIGN: return column == CK_REF ? b.assignDeclared : b.assignObject;
  case ExpOp::REFERENCE: return b.reference;
  case ExpOp::PRE_INC: return g_expBuiltinPreIncrement;
  case ExpOp::ARRAYRESOLVE: return b.arrayResolve;
  case ExpOp::ASSIGN_ADD: return g_expBuiltinAssignAdd;
  case ExpOp::ASSIGN_SUB: return g_expBuiltinAssignSub;
  default:
    if (column == CK_FLOAT)
      return g_expBuiltinFloatBinary[std::size_t(opcode)];
    return column == CK_DOUBLE ? g_expBuiltinDoubleBinary[std::size_t(opcode)] : g_expBuiltinIntBinary[std::size_t(opcode)];
  }
}

bool isCompare(std::int32_t opcode)
{
  return opcode >= ExpOp::EQUAL && opcode <= ExpOp::GATEEQ;
}

// The frame records that SP_RESTORE with this operand drops: at least one.
std::int32_t restoredRecords(std::int32_t operand)
{
  return operand > 1 ? operand : 1;
}

bool isIntOperator(std::int32_t opcode)
{
  return opcode >= ExpOp::MUL && opcode <= ExpOp::LAND;
}

class CTranslation
{
public:
  CTranslation(const std::vector<SExpInstruction>& code, std::vector<SThreadedOp>& ops,
               std::vector<SThreadedSwitch>& switches, const void* const* labels)
    : m_Code(code)
    , m_Ops(ops)
    , m_Switches(switches)
    , m_Labels(labels)
    , m_Length(std::int32_t(code.size()))
    , m_Entry(code.size() + 1, false)
    , m_Inline(EXP_OPCODE_COUNT, false)
    , m_DoubleInline(EXP_OPCODE_COUNT, false)
  {
    for (int i = 0; i < g_expInlinedEntryCount; ++i)
    {
      const SInlinedEntry& e = g_expInlinedEntries[i];
      (e.column == CK_DOUBLE ? m_DoubleInline : m_Inline)[std::size_t(e.opcode)] = true;
    }
    for (int i = 0; i < g_expInlinedEntryCount; ++i)
    {
      const SInlinedEntry& e = g_expInlinedEntries[i];
      if (g_expExecHandlers[e.opcode][e.column] == builtinHandler(e.opcode, e.column))
        continue;
      // Only a declaration's group runs the declaring handler; only statements, operators and
      // arguments take doubles.
      if (e.opcode == ExpOp::ASSIGN && e.column == CK_REF)
        m_bDeclare = false;
      else if (e.column == CK_DOUBLE)
        m_DoubleInline[std::size_t(e.opcode)] = false;
      else
        m_Inline[std::size_t(e.opcode)] = false;
    }
    markEntries();
  }

  void run()
  {
    m_Ops.assign(std::size_t(m_Length) + 1, SThreadedOp{});
    findSwitches();
    for (std::int32_t i = 0; i <= m_Length; ++i)
    {
      SThreadedOp& op = m_Ops[std::size_t(i)];
      op.index = i;
      op.last = i;
      const EThreadedKind kind = i == m_Length ? ETK_END : plain(i, op);
      op.label = m_Labels[kind];
      op.plain = m_Labels[ETK_GENERIC];
      if (kind == ETK_GENERIC || kind == ETK_END || kind == ETK_REFUSE)
        continue;
      fuse(i, op);
      if (op.label != m_Labels[kind])
        op.plain = m_Labels[kind];
    }
    if (m_Length > 0)
      m_Ops[std::size_t(m_Length)].last = m_Length - 1;
    for (std::int32_t i = 0; i < m_Length; ++i)
      fuseLoop(i);
    for (std::int32_t i = 0; i < m_Length; ++i)
      linkBackEdge(m_Ops[std::size_t(i)]);
    for (std::int32_t i = 0; i < m_Length; ++i)
      countParameters(i);
  }

private:
  std::int32_t opcodeAt(std::int32_t i) const
  {
    if (i < 0 || i >= m_Length)
      return -1;
    const SExpOpcodeDesc* desc = m_Code[std::size_t(i)].desc;
    return desc && desc->opcode >= 0 && desc->opcode < EXP_OPCODE_COUNT ? desc->opcode : -1;
  }

  std::uint64_t argAt(std::int32_t i) const { return m_Code[std::size_t(i)].arg; }

  bool inlined(std::int32_t i) const
  {
    const std::int32_t op = opcodeAt(i);
    return op >= 0 && m_Inline[std::size_t(op)];
  }

  std::int32_t jumpTarget(std::int32_t i) const { return i + jumpDistance(argAt(i)) + 1; }

  bool inCode(std::int32_t target) const { return target >= 0 && target <= m_Length; }

  static EThreadedKind branchKind(std::int32_t opcode)
  {
    switch (opcode)
    {
    case ExpOp::JUMP: return ETK_JUMP;
    case ExpOp::BRZ_ER: return ETK_BRZ_ER;
    case ExpOp::BRZ_E: return ETK_BRZ_E;
    case ExpOp::BRNZ_E: return ETK_BRNZ_E;
    case ExpOp::BRNEG_E: return ETK_BRNEG_E;
    default: return ETK_BRZ_ERJ;
    }
  }

  // Jump targets, return addresses and function entries start a group; none lies inside one.
  void markEntries()
  {
    for (std::int32_t i = 0; i < m_Length; ++i)
    {
      const std::int32_t op = opcodeAt(i);
      if (op == ExpOp::JUMP || (op >= ExpOp::BRZ_E && op <= ExpOp::BRZ_ERJ))
        mark(jumpTarget(i));
      else if (op == ExpOp::CALL)
        mark(std::int32_t(std::uint32_t(argAt(i))));
      if (op == ExpOp::CALL || op == ExpOp::FUNC_CALL)
        mark(i + 1);
      if (op == ExpOp::SP_STORE_LEVEL)
        mark(i);
    }
  }

  void mark(std::int32_t i)
  {
    if (inCode(i))
      m_Entry[std::size_t(i)] = true;
  }

  // The instructions i+1 .. i+count-1 exist, run inline and are entered only from i.
  bool group(std::int32_t i, std::int32_t count) const
  {
    for (std::int32_t j = i + 1; j < i + count; ++j)
    {
      if (j >= m_Length || m_Entry[std::size_t(j)] || !inlined(j))
        return false;
    }
    return true;
  }

  EThreadedKind plain(std::int32_t i, SThreadedOp& op)
  {
    const std::int32_t opcode = opcodeAt(i);
    if (opcode < 0)
      return ETK_REFUSE;
    if (!m_Inline[std::size_t(opcode)])
      return ETK_GENERIC;
    const std::uint64_t arg = argAt(i);
    op.k = std::int64_t(arg);
    op.a = std::int32_t(std::uint32_t(arg));
    if (opcode == ExpOp::REFERENCE)
    {
      if (memberAccess(i, op))
        return ETK_MEMBER;
      if (!declaration(i, op))
        return ETK_GENERIC;
      op.type = declaredInt(i, op.a, op.b);
      return ETK_DECLARE_LOCAL;
    }
    switch (opcode)
    {
    case ExpOp::LDS:
    case ExpOp::LD_STACK: return ETK_LDS;
    case ExpOp::LDI_I: return ETK_LDI_I;
    case ExpOp::LDI_D: return ETK_LDI_D;
    case ExpOp::LD_INST: return arg <= std::uint64_t(INT32_MAX) ? ETK_LD_INST : ETK_GENERIC;
    case ExpOp::JUMP:
    case ExpOp::BRZ_ER:
    case ExpOp::BRZ_E:
    case ExpOp::BRNZ_E:
    case ExpOp::BRNEG_E:
    case ExpOp::BRZ_ERJ:
      if (!inCode(jumpTarget(i)))
        return ETK_GENERIC;
      op.target = &m_Ops[std::size_t(jumpTarget(i))];
      op.a = jumpDistance(arg);
      op.operands = m_DoubleInline[std::size_t(opcode)] ? 0 : ETO_INT_ONLY;
      return branchKind(opcode);
    case ExpOp::CALL:
      if (!inCode(op.a))
        return ETK_GENERIC;
      op.target = &m_Ops[std::size_t(op.a)];
      return ETK_CALL;
    case ExpOp::RET: return ETK_RET;
    case ExpOp::SP_STORE:
    case ExpOp::SP_STORE_LEVEL:
      op.a = opcode == ExpOp::SP_STORE_LEVEL ? 1 : 0;
      return ETK_SP_STORE;
    case ExpOp::SP_RESTORE: return ETK_SP_RESTORE;
    case ExpOp::ADD_SP: return ETK_ADD_SP;
    case ExpOp::PUSH_ARG:
      op.operands = m_DoubleInline[ExpOp::PUSH_ARG] ? 0 : ETO_INT_ONLY;
      return ETK_PUSH_ARG;
    case ExpOp::ASSIGN: return ETK_ASSIGN;
    case ExpOp::PRE_INC: return ETK_PRE_INC;
    case ExpOp::ARRAYRESOLVE: return ETK_ARRAYRESOLVE;
    // The handler computes with the integer column of + or -, which must still be the built-in one.
    case ExpOp::ASSIGN_ADD: return m_Inline[ExpOp::ADD] ? ETK_ASSIGN_ADD : ETK_GENERIC;
    case ExpOp::ASSIGN_SUB: return m_Inline[ExpOp::SUB] ? ETK_ASSIGN_SUB : ETK_GENERIC;
    // Inline only as a switch's last test, or after a member's name.
    case ExpOp::REDUCE_EP:
    case ExpOp::MEMBER_ACCESS: return ETK_GENERIC;
    default:
      // Doubles are worked out inline only while the table's double column is the built-in one.
      op.operands = m_DoubleInline[std::size_t(opcode)] ? 0 : ETO_INT_ONLY;
      return EThreadedKind(ETK_BINARY + (opcode - ExpOp::MUL));
    }
  }

  // REFERENCE of a member's name; MEMBER_ACCESS.
  bool memberAccess(std::int32_t i, const SThreadedOp& op) const
  {
    auto* reference = reinterpret_cast<CExpReference*>(std::uintptr_t(op.k));
    return reference && opcodeAt(i + 1) == ExpOp::MEMBER_ACCESS && dropCount(argAt(i + 1)) == 1 && group(i, 2) &&
           reference->getKind() == RK_MEMBER;
  }

  // REFERENCE of a local; ASSIGN whose value is not used: the declaration of a local.
  bool declaration(std::int32_t i, const SThreadedOp& op) const
  {
    auto* reference = reinterpret_cast<CExpReference*>(std::uintptr_t(op.k));
    return m_bDeclare && reference && opcodeAt(i + 1) == ExpOp::ASSIGN && inlined(i + 1) &&
           dropCount(argAt(i + 1)) == 2 && group(i, 2) && reference->getKind() == RK_LOCAL;
  }

  // The type of the int local that the declaration at i makes, with its size and alignment in the
  // local area; null when it asks for a const variable or the type is not a plain int.
  CCBaseType* declaredInt(std::int32_t i, std::int32_t& size, std::int32_t& alignment) const
  {
    SExpCell probe{0, CK_INT, nullptr};
    CCBaseType* type = getCellType(probe);
    if (!type || !type->isInlineInt() || type->getSize() != 4 || (argAt(i + 1) & 0x100))
      return nullptr;
    size = std::int32_t(type->getSize());
    const std::uint64_t align = type->getAlignment();
    alignment = std::int32_t(align > 16 ? 16 : (align < 8 ? 8 : align));
    // The run loop makes such a local with the size and alignment fixed at compile time.
    if (size != DECLARED_INT_SIZE || alignment != DECLARED_INT_ALIGNMENT)
      return nullptr;
    return type;
  }

  // LDS i; ARRAYRESOLVE pairs from at, each dropping its subscript: how many, at most MAX_SUBSCRIPTS.
  std::int32_t subscriptPairs(std::int32_t at) const
  {
    std::int32_t count = 0;
    while (count < MAX_SUBSCRIPTS && opcodeAt(at + 2 * count) == ExpOp::LDS &&
           opcodeAt(at + 2 * count + 1) == ExpOp::ARRAYRESOLVE && dropCount(argAt(at + 2 * count + 1)) == 1)
      ++count;
    return count;
  }

  // Keeps the subscripts of the pairs from at in an element record.
  void takeSubscripts(std::int32_t at, std::int32_t count, SThreadedOp& op) const
  {
    op.subscripts = count;
    for (std::int32_t level = 1; level < count; ++level)
      op.subscript[level - 1] = std::int32_t(std::uint32_t(argAt(at + 2 * level)));
  }

  // LDS x; LDS y; (LDI_I k; OP, or subscript pairs); ADD; LDS x; ASSIGN whose value is not used:
  // x = x + (y OP k), or x = x + y[i]...; the instructions it covers, or 0.
  std::int32_t accumulates(std::int32_t i) const
  {
    const std::int32_t pairs = subscriptPairs(i + 2);
    const bool constant = opcodeAt(i + 2) == ExpOp::LDI_I && isIntOperator(opcodeAt(i + 3)) &&
                          dropCount(argAt(i + 3)) == 1;
    if (!constant && pairs == 0)
      return 0;
    const std::int32_t add = constant ? i + 4 : i + 2 + 2 * pairs;
    const bool fits = opcodeAt(i) == ExpOp::LDS && opcodeAt(i + 1) == ExpOp::LDS && opcodeAt(add) == ExpOp::ADD &&
                      dropCount(argAt(add)) == 1 && opcodeAt(add + 1) == ExpOp::LDS &&
                      std::uint32_t(argAt(add + 1)) == std::uint32_t(argAt(i)) && opcodeAt(add + 2) == ExpOp::ASSIGN &&
                      dropCount(argAt(add + 2)) == 2 && !(argAt(add + 2) & 0x200) && group(i, add + 3 - i);
    return fits ? add + 3 - i : 0;
  }

  // Where a load at i takes its value from, or -1 for another instruction.
  std::int32_t operandMode(std::int32_t i) const
  {
    switch (opcodeAt(i))
    {
    case ExpOp::LDS:
    case ExpOp::LD_STACK: return ETO_LOCAL;
    case ExpOp::LD_INST: return argAt(i) <= std::uint64_t(INT32_MAX) ? ETO_INST : -1;
    case ExpOp::LDI_I: return ETO_INT;
    case ExpOp::LDI_D: return ETO_DOUBLE;
    default: return -1;
    }
  }

  // A; B; OP; X; ASSIGN, or V; X; ASSIGN_ADD (ASSIGN_SUB), whose value is not used: one statement
  // on locals, file-level variables and constants. The first load keeps its own operand in a (or
  // k for a constant), as its plain label reads it.
  bool statement(std::int32_t i, SThreadedOp& op) const
  {
    const std::int32_t first = operandMode(i);
    const std::int32_t second = operandMode(i + 1);
    if (first < 0 || second < 0)
      return false;
    const std::int32_t third = opcodeAt(i + 2);
    if ((third == ExpOp::ASSIGN_ADD || third == ExpOp::ASSIGN_SUB) && second <= ETO_INST &&
        dropCount(argAt(i + 2)) == 2 && m_Inline[std::size_t(third == ExpOp::ASSIGN_ADD ? ExpOp::ADD : ExpOp::SUB)] &&
        (first != ETO_DOUBLE || m_DoubleInline[std::size_t(third == ExpOp::ASSIGN_ADD ? ExpOp::ADD : ExpOp::SUB)]) &&
        group(i, 3))
    {
      const std::int32_t arithmetic = third == ExpOp::ASSIGN_ADD ? ExpOp::ADD : ExpOp::SUB;
      op.b = std::int32_t(std::uint32_t(argAt(i + 1)));
      op.operands = first | (second << 2) | (second == ETO_INST ? ETO_TARGET_INST : 0) |
                    (m_DoubleInline[std::size_t(arithmetic)] ? 0 : ETO_INT_ONLY);
      op.last = i + 2;
      op.label = m_Labels[third == ExpOp::ASSIGN_ADD ? ETK_SET_ADD : ETK_SET_SUB];
      return true;
    }
    const std::int32_t target = operandMode(i + 3);
    if (!isIntOperator(third) || dropCount(argAt(i + 2)) != 1 || target < 0 || target > ETO_INST ||
        (first >= ETO_INT && second >= ETO_INT) || opcodeAt(i + 4) != ExpOp::ASSIGN || dropCount(argAt(i + 4)) != 2 ||
        ((first == ETO_DOUBLE || second == ETO_DOUBLE) && !m_DoubleInline[std::size_t(third)]) || !group(i, 5))
      return false;
    op.b = std::int32_t(std::uint32_t(argAt(i + 1)));
    op.store = std::int32_t(std::uint32_t(argAt(i + 3)));
    if (second >= ETO_INT)
      op.k = std::int64_t(argAt(i + 1));
    const bool sameAsFirst = target == first && std::uint32_t(argAt(i + 3)) == std::uint32_t(argAt(i));
    op.operands = first | (second << 2) | (target == ETO_INST ? ETO_TARGET_INST : 0) |
                  ((argAt(i + 4) >> 9) & 1 ? ETO_INITIALISE : 0) | (sameAsFirst ? ETO_TARGET_FIRST : 0) |
                  (m_DoubleInline[std::size_t(third)] ? 0 : ETO_INT_ONLY);
    op.last = i + 4;
    op.label = m_Labels[ETK_SET + (third - ExpOp::MUL)];
    return true;
  }

  // LDS x, LD_INST x or LDI_I k; PUSH_ARG.
  bool argument(std::int32_t i, SThreadedOp& op) const
  {
    const std::int32_t mode = operandMode(i);
    if (mode < 0 || mode == ETO_DOUBLE || opcodeAt(i + 1) != ExpOp::PUSH_ARG || !group(i, 2))
      return false;
    op.operands = mode;
    op.c = dropCount(argAt(i + 1));
    op.last = i + 1;
    op.label = m_Labels[ETK_PUSH_LOAD];
    return true;
  }

  // ADD_SP k; LDS x (or LD_INST x); ASSIGN whose value is not used.
  bool resultStored(std::int32_t i, SThreadedOp& op) const
  {
    const std::int32_t mode = operandMode(i + 1);
    if (opcodeAt(i) != ExpOp::ADD_SP || (mode != ETO_LOCAL && mode != ETO_INST) || opcodeAt(i + 2) != ExpOp::ASSIGN ||
        dropCount(argAt(i + 2)) != 2 || !group(i, 3))
      return false;
    op.b = std::int32_t(std::uint32_t(argAt(i + 1)));
    op.k = std::int64_t(argAt(i + 2));
    op.operands = mode == ETO_INST ? ETO_TARGET_INST : 0;
    op.last = i + 2;
    op.label = m_Labels[ETK_POP_STORE];
    return true;
  }

  // The loop-test flags of a fused test record (LOOP_TEST_LOCAL, LOOP_TEST_INST and the outcomes
  // that go on), or 0.
  std::int32_t testFlags(const SThreadedOp& test) const
  {
    static constexpr std::int32_t s_goesOn[] = {
      LOOP_GO_EQUAL, LOOP_GO_BELOW | LOOP_GO_ABOVE, LOOP_GO_BELOW, LOOP_GO_ABOVE,
      LOOP_GO_BELOW | LOOP_GO_EQUAL, LOOP_GO_EQUAL | LOOP_GO_ABOVE,
    };
    for (std::int32_t compare = ExpOp::EQUAL; compare <= ExpOp::GATEEQ; ++compare)
    {
      const std::int32_t row = compare - ExpOp::MUL;
      const std::int32_t goesOn = s_goesOn[compare - ExpOp::EQUAL];
      if (test.label == m_Labels[ETK_BRANCH_LOCAL_CONST + row])
        return goesOn;
      if (test.label == m_Labels[ETK_BRANCH_LOCAL_LOCAL + row])
        return goesOn | LOOP_TEST_LOCAL;
      if (test.label == m_Labels[ETK_BRANCH_INST_CONST + row])
        return goesOn | LOOP_TEST_INST;
    }
    return 0;
  }

  // A body's end that jumps back to its loop's fused test, which leaves the loop forward or falls
  // into the frame store that opens the body: the record may run the test and keep the frame.
  void linkBackEdge(SThreadedOp& op) const
  {
    if (op.label != m_Labels[ETK_RESTORE_INC_JUMP] && op.label != m_Labels[ETK_RESTORE_INC_INST_JUMP] &&
        op.label != m_Labels[ETK_RESTORE_JUMP])
      return;
    const SThreadedOp& test = *op.target;
    const std::int32_t flags = testFlags(test);
    const std::int32_t store = test.last + 1;
    if (flags == 0 || op.a > 1 || op.b >= 0 || store >= m_Length || opcodeAt(store) != ExpOp::SP_STORE ||
        m_Ops[std::size_t(store)].label != m_Labels[ETK_SP_STORE] || test.target <= &m_Ops[std::size_t(test.last)])
      return;
    op.test = flags;
    op.resume = &m_Ops[std::size_t(store)];
  }

  // A function entry (SP_STORE_LEVEL) followed by declarations of plain parameters, the p-th copying
  // the argument that the host puts p-th: the host's argument cells, the return record and the
  // locals made before it lie between the top and that argument.
  void countParameters(std::int32_t i)
  {
    SThreadedOp& entry = m_Ops[std::size_t(i)];
    if (opcodeAt(i) != ExpOp::SP_STORE_LEVEL || entry.label != m_Labels[ETK_SP_STORE])
      return;
    std::int32_t count = 0;
    std::int32_t at = i + 1;
    while (count < MAX_HOST_PARAMETERS && at < m_Length)
    {
      const SThreadedOp& declaration = m_Ops[std::size_t(at)];
      if (declaration.label != m_Labels[ETK_DECLARE_PARAMETER] || declaration.a != 2 + 2 * count)
        break;
      ++count;
      at = declaration.last + 1;
    }
    // The body's first record runs with no record before it carried out: it must not need one.
    const SThreadedOp& body = m_Ops[std::size_t(at)];
    if (at < m_Length && body.label != m_Labels[ETK_REFUSE])
      entry.parameters = count;
  }

  // The loop kind of a fused body record, or ETK_GENERIC.
  EThreadedKind loopKind(const SThreadedOp& body) const
  {
    if (body.label == m_Labels[ETK_STORE_ELEMENT])
      return (argAt(body.last) & 0x200) ? ETK_GENERIC : ETK_LOOP_STORE_ELEMENT;
    if (body.label == m_Labels[ETK_ACCUMULATE_ELEMENT])
      return ETK_LOOP_ACCUMULATE_ELEMENT;
    if (body.label == m_Labels[ETK_SET_ADD])
      return ETK_LOOP_SET_ADD;
    if (body.label == m_Labels[ETK_SET_SUB])
      return ETK_LOOP_SET_SUB;
    for (int row = 0; row < ETK_OPERATORS; ++row)
    {
      if (body.label == m_Labels[ETK_ACCUMULATE + row])
        return EThreadedKind(ETK_LOOP_ACCUMULATE + row);
      if (body.label == m_Labels[ETK_SET + row])
        return EThreadedKind(ETK_LOOP_SET + row);
    }
    return ETK_GENERIC;
  }

  // The jump back goes to the loop's test, LDS x; LDI_I k (or LDS y); compare; BRZ_ER, of the
  // counter x, which leaves the loop right after the jump or falls into this record: the turn may
  // test the counter itself.
  std::int32_t loopTest(std::int32_t i, const SThreadedOp& loop) const
  {
    const SThreadedOp& test = *loop.target;
    const std::int32_t at = test.index;
    if (test.last != at + 3 || test.last + 1 != i || test.target != &m_Ops[std::size_t(loop.last + 1)] ||
        opcodeAt(at) != ExpOp::LDS || std::int32_t(std::uint32_t(argAt(at))) != loop.c)
      return 0;
    const std::int32_t row = opcodeAt(at + 2) - ExpOp::MUL;
    if (!isCompare(opcodeAt(at + 2)))
      return 0;
    // EQUAL .. GATEEQ: the outcomes for which the comparison holds and the loop goes on.
    static constexpr std::int32_t s_goesOn[] = {
      LOOP_GO_EQUAL, LOOP_GO_BELOW | LOOP_GO_ABOVE, LOOP_GO_BELOW, LOOP_GO_ABOVE,
      LOOP_GO_BELOW | LOOP_GO_EQUAL, LOOP_GO_EQUAL | LOOP_GO_ABOVE,
    };
    const std::int32_t goesOn = s_goesOn[opcodeAt(at + 2) - ExpOp::EQUAL];
    if (test.label == m_Labels[ETK_BRANCH_LOCAL_CONST + row])
      return goesOn;
    if (test.label == m_Labels[ETK_BRANCH_LOCAL_LOCAL + row])
      return goesOn | LOOP_TEST_LOCAL;
    return 0;
  }

  // SP_STORE; body; SP_RESTORE; LDS x; PRE_INC; JUMP back, where the body is one fused statement
  // that neither declares, calls nor reads the frame record.
  void fuseLoop(std::int32_t i)
  {
    SThreadedOp& op = m_Ops[std::size_t(i)];
    if (opcodeAt(i) != ExpOp::SP_STORE || op.label != m_Labels[ETK_SP_STORE] || i + 1 >= m_Length)
      return;
    const SThreadedOp& body = m_Ops[std::size_t(i + 1)];
    const EThreadedKind kind = loopKind(body);
    const std::int32_t step = body.last + 1;
    if (kind == ETK_GENERIC || step >= m_Length)
      return;
    const SThreadedOp& restore = m_Ops[std::size_t(step)];
    if (restore.label != m_Labels[ETK_RESTORE_INC_JUMP] || restore.a > 1 || restore.b >= 0 ||
        !group(i, step + 4 - i))
      return;
    op.a = body.a;
    op.b = body.b;
    op.k = body.k;
    op.store = body.store;
    op.operands = body.operands;
    op.subscripts = body.subscripts;
    std::copy(std::begin(body.subscript), std::end(body.subscript), std::begin(op.subscript));
    op.c = std::int32_t(restore.k);
    op.target = restore.target;
    op.last = restore.last;
    op.test = loopTest(i, op);
    // The operands now belong to the body, so a failed check runs SP_STORE through the table.
    op.plain = m_Labels[ETK_GENERIC];
    op.label = m_Labels[kind];
  }

  void fuse(std::int32_t i, SThreadedOp& op)
  {
    const std::int32_t first = opcodeAt(i);
    const std::int32_t second = opcodeAt(i + 1);
    const std::int32_t third = opcodeAt(i + 2);
    // Instance records are reached by a 32-bit index in a fused record.
    const bool load = first == ExpOp::LDS || first == ExpOp::LD_STACK ||
                      (first == ExpOp::LD_INST && argAt(i) <= std::uint64_t(INT32_MAX));
    const bool local = first != ExpOp::LD_INST;
    if (m_SwitchAt[std::size_t(i)] >= 0)
    {
      op.choice = &m_Switches[std::size_t(m_SwitchAt[std::size_t(i)])];
      op.last = m_SwitchEnd[std::size_t(i)] - 1;
      op.label = m_Labels[ETK_SWITCH];
      return;
    }
    if (statement(i, op) || argument(i, op) || resultStored(i, op))
      return;
    if (const std::int32_t covered = accumulates(i))
    {
      op.b = std::int32_t(std::uint32_t(argAt(i + 1)));
      op.k = std::int64_t(argAt(i + 2));
      op.last = i + covered - 1;
      const bool element = opcodeAt(i + 3) == ExpOp::ARRAYRESOLVE;
      if (element)
      {
        op.k = std::int64_t(std::int32_t(std::uint32_t(argAt(i + 2))));
        takeSubscripts(i + 2, (covered - 5) / 2, op);
      }
      op.label = m_Labels[element ? ETK_ACCUMULATE_ELEMENT : ETK_ACCUMULATE + (opcodeAt(i + 3) - ExpOp::MUL)];
      return;
    }
    // LDS a; LDI_I k (or LDS b); operator; and, for a comparison, BRZ_ER.
    if (load && (second == ExpOp::LDI_I || (local && second == ExpOp::LDS)) && isIntOperator(third) &&
        dropCount(argAt(i + 2)) == 1 && group(i, 3))
    {
      const bool constant = second == ExpOp::LDI_I;
      op.k = std::int64_t(argAt(i + 1));
      op.b = std::int32_t(std::uint32_t(argAt(i + 1)));
      op.operands = m_DoubleInline[std::size_t(third)] ? 0 : ETO_INT_ONLY;
      const int row = third - ExpOp::MUL;
      if (isCompare(third) && opcodeAt(i + 3) == ExpOp::BRZ_ER && dropCount(argAt(i + 3)) == 0 &&
          inCode(jumpTarget(i + 3)) && group(i, 4))
      {
        op.target = &m_Ops[std::size_t(jumpTarget(i + 3))];
        op.last = i + 3;
        op.label = m_Labels[(local ? (constant ? ETK_BRANCH_LOCAL_CONST : ETK_BRANCH_LOCAL_LOCAL) : ETK_BRANCH_INST_CONST) + row];
        return;
      }
      if (local || constant)
      {
        op.last = i + 2;
        op.label = m_Labels[(local ? (constant ? ETK_LOCAL_CONST : ETK_LOCAL_LOCAL) : ETK_INST_CONST) + row];
        return;
      }
    }
    // LDS v; LDS p; subscript pairs; ASSIGN whose value is not used, and the element alone.
    const std::int32_t stored = local && load && second == ExpOp::LDS ? subscriptPairs(i + 2) : 0;
    if (stored > 0 && opcodeAt(i + 2 + 2 * stored) == ExpOp::ASSIGN && dropCount(argAt(i + 2 + 2 * stored)) == 2 &&
        group(i, 3 + 2 * stored))
    {
      op.b = std::int32_t(std::uint32_t(argAt(i + 1)));
      op.k = std::int64_t(std::int32_t(std::uint32_t(argAt(i + 2))));
      takeSubscripts(i + 2, stored, op);
      op.last = i + 2 + 2 * stored;
      op.label = m_Labels[ETK_STORE_ELEMENT];
      return;
    }
    const std::int32_t pairs = local && load ? subscriptPairs(i + 1) : 0;
    if (pairs > 0 && group(i, 1 + 2 * pairs))
    {
      op.b = std::int32_t(std::uint32_t(argAt(i + 1)));
      takeSubscripts(i + 1, pairs, op);
      op.last = i + 2 * pairs;
      op.label = m_Labels[ETK_ELEMENT];
      return;
    }
    // A parameter's copy into its local: LD_STACK o; REFERENCE local; ASSIGN.
    if (local && load && second == ExpOp::REFERENCE && m_Inline[ExpOp::REFERENCE] && group(i, 2))
    {
      SThreadedOp probe;
      probe.k = std::int64_t(argAt(i + 1));
      std::int32_t size = 0;
      std::int32_t alignment = 0;
      CCBaseType* type = declaration(i + 1, probe) ? declaredInt(i + 1, size, alignment) : nullptr;
      if (type)
      {
        op.type = type;
        op.b = size;
        op.k = alignment;
        op.last = i + 2;
        op.label = m_Labels[ETK_DECLARE_PARAMETER];
        return;
      }
    }
    // LDS x; ASSIGN whose value is not used.
    if (load && second == ExpOp::ASSIGN && dropCount(argAt(i + 1)) == 2 && group(i, 2))
    {
      op.k = std::int64_t(argAt(i + 1));
      op.last = i + 1;
      op.label = m_Labels[local ? ETK_STORE_LOCAL : ETK_STORE_INST];
      return;
    }
    // LDS x; PRE_INC whose value is not used; JUMP.
    if (load && second == ExpOp::PRE_INC && dropCount(argAt(i + 1)) == 1 && third == ExpOp::JUMP &&
        inCode(jumpTarget(i + 2)) && group(i, 3))
    {
      op.target = &m_Ops[std::size_t(jumpTarget(i + 2))];
      op.b = jumpDistance(argAt(i + 2));
      op.last = i + 2;
      op.label = m_Labels[local ? ETK_INC_LOCAL_JUMP : ETK_INC_INST_JUMP];
      return;
    }
    // SP_RESTORE closing a loop's body, then the step: LDS x; PRE_INC; JUMP.
    if (first == ExpOp::SP_RESTORE && second == ExpOp::LDS && third == ExpOp::PRE_INC &&
        dropCount(argAt(i + 2)) == 1 && opcodeAt(i + 3) == ExpOp::JUMP && inCode(jumpTarget(i + 3)) && group(i, 4))
    {
      op.k = std::int64_t(std::int32_t(std::uint32_t(argAt(i + 1))));
      op.b = jumpDistance(argAt(i + 3));
      op.target = &m_Ops[std::size_t(jumpTarget(i + 3))];
      op.last = i + 3;
      op.label = m_Labels[ETK_RESTORE_INC_JUMP];
      return;
    }
    // The same with a file-level counter, and SP_RESTORE; JUMP.
    if (first == ExpOp::SP_RESTORE && second == ExpOp::LD_INST && argAt(i + 1) <= std::uint64_t(INT32_MAX) &&
        third == ExpOp::PRE_INC && dropCount(argAt(i + 2)) == 1 && opcodeAt(i + 3) == ExpOp::JUMP &&
        inCode(jumpTarget(i + 3)) && group(i, 4))
    {
      op.k = std::int64_t(argAt(i + 1));
      op.b = jumpDistance(argAt(i + 3));
      op.target = &m_Ops[std::size_t(jumpTarget(i + 3))];
      op.last = i + 3;
      op.label = m_Labels[ETK_RESTORE_INC_INST_JUMP];
      return;
    }
    if (first == ExpOp::SP_RESTORE && second == ExpOp::JUMP && inCode(jumpTarget(i + 1)) && group(i, 2))
    {
      op.b = jumpDistance(argAt(i + 1));
      op.target = &m_Ops[std::size_t(jumpTarget(i + 1))];
      op.last = i + 1;
      op.label = m_Labels[ETK_RESTORE_JUMP];
      return;
    }
    // A call straight into its callee's frame store.
    if (first == ExpOp::CALL && op.a < m_Length && opcodeAt(op.a) == ExpOp::SP_STORE_LEVEL && inlined(op.a))
    {
      op.label = m_Labels[ETK_CALL_ENTER];
      return;
    }
    // SP_RESTORE; RET, and the same after loading the local that is returned.
    if (first == ExpOp::SP_RESTORE && second == ExpOp::RET && group(i, 2))
    {
      op.b = restoredRecords(op.a);
      op.k = std::int64_t(argAt(i + 1));
      op.last = i + 1;
      op.label = m_Labels[ETK_RESTORE_RET];
      return;
    }
    if (local && load && second == ExpOp::SP_RESTORE && third == ExpOp::RET && argAt(i + 2) != 0 && group(i, 3))
    {
      op.b = restoredRecords(std::int32_t(std::uint32_t(argAt(i + 1))));
      op.last = i + 2;
      op.label = m_Labels[ETK_LOCAL_RESTORE_RET];
    }
  }

  // A switch's tests from i: LDI_I d; SUB; BRZ_ERJ to a case, BRNEG_E to the lower half, and
  // REDUCE_EP; JUMP to the default, the value less the constants so far (offset) on the stack.
  // Gathers the cases (value -> target) and the default; the end of the tests in end.
  bool switchTests(std::int32_t i, std::int64_t offset, std::map<std::int64_t, std::int32_t>& cases,
                   std::int32_t& otherwise, std::int32_t& end, std::int32_t& steps, int depth) const
  {
    // The tests halve the cases and visit each instruction once, four for each case in a table at
    // most: deeper or longer is not a switch's.
    if (depth > 40)
      return false;
    for (std::int32_t j = i; j < m_Length; )
    {
      if (++steps > 4 * s_tableCases)
        return false;
      const std::int32_t op = opcodeAt(j);
      if (op == ExpOp::LDI_I && opcodeAt(j + 1) == ExpOp::SUB && argAt(j + 1) == 1 &&
          opcodeAt(j + 2) == ExpOp::BRZ_ERJ && dropCount(argAt(j + 2)) == 0)
      {
        offset = std::int64_t(std::uint64_t(offset) + argAt(j));
        if (!cases.emplace(offset, jumpTarget(j + 2)).second)
          return false;
        j += 3;
      }
      else if (op == ExpOp::BRNEG_E && dropCount(argAt(j)) == 0 && jumpTarget(j) > j + 1)
      {
        if (!switchTests(jumpTarget(j), offset, cases, otherwise, end, steps, depth + 1))
          return false;
        ++j;
      }
      else if (op == ExpOp::REDUCE_EP && opcodeAt(j + 1) == ExpOp::JUMP && jumpTarget(j + 1) > j + 1)
      {
        if (otherwise >= 0 && otherwise != jumpTarget(j + 1))
          return false;
        otherwise = jumpTarget(j + 1);
        end = std::max(end, j + 2);
        return true;
      }
      else
        return false;
    }
    return false;
  }

  // Where the tests from i send the value v, as the table's handlers work them out.
  std::int32_t switchDestination(std::int32_t i, std::uint64_t v) const
  {
    std::int32_t j = i;
    while (opcodeAt(j) != ExpOp::REDUCE_EP)
    {
      if (opcodeAt(j) == ExpOp::BRNEG_E)
      {
        j = std::int32_t(std::uint32_t(v)) < 0 ? jumpTarget(j) : j + 1;
        continue;
      }
      v -= argAt(j);
      if (v == 0)
        return jumpTarget(j + 2);
      j += 3;
    }
    return jumpTarget(j + 1);
  }

  // Each instruction of [i, end) runs inline, and none but i is entered from outside.
  bool closedTests(std::int32_t i, std::int32_t end) const
  {
    for (std::int32_t j = i; j < end; ++j)
    {
      if (!inlined(j))
        return false;
    }
    for (std::int32_t j = 0; j < m_Length; ++j)
    {
      const std::int32_t op = opcodeAt(j);
      const bool jumps = op == ExpOp::JUMP || (op >= ExpOp::BRZ_E && op <= ExpOp::BRZ_ERJ);
      const std::int32_t target = jumps ? jumpTarget(j) : (op == ExpOp::CALL ? std::int32_t(std::uint32_t(argAt(j))) : -1);
      if ((j < i || j >= end) && target > i && target < end)
        return false;
      if ((op == ExpOp::CALL || op == ExpOp::FUNC_CALL) && j + 1 > i && j + 1 < end)
        return false;
    }
    return true;
  }

  // The switches whose cases lie in a dense range small enough for a table: each becomes one
  // record, which the instructions before it must not cover.
  void findSwitches()
  {
    m_SwitchAt.assign(std::size_t(m_Length) + 1, -1);
    m_SwitchEnd.assign(std::size_t(m_Length) + 1, 0);
    if (!m_Inline[ExpOp::SUB] || !m_Inline[ExpOp::REDUCE_EP])
      return;
    constexpr std::int64_t s_reach = std::int64_t(1) << 30; // differences stay within 32 bits
    for (std::int32_t i = 0; i < m_Length; ++i)
    {
      std::map<std::int64_t, std::int32_t> cases;
      std::int32_t otherwise = -1;
      std::int32_t end = i;
      std::int32_t steps = 0;
      if (opcodeAt(i) != ExpOp::LDI_I || !switchTests(i, 0, cases, otherwise, end, steps, 0) || !closedTests(i, end))
        continue;
      const std::int64_t low = cases.begin()->first;
      const std::int64_t high = cases.rbegin()->first;
      const std::int64_t span = high - low + 1;
      if (low < -s_reach || high > s_reach || span > 2 * std::int64_t(cases.size()) + 8 || span > s_tableCases ||
          !inCode(otherwise) || otherwise < end)
        continue;
      bool reached = true;
      for (const auto& [value, target] : cases)
        reached = reached && target >= end && inCode(target) && switchDestination(i, std::uint64_t(value)) == target;
      if (!reached)
        continue;
      SThreadedSwitch table;
      table.low = low;
      table.otherwise = &m_Ops[std::size_t(otherwise)];
      table.cases.assign(std::size_t(span), table.otherwise);
      for (const auto& [value, target] : cases)
        table.cases[std::size_t(value - low)] = &m_Ops[std::size_t(target)];
      m_SwitchAt[std::size_t(i)] = std::int32_t(m_Switches.size());
      m_SwitchEnd[std::size_t(i)] = end;
      m_Switches.push_back(std::move(table));
      mark(i);
      i = end - 1;
    }
  }

  static constexpr std::int32_t s_tableCases = 4096; // a switch's table holds at most these

  const std::vector<SExpInstruction>& m_Code;
  std::vector<SThreadedOp>& m_Ops;
  std::vector<SThreadedSwitch>& m_Switches;
  std::vector<std::int32_t> m_SwitchAt;  // the table of a switch record at an index, or -1
  std::vector<std::int32_t> m_SwitchEnd; // the index after its tests
  const void* const* m_Labels;
  std::int32_t m_Length;
  std::vector<bool> m_Entry;
  std::vector<bool> m_Inline;
  std::vector<bool> m_DoubleInline;
  bool m_bDeclare = true;
};
} // namespace

void CThreadedCode::setCosts(CCodeModule& module)
{
  const std::vector<SExpInstruction>& code = module.code();
  for (SThreadedOp& op : m_Ops)
  {
    if (op.index >= std::int32_t(code.size()))
      continue;
    const std::int32_t first = code[std::size_t(op.index)].opcode();
    const std::int32_t last = code[std::size_t(op.last)].opcode();
    const std::int32_t distance = jumpDistance(code[std::size_t(op.last)].arg);
    if ((last == ExpOp::JUMP || (last >= ExpOp::BRZ_E && last <= ExpOp::BRZ_ERJ)) && distance < 0)
      op.cost = -distance;
    else if (first == ExpOp::CALL)
      op.cost = module.callWeight(std::int32_t(std::uint32_t(code[std::size_t(op.index)].arg)));
  }
}

void CThreadedCode::build(CCodeModule& module, const void* const* labels)
{
  const std::vector<SExpInstruction>& code = module.code();
  // A run of another machine that is under way on this module keeps the records it stands on.
  m_Retired.swap(m_Ops);
  m_RetiredSwitches.swap(m_Switches);
  m_Switches.clear();
  CTranslation(code, m_Ops, m_Switches, labels).run();
  m_Length = std::int32_t(code.size());
  setCosts(module);
  m_CodeVersion = module.codeVersion();
  m_TableVersion = expExecTableVersion();
}
