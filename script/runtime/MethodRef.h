/*
 * Lets script code call native functions on host structs. call() fetches the object pointer from
 * the context, checks the argument count, adds stored defaults for omitted trailing arguments and
 * passes the cells to invokeWithCells. That helper calls back into the virtual invoke(), where a
 * derived template applies its own kind of function pointer to the object. The derived classes
 * differ only in that last step.
 */
#pragma once

#include "script/runtime/ExpReference.h"
#include "script/runtime/ExpCell.h"
#include "script/runtime/ExpValue.h"
#include "script/runtime/VMContext.h"

#include <cstdint>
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

// The common part of the bindings: argument count checks, default arguments, conversions.
template <class TResult, class... TParams>
class TCBoundMethod : public CMethodRef
{
public:
  // Counts script arguments without the object pointer; it is signed so that the differences in
  // call() can be compared with count.
  static constexpr std::int32_t PARAMETERS = std::int32_t(sizeof...(TParams));

  // The defaults belong to the last parameters, in declaration order.
  TCBoundMethod(const char* qualifiedName, std::vector<SExpCell> defaults)
    : CMethodRef(qualifiedName)
    , m_Defaults(std::move(defaults))
  {
  }

  bool call(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx) override
  {
    if (!ctx)
      return false;
    // The object is fetched before the count is checked, so a call refused for its count has
    // already made this fetch.
    void* object = ctx->nextArgument();
    const auto defaults = std::int32_t(m_Defaults.size());
    // With three parameters and one default, counts 2 and 3 pass, while 1 and 4 are refused.
    if (count < PARAMETERS - defaults || count > PARAMETERS || !object)
      return false;
    const std::int32_t missing = PARAMETERS - count;
    if (missing > 0)
    {
      // Takes the tail of the defaults: with two defaults and one missing argument the offset is
      // 1, the last default. The count check keeps missing from exceeding defaults, so the offset
      // cannot be negative.
      const SExpCell* extra = m_Defaults.data() + (defaults - missing);
      // Given arguments start at m_ArgTop + 1, so the defaults go directly behind them. args is
      // taken again from the context after the store, giving one run of PARAMETERS cells.
      if (ctx->storeCells(ctx->m_ArgTop + count + 1, extra, missing) < 1)
        return false;
      args = &ctx->m_Args[ctx->m_ArgTop + 1];
    }
    // The lambda is the bridge to the virtual invoke(). Parameters are passed on by value, so a
    // bound function taking a reference changes only invoke()'s copy.
    const bool called = invokeWithCells<TResult, TParams...>(
      args, result, ctx, [this](void* self, auto&... params) -> TResult { return invoke(self, params...); }, object);
    // Runs after a failed invocation too, which is why the outcome is kept in called until
    // m_ArgTop has been adjusted.
    if (missing > 0)
      ctx->m_ArgTop += missing;
    return called;
  }

  const std::vector<SExpCell>& defaults() const { return m_Defaults; }

protected:
  virtual TResult invoke(void* object, std::remove_cvref_t<TParams>... params) = 0;

private:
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
    // The void pointer must be the address of a TStruct itself; static_cast from void* makes no
    // adjustment for a base class.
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
    // A const member function has a different pointer type, so it needs its own template; the
    // object is reached as const.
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
    // The function receives the untyped pointer and has to cast it itself.
    return m_Function(object, params...);
  }

private:
  TFunction m_Function;
};
