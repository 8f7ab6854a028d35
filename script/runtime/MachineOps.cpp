/*
 * Executes the virtual machine's instructions for constants, frames, jumps, calls, arrays,
 * structs, member access and assignment. A handler gets the top operand cells and the context,
 * reads its packed argument from the current instruction, changes operands in place and returns
 * false on failure, often after reporting an error. Values travel on the operand stack; pushArg
 * moves them to the argument stack, which grows towards index 0 and also holds the return records
 * that call and callPointer push and ret pops. The tables at the end offer the handlers by
 * operation and operand kind, and some of them directly.
 */
#include "script/runtime/ExpReference.h"
#include "script/runtime/CodeModule.h"
#include "script/runtime/ExeInst.h"
#include "script/runtime/ExpInline.h"
#include "script/runtime/ExpOps.h"
#include "script/runtime/ExpRegistration.h"
#include "script/runtime/ExpVM.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Struct.h"
#include "script/runtime/Typedef.h"
#include "script/runtime/VMContext.h"

#include <cstring>
#include <memory>
#include <string>

KALVEX_EXP_REGISTRATION_FILE(MachineOps);

namespace
{
using U64 = std::uint64_t;
using I64 = std::int64_t;

// Drops the upper half and reads the rest as signed, so 0xFFFFFFFF is -1 whether or not the
// argument was sign-extended.
std::int32_t low32(U64 value)
{
  return std::int32_t(std::uint32_t(value));
}

U64 argOf(SVMContext* c)
{
  return c->m_Instr->arg;
}

bool codeHas(SVMContext* c, I64 index)
{
  return index >= 0 && index < I64(c->m_Code->size());
}

// Operand pushes keep the slot's type pointer; scalar kinds do not use it.
bool pushValue(SVMContext* c, U64 value, std::uint8_t kind)
{
  if (c->m_OperandCount >= SVMContext::OPERAND_CELLS)
  {
    c->reportError(VME_STACK_OVERFLOW);
    return false;
  }
  SExpCell& cell = c->m_Operands[c->m_OperandCount++];
  cell.value = value;
  cell.kind = kind;
  return true;
}

// Copies the whole cell with its type pointer, unlike pushValue; on a full stack nothing is
// pushed.
bool pushCell(SVMContext* c, const SExpCell& cell)
{
  if (c->m_OperandCount >= SVMContext::OPERAND_CELLS)
  {
    c->reportError(VME_STACK_OVERFLOW);
    return false;
  }
  c->m_Operands[c->m_OperandCount++] = cell;
  return true;
}

// The text belongs to the reference, and the cell must hold one: callers test for CK_REF first.
const char* nameOf(const SExpCell& cell)
{
  return referenceOf(cell)->name().text.c_str();
}

bool opNone(SExpCell*, SExpCell*, SVMContext*)
{
  return true;
}

// Stands for DATA instructions, which copyData steps over. Executing one means that control has
// landed in data, so the run fails.
bool opFail(SExpCell*, SExpCell*, SVMContext*)
{
  return false;
}

bool opJump(SExpCell*, SExpCell*, SVMContext* c)
{
  const int distance = jumpDistance(argOf(c));
  // A backward jump ends a turn of a loop, which ran at most the instructions it jumps over.
  if (distance < 0 && !c->spendBudget(-distance))
    return false;
  c->m_IP += distance;
  return true;
}

bool ldiC(SExpCell*, SExpCell*, SVMContext* c)
{
  // The low byte is sign-extended to the full word: 0xFF becomes -1.
  return pushValue(c, U64(I64(std::int8_t(std::uint8_t(argOf(c))))), CK_CHAR);
}

bool ldiB(SExpCell*, SExpCell*, SVMContext* c)
{
  return pushValue(c, argOf(c) & 0xFF, CK_CHAR | CK_UNSIGNED);
}

bool ldiI(SExpCell*, SExpCell*, SVMContext* c)
{
  return pushValue(c, argOf(c), CK_INT);
}

// Unsigned and float constants are their low 32 bits, whatever a file's sign extension left above.
bool ldiDw(SExpCell*, SExpCell*, SVMContext* c)
{
  return pushValue(c, argOf(c) & 0xFFFFFFFFu, CK_INT | CK_UNSIGNED);
}

bool ldiF(SExpCell*, SExpCell*, SVMContext* c)
{
  return pushValue(c, argOf(c) & 0xFFFFFFFFu, CK_FLOAT);
}

bool ldiD(SExpCell*, SExpCell*, SVMContext* c)
{
  return pushValue(c, argOf(c), CK_DOUBLE);
}

bool loadStack(SExpCell*, SExpCell*, SVMContext* c)
{
  // m_ArgTop is the next free cell and the stack grows downwards, so offset 1 is the newest
  // argument and larger offsets reach older cells.
  const I64 slot = I64(c->m_ArgTop) + low32(argOf(c));
  if (slot < 0 || slot >= SVMContext::ARG_CELLS)
    return false;
  return pushCell(c, c->m_Args[slot]);
}

bool loadInstance(SExpCell*, SExpCell*, SVMContext* c)
{
  if (!c->m_Instance)
    return false;
  const auto& records = c->m_Instance->instances();
  const U64 index = argOf(c);
  // The index is fixed in the code while the records belong to the running instance, so both the
  // range and the cell are tested.
  if (index >= records.size() || !records[index].cell)
    return false;
  return pushCell(c, *records[index].cell);
}

bool reference(SExpCell*, SExpCell*, SVMContext* c)
{
  // The argument is the address of the reference object itself, so it is valid only inside this
  // process and while that object lives.
  auto* ref = reinterpret_cast<CExpReference*>(static_cast<std::uintptr_t>(argOf(c)));
  if (!ref)
    return false;
  if (c->m_OperandCount >= SVMContext::OPERAND_CELLS)
  {
    c->reportError(VME_STACK_OVERFLOW);
    return false;
  }
  SExpCell& top = c->m_Operands[c->m_OperandCount++];
  // The slot is counted before getValue fills it, and it stays counted when the lookup fails.
  if (ref->getValue(&top, c))
    return true;
  c->reportError(VME_INVALID_REFERENCE, ref->name().text.c_str());
  return false;
}

bool copyData(SExpCell*, SExpCell*, SVMContext* c)
{
  const U64 bytes = argOf(c);
  // Counts the instructions after this one; each carries 8 bytes of data in its argument. 20 bytes
  // need three of them, copied as 8, 8 and 4, and m_IP then moves on by (20 + 7) / 8 = 3 so that
  // none of them is executed.
  const U64 following = U64(I64(c->m_Code->size()) - c->m_IP - 1);
  if (bytes == 0 || bytes > following * 8 || c->m_OperandCount == 0)
    return false;
  // The data goes only into an object it fits in; anything else would write outside it.
  const SExpCell& target = c->m_Operands[c->m_OperandCount - 1];
  if (cellValueKind(target) != CK_OBJECT || !(target.kind & CK_BYREF) || !target.type || target.value == 0 ||
      target.type->getSize() < bytes)
    return false;
  auto* destination = cellAddress<std::uint8_t>(c->m_Operands[--c->m_OperandCount]);
  const SExpInstruction* data = &(*c->m_Code)[std::size_t(c->m_IP) + 1];
  for (U64 done = 0; done < bytes; done += 8)
  {
    const U64 part = bytes - done < 8 ? bytes - done : 8;
    std::memcpy(destination + done, &data[done / 8].arg, part);
  }
  c->m_IP += std::int32_t((bytes + 7) / 8);
  return true;
}

bool pushArg(SExpCell* top, SExpCell*, SVMContext* c)
{
  if (cellValueKind(*top) == CK_OBJECT)
  {
    CCTypedef* array = asTypedef(top->type);
    if (array && array->isArray() && array->base())
    {
      // An array is passed as a pointer to its element type. The value is already the array's
      // address, so only the type changes and CK_BYREF goes; no element is copied.
      top->type = c->getPointerType(array->base().get());
      top->kind = std::uint8_t(top->kind & ~CK_BYREF);
    }
  }
  if (!c->pushArgument(*top))
    return false; // a call cannot go on with a frame it could not build
  --c->m_OperandCount;
  return true;
}

bool addSp(SExpCell*, SExpCell*, SVMContext* c)
{
  // A negative argument reserves cells and a positive one releases them. A top of -1 means a full
  // stack, ARG_CELLS - 1 an empty one.
  const I64 top = I64(c->m_ArgTop) + low32(argOf(c));
  if (top < -1 || top >= SVMContext::ARG_CELLS)
    return false;
  c->m_ArgTop = std::int32_t(top);
  return true;
}

bool reduceEp(SExpCell*, SExpCell*, SVMContext* c)
{
  if (c->m_OperandCount == 0)
    return false;
  --c->m_OperandCount;
  return true;
}

template <std::uint8_t LEVEL>
bool spStore(SExpCell*, SExpCell*, SVMContext* c)
{
  if (c->m_SaveDepth >= SVMContext::SAVE_RECORDS)
  {
    c->reportError(VME_STACK_OVERFLOW); // a lost record would restore the wrong frame
    return false;
  }
  // Keeps three tops. The operand count is not among them, so spepRestoreStore takes it from
  // m_Levels.
  SVMSave& save = c->m_Saves[c->m_SaveDepth++];
  c->m_CurrentSave = &save;
  save.argTop = c->m_ArgTop;
  save.localTop = c->m_LocalTop;
  save.argPtrTop = c->m_ArgPtrTop;
  save.level = LEVEL;
  return true;
}

// A frame store does not restart the budget: the script can forge the host's return record.
bool spStoreLevel(SExpCell* t, SExpCell* s, SVMContext* c)
{
  return spStore<1>(t, s, c);
}

void restoreTops(SVMContext* c)
{
  c->m_ArgPtrTop = c->m_CurrentSave->argPtrTop;
  c->m_ArgTop = c->m_CurrentSave->argTop;
  c->m_LocalTop = c->m_CurrentSave->localTop;
}

bool spRestore(SExpCell*, SExpCell*, SVMContext* c)
{
  // The loop body runs at least once, so 0 and 1 both undo one save. The first record is never
  // removed: with 3 saves, an argument of 3 undoes two and then fails, with m_CurrentSave on the
  // remaining record.
  std::int32_t count = low32(argOf(c));
  do
  {
    if (c->m_SaveDepth <= 1)
      return false;
    restoreTops(c);
    --c->m_SaveDepth;
    c->m_CurrentSave = &c->m_Saves[c->m_SaveDepth - 1];
  } while (--count >= 1);
  return true;
}

// Goes back to the newest save without removing it and cuts the operands down to the current
// level, so the same state can be restored again. With a level but no save the operands are still
// cut, though the handler then fails.
bool spepRestoreStore(SExpCell*, SExpCell*, SVMContext* c)
{
  const bool restored = c->m_SaveDepth != 0;
  if (restored)
    restoreTops(c);
  if (c->m_LevelCount == 0)
    return false;
  c->m_OperandCount = c->m_Levels[c->m_LevelCount - 1];
  return restored;
}

// Branches on the fetched top operand; ER variants drop it themselves.
template <int OP>
bool branch(SExpCell* top, SExpCell*, SVMContext* c)
{
  const int kind = cellValueKind(*top);
  const U64 v = top->value;
  bool jump = false;
  bool drop = false;
  // The _E forms keep the operand, so it can serve as the result of the whole expression; the _ER
  // forms drop it on both paths. BRZ_ERJ drops it only when it jumps, which leaves a nonzero
  // operand for the code that follows.
  switch (OP)
  {
  case ExpOp::BRZ_E:
    jump = kind == CK_NULL || v == 0;
    // The operand left behind is the result when the jump is taken, so a floating zero becomes an
    // int 0.
    if (jump && kind >= CK_FLOAT)
      top->kind = CK_INT;
    break;
  case ExpOp::BRNZ_E:
    jump = kind != CK_NULL && v != 0;
    if (jump)
    {
      // The operand left behind becomes the truth value 1: a double 2.5 turns into an int 1, while
      // a char 7 becomes 1 and stays a char.
      top->value = 1;
      if (kind >= CK_FLOAT)
        top->kind = CK_INT;
    }
    break;
  case ExpOp::BRNEG_E:
    // The sign is read at the width of the kind: a char with the low byte 0xFF is negative
    // whatever the rest of the 64-bit word holds.
    if (kind == CK_CHAR)
      jump = std::int8_t(std::uint8_t(v)) < 0;
    else if (kind == CK_SHORT)
      jump = std::int16_t(std::uint16_t(v)) < 0;
    else if (kind == CK_INT)
      jump = std::int32_t(std::uint32_t(v)) < 0;
    else if (kind == CK_FLOAT)
      jump = cellFloatBits(*top) < 0;
    else if (kind == CK_DOUBLE)
      jump = cellDoubleBits(*top) < 0;
    if (jump && kind >= CK_FLOAT)
      top->kind = CK_INT;
    break;
  case ExpOp::BRZ_ER:
    jump = kind == CK_NULL || v == 0;
    drop = true;
    break;
  case ExpOp::BRNZ_ER:
    jump = kind != CK_NULL && v != 0;
    drop = true;
    break;
  case ExpOp::BRZ_ERJ:
    jump = drop = kind == CK_NULL || v == 0;
    break;
  }
  if (drop)
    --c->m_OperandCount;
  // opJump takes the distance from this same instruction and ignores the cell pointers. It also
  // charges a backward branch to the budget, so a loop closed by a branch is counted like one
  // closed by a jump.
  if (jump)
    return opJump(nullptr, nullptr, c);
  return true;
}

SExpCell returnRecord(U64 value)
{
  SExpCell cell;
  cell.value = value;
  return cell;
}

bool call(SExpCell*, SExpCell*, SVMContext* c)
{
  const std::int32_t entry = low32(argOf(c));
  // The record keeps the index of the call itself, shifted by 3 to leave room for flags, which a
  // plain call leaves clear: a call at 12 pushes 96. Without a module there is no body length to
  // charge, so the call costs 1.
  if (!c->spendBudget(c->m_Module ? c->m_Module->callWeight(entry) : 1) ||
      !c->pushArgument(returnRecord(U64(I64(c->m_IP)) << 3)))
    return false;
  // One before the entry, because the interpreter steps on after the handler.
  c->m_IP = entry - 1;
  return true;
}

bool isArrayType(CCBaseType* type)
{
  CCTypedef* typedefType = asTypedef(type);
  return typedefType && typedefType->isArray();
}

// A value held by address outlives the callee's frame as a copy in the caller's local area, at
// its type's alignment.
bool keepReturnedValue(SVMContext* c, SExpCell& value)
{
  const U64 size = value.type ? value.type->getSize() : 0;
  const void* source = cellAddress<const void>(value);
  void* copy = c->allocLocal(size, value.type ? value.type->getAlignment() : 8);
  if (!copy)
    return false;
  // memmove, because the new block can overlap the callee's storage that it copies from.
  if (size)
    std::memmove(copy, source, size);
  value.value = addressValue(copy);
  return true;
}

bool ret(SExpCell*, SExpCell*, SVMContext* c)
{
  const bool returnsValue = argOf(c) != 0;
  if (returnsValue)
  {
    if (c->m_OperandCount == 0)
      return false;
    SExpCell& value = c->m_Operands[c->m_OperandCount - 1];
    if (cellValueKind(value) == CK_OBJECT && value.type)
      value.type->resolveAccess(c, value);
    // Tested after resolveAccess, which gets the cell first, and before keepReturnedValue, so no
    // local space is spent on an array that is refused.
    if (cellValueKind(value) == CK_OBJECT && isArrayType(value.type))
    {
      c->reportError(VME_CANNOT_RETURN_ARRAY);
      return false;
    }
    // Only an object is a value held by address; a reference to a function stays what it is.
    if (cellValueKind(value) == CK_OBJECT && (value.kind & CK_BYREF) && !keepReturnedValue(c, value))
      return false;
  }
  if (c->m_ArgTop + 1 >= SVMContext::ARG_CELLS)
    return false; // no return record
  // A return spends as a call does: a script can push its own record and loop through it.
  if (!c->spendBudget(1))
    return false;
  // Takes back what a call pushed: 96 gives an m_IP of 12, and execution goes on at 13. Flag 4
  // marks a call through a function pointer; without it the return is complete here.
  const std::int32_t record = low32(c->m_Args[++c->m_ArgTop].value);
  c->m_IP = record >> 3;
  if (!(record & 4))
    return true;
  // Nonzero low bits mean that the call through the pointer does not want the result, so a
  // returned value is dropped.
  if (record & 3)
  {
    if (returnsValue)
      --c->m_OperandCount;
    return true;
  }
  if (returnsValue)
    return true;
  // Zero low bits ask for a result that this return does not have. m_IP already names the call, so
  // taking over its position makes the message point at the caller and not at the callee.
  if (codeHas(c, c->m_IP))
    c->m_Pos = (*c->m_Code)[std::size_t(c->m_IP)].pos;
  c->reportError(VME_NO_RETURN_VALUE);
  return false;
}

// Builds the list for the message of a failed call, such as "int, float"; a cell without a type
// contributes the name of its kind.
std::string argumentTypes(SVMContext* c, SExpCell* args, int count)
{
  std::string text;
  for (int i = 0; i < count; ++i)
  {
    if (i)
      text += ", ";
    CCBaseType* type = getCellType(args[i]);
    text += type ? type->getName() : std::string(cellKindName(args[i]));
  }
  return text;
}

bool callReference(SExpCell* top, SExpCell*, SVMContext* c)
{
  // Bits 2 to 6 hold the argument count, so it is at most 31: an instruction argument of 13 means
  // 3 arguments and low bits of 1.
  const int count = int((argOf(c) >> 2) & 31);
  // The arguments are handed over as an array inside the stack itself, so the last of them must
  // still lie within it.
  if (I64(c->m_ArgTop) + count >= SVMContext::ARG_CELLS)
    return false;
  CExpReference* ref = referenceOf(*top);
  SExpCell* args = &c->m_Args[c->m_ArgTop + 1];
  if (ref && ref->call(args, count, top, c))
    return true;
  if (ref)
    c->reportError(VME_FAILED_CALL,
                   (ref->name().text + "(" + argumentTypes(c, args, count) + ")").c_str());
  return false;
}

bool callPointer(SExpCell* top, SExpCell*, SVMContext* c)
{
  // fetchCell replaces a pointer variable by the value it holds. That value is the index of the
  // function's first instruction, as addressOfReference stores it.
  if (!top->type || top->type->kind() != TK_FUNCPTR || !fetchCell(c, *top))
    return false;
  const U64 arg = argOf(c);
  const int count = int((arg >> 2) & 31);
  const std::int32_t entry = low32(top->value);
  --c->m_OperandCount;
  // Entry 0 is the module's top-level code and not a function, which leaves 0 free to mean a null
  // pointer.
  if (entry == 0)
  {
    c->reportError(VME_NULL_FUNCTION_POINTER);
    return false;
  }
  if (!codeHas(c, entry))
    return false;
  // A function's first instruction carries its signature: the parameter count above two low bits,
  // of which the lowest allows extra arguments. A header of 12 takes exactly 3 arguments, 13 takes
  // 3 or more, and neither takes 2.
  const U64 header = (*c->m_Code)[std::size_t(entry)].arg;
  const U64 declared = header >> 2;
  if (declared == U64(count) || (declared < U64(count) && (header & 1)))
  {
    // Flag 4 and the low bits tell ret whether the result is wanted. A call at 10 with low bits 0
    // pushes 84, from which ret gets back the index 10 and the demand for a value.
    const U64 record = (U64(I64(c->m_IP)) << 3) | 4 | (arg & 3);
    if (!c->spendBudget(c->m_Module ? c->m_Module->callWeight(entry) : 1) || !c->pushArgument(returnRecord(record)))
      return false;
    c->m_IP = entry - 1;
    c->m_OperandCount += std::int32_t(arg & 3);
    return true;
  }
  if (c->m_VM)
    c->m_VM->reportErrorNumbers(c, VME_ARGUMENT_COUNT, int(declared), count);
  return false;
}

bool addressOfReference(SExpCell* top, SExpCell*, SVMContext* c)
{
  CExpReference* ref = referenceOf(*top);
  // Only a local function has an entry to point at. The cell becomes an object of the function
  // pointer type, which is what callPointer tests for, with the entry as its value.
  if ((top->kind & CK_BYREF) && ref && ref->getKind() == RK_LOCAL_FUNC)
  {
    top->value = U64(I64(static_cast<CLocalFuncRef*>(ref)->m_Entry));
    top->kind = CK_OBJECT;
    top->type = functionPointerType();
    return true;
  }
  c->reportError(VME_ADDRESS_NEEDS_LVALUE, cellKindName(*top));
  return false;
}

bool addressOfObject(SExpCell* top, SExpCell*, SVMContext* c)
{
  // The address of an array becomes a pointer to its element type, as in pushArg. The value stays
  // unchanged, since a cell with CK_BYREF already contains the address; a cell without it has none
  // to give and is refused.
  CCBaseType* pointee = top->type;
  if (pointee && isArrayType(pointee) && pointee->base())
    pointee = pointee->base().get();
  CCBaseType* pointer = (top->kind & CK_BYREF) && pointee ? c->getPointerType(pointee) : nullptr;
  if (!pointer)
  {
    c->reportError(VME_ADDRESS_NEEDS_LVALUE, cellKindName(*top));
    return false;
  }
  top->type = pointer;
  top->kind = std::uint8_t(top->kind & ~CK_BYREF);
  return true;
}

bool createArray(SExpCell*, SExpCell*, SVMContext* c)
{
  // Taken by reference because the instruction is rewritten below. Bits 0 to 3 hold the number of
  // dimensions, bit 8 the const flag, bits 16 to 31 a type slot and the upper half the hash of the
  // element type.
  U64& arg = c->m_Instr->arg;
  const int dims = int(arg & 15);
  if (c->m_OperandCount < dims + 2)
    return false;
  // From the bottom the operands are the element, the name and the counts, with the first
  // dimension on top. For a[2][3] and 6 operands, base is 2, counts[0] is 2 from operand 5 and
  // counts[1] is 3 from operand 4.
  const std::int32_t base = c->m_OperandCount - dims - 2;
  SExpCell& element = c->m_Operands[base];
  const SExpCell& name = c->m_Operands[base + 1];
  CCBaseType* elementType = getCellType(element);
  const std::uint32_t hash = elementType ? elementType->getTypeHash() : 0;
  bool cached = false;
  const std::uint32_t slot = std::uint32_t(arg >> 16) & 0xFFFF;
  // Slot and hash left by an earlier run name a type in m_ArrayTypes. Slots count from 1, so 0
  // means none. The list belongs to the context and the slot to the code, so the entry's own hash
  // must match too; otherwise the type is built again.
  if (std::uint32_t(arg >> 32) == hash && slot != 0)
  {
    if (slot <= c->m_ArrayTypes.size() && std::uint32_t(c->m_ArrayTypes[slot - 1].typeHash) == hash)
    {
      element.type = c->m_ArrayTypes[slot - 1].type.get();
      cached = true;
    }
    else
      element.type = nullptr;
  }
  if (!cached)
  {
    std::int32_t counts[8] = {};
    // The field allows 15 dimensions but counts has room for 8, so a larger number is refused
    // before the loop writes to it.
    bool valid = cellValueKind(element) != CK_NULL && dims <= 8 && elementType;
    for (int i = 0; valid && i < dims; ++i)
    {
      counts[i] = cellToInt(c->m_Operands[c->m_OperandCount - 1 - i]);
      valid = counts[i] >= 0; // a negative count would declare a pointer
    }
    // Every level's size must fit in 31 bits: a wrapped size would pass the space checks, and
    // index * element size must not overflow.
    U64 size = valid ? elementType->getSize() : 0;
    // Goes from the innermost dimension outwards. With 4-byte elements [1000][1000] passes as 4000
    // and then 4000000, while [65536][65536] reaches 262144, more than 2147483647 / 65536 = 32767,
    // and is refused. The test for 0 keeps the division defined.
    for (int i = dims - 1; valid && i >= 0; --i)
    {
      valid = size <= U64(INT32_MAX) && (counts[i] == 0 || size <= U64(INT32_MAX) / U64(counts[i]));
      size *= U64(counts[i]);
    }
    if (!valid)
    {
      if (cellValueKind(name) == CK_REF)
        c->reportError(VME_CANNOT_CREATE_ARRAY, nameOf(name));
      return false;
    }
    std::int32_t newSlot = 0;
    CCBaseType* elementVariant = c->getConstVariant(elementType, (arg >> 8) & 1);
    element.type = c->getArrayType(elementVariant, counts, dims, std::int32_t(hash), newSlot);
    if (!element.type)
    {
      if (cellValueKind(name) == CK_REF)
        c->reportError(VME_CANNOT_CREATE_ARRAY, nameOf(name));
      return false;
    }
    // Leaves slot and hash in the instruction for its next run; the low 16 bits keep the
    // dimensions and the const flag.
    arg = (arg & 0xFFFF) | (U64(std::uint32_t(newSlot) & 0xFFFF) << 16) | (U64(hash) << 32);
  }
  // A zero address with CK_BYREF describes a type that has no storage yet, which is what
  // declareVariable is given.
  element.value = 0;
  element.kind = CK_OBJECT | CK_BYREF;
  if (cellValueKind(name) != CK_REF)
    return false;
  // Copied because the operand cells are given up before declareVariable runs.
  const SExpCell describing = element;
  c->m_OperandCount = base;
  return c->declareVariable(referenceOf(name), describing, 0) != nullptr;
}

// The text a name operand points to; null unless the cell is a char pointer (an int word is no
// address to read a name from).
const char* nameText(const SExpCell& cell)
{
  CCTypedef* pointer = cellValueKind(cell) == CK_OBJECT && !(cell.kind & CK_BYREF) ? asTypedef(cell.type) : nullptr;
  if (!pointer || !pointer->isPointer() || !pointer->base() || pointer->base()->getSize() != 1)
    return nullptr;
  return cellAddress<const char>(cell);
}

// Struct definitions run as code: structBegin opens one by name, structMember adds to the
// instance's current struct, and structEnd gives it storage and a record. Outside that order there
// is no current struct, and the other two fail.
bool structBegin(SExpCell*, SExpCell*, SVMContext* c)
{
  if (c->m_OperandCount == 0 || !c->m_Instance)
    return false;
  const char* name = nameText(c->m_Operands[--c->m_OperandCount]);
  if (!name)
    return false;
  if (c->m_Instance->declareStruct(name))
    return true;
  c->reportError(VME_STRUCT_REDEFINITION, name);
  return false;
}

bool structMember(SExpCell*, SExpCell*, SVMContext* c)
{
  if (c->m_OperandCount == 0 || !c->m_Instance || !c->m_Instance->currentStruct())
    return false;
  const char* name = nameText(c->m_Operands[--c->m_OperandCount]);
  const I64 slot = I64(c->m_ArgTop) + low32(argOf(c));
  if (!name || slot < 0 || slot >= SVMContext::ARG_CELLS)
    return false;
  // The member's type comes from a cell on the argument stack, addressed as in loadStack; the
  // cell's value is not used.
  CCBaseType* type = getCellType(c->m_Args[slot]);
  // The struct takes a shared pointer to the type, so a type that no shared_ptr owns cannot become
  // a member.
  PCBaseType owned = type ? type->weak_from_this().lock() : nullptr;
  if (owned && c->m_Instance->currentStruct()->addField(std::move(owned), makeHashedName(name)))
    return true;
  c->reportError(VME_CANNOT_ADD_MEMBER, name);
  return false;
}

bool structEnd(SExpCell*, SExpCell*, SVMContext* c)
{
  CCStruct* type = c->m_Instance ? c->m_Instance->currentStruct() : nullptr;
  if (!type)
    return false;
  SExpCell describing;
  describing.kind = CK_OBJECT | CK_BYREF;
  describing.type = type;
  SExpCell* cell = c->m_Instance->allocStruct(describing, false, c);
  const std::string& name = type->getName();
  // The record is filed under the low 32 bits of the name's hash. It is added even when
  // allocStruct gave no cell, which is one reason why loadInstance tests the cell.
  c->m_Instance->addInstanceRecord(std::uint32_t(fnv1a64(name.data(), name.size())), cell);
  return cell != nullptr;
}

std::string memberName(const SExpCell& top)
{
  return cellValueKind(top) == CK_REF ? nameOf(top) : cellKindName(top);
}

// The member is found by the name's stored hash; texts are made only for a message.
bool findMember(SVMContext* c, SExpCell& top, SExpCell& object, std::uint8_t error)
{
  // Kept for the message, because the lookup works on the object cell itself and may have changed
  // it.
  const SExpCell before = object;
  if (cellValueKind(top) == CK_REF && object.type &&
      object.type->findMember(c, object, referenceOf(top)->name()))
    return true;
  c->reportError(error, cellKindName(before), memberName(top).c_str());
  return false;
}

bool memberAccess(SExpCell* top, SExpCell* second, SVMContext* c)
{
  if (cellValueKind(*second) != CK_OBJECT)
  {
    c->reportError(VME_CANNOT_ACCESS_MEMBER, memberName(*top).c_str());
    return false;
  }
  return findMember(c, *top, *second, VME_MEMBER_NEEDS_STRUCT);
}

bool pointerAccess(SExpCell* top, SExpCell* second, SVMContext* c)
{
  CCTypedef* pointer = asTypedef(second->type);
  if (pointer && fetchCell(c, *second))
  {
    // Tested after the fetch, so it sees the pointer's value and not the address of the variable
    // that holds it.
    if (second->value == 0)
    {
      c->reportError(VME_NULL_POINTER, cellKindName(*second));
      return false;
    }
    // With CK_BYREF and the pointee's type the cell now stands for the object itself, so p->x goes
    // on exactly like (*p).x.
    second->kind |= CK_BYREF;
    second->type = pointer->base().get();
    return findMember(c, *top, *second, VME_PTR_MEMBER_NEEDS_STRUCT);
  }
  if (second->value == 0)
    c->reportError(VME_NULL_POINTER, cellKindName(*second));
  else
    c->reportError(VME_PTR_MEMBER_NEEDS_STRUCT, cellKindName(*second), memberName(*top).c_str());
  return false;
}

// The pointer a pointer-typed cell holds (read from its variable when it is one).
U64 pointerValue(const SExpCell& cell)
{
  U64 value = cell.value;
  if ((cell.kind & CK_BYREF) && value != 0)
    std::memcpy(&value, cellAddress<const void>(cell), sizeof(value));
  return value;
}

bool arrayResolve(SExpCell* top, SExpCell* second, SVMContext* c)
{
  const SExpCell before = *second;
  if (cellValueKind(*second) != CK_OBJECT || !second->type)
  {
    c->reportError(VME_CANNOT_RESOLVE_ARRAY, cellKindName(before));
    return false;
  }
  const std::int32_t index = cellToInt(*top);
  // An array level with a known count refuses indexes outside it; raw pointers do not know.
  CCTypedef* array = asTypedef(second->type);
  // With a count of 5, indexes 0 to 4 pass.
  if (array && array->isArray() && (index < 0 || index >= array->count()))
  {
    if (c->m_VM)
      c->m_VM->reportErrorNumbers(c, VME_INDEX_OUT_OF_BOUNDS, index, array->count());
    return false;
  }
  // pointerValue looks at the pointer without changing the cell, which getElement is still to
  // receive in its original form.
  if (array && array->isPointer() && pointerValue(*second) == 0)
  {
    c->reportError(VME_NULL_POINTER, cellKindName(before));
    return false;
  }
  // Called while the cell is still described as the array or pointer; only afterwards does it take
  // the element's type.
  CCBaseType* element = second->type->getElement(*second, index);
  second->kind |= CK_BYREF;
  second->type = element;
  if (element)
    return true;
  c->reportError(VME_CANNOT_RESOLVE_ARRAY, cellKindName(before));
  return false;
}

bool dereference(SExpCell* top, SExpCell*, SVMContext* c)
{
  CCTypedef* pointer = asTypedef(top->type);
  if (pointer && fetchCell(c, *top) && top->value != 0)
  {
    // The fetched pointer value becomes the address of an object, so the cell can be read or
    // assigned to like a variable.
    top->kind |= CK_BYREF;
    top->type = pointer->base().get();
    return true;
  }
  if (top->value == 0)
    c->reportError(VME_NULL_POINTER, cellKindName(*top));
  else
    c->reportError(VME_CANNOT_DEREFERENCE, cellKindName(*top));
  return false;
}

// The assignment's value is the target's new value unless the drop count discards it.
bool finishAssign(SExpCell* target, SExpCell* value, SVMContext* c)
{
  if (dropCount(argOf(c)) >= 2)
    return true;
  *value = *target;
  // The copy still refers to the target's storage; fetching it makes a scalar result independent
  // of the target.
  fetchCell(c, *value);
  return true;
}

bool assignDeclared(SExpCell* top, SExpCell* second, SVMContext* c)
{
  if (!(top->kind & CK_BYREF))
  {
    c->reportError(VME_NOT_LVALUE);
    return false;
  }
  // The variable is declared from the value's cell, and the value is then stored through the
  // variable's own type. The result is therefore what the variable holds, not what was passed in.
  SExpCell* variable = c->declareVariable(referenceOf(*top), *second, argOf(c));
  if (!variable)
    return false;
  if (!variable->type || !variable->type->assignFromCell(c, *variable, *second))
  {
    const std::string valueText = cellKindName(*second);
    c->reportError(VME_CANNOT_ASSIGN, valueText.c_str(), cellKindName(*variable));
    return false;
  }
  *top = *variable;
  return finishAssign(top, second, c);
}

bool assignObject(SExpCell* top, SExpCell* second, SVMContext* c)
{
  if (!(top->kind & CK_BYREF))
  {
    c->reportError(VME_NOT_LVALUE);
    return false;
  }
  // Bit 9 (an argument of 512) marks an initialisation, which may write to a const target through
  // its type. A variable declared just below counts as one too.
  bool initialise = (argOf(c) >> 9) & 1;
  if (cellValueKind(*top) == CK_REF)
  {
    SExpCell* variable = c->declareVariable(referenceOf(*top), *second, argOf(c));
    if (!variable)
      return false;
    *top = *variable;
    initialise = true;
  }
  bool done = false;
  if (cellValueKind(*top) == CK_OBJECT && top->type && (initialise || !top->type->isConst()))
    done = top->type->assignFromCell(c, *top, *second);
  // The type's own assignment comes first; dispatchOperator gets its turn when that refuses or
  // when const kept it from being tried.
  if (!done && !c->dispatchOperator(ExpOp::ASSIGN, top, second))
  {
    const std::string valueText = cellKindName(*second);
    c->reportError(VME_CANNOT_ASSIGN, valueText.c_str(), cellKindName(*top));
    return false;
  }
  return finishAssign(top, second, c);
}

bool copy(SExpCell* top, SExpCell* second, SVMContext* c)
{
  if (!(top->kind & CK_BYREF))
  {
    c->reportError(VME_NOT_LVALUE);
    return false;
  }
  if (cellValueKind(*top) != CK_OBJECT || !top->type)
    return false;
  bool done = top->type->assignFromCell(c, *top, *second);
  CCTypedef* array = asTypedef(top->type);
  // The source must be an object in memory at least as large; anything else would be read
  // outside its bounds.
  if (!done && array && array->isArray() && array->count() > 0 && cellValueKind(*second) == CK_OBJECT &&
      (second->kind & CK_BYREF) && second->type && second->value != 0 &&
      second->type->getSize() >= array->getSize())
  {
    // Only the target's size is copied: with 4-byte elements, an array of 4 takes the first 16
    // bytes of an array of 6. memmove lets the two overlap.
    std::memmove(cellAddress<std::uint8_t>(*top), cellAddress<std::uint8_t>(*second),
                 array->getSize());
    done = true;
  }
  if (!done && !c->dispatchOperator(ExpOp::ASSIGN, top, second))
  {
    const std::string valueText = cellKindName(*second);
    c->reportError(VME_CANNOT_ASSIGN, valueText.c_str(), cellKindName(*top));
    return false;
  }
  return finishAssign(top, second, c);
}

template <int OP>
bool compoundAssign(SExpCell* top, SExpCell* second, SVMContext* c)
{
  const int arithmetic = OP == ExpOp::ASSIGN_ADD ? ExpOp::ADD : ExpOp::SUB;
  // The target's type pointer counts only for an object: scalar cells keep a stale one.
  if (!(second->kind & CK_BYREF) && cellValueKind(*top) == CK_OBJECT && top->type && !top->type->isConst() &&
      (top->kind & CK_BYREF))
  {
    // Works on a copy of the target cell, so the variable itself is not written until
    // assignFromCell below.
    SExpCell current = *top;
    fetchCell(c, current);
    // Both sides are brought to one kind, which then selects the arithmetic handler from the
    // table.
    const std::uint8_t kind = convertToCommonKind(current, *second);
    ExpHandler handler = g_expExecHandlers[arithmetic][kind & CK_VALUE_MASK];
    bool computed = false;
    if (handler && OP == ExpOp::ASSIGN_ADD)
      computed = handler(&current, second, c);
    else if (handler)
    {
      // A handler takes the right side first and leaves its result in the second cell. A sum
      // therefore lands in second directly, while a subtraction needs the target's value in that
      // place: 10 -= 3 is called with 3 and 10, leaves 7 in current, and the 7 is copied over.
      computed = handler(second, &current, c);
      *second = current;
    }
    if (computed && top->type->assignFromCell(c, *top, *second))
    {
      if (dropCount(argOf(c)) < 2)
        fetchCell(c, *top);
      return true;
    }
  }
  // Reached for targets the block above does not take, such as const ones, and also after a
  // computation or store that failed.
  return c->dispatchOperator(OP, top, second);
}

using SStep = SExpHandlerStep;
constexpr int EXEC = SStep::EHT_EXEC;

// Repeats one handler for the seven operand kinds listed. BRNEG_E is written out in the table
// instead, because it has no entry for CK_OBJECT.
#define KALVEX_SCALARS_AND_OBJECT(op, handler)                                                     \
  {EXEC, op, CK_NULL, handler}, {EXEC, op, CK_CHAR, handler}, {EXEC, op, CK_SHORT, handler},       \
    {EXEC, op, CK_INT, handler}, {EXEC, op, CK_FLOAT, handler}, {EXEC, op, CK_DOUBLE, handler},    \
    {EXEC, op, CK_OBJECT, handler}

// One start-up step per table entry.
const SStep s_steps[] = {
  {EXEC, ExpOp::NONE, 0, opNone},
  {EXEC, ExpOp::JUMP, 0, opJump},
  {EXEC, ExpOp::SP_STORE, 0, spStore<0>},
  {EXEC, ExpOp::SP_STORE_LEVEL, 0, spStoreLevel},
  {EXEC, ExpOp::SP_RESTORE, 0, spRestore},
  {EXEC, ExpOp::SPEP_RESTORE_STORE, 0, spepRestoreStore},
  {EXEC, ExpOp::LDI_C, 0, ldiC},
  {EXEC, ExpOp::LDI_B, 0, ldiB},
  {EXEC, ExpOp::LDI_I, 0, ldiI},
  {EXEC, ExpOp::LDI_DW, 0, ldiDw},
  {EXEC, ExpOp::LDI_F, 0, ldiF},
  {EXEC, ExpOp::LDI_D, 0, ldiD},
  {EXEC, ExpOp::LDS, 0, loadStack},
  {EXEC, ExpOp::LD_INST, 0, loadInstance},
  {EXEC, ExpOp::CALL, 0, call},
  {EXEC, ExpOp::RET, 0, ret},
  {EXEC, ExpOp::CREATE_ARRAY, 0, createArray},
  {EXEC, ExpOp::LD_STACK, 0, loadStack},
  {EXEC, ExpOp::ADD_SP, 0, addSp},
  {EXEC, ExpOp::REDUCE_EP, 0, reduceEp},
  {EXEC, ExpOp::DATA, 0, opFail},
  {EXEC, ExpOp::COPY_DATA, 0, copyData},
  {EXEC, ExpOp::STRUCT_BEGIN, 0, structBegin},
  {EXEC, ExpOp::STRUCT_MEM, 0, structMember},
  {EXEC, ExpOp::STRUCT_END, 0, structEnd},
  {EXEC, ExpOp::REFERENCE, 0, reference},

  {EXEC, ExpOp::PUSH_ARG, CK_NULL, pushArg},
  {EXEC, ExpOp::PUSH_ARG, CK_CHAR, pushArg},
  {EXEC, ExpOp::PUSH_ARG, CK_SHORT, pushArg},
  {EXEC, ExpOp::PUSH_ARG, CK_INT, pushArg},
  {EXEC, ExpOp::PUSH_ARG, CK_FLOAT, pushArg},
  {EXEC, ExpOp::PUSH_ARG, CK_DOUBLE, pushArg},
  {EXEC, ExpOp::PUSH_ARG, CK_OBJECT, pushArg},
  KALVEX_SCALARS_AND_OBJECT(ExpOp::BRZ_E, branch<ExpOp::BRZ_E>),
  KALVEX_SCALARS_AND_OBJECT(ExpOp::BRNZ_E, branch<ExpOp::BRNZ_E>),
  KALVEX_SCALARS_AND_OBJECT(ExpOp::BRZ_ER, branch<ExpOp::BRZ_ER>),
  KALVEX_SCALARS_AND_OBJECT(ExpOp::BRNZ_ER, branch<ExpOp::BRNZ_ER>),
  KALVEX_SCALARS_AND_OBJECT(ExpOp::BRZ_ERJ, branch<ExpOp::BRZ_ERJ>),
  {EXEC, ExpOp::BRNEG_E, CK_NULL, branch<ExpOp::BRNEG_E>},
  {EXEC, ExpOp::BRNEG_E, CK_CHAR, branch<ExpOp::BRNEG_E>},
  {EXEC, ExpOp::BRNEG_E, CK_SHORT, branch<ExpOp::BRNEG_E>},
  {EXEC, ExpOp::BRNEG_E, CK_INT, branch<ExpOp::BRNEG_E>},
  {EXEC, ExpOp::BRNEG_E, CK_FLOAT, branch<ExpOp::BRNEG_E>},
  {EXEC, ExpOp::BRNEG_E, CK_DOUBLE, branch<ExpOp::BRNEG_E>},

  {EXEC, ExpOp::COPY, CK_OBJECT, copy},
  {EXEC, ExpOp::FUNC_CALL, CK_REF, callReference},
  {EXEC, ExpOp::FUNC_CALL, CK_OBJECT, callPointer},
  {EXEC, ExpOp::ARRAYRESOLVE, CK_OBJECT, arrayResolve},
  {EXEC, ExpOp::MEMBER_ACCESS, CK_OBJECT, memberAccess},
  {EXEC, ExpOp::PTR_ACCESS, CK_OBJECT, pointerAccess},
  {EXEC, ExpOp::DEREF, CK_OBJECT, dereference},
  {EXEC, ExpOp::ADDRESS, CK_REF, addressOfReference},
  {EXEC, ExpOp::ADDRESS, CK_OBJECT, addressOfObject},
  {EXEC, ExpOp::ASSIGN, CK_REF, assignDeclared},
  {EXEC, ExpOp::ASSIGN, CK_OBJECT, assignObject},
  {EXEC, ExpOp::ASSIGN_ADD, CK_OBJECT, compoundAssign<ExpOp::ASSIGN_ADD>},
  {EXEC, ExpOp::ASSIGN_SUB, CK_OBJECT, compoundAssign<ExpOp::ASSIGN_SUB>},
};
#undef KALVEX_SCALARS_AND_OBJECT
} // namespace

