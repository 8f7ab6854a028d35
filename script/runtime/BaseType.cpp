/*
 * Gives script types their shared defaults: size and alignment from the kind, names and hashes for
 * comparison, and a null or false answer to element, member, assignment and increment requests.
 */
#include "script/runtime/BaseType.h"

namespace
{
std::string buildDisplayName(const std::string& name, bool isConst)
{
  return isConst ? "const " + name : name;
}
} // namespace

CCBaseType::CCBaseType(std::uint8_t kind, std::shared_ptr<CCBaseType> base, const char* name, bool isConst)
  : m_uKind(kind)
  , m_pBase(std::move(base))
  , m_Name(makeHashedName(name))
  , m_bConst(isConst)
{
  if (!m_Name.text.empty())
    m_sDisplayName = buildDisplayName(m_Name.text, isConst);
}

CCBaseType::~CCBaseType() = default;

std::uint64_t CCBaseType::getSize()
{
  // Zero doubles as "not computed yet", so a type of size 0 goes through the chain below on each
  // call.
  if (m_iCachedSize)
    return m_iCachedSize;
  std::uint64_t size = 0;
  // Integer kinds pair up by width: TK_WORD (3) gives 1 << 1 = 2 bytes, TK_INT (6) gives 1 << 2 =
  // 4.
  if (m_uKind >= 1 && m_uKind <= 8)
    size = std::uint64_t(1) << ((m_uKind - 1) / 2);
  else if (m_uKind == TK_FLOAT)
    size = 4;
  else if (m_uKind == TK_DOUBLE)
    size = 8;
  m_iCachedSize = size;
  return size;
}

std::uint64_t CCBaseType::getAlignment()
{
  const std::uint64_t size = getSize();
  // A type without a size still reports a usable alignment of 1.
  return size ? size : 1;
}

CCBaseType* CCBaseType::getElement(SExpCell&, std::int32_t)
{
  return nullptr;
}

bool CCBaseType::findMember(SVMContext*, SExpCell&, const SHashedName&)
{
  return false;
}

bool CCBaseType::resolveAccess(SVMContext*, SExpCell&)
{
  return false;
}

bool CCBaseType::assignFromCell(SVMContext*, SExpCell&, const SExpCell&)
{
  return false;
}

bool CCBaseType::incrementBy(SExpCell&, std::int32_t)
{
  return false;
}

const std::string& CCBaseType::getName()
{
  return m_sDisplayName;
}

std::uint32_t CCBaseType::getTypeHash()
{
  return std::uint32_t(m_Name.hash);
}

std::uint32_t CCBaseType::getQualifiedTypeHash()
{
  return getTypeHash() + (m_bConst ? 256u : 0u);
}

bool CCBaseType::isSameType(CCBaseType* other)
{
  // Unqualified hashes are compared, so constness makes no difference here.
  return other && other->getTypeHash() == getTypeHash();
}

void CCBaseType::setConst(bool isConst)
{
  m_bConst = isConst;
  m_sDisplayName = buildDisplayName(m_Name.text, isConst);
}
