#pragma once
// Member-function delegates and their owning holder.
//
//   auto* f = new TCFunctor1<CPlane, bool, CNetPacket*>(plane, &CPlane::onPacket);
//   TCSmart<TIFunctor1<bool, CNetPacket*>> holder(f);   // holder owns f
//   bool handled = (*f)(packet);
//
// A delegate knows the run-time types of itself, its owner, result and argument, can be cloned,
// and copies another delegate only when that one is of exactly the same type.
#include <cstddef>
#include <typeinfo>
#include <utility>

class IFunctor
{
public:
  virtual ~IFunctor() = default;

  // Copies target and member from other when it is of the same delegate type; false otherwise.
  virtual bool assign(const IFunctor& other) = 0;
  virtual IFunctor* clone() const = 0;
  virtual int argCount() const = 0;
  virtual const char* typeName() const = 0;
  virtual const char* ownerTypeName() const = 0;
  virtual const char* resultTypeName() const = 0;
  // Empty for delegates without an argument.
  virtual const char* argTypeName() const = 0;
  // True while the delegate has a target and a member to call.
  virtual bool isBound() const = 0;
};

template <class R>
class TIFunctor0 : public IFunctor
{
public:
  using Result = R;

  virtual R operator()() = 0;
  R call() { return (*this)(); }
  int argCount() const override { return 0; }
  const char* resultTypeName() const override { return typeid(R).name(); }
  const char* argTypeName() const override { return ""; }
  TIFunctor0* clone() const override = 0;
};

template <class R, class A>
class TIFunctor1 : public IFunctor
{
public:
  using Result = R;
  using Argument = A;

  virtual R operator()(A arg) = 0;
  R call(A arg) { return (*this)(std::forward<A>(arg)); }
  int argCount() const override { return 1; }
  const char* resultTypeName() const override { return typeid(R).name(); }
  const char* argTypeName() const override { return typeid(A).name(); }
  TIFunctor1* clone() const override = 0;
};

// Calls (object->*method)(); an unbound delegate returns the default result.
template <class C, class R>
class TCFunctor0 : public TIFunctor0<R>
{
public:
  using Method = R (C::*)();

  TCFunctor0(C* object, Method method, R defaultResult = R())
    : m_pObject(object), m_pMethod(method), m_DefaultResult(defaultResult)
  {
  }

  R operator()() override
  {
    if (!m_pObject || !m_pMethod)
      return m_DefaultResult;
    return (m_pObject->*m_pMethod)();
  }

  bool assign(const IFunctor& other) override
  {
    auto* same = dynamic_cast<const TCFunctor0*>(&other);
    if (!same || typeid(other) != typeid(TCFunctor0))
      return false;
    m_pObject = same->m_pObject;
    m_pMethod = same->m_pMethod;
    m_DefaultResult = same->m_DefaultResult;
    return true;
  }

  TCFunctor0* clone() const override { return new TCFunctor0(*this); }
  const char* typeName() const override { return typeid(TCFunctor0).name(); }
  const char* ownerTypeName() const override { return typeid(C).name(); }
  bool isBound() const override { return m_pObject && m_pMethod; }

  C* object() const { return m_pObject; }
  Method method() const { return m_pMethod; }

private:
  C* m_pObject;
  Method m_pMethod;
  R m_DefaultResult;
};

// Calls (object->*method)(arg); an unbound delegate returns the default result.
template <class C, class R, class A>
class TCFunctor1 : public TIFunctor1<R, A>
{
public:
  using Method = R (C::*)(A);

  TCFunctor1(C* object, Method method, R defaultResult = R())
    : m_pObject(object), m_pMethod(method), m_DefaultResult(defaultResult)
  {
  }

  R operator()(A arg) override
  {
    if (!m_pObject || !m_pMethod)
      return m_DefaultResult;
    return (m_pObject->*m_pMethod)(std::forward<A>(arg));
  }

  bool assign(const IFunctor& other) override
  {
    auto* same = dynamic_cast<const TCFunctor1*>(&other);
    if (!same || typeid(other) != typeid(TCFunctor1))
      return false;
    m_pObject = same->m_pObject;
    m_pMethod = same->m_pMethod;
    m_DefaultResult = same->m_DefaultResult;
    return true;
  }

  TCFunctor1* clone() const override { return new TCFunctor1(*this); }
  const char* typeName() const override { return typeid(TCFunctor1).name(); }
  const char* ownerTypeName() const override { return typeid(C).name(); }
  bool isBound() const override { return m_pObject && m_pMethod; }

  C* object() const { return m_pObject; }
  Method method() const { return m_pMethod; }

private:
  C* m_pObject;
  Method m_pMethod;
  R m_DefaultResult;
};

// Counted owning holder of one delegate (or any object): copies share it, the last one deletes it.
// Lists of holders keep handlers alive exactly as long as the object that registered them.
template <class T>
class TCSmart
{
public:
  TCSmart() = default;
  explicit TCSmart(T* object) : m_pObject(object), m_pCount(object ? new std::size_t(1) : nullptr) {}
  TCSmart(const TCSmart& other) : m_pObject(other.m_pObject), m_pCount(other.m_pCount) { retain(); }
  TCSmart(TCSmart&& other) noexcept : m_pObject(other.m_pObject), m_pCount(other.m_pCount)
  {
    other.m_pObject = nullptr;
    other.m_pCount = nullptr;
  }
  ~TCSmart() { release(); }

  TCSmart& operator=(TCSmart other) noexcept
  {
    std::swap(m_pObject, other.m_pObject);
    std::swap(m_pCount, other.m_pCount);
    return *this;
  }

  void reset(T* object = nullptr) { *this = TCSmart(object); }
  T* get() const { return m_pObject; }
  T* operator->() const { return m_pObject; }
  T& operator*() const { return *m_pObject; }
  explicit operator bool() const { return m_pObject != nullptr; }
  std::size_t useCount() const { return m_pCount ? *m_pCount : 0; }

private:
  void retain()
  {
    if (m_pCount)
      ++*m_pCount;
  }
  void release()
  {
    if (m_pCount && --*m_pCount == 0)
    {
      delete m_pObject;
      delete m_pCount;
    }
    m_pObject = nullptr;
    m_pCount = nullptr;
  }

  T* m_pObject = nullptr;
  std::size_t* m_pCount = nullptr;
};
