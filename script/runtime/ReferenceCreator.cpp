/*
 * Makes and finds the reference objects that stand for names in compiled code. The constructor
 * files prototypes under their kind codes; getReference picks one, hashes the name and lets the
 * prototype create the reference. The result then belongs either to the creator's own uncached
 * lists or to the reference table of the current module, so cached kinds need setModuleReferences
 * to be called first. The two free functions serve execution instead and index the context's
 * native and extern tables by registry position.
 */
#include "script/runtime/ReferenceCreator.h"

#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/CodeModule.h"
#include "script/runtime/HashedName.h"

// The natives table is a bare pointer without a length, so the index is checked against the
// registry's handler count; the table must have at least that many entries. An empty slot gives
// false just as a failing handler does.
bool callRegistryFunction(SVMContext* context, std::int32_t index, SExpCell* args,
                          std::int32_t count, SExpCell* result)
{
  if (!context || !context->m_Registry || !context->m_Natives || index < 0 ||
      std::size_t(index) >= context->m_Registry->handlers().size())
    return false;
  const auto* natives = static_cast<const ExpNativeFunction*>(context->m_Natives);
  return natives[index] && natives[index](args, count, result, context);
}

// out is written on success only. An extern slot holds a pointer to a cell, and a null slot counts
// as absent.
bool registryTypeCell(SVMContext* context, std::int32_t index, SExpCell* out)
{
  if (!context || !context->m_Registry || !context->m_Externs || index < 0 ||
      std::size_t(index) >= context->m_Registry->variables().size() || !context->m_Externs[index])
    return false;
  const SExpCell& cell = *context->m_Externs[index];
  out->value = cell.value;
  out->kind = cell.kind;
  out->type = cell.type;
  return true;
}

// The bytes are taken by shifts, lowest first, so the hash does not depend on the machine's byte
// order: kind 258 is hashed as 2, 1, 0, 0.
std::size_t CReferenceCreator::SKindHash::operator()(std::int32_t kind) const
{
  const auto bits = std::uint32_t(kind);
  const std::uint8_t bytes[4] = {std::uint8_t(bits), std::uint8_t(bits >> 8),
                                 std::uint8_t(bits >> 16), std::uint8_t(bits >> 24)};
  return std::size_t(fnv1a64(bytes, 4));
}

CExpReference* CReferenceCreator::CLocalRef::create(CReferenceCreator* creator,
                                                    const SHashedName& name)
{
  return new CLocalRef(creator, name);
}

CExpReference* CReferenceCreator::CStaticRef::create(CReferenceCreator* creator,
                                                     const SHashedName& name)
{
  return new CStaticRef(creator, name);
}

CReferenceCreator::CReferenceCreator()
  : m_Prototypes(8)
{
  m_Prototypes.max_load_factor(1.0f);
  m_Registry = new CBuiltinRegistry();
  m_Registry->mergeFrom(coreRegistry());
  // Prototypes stand for a kind and not for a name, so they share an empty one, and those that
  // take an index get -1.
  const SHashedName empty = makeHashedName("");
  registerPrototype(new CConstRef(this, empty));
  registerPrototype(new CMemberRef(this, empty));
  registerPrototype(new CLocalRef(this, empty));
  registerPrototype(new CStaticRef(this, empty));
  registerPrototype(new CLocalFuncRef(this, empty));
  registerPrototype(new CGlobalFuncRef(this, empty, -1));
  registerPrototype(new CGlobalVarRef(this, empty, -1));
  registerPrototype(new CExternFuncRef(this, empty, -1));
  registerPrototype(new CExternVarRef(this, empty, -1));
}

// Cached references are not deleted here: they stay in their module's table, and clearReferences
// merely drops the pointer to that module.
CReferenceCreator::~CReferenceCreator()
{
  delete m_Registry;
  clearReferences();
  for (auto& entry : m_Prototypes)
    delete entry.second;
}

std::istream* CReferenceCreator::openSource(const std::string& path)
{
  return openDiskSource(path);
}

void CReferenceCreator::closeSource(std::istream* stream)
{
  closeDiskSource(stream);
}

std::uint32_t CReferenceCreator::sourceStamp(const std::string& path)
{
  return diskSourceStamp(path);
}

