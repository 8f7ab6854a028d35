#pragma once

#include "script/runtime/ExpReference.h"
#include "script/runtime/ExpCell.h"
#include "script/runtime/VMContext.h"

#include <concepts>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// A native method of a host struct type, stored as the struct's method member under its short
// name; its own name is qualified ("tstruct::length").
class CMethodRef : public CExpReference
{
public:
  explicit CMethodRef(const char* qualifiedName);

  bool isKnown(const SHashedName& name) override { return true; }
  CExpReference* create(CReferenceCreator* creator, const SHashedName& name) override { return nullptr; }
  std::int32_t getKind() override { return RK_MEMBER; }
  std::int32_t getScopeClass() override { return 1; }
  bool isCallable() override { return true; }
};

// Conversions between cells and host values of the bound functions. Types that other parts of
// the system bind (vectors, matrices, game types) add specialisations.
template <class T, class = void>
struct TExpValue;

template <>
struct TExpValue<int>
{
  static int read(const SExpCell& cell) { return cellToInt(cell); }
  static void write(SExpCell* cell, int v, SVMContext*) { setCellInt(*cell, v); }
};

// The host's 32-bit "unsigned long".
template <>
struct TExpValue<std::uint32_t>
{
  static std::uint32_t read(const SExpCell& cell) { return std::uint32_t(cellToInt(cell)); }
  static void write(SExpCell* cell, std::uint32_t v, SVMContext*)
  {
    cell->value = v;
    cell->kind = CK_INT | CK_UNSIGNED;
  }
};

template <>
struct TExpValue<float>
{
  static float read(const SExpCell& cell) { return cellToFloat(cell); }
  static void write(SExpCell* cell, float v, SVMContext*) { setCellFloat(*cell, v); }
};

template <>
struct TExpValue<bool>
{
  static bool read(const SExpCell& cell) { return cellToBool(cell); }
  static void write(SExpCell* cell, bool v, SVMContext*)
  {
    cell->value = v ? 1 : 0;
    cell->kind = CK_CHAR | CK_UNSIGNED;
  }
};

template <>
struct TExpValue<char>
{
  static void write(SExpCell* cell, char v, SVMContext*)
  {
    cell->value = std::uint64_t(std::int64_t(static_cast<signed char>(v)));
    cell->kind = CK_CHAR;
  }
};

template <>
struct TExpValue<const char*>
{
  static const char* read(const SExpCell& cell)
  {
    char* text = nullptr;
    cellToCharPtr(cell, &text);
    return text;
  }
  static void write(SExpCell* cell, const char* v, SVMContext*) { makeConstCharPtrCell(v, cell); }
};

// A host object that knows its script type: handed out as an object cell, NULL when null.
template <class T>
concept CScriptTypedObject = requires(T* object) {
  {
    object->getScriptType()
  } -> std::convertible_to<CCBaseType*>;
};

template <CScriptTypedObject T>
struct TExpValue<T*>
{
  static void write(SExpCell* cell, T* object, SVMContext*)
  {
    if (!object)
    {
      cell->value = 0;
      cell->kind = CK_NULL;
      return;
    }
    cell->value = addressValue(object);
    cell->kind = CK_OBJECT;
    cell->type = object->getScriptType();
  }
};

// A reference to a host struct (a method returning its own object): the value 1.
template <class T>
struct TExpValue<T&>
{
  static void write(SExpCell* cell, T&, SVMContext*)
  {
    cell->value = 1;
    cell->kind = CK_CHAR | CK_UNSIGNED;
  }
};

// The common part of the bindings: argument count checks, default arguments, conversions.
template <class TResult, class... TParams>
class TCBoundMethod : public CMethodRef
{
public:
  static constexpr std::int32_t PARAMETERS = std::int32_t(sizeof...(TParams));

  TCBoundMethod(const char* qualifiedName, std::vector<SExpCell> defaults)
    : CMethodRef(qualifiedName)
    , m_Defaults(std::move(defaults))
  {
  }

