/*
 * Calls member functions through functors that hold an object and a method, and checks the counted
 * holder that also owns their clones. The small target structs record what reached them, so a test
 * can call a functor and then read which object was hit and with what value.
 */
#include "base/Functor.h"

#include <gtest/gtest.h>

#include <list>

namespace
{
struct CTarget
{
  int m_iCalls = 0;
  unsigned m_uLast = 0;
  bool onEvent()
  {
    ++m_iCalls;
    return true;
  }
  bool onValue(unsigned value)
  {
    m_uLast = value;
    return value != 0;
  }
};

struct COther
{
  bool onValue(unsigned) { return false; }
};

struct CCounted
{
  static int ms_iAlive;
  CCounted() { ++ms_iAlive; }
  ~CCounted() { --ms_iAlive; }
};
int CCounted::ms_iAlive = 0;
} // namespace

TEST(Functor, CallsBoundMemberAndReportsTypes)
{
  CTarget target;
  TCFunctor0<CTarget, bool> f0(&target, &CTarget::onEvent);
  TCFunctor1<CTarget, bool, unsigned> f1(&target, &CTarget::onValue);
  TIFunctor0<bool>& i0 = f0;
  TIFunctor1<bool, unsigned>& i1 = f1;
  EXPECT_TRUE(i0());
  EXPECT_TRUE(i1.call(7));
  // onValue(0) returns false and also sets m_uLast back from 7 to 0, which the check on m_uLast
  // relies on.
  EXPECT_FALSE(i1(0));
  EXPECT_EQ(1, target.m_iCalls);
  EXPECT_EQ(0u, target.m_uLast);
  EXPECT_EQ(0, f0.argCount());
  EXPECT_EQ(1, f1.argCount());
  EXPECT_STREQ(typeid(CTarget).name(), f1.ownerTypeName());
  EXPECT_STREQ(typeid(unsigned).name(), f1.argTypeName());
  EXPECT_STREQ(typeid(bool).name(), f1.resultTypeName());
  EXPECT_STREQ("", f0.argTypeName());
}

TEST(Functor, UnboundReturnsDefaultResult)
{
  // The third argument is the result for a functor without an object. onValue(0) would give false,
  // so true can only come from that default.
  TCFunctor1<CTarget, bool, unsigned> f(nullptr, &CTarget::onValue, true);
  EXPECT_FALSE(f.isBound());
  EXPECT_TRUE(f(0));
}

TEST(Functor, AssignOnlyFromSameTypeAndCloneKeepsTarget)
{
  CTarget a, b;
  COther other;
  TCFunctor1<CTarget, bool, unsigned> fa(&a, &CTarget::onValue);
  TCFunctor1<CTarget, bool, unsigned> fb(&b, &CTarget::onValue);
  TCFunctor1<COther, bool, unsigned> fo(&other, &COther::onValue);
  TCFunctor0<CTarget, bool> f0(&a, &CTarget::onEvent);
  // fo differs only in its owner type and f0 in its argument count; both are refused.
  EXPECT_FALSE(fa.assign(fo));
  EXPECT_FALSE(fa.assign(f0));
  EXPECT_TRUE(fa.assign(fb));
  fa(5);
  EXPECT_EQ(5u, b.m_uLast);
  EXPECT_EQ(0u, a.m_uLast);

  TCSmart<TIFunctor1<bool, unsigned>> copy(fb.clone());
  (*copy)(9);
  EXPECT_EQ(9u, b.m_uLast);
  EXPECT_STREQ(fb.typeName(), copy->typeName());
}

TEST(Functor, SmartHolderDeletesWithLastCopy)
{
  {
    std::list<TCSmart<CCounted>> list;
    TCSmart<CCounted> first(new CCounted);
    list.push_back(first);
    list.push_back(first);
    // The local holder and two list copies make three. After reset() and pop_front() the list's
    // remaining copy keeps the object alive until the scope ends.
    EXPECT_EQ(3u, first.useCount());
    first.reset();
    list.pop_front();
    EXPECT_EQ(1, CCounted::ms_iAlive);
  }
  EXPECT_EQ(0, CCounted::ms_iAlive);
  TCSmart<CCounted> empty;
  EXPECT_FALSE(empty);
  EXPECT_EQ(0u, empty.useCount());
}
