#include "script/runtime/VMContext.h"

#include "script/runtime/Typedef.h"

#include <cstring>

SVMContext::SVMContext(CExpVM* vm)
  : m_VM(vm)
{
}

void* SVMContext::nextArgument()
{
  if (m_ArgPtrTop >= ARG_CELLS - 1)
    return nullptr;
  ++m_ArgPtrTop;
  return m_ArgPtrs[m_ArgPtrTop];
}

void SVMContext::pushObjectPointer(void* pointer)
{
  if (m_ArgPtrTop < 0)
    return;
  m_ArgPtrs[m_ArgPtrTop] = pointer;
  --m_ArgPtrTop;
}

CCBaseType* SVMContext::getPointerType(CCBaseType* pointee)
{
  const std::uint32_t key = pointee->getQualifiedTypeHash();
  auto found = m_PointerTypes.find(key);
  if (found != m_PointerTypes.end())
    return found->second.get();
  auto type = std::make_shared<CCTypedef>(pointee->shared_from_this(), -1, false);
  m_PointerTypes.emplace(key, type);
  return type.get();
}

CCBaseType* SVMContext::getConstVariant(CCBaseType* type, bool isConst)
{
  if (type->isConst() == isConst)
    return type;
  const std::uint32_t key = type->getQualifiedTypeHash();
  auto found = m_ConstVariants.find(key);
  if (found != m_ConstVariants.end())
    return found->second.get();
  auto variant = type->clone();
  variant->setConst(isConst);
  m_ConstVariants.emplace(key, variant);
  return variant.get();
}

CCBaseType* SVMContext::getArrayType(CCBaseType* element, const std::int32_t* dims, std::int32_t dimCount,
                                     std::int32_t typeHash, std::int32_t& slot)
{
  std::vector<std::uint8_t> bytes(std::size_t(dimCount) * 4);
  for (std::int32_t i = 0; i < dimCount; ++i)
    for (int b = 0; b < 4; ++b)
      bytes[std::size_t(i) * 4 + std::size_t(b)] = std::uint8_t(std::uint32_t(dims[i]) >> (8 * b));
  const auto dimsHash = std::int32_t(std::uint32_t(fnv1a64(bytes.data(), bytes.size())));
  const auto elementHash = std::int32_t(element->getQualifiedTypeHash());
  for (std::size_t i = 0; i < m_ArrayTypes.size(); ++i)
  {
    if (m_ArrayTypes[i].elementHash == elementHash && m_ArrayTypes[i].dimsHash == dimsHash)
    {
      slot = std::int32_t(i + 1);
      return m_ArrayTypes[i].type.get();
    }
  }
  if (dimCount < 1)
    return nullptr;
  std::shared_ptr<CCBaseType> type = std::make_shared<CCTypedef>(element->shared_from_this(), dims[dimCount - 1], false);
  for (std::int32_t i = dimCount - 2; i >= 0; --i)
    type = std::make_shared<CCTypedef>(type, dims[i], false);
  m_ArrayTypes.push_back({typeHash, dimsHash, elementHash, type});
  slot = std::int32_t(m_ArrayTypes.size());
  return type.get();
}