  bool call(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx) override
  {
    if (!ctx)
      return false;
    void* object = ctx->nextArgument();
    const auto defaults = std::int32_t(m_Defaults.size());
    if (count < PARAMETERS - defaults || count > PARAMETERS || !object)
      return false;
    const std::int32_t missing = PARAMETERS - count;
    if (missing > 0)
    {
      const SExpCell* extra = m_Defaults.data() + (defaults - missing);
      if (ctx->storeCells(ctx->m_ArgTop + count + 1, extra, missing) < 1)
        return false;
      args = &ctx->m_Args[ctx->m_ArgTop + 1];
    }
    invokeWith(object, args, result, ctx, std::index_sequence_for<TParams...>());
    if (missing > 0)
      ctx->m_ArgTop += missing;
    return true;
  }

  const std::vector<SExpCell>& defaults() const { return m_Defaults; }

protected:
  virtual TResult invoke(void* object, std::remove_cvref_t<TParams>... params) = 0;

private:
  template <std::size_t... I>
  void invokeWith(void* object, SExpCell* args, SExpCell* result, SVMContext* ctx, std::index_sequence<I...>)
  {
    if constexpr (std::is_void_v<TResult>)
    {
      invoke(object, TExpValue<std::remove_cvref_t<TParams>>::read(args[I])...);
    }
    else if constexpr (std::is_reference_v<TResult>)
    {
      TResult value = invoke(object, TExpValue<std::remove_cvref_t<TParams>>::read(args[I])...);
      if (result)
        TExpValue<TResult>::write(result, value, ctx);
    }
    else
    {
      auto value = invoke(object, TExpValue<std::remove_cvref_t<TParams>>::read(args[I])...);
      if (result)
        TExpValue<TResult>::write(result, value, ctx);
    }
  }

  std::vector<SExpCell> m_Defaults;
};

// Member function of the host struct.
template <class TStruct, class TResult, class... TParams>
class CDirectStructMethod : public TCBoundMethod<TResult, TParams...>
{
public:
  using TFunction = TResult (TStruct::*)(TParams...);

  CDirectStructMethod(const char* qualifiedName, TFunction function, std::vector<SExpCell> defaults = {})
    : TCBoundMethod<TResult, TParams...>(qualifiedName, std::move(defaults))
    , m_Function(function)
  {
  }

protected:
  TResult invoke(void* object, std::remove_cvref_t<TParams>... params) override
  {
    return (static_cast<TStruct*>(object)->*m_Function)(params...);
  }

private:
  TFunction m_Function;
};

// Const member function of the host struct.
template <class TStruct, class TResult, class... TParams>
class CDirectStructMethodC : public TCBoundMethod<TResult, TParams...>
{
public:
  using TFunction = TResult (TStruct::*)(TParams...) const;

  CDirectStructMethodC(const char* qualifiedName, TFunction function, std::vector<SExpCell> defaults = {})
    : TCBoundMethod<TResult, TParams...>(qualifiedName, std::move(defaults))
    , m_Function(function)
  {
  }

protected:
  TResult invoke(void* object, std::remove_cvref_t<TParams>... params) override
  {
    return (static_cast<const TStruct*>(object)->*m_Function)(params...);
  }

private:
  TFunction m_Function;
};

// Plain function that takes the object pointer first.
template <class TResult, class... TParams>
class CDirectStructMStatic : public TCBoundMethod<TResult, TParams...>
{
public:
  using TFunction = TResult (*)(void*, TParams...);

  CDirectStructMStatic(const char* qualifiedName, TFunction function, std::vector<SExpCell> defaults = {})
    : TCBoundMethod<TResult, TParams...>(qualifiedName, std::move(defaults))
    , m_Function(function)
  {
  }

protected:
  TResult invoke(void* object, std::remove_cvref_t<TParams>... params) override
  {
    return m_Function(object, params...);
  }

private:
  TFunction m_Function;
};
