/*
 * Defines the scalar types of the script language on top of CCBaseType. The integer types share
 * one template, which is given the storage type and the kind that loaded cells carry; float,
 * double, null, void and function pointers are classes of their own. A cell holds either a value
 * or, with CK_BYREF set, the address of its storage. resolveAccess leads from the second form to
 * the first, while the integer assignFromCell and incrementBy take dest as an address without
 * testing the flag.
 */
#pragma once

#include "script/runtime/BaseType.h"
#include "script/runtime/ExpCell.h"

#include <cstring>
#include <type_traits>

// Integer scalars: load, store with truncation and wrapping add at the storage's own width.
template <class TSelf, class TStore, std::uint8_t CELL_KIND>
class TCIntegerType : public CCBaseType
{
public:
  // kind is the code of the type itself, while CELL_KIND is the code put on cells that
  // resolveAccess has loaded.
  TCIntegerType(std::uint8_t kind, const char* name, bool isConst)
    : CCBaseType(kind, nullptr, name, isConst)
  {
  }

  // A cell that already holds a value is cut to the storage width too: 0x1FF becomes 255 for an
  // unsigned char and -1 for a char.
  bool resolveAccess(SVMContext*, SExpCell& cell) override
  {
    TStore v;
    if (cell.kind & CK_BYREF)
      std::memcpy(&v, cellAddress<void>(cell), sizeof(v));
    else
      v = TStore(cell.value);
    // Signed storage is widened through a signed 64-bit value, so the sign fills the upper bits;
    // unsigned storage gets zeros there.
    if constexpr (std::is_signed_v<TStore>)
      cell.value = std::uint64_t(std::int64_t(v));
    else
      cell.value = std::uint64_t(v);
    cell.kind = CELL_KIND;
    return true;
  }

  bool assignFromCell(SVMContext*, SExpCell& dest, const SExpCell& src) override
  {
    if (cellValueKind(src) > CK_DOUBLE)
      return false;
    // Only the low bits that fit are kept: 300 stored in an unsigned char becomes 44.
    const auto v = TStore(std::uint32_t(cellToInt(src)));
    std::memcpy(cellAddress<void>(dest), &v, sizeof(v));
    return true;
  }

  // The sum is made on the unsigned twin of the storage type, where overflow wraps instead of
  // being undefined: a char holding 127 plus 1 becomes 0x80, which loads as -128. Negative steps
  // rely on the same wrapping, so a word holding 0 minus 1 becomes 65535.
  bool incrementBy(SExpCell& dest, std::int32_t n) override
  {
    using TUnsigned = std::make_unsigned_t<TStore>;
    TUnsigned v;
    std::memcpy(&v, cellAddress<void>(dest), sizeof(v));
    v = TUnsigned(v + TUnsigned(std::uint32_t(n)));
    std::memcpy(cellAddress<void>(dest), &v, sizeof(v));
    return true;
  }

  // TSelf gives the copy the concrete class. The default constructor argument makes it non-const
  // even when this type is const.
  std::shared_ptr<CCBaseType> clone() const override { return std::make_shared<TSelf>(); }
};

class CCbyte : public TCIntegerType<CCbyte, std::uint8_t, CK_CHAR | CK_UNSIGNED>
{
public:
  explicit CCbyte(bool isConst = false) : TCIntegerType(TK_BYTE, "unsigned char", isConst) {}
};

// Has the same type kind and cell kind as CCbyte, so a test of either cannot tell them apart. What
// differs is the name and the refusal to be incremented.
class CCbool : public TCIntegerType<CCbool, std::uint8_t, CK_CHAR | CK_UNSIGNED>
{
public:
  explicit CCbool(bool isConst = false) : TCIntegerType(TK_BYTE, "bool", isConst) {}
  bool assignFromCell(SVMContext* ctx, SExpCell& dest, const SExpCell& src) override;
  bool incrementBy(SExpCell& dest, std::int32_t n) override;
};

// int8_t makes the script's char signed on every platform, even where the char of C++ is not: the
// byte 0xFF loads as -1.
class CCchar : public TCIntegerType<CCchar, std::int8_t, CK_CHAR>
{
public:
  explicit CCchar(bool isConst = false) : TCIntegerType(TK_CHAR, "char", isConst) {}
};

