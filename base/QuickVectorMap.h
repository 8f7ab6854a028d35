#pragma once
// Small ordered map: sorted keys and parallel values, N of each in place.
// Lookups test the first and last key before a binary search, which serves ids added in order.
#include "base/QuickVector.h"

// E is kept for the type's spelling only; Default points at the value findOrInsert copies
// for a new key (nullptr: a zero value).
template <class K, class V, int E, int N, const V* Default>
class CQuickVectorMap
{
public:
  CQuickVectorMap() { initStorage(); }
  virtual ~CQuickVectorMap() = default;

  int size() const { return m_iCount; }
  bool empty() const { return m_iCount == 0; }
  const K& keyAt(int index) const { return m_Keys[index]; }
  V& valueAt(int index) { return m_Values[index]; }
  const V& valueAt(int index) const { return m_Values[index]; }
  const K& firstKey() const { return m_FirstKey; }
  const K& lastKey() const { return m_LastKey; }
  const CQuickVector<K, N>& keys() const { return m_Keys; }
  const CQuickVector<V, N>& values() const { return m_Values; }

  // Index of key, or -1.
  int find(const K& key) const
  {
    if (m_iCount == 0)
      return -1;
    if (key == m_FirstKey)
      return 0;
    if (key == m_LastKey)
      return m_iCount - 1;
    if (key < m_FirstKey || m_LastKey < key || m_iCount <= 2)
      return -1;
    const int index = lowerBound(key);
    return m_Keys[index] == key ? index : -1;
  }

  // Index of the first key not below key (size() when every key is below it).
  int lowerBound(const K& key) const
  {
    // One comparison a halving and no early exit: fewer jumps than a bisection that also tests
    // for equality, and the jumps a step's repeated look-ups take are learnt by the predictor.
    const K* base = m_Keys.data();
    int count = m_iCount;
    if (count == 0)
      return 0;
    while (count > 1)
    {
      const int half = count / 2;
      if (base[half - 1] < key)
        base += half;
      count -= half;
    }
    return int(base - m_Keys.data()) + (*base < key ? 1 : 0);
  }

  // Where key would go, or -1 when it is present.
  virtual int insertPosition(const K& key) const
  {
    if (m_iCount == 0 || key < m_FirstKey)
      return 0;
    if (m_LastKey < key)
      return m_iCount;
    if (key == m_FirstKey || key == m_LastKey)
      return -1;
    const int index = lowerBound(key);
    return m_Keys[index] == key ? -1 : index;
  }

  // Position of the new pair, or -1 when key was present (nothing changes then).
  int insert(const K& key, const V& value)
  {
    int position = insertPosition(key);
    if (position < 0)
      return -1;
    m_Keys.insert(position, key);
    m_Values.insert(position, value);
    if (position == 0)
      m_FirstKey = key;
    if (position == m_iCount)
      m_LastKey = key;
    ++m_iCount;
    return position;
  }

  // Removes key and its value, keeping the order; false when absent.
  bool erase(const K& key)
  {
    int index = find(key);
    if (index < 0)
      return false;
    m_Keys.removeAt(index);
    m_Values.removeAt(index);
    --m_iCount;
    if (m_iCount > 0)
    {
      m_FirstKey = m_Keys[0];
      m_LastKey = m_Keys[m_iCount - 1];
    }
    return true;
  }

  V& findOrInsert(const K& key)
  {
    int index = find(key);
    if (index < 0)
      index = insert(key, defaultValue());
    return m_Values[index];
  }

  void initStorage()
  {
    m_Keys.freeStorage();
    m_Values.freeStorage();
    m_iCount = 0;
    m_FirstKey = K();
    m_LastKey = K();
  }

  void freeStorage()
  {
    m_Values.freeStorage();
    m_Keys.clear();
    m_iCount = 0;
  }

  void freeAllStorage()
  {
    m_Keys.freeStorage();
    m_Values.freeStorage();
    m_iCount = 0;
  }

  void clear()
  {
    m_Keys.clear();
    m_Values.clear();
    m_iCount = 0;
  }

private:
  static V defaultValue()
  {
    if constexpr (Default != nullptr)
      return *Default;
    else
      return V{};
  }

  // The count and the key range first: a look-up starts with them, then reads the keys.
  int m_iCount = 0;
  K m_FirstKey{};
  K m_LastKey{};
  CQuickVector<K, N> m_Keys;
  CQuickVector<V, N> m_Values;
};
