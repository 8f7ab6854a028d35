/*
 * Holds the working state of a script run: operand and argument stacks, local storage, an
 * instruction budget and caches of derived types. Operands grow upwards, while arguments and
 * object pointers grow downwards from the end of their arrays, with the top index naming the next
 * free slot. Declaring a local variable ties these together, taking a const variant of the type,
 * room in the local area and an argument cell that refers to it. Derived types are handed out as
 * raw pointers that stay valid because the context's caches own them.
 */
#include "script/runtime/VMContext.h"

#include "script/runtime/ExpReference.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/ExeInst.h"
#include "script/runtime/ExpOpcode.h"
#include "script/runtime/ExpVM.h"
#include "script/runtime/Typedef.h"

#include <cstring>

SVMContext::SVMContext(CExpVM* vm)
  : m_VM(vm)
{
}

void* SVMContext::nextArgument()
{
  // The stack is empty when the top index is the last slot. A push at 1023 leaves the top at 1022,
  // and this call moves it back to 1023 and returns that entry.
  if (m_ArgPtrTop >= ARG_CELLS - 1)
    return nullptr;
  ++m_ArgPtrTop;
  return m_ArgPtrs[m_ArgPtrTop];
}

void SVMContext::pushObjectPointer(void* pointer)
{
  if (m_ArgPtrTop < 0)
    return;
  m_ArgPtrs[m_ArgPtrTop] = pointer;
  --m_ArgPtrTop;
}

CCBaseType* SVMContext::getPointerType(CCBaseType* pointee)
{
  // Every array passed to a call asks again for the same pointer type.
  if (pointee == m_LastPointee)
    return m_LastPointer;
  // The qualified hash keeps pointers to const and non-const pointees apart.
  const std::uint32_t key = pointee->getQualifiedTypeHash();
  auto found = m_PointerTypes.find(key);
  CCBaseType* pointer = nullptr;
  if (found != m_PointerTypes.end())
    pointer = found->second.get();
  else
  {
    // The new pointer type must share ownership of its element, so a pointee that no shared_ptr
    // owns gives null.
    PCBaseType owned = pointee->weak_from_this().lock();
    if (!owned)
      return nullptr;
    auto type = std::make_shared<CCTypedef>(std::move(owned), -1, false);
    m_PointerTypes.emplace(key, type);
    pointer = type.get();
  }
  // Only a type made over this very pointee is remembered by its address: the map keeps that
  // pointee alive, so no other type can take the address while the entry stands.
  if (pointer->base().get() == pointee)
  {
    m_LastPointee = pointee;
    m_LastPointer = pointer;
  }
  return pointer;
}

CCBaseType* SVMContext::getConstVariant(CCBaseType* type, bool isConst)
{
  if (type->isConst() == isConst)
    return type;
  // The key is the hash of the type passed in, not of the variant, so a hit needs no clone.
  const std::uint32_t key = type->getQualifiedTypeHash();
  auto found = m_ConstVariants.find(key);
  if (found != m_ConstVariants.end())
    return found->second.get();
  auto variant = type->clone();
  variant->setConst(isConst);
  m_ConstVariants.emplace(key, variant);
  return variant.get();
}

