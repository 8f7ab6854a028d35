#pragma once
// SSmartPtr: the reference-counted shared handle of the system. A handle holds an object pointer and a pointer to a heap 32-bit count shared by
// its copies. Copying adds a reference; releasing takes the handle type's own process-wide
// recursive mutex (one of four, made at start-up), decrements the count and, when it drops to 0
// or below, frees the count and the object (through the deleter) and clears both pointers.
// A handle with no count does nothing on release.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

// The four process-wide recursive mutexes under which reference counts are released.
enum ESmartMutex : int
{
  SMART_MUTEX_DEFAULT = 0,
  SMART_MUTEX_CONFIG = 1, // configuration readers handed out by CCFGPool (common)
  SMART_MUTEX_SCRIPT = 2, // script values and types
  SMART_MUTEX_OBJECT = 3, // everything else that wants its own lock
  SMART_MUTEX_COUNT = 4
};

// The mutex of index (0..3); other indexes are taken modulo 4.
std::recursive_mutex& smartPtrMutex(int index);

// Deleter of the pointee and the choice of its mutex. Specialise (or pass another deleter with
// the same two static members) for a type that must be freed otherwise or lock another mutex.
template <class T>
struct SSmartDeleter
{
  static constexpr int kMutex = SMART_MUTEX_DEFAULT;
  static void destroy(T* object) { delete object; }
};

template <class T, class D = SSmartDeleter<T>>
class SSmartPtr
{
public:
  using Count = std::atomic<std::int32_t>;

  SSmartPtr() = default;
  // Takes ownership of object (a new count of 1); a null object gives an empty handle.
  explicit SSmartPtr(T* object)
  {
    if (object)
    {
      m_pObject = object;
      m_pCount = new Count(1);
    }
  }
  SSmartPtr(const SSmartPtr& other) : m_pObject(other.m_pObject), m_pCount(other.m_pCount)
  {
    if (m_pCount)
      m_pCount->fetch_add(1, std::memory_order_relaxed);
  }
  SSmartPtr(SSmartPtr&& other) noexcept
      : m_pObject(std::exchange(other.m_pObject, nullptr)), m_pCount(std::exchange(other.m_pCount, nullptr))
  {
  }
  SSmartPtr& operator=(const SSmartPtr& other)
  {
    if (this != &other)
    {
      SSmartPtr copy(other);
      swap(copy);
    }
    return *this;
  }
  SSmartPtr& operator=(SSmartPtr&& other) noexcept
  {
    if (this != &other)
    {
      release();
      m_pObject = std::exchange(other.m_pObject, nullptr);
      m_pCount = std::exchange(other.m_pCount, nullptr);
    }
    return *this;
  }
  ~SSmartPtr() noexcept { release(); }

  // Drops this handle's reference under the type's mutex; frees count and object at zero.
  void release() noexcept
  {
    if (!m_pCount)
      return;
    std::lock_guard lock(smartPtrMutex(D::kMutex));
    if (m_pCount->fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0)
    {
      delete m_pCount;
      if (m_pObject)
        D::destroy(m_pObject);
    }
    m_pCount = nullptr;
    m_pObject = nullptr;
  }

  void swap(SSmartPtr& other) noexcept
  {
    std::swap(m_pObject, other.m_pObject);
    std::swap(m_pCount, other.m_pCount);
  }

  T* get() const { return m_pObject; }
  T* operator->() const { return m_pObject; }
  T& operator*() const { return *m_pObject; }
  explicit operator bool() const { return m_pObject != nullptr; }
  bool operator==(const SSmartPtr& other) const { return m_pObject == other.m_pObject; }
  // References held by all copies; 0 for an empty handle.
  std::int32_t useCount() const { return m_pCount ? m_pCount->load(std::memory_order_relaxed) : 0; }

private:
  T* m_pObject = nullptr;
  Count* m_pCount = nullptr;
};
