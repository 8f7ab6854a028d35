#include "interfaces/common/CfgPool.h"

#include "interfaces/common/TextHelpers.h"

#include <algorithm>

CCFGPool* CCFGPool::inst()
{
  static CCFGPool* pool = new CCFGPool(); // never destroyed: handles may outlive static destructors
  return pool;
}

std::string CCFGPool::normalise(const char* path)
{
  return correctFileName(path ? path : "");
}

CFGHandle CCFGPool::getConfig(const char* path)
{
  if (!path || !*path)
    return {};
  std::string key = normalise(path);
  {
    std::lock_guard lock(m_Lock);
    auto it = m_Configs.find(key);
    if (it != m_Configs.end())
      return it->second;
  }
  // Parse outside the lock; if another thread parsed the same file meanwhile, keep the first.
  CFGHandle handle(new CFGREADER(path, true, false));
  if (!handle->IsLoaded())
    return handle;
  std::lock_guard lock(m_Lock);
  auto [it, inserted] = m_Configs.emplace(key, handle);
  return it->second;
}

void CCFGPool::free()
{
  std::unordered_map<std::string, CFGHandle> old;
  {
    std::lock_guard lock(m_Lock);
    old.swap(m_Configs);
  }
  // Handles are released here, outside the pool's lock.
}

std::size_t CCFGPool::size() const
{
  std::lock_guard lock(m_Lock);
  return m_Configs.size();
}

bool CCFGPool::contains(const char* path) const
{
  std::lock_guard lock(m_Lock);
  return m_Configs.count(normalise(path)) != 0;
}
