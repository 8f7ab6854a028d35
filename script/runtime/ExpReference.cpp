/*
 * Builds and evaluates the references that compiled code holds to literals, members, functions and
 * variables. Where a name needs a lookup, create asks the creator and keeps the index in the new
 * reference; getValue later turns the reference into a cell. CGlobalFuncRef::create is the wide
 * entry, since one name may come back as a type, function or extern reference. Functions and
 * members evaluate to their own address through selfValue, while constants copy a cell parsed once
 * in the constructor.
 */
#include "script/runtime/ExpReference.h"

#include "script/runtime/Literal.h"
#include "script/runtime/ReferenceCreator.h"

#include <istream>

bool CExpReference::selfValue(SExpCell* out)
{
  out->value = addressValue(this);
  out->kind = CK_REF | CK_BYREF;
  return true;
}

CConstRef::CConstRef(CReferenceCreator* creator, const SHashedName& name)
  : CExpReference(creator, name)
{
  parseLiteral(name.text, m_Value, m_Text);
}

bool CConstRef::getValue(SExpCell* out, SVMContext* context)
{
  out->value = m_Value.value;
  out->kind = m_Value.kind;
  if ((m_Value.kind & CK_VALUE_MASK) == CK_OBJECT)
    out->type = m_Value.type;
  return true;
}

CExpReference* CConstRef::create(CReferenceCreator* creator, const SHashedName& name)
{
  return new CConstRef(creator, name);
}

bool CMemberRef::getValue(SExpCell* out, SVMContext* context)
{
  out->type = nullptr;
  return selfValue(out);
}

CExpReference* CMemberRef::create(CReferenceCreator* creator, const SHashedName& name)
{
  return new CMemberRef(creator, name);
}

// Accepts the same four sources that create searches, because a name handled here may turn out to
// be a type or an extern.
bool CGlobalFuncRef::isKnown(const SHashedName& name)
{
  return m_Creator->registryTypeIndex(name.text) >= 0 ||
         m_Creator->registryFunctionIndex(name.text) >= 0 ||
         m_Creator->isExternFunction(name.text) || m_Creator->isExternVariable(name.text);
}

bool CGlobalFuncRef::call(SExpCell* args, std::int32_t count, SExpCell* result,
                          SVMContext* context)
{
  return callRegistryFunction(context, m_Index, args, count, result);
}

bool CGlobalFuncRef::getValue(SExpCell* out, SVMContext* context)
{
  return selfValue(out);
}

// Resolves every global name: registry types, registry functions, then the module's externs.
CExpReference* CGlobalFuncRef::create(CReferenceCreator* creator, const SHashedName& name)
{
  // Index 0 is a valid entry; a negative one means not found. A name that is both a type and a
  // function becomes a CGlobalVarRef, because the type is tried first.
  const int type = creator->registryTypeIndex(name.text);
  if (type >= 0)
    return new CGlobalVarRef(creator, name, type);
  const int function = creator->registryFunctionIndex(name.text);
  if (function >= 0)
    return new CGlobalFuncRef(creator, name, function);
  if (creator->isExternFunction(name.text))
    return creator->getReference(RK_EXTERN_FUNC, name.text.c_str());
  if (creator->isExternVariable(name.text))
    return creator->getReference(RK_EXTERN_VAR, name.text.c_str());
  return nullptr;
}

bool CLocalFuncRef::getValue(SExpCell* out, SVMContext* context)
{
  return selfValue(out);
}

CExpReference* CLocalFuncRef::create(CReferenceCreator* creator, const SHashedName& name)
{
  return new CLocalFuncRef(creator, name);
}

// Shifting puts the low byte first whatever the host's byte order: entry 258 is stored as 2, 1, 0,
// 0. load must mirror this.
bool CLocalFuncRef::save(std::FILE* file)
{
  const auto entry = std::uint32_t(m_Entry);
  const std::uint8_t bytes[4] = {std::uint8_t(entry), std::uint8_t(entry >> 8),
                                 std::uint8_t(entry >> 16), std::uint8_t(entry >> 24)};
  return std::fwrite(bytes, 1, 4, file) == 4;
}

// A short read leaves the remaining bytes zero and still sets m_Entry: 2, 1 and then the end of
// the stream gives 258 with a false result. Check the result before using the entry.
bool CLocalFuncRef::load(std::istream& stream)
{
  std::uint8_t bytes[4] = {};
  stream.read(reinterpret_cast<char*>(bytes), 4);
  m_Entry = std::int32_t(std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) |
                         (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24));
  return !stream.fail();
}

bool CGlobalVarRef::isKnown(const SHashedName& name)
{
  return m_Creator->registryTypeIndex(name.text) >= 0;
}

bool CGlobalVarRef::getValue(SExpCell* out, SVMContext* context)
{
  return registryTypeCell(context, m_Index, out);
}

CExpReference* CGlobalVarRef::create(CReferenceCreator* creator, const SHashedName& name)
{
  const int type = creator->registryTypeIndex(name.text);
  return type >= 0 ? new CGlobalVarRef(creator, name, type) : nullptr;
}

bool CExternFuncRef::isKnown(const SHashedName& name)
{
  return m_Creator->isExternFunction(name.text);
}

bool CExternFuncRef::getValue(SExpCell* out, SVMContext* context)
{
  return selfValue(out);
}

CExpReference* CExternFuncRef::create(CReferenceCreator* creator, const SHashedName& name)
{
  // An empty name gets -1 and takes no index from the creator.
  return new CExternFuncRef(creator, name,
                            name.text.empty() ? -1 : creator->nextExternFunctionIndex());
}

bool CExternVarRef::isKnown(const SHashedName& name)
{
  return m_Creator->isExternVariable(name.text);
}

CExpReference* CExternVarRef::create(CReferenceCreator* creator, const SHashedName& name)
{
  return new CExternVarRef(creator, name,
                           name.text.empty() ? -1 : creator->nextExternVariableIndex());
}
