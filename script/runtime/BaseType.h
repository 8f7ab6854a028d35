#pragma once

#include "script/runtime/HashedName.h"

#include <cstdint>
#include <memory>
#include <string>

struct SExpCell;
struct SVMContext;

// Type kinds; 7 and 8 belong to no type.
enum ETypeKind : std::uint8_t
{
  TK_VOID = 0,
  TK_BYTE = 1,
  TK_CHAR = 2,
  TK_WORD = 3,
  TK_SHORT = 4,
  TK_DWORD = 5,
  TK_INT = 6,
  TK_FLOAT = 9,
  TK_DOUBLE = 10,
  TK_TYPEDEF = 11,
  TK_STRUCT = 12,
  TK_FUNCPTR = 13,
};

// Scalars whose load and store the interpreter may do inline.
enum EInlineScalar : std::uint8_t
{
  IS_NONE,
  IS_INT,    // a plain 32-bit signed int
  IS_DOUBLE, // a plain 64-bit double
};

// Root of the script types. Types are always owned by std::shared_ptr (made with std::make_shared),
// so any type can hand out owning references to itself; cells point at them without owning.
class CCBaseType : public std::enable_shared_from_this<CCBaseType>
{
public:
  CCBaseType(std::uint8_t kind, std::shared_ptr<CCBaseType> base, const char* name, bool isConst);
  virtual ~CCBaseType();

  CCBaseType(const CCBaseType&) = delete;
  CCBaseType& operator=(const CCBaseType&) = delete;

  virtual std::uint64_t getSize();
  virtual std::uint64_t getAlignment();
  virtual CCBaseType* getElement(SExpCell& cell, std::int32_t index);
  virtual bool findMember(SVMContext* ctx, SExpCell& cell, const SHashedName& name);
  virtual bool resolveAccess(SVMContext* ctx, SExpCell& cell);
  virtual bool assignFromCell(SVMContext* ctx, SExpCell& dest, const SExpCell& src);
  virtual bool incrementBy(SExpCell& dest, std::int32_t n);
  virtual const std::string& getName();
  virtual std::uint32_t getTypeHash();
  virtual std::uint32_t getQualifiedTypeHash();
  // A fresh, shared-owned copy; not const.
  virtual std::shared_ptr<CCBaseType> clone() const = 0;
  virtual bool isSameType(CCBaseType* other);

  void setConst(bool isConst);

  std::uint8_t kind() const { return m_uKind; }
  bool isConst() const { return m_bConst; }
  const std::shared_ptr<CCBaseType>& base() const { return m_pBase; }
  const SHashedName& hashedName() const { return m_Name; }
  // A plain int or double whose load, store and increment the interpreter may do inline; a class
  // deriving from such a type and changing them must set IS_NONE.
  EInlineScalar inlineScalar() const { return m_uInline; }
  bool isInlineInt() const { return m_uInline == IS_INT; }

protected:
  std::uint8_t m_uKind;
  std::shared_ptr<CCBaseType> m_pBase;
  SHashedName m_Name;
  std::string m_sDisplayName;
  bool m_bConst;
  EInlineScalar m_uInline = IS_NONE;
  std::uint64_t m_iCachedSize = 0;
};

using PCBaseType = std::shared_ptr<CCBaseType>;