CCBaseType* SVMContext::getArrayType(CCBaseType* element, const std::int32_t* dims, std::int32_t dimCount,
                                     std::int32_t typeHash, std::int32_t& slot)
{
  std::vector<std::uint8_t> bytes(std::size_t(dimCount) * 4);
  // Each dimension is written low byte first, so the hash does not depend on the byte order of the
  // host.
  for (std::int32_t i = 0; i < dimCount; ++i)
    for (int b = 0; b < 4; ++b)
      bytes[std::size_t(i) * 4 + std::size_t(b)] = std::uint8_t(std::uint32_t(dims[i]) >> (8 * b));
  const auto dimsHash = std::int32_t(std::uint32_t(fnv1a64(bytes.data(), bytes.size())));
  const auto elementHash = std::int32_t(element->getQualifiedTypeHash());
  for (std::size_t i = 0; i < m_ArrayTypes.size(); ++i)
  {
    // typeHash is stored with the entry but takes no part in the match.
    if (m_ArrayTypes[i].elementHash == elementHash && m_ArrayTypes[i].dimsHash == dimsHash)
    {
      slot = std::int32_t(i + 1);
      return m_ArrayTypes[i].type.get();
    }
  }
  PCBaseType owned = element->weak_from_this().lock();
  if (dimCount < 1 || !owned)
    return nullptr;
  // The innermost array is built first and the others wrap it: dims {2, 3} over int makes int[3],
  // then an array of 2 of those.
  PCBaseType type = std::make_shared<CCTypedef>(std::move(owned), dims[dimCount - 1], false);
  for (std::int32_t i = dimCount - 2; i >= 0; --i)
    type = std::make_shared<CCTypedef>(type, dims[i], false);
  m_ArrayTypes.push_back({typeHash, dimsHash, elementHash, type});
  // The slot is the index plus one, so the first entry gives 1. On the null return above, slot is
  // left unchanged.
  slot = std::int32_t(m_ArrayTypes.size());
  return type.get();
}

void SVMContext::reportError(std::uint8_t code, const char* first, const char* second)
{
  if (m_VM)
    m_VM->reportError(this, code, first, second);
}

void* SVMContext::allocLocal(std::uint64_t size, std::uint64_t alignment)
{
  const std::uint64_t align = alignment > 16 ? 16 : (alignment < 8 ? 8 : alignment);
  // Rounds up to the alignment: with the top at 20 and alignment 4, align becomes 8, start is 24,
  // and 4 bytes move the top to 28.
  const std::uint64_t start = (std::uint64_t(m_LocalTop) + align - 1) & ~(align - 1);
  // Testing size by itself first keeps start + size from wrapping on a huge value. A request that
  // would fill the area to its last byte is refused too.
  if (size >= std::uint64_t(LOCAL_BYTES) || start + size >= std::uint64_t(LOCAL_BYTES))
  {
    reportError(VME_STACK_OVERFLOW);
    return nullptr;
  }
  m_LocalTop = std::int32_t(start + size);
  return m_Local + start;
}

bool SVMContext::spendBudget(std::int64_t units)
{
  m_BudgetLeft -= units;
  // Spending exactly what is left still succeeds: 5 units from 5 leave 0, and the next unit fails.
  // The balance then stays negative, so further spending keeps failing.
  if (m_BudgetLeft >= 0)
    return true;
  reportError(VME_TEXT, "instruction budget exceeded");
  return false;
}

bool SVMContext::pushOperand(const SExpCell& cell)
{
  if (m_OperandCount >= OPERAND_CELLS)
  {
    reportError(VME_STACK_OVERFLOW);
    return false;
  }
  m_Operands[m_OperandCount++] = cell;
  return true;
}

bool SVMContext::pushArgument(const SExpCell& cell)
{
  if (m_ArgTop < 0)
  {
    reportError(VME_STACK_OVERFLOW);
    return false;
  }
  m_Args[m_ArgTop--] = cell;
  return true;
}

std::int32_t SVMContext::storeCells(std::int32_t position, const SExpCell* cells, std::int32_t n)
{
  if (n < 0 || m_ArgTop + 1 < n)
  {
    reportError(VME_STACK_OVERFLOW);
    return -1;
  }
  m_ArgTop -= n;
  const std::int32_t lo = m_ArgTop + 1;
  const std::int32_t hi = position - n;
  // Moves the cells below position down by n, in ascending order so that no cell is overwritten
  // before it is copied. With the top at 1019, position 1022 and n = 1, cells 1020 and 1021 move
  // to 1019 and 1020, and the new cell lands in 1021.
  for (std::int32_t i = lo; i < hi && i + n < ARG_CELLS; ++i)
    m_Args[i] = m_Args[i + n];
  const std::int32_t first = lo > hi ? lo : hi;
  for (std::int32_t i = 0; i < n && first + i < ARG_CELLS; ++i)
    m_Args[first + i] = cells[i];
  return n;
}

