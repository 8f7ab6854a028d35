/*
 * Lays out the members of a script struct and finds them by name. addMember files each member in a
 * fixed table of slots and gives data members their offset; lookupMember walks the same probe
 * path, so both must compute bucket and steps alike. getElement and findMember then move a cell
 * from the struct's address to that of a member. m_Members owns the members, while the table holds
 * bare pointers to them.
 */
#include "script/runtime/Struct.h"

#include "script/runtime/ExpCell.h"
#include "script/runtime/VMContext.h"

#include <algorithm>
#include <cstring>

namespace
{
// alignment is a divisor and must be above 0. 13 rounded to 8 gives 20 / 8 * 8 = 16, and multiples
// stay as they are.
std::int64_t roundUp(std::int64_t value, std::int64_t alignment)
{
  return (value + alignment - 1) / alignment * alignment;
}
} // namespace

// packing caps the alignment of the members. Raising it to at least 1 keeps a packing of 0 from
// becoming a zero divisor in roundUp.
CCStruct::CCStruct(const char* name, bool isConst, std::int32_t packing)
  : CCBaseType(TK_STRUCT, nullptr, name, isConst)
  , m_MemberTable(MEMBER_SLOTS)
  , m_iPacking(std::max<std::int32_t>(packing, 1))
{
}

CCStruct::~CCStruct() = default;

// False means the name's hash is already present or no slot is free; the struct is then unchanged.
bool CCStruct::addMember(std::shared_ptr<CCBaseType> type, const SHashedName& name, std::shared_ptr<CMethodRef> method)
{
  const auto hash = std::int32_t(std::uint32_t(name.hash));
  // The mask picks a bucket evenly only while the bucket count is a power of two.
  const auto bucket = std::uint16_t(std::uint32_t(hash) & std::uint32_t(m_iBucketCount - 1));
  SMemberSlot* chainEnd = nullptr;
  SMemberSlot* freeSlot = nullptr;
  // Bucket 3 starts at slot 12. When its four slots are taken, probing runs on into the following
  // buckets' slots and wraps at the end of the table.
  int slot = 4 * bucket;
  for (int step = 0; step < MEMBER_SLOTS; ++step, slot = (slot + 1) % MEMBER_SLOTS)
  {
    SMemberSlot& entry = m_MemberTable[slot];
    if (!(entry.flags & SLOT_USED))
    {
      freeSlot = &entry;
      break;
    }
    if (entry.bucket != bucket)
      continue;
    // Names are compared by the low 32 bits of their hash alone.
    if (entry.hash == hash)
      return false;
    chainEnd = &entry;
  }
  if (!freeSlot)
    return false;

  auto member = std::make_unique<SStructMember>();
  member->name = name;
  member->type = std::move(type);
  member->method = std::move(method);
  // The old end of the chain must lose its last mark, or lookupMember would stop there and miss
  // the new member.
  if (chainEnd)
    chainEnd->flags = std::uint8_t(chainEnd->flags & ~SLOT_LAST);
  freeSlot->bucket = bucket;
  freeSlot->flags = SLOT_USED | SLOT_LAST;
  freeSlot->hash = hash;
  freeSlot->member = member.get();

  // Methods and members without a type are found by name but take no space. A 4-byte member
  // aligned to 4 that follows a single byte gets offset 4 and raises the size to 8; with a packing
  // of 2 it gets offset 2 and the size becomes 6.
  if (!member->method && member->type)
  {
    const auto alignment = std::int64_t(std::min<std::uint64_t>(member->type->getAlignment(), std::uint64_t(m_iPacking)));
    m_iSize = roundUp(m_iSize, alignment);
    member->offset = std::int32_t(m_iSize);
    m_iAlignment = std::max(m_iAlignment, alignment);
    m_iSize += std::int64_t(member->type->getSize());
  }
  m_Members.push_back(std::move(member));
  return true;
}

bool CCStruct::addField(std::shared_ptr<CCBaseType> type, const SHashedName& name)
{
  return addMember(std::move(type), name, nullptr);
}

// The tail padding is added here and not kept in m_iSize, so a later member can still use the gap:
// a raw size of 5 with alignment 4 reports 8, yet a byte added next lands at offset 5.
std::uint64_t CCStruct::getSize()
{
  return std::uint64_t(roundUp(m_iSize, m_iAlignment));
}

