#pragma once
// Conversions between cells and host values: one set of rules for every binding (native functions,
// methods of host struct types, functions of a world object's reflection context).
//
//   argument                       read with
//   bool                           cellToBool
//   char, short, int, ...          cellToInt, narrowed
//   float, double                  cellToFloat, cellToDouble
//   const char*, char*             cellToCharPtr (null when the cell is no char pointer)
//   other pointers                 the cell's address
//   host struct (by value, const&) a copy of the object the cell refers to; another type fails
//
//   result                         cell
//   void                           the int 1
//   bool                           1 or 0, unsigned char
//   char                           sign-extended char
//   std::uint32_t                  zero-extended unsigned int
//   other integers                 int (low 32 bits, sign-extended)
//   float, double                  float, double
//   const char*                    const char pointer
//   pointer to a typed object      the object typed with its script type; null gives a NULL cell
//   other pointers                 typed by TExpPointerType, untyped when it has none
//   reference to a host struct     1, unsigned char (also SExpReceiver)
//   host struct by value           a copy in the aligned local area
#include "script/runtime/BaseType.h"
#include "script/runtime/ExpCell.h"
#include "script/runtime/VMContext.h"

#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

// Script type of a host struct passed by value; specialise with static CCBaseType* get().
template <class T>
struct TExpStructType;

// Script type of a pointer to a host record that is neither a typed object nor a struct; null until
// a record type binds one.
template <class T>
struct TExpPointerType
{
  static CCBaseType* get() { return nullptr; }
};

template <class T>
concept CExpHostStruct = std::is_class_v<T> && requires {
  {
    TExpStructType<T>::get()
  } -> std::convertible_to<CCBaseType*>;
};

// A host object that knows its script type.
template <class T>
concept CScriptTypedObject = requires(T* object) {
  {
    object->getScriptType()
  } -> std::convertible_to<CCBaseType*>;
};

// A world object's reflection context: handed out as its self reference.
template <class T>
concept CExpSelfReferenced = requires(T* object) {
  object->selfReference().address;
  {
    object->selfType()
  } -> std::convertible_to<CCBaseType*>;
};

template <class T>
struct TExpValue
{
  static bool read(const SExpCell& cell, T& out)
  {
    if constexpr (std::is_same_v<T, bool>)
      out = cellToBool(cell);
    else if constexpr (std::is_integral_v<T>)
      out = T(cellToInt(cell));
    else if constexpr (std::is_same_v<T, float>)
      out = cellToFloat(cell);
    else if constexpr (std::is_same_v<T, double>)
      out = cellToDouble(cell);
    else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>)
    {
      char* text = nullptr;
      cellToCharPtr(cell, &text);
      out = text;
    }
    else if constexpr (std::is_pointer_v<T>)
      out = cellAddress<std::remove_pointer_t<T>>(cell);
    else
    {
      static_assert(CExpHostStruct<T>, "no script conversion for this argument type");
      // Only an object of the same type; copied, since a packed struct may hold it misaligned.
      if (cellValueKind(cell) != CK_OBJECT || !cell.type || cell.value == 0 ||
          cell.type->getTypeHash() != TExpStructType<T>::get()->getTypeHash())
        return false;
      std::memcpy(static_cast<void*>(&out), cellAddress<const void>(cell), sizeof(T));
    }
    return true;
  }

  static bool write(SExpCell* cell, const T& value, SVMContext* ctx)
  {
    if constexpr (std::is_same_v<T, bool>)
      setCell(cell, value ? 1 : 0, CK_CHAR | CK_UNSIGNED);
    else if constexpr (std::is_same_v<T, char>)
      setCell(cell, std::uint64_t(std::int64_t(static_cast<signed char>(value))), CK_CHAR);
    else if constexpr (std::is_same_v<T, std::uint32_t>)
      setCell(cell, value, CK_INT | CK_UNSIGNED);
    else if constexpr (std::is_integral_v<T>)
      setCell(cell, std::uint64_t(std::int64_t(std::int32_t(value))), CK_INT);
    else if constexpr (std::is_same_v<T, float>)
    {
      setCellFloat(*cell, value);
      cell->type = nullptr;
    }
    else if constexpr (std::is_same_v<T, double>)
    {
      setCellDouble(*cell, value);
      cell->type = nullptr;
    }
    else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>)
      makeConstCharPtrCell(value, cell);
    else if constexpr (std::is_pointer_v<T>)
      writePointer(cell, value);
    else
    {
      static_assert(CExpHostStruct<T>, "no script conversion for this result type");
      void* storage = ctx ? ctx->allocLocal(sizeof(T), alignof(T)) : nullptr;
      if (!storage)
        return false;
      std::memcpy(storage, static_cast<const void*>(&value), sizeof(T));
      cell->value = addressValue(storage);
      cell->kind = CK_OBJECT | CK_BYREF;
      cell->type = TExpStructType<T>::get();
    }
    return true;
  }