SExpCell* SVMContext::declareVariable(CExpReference* reference, const SExpCell& describing, std::uint64_t flags)
{
  const char* name = reference->name().text.c_str();
  const std::int32_t kind = reference->getKind();
  if (kind == RK_STATIC)
  {
    // Statics live in the instance, not in this context's local area, so without an instance the
    // declaration fails.
    SExpCell* cell = m_Instance ? m_Instance->allocRecordedStruct(reference->name(), describing, flags, this) : nullptr;
    if (!cell)
      return nullptr;
    if (cell->value == 0)
    {
      reportError(VME_CANNOT_CREATE_IDENTIFIER, name);
      return nullptr;
    }
    return cell;
  }
  if (kind != RK_LOCAL)
  {
    reportError(VME_CANNOT_CREATE_IDENTIFIER, name);
    return nullptr;
  }
  if (CCBaseType* type = getCellType(describing))
  {
    type = getConstVariant(type, (flags & 0x100) != 0);
    const std::uint64_t size = type->getSize();
    void* storage = nullptr;
    // The argument slot is checked before the local area is touched, so a full stack uses up no
    // local bytes.
    if (m_ArgTop < 0)
      reportError(VME_STACK_OVERFLOW);
    else
      storage = allocLocal(size, type->getAlignment());
    if (storage)
    {
      SExpCell* cell = &m_Args[m_ArgTop--];
      cell->value = addressValue(storage);
      // The cell holds the address of the storage, not the value itself, hence CK_BYREF.
      cell->kind = CK_OBJECT | CK_BYREF;
      cell->type = type;
      // Locals must not show what an earlier run or another object left in the area.
      std::memset(storage, 0, std::size_t(size));
      // For a null description the storage starts out holding the address of its own cell. This
      // must follow the memset, which would erase it.
      if (cellValueKind(describing) == CK_NULL && size >= sizeof(SExpCell*))
      {
        const std::uint64_t self = addressValue(cell);
        std::memcpy(storage, &self, sizeof(self));
      }
      return cell;
    }
  }
  if (cellValueKind(describing) == CK_REF)
  {
    auto* target = cellAddress<CExpReference>(describing);
    reportError(VME_IDENTIFIER_NOT_FOUND, target ? target->name().text.c_str() : "");
  }
  else
  {
    reportError(VME_CANNOT_CREATE_IDENTIFIER, name);
    reportError(VME_STACK_OVERFLOW);
  }
  return nullptr;
}

bool SVMContext::dispatchOperator(std::int32_t opcode, SExpCell* top, SExpCell* second)
{
  if (!m_OpHandlers || !m_OpKeys || !m_Registry || !m_Instr || opcode < 0 || opcode >= OPERATOR_ROWS)
    return false;
  CCBaseType* topType = getCellType(*top);
  CCBaseType* secondType = second ? getCellType(*second) : nullptr;
  const std::uint64_t key =
    CBuiltinRegistry::operatorKey(topType ? topType->getTypeHash() : 0, secondType ? secondType->getTypeHash() : 0);
  // Bits 2 to 5 of the instruction's argument cache the handler slot plus one, with 0 meaning
  // nothing cached: slot 4 is stored as 5, or 0x14 in place.
  const auto cached = std::int32_t((m_Instr->arg >> 2) & 0xF);
  const std::int32_t row = opcode * OPERATOR_SLOTS;
  // The key is compared again because the same instruction may meet other operand types on a later
  // pass.
  if (cached != 0 && m_OpKeys[row + cached - 1] == key && m_OpHandlers[row + cached - 1])
    return m_OpHandlers[row + cached - 1](top, second, this);
  const std::int32_t slot = m_Registry->findOperator(opcode, key);
  if (slot < 0 || !m_OpHandlers[row + slot])
    return false;
  m_Instr->arg = (m_Instr->arg & ~std::uint64_t(0x3C)) | (std::uint64_t(slot + 1) << 2);
  return m_OpHandlers[row + slot](top, second, this);
}
