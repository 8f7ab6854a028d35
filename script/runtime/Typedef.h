/*
 * Declares the derived type that stands for a pointer or an array, told apart by its count, and
 * the checked downcast that code uses to walk from one level to the next.
 */
#pragma once

#include "script/runtime/BaseType.h"

// A pointer to (count -1) or a fixed-size array of (count >= 0) another type.
class CCTypedef : public CCBaseType
{
public:
  CCTypedef(std::shared_ptr<CCBaseType> element, std::int32_t count, bool isConst);

  std::uint64_t getSize() override;
  std::uint64_t getAlignment() override;
  CCBaseType* getElement(SExpCell& cell, std::int32_t index) override;
  bool resolveAccess(SVMContext* ctx, SExpCell& cell) override;
  bool assignFromCell(SVMContext* ctx, SExpCell& dest, const SExpCell& src) override;
  bool incrementBy(SExpCell& dest, std::int32_t n) override;
  const std::string& getName() override;
  std::uint32_t getTypeHash() override;
  std::uint32_t getQualifiedTypeHash() override;
  std::shared_ptr<CCBaseType> clone() const override;
  bool isSameType(CCBaseType* other) override;

  bool isArray() const { return m_bArray; }
  bool isPointer() const { return m_iCount == -1; }
  std::int32_t count() const { return m_iCount; }

private:
  void buildName();

  // Set once from count >= 0, so a zero-length array still counts as an array.
  bool m_bArray;
  std::int32_t m_iCount;
  // Zero in either hash cache means not computed yet.
  std::uint32_t m_uCachedTypeHash = 0;
  std::uint32_t m_uCachedQualifiedTypeHash = 0;
};

// Gives null for a null type as well, which lets loops over a chain end without a separate test.
inline CCTypedef* asTypedef(CCBaseType* type)
{
  return type && type->kind() == TK_TYPEDEF ? static_cast<CCTypedef*>(type) : nullptr;
}
