#pragma once
// Small-buffer vector: N elements in place, then a heap block that grows by an eighth plus N.
// Elements are copied as raw bytes, so T must be trivially copyable.
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

template <class T, int N = 16>
class CQuickVector
{
  static_assert(std::is_trivially_copyable_v<T>, "CQuickVector copies its elements as bytes");
  static_assert(N > 0, "CQuickVector needs room in place");

public:
  CQuickVector() = default;
  CQuickVector(const CQuickVector& other) { assign(other); }
  CQuickVector& operator=(const CQuickVector& other)
  {
    if (this != &other)
    {
      m_iCount = 0;
      assign(other);
    }
    return *this;
  }
  ~CQuickVector() { freeStorage(); }

  int size() const { return m_iCount; }
  int capacity() const { return m_iCapacity; }
  bool empty() const { return m_iCount == 0; }
  bool onHeap() const { return m_pHeap != nullptr; }

  T* data() { return m_pData; }
  const T* data() const { return m_pData; }
  T& operator[](int index) { return m_pData[index]; }
  const T& operator[](int index) const { return m_pData[index]; }
  T* begin() { return m_pData; }
  T* end() { return m_pData + m_iCount; }
  const T* begin() const { return m_pData; }
  const T* end() const { return m_pData + m_iCount; }
  T& back() { return m_pData[m_iCount - 1]; }

  void push_back(const T& value)
  {
    T copy = value; // value may live in this vector's storage
    if (m_iCount == m_iCapacity)
      grow(m_iCount + 1);
    m_pData[m_iCount++] = copy;
  }

  // Shifts the tail up by one; index may equal size().
  void insert(int index, const T& value)
  {
    T copy = value;
    if (m_iCount == m_iCapacity)
      grow(m_iCount + 1);
    std::memmove(static_cast<void*>(m_pData + index + 1), m_pData + index,
                 sizeof(T) * std::size_t(m_iCount - index));
    m_pData[index] = copy;
    ++m_iCount;
  }

  // Shifts the tail down by one, keeping the order.
  void removeAt(int index)
  {
    std::memmove(static_cast<void*>(m_pData + index), m_pData + index + 1,
                 sizeof(T) * std::size_t(m_iCount - index - 1));
    --m_iCount;
  }

  // Removes the first element equal to value; false when there is none.
  bool remove(const T& value)
  {
    for (int i = 0; i < m_iCount; ++i)
    {
      if (std::memcmp(&m_pData[i], &value, sizeof(T)) == 0)
      {
        removeAt(i);
        return true;
      }
    }
    return false;
  }

  // Keeps the storage; only the count goes.
  void clear() { m_iCount = 0; }

  void resize(int count, bool zeroFill = true)
  {
    if (count > m_iCapacity)
      grow(count);
    if (zeroFill && count > m_iCount)
      std::memset(static_cast<void*>(m_pData + m_iCount), 0, sizeof(T) * std::size_t(count - m_iCount));
    m_iCount = count;
  }

  void reserve(int count)
  {
    if (count > m_iCapacity)
      grow(count);
  }

  // Back to the empty in-place state.
  void freeStorage()
  {
    std::free(m_pHeap);
    m_pHeap = nullptr;
    m_pData = inlineData();
    m_iCount = 0;
    m_iCapacity = N;
  }

private:
  T* inlineData() { return reinterpret_cast<T*>(m_Inline); }

  void assign(const CQuickVector& other)
  {
    reserve(other.m_iCount);
    if (other.m_iCount)
      std::memcpy(static_cast<void*>(m_pData), other.m_pData, sizeof(T) * std::size_t(other.m_iCount));
    m_iCount = other.m_iCount;
  }

  void grow(int needed)
  {
    int capacity = m_iCount + m_iCount / 8 + N;
    if (capacity < needed)
      capacity = needed;
    void* block = std::realloc(m_pHeap, sizeof(T) * std::size_t(capacity));
    if (!block)
      throw std::bad_alloc();
    if (!m_pHeap && m_iCount)
      std::memcpy(block, m_pData, sizeof(T) * std::size_t(m_iCount));
    m_pHeap = static_cast<T*>(block);
    m_pData = m_pHeap;
    m_iCapacity = capacity;
  }

  // The count beside the data pointer and in front of the elements: a short vector is read on
  // one cache line, not on its first and last.
  T* m_pData = inlineData();
  T* m_pHeap = nullptr;
  int m_iCount = 0;
  int m_iCapacity = N;
  alignas(T) unsigned char m_Inline[sizeof(T) * N];
};
