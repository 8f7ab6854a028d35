/*
 * Implements the script's built-in operators and registers each under its opcode and cell kind. A
 * binary handler finds the right operand in top and the left in second and leaves its result in
 * second; a unary one rewrites top. Returning false reports failure. Object cells get pointer
 * arithmetic, word comparisons or the context's registered operators. The constant tables near the
 * end expose the numeric binary handlers by opcode, and convertToCommonKind brings two cells to
 * one kind.
 */
#include "script/runtime/ExpInline.h"
#include "script/runtime/ExpOps.h"
#include "script/runtime/ExpRegistration.h"
#include "script/runtime/Typedef.h"
#include "script/runtime/VMContext.h"

#include <array>
#include <cmath>
#include <cstring>

KALVEX_EXP_REGISTRATION_FILE(Operators);

namespace
{
using U64 = std::uint64_t;
using I64 = std::int64_t;

float floatOf(const SExpCell& cell)
{
  return cellFloatBits(cell);
}

double doubleOf(const SExpCell& cell)
{
  return cellDoubleBits(cell);
}

// Replaces the whole kind, so CK_UNSIGNED and CK_BYREF are cleared, but leaves the type pointer
// alone. That pointer is stale from then on.
void setInt(SExpCell& cell, U64 value)
{
  cell.value = value;
  cell.kind = CK_INT;
}

void setBool(SExpCell& cell, bool value)
{
  setInt(cell, value ? 1 : 0);
}

// The int32 of a cell by its own kind: floats truncated, anything else its low 32 bits.
std::int32_t int32Of(const SExpCell& cell)
{
  return cellToInt(cell);
}

// Widens through int64, so -1 fills all 64 bits of the cell's word instead of becoming 4294967295.
U64 signExtend32(std::int32_t value)
{
  return U64(I64(value));
}

// Without a context there is nowhere to look an operator up, so the operation fails.
bool dispatch(SVMContext* context, int opcode, SExpCell* top, SExpCell* second)
{
  return context && context->dispatchOperator(opcode, top, second);
}

// Gives intBinaryOp the handler signature so that it can stand in the tables; the context is not
// needed.
template <int OP>
bool intBinary(SExpCell* top, SExpCell* second, SVMContext*)
{
  return intBinaryOp<OP>(top, second);
}

// The folding ASR of integers: arithmetic whatever the unsigned flag.
bool foldIntAsr(SExpCell* top, SExpCell* second, SVMContext*)
{
  // The mask keeps the count within 0 to 63, as a larger shift of a 64-bit value is undefined: a
  // count of 65 shifts by 1. With a count of 2, -16 becomes -4.
  second->value = U64(I64(second->value) >> (top->value & 63));
  return true;
}

template <class T>
T realOf(const SExpCell& cell)
{
  if constexpr (sizeof(T) == 4)
    return floatOf(cell);
  else
    return doubleOf(cell);
}


// Float (T = float) and double (T = double) columns.
template <int OP, class T>
bool realBinary(SExpCell* top, SExpCell* second, SVMContext*)
{
  // Both operands are read before second is overwritten. For 10 - 3, second holds 10 and top holds
  // 3.
  const T l = realOf<T>(*second);
  const T r = realOf<T>(*top);
  switch (OP)
  {
  case ExpOp::ADD: setCellReal<T>(*second, l + r); break;
  case ExpOp::SUB: setCellReal<T>(*second, l - r); break;
  case ExpOp::MUL: setCellReal<T>(*second, l * r); break;
  // A zero divisor is not a failure here, unlike in MOD: the result is an infinity or a NaN.
  case ExpOp::DIV: setCellReal<T>(*second, l / r); break;
  case ExpOp::MOD:
  {
    // The remainder is taken on truncated int32 values and the result is an int: 7.9 % 2.5 becomes
    // 7 % 2 = 1.
    const std::int32_t a = int32Of(*second);
    const std::int32_t b = int32Of(*top);
    if (b == 0)
      return false;
    // INT32_MIN % -1 overflows in C++, so the divisor -1 is answered directly; its remainder is 0
    // for any a.
    setInt(*second, signExtend32(b == -1 ? 0 : a % b));
    break;
  }
  // Bit patterns: 0.0 and -0.0 differ, a NaN equals the same NaN.
  case ExpOp::EQUAL: setBool(*second, second->value == top->value); break;
  case ExpOp::NOTEQUAL: setBool(*second, second->value != top->value); break;
  // An unordered pair (a NaN) gives 1 for all four.
  case ExpOp::LESS: setBool(*second, !(l >= r)); break;
  case ExpOp::GATE: setBool(*second, !(l <= r)); break;
  case ExpOp::LESSEQ: setBool(*second, !(l > r)); break;
  case ExpOp::GATEEQ: setBool(*second, !(l < r)); break;
  case ExpOp::AND: setInt(*second, signExtend32(int32Of(*second) & int32Of(*top))); break;
  case ExpOp::OR: setInt(*second, signExtend32(int32Of(*second) | int32Of(*top))); break;
  case ExpOp::XOR: setInt(*second, signExtend32(int32Of(*second) ^ int32Of(*top))); break;
  case ExpOp::ASL:
    // Shifts as unsigned so that negative operands and lost high bits are well defined. The count
    // wraps at 32: 1.0 shifted by 33 gives 2.
    setInt(*second, signExtend32(std::int32_t(std::uint32_t(int32Of(*second)) << (int32Of(*top) & 31))));
    break;
  // The value is widened to 64 bits first, so counts up to 63 are usable: a count of 40 leaves 0
  // or -1, where ASL would shift by 8.
  case ExpOp::ASR: setInt(*second, U64(I64(int32Of(*second)) >> (int32Of(*top) & 63))); break;
  // The logical operators test the raw word, so -0.0 counts as true here, although realNot treats
  // it as zero.
  case ExpOp::LOR: setBool(*second, second->value != 0 || top->value != 0); break;
  case ExpOp::LAND: setBool(*second, second->value != 0 && top->value != 0); break;
  }
  return true;
}

// Object column of the comparisons and logical operators: the value words.
template <int OP>
bool objectCompare(SExpCell* top, SExpCell* second, SVMContext*)
{
  // Two references are equal when their words are, whatever the objects contain; the types are not
  // compared.
  const U64 l = second->value;
  const U64 r = top->value;
  switch (OP)
  {
  case ExpOp::EQUAL: setBool(*second, l == r); break;
  case ExpOp::NOTEQUAL: setBool(*second, l != r); break;
  case ExpOp::LOR: setBool(*second, l != 0 || r != 0); break;
  case ExpOp::LAND: setBool(*second, l != 0 && r != 0); break;
  }
  return true;
}

// MUL and DIV have no built-in meaning for objects, so the operands go to the context's operator
// lookup unchanged.
template <int OP>
bool objectDispatch(SExpCell* top, SExpCell* second, SVMContext* context)
{
  return dispatch(context, OP, top, second);
}

// Moves a pointer (or an array, which becomes a pointer to its first element) by n elements.
void movePointer(SExpCell& pointer, I64 n, SVMContext* context)
{
  // The cast relies on the callers having checked the cell with typedefOf first.
  auto* typedefType = static_cast<CCTypedef*>(pointer.type);
  // The element size is taken before the cell's type may change below. Without a base type it is
  // 0, and the value stays put.
  const U64 elementSize = typedefType->base() ? typedefType->base()->getSize() : 0;
  if (typedefType->isArray() && context && typedefType->base())
  {
    // The array's address becomes the pointer's own value, so the reference flag has to go along
    // with the array type; otherwise the address would be read through once more.
    pointer.type = context->getPointerType(typedefType->base().get());
    pointer.kind = std::uint8_t(pointer.kind & ~CK_BYREF);
  }
  // Unsigned arithmetic wraps, so negative counts move backwards. With 4-byte elements, 1000 moved
  // by 3 gives 1012 and moved by -2 gives 992.
  pointer.value += elementSize * U64(n);
}

// A cell's pointer or array type; a scalar cell's type pointer is stale and never counts.
CCTypedef* typedefOf(const SExpCell& cell)
{
  return asTypedef(getCellType(cell));
}

// Accepts the pointer on either side of the +. Any pair other than a pointer or array with an int
// goes to the context's operators.
bool objectAdd(SExpCell* top, SExpCell* second, SVMContext* context)
{
  const bool topIsInt = cellValueKind(*top) == CK_INT;
  SExpCell* p = topIsInt ? second : top;
  SExpCell* n = topIsInt ? top : second;
  if (!typedefOf(*p) || cellValueKind(*n) != CK_INT)
    return dispatch(context, ExpOp::ADD, top, second);
  movePointer(*p, I64(n->value), context);
  // The caller expects the result in second, so a pointer that was the right operand is copied
  // over after it has moved.
  if (p == top)
    *second = *top;
  return true;
}

bool objectSub(SExpCell* top, SExpCell* second, SVMContext* context)
{
  const bool topIsInt = cellValueKind(*top) == CK_INT;
  SExpCell* p = topIsInt ? second : top;
  SExpCell* n = topIsInt ? top : second;
  CCTypedef* pointerType = typedefOf(*p);
  if (!pointerType)
    return dispatch(context, ExpOp::SUB, top, second);
  if (cellValueKind(*n) == CK_INT)
  {
    movePointer(*p, I64(U64(0) - n->value), context); // unsigned: the word may be INT64_MIN
    if (p == top)
      *second = *top;
    return true;
  }
  CCBaseType* other = getCellType(*n);
  // Pointers can be subtracted only when their types have the same hash, because the distance is
  // counted in elements of one size.
  if (other && other->getTypeHash() == pointerType->getTypeHash() && pointerType->isPointer())
  {
    const U64 size = pointerType->base() ? pointerType->base()->getSize() : 0;
    // Left minus right: 1016 - 1000 with 4-byte elements gives 4. The division is signed so that
    // -8 bytes gives -2; an unsigned one would yield a huge count.
    const I64 bytes = I64(second->value - top->value);
    setInt(*second, U64(size ? bytes / I64(size) : bytes)); // void pointers count bytes
    return true;
  }
  return dispatch(context, ExpOp::SUB, top, second);
}

// Unary operators work on the top cell in place.
bool intNeg(SExpCell* top, SExpCell*, SVMContext*)
{
  // Subtracting in unsigned arithmetic lets the smallest 64-bit value wrap to itself instead of
  // overflowing. The kind is kept.
  top->value = U64(0) - top->value;
  return true;
}

bool floatNeg(SExpCell* top, SExpCell*, SVMContext*)
{
  // Flips the float's sign bit in the low half of the word, so zero becomes -0.0 and a NaN keeps
  // its payload.
  top->value ^= 0x80000000u;
  return true;
}

bool doubleNeg(SExpCell* top, SExpCell*, SVMContext*)
{
  top->value ^= U64(1) << 63;
  return true;
}

bool objectNeg(SExpCell* top, SExpCell*, SVMContext* context)
{
  // Negation has one operand, so the lookup gets a null second cell.
  return dispatch(context, ExpOp::NEG, top, nullptr);
}

bool nullNot(SExpCell* top, SExpCell*, SVMContext*)
{
  // A null cell has to become an int here, as its kind could not carry the answer 1.
  setInt(*top, 1);
  return true;
}

bool intNot(SExpCell* top, SExpCell*, SVMContext*)
{
  top->value = top->value == 0;
  return true;
}

template <class T>
bool realNot(SExpCell* top, SExpCell*, SVMContext*)
{
  const T value = realOf<T>(*top);
  // Both zeros and a NaN count as false, so their negation is 1.
  setBool(*top, value == 0 || std::isnan(value));
  return true;
}

bool objectNot(SExpCell* top, SExpCell*, SVMContext*)
{
  setBool(*top, top->value == 0);
  return true;
}

bool intBitNot(SExpCell* top, SExpCell*, SVMContext*)
{
  top->value = ~top->value;
  return true;
}

bool realBitNot(SExpCell* top, SExpCell*, SVMContext*)
{
  // Works on the truncated int32 and turns the cell into an int: 2.7 becomes 2, and the result is
  // -3.
  setInt(*top, signExtend32(~int32Of(*top)));
  return true;
}

// The size depends only on the kind the handler is registered for; the operand's value is ignored
// and overwritten.
template <int SIZE>
bool fixedSizeof(SExpCell* top, SExpCell*, SVMContext*)
{
  setInt(*top, SIZE);
  return true;
}

bool objectSizeof(SExpCell* top, SExpCell*, SVMContext*)
{
  // Uses the type's size and does not follow the reference; a cell without a type gives 0.
  setInt(*top, top->type ? top->type->getSize() : 0);
  return true;
}

bool typeName(SExpCell* top, SExpCell*, SVMContext*)
{
  makeConstCharPtrCell(cellKindName(*top), top);
  return true;
}

// top names the target type and second holds the value, which is changed in place. A static cast
// to anything but a typedef converts the number; the other casts keep the value word and only
// relabel it.
template <bool STATIC>
bool cast(SExpCell* top, SExpCell* second, SVMContext* context)
{
  CCBaseType* target = getCellType(*top);
  CCBaseType* source = getCellType(*second);
  // A missing target counts as kind 0, which the test below refuses.
  const int t = target ? target->kind() : 0;
  const int s = source ? source->kind() : 255;
  const bool staticFetch = STATIC && t != TK_TYPEDEF;
  // The fetch comes last in the condition, so second is not read when the kinds already rule the
  // cast out.
  if (t == 0 || t > TK_TYPEDEF || s > TK_TYPEDEF || (staticFetch && !fetchCell(context, *second)))
  {
    if (context)
      context->reportError(VME_CANNOT_CONVERT, cellKindName(*second), cellKindName(*top));
    return false;
  }
  if (staticFetch)
  {
    // A type variable is a reference to typed storage; its value kind is what it reads as.
    SExpCell targetKind = *top;
    // Fetches a copy to learn the target's value kind, so top itself stays a reference.
    fetchCell(context, targetKind);
    convertCellKind(*second, targetKind.kind);
  }
  // The type pointer now describes the value, so the kind becomes CK_OBJECT; of the old flags only
  // CK_BYREF survives.
  second->kind = std::uint8_t(CK_OBJECT | (second->kind & CK_BYREF));
  second->type = target;
  return true;
}

// Increment and decrement need typed, writable storage behind the cell. Passing this test also
// guarantees that top->type is not null for the calls that follow.
bool constOrNotReference(const SExpCell& cell)
{
  return !(cell.kind & CK_BYREF) || !cell.type || cell.type->isConst();
}

template <int DELTA>
bool postStep(SExpCell* top, SExpCell*, SVMContext* context)
{
  if (constOrNotReference(*top))
    return false;
  // The old value is fetched into a copy before the step, because top must still refer to the
  // variable while it is incremented. With x at 5, x++ leaves x at 6 and the cell at 5. A failed
  // fetch stops before the variable is touched.
  SExpCell before = *top;
  if (!fetchCell(context, before) || !top->type->incrementBy(*top, DELTA))
    return false;
  *top = before;
  return true;
}

template <int DELTA>
bool preStep(SExpCell* top, SExpCell*, SVMContext* context)
{
  if (constOrNotReference(*top) || !top->type->incrementBy(*top, DELTA))
    return false;
  // The new value is read into the cell only when the current instruction's drop count is 0.
  // Otherwise, or without a context or instruction, the cell remains a reference to the stepped
  // variable.
  if (context && context->m_Instr && dropCount(context->m_Instr->arg) == 0)
    fetchCell(context, *top);
  return true;
}

// Copies the whole right-hand cell, including kind and type, over the left one.
bool comma(SExpCell* top, SExpCell* second, SVMContext*)
{
  *second = *top;
  return true;
}

using SStep = SExpHandlerStep;
// These flags choose where a step's handler applies: at run time, in constant folding, or in both.
// Handlers that call on the context's operators or step a variable are registered for run time
// only.
constexpr int OPERATORS_EXEC = SStep::EHT_EXEC;
constexpr int FOLD = SStep::EHT_FOLD;
constexpr int BOTH = SStep::EHT_BOTH;

// Expands to the int, float and double rows of one operator. Only the int row's flag varies,
// because ASR folds integers with a handler of its own.
#define KALVEX_NUMERIC(op, intFold)                                                                \
  {intFold, op, CK_INT, intBinary<op>}, {BOTH, op, CK_FLOAT, realBinary<op, float>},               \
    {BOTH, op, CK_DOUBLE, realBinary<op, double>}

// One start-up step per table entry.
const SStep s_operatorSteps[] = {
  KALVEX_NUMERIC(ExpOp::MUL, BOTH),
  {OPERATORS_EXEC, ExpOp::MUL, CK_OBJECT, objectDispatch<ExpOp::MUL>},
  KALVEX_NUMERIC(ExpOp::DIV, BOTH),
  {OPERATORS_EXEC, ExpOp::DIV, CK_OBJECT, objectDispatch<ExpOp::DIV>},
  KALVEX_NUMERIC(ExpOp::ADD, BOTH),
  {OPERATORS_EXEC, ExpOp::ADD, CK_OBJECT, objectAdd},
  KALVEX_NUMERIC(ExpOp::SUB, BOTH),
  {OPERATORS_EXEC, ExpOp::SUB, CK_OBJECT, objectSub},
  KALVEX_NUMERIC(ExpOp::EQUAL, BOTH),
  {OPERATORS_EXEC, ExpOp::EQUAL, CK_OBJECT, objectCompare<ExpOp::EQUAL>},
  KALVEX_NUMERIC(ExpOp::NOTEQUAL, BOTH),
  {OPERATORS_EXEC, ExpOp::NOTEQUAL, CK_OBJECT, objectCompare<ExpOp::NOTEQUAL>},
  KALVEX_NUMERIC(ExpOp::MOD, BOTH),
  KALVEX_NUMERIC(ExpOp::LESS, BOTH),
  KALVEX_NUMERIC(ExpOp::GATE, BOTH),
  KALVEX_NUMERIC(ExpOp::LESSEQ, BOTH),
  KALVEX_NUMERIC(ExpOp::GATEEQ, BOTH),
  KALVEX_NUMERIC(ExpOp::AND, BOTH),
  KALVEX_NUMERIC(ExpOp::OR, BOTH),
  KALVEX_NUMERIC(ExpOp::XOR, BOTH),
  KALVEX_NUMERIC(ExpOp::ASL, BOTH),
  KALVEX_NUMERIC(ExpOp::ASR, OPERATORS_EXEC),
  {FOLD, ExpOp::ASR, CK_INT, foldIntAsr},
  {BOTH, ExpOp::LOR, CK_INT, intBinary<ExpOp::LOR>},
  {OPERATORS_EXEC, ExpOp::LOR, CK_FLOAT, realBinary<ExpOp::LOR, float>},
  {OPERATORS_EXEC, ExpOp::LOR, CK_DOUBLE, realBinary<ExpOp::LOR, double>},
  {OPERATORS_EXEC, ExpOp::LOR, CK_OBJECT, objectCompare<ExpOp::LOR>},
  {BOTH, ExpOp::LAND, CK_INT, intBinary<ExpOp::LAND>},
  {OPERATORS_EXEC, ExpOp::LAND, CK_FLOAT, realBinary<ExpOp::LAND, float>},
  {OPERATORS_EXEC, ExpOp::LAND, CK_DOUBLE, realBinary<ExpOp::LAND, double>},
  {OPERATORS_EXEC, ExpOp::LAND, CK_OBJECT, objectCompare<ExpOp::LAND>},

  {BOTH, ExpOp::NEG, CK_CHAR, intNeg},
  {BOTH, ExpOp::NEG, CK_SHORT, intNeg},
  {BOTH, ExpOp::NEG, CK_INT, intNeg},
  {BOTH, ExpOp::NEG, CK_FLOAT, floatNeg},
  {BOTH, ExpOp::NEG, CK_DOUBLE, doubleNeg},
  {OPERATORS_EXEC, ExpOp::NEG, CK_OBJECT, objectNeg},
  {BOTH, ExpOp::NOT, CK_NULL, nullNot},
  {BOTH, ExpOp::NOT, CK_CHAR, intNot},
  {BOTH, ExpOp::NOT, CK_SHORT, intNot},
  {BOTH, ExpOp::NOT, CK_INT, intNot},
  {BOTH, ExpOp::NOT, CK_FLOAT, realNot<float>},
  {BOTH, ExpOp::NOT, CK_DOUBLE, realNot<double>},
  {BOTH, ExpOp::NOT, CK_OBJECT, objectNot},
  {BOTH, ExpOp::BIT_NOT, CK_CHAR, intBitNot},
  {BOTH, ExpOp::BIT_NOT, CK_SHORT, intBitNot},
  {BOTH, ExpOp::BIT_NOT, CK_INT, intBitNot},
  {BOTH, ExpOp::BIT_NOT, CK_FLOAT, realBitNot},
  {BOTH, ExpOp::BIT_NOT, CK_DOUBLE, realBitNot},
  {BOTH, ExpOp::SIZEOF, CK_NULL, fixedSizeof<8>},
  {BOTH, ExpOp::SIZEOF, CK_CHAR, fixedSizeof<1>},
  {BOTH, ExpOp::SIZEOF, CK_SHORT, fixedSizeof<2>},
  {BOTH, ExpOp::SIZEOF, CK_INT, fixedSizeof<4>},
  {BOTH, ExpOp::SIZEOF, CK_FLOAT, fixedSizeof<4>},
  {BOTH, ExpOp::SIZEOF, CK_DOUBLE, fixedSizeof<8>},
  {BOTH, ExpOp::SIZEOF, CK_OBJECT, objectSizeof},

#define KALVEX_ALL_BUT_REF(op, handler)                                                            \
  {OPERATORS_EXEC, op, CK_NULL, handler}, {OPERATORS_EXEC, op, CK_CHAR, handler}, {OPERATORS_EXEC, op, CK_SHORT, handler},       \
    {OPERATORS_EXEC, op, CK_INT, handler}, {OPERATORS_EXEC, op, CK_FLOAT, handler}, {OPERATORS_EXEC, op, CK_DOUBLE, handler},    \
    {OPERATORS_EXEC, op, CK_OBJECT, handler}
  KALVEX_ALL_BUT_REF(ExpOp::TYPENAME, typeName),
  KALVEX_ALL_BUT_REF(ExpOp::RCAST, cast<false>),
  KALVEX_ALL_BUT_REF(ExpOp::SCAST, cast<true>),
  KALVEX_ALL_BUT_REF(ExpOp::COMMA, comma),
#undef KALVEX_ALL_BUT_REF
#undef KALVEX_NUMERIC

  {OPERATORS_EXEC, ExpOp::POST_INC, CK_OBJECT, postStep<1>},
  {OPERATORS_EXEC, ExpOp::POST_DEC, CK_OBJECT, postStep<-1>},
  {OPERATORS_EXEC, ExpOp::PRE_INC, CK_OBJECT, preStep<1>},
  {OPERATORS_EXEC, ExpOp::PRE_DEC, CK_OBJECT, preStep<-1>},
};

// Has to stay constexpr for the constinit table below. Opcodes not assigned here keep a null
// handler.
constexpr std::array<ExpHandler, EXP_OPCODE_COUNT> builtinIntBinary()
{
  std::array<ExpHandler, EXP_OPCODE_COUNT> table{};
  table[ExpOp::MUL] = intBinary<ExpOp::MUL>;
  table[ExpOp::DIV] = intBinary<ExpOp::DIV>;
  table[ExpOp::MOD] = intBinary<ExpOp::MOD>;
  table[ExpOp::ADD] = intBinary<ExpOp::ADD>;
  table[ExpOp::SUB] = intBinary<ExpOp::SUB>;
  table[ExpOp::EQUAL] = intBinary<ExpOp::EQUAL>;
  table[ExpOp::NOTEQUAL] = intBinary<ExpOp::NOTEQUAL>;
  table[ExpOp::LESS] = intBinary<ExpOp::LESS>;
  table[ExpOp::GATE] = intBinary<ExpOp::GATE>;
  table[ExpOp::LESSEQ] = intBinary<ExpOp::LESSEQ>;
  table[ExpOp::GATEEQ] = intBinary<ExpOp::GATEEQ>;
  table[ExpOp::AND] = intBinary<ExpOp::AND>;
  table[ExpOp::OR] = intBinary<ExpOp::OR>;
  table[ExpOp::XOR] = intBinary<ExpOp::XOR>;
  table[ExpOp::ASL] = intBinary<ExpOp::ASL>;
  table[ExpOp::ASR] = intBinary<ExpOp::ASR>;
  table[ExpOp::LOR] = intBinary<ExpOp::LOR>;
  table[ExpOp::LAND] = intBinary<ExpOp::LAND>;
  return table;
}

// Covers arithmetic and comparisons only: MOD, the bitwise and shift operators and the logical
// ones stay null for reals, though the registered steps do provide them.
template <class T>
constexpr std::array<ExpHandler, EXP_OPCODE_COUNT> builtinRealBinary()
{
  std::array<ExpHandler, EXP_OPCODE_COUNT> table{};
  table[ExpOp::MUL] = realBinary<ExpOp::MUL, T>;
  table[ExpOp::DIV] = realBinary<ExpOp::DIV, T>;
  table[ExpOp::ADD] = realBinary<ExpOp::ADD, T>;
  table[ExpOp::SUB] = realBinary<ExpOp::SUB, T>;
  table[ExpOp::EQUAL] = realBinary<ExpOp::EQUAL, T>;
  table[ExpOp::NOTEQUAL] = realBinary<ExpOp::NOTEQUAL, T>;
  table[ExpOp::LESS] = realBinary<ExpOp::LESS, T>;
  table[ExpOp::GATE] = realBinary<ExpOp::GATE, T>;
  table[ExpOp::LESSEQ] = realBinary<ExpOp::LESSEQ, T>;
  table[ExpOp::GATEEQ] = realBinary<ExpOp::GATEEQ, T>;
  return table;
}
} // namespace

