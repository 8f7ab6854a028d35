// The run loop over a module's threaded form: each record jumps straight to the next record's
// label. Inline records check only what the threaded form could not prove when it was built;
// a fused record tests every guard before its first effect and otherwise runs its first
// instruction alone, so messages, positions and m_IP are those of the instruction-by-instruction run.
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/CodeModule.h"
#include "script/runtime/ExeInst.h"
#include "script/runtime/ExpInline.h"
#include "script/runtime/ExpOpcode.h"
#include "script/runtime/ExpReference.h"
#include "script/runtime/ExpVM.h"
#include "script/runtime/InstructionBudget.h"
#include "script/runtime/ReferenceCreator.h"
#include "script/runtime/ThreadedCode.h"
#include "script/runtime/Typedef.h"
#include "script/runtime/VMContext.h"

#include <array>
#include <cstring>

namespace
{
using U64 = std::uint64_t;
using I64 = std::int64_t;

constexpr std::uint8_t INT_VARIABLE = CK_OBJECT | CK_BYREF;

// The statement path is forced into the run loop, which GCC would otherwise leave calling it;
// clang's instrumented builds of this file grow slow with it forced.
#if defined(__clang__)
#define KALVEX_HOT inline
#else
#define KALVEX_HOT [[gnu::always_inline]] inline
#endif

// Loads a plain int variable in place as its type's resolveAccess does; false leaves the cell to
// the general fetch.
inline bool fetchInlineInt(SExpCell& cell)
{
  const std::uint8_t kind = cell.kind;
  if ((kind & CK_VALUE_MASK) == CK_INT)
    return true;
  if (kind != INT_VARIABLE || !cell.type || !cell.type->isInlineInt())
    return false;
  std::int32_t v;
  std::memcpy(&v, cellAddress<void>(cell), sizeof(v));
  cell.value = U64(I64(v));
  cell.kind = CK_INT;
  return true;
}

// A double value, or a plain double variable fetched as the table fetches it (its type kept).
inline bool fetchInlineDouble(SExpCell& cell)
{
  if (cell.kind == CK_DOUBLE)
    return true;
  if (cell.kind != INT_VARIABLE || !cell.type || cell.type->inlineScalar() != IS_DOUBLE)
    return false;
  std::memcpy(&cell.value, cellAddress<void>(cell), sizeof(cell.value));
  cell.kind = CK_DOUBLE;
  return true;
}

inline bool isInlineIntVariable(const SExpCell& cell)
{
  return cell.kind == INT_VARIABLE && cell.type && cell.type->isInlineInt();
}

inline void dropOperands(std::int32_t& n, U64 arg)
{
  n -= dropCount(arg);
  if (n < 0)
    n = 0;
}

// The int variable described by the argument-stack cell at offset from the top, or null.
inline const SExpCell* localInt(SVMContext& ctx, std::int32_t offset)
{
  const I64 slot = I64(ctx.m_ArgTop) + offset;
  if (U64(slot) >= U64(SVMContext::ARG_CELLS))
    return nullptr;
  const SExpCell* cell = &ctx.m_Args[slot];
  return isInlineIntVariable(*cell) ? cell : nullptr;
}

// The int variable of instance record index, or null.
inline const SExpCell* instanceInt(SVMContext& ctx, std::int32_t index)
{
  if (!ctx.m_Instance)
    return nullptr;
  const auto& records = ctx.m_Instance->instances();
  if (U64(std::uint32_t(index)) >= records.size())
    return nullptr;
  const SExpCell* cell = records[std::size_t(std::uint32_t(index))].cell;
  return cell && isInlineIntVariable(*cell) ? cell : nullptr;
}

inline I64 intValue(const SExpCell* variable)
{
  std::int32_t v;
  std::memcpy(&v, cellAddress<void>(*variable), sizeof(v));
  return I64(v);
}

// The value of the int variable at offset from the argument-stack top; false when it is none.
inline bool localValue(SVMContext& ctx, std::int32_t offset, I64& value)
{
  const SExpCell* variable = localInt(ctx, offset);
  if (!variable)
    return false;
  value = intValue(variable);
  return true;
}

// The address of element index of the array or pointer that cell describes, as ARRAYRESOLVE finds
// it, with the element's type; null when the handler must report. INT_ONLY also gives null for an
// element that is not a plain int, whose size it then knows.
template <bool INT_ONLY = false>
inline CCBaseType* elementOf(const SExpCell& cell, std::int32_t index, U64& address)
{
  CCTypedef* level = cellValueKind(cell) == CK_OBJECT ? asTypedef(cell.type) : nullptr;
  CCBaseType* element = level ? level->base().get() : nullptr;
  if (!element || (INT_ONLY && !element->isInlineInt()))
    return nullptr;
  address = cell.value;
  if (!level->isArray() && (cell.kind & CK_BYREF) && address != 0)
    std::memcpy(&address, cellAddress<void>(cell), sizeof(address));
  if (address == 0 || (level->isArray() && (index < 0 || index >= level->count())))
    return nullptr;
  address += U64(I64(index) * (INT_ONLY ? I64(sizeof(std::int32_t)) : I64(element->getSize())));
  return element;
}

// The element that a record's subscripts after the first select, as its ARRAYRESOLVE instructions
// find it one level after another, from the first level's element; INT_ONLY as elementOf, for the
// last level.
template <bool INT_ONLY>
inline CCBaseType* deeperElement(SVMContext& ctx, const SThreadedOp& op, std::uint8_t kind, CCBaseType* type,
                                            U64& address)
{
  for (std::int32_t level = 1; type && level < op.subscripts; ++level)
  {
    I64 index;
    if (!localValue(ctx, op.subscript[level - 1], index))
      return nullptr;
    const SExpCell inner{address, std::uint8_t(kind | CK_BYREF), type};
    type = level + 1 == op.subscripts ? elementOf<INT_ONLY>(inner, std::int32_t(index), address)
                                      : elementOf(inner, std::int32_t(index), address);
  }
  return type;
}

// The element that a record's subscripts select from the array or pointer that cell describes,
// given the first subscript's value.
template <bool INT_ONLY = false>
inline CCBaseType* subscripted(SVMContext& ctx, const SThreadedOp& op, const SExpCell& cell, I64 first, U64& address)
{
  if (op.subscripts == 1)
    return elementOf<INT_ONLY>(cell, std::int32_t(first), address);
  CCBaseType* type = elementOf(cell, std::int32_t(first), address);
  return type ? deeperElement<INT_ONLY>(ctx, op, cell.kind, type, address) : nullptr;
}

// The element of a record of several subscripts, kept out of the run loop, which inlines those of one.
[[gnu::noinline]] CCBaseType* deepElement(SVMContext& ctx, const SThreadedOp& op, const SExpCell& cell, I64 first,
                                          U64& address)
{
  return subscripted(ctx, op, cell, first, address);
}

// Bytes of a local of a scalar value's own type by the value's kind (char, short, int, float,
// double, signed or not); 0 for any other cell.
inline U64 scalarBytes(const SExpCell& value)
{
  static constexpr std::uint8_t s_bytes[CK_VALUE_MASK + 1] = {0, 1, 2, 4, 4, 8};
  return (value.kind & ~(CK_VALUE_MASK | CK_UNSIGNED)) ? 0 : s_bytes[value.kind & CK_VALUE_MASK];
}

// Writes the low size bytes of a scalar cell's value (1, 2, 4 or 8), as its type stores it.
inline void storeScalar(std::uint8_t* storage, const U64& value, U64 size)
{
  switch (size)
  {
  case 1: std::memcpy(storage, &value, 1); break;
  case 2: std::memcpy(storage, &value, 2); break;
  case 4: std::memcpy(storage, &value, 4); break;
  default: std::memcpy(storage, &value, 8); break;
  }
}

// The type getCellType gives a scalar value of a kind (value kind and unsigned flag), looked up once.
inline CCBaseType* scalarTypeOf(std::uint8_t kind)
{
  static const auto s_types = [] {
    std::array<CCBaseType*, CK_UNSIGNED + CK_VALUE_MASK + 1> types{};
    for (std::size_t k = 0; k < types.size(); ++k)
    {
      const std::size_t value = k & CK_VALUE_MASK;
      if (value >= CK_CHAR && value <= CK_DOUBLE && !(k & CK_BYREF))
        types[k] = getCellType(SExpCell{0, std::uint8_t(k), nullptr});
    }
    return types;
  }();
  return s_types[kind & (CK_UNSIGNED | CK_VALUE_MASK)];
}

// A plain variable of a scalar type that declarations make (char or bool, short, their unsigned
// kinds, float, or double while the table's double column is the built-in one), fetched for the
// zero test of a branch: its stored bytes as the value; false for any other cell.
inline bool fetchBranchScalar(SExpCell& cell, std::int32_t modes)
{
  if (cell.kind != INT_VARIABLE || !cell.type)
    return false;
  if (cell.type->inlineScalar() == IS_DOUBLE)
    return !(modes & ETO_INT_ONLY) && fetchInlineDouble(cell);
  static constexpr std::uint8_t s_kinds[] = {CK_CHAR | CK_UNSIGNED, CK_CHAR, CK_SHORT, CK_SHORT | CK_UNSIGNED, CK_FLOAT};
  for (const std::uint8_t kind : s_kinds)
  {
    if (cell.type != scalarTypeOf(kind))
      continue;
    U64 bits = 0;
    std::memcpy(&bits, cellAddress<void>(cell), std::size_t(scalarBytes(SExpCell{0, kind, nullptr})));
    cell.value = bits;
    cell.kind = kind;
    return true;
  }
  return false;
}

// A float value, or a plain float variable fetched as the table fetches it (its type kept).
inline bool fetchInlineFloat(SExpCell& cell)
{
  if (cell.kind == CK_FLOAT)
    return true;
  if (cell.kind != INT_VARIABLE || !cell.type || cell.type != scalarTypeOf(CK_FLOAT))
    return false;
  std::uint32_t word;
  std::memcpy(&word, cellAddress<void>(cell), sizeof(word));
  cell.value = word;
  cell.kind = CK_FLOAT;
  return true;
}

// Makes a plain local of a scalar value's own type (intType for a signed int) holding it, as the
// declaring handler makes it; false (nothing done) when the value is no scalar or the argument
// stack or the local area is full.
inline bool declareScalar(SVMContext& ctx, CCBaseType* intType, const SExpCell& value)
{
  // Every scalar type aligns to 8 or less, which the area rounds up to 8.
  constexpr U64 align = DECLARED_INT_ALIGNMENT;
  const U64 size = scalarBytes(value);
  const U64 start = (U64(ctx.m_LocalTop) + align - 1) & ~(align - 1);
  if (size == 0 || ctx.m_ArgTop < 0 || start + size >= U64(SVMContext::LOCAL_BYTES))
    return false;
  std::uint8_t* storage = ctx.m_Local + start;
  SExpCell& cell = ctx.m_Args[ctx.m_ArgTop--];
  cell.value = addressValue(storage);
  cell.kind = INT_VARIABLE;
  cell.type = value.kind == CK_INT ? intType : scalarTypeOf(value.kind);
  // A scalar is the low bytes of its cell's value: nothing of the area's old content stays.
  storeScalar(storage, value.value, size);
  ctx.m_LocalTop = std::int32_t(start + size);
  return true;
}

// A call's return record: the calling instruction's index; the caller checked for room.
inline void pushReturnRecord(SVMContext& ctx, std::int32_t index)
{
  SExpCell& record = ctx.m_Args[ctx.m_ArgTop--];
  record = SExpCell{};
  record.value = U64(I64(index)) << 3;
}

// A frame save record, as SP_STORE and SP_STORE_LEVEL push it; the caller checked for room.
inline void storeFrame(SVMContext& ctx, std::uint8_t level)
{
  SVMSave& save = ctx.m_Saves[ctx.m_SaveDepth++];
  ctx.m_CurrentSave = &save;
  save.argTop = ctx.m_ArgTop;
  save.localTop = ctx.m_LocalTop;
  save.argPtrTop = ctx.m_ArgPtrTop;
  save.level = level;
}

// The integer column of an operator on two int values; false (nothing written) when the plain
// path must report it.
template <int OP>
inline bool intResult(I64 l, I64 r, U64& out, std::uint8_t kind = CK_INT)
{
  if constexpr (OP == ExpOp::DIV || OP == ExpOp::MOD)
  {
    // Operands that fit in 32 bits take the much shorter 32-bit division, with the same result.
    if (l == std::int32_t(l) && r == std::int32_t(r) && r != 0 && r != -1)
    {
      const auto a = std::int32_t(l);
      const auto b = std::int32_t(r);
      out = U64(I64(OP == ExpOp::DIV ? a / b : a % b));
      return true;
    }
  }
  SExpCell top{U64(r), kind, nullptr};
  SExpCell second{U64(l), kind, nullptr};
  if (!intBinaryOp<OP>(&top, &second))
    return false;
  out = second.value;
  return true;
}

// A binary operator on two ints of one kind on the operand stack, as the table's handler does it.
template <int OP>
inline bool stackIntBinary(SExpCell* ops, std::int32_t& n, U64 arg)
{
  if (n < 2)
    return false;
  SExpCell* top = ops + n - 1;
  SExpCell* second = top - 1;
  U64 result;
  if (!fetchInlineInt(*top) || !fetchInlineInt(*second) || top->kind != second->kind ||
      !intResult<OP>(I64(second->value), I64(top->value), result, second->kind))
    return false;
  second->value = result;
  dropOperands(n, arg);
  return true;
}
// Writes an int variable's value.
inline void storeInt(const SExpCell* variable, U64 value)
{
  const auto v = std::int32_t(std::uint32_t(value));
  std::memcpy(cellAddress<void>(*variable), &v, sizeof(v));
}

// The fused statements on int locals and elements: each returns false, having written nothing,
// when the plain path must run the statement.

// x = x + (y OP k), both operators worked out as the stack forms work them out.
template <int OP>
inline bool accumulate(SVMContext& ctx, const SThreadedOp& op, std::int32_t n)
{
  const SExpCell* target = localInt(ctx, op.a);
  const SExpCell* right = localInt(ctx, op.b);
  U64 term;
  U64 sum;
  if (!target || !right || n >= SVMContext::OPERAND_CELLS - 2 || target->type->isConst() ||
      !intResult<OP>(intValue(right), op.k, term) || !intResult<ExpOp::ADD>(intValue(target), I64(term), sum))
    return false;
  storeInt(target, sum);
  return true;
}

// x = x + p[i] for an int element; DEEP for a record of several subscripts.
template <bool DEEP>
inline bool accumulateElement(SVMContext& ctx, const SThreadedOp& op, std::int32_t n)
{
  const SExpCell* target = localInt(ctx, op.a);
  const I64 slot = I64(ctx.m_ArgTop) + op.b;
  I64 index;
  U64 address;
  if (!target || n >= SVMContext::OPERAND_CELLS - 2 || U64(slot) >= U64(SVMContext::ARG_CELLS) ||
      target->type->isConst() || !localValue(ctx, std::int32_t(op.k), index))
    return false;
  CCBaseType* type = DEEP ? subscripted<true>(ctx, op, ctx.m_Args[slot], index, address)
                          : elementOf<true>(ctx.m_Args[slot], std::int32_t(index), address);
  if (!type || (ctx.m_Args[slot].kind | CK_BYREF) != INT_VARIABLE)
    return false;
  std::int32_t element;
  std::memcpy(&element, reinterpret_cast<const void*>(std::uintptr_t(address)), sizeof(element));
  U64 sum;
  if (!intResult<ExpOp::ADD>(intValue(target), I64(element), sum))
    return false;
  storeInt(target, sum);
  return true;
}

// p[i] = v for an int local into an int element; an initialisation may write a const element.
template <bool DEEP>
inline bool storeElement(SVMContext& ctx, const SThreadedOp& op, std::int32_t n, bool initialises)
{
  const I64 slot = I64(ctx.m_ArgTop) + op.b;
  I64 value;
  I64 index;
  U64 address;
  if (n >= SVMContext::OPERAND_CELLS - 2 || U64(slot) >= U64(SVMContext::ARG_CELLS) || !localValue(ctx, op.a, value) ||
      !localValue(ctx, std::int32_t(op.k), index))
    return false;
  CCBaseType* type = DEEP ? subscripted<true>(ctx, op, ctx.m_Args[slot], index, address)
                          : elementOf<true>(ctx.m_Args[slot], std::int32_t(index), address);
  if (!type || (!initialises && type->isConst()) ||
      (ctx.m_Args[slot].kind | CK_BYREF) != INT_VARIABLE)
    return false;
  const auto v = std::int32_t(value);
  std::memcpy(reinterpret_cast<void*>(std::uintptr_t(address)), &v, sizeof(v));
  return true;
}

// The records of several subscripts, kept out of the run loop, which inlines those of one.
[[gnu::noinline]] bool accumulateDeepElement(SVMContext& ctx, const SThreadedOp& op, std::int32_t n)
{
  return accumulateElement<true>(ctx, op, n);
}

[[gnu::noinline]] bool storeDeepElement(SVMContext& ctx, const SThreadedOp& op, std::int32_t n, bool initialises)
{
  return storeElement<true>(ctx, op, n, initialises);
}

inline bool accumulateAnyElement(SVMContext& ctx, const SThreadedOp& op, std::int32_t n)
{
  return op.subscripts == 1 ? accumulateElement<false>(ctx, op, n) : accumulateDeepElement(ctx, op, n);
}

inline bool storeAnyElement(SVMContext& ctx, const SThreadedOp& op, std::int32_t n, bool initialises)
{
  return op.subscripts == 1 ? storeElement<false>(ctx, op, n, initialises) : storeDeepElement(ctx, op, n, initialises);
}

// A number on the statement records' path: an int of the table's integer column (64 bits, as the
// operators compute) or the bits of a double.
struct SNumber
{
  U64 bits = 0;
  bool real = false;
};

// The plain variable of a local slot or an instance record, or null.
KALVEX_HOT const SExpCell* variableAt(SVMContext& ctx, bool instance, std::int32_t index)
{
  const SExpCell* cell = nullptr;
  if (instance)
  {
    if (!ctx.m_Instance)
      return nullptr;
    const auto& records = ctx.m_Instance->instances();
    if (U64(std::uint32_t(index)) >= records.size())
      return nullptr;
    cell = records[std::size_t(std::uint32_t(index))].cell;
    if (!cell)
      return nullptr;
  }
  else
  {
    const I64 slot = I64(ctx.m_ArgTop) + index;
    if (U64(slot) >= U64(SVMContext::ARG_CELLS))
      return nullptr;
    cell = &ctx.m_Args[slot];
  }
  return cell->kind == INT_VARIABLE && cell->type ? cell : nullptr;
}

// The value of a plain int or double variable; false for another type.
inline bool numberOf(const SExpCell* variable, SNumber& number)
{
  switch (variable->type->inlineScalar())
  {
  case IS_INT:
    number.bits = U64(intValue(variable));
    number.real = false;
    return true;
  case IS_DOUBLE:
    std::memcpy(&number.bits, cellAddress<void>(*variable), sizeof(number.bits));
    number.real = true;
    return true;
  default:
    return false;
  }
}

// The value of a statement's operand as the operator's fetch gives it, with its variable (null for
// a constant); false when it is not a plain int or double.
KALVEX_HOT bool numberAt(SVMContext& ctx, std::int32_t mode, std::int32_t index, I64 k, SNumber& number,
                     const SExpCell*& variable)
{
  if (mode >= ETO_INT)
  {
    number.bits = U64(k);
    number.real = mode == ETO_DOUBLE;
    return true;
  }
  variable = variableAt(ctx, mode == ETO_INST, index);
  return variable && numberOf(variable, number);
}

inline double realOf(const SNumber& number)
{
  if (!number.real)
    return double(I64(number.bits));
  double d;
  std::memcpy(&d, &number.bits, sizeof(d));
  return d;
}

// A real column's comparison of two converted values (T float or double), an int 0 or 1:
// equality of the value words x and y, their bit patterns (0.0 and -0.0 differ, a NaN equals
// itself); an unordered pair gives 1 for the orders.
template <int OP, class T>
inline U64 realCompare(T a, T b, U64 x, U64 y)
{
  const bool v = OP == ExpOp::EQUAL      ? x == y
                 : OP == ExpOp::NOTEQUAL ? x != y
                 : OP == ExpOp::LESS     ? !(a >= b)
                 : OP == ExpOp::GATE     ? !(a <= b)
                 : OP == ExpOp::LESSEQ   ? !(a > b)
                                         : !(a < b);
  return v ? 1 : 0;
}

// The integer column when both are ints, else the double column of + - * / and the comparisons;
// false for what the plain path must do or report.
template <int OP>
KALVEX_HOT bool combine(const SNumber& l, const SNumber& r, SNumber& out)
{
  if (!l.real && !r.real)
  {
    out.real = false;
    return intResult<OP>(I64(l.bits), I64(r.bits), out.bits);
  }
  if constexpr (OP == ExpOp::ADD || OP == ExpOp::SUB || OP == ExpOp::MUL || OP == ExpOp::DIV)
  {
    const double a = realOf(l);
    const double b = realOf(r);
    const double v = OP == ExpOp::ADD ? a + b : OP == ExpOp::SUB ? a - b : OP == ExpOp::MUL ? a * b : a / b;
    std::memcpy(&out.bits, &v, sizeof(v));
    out.real = true;
    return true;
  }
  if constexpr (OP >= ExpOp::EQUAL && OP <= ExpOp::GATEEQ)
  {
    const double a = realOf(l);
    const double b = realOf(r);
    U64 x;
    U64 y;
    std::memcpy(&x, &a, sizeof(x));
    std::memcpy(&y, &b, sizeof(y));
    out.bits = realCompare<OP>(a, b, x, y);
    out.real = false;
    return true;
  }
  return false;
}

// The column of a stack operand as the operator's fetch gives it, with its value's bits: SK_INT,
// SK_FLOAT or SK_DOUBLE for such a value or plain variable; SK_NONE for any other cell.
enum EStackScalar
{
  SK_NONE = -1,
  SK_INT,
  SK_FLOAT,
  SK_DOUBLE
};

KALVEX_HOT EStackScalar stackScalar(const SExpCell& cell, U64& bits)
{
  switch (cell.kind)
  {
  case CK_INT: bits = cell.value; return SK_INT;
  case CK_FLOAT: bits = cell.value; return SK_FLOAT;
  case CK_DOUBLE: bits = cell.value; return SK_DOUBLE;
  case INT_VARIABLE: break;
  default: return SK_NONE;
  }
  if (!cell.type)
    return SK_NONE;
  switch (cell.type->inlineScalar())
  {
  case IS_INT: bits = U64(intValue(&cell)); return SK_INT;
  case IS_DOUBLE: std::memcpy(&bits, cellAddress<void>(cell), sizeof(bits)); return SK_DOUBLE;
  default: break;
  }
  if (cell.type != scalarTypeOf(CK_FLOAT))
    return SK_NONE;
  std::uint32_t word;
  std::memcpy(&word, cellAddress<void>(cell), sizeof(word));
  bits = word;
  return SK_FLOAT;
}

inline float floatOfBits(U64 bits)
{
  const auto word = std::uint32_t(bits);
  float f;
  std::memcpy(&f, &word, sizeof(f));
  return f;
}

inline U64 bitsOfFloat(float f)
{
  std::uint32_t word;
  std::memcpy(&word, &f, sizeof(word));
  return word;
}

inline U64 bitsOfDouble(double d)
{
  U64 bits;
  std::memcpy(&bits, &d, sizeof(bits));
  return bits;
}

// A value of a column converted as the table converts it to the double or the float column.
inline double toDouble(U64 bits, EStackScalar kind)
{
  return kind == SK_INT ? double(I64(bits)) : kind == SK_FLOAT ? double(floatOfBits(bits)) : realOf(SNumber{bits, true});
}

inline float toFloat(U64 bits, EStackScalar kind)
{
  return kind == SK_INT ? float(I64(bits)) : kind == SK_FLOAT ? floatOfBits(bits) : float(realOf(SNumber{bits, true}));
}

// The float column of + - * / and the comparisons; false for the other operators.
template <int OP>
inline bool floatResult(float a, float b, U64& out, std::uint8_t& kind)
{
  if constexpr (OP == ExpOp::ADD || OP == ExpOp::SUB || OP == ExpOp::MUL || OP == ExpOp::DIV)
  {
    out = bitsOfFloat(OP == ExpOp::ADD ? a + b : OP == ExpOp::SUB ? a - b : OP == ExpOp::MUL ? a * b : a / b);
    kind = CK_FLOAT;
    return true;
  }
  if constexpr (OP >= ExpOp::EQUAL && OP <= ExpOp::GATEEQ)
  {
    // The converted cells' value words are the float bits.
    out = realCompare<OP>(a, b, bitsOfFloat(a), bitsOfFloat(b));
    kind = CK_INT;
    return true;
  }
  return false;
}

// + - * / and the comparisons on the operand stack with a double or float operand (the other an
// int, a float or a double), as the table's double or float column does them after converting
// both: the result takes the second cell's place and keeps its type.
template <int OP>
inline bool stackRealBinary(SExpCell* ops, std::int32_t& n, U64 arg)
{
  if (n < 2)
    return false;
  SExpCell* top = ops + n - 1;
  SExpCell* second = top - 1;
  U64 lb = 0;
  U64 rb = 0;
  const EStackScalar lk = stackScalar(*second, lb);
  const EStackScalar rk = stackScalar(*top, rb);
  if (lk == SK_NONE || rk == SK_NONE || (lk == SK_INT && rk == SK_INT))
    return false;
  U64 result = 0;
  std::uint8_t kind = CK_INT;
  if (lk == SK_DOUBLE || rk == SK_DOUBLE)
  {
    SNumber out;
    if (!combine<OP>(SNumber{bitsOfDouble(toDouble(lb, lk)), true}, SNumber{bitsOfDouble(toDouble(rb, rk)), true}, out))
      return false;
    result = out.bits;
    kind = out.real ? CK_DOUBLE : CK_INT;
    // The dropped operand is left converted, as the table leaves it.
    top->value = bitsOfDouble(toDouble(rb, rk));
    top->kind = CK_DOUBLE;
  }
  else
  {
    if (!floatResult<OP>(toFloat(lb, lk), toFloat(rb, rk), result, kind))
      return false;
    top->value = bitsOfFloat(toFloat(rb, rk));
    top->kind = CK_FLOAT;
  }
  second->value = result;
  second->kind = kind;
  dropOperands(n, arg);
  return true;
}

// The operands of a record of two loads and an operator (the left a variable, the right a local
// variable or the int constant) when one is a plain double and the other a plain int or double;
// false otherwise, or while the table's double column of the operator is not the built-in one.
inline bool realOperands(SVMContext& ctx, const SThreadedOp& op, bool instance, bool rightLocal, SNumber& l,
                         SNumber& r, const SExpCell*& left)
{
  if (op.operands & ETO_INT_ONLY)
    return false;
  left = variableAt(ctx, instance, op.a);
  if (!left || !numberOf(left, l))
    return false;
  if (rightLocal)
  {
    const SExpCell* right = variableAt(ctx, false, op.b);
    if (!right || !numberOf(right, r))
      return false;
  }
  else
  {
    r.bits = U64(op.k);
    r.real = false;
  }
  return l.real || r.real;
}

// Such a record's operator worked out with the double column, with its left variable.
template <int OP>
inline bool realRecord(SVMContext& ctx, const SThreadedOp& op, bool instance, bool rightLocal, std::int32_t n,
                       SNumber& result, const SExpCell*& left)
{
  SNumber l;
  SNumber r;
  return n < SVMContext::OPERAND_CELLS - 1 && realOperands(ctx, op, instance, rightLocal, l, r, left) &&
         combine<OP>(l, r, result);
}

// Such a record's result pushed as its three instructions push it.
template <int OP>
inline bool operateReal(SVMContext& ctx, const SThreadedOp& op, bool instance, bool rightLocal, SExpCell* ops,
                        std::int32_t& n)
{
  SNumber result;
  const SExpCell* left = nullptr;
  if (!realRecord<OP>(ctx, op, instance, rightLocal, n, result, left))
    return false;
  ops[n++] = SExpCell{result.bits, std::uint8_t(result.real ? CK_DOUBLE : CK_INT), left->type};
  return true;
}

// Such a record's comparison, for the branch after it.
template <int OP>
inline bool compareReal(SVMContext& ctx, const SThreadedOp& op, bool instance, bool rightLocal, std::int32_t n,
                        bool& holds)
{
  SNumber result;
  const SExpCell* left = nullptr;
  if (!realRecord<OP>(ctx, op, instance, rightLocal, n, result, left))
    return false;
  holds = result.bits != 0;
  return true;
}

// x = v for a plain double or float variable x and an int, float or double value v (or such a
// variable), as the assigning handler converts and stores it; with the value used, the stored
// value takes v's place.
inline bool assignReal(SExpCell* top, SExpCell* second, U64 arg)
{
  if (top->kind != INT_VARIABLE || !top->type || (!((arg >> 9) & 1) && top->type->isConst()))
    return false;
  const bool isDouble = top->type->inlineScalar() == IS_DOUBLE;
  U64 bits = 0;
  const EStackScalar kind = stackScalar(*second, bits);
  if ((!isDouble && top->type != scalarTypeOf(CK_FLOAT)) || kind == SK_NONE)
    return false;
  U64 stored;
  if (isDouble)
  {
    stored = bitsOfDouble(toDouble(bits, kind));
    std::memcpy(cellAddress<void>(*top), &stored, sizeof(stored));
  }
  else
  {
    stored = bitsOfFloat(toFloat(bits, kind));
    const auto word = std::uint32_t(stored);
    std::memcpy(cellAddress<void>(*top), &word, sizeof(word));
  }
  if (dropCount(arg) < 2)
  {
    second->value = stored;
    second->kind = isDouble ? CK_DOUBLE : CK_FLOAT;
    second->type = top->type;
    return true;
  }
  // The dropped value is left fetched, as the table leaves it.
  static constexpr std::uint8_t s_kinds[] = {CK_INT, CK_FLOAT, CK_DOUBLE};
  second->value = bits;
  second->kind = s_kinds[kind];
  return true;
}

// LDS x; ASSIGN (value unused) for a plain double or float variable x of a local slot or an
// instance record.
inline bool storeReal(SVMContext& ctx, bool instance, std::int32_t index, SExpCell& value, U64 arg)
{
  const SExpCell* variable = variableAt(ctx, instance, index);
  if (!variable)
    return false;
  SExpCell target = *variable;
  return assignReal(&target, &value, arg);
}

// Whether a statement may write a variable that holds a plain int or double: not const unless it
// initialises.
inline bool writable(const SExpCell* target, std::int32_t modes)
{
  return target && target->type->inlineScalar() != IS_NONE && ((modes & ETO_INITIALISE) || !target->type->isConst());
}

// Stores a number as the variable's type, an int or (real) a double, converts it on assignment.
inline void storeNumber(const SExpCell* target, bool real, const SNumber& value)
{
  if (!real)
  {
    const std::int32_t v = value.real ? truncToInt32(realOf(value)) : std::int32_t(std::uint32_t(value.bits));
    std::memcpy(cellAddress<void>(*target), &v, sizeof(v));
    return;
  }
  const double v = realOf(value);
  std::memcpy(cellAddress<void>(*target), &v, sizeof(v));
}

// A; B; OP; X; ASSIGN: x = a OP b. Nothing is written unless every check passed.
template <int OP>
KALVEX_HOT bool setStatement(SVMContext& ctx, const SThreadedOp& op, std::int32_t n)
{
  const std::int32_t modes = op.operands;
  if (n > SVMContext::OPERAND_CELLS - 2)
    return false;
  // The commonest statement first: an int local and an int constant into the same local.
  if ((modes & ~(ETO_INITIALISE | ETO_INT_ONLY)) == (ETO_LOCAL | (ETO_INT << 2) | ETO_TARGET_FIRST))
  {
    const SExpCell* variable = localInt(ctx, op.a);
    U64 value;
    if (variable)
    {
      if ((!(modes & ETO_INITIALISE) && variable->type->isConst()) || !intResult<OP>(intValue(variable), op.k, value))
        return false;
      storeInt(variable, value);
      return true;
    }
  }
  SNumber l;
  SNumber r;
  SNumber result;
  const SExpCell* first = nullptr;
  const SExpCell* second = nullptr;
  if (!numberAt(ctx, modes & 3, op.a, op.k, l, first) ||
      !numberAt(ctx, (modes >> 2) & 3, op.b, op.k, r, second) ||
      ((modes & ETO_INT_ONLY) && (l.real || r.real)) || !combine<OP>(l, r, result))
    return false;
  // A target read as the first operand is a plain int or double already, as l tells.
  if (modes & ETO_TARGET_FIRST)
  {
    if (!(modes & ETO_INITIALISE) && first->type->isConst())
      return false;
    storeNumber(first, l.real, result);
    return true;
  }
  const SExpCell* target = variableAt(ctx, (modes & ETO_TARGET_INST) != 0, op.store);
  if (!writable(target, modes))
    return false;
  storeNumber(target, target->type->inlineScalar() == IS_DOUBLE, result);
  return true;
}

// V; X; ASSIGN_ADD or ASSIGN_SUB: x = x OP v.
template <int OP>
KALVEX_HOT bool setCompound(SVMContext& ctx, const SThreadedOp& op, std::int32_t n)
{
  const std::int32_t modes = op.operands;
  if (n > SVMContext::OPERAND_CELLS - 2)
    return false;
  // The commonest first: an int constant into an int local.
  if ((modes & ~ETO_INT_ONLY) == (ETO_INT | (ETO_LOCAL << 2)))
  {
    const SExpCell* variable = localInt(ctx, op.b);
    U64 value;
    if (variable)
    {
      if (variable->type->isConst() || !intResult<OP>(intValue(variable), op.k, value))
        return false;
      storeInt(variable, value);
      return true;
    }
  }
  SNumber v;
  SNumber x;
  SNumber result;
  const SExpCell* source = nullptr;
  if (!numberAt(ctx, modes & 3, op.a, op.k, v, source))
    return false;
  const SExpCell* target = variableAt(ctx, (modes & ETO_TARGET_INST) != 0, op.b);
  if (!target || target->type->isConst() || !numberOf(target, x) || ((modes & ETO_INT_ONLY) && (x.real || v.real)) ||
      !combine<OP>(x, v, result))
    return false;
  storeNumber(target, x.real, result);
  return true;
}

// The operands of the loop test a back edge runs in place; false when they are not plain ints.
KALVEX_HOT bool testOperands(SVMContext& ctx, const SThreadedOp& test, std::int32_t flags, I64& left, I64& right)
{
  const SExpCell* variable = (flags & LOOP_TEST_INST) ? instanceInt(ctx, test.a) : localInt(ctx, test.a);
  if (!variable)
    return false;
  left = intValue(variable);
  right = test.k;
  return !(flags & LOOP_TEST_LOCAL) || localValue(ctx, test.b, right);
}

// The record under a function that a run starts in: its final RET lands on the last instruction,
// which ends the run.
inline SExpCell endingReturnRecord(std::int32_t length)
{
  return SExpCell{U64(length - 1) << 3, CK_INT, nullptr};
}

// Makes the frame of a run from start: its arguments and, for a function, its return record; false
// when the run cannot start.
[[gnu::noinline]] bool pushArguments(SVMContext& ctx, std::int32_t start, std::int32_t length, const SExpCell* args,
                                     std::int32_t count)
{
  ctx.m_CurrentSave = ctx.m_Saves;
  ctx.m_SaveDepth = 1;
  ctx.m_ArgTop = SVMContext::ARG_CELLS - 1;
  ctx.m_LocalTop = 0;
  ctx.m_IP = start;
  // The arguments go in as pushArgument puts them, the last one deepest: in their own order.
  if (args && count > 0)
  {
    if (count > SVMContext::ARG_CELLS)
    {
      ctx.m_ArgTop = -1;
      ctx.reportError(VME_STACK_OVERFLOW);
      return false;
    }
    std::memcpy(ctx.m_Args + (SVMContext::ARG_CELLS - count), args, sizeof(SExpCell) * std::size_t(count));
    ctx.m_ArgTop -= count;
  }
  if (start == 0)
    return true;
  if (start < 0 || start >= length)
    return false;
  if (ctx.m_ArgTop < 0)
  {
    ctx.reportError(VME_STACK_OVERFLOW);
    return false;
  }
  ctx.m_Args[ctx.m_ArgTop--] = endingReturnRecord(length);
  return true;
}

// A run that starts at a function's entry with a scalar argument (int, float, double, char or
// bool, short) for each plain parameter the form knows (or none for none): the frame made as the
// entry and the parameters' declarations make it; the record after them, where the run goes on.
// Null when the form cannot tell or an argument is no scalar, which stops before that argument's
// local: the plain entry then writes the same again.
inline SThreadedOp* enterWithScalars(SVMContext& ctx, SThreadedOp* base, std::int32_t start, std::int32_t length,
                                     const SExpCell* args, std::int32_t count)
{
  if (start <= 0 || start >= length)
    return nullptr;
  SThreadedOp* const entry = base + start;
  if (count < 0 || entry->parameters != count || (count > 0 && !args))
    return nullptr;
  // The arguments, the return record above the frame's top, then one local per parameter.
  const std::int32_t frameTop = SVMContext::ARG_CELLS - count - 2;
  SExpCell* const top = ctx.m_Args + frameTop;
  top[1] = endingReturnRecord(length);
  SVMSave& save = ctx.m_Saves[1];
  save.argTop = frameTop;
  save.localTop = 0;
  save.argPtrTop = SVMContext::ARG_CELLS - 1;
  save.level = 1;
  U64 size = 0;
  for (std::int32_t p = 0; p < count; ++p)
  {
    // Each local takes its own 8 bytes, as the declarations one after the other align them.
    std::uint8_t* storage = ctx.m_Local + p * DECLARED_INT_ALIGNMENT;
    CCBaseType* type = entry[1 + 3 * p].type;
    if (args[p].kind == CK_INT)
    {
      size = DECLARED_INT_SIZE;
      std::memcpy(storage, &args[p].value, DECLARED_INT_SIZE);
    }
    else
    {
      size = scalarBytes(args[p]);
      if (size == 0)
        return nullptr;
      storeScalar(storage, args[p].value, size);
      type = scalarTypeOf(args[p].kind);
    }
    top[2 + p] = args[p];
    top[-p] = SExpCell{addressValue(storage), INT_VARIABLE, type};
  }
  ctx.m_CurrentSave = &save;
  ctx.m_SaveDepth = 2;
  ctx.m_ArgTop = frameTop - count;
  ctx.m_LocalTop = count > 0 ? std::int32_t((count - 1) * DECLARED_INT_ALIGNMENT + std::int32_t(size)) : 0;
  return entry + 1 + 3 * count;
}

// A fused loop's test of its counter against its bound, without a branch on the comparison.
inline bool loopContinues(std::int32_t test, I64 counter, I64 bound)
{
  const int outcome = (counter > bound) - (counter < bound) + 1; // 0 below, 1 equal, 2 above
  return (test >> outcome) & 1;
}
} // namespace

