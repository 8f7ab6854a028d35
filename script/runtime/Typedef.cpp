/*
 * Models pointers and fixed-size arrays as wrappers around an element type, so a chain of wrappers
 * describes a nested type such as an array of pointers. Size, alignment, name and comparison walk
 * the chain from the outermost level inwards, while the hashes are built recursively through the
 * element. The cell operations load a pointer's value from memory when the cell is by reference,
 * but take an array's value as the address of its storage.
 */
#include "script/runtime/Typedef.h"

#include "script/runtime/ExpCell.h"

#include <cstring>

namespace
{
std::uint64_t loadPointer(std::uint64_t address)
{
  std::uint64_t v;
  // memcpy reads the bytes without needing the address to be aligned; the caller must rule out a
  // null address.
  std::memcpy(&v, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), sizeof(v));
  return v;
}

void storePointer(std::uint64_t address, std::uint64_t v)
{
  std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), &v, sizeof(v));
}

std::uint32_t typedefHash(std::uint32_t elementHash, std::int32_t count)
{
  // The count replaces the low four bits: element hash 0x12345678 with count 3 gives 0x12345673,
  // and a pointer's -1 gives 0x1234567F.
  const std::uint32_t v = (elementHash & ~0xFu) | (std::uint32_t(count) & 0xFu);
  return fnv1a32of(v);
}
} // namespace

CCTypedef::CCTypedef(std::shared_ptr<CCBaseType> element, std::int32_t count, bool isConst)
  : CCBaseType(TK_TYPEDEF, std::move(element), "", isConst)
  , m_bArray(count >= 0)
  , m_iCount(count)
{
}

std::uint64_t CCTypedef::getSize()
{
  if (m_iCachedSize)
    return m_iCachedSize;
  std::uint64_t size = 1;
  CCBaseType* level = this;
  while (CCTypedef* derived = asTypedef(level))
  {
    if (derived->isPointer())
    {
      // A pointer takes 8 bytes whatever it points to, so the walk ends here: an array of 3
      // pointers gives 3 * 8 = 24.
      size *= 8;
      level = nullptr;
      break;
    }
    size *= std::uint64_t(derived->m_iCount);
    level = derived->m_pBase.get();
  }
  if (level)
    size *= level->getSize();
  m_iCachedSize = size;
  return size;
}

std::uint64_t CCTypedef::getAlignment()
{
  CCBaseType* level = this;
  while (CCTypedef* derived = asTypedef(level))
  {
    if (derived->isPointer())
      return 8;
    level = derived->m_pBase.get();
  }
  return level ? level->getAlignment() : 1;
}

CCBaseType* CCTypedef::getElement(SExpCell& cell, std::int32_t index)
{
  if (!m_pBase)
    return nullptr;
  if (m_bArray)
  {
    if (cell.value == 0)
      return nullptr;
  }
  else if (cell.kind & CK_BYREF)
  {
    cell.value = loadPointer(cell.value);
  }
  if (!m_bArray && cell.value == 0)
    return nullptr; // no element behind a null pointer
  // Signed arithmetic lets an index go backwards: -2 over a 4-byte element subtracts 8. The cell's
  // kind and type stay as they were; only the value moves.
  cell.value += std::uint64_t(std::int64_t(index) * std::int64_t(m_pBase->getSize()));
  return m_pBase.get();
}

bool CCTypedef::resolveAccess(SVMContext*, SExpCell& cell)
{
  if (!m_bArray && (cell.kind & CK_BYREF))
  {
    cell.value = loadPointer(cell.value);
    // With the flag cleared, a second call does not dereference the loaded value again.
    cell.kind = std::uint8_t(cell.kind & ~CK_BYREF);
  }
  return true;
}

bool CCTypedef::assignFromCell(SVMContext*, SExpCell& dest, const SExpCell& src)
{
  if (m_bArray)
    return false;
  const std::uint8_t sourceKind = cellValueKind(src);
  // Kinds up to CK_INT are stored without a type check; an object needs an equal type hash, which
  // leaves out this level's const flag.
  const bool accepted =
    sourceKind <= CK_INT || (sourceKind == CK_OBJECT && src.type && src.type->getTypeHash() == getTypeHash());
  if (!accepted)
    return false;
  storePointer(dest.value, src.value);
  return true;
}

bool CCTypedef::incrementBy(SExpCell& dest, std::int32_t n)
{
  const std::uint64_t step = m_pBase ? m_pBase->getSize() : 0;
  storePointer(dest.value, loadPointer(dest.value) + std::uint64_t(std::int64_t(n)) * step);
  return true;
}

const std::string& CCTypedef::getName()
{
  if (m_Name.text.empty())
    buildName();
  return m_Name.text;
}

void CCTypedef::buildName()
{
  std::string suffix;
  bool previousPointer = false;
  CCBaseType* level = this;
  while (CCTypedef* derived = asTypedef(level))
  {
    if (derived->isPointer())
    {
      suffix = (derived->m_bConst ? "* const " : "* ") + suffix;
    }
    else
    {
      // An array reached through a pointer needs parentheses: a pointer to int[3] reads int (* )
      // [3], while an array of three pointers reads int * [3].
      if (previousPointer)
        suffix = " (" + suffix + ") ";
      suffix += (derived->m_bConst ? "const [" : "[") + std::to_string(derived->m_iCount) + "]";
    }
    previousPointer = derived->isPointer();
    level = derived->m_pBase.get();
  }
  const std::string inner = level ? level->getName() : std::string();
  m_Name.assign(inner + " " + suffix);
}

std::uint32_t CCTypedef::getTypeHash()
{
  if (!m_uCachedTypeHash)
    m_uCachedTypeHash = typedefHash(m_pBase ? m_pBase->getTypeHash() : 0, m_iCount);
  return m_uCachedTypeHash;
}

std::uint32_t CCTypedef::getQualifiedTypeHash()
{
  if (!m_uCachedQualifiedTypeHash)
    m_uCachedQualifiedTypeHash = typedefHash(m_pBase ? m_pBase->getQualifiedTypeHash() : 0, m_iCount);
  // The own const flag is added outside the cache, so it can change after the hash was first
  // computed.
  return m_uCachedQualifiedTypeHash + (m_bConst ? 1u : 0u);
}

std::shared_ptr<CCBaseType> CCTypedef::clone() const
{
  // The copy shares the element and starts non-const with empty caches; getConstVariant sets the
  // flag afterwards.
  return std::make_shared<CCTypedef>(m_pBase, m_iCount, false);
}

bool CCTypedef::isSameType(CCBaseType* other)
{
  CCTypedef* otherDerived = asTypedef(other);
  if (otherDerived && isPointer() && otherDerived->isPointer() && m_pBase && !asTypedef(m_pBase.get()))
    return m_pBase->isSameType(otherDerived->m_pBase.get());
  CCBaseType* mine = this;
  CCBaseType* theirs = other;
  std::int32_t innerCount = -1;
  while (true)
  {
    if (!theirs || mine->kind() != theirs->kind())
      return false;
    CCTypedef* a = asTypedef(mine);
    if (!a)
      break;
    // The kinds were just found equal, so theirs is a CCTypedef too.
    CCTypedef* b = static_cast<CCTypedef*>(theirs);
    if (a->m_iCount != b->m_iCount)
      return false;
    innerCount = a->m_iCount;
    mine = a->m_pBase.get();
    theirs = b->m_pBase.get();
    if (!mine)
      return false;
  }
  return innerCount == -1 && mine->isSameType(theirs);
}