// Constant-initialised, so it is ready before any registration step runs.
constinit const std::array<ExpHandler, EXP_OPCODE_COUNT> g_expBuiltinIntBinary = builtinIntBinary();
constinit const std::array<ExpHandler, EXP_OPCODE_COUNT> g_expBuiltinDoubleBinary = builtinRealBinary<double>();
constinit const std::array<ExpHandler, EXP_OPCODE_COUNT> g_expBuiltinFloatBinary = builtinRealBinary<float>();
constinit const ExpHandler g_expBuiltinPreIncrement = preStep<1>;

// Changes both cells in place where needed and returns the kind they are to be treated as. Equal
// kinds of at least CK_INT, flags included, are returned at once.
std::uint8_t convertToCommonKind(SExpCell& second, SExpCell& top)
{
  const std::uint8_t s = second.kind;
  const std::uint8_t t = top.kind;
  const int sk = s & CK_VALUE_MASK;
  const int tk = t & CK_VALUE_MASK;
  if (s == t && sk >= CK_INT)
    return t;
  // The higher kind wins, which relies on the CK_ values being ordered from narrow to wide; an int
  // with a double makes both double.
  const int k = sk > tk ? sk : tk;
  // Two operands below CK_INT are both raised to int, so a char with a short gives two ints.
  std::uint8_t target;
  if (k < CK_INT)
    target = CK_INT;
  else if (k == CK_INT)
  {
    // Only an operand that is itself CK_INT can make the result unsigned: an unsigned char with an
    // int stays signed, while an unsigned int with an int becomes unsigned.
    const bool unsignedInt = (sk == CK_INT && (s & CK_UNSIGNED)) || (tk == CK_INT && (t & CK_UNSIGNED));
    target = std::uint8_t(CK_INT | (unsignedInt ? CK_UNSIGNED : 0));
  }
  else
    target = sk >= tk ? s : t;
  // Kinds from CK_REF upwards are no numeric conversion target, so in such a pair both cells stay
  // as they are and only the kind is returned.
  if ((target & CK_VALUE_MASK) < CK_REF && !(target == s && target == t))
  {
    convertCellKind(second, target);
    convertCellKind(top, target);
  }
  return target;
}