// Readies the context for a run of module, but for the frame, which the run's arguments make.
[[gnu::always_inline]] inline void CExpVM::begin(CCodeModule& module, CExeInst* instance)
{
  SVMContext& ctx = *m_Context;
  ctx.m_Code = &module.code();
  ctx.m_Instance = instance;
  ctx.m_Module = &module;
  ctx.m_ArgPtrTop = SVMContext::ARG_CELLS - 1;
  ctx.m_LevelCount = 0;
  ctx.m_Instr = nullptr;
  ctx.m_Pos = 0;
  ctx.m_OperandCount = 0;
  CBuiltinRegistry* registry = module.compiler ? module.compiler->registry() : nullptr;
  if (registry != ctx.m_Registry || (registry && registry->stamp() != ctx.m_RegistryStamp))
    bindRegistry(ctx, registry);
  // Every run starts with the whole budget, whatever an earlier run of this context spent; the
  // countdown lives in the context, so a run on another VM cannot touch it.
  ctx.m_BudgetLeft = g_expInstructionBudget > 0 ? g_expInstructionBudget : INT64_MAX;
}

bool CExpVM::runThreaded(CCodeModule& module, CExeInst* instance, std::int32_t start, const SExpCell* args,
                         std::int32_t count)
{
#define KALVEX_OPERATORS(X)                                                                       \
  X(MUL) X(DIV) X(MOD) X(ADD) X(SUB) X(EQUAL) X(NOTEQUAL) X(LESS) X(GATE) X(LESSEQ) X(GATEEQ)     \
  X(AND) X(OR) X(XOR) X(ASL) X(ASR) X(LOR) X(LAND)
#define KALVEX_FAMILY(PREFIX)                                                                     \
  &&PREFIX##_MUL, &&PREFIX##_DIV, &&PREFIX##_MOD, &&PREFIX##_ADD, &&PREFIX##_SUB, &&PREFIX##_EQUAL, \
    &&PREFIX##_NOTEQUAL, &&PREFIX##_LESS, &&PREFIX##_GATE, &&PREFIX##_LESSEQ, &&PREFIX##_GATEEQ,  \
    &&PREFIX##_AND, &&PREFIX##_OR, &&PREFIX##_XOR, &&PREFIX##_ASL, &&PREFIX##_ASR, &&PREFIX##_LOR, \
    &&PREFIX##_LAND
// Only comparisons branch; the other rows are never chosen.
#define KALVEX_BRANCH_FAMILY(PREFIX)                                                              \
  &&generic, &&generic, &&generic, &&generic, &&generic, &&PREFIX##_EQUAL, &&PREFIX##_NOTEQUAL,   \
    &&PREFIX##_LESS, &&PREFIX##_GATE, &&PREFIX##_LESSEQ, &&PREFIX##_GATEEQ, &&generic, &&generic, \
    &&generic, &&generic, &&generic, &&generic, &&generic

  static const void* const s_labels[ETK_COUNT] = {
    &&generic, &&end, &&refuse, &&op_LDS, &&op_LDI_I, &&op_LD_INST, &&op_JUMP, &&op_BRZ_ER,
    &&op_PUSH_ARG, &&op_CALL, &&op_RET, &&op_SP_STORE, &&op_SP_RESTORE, &&op_ADD_SP, &&op_ASSIGN,
    &&op_PRE_INC, &&op_ARRAYRESOLVE,
    KALVEX_FAMILY(bin),
    KALVEX_FAMILY(lc),
    KALVEX_FAMILY(ll),
    KALVEX_FAMILY(ic),
    KALVEX_BRANCH_FAMILY(blc),
    KALVEX_BRANCH_FAMILY(bll),
    KALVEX_BRANCH_FAMILY(bic),
    &&store_local, &&store_inst, &&inc_local_jump, &&inc_inst_jump, &&restore_inc_jump, &&call_enter, &&restore_ret,
    &&local_restore_ret, &&declare_local, &&declare_parameter, &&element, &&store_element,
    &&accumulate_element, KALVEX_FAMILY(acc), &&loop_store_element, &&loop_accumulate_element,
    KALVEX_FAMILY(loop_acc), &&op_ASSIGN_ADD, &&op_ASSIGN_SUB, &&op_LDI_D, KALVEX_FAMILY(set), &&set_add,
    &&set_sub, &&restore_inc_inst_jump, &&restore_jump, KALVEX_FAMILY(loop_set), &&loop_set_add, &&loop_set_sub,
    &&push_load, &&pop_store, &&op_BRZ_E, &&op_BRNZ_E, &&op_BRNEG_E, &&op_BRZ_ERJ,
    &&op_MEMBER, &&op_SWITCH,
  };

  begin(module, instance);
  SVMContext& ctx = *m_Context;
  CThreadedCode& form = module.threadedCode();
  if (!form.builtFor(module.codeVersion(), expExecTableVersion()))
    form.build(module, s_labels);
  SExpInstruction* code = module.runningCode();
  std::int32_t length = form.length();
  SThreadedOp* base = form.base();
  SThreadedOp* ip = enterWithScalars(ctx, base, start, length, args, count);
  if (!ip)
  {
    if (!pushArguments(ctx, start, length, args, count))
      return false;
    ip = base + start;
  }
  goto started;
  // A handler that changed the code or the table sends the run back here, to go on from the
  // context's m_IP in the current form.
restart:
  if (!form.builtFor(module.codeVersion(), expExecTableVersion()))
    form.build(module, s_labels);
  code = module.runningCode();
  length = form.length();
  base = form.base();
  ip = base + ctx.m_IP;
started:
  // The record being carried out; at the end its last instruction is the context's current one.
  const SThreadedOp* cur = nullptr;
  std::int32_t n = ctx.m_OperandCount;
  // The budget's countdown; the context holds it only while a handler runs.
  I64 budget = ctx.m_BudgetLeft;
  SExpCell* const operands = ctx.m_Operands;

// Goes on to a record; the one left behind is the last one carried out.
#define KALVEX_JUMP_TO(RECORD)                                                                    \
  do                                                                                              \
  {                                                                                               \
    cur = ip;                                                                                     \
    ip = (RECORD);                                                                                \
    goto* ip->label;                                                                              \
  } while (false)
#define KALVEX_NEXT(COUNT) KALVEX_JUMP_TO(ip + (COUNT))
// Ends the run at a public instruction, which becomes the context's current one.
#define KALVEX_LEAVE_AT(INDEX, RESULT)                                                            \
  do                                                                                              \
  {                                                                                               \
    ctx.m_IP = (INDEX);                                                                           \
    ctx.m_OperandCount = n;                                                                       \
    ctx.m_Instr = code + (INDEX);                                                                 \
    ctx.m_Pos = ctx.m_Instr->pos;                                                                 \
    return (RESULT);                                                                              \
  } while (false)
// Spends the record's budget units at a public instruction (a backward jump, a call or a return);
// a spent budget ends the run there with the context's message.
#define KALVEX_SPEND(INDEX)                                                                       \
  do                                                                                              \
  {                                                                                               \
    if ((budget -= ip->cost) < 0)                                                                 \
    {                                                                                             \
      ctx.m_BudgetLeft = 0;                                                                       \
      ctx.m_Instr = code + (INDEX);                                                               \
      ctx.m_Pos = ctx.m_Instr->pos;                                                               \
      ctx.spendBudget(1);                                                                         \
      KALVEX_LEAVE_AT((INDEX), false);                                                            \
    }                                                                                             \
  } while (false)
// Goes to a public index that a return or a handler chose: the end record, or out of the code.
#define KALVEX_GOTO_INDEX(NEXT)                                                                   \
  do                                                                                              \
  {                                                                                               \
    const std::int32_t next_ = (NEXT);                                                            \
    if (std::uint32_t(next_) >= std::uint32_t(length))                                            \
    {                                                                                             \
      /* The end record, mostly a return to the host, carried out here without its jump. */      \
      if (next_ == length)                                                                        \
      {                                                                                           \
        ctx.m_Instr = code + ip->last;                                                            \
        ctx.m_Pos = ctx.m_Instr->pos;                                                             \
      }                                                                                           \
      ctx.m_IP = next_;                                                                           \
      ctx.m_OperandCount = n;                                                                     \
      ctx.m_BudgetLeft = budget;                                                                  \
      return next_ >= length;                                                                     \
    }                                                                                             \
    KALVEX_JUMP_TO(base + next_);                                                                 \
  } while (false)

// Goes on at a public index in the current form when the form is no longer the code's or the
// table's, or was built again by another machine. Only handlers change them during a run, so the
// run checks after each handler.
#define KALVEX_STALE(INDEX)                                                                       \
  do                                                                                              \
  {                                                                                               \
    ctx.m_IP = (INDEX);                                                                           \
    ctx.m_OperandCount = n;                                                                       \
    ctx.m_BudgetLeft = budget;                                                                    \
    /* The change may have removed the instruction: the run has then passed the end, as when */   \
    /* a handler leaves it beyond the code. */                                                    \
    const auto size_ = std::int32_t(module.code().size());                                        \
    if (std::uint32_t(ctx.m_IP) > std::uint32_t(size_))                                           \
      return ctx.m_IP >= size_;                                                                   \
    goto restart;                                                                                 \
  } while (false)

// A fused record that CALL carries out, or whose first instruction runs alone when CALL refuses.
#define KALVEX_FUSED(LABEL, CALL, COUNT)                                                          \
  LABEL:                                                                                          \
  if (!(CALL))                                                                                    \
    goto* ip->plain;                                                                              \
  KALVEX_NEXT(COUNT);

  goto* ip->label;

end:
  ctx.m_IP = std::int32_t(ip - base);
  ctx.m_OperandCount = n;
  ctx.m_BudgetLeft = budget;
  if (cur)
  {
    ctx.m_Instr = code + cur->last;
    ctx.m_Pos = ctx.m_Instr->pos;
  }
  return true;

refuse:
  // An instruction without a known opcode ends the run before it becomes the current one.
  ctx.m_IP = ip->index;
  ctx.m_OperandCount = n;
  if (cur)
    ctx.m_Pos = code[cur->last].pos;
  ctx.m_Instr = code + ip->index;
  return false;

generic:
  ctx.m_IP = ip->index;
  ctx.m_OperandCount = n;
  ctx.m_Instr = code + ip->index;
  ctx.m_Pos = ctx.m_Instr->pos;
  ctx.m_BudgetLeft = budget;
  if (!step(&ctx, ctx.m_Instr->desc))
    return false;
  n = ctx.m_OperandCount;
  budget = ctx.m_BudgetLeft;
  {
    // The handler's instruction stays the current one when the run ends here.
    const std::int32_t next = ctx.m_IP + 1;
    // A handler may have changed the code or the table, or run another machine that built the
    // form again.
    if (!form.builtFor(module.codeVersion(), expExecTableVersion()) || form.base() != base)
      KALVEX_STALE(next);
    if (std::uint32_t(next) >= std::uint32_t(length))
    {
      ctx.m_IP = next;
      return next >= length;
    }
    KALVEX_JUMP_TO(base + next);
  }

op_LDS:
  if (n < SVMContext::OPERAND_CELLS)
  {
    const I64 slot = I64(ctx.m_ArgTop) + ip->a;
    if (U64(slot) < U64(SVMContext::ARG_CELLS))
    {
      operands[n++] = ctx.m_Args[slot];
      KALVEX_NEXT(1);
    }
  }
  goto generic;

  // A constant pushed as the table's handler pushes it: the cell keeps the type it had.
#define KALVEX_CONSTANT(LABEL, KIND)                                                              \
  LABEL:                                                                                          \
  if (n < SVMContext::OPERAND_CELLS)                                                              \
  {                                                                                               \
    SExpCell& cell = operands[n++];                                                               \
    cell.value = U64(ip->k);                                                                      \
    cell.kind = KIND;                                                                             \
    KALVEX_NEXT(1);                                                                               \
  }                                                                                               \
  goto generic;
  KALVEX_CONSTANT(op_LDI_I, CK_INT)
  KALVEX_CONSTANT(op_LDI_D, CK_DOUBLE)
#undef KALVEX_CONSTANT

op_LD_INST:
  if (n < SVMContext::OPERAND_CELLS && ctx.m_Instance)
  {
    const auto& records = ctx.m_Instance->instances();
    // The record index is the operand that fused forms leave alone.
    const U64 index = U64(std::uint32_t(ip->a));
    if (index < records.size() && records[index].cell)
    {
      operands[n++] = *records[index].cell;
      KALVEX_NEXT(1);
    }
  }
  goto generic;

op_JUMP:
  if (ip->a < 0)
    KALVEX_SPEND(ip->index);
  KALVEX_JUMP_TO(ip->target);

op_BRZ_ER:
  if (n >= 1 && (fetchInlineInt(operands[n - 1]) || fetchBranchScalar(operands[n - 1], ip->operands)))
  {
    const bool jump = operands[n - 1].value == 0;
    --n;
    dropOperands(n, code[ip->index].arg);
    if (jump)
    {
      if (ip->a < 0)
        KALVEX_SPEND(ip->index);
      KALVEX_JUMP_TO(ip->target);
    }
    KALVEX_NEXT(1);
  }
  goto generic;

  // The branches that keep an int operand, fetched in place as the table leaves it; BRZ_ERJ drops
  // it when it jumps.
#define KALVEX_KEEPING_BRANCH(LABEL, JUMPS, ON_JUMP)                                              \
  LABEL:                                                                                          \
  if (n >= 1 && fetchInlineInt(operands[n - 1]))                                                  \
  {                                                                                               \
    SExpCell& tested = operands[n - 1];                                                           \
    if (JUMPS)                                                                                    \
    {                                                                                             \
      ON_JUMP;                                                                                    \
      dropOperands(n, code[ip->index].arg);                                                       \
      if (ip->a < 0)                                                                              \
        KALVEX_SPEND(ip->index);                                                                  \
      KALVEX_JUMP_TO(ip->target);                                                                 \
    }                                                                                             \
    dropOperands(n, code[ip->index].arg);                                                         \
    KALVEX_NEXT(1);                                                                               \
  }                                                                                               \
  goto generic;
  KALVEX_KEEPING_BRANCH(op_BRZ_E, tested.value == 0, (void)0)
  KALVEX_KEEPING_BRANCH(op_BRNZ_E, tested.value != 0, tested.value = 1)
  KALVEX_KEEPING_BRANCH(op_BRNEG_E, std::int32_t(std::uint32_t(tested.value)) < 0, (void)0)
  KALVEX_KEEPING_BRANCH(op_BRZ_ERJ, tested.value == 0, --n)
#undef KALVEX_KEEPING_BRANCH

  // A member of a struct value, found by its name as the table finds it; the object becomes the
  // member in place.
op_MEMBER:
  if (n >= 1 && n < SVMContext::OPERAND_CELLS && (operands[n - 1].kind & CK_VALUE_MASK) == CK_OBJECT &&
      operands[n - 1].type)
  {
    SExpCell object = operands[n - 1];
    auto* reference = reinterpret_cast<CExpReference*>(std::uintptr_t(ip->k));
    if (object.type->findMember(&ctx, object, reference->name()))
    {
      operands[n - 1] = object;
      KALVEX_NEXT(2);
    }
  }
  goto generic;

  // A switch on an int value: its tests match the value exactly, so the table of the dense range
  // of cases finds the same one. The room for the tests' constant is checked as they check it.
op_SWITCH:
  if (n >= 1 && n < SVMContext::OPERAND_CELLS && fetchInlineInt(operands[n - 1]) && operands[n - 1].kind == CK_INT)
  {
    const SThreadedSwitch& choice = *ip->choice;
    const U64 slot = operands[n - 1].value - U64(choice.low);
    --n;
    KALVEX_JUMP_TO(slot < choice.cases.size() ? choice.cases[slot] : choice.otherwise);
  }
  goto* ip->plain;

op_PUSH_ARG:
  if (n >= 1 && ctx.m_ArgTop >= 0 &&
      (fetchInlineInt(operands[n - 1]) || fetchInlineFloat(operands[n - 1]) ||
       (!(ip->operands & ETO_INT_ONLY) && fetchInlineDouble(operands[n - 1]))))
  {
    ctx.m_Args[ctx.m_ArgTop--] = operands[n - 1];
    --n;
    dropOperands(n, code[ip->index].arg);
    KALVEX_NEXT(1);
  }
  goto generic;

op_CALL:
  if (ctx.m_ArgTop >= 0)
  {
    KALVEX_SPEND(ip->index);
    pushReturnRecord(ctx, ip->index);
    KALVEX_JUMP_TO(ip->target);
  }
  goto generic;

op_RET:
  if (ctx.m_ArgTop + 1 < SVMContext::ARG_CELLS)
  {
    const bool returnsValue = ip->k != 0;
    if (returnsValue &&
        (n == 0 || cellValueKind(operands[n - 1]) == CK_OBJECT || (operands[n - 1].kind & CK_BYREF)))
      goto generic;
    const auto record = std::int32_t(std::uint32_t(ctx.m_Args[ctx.m_ArgTop + 1].value));
    if ((record & 7) == 4 && !returnsValue)
      goto generic; // the caller wants a value: the handler reports it
    KALVEX_SPEND(ip->index);
    ++ctx.m_ArgTop;
    if ((record & 4) && (record & 3) && returnsValue)
      --n;
    KALVEX_GOTO_INDEX((record >> 3) + 1);
  }
  goto generic;

op_SP_STORE:
  if (ctx.m_SaveDepth < SVMContext::SAVE_RECORDS)
  {
    storeFrame(ctx, std::uint8_t(ip->a));
    KALVEX_NEXT(1);
  }
  goto generic;

op_SP_RESTORE:
{
  const std::int32_t records = ip->a > 1 ? ip->a : 1;
  if (ctx.m_SaveDepth - records >= 1)
  {
    // Each record restores the tops it saved; the last one restored wins.
    const SVMSave& save = ctx.m_Saves[ctx.m_SaveDepth - records];
    ctx.m_ArgPtrTop = save.argPtrTop;
    ctx.m_ArgTop = save.argTop;
    ctx.m_LocalTop = save.localTop;
    ctx.m_SaveDepth -= records;
    ctx.m_CurrentSave = &ctx.m_Saves[ctx.m_SaveDepth - 1];
    KALVEX_NEXT(1);
  }
  goto generic;
}

op_ADD_SP:
{
  const I64 top = I64(ctx.m_ArgTop) + ip->a;
  if (top >= -1 && top < SVMContext::ARG_CELLS)
  {
    ctx.m_ArgTop = std::int32_t(top);
    KALVEX_NEXT(1);
  }
  goto generic;
}

op_ASSIGN:
  if (n >= 2)
  {
    SExpCell* top = operands + n - 1;
    SExpCell* second = top - 1;
    const U64 arg = code[ip->index].arg;
    if (isInlineIntVariable(*top) && (((arg >> 9) & 1) || !top->type->isConst()) && fetchInlineInt(*second))
    {
      const auto v = std::int32_t(std::uint32_t(second->value));
      std::memcpy(cellAddress<void>(*top), &v, sizeof(v));
      if (dropCount(arg) < 2)
      {
        *second = *top;
        fetchInlineInt(*second);
      }
      dropOperands(n, arg);
      KALVEX_NEXT(1);
    }
    if (assignReal(top, second, arg))
    {
      dropOperands(n, arg);
      KALVEX_NEXT(1);
    }
  }
  goto generic;

  // += and -= as statements: an int value into an int variable, stored as 32 bits as the table's
  // handler stores the 64-bit sum.
#define KALVEX_COMPOUND(LABEL, SIGN)                                                              \
  LABEL:                                                                                          \
  if (n >= 2)                                                                                     \
  {                                                                                               \
    SExpCell* top = operands + n - 1;                                                             \
    SExpCell* second = top - 1;                                                                   \
    const U64 arg = code[ip->index].arg;                                                          \
    if (dropCount(arg) >= 2 && isInlineIntVariable(*top) && !top->type->isConst() &&              \
        fetchInlineInt(*second) && !(second->kind & CK_BYREF))                                    \
    {                                                                                             \
      const auto v = std::uint32_t(U64(intValue(top)) SIGN second->value);                       \
      std::memcpy(cellAddress<void>(*top), &v, sizeof(v));                                        \
      dropOperands(n, arg);                                                                       \
      KALVEX_NEXT(1);                                                                             \
    }                                                                                             \
  }                                                                                               \
  goto generic;
  KALVEX_COMPOUND(op_ASSIGN_ADD, +)
  KALVEX_COMPOUND(op_ASSIGN_SUB, -)
#undef KALVEX_COMPOUND

op_PRE_INC:
  if (n >= 1)
  {
    SExpCell* top = operands + n - 1;
    if (isInlineIntVariable(*top) && !top->type->isConst())
    {
      std::uint32_t v;
      std::memcpy(&v, cellAddress<void>(*top), sizeof(v));
      v += 1u;
      std::memcpy(cellAddress<void>(*top), &v, sizeof(v));
      const U64 arg = code[ip->index].arg;
      if (dropCount(arg) == 0)
        fetchInlineInt(*top);
      dropOperands(n, arg);
      KALVEX_NEXT(1);
    }
  }
  goto generic;

op_ARRAYRESOLVE:
  if (n >= 2 && fetchInlineInt(operands[n - 1]))
  {
    SExpCell* second = operands + n - 2;
    U64 address;
    // A null pointer and an index outside an array go to the handler, which reports them.
    if (CCBaseType* element = elementOf(*second, std::int32_t(std::uint32_t(operands[n - 1].value)), address))
    {
      second->value = address;
      second->kind |= CK_BYREF;
      second->type = element;
      dropOperands(n, code[ip->index].arg);
      KALVEX_NEXT(1);
    }
  }
  goto generic;

  // One operator on the operand stack.
#define KALVEX_BINARY(OP)                                                                         \
  bin_##OP:                                                                                       \
  if (stackIntBinary<ExpOp::OP>(operands, n, code[ip->index].arg) ||                              \
      (!(ip->operands & ETO_INT_ONLY) && stackRealBinary<ExpOp::OP>(operands, n, code[ip->index].arg))) \
    KALVEX_NEXT(1);                                                                               \
  goto generic;
  KALVEX_OPERATORS(KALVEX_BINARY)
#undef KALVEX_BINARY

  // LDS a; LDI_I k (or LDS b); operator: pushes the result.
// One form: LEFT gives the left variable, RIGHT the right int value or false.
// INSTANCE and RIGHT_LOCAL tell the double column's forms where their operands are.
#define KALVEX_OPERATE(LABEL, OP, LEFT, RIGHT, INSTANCE, RIGHT_LOCAL)                             \
  LABEL:                                                                                          \
  {                                                                                               \
    const SExpCell* left = LEFT;                                                                  \
    I64 right;                                                                                    \
    U64 result;                                                                                   \
    if (!left || n >= SVMContext::OPERAND_CELLS - 1 || !(RIGHT) ||                                \
        !intResult<ExpOp::OP>(intValue(left), right, result))                                     \
    {                                                                                             \
      if (operateReal<ExpOp::OP>(ctx, *ip, INSTANCE, RIGHT_LOCAL, operands, n))                  \
        KALVEX_NEXT(3);                                                                           \
      goto* ip->plain;                                                                            \
    }                                                                                             \
    operands[n++] = SExpCell{result, CK_INT, left->type};                                         \
    KALVEX_NEXT(3);                                                                               \
  }
#define KALVEX_LOCAL_FORMS(OP)                                                                    \
  KALVEX_OPERATE(lc_##OP, OP, localInt(ctx, ip->a), (right = ip->k, true), false, false)          \
  KALVEX_OPERATE(ll_##OP, OP, localInt(ctx, ip->a), localValue(ctx, ip->b, right), false, true)   \
  KALVEX_OPERATE(ic_##OP, OP, instanceInt(ctx, ip->a), (right = ip->k, true), true, false)
  KALVEX_OPERATORS(KALVEX_LOCAL_FORMS)
#undef KALVEX_LOCAL_FORMS
#undef KALVEX_OPERATE

  // The same with a comparison and BRZ_ER: nothing stays on the operand stack.

#define KALVEX_BRANCH_TAIL(CONDITION)                                                             \
  if (CONDITION)                                                                                  \
  {                                                                                               \
    KALVEX_NEXT(4);                                                                               \
  }                                                                                               \
  {                                                                                               \
    SThreadedOp* target = ip->target;                                                             \
    if (target <= ip + 3)                                                                         \
      KALVEX_SPEND(ip->last);                                       \
    KALVEX_JUMP_TO(target);                                                                       \
  }

// A comparison with a double operand goes the same way after the double column's comparison.
#define KALVEX_REAL_BRANCH(OP, INSTANCE, RIGHT_LOCAL)                                             \
  {                                                                                               \
    bool holds = false;                                                                           \
    if (!compareReal<ExpOp::OP>(ctx, *ip, INSTANCE, RIGHT_LOCAL, n, holds))                       \
      goto* ip->plain;                                                                            \
    KALVEX_BRANCH_TAIL(holds)                                                                     \
  }
#define KALVEX_COMPARE_FORMS(OP, SIGN)                                                            \
  blc_##OP:                                                                                       \
  {                                                                                               \
    const SExpCell* left = localInt(ctx, ip->a);                                                  \
    if (!left || n >= SVMContext::OPERAND_CELLS - 1)                                              \
      KALVEX_REAL_BRANCH(OP, false, false)                                                        \
    KALVEX_BRANCH_TAIL(intValue(left) SIGN ip->k)                                                 \
  }                                                                                               \
  bll_##OP:                                                                                       \
  {                                                                                               \
    const SExpCell* left = localInt(ctx, ip->a);                                                  \
    const SExpCell* right = localInt(ctx, ip->b);                                                 \
    if (!left || !right || n >= SVMContext::OPERAND_CELLS - 1)                                    \
      KALVEX_REAL_BRANCH(OP, false, true)                                                         \
    KALVEX_BRANCH_TAIL(intValue(left) SIGN intValue(right))                                       \
  }                                                                                               \
  bic_##OP:                                                                                       \
  {                                                                                               \
    const SExpCell* left = instanceInt(ctx, ip->a);                                               \
    if (!left || n >= SVMContext::OPERAND_CELLS - 1)                                              \
      KALVEX_REAL_BRANCH(OP, true, false)                                                         \
    KALVEX_BRANCH_TAIL(intValue(left) SIGN ip->k)                                                 \
  }
  KALVEX_COMPARE_FORMS(EQUAL, ==)
  KALVEX_COMPARE_FORMS(NOTEQUAL, !=)
  KALVEX_COMPARE_FORMS(LESS, <)
  KALVEX_COMPARE_FORMS(GATE, >)
  KALVEX_COMPARE_FORMS(LESSEQ, <=)
  KALVEX_COMPARE_FORMS(GATEEQ, >=)
#undef KALVEX_COMPARE_FORMS
#undef KALVEX_REAL_BRANCH
#undef KALVEX_BRANCH_TAIL

  // LDS x; ASSIGN (value unused): the value on the stack goes into an int variable.
// A double or float variable takes the value as the assigning handler converts it.
#define KALVEX_STORE(LABEL, VARIABLE, INSTANCE)                                                   \
  LABEL:                                                                                          \
  {                                                                                               \
    const SExpCell* target = VARIABLE;                                                            \
    if (!target || n < 1 || n >= SVMContext::OPERAND_CELLS || (!((ip->k >> 9) & 1) && target->type->isConst()) || \
        !fetchInlineInt(operands[n - 1]))                                                         \
    {                                                                                             \
      if (n >= 1 && n < SVMContext::OPERAND_CELLS && storeReal(ctx, INSTANCE, ip->a, operands[n - 1], U64(ip->k))) \
      {                                                                                           \
        --n;                                                                                      \
        KALVEX_NEXT(2);                                                                           \
      }                                                                                           \
      goto* ip->plain;                                                                            \
    }                                                                                             \
    const auto v = std::int32_t(std::uint32_t(operands[n - 1].value));                            \
    std::memcpy(cellAddress<void>(*target), &v, sizeof(v));                                       \
    --n;                                                                                          \
    KALVEX_NEXT(2);                                                                               \
  }
  KALVEX_STORE(store_local, localInt(ctx, ip->a), false)
  KALVEX_STORE(store_inst, instanceInt(ctx, ip->a), true)
#undef KALVEX_STORE

  // LDS x; LDS y; LDI_I k; OP; ADD; LDS x; ASSIGN: x = x + (y OP k).
#define KALVEX_ACCUMULATE(OP) KALVEX_FUSED(acc_##OP, accumulate<ExpOp::OP>(ctx, *ip, n), 7)
  KALVEX_OPERATORS(KALVEX_ACCUMULATE)
#undef KALVEX_ACCUMULATE

  // LDS x; PRE_INC (value unused); JUMP.
#define KALVEX_INCREMENT(LABEL, VARIABLE)                                                         \
  LABEL:                                                                                          \
  {                                                                                               \
    const SExpCell* target = VARIABLE;                                                            \
    if (!target || n >= SVMContext::OPERAND_CELLS || target->type->isConst())                     \
      goto* ip->plain;                                                                            \
    std::uint32_t v;                                                                              \
    std::memcpy(&v, cellAddress<void>(*target), sizeof(v));                                      \
    v += 1u;                                                                                      \
    std::memcpy(cellAddress<void>(*target), &v, sizeof(v));                                       \
    if (ip->b < 0)                                                                                \
      KALVEX_SPEND(ip->last);                                                             \
    KALVEX_JUMP_TO(ip->target);                                                                   \
  }
  KALVEX_INCREMENT(inc_local_jump, localInt(ctx, ip->a))
  KALVEX_INCREMENT(inc_inst_jump, instanceInt(ctx, ip->a))
#undef KALVEX_INCREMENT

  // The end of a loop's body: SP_RESTORE; then LDS x (or LD_INST x); PRE_INC; JUMP for a for loop's
  // step, or the JUMP alone. Where the jump goes back to a fused test that a frame store follows,
  // the record runs the test itself; a turn that goes on keeps the frame record, which the store
  // would make again with the same tops.
#define KALVEX_BACK_EDGE_TAIL                                                                     \
  if (ip->test && save.level == 0 && ctx.m_ArgTop == save.argTop && ctx.m_LocalTop == save.localTop && \
      ctx.m_ArgPtrTop == save.argPtrTop && n < SVMContext::OPERAND_CELLS - 1 && budget >= ip->cost) \
  {                                                                                               \
    /* The body left the tops as the frame record holds them: a turn that goes on keeps it. */    \
    const SThreadedOp* test = ip->target;                                                         \
    I64 left;                                                                                     \
    I64 right;                                                                                    \
    if (testOperands(ctx, *test, ip->test, left, right))                                          \
    {                                                                                             \
      budget -= ip->cost;                                                                         \
      if (loopContinues(ip->test, left, right))                                                   \
      {                                                                                           \
        cur = ip->resume;                                                                         \
        ip = ip->resume + 1;                                                                      \
        goto* ip->label;                                                                          \
      }                                                                                           \
      ctx.m_SaveDepth -= records;                                                                 \
      ctx.m_CurrentSave = &ctx.m_Saves[ctx.m_SaveDepth - 1];                                      \
      cur = test;                                                                                 \
      ip = test->target;                                                                          \
      goto* ip->label;                                                                            \
    }                                                                                             \
  }                                                                                               \
  ctx.m_ArgPtrTop = save.argPtrTop;                                                               \
  ctx.m_ArgTop = save.argTop;                                                                     \
  ctx.m_LocalTop = save.localTop;                                                                 \
  ctx.m_SaveDepth -= records;                                                                     \
  ctx.m_CurrentSave = &ctx.m_Saves[ctx.m_SaveDepth - 1];                                          \
  if (ip->b < 0)                                                                                  \
    KALVEX_SPEND(ip->last);                                                                       \
  if (ip->test && n < SVMContext::OPERAND_CELLS - 1)                                              \
  {                                                                                               \
    const SThreadedOp* test = ip->target;                                                         \
    I64 left;                                                                                     \
    I64 right;                                                                                    \
    if (testOperands(ctx, *test, ip->test, left, right))                                          \
    {                                                                                             \
      if (loopContinues(ip->test, left, right))                                                   \
      {                                                                                           \
        SVMSave& again = ctx.m_Saves[ctx.m_SaveDepth++];                                          \
        again.level = 0;                                                                          \
        ctx.m_CurrentSave = &again;                                                               \
        cur = ip->resume;                                                                     \
        ip = ip->resume + 1;                                                                  \
        goto* ip->label;                                                                          \
      }                                                                                           \
      cur = test;                                                                                 \
      ip = test->target;                                                                          \
      goto* ip->label;                                                                            \
    }                                                                                             \
  }                                                                                               \
  KALVEX_JUMP_TO(ip->target);

  // The counter is found from the restored argument-stack top.
restore_inc_jump:
{
  const std::int32_t records = ip->a > 1 ? ip->a : 1;
  if (ctx.m_SaveDepth - records < 1 || n >= SVMContext::OPERAND_CELLS)
    goto* ip->plain;
  const SVMSave& save = ctx.m_Saves[ctx.m_SaveDepth - records];
  const I64 slot = I64(save.argTop) + ip->k;
  if (U64(slot) >= U64(SVMContext::ARG_CELLS) || !isInlineIntVariable(ctx.m_Args[slot]) ||
      ctx.m_Args[slot].type->isConst())
    goto* ip->plain;
  std::uint32_t v;
  void* address = cellAddress<void>(ctx.m_Args[slot]);
  std::memcpy(&v, address, sizeof(v));
  v += 1u;
  std::memcpy(address, &v, sizeof(v));
  KALVEX_BACK_EDGE_TAIL
}

restore_inc_inst_jump:
{
  const std::int32_t records = ip->a > 1 ? ip->a : 1;
  const SExpCell* counter = instanceInt(ctx, std::int32_t(ip->k));
  if (ctx.m_SaveDepth - records < 1 || n >= SVMContext::OPERAND_CELLS || !counter || counter->type->isConst())
    goto* ip->plain;
  const SVMSave& save = ctx.m_Saves[ctx.m_SaveDepth - records];
  std::uint32_t v;
  void* address = cellAddress<void>(*counter);
  std::memcpy(&v, address, sizeof(v));
  v += 1u;
  std::memcpy(address, &v, sizeof(v));
  KALVEX_BACK_EDGE_TAIL
}

restore_jump:
{
  const std::int32_t records = ip->a > 1 ? ip->a : 1;
  if (ctx.m_SaveDepth - records < 1)
    goto* ip->plain;
  const SVMSave& save = ctx.m_Saves[ctx.m_SaveDepth - records];
  KALVEX_BACK_EDGE_TAIL
}
#undef KALVEX_BACK_EDGE_TAIL

  // An int argument loaded and pushed, as the two instructions leave the operand cell and the
  // argument stack.
push_load:
{
  if (n >= SVMContext::OPERAND_CELLS || ctx.m_ArgTop < 0)
    goto* ip->plain;
  SExpCell& cell = operands[n];
  if (ip->operands == ETO_INT)
  {
    cell.value = U64(ip->k);
    cell.kind = CK_INT;
  }
  else
  {
    const SExpCell* source = nullptr;
    if (ip->operands == ETO_LOCAL)
    {
      const I64 slot = I64(ctx.m_ArgTop) + ip->a;
      source = U64(slot) < U64(SVMContext::ARG_CELLS) ? &ctx.m_Args[slot] : nullptr;
    }
    else if (ctx.m_Instance && U64(std::uint32_t(ip->a)) < ctx.m_Instance->instances().size())
      source = ctx.m_Instance->instances()[std::size_t(std::uint32_t(ip->a))].cell;
    if (!source)
      goto* ip->plain;
    cell = *source;
  }
  if (!fetchInlineInt(cell))
    goto* ip->plain;
  ctx.m_Args[ctx.m_ArgTop--] = cell;
  dropOperands(n, ip->c);
  KALVEX_NEXT(2);
}

  // ADD_SP k; LDS x; ASSIGN: the result on the stack goes into an int variable found from the new top.
pop_store:
{
  const I64 top = I64(ctx.m_ArgTop) + ip->a;
  if (top < -1 || top >= SVMContext::ARG_CELLS || n < 1 || n >= SVMContext::OPERAND_CELLS)
    goto* ip->plain;
  const SExpCell* target = nullptr;
  if (ip->operands & ETO_TARGET_INST)
    target = instanceInt(ctx, ip->b);
  else
  {
    const I64 slot = top + ip->b;
    if (U64(slot) < U64(SVMContext::ARG_CELLS) && isInlineIntVariable(ctx.m_Args[slot]))
      target = &ctx.m_Args[slot];
  }
  if (!target || (!((ip->k >> 9) & 1) && target->type->isConst()) || !fetchInlineInt(operands[n - 1]))
    goto* ip->plain;
  ctx.m_ArgTop = std::int32_t(top);
  storeInt(target, operands[n - 1].value);
  --n;
  KALVEX_NEXT(3);
}

  // Statements whose operands are locals, file-level variables or constants, of int or double.
#define KALVEX_SET(OP) KALVEX_FUSED(set_##OP, setStatement<ExpOp::OP>(ctx, *ip, n), 5)
  KALVEX_OPERATORS(KALVEX_SET)
#undef KALVEX_SET

  KALVEX_FUSED(set_add, setCompound<ExpOp::ADD>(ctx, *ip, n), 3)
  KALVEX_FUSED(set_sub, setCompound<ExpOp::SUB>(ctx, *ip, n), 3)

call_enter:
  if (ctx.m_ArgTop >= 0 && ctx.m_SaveDepth < SVMContext::SAVE_RECORDS)
  {
    KALVEX_SPEND(ip->index);
    pushReturnRecord(ctx, ip->index);
    SThreadedOp* const callee = ip->target;
    storeFrame(ctx, 1);
    // The callee's frame store is the last instruction carried out.
    ip = callee;
    KALVEX_NEXT(1);
  }
  goto* ip->plain;

  // SP_RESTORE; RET, with LDS x before it for a returned local: every check before the restore.
#define KALVEX_RESTORE_RET(LABEL, LOADS_LOCAL)                                                    \
  LABEL:                                                                                          \
  {                                                                                               \
    constexpr bool loadsLocal = LOADS_LOCAL;                                                      \
    const SExpCell* local = loadsLocal ? localInt(ctx, ip->a) : nullptr;                          \
    const std::int32_t records = ip->b; /* at least one */                                        \
    const bool returnsValue = loadsLocal || ip->k != 0;                                           \
    if ((loadsLocal && (!local || n >= SVMContext::OPERAND_CELLS)) || ctx.m_SaveDepth - records < 1) \
      goto* ip->plain;                                                                            \
    const SVMSave& save = ctx.m_Saves[ctx.m_SaveDepth - records];                                 \
    if (save.argTop + 1 >= SVMContext::ARG_CELLS || save.argTop + 1 < 0)                          \
      goto* ip->plain;                                                                            \
    if (!loadsLocal && returnsValue &&                                                            \
        (n == 0 || cellValueKind(operands[n - 1]) == CK_OBJECT || (operands[n - 1].kind & CK_BYREF))) \
      goto* ip->plain;                                                                            \
    const auto record = std::int32_t(std::uint32_t(ctx.m_Args[save.argTop + 1].value));          \
    if ((record & 7) == 4 && !returnsValue)                                                       \
      goto* ip->plain;                                                                            \
    if (loadsLocal)                                                                               \
      operands[n++] = SExpCell{U64(intValue(local)), CK_INT, local->type};                        \
    ctx.m_ArgPtrTop = save.argPtrTop;                                                             \
    ctx.m_ArgTop = save.argTop;                                                                   \
    ctx.m_LocalTop = save.localTop;                                                               \
    ctx.m_SaveDepth -= records;                                                                   \
    ctx.m_CurrentSave = &ctx.m_Saves[ctx.m_SaveDepth - 1];                                        \
    KALVEX_SPEND(ip->last);                                                                    \
    ++ctx.m_ArgTop;                                                                               \
    if ((record & 4) && (record & 3) && returnsValue)                                             \
      --n;                                                                                        \
    KALVEX_GOTO_INDEX((record >> 3) + 1);                                                         \
  }
  KALVEX_RESTORE_RET(restore_ret, false)
  KALVEX_RESTORE_RET(local_restore_ret, true)
#undef KALVEX_RESTORE_RET

  // REFERENCE local; ASSIGN of a scalar value. A plain local of the value's type is made here as the
  // declaring handler makes it; otherwise, for an int, the reference's cell goes on the stack and
  // the handler runs at once.
declare_local:
  if (n >= 1 && n < SVMContext::OPERAND_CELLS && ip->type && declareScalar(ctx, ip->type, operands[n - 1]))
  {
    --n;
    KALVEX_NEXT(2);
  }
  if (n >= 1 && n < SVMContext::OPERAND_CELLS && operands[n - 1].kind == CK_INT)
  {
    auto* reference = reinterpret_cast<CExpReference*>(std::uintptr_t(ip->k));
    SExpCell* top = operands + n;
    if (!reference->getValue(top, &ctx) || cellValueKind(*top) != CK_REF)
      goto generic;
    ++n;
    const std::int32_t assign = ip->index + 1;
    ctx.m_IP = assign;
    ctx.m_OperandCount = n;
    ctx.m_Instr = code + assign;
    ctx.m_Pos = ctx.m_Instr->pos;
    if (!g_expBuiltinMachineOps.assignDeclared(top, top - 1, &ctx))
      return false;
    n = ctx.m_OperandCount - 2;
    KALVEX_NEXT(2);
  }
  goto generic;

  // LD_STACK o; REFERENCE local; ASSIGN: a scalar argument copied into its local.
declare_parameter:
{
  const I64 slot = I64(ctx.m_ArgTop) + ip->a;
  if (n >= SVMContext::OPERAND_CELLS - 1 || U64(slot) >= U64(SVMContext::ARG_CELLS) ||
      !declareScalar(ctx, ip->type, ctx.m_Args[slot]))
    goto* ip->plain;
  KALVEX_NEXT(3);
}

  // LDS p; LDS i; ARRAYRESOLVE: the element's reference goes on the stack.
element:
{
  const I64 slot = I64(ctx.m_ArgTop) + ip->a;
  I64 index;
  U64 address;
  if (n >= SVMContext::OPERAND_CELLS - 1 || U64(slot) >= U64(SVMContext::ARG_CELLS) || !localValue(ctx, ip->b, index))
    goto* ip->plain;
  const SExpCell& array = ctx.m_Args[slot];
  CCBaseType* type = ip->subscripts == 1 ? elementOf(array, std::int32_t(index), address)
                                          : deepElement(ctx, *ip, array, index, address);
  if (!type)
    goto* ip->plain;
  operands[n++] = SExpCell{address, std::uint8_t(array.kind | CK_BYREF), type};
  KALVEX_JUMP_TO(base + ip->last + 1);
}

  // LDS v; LDS p; LDS i; ARRAYRESOLVE; ASSIGN: an int local stored into an int element.
  KALVEX_FUSED(store_element, storeAnyElement(ctx, *ip, n, (code[ip->last].arg >> 9) & 1), ip->last + 1 - ip->index)

  // LDS x; LDS p; LDS i; ARRAYRESOLVE; ADD; LDS x; ASSIGN: an int element added into an int local.
  KALVEX_FUSED(accumulate_element, accumulateAnyElement(ctx, *ip, n), ip->last + 1 - ip->index)

  // The test the jump back goes to, run here when its bound is an int: on to the next turn, or
  // out of the loop with the test's branch as the last instruction carried out.
#define KALVEX_LOOP_TEST(COUNTER)                                                                 \
  if (ip->test && n < SVMContext::OPERAND_CELLS - 1)                                              \
  {                                                                                               \
    const SThreadedOp* test = ip->target;                                                         \
    I64 bound = test->k;                                                                          \
    if (!(ip->test & LOOP_TEST_LOCAL) || localValue(ctx, test->b, bound))                         \
    {                                                                                             \
      cur = test;                                                                                 \
      if (!loopContinues(ip->test, (COUNTER), bound))                                             \
        ip = test->target;                                                                        \
      goto* ip->label;                                                                            \
    }                                                                                             \
  }

  // SP_STORE; one of the bodies above; SP_RESTORE; LDS x; PRE_INC; JUMP back: a loop turn whose
  // body declares nothing keeps no frame record. Every check comes before the body writes.
#define KALVEX_LOOP(LABEL, BODY)                                                                  \
  LABEL:                                                                                          \
  {                                                                                               \
    const SExpCell* counter = localInt(ctx, ip->c);                                               \
    if (ctx.m_SaveDepth >= SVMContext::SAVE_RECORDS || n >= SVMContext::OPERAND_CELLS || !counter || \
        counter->type->isConst() || !(BODY))                                                      \
      goto* ip->plain;                                                                            \
    std::uint32_t v;                                                                              \
    void* address = cellAddress<void>(*counter);                                                  \
    std::memcpy(&v, address, sizeof(v));                                                          \
    v += 1u;                                                                                      \
    std::memcpy(address, &v, sizeof(v));                                                          \
    KALVEX_SPEND(ip->last);                                                                       \
    KALVEX_LOOP_TEST(I64(std::int32_t(v)));                                                       \
    KALVEX_JUMP_TO(ip->target);                                                                   \
  }
  KALVEX_LOOP(loop_store_element, storeAnyElement(ctx, *ip, n, false))
  KALVEX_LOOP(loop_accumulate_element, accumulateAnyElement(ctx, *ip, n))
#define KALVEX_LOOP_ACCUMULATE(OP) KALVEX_LOOP(loop_acc_##OP, accumulate<ExpOp::OP>(ctx, *ip, n))
  KALVEX_OPERATORS(KALVEX_LOOP_ACCUMULATE)
#undef KALVEX_LOOP_ACCUMULATE
#define KALVEX_LOOP_SET(OP) KALVEX_LOOP(loop_set_##OP, setStatement<ExpOp::OP>(ctx, *ip, n))
  KALVEX_OPERATORS(KALVEX_LOOP_SET)
#undef KALVEX_LOOP_SET
  KALVEX_LOOP(loop_set_add, setCompound<ExpOp::ADD>(ctx, *ip, n))
  KALVEX_LOOP(loop_set_sub, setCompound<ExpOp::SUB>(ctx, *ip, n))
#undef KALVEX_LOOP
#undef KALVEX_LOOP_TEST

#undef KALVEX_JUMP_TO
#undef KALVEX_NEXT
#undef KALVEX_LEAVE_AT
#undef KALVEX_SPEND
#undef KALVEX_GOTO_INDEX
#undef KALVEX_STALE
#undef KALVEX_FUSED
#undef KALVEX_FAMILY
#undef KALVEX_BRANCH_FAMILY
#undef KALVEX_OPERATORS
}