// Takes ownership whatever the outcome: after false the pointer has already been deleted and must
// not be used.
bool CReferenceCreator::registerPrototype(CExpReference* prototype)
{
  if (!m_Prototypes.emplace(prototype->getKind(), prototype).second)
  {
    delete prototype;
    return false;
  }
  return true;
}

// With null returned for an unknown kind, the new prototype was not stored and still belongs to
// the caller.
CExpReference* CReferenceCreator::replacePrototype(CExpReference* prototype)
{
  auto found = m_Prototypes.find(prototype->getKind());
  if (found == m_Prototypes.end())
    return nullptr;
  CExpReference* old = found->second;
  found->second = prototype;
  return old;
}

// Pointers that getReference gave out for uncached kinds dangle after this call. Cached kinds
// yield null until a module is set again.
void CReferenceCreator::clearReferences()
{
  for (auto& scope : m_UncachedReferences)
    for (CExpReference* reference : scope.second)
      delete reference;
  m_UncachedReferences.clear();
  m_ModuleReferences = nullptr;
}

// Looks up without creating. Uncached kinds give null because their references are kept in plain
// lists, not by name. A null name is looked up as the empty text.
CExpReference* CReferenceCreator::findReference(std::int32_t kind, const char* name)
{
  auto prototype = m_Prototypes.find(kind);
  if (prototype == m_Prototypes.end() || prototype->second->isUncached() || !m_ModuleReferences)
    return nullptr;
  // Kinds with the same scope class share one table of names, so the reference found can be of
  // another kind than the one asked for.
  auto scope = m_ModuleReferences->references.find(prototype->second->getScopeClass());
  if (scope == m_ModuleReferences->references.end())
    return nullptr;
  auto found = scope->second.find(name ? name : "");
  return found == scope->second.end() ? nullptr : found->second.reference;
}

CExpReference* CReferenceCreator::getReference(std::int32_t kind, const char* name)
{
  auto found = m_Prototypes.find(kind);
  if (found == m_Prototypes.end())
    return nullptr;
  CExpReference* prototype = found->second;
  const SHashedName hashed = makeHashedName(name);
  if (prototype->isUncached())
  {
    // Each call for an uncached kind makes a new object, even for a repeated name; the list keeps
    // it so that clearReferences can delete it.
    CExpReference* reference = prototype->create(this, hashed);
    if (reference)
      m_UncachedReferences[prototype->getScopeClass()].push_back(reference);
    return reference;
  }
  if (!m_ModuleReferences)
    return nullptr; // cached references live in a module
  auto& scope = m_ModuleReferences->references[prototype->getScopeClass()];
  auto cached = scope.find(hashed.text);
  if (cached != scope.end())
    return cached->second.reference;
  CExpReference* reference = prototype->create(this, hashed);
  if (!reference)
    return nullptr;
  // The creation may have cached the same name already (a global resolved to an extern).
  auto inserted = scope.emplace(hashed.text, SModuleReference{0, reference});
  // If creation filed this very object, the pointers match and it must live. If it filed another
  // one under the name, the new object is the duplicate and the filed one is returned.
  if (!inserted.second && inserted.first->second.reference != reference)
    delete reference;
  return inserted.first->second.reference;
}

// Asks the prototype alone, so no reference is cached and no current module is needed.
bool CReferenceCreator::isResolvable(std::int32_t kind, const char* name)
{
  auto found = m_Prototypes.find(kind);
  return found != m_Prototypes.end() && found->second->isKnown(makeHashedName(name));
}

// The counter lives in the module, so numbering is per module, and a number is used up by the call
// itself. Without a module the result is -1.
std::int32_t CReferenceCreator::nextExternFunctionIndex()
{
  return m_ModuleReferences ? m_ModuleReferences->nextExternFunction++ : -1;
}

// Variables are counted apart from functions, so both can have the same index in one module.
std::int32_t CReferenceCreator::nextExternVariableIndex()
{
  return m_ModuleReferences ? m_ModuleReferences->nextExternVariable++ : -1;
}

int CReferenceCreator::registryTypeIndex(const std::string& name) const
{
  return m_Registry->findVariable(makeHashedName(name.c_str()));
}

int CReferenceCreator::registryFunctionIndex(const std::string& name) const
{
  return m_Registry->findFunction(makeHashedName(name.c_str()));
}