private:
  static void setCell(SExpCell* cell, std::uint64_t value, std::uint8_t kind)
  {
    cell->value = value;
    cell->kind = kind;
    cell->type = nullptr;
  }

  static void writePointer(SExpCell* cell, T object)
  {
    using P = std::remove_cv_t<std::remove_pointer_t<T>>;
    if (!object)
    {
      setCell(cell, 0, CK_NULL);
      return;
    }
    cell->kind = CK_OBJECT;
    if constexpr (CExpSelfReferenced<P>)
    {
      cell->value = addressValue(object->selfReference().address);
      cell->type = object->selfType();
    }
    else if constexpr (CScriptTypedObject<P>)
    {
      cell->value = addressValue(object);
      cell->type = object->getScriptType();
    }
    else
    {
      cell->value = addressValue(object);
      cell->type = TExpPointerType<P>::get();
    }
  }
};

// A reference result (a method returning its own object): the value 1. A const reference
// argument is read as the value it refers to.
template <class T>
struct TExpValue<T&>
{
  static bool write(SExpCell* cell, const T&, SVMContext*)
  {
    cell->value = 1;
    cell->kind = CK_CHAR | CK_UNSIGNED;
    cell->type = nullptr;
    return true;
  }
};

// What a method that returns its own receiver hands back; the script sees 1, as for a reference
// result. Host values that may lie misaligned are worked on as copies, so no reference to the
// receiver is formed.
struct SExpReceiver
{
};

template <>
struct TExpValue<SExpReceiver>
{
  static bool write(SExpCell* cell, const SExpReceiver&, SVMContext*)
  {
    cell->value = 1;
    cell->kind = CK_CHAR | CK_UNSIGNED;
    cell->type = nullptr;
    return true;
  }
};

// Calls fn (after the leading bound values) with the argument cells read as A..., and writes its
// result; false when an argument cannot be read or the result cannot be written.
template <class R, class... A, class F, class... TBound>
bool invokeWithCells(SExpCell* args, SExpCell* result, SVMContext* ctx, F&& fn, TBound&&... bound)
{
  std::tuple<std::remove_cvref_t<A>...> values;
  const bool read = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (TExpValue<std::remove_cvref_t<A>>::read(args[I], std::get<I>(values)) && ...);
  }(std::index_sequence_for<A...>());
  if (!read)
    return false;
  auto call = [&](auto&... params) -> decltype(auto) {
    return std::invoke(std::forward<F>(fn), std::forward<TBound>(bound)..., params...);
  };
  if constexpr (std::is_void_v<R>)
  {
    std::apply(call, values);
    if (result)
      setCellInt(*result, 1);
    return true;
  }
  else
  {
    decltype(auto) value = std::apply(call, values);
    if (!result)
      return true;
    if constexpr (std::is_reference_v<R> && !std::is_const_v<std::remove_reference_t<R>>)
      return TExpValue<R>::write(result, value, ctx);
    else
      return TExpValue<std::remove_cvref_t<R>>::write(result, value, ctx);
  }
}
