#include "objects/Creator.h"

#include "objects/GameObject.h"

#include <sanitizer/asan_interface.h>

#include <charconv>
#include <string>

namespace SimulationSystem
{
CCreator::~CCreator()
{
  for (void* block : m_FreeBlocks)
  {
    ASAN_UNPOISON_MEMORY_REGION(block, m_BlockSize);
    ::operator delete(block, std::align_val_t(alignof(CGameObject)));
  }
}

void* CCreator::takeBlock(std::size_t size)
{
  // Aligned as the class is: the objects' own delete gives the block back so.
  if (m_FreeBlocks.empty() || size != m_BlockSize)
    return ::operator new(size, std::align_val_t(alignof(CGameObject)));
  void* block = m_FreeBlocks.back();
  m_FreeBlocks.pop_back();
  ASAN_UNPOISON_MEMORY_REGION(block, size);
  return block;
}

bool CCreator::releaseObject(CGameObject* object, const std::type_info& type, std::size_t size)
{
  if (!object)
    return false;
  if (typeid(*object) != type || (m_BlockSize != 0 && size != m_BlockSize))
    return deleteObject(object);
  void* block = dynamic_cast<void*>(object);
  object->~CGameObject();
  m_BlockSize = size;
  // A kept block stays out of reach of the sanitizer's users, as freed memory would.
  ASAN_POISON_MEMORY_REGION(block, size);
  m_FreeBlocks.push_back(block);
  return true;
}

bool CCreator::deleteObject(CGameObject* object)
{
  if (!object)
    return false;
  delete object;
  return true;
}

void CCreator::nameObject(CGameObject* object, const char* className, std::int32_t gid)
{
  // "<class>_<gid>", built without a format parse: every create names its object.
  std::string name(className ? className : "");
  char digits[12];
  const auto [end, error] = std::to_chars(digits, digits + sizeof(digits), gid);
  name += '_';
  name.append(digits, end);
  object->setName(name.c_str());
}
} // namespace SimulationSystem