class CCword : public TCIntegerType<CCword, std::uint16_t, CK_SHORT | CK_UNSIGNED>
{
public:
  explicit CCword(bool isConst = false) : TCIntegerType(TK_WORD, "unsigned short", isConst) {}
};

class CCshort : public TCIntegerType<CCshort, std::int16_t, CK_SHORT>
{
public:
  explicit CCshort(bool isConst = false) : TCIntegerType(TK_SHORT, "short", isConst) {}
};

// The bytes FF FF FF FF load as 4294967295 here and as -1 through CCint.
class CCdword : public TCIntegerType<CCdword, std::uint32_t, CK_INT | CK_UNSIGNED>
{
public:
  explicit CCdword(bool isConst = false) : TCIntegerType(TK_DWORD, "unsigned int", isConst) {}
};

class CCint : public TCIntegerType<CCint, std::int32_t, CK_INT>
{
public:
  explicit CCint(bool isConst = false)
    : TCIntegerType(TK_INT, "int", isConst)
  {
    // In this header only int and double set an inline mark; the other types keep what CCBaseType
    // gave them.
    m_uInline = IS_INT;
  }
};

class CCfloat : public CCBaseType
{
public:
  explicit CCfloat(bool isConst = false) : CCBaseType(TK_FLOAT, nullptr, "float", isConst) {}
  bool resolveAccess(SVMContext* ctx, SExpCell& cell) override;
  bool assignFromCell(SVMContext* ctx, SExpCell& dest, const SExpCell& src) override;
  bool incrementBy(SExpCell& dest, std::int32_t n) override;
  std::shared_ptr<CCBaseType> clone() const override;
};

class CCdouble : public CCBaseType
{
public:
  explicit CCdouble(bool isConst = false)
    : CCBaseType(TK_DOUBLE, nullptr, "double", isConst)
  {
    m_uInline = IS_DOUBLE;
  }
  bool resolveAccess(SVMContext* ctx, SExpCell& cell) override;
  bool assignFromCell(SVMContext* ctx, SExpCell& dest, const SExpCell& src) override;
  bool incrementBy(SExpCell& dest, std::int32_t n) override;
  std::shared_ptr<CCBaseType> clone() const override;
};

// "NULL": a variable of this type holds the address of its own cell until a pointer gives it a type.
class CCnullptr : public CCBaseType
{
public:
  // Shares TK_VOID with CCvoid, so a test of the kind alone treats NULL as void.
  explicit CCnullptr(bool isConst = false) : CCBaseType(TK_VOID, nullptr, "NULL", isConst) {}
  // Eight bytes hold the address of the own cell first and the assigned pointer later.
  std::uint64_t getSize() override { return 8; }
  bool resolveAccess(SVMContext* ctx, SExpCell& cell) override;
  bool assignFromCell(SVMContext* ctx, SExpCell& dest, const SExpCell& src) override;
  std::shared_ptr<CCBaseType> clone() const override;
};

// Void takes no storage and overrides neither loading nor storing, so both fall to CCBaseType.
class CCvoid : public CCBaseType
{
public:
  explicit CCvoid(bool isConst = false) : CCBaseType(TK_VOID, nullptr, "void", isConst) {}
  std::uint64_t getSize() override { return 0; }
  std::shared_ptr<CCBaseType> clone() const override;
};

// Function pointers: 8 bytes of storage, the function value in the low 4.
class CCfuncptr : public CCBaseType
{
public:
  explicit CCfuncptr(bool isConst = false) : CCBaseType(TK_FUNCPTR, nullptr, "FUNCPTR", isConst) {}
  std::uint64_t getSize() override { return 8; }
  bool resolveAccess(SVMContext* ctx, SExpCell& cell) override;
  bool assignFromCell(SVMContext* ctx, SExpCell& dest, const SExpCell& src) override;
  std::shared_ptr<CCBaseType> clone() const override;
};

// Each call gives a separate object, so different addresses do not mean different types.
PCBaseType makeByteType();
PCBaseType makeCharType();
PCBaseType makeCharTypeConst(bool isConst);
PCBaseType makeWordType();
PCBaseType makeIntType();
PCBaseType makeFloatType();
PCBaseType makeDoubleType();
// A new non-const pointer type over the given type.
PCBaseType makePointerType(const PCBaseType& pointee);