std::uint64_t CCStruct::getAlignment()
{
  return std::uint64_t(m_iAlignment);
}

// index is the position in m_Members, where methods count too. For a method the result is null and
// the cell is unchanged.
CCBaseType* CCStruct::getElement(SExpCell& cell, std::int32_t index)
{
  if (index < 0 || std::size_t(index) >= m_Members.size())
    return nullptr;
  const SStructMember& member = *m_Members[std::size_t(index)];
  if (member.method || !member.type)
    return nullptr;
  cell.value += std::uint64_t(std::int64_t(member.offset));
  cell.type = member.type.get();
  return cell.type;
}

const SStructMember* CCStruct::lookupMember(const SHashedName& name) const
{
  const auto hash = std::int32_t(std::uint32_t(name.hash));
  const auto bucket = std::uint16_t(std::uint32_t(hash) & std::uint32_t(m_iBucketCount - 1));
  int slot = 4 * bucket;
  for (int step = 0; step < MEMBER_SLOTS; ++step, slot = (slot + 1) % MEMBER_SLOTS)
  {
    const SMemberSlot& entry = m_MemberTable[slot];
    // addMember takes the first free slot on this path, so a member with this name would have been
    // met before it.
    if (!(entry.flags & SLOT_USED))
      return nullptr;
    if (entry.bucket != bucket)
      continue;
    if (entry.hash == hash)
      return entry.member;
    // The mark ends a failed search at the bucket's last member, without a walk through slots of
    // other buckets.
    if (entry.flags & SLOT_LAST)
      return nullptr;
  }
  return nullptr;
}

bool CCStruct::findMember(SVMContext* ctx, SExpCell& cell, const SHashedName& name)
{
  const SStructMember* member = lookupMember(name);
  if (!member)
    return false;
  if (member->method)
  {
    // The object's address must be pushed before the cell's value is replaced by the address of
    // the method.
    if (ctx)
      ctx->pushObjectPointer(cellAddress<void>(cell));
    cell.value = addressValue(member->method.get());
    cell.kind = CK_REF | CK_BYREF;
    return true;
  }
  cell.value += std::uint64_t(std::int64_t(member->offset));
  cell.type = member->type.get();
  return true;
}

// A struct is not loaded into its cell: the cell goes on holding an address, which assignFromCell
// demands of its source.
bool CCStruct::resolveAccess(SVMContext*, SExpCell&)
{
  return true;
}

bool CCStruct::assignFromCell(SVMContext*, SExpCell& dest, const SExpCell& src)
{
  if (cellValueKind(src) != CK_OBJECT || !(src.kind & CK_BYREF) || !src.type)
    return false;
  // Types match by hash and not by address, so separate objects for the same struct are
  // compatible.
  if (src.type->getTypeHash() != getTypeHash())
    return false;
  // memmove: a struct may be assigned to itself.
  std::memmove(cellAddress<void>(dest), cellAddress<void>(src), std::size_t(getSize()));
  return true;
}

std::uint32_t CCStruct::getTypeHash()
{
  // Zero stands for not yet computed. The result is kept, so members have to be added before the
  // first request.
  if (m_uCachedTypeHash)
    return m_uCachedTypeHash;
  // A member that leads back here (a pointer to this struct) sees only the name's hash.
  if (m_bHashing)
    return std::uint32_t(m_Name.hash);
  m_bHashing = true;
  std::uint32_t hash = 0;
  for (const auto& member : m_Members)
  {
    if (member->type)
      hash = fnv1a32of(hash, member->type->getTypeHash());
  }
  // Member types are mixed in by order of declaration and the struct's name comes last; the names
  // of members play no part.
  hash = fnv1a32of(hash, std::uint32_t(m_Name.hash));
  m_bHashing = false;
  m_uCachedTypeHash = hash;
  return hash;
}

std::shared_ptr<CCBaseType> CCStruct::clone() const
{
  auto copy = std::make_shared<CCStruct>(m_Name.text.c_str(), m_bConst, 8);
  // Both structs share the member types and methods, while addMember builds new member records and
  // slots for the copy.
  for (const auto& member : m_Members)
    copy->addMember(member->type, member->name, member->method);
  return copy;
}
