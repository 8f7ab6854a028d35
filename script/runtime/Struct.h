#pragma once

#include "script/runtime/BaseType.h"

#include <memory>
#include <vector>

class CMethodRef;

// A data member (type set, no method) or a native method (method set, no type) of a struct.
struct SStructMember
{
  SHashedName name;
  std::shared_ptr<CCBaseType> type;
  std::int32_t offset = 0;
  std::shared_ptr<CMethodRef> method;
};

// One slot of a struct's fixed member table.
struct SMemberSlot
{
  std::uint16_t bucket = 0;
  std::uint8_t flags = 0;
  std::int32_t hash = 0;
  SStructMember* member = nullptr; // owned by CCStruct::m_Members
};

// Struct types that scripts declare; the host's game, vector and matrix types derive from it.
class CCStruct : public CCBaseType
{
public:
  static constexpr int MEMBER_SLOTS = 128;
  static constexpr int BUCKET_COUNT = 32;
  static constexpr std::uint8_t SLOT_USED = 1;
  static constexpr std::uint8_t SLOT_LAST = 2;

  CCStruct(const char* name, bool isConst = false, std::int32_t packing = 8);
  ~CCStruct() override;

  bool addMember(std::shared_ptr<CCBaseType> type, const SHashedName& name, std::shared_ptr<CMethodRef> method);
  bool addField(std::shared_ptr<CCBaseType> type, const SHashedName& name);

  std::uint64_t getSize() override;
  std::uint64_t getAlignment() override;
  CCBaseType* getElement(SExpCell& cell, std::int32_t index) override;
  bool findMember(SVMContext* ctx, SExpCell& cell, const SHashedName& name) override;
  bool resolveAccess(SVMContext* ctx, SExpCell& cell) override;
  bool assignFromCell(SVMContext* ctx, SExpCell& dest, const SExpCell& src) override;
  std::uint32_t getTypeHash() override;
  std::shared_ptr<CCBaseType> clone() const override;

  // Members in insertion order, data members and methods mixed.
  const std::vector<std::unique_ptr<SStructMember>>& members() const { return m_Members; }
  // The member of that name, or null; no context needed.
  const SStructMember* lookupMember(const SHashedName& name) const;

private:
  std::vector<SMemberSlot> m_MemberTable;
  std::int32_t m_iBucketCount = BUCKET_COUNT;
  std::int32_t m_iPacking;
  std::uint32_t m_uCachedTypeHash = 0;
  std::vector<std::unique_ptr<SStructMember>> m_Members;
  std::int64_t m_iSize = 0;
  std::int64_t m_iAlignment = 1;
  bool m_bHashing = false;
};

inline CCStruct* asStruct(CCBaseType* type)
{
  return type && type->kind() == TK_STRUCT ? static_cast<CCStruct*>(type) : nullptr;
}