// constinit sets these pointers at compile time, so they can be used during the start-up of other
// files, whatever the order of initialisation.
constinit const ExpHandler g_expBuiltinAssignAdd = compoundAssign<ExpOp::ASSIGN_ADD>;
constinit const ExpHandler g_expBuiltinAssignSub = compoundAssign<ExpOp::ASSIGN_SUB>;

// The entries are matched to the members of SExpBuiltinHandlers by position. The handlers share
// one signature, so two swapped entries would still compile and run the wrong operation. They are
// the same functions as in s_steps, so a change to one acts on both paths.
constinit const SExpBuiltinHandlers g_expBuiltinMachineOps = {
  loadStack,
  ldiI,
  opJump,
  branch<ExpOp::BRZ_ER>,
  pushArg,
  call,
  ret,
  spStore<0>,
  spStoreLevel,
  spRestore,
  addSp,
  assignObject,
  arrayResolve,
  loadInstance,
  reference,
  assignDeclared,
  ldiD,
  branch<ExpOp::BRZ_E>,
  branch<ExpOp::BRNZ_E>,
  branch<ExpOp::BRNEG_E>,
  branch<ExpOp::BRZ_ERJ>,
  reduceEp,
  memberAccess,
};

// Creates the type on the first call and returns the same object from then on. The static pointer
// owns it, so callers must not delete it, and cells may hold the raw pointer.
CCBaseType* functionPointerType()
{
  static const std::shared_ptr<CCBaseType> s_type = std::make_shared<CCfuncptr>();
  return s_type.get();
}
