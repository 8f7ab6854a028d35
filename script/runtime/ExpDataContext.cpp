/*
 * Resolves the extern functions and variables of a script by name against one object and remembers
 * the result per extern index. A lookup tries the object's own registrations first, then its class
 * table and that table's parents. Both entry points, callFunction and getVariable, grow their
 * cache to cover the index, check the slot's name hash and search only when it does not match.
 * Entry lists stay sorted by text for binary search. The common table at the end of the parent
 * chain carries the built-in functions defined at the bottom.
 */
#include "script/runtime/ExpDataContext.h"

#include "script/runtime/ExpHost.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Typedef.h"
#include "script/runtime/VMContext.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>

namespace SimulationSystem
{
namespace
{
// Runtime error: the object's context does not know an extern function.
constexpr std::uint8_t ERROR_OBJECT_LACKS = 25;

bool textLess(const std::string& a, const SHashedName& key)
{
  return a < key.text;
}

std::string demangledName(const std::type_info& info)
{
  int status = 0;
  // __cxa_demangle returns a malloc block, hence std::free as the deleter; if it fails, the raw
  // type name is used.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(info.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(info.name());
}
} // namespace

template <class T>
bool CExpDataContext::TCache<T>::cover(std::int32_t index)
{
  // A negative index is refused here, which makes both entry points return false.
  if (index < 0)
    return false;
  if (index < size)
    return true;
  const std::int32_t newSize = index + 1;
  if (newSize > capacity)
  {
    // Leaves an eighth of the old capacity as headroom: index 16 on the 16 inline slots gives 16 /
    // 8 + 16 + 1 = 19.
    const std::int32_t newCapacity = capacity / 8 + index + 1;
    T* block = new T[std::size_t(newCapacity)]();
    // The copy must come before heap is replaced, since data() picks the old storage through it.
    // The first time, that is the inline array, and deleting the null heap does nothing.
    std::copy(data(), data() + size, block);
    delete[] heap;
    heap = block;
    capacity = newCapacity;
  }
  // Slots that come into range start empty; a null caller or type is what marks them as
  // unresolved.
  std::fill(data() + size, data() + newSize, T{});
  size = newSize;
  return true;
}

const PCBaseType& CExpDataContext::nullType()
{
  static const PCBaseType type = std::make_shared<CCnullptr>();
  return type;
}

namespace
{
// Entries are sorted by name text.
template <class Entries>
auto lowerByText(Entries& entries, const SHashedName& key)
{
  // Insertions go through this same search, which keeps the order that it depends on. Adding an
  // entry anywhere else would make lookups miss names.
  return std::lower_bound(entries.begin(), entries.end(), key,
                          [](const auto& e, const SHashedName& k) { return textLess(e.name.text, k); });
}

template <class Entry>
const Entry* findByText(const std::vector<Entry>& entries, const SHashedName& key)
{
  auto it = lowerByText(entries, key);
  return it != entries.end() && it->name == key ? &*it : nullptr;
}

// Variables: the last registration of a name wins.
template <class Entry>
void assignByText(std::vector<Entry>& entries, Entry entry)
{
  // A name already present is overwritten in place, so the list holds one entry per name.
  auto it = lowerByText(entries, entry.name);
  if (it != entries.end() && it->name == entry.name)
    *it = std::move(entry);
  else
    entries.insert(it, std::move(entry));
}
} // namespace

CExpDataContext::CClassTable::~CClassTable()
{
  for (SFuncEntry& entry : m_Functions)
    delete entry.caller;
}

void CExpDataContext::CClassTable::addFunction(const char* text, CFuncCaller* caller)
{
  const SHashedName name = makeHashedName(text);
  auto it = lowerByText(m_Functions, name);
  // The table takes the caller over in either case: it is stored, or deleted here when this table
  // or a parent already has the name. Callers must not use the pointer after a refusal.
  if ((it != m_Functions.end() && it->name == name) || (m_pParent && m_pParent->findFunction(name)))
  {
    delete caller;
    return;
  }
  m_Functions.insert(it, SFuncEntry{name, caller});
}

void CExpDataContext::CClassTable::addVariable(const char* text, void* (*address)(CExpDataContext*), PCBaseType type)
{
  // Unlike functions, parents are not checked: a variable may hide one of the same name further up
  // the chain.
  assignByText(m_Variables, SClassVar{makeHashedName(text), address, std::move(type)});
}

void CExpDataContext::CClassTable::bindThisPointer(PCBaseType type)
{
  m_SelfType = type;
  addVariable("thisptr", &CExpDataContext::selfAddressSlot, std::move(type));
}

const CExpDataContext::SFuncEntry* CExpDataContext::CClassTable::findFunction(const SHashedName& name) const
{
  // Walks from the most derived table to its base, so the nearest entry is found first.
  for (const CClassTable* table = this; table; table = table->m_pParent)
    if (const SFuncEntry* entry = findByText(table->m_Functions, name))
      return entry;
  return nullptr;
}

const CExpDataContext::SClassVar* CExpDataContext::CClassTable::findVariable(const SHashedName& name) const
{
  for (const CClassTable* table = this; table; table = table->m_pParent)
    if (const SClassVar* entry = findByText(table->m_Variables, name))
      return entry;
  return nullptr;
}

const CExpDataContext::CClassTable& CExpDataContext::commonTable()
{
  static CClassTable table(nullptr);
  // The static flag makes the lambda run once, after the table is constructed; later calls only
  // return the table.
  static const bool filled = [] {
    table.addFunction("AppendText", new CClassDelegate<CExpDataContext>(&CExpDataContext::appendText));
    table.addFunction("IsKalvex", new CClassFuncStatic<CExpDataContext, bool>(&CExpDataContext::isKalvex));
    table.addFunction("SendInGameGUIMessage", new CClassFuncStatic<CExpDataContext, void, std::int32_t, float, float>(
                                                &CExpDataContext::sendGuiMessage));
    table.addFunction("SendInGameGUIMessageAuto", new CClassFuncStatic<CExpDataContext, void, std::int32_t, float>(
                                                    &CExpDataContext::sendGuiMessageAuto));
    return true;
  }();
  (void)filled;
  return table;
}

// Until a derived constructor supplies its own table, an object has just the common functions and
// a self reference of the "NULL" type.
CExpDataContext::CExpDataContext(IExpHost* host) : m_pHost(host), m_pClass(&commonTable()), m_Self{this, nullType()}
{
}

CExpDataContext::~CExpDataContext()
{
  // Only the object's own callers are deleted; those of the class table serve other objects as
  // well.
  for (SFuncEntry& entry : m_Functions)
    delete entry.caller;
}

void CExpDataContext::useClassTable(const CClassTable& table)
{
  // Only the address is kept, so the table must outlive the object.
  m_pClass = &table;
  // Looks at this table alone, not its parents; without a type there, the current self type stays.
  if (table.selfType())
    m_Self.type = table.selfType();
}

CExpDataContext::SFuncEntry* CExpDataContext::registerFunction(const SHashedName& name, CFuncCaller* caller)
{
  auto it = lowerByText(m_Functions, name);
  if ((it != m_Functions.end() && it->name == name) || m_pClass->findFunction(name))
  {
    delete caller;
    return nullptr;
  }
  // The returned entry lies inside the vector, so it is good only until the next registration.
  return &*m_Functions.insert(it, SFuncEntry{name, caller});
}

void CExpDataContext::registerVariable(const SHashedName& name, void* address, PCBaseType type)
{
  assignByText(m_Variables, SVarEntry{name, address, std::move(type)});
}

void CExpDataContext::bindThisPointer(PCBaseType type)
{
  // The variable is registered at the address of m_Self.address, so a script reads "thisptr" as a
  // pointer variable that holds this object.
  m_Self.address = this;
  m_Self.type = type;
  registerVariable("thisptr", &m_Self.address, std::move(type));
}

const CExpDataContext::SFuncEntry* CExpDataContext::findFunction(const SHashedName& name) const
{
  if (const SFuncEntry* own = findByText(m_Functions, name))
    return own;
  return m_pClass->findFunction(name);
}

const CExpDataContext::SVarEntry* CExpDataContext::findVariable(const SHashedName& name) const
{
  return findByText(m_Variables, name);
}

bool CExpDataContext::callFunction(const SHashedName& name, std::int32_t index, SExpCell* args, std::int32_t count,
                                   SExpCell* result, SVMContext* vm)
{
  if (!m_FuncCache.cover(index))
    return false;
  // Taken after cover(), which may have moved the slots to a new block.
  SFuncSlot& slot = m_FuncCache.data()[index];
  // The hash guards against an index shared by two modules: if slot 3 holds one name and another
  // module uses 3 for a different one, the name is looked up again.
  if (!slot.caller || slot.hash != name.hash)
  {
    const SFuncEntry* entry = findFunction(name);
    if (!entry)
    {
      // A miss is not cached: a later registration is found on the next call.
      if (vm)
        vm->reportError(ERROR_OBJECT_LACKS, demangledName(typeid(*this)).c_str(), name.text.c_str());
      return false;
    }
    slot = SFuncSlot{entry->caller, name.hash};
  }
  // The caller is read from the slot before the call starts, so a nested call that grows the cache
  // does not disturb it. Its false, for example on a wrong argument count, is passed on without a
  // report from here.
  return slot.caller->call(this, args, count, result, vm);
}

bool CExpDataContext::getVariable(const SHashedName& name, std::int32_t index, SExpCell* result)
{
  if (!m_VarCache.cover(index))
    return false;
  SVarSlot& slot = m_VarCache.data()[index];
  if (!slot.type || slot.hash != name.hash)
  {
    // Cleared first, so that a failed search leaves an empty slot and not the variable of the
    // earlier name.
    slot = SVarSlot{};
    // The object's own variables go before those of the class. A class variable's address is
    // computed for this object once and can be cached because the cache belongs to the object.
    if (const SVarEntry* entry = findVariable(name))
      slot = SVarSlot{entry->address, entry->type.get(), name.hash};
    else if (const SClassVar* shared = m_pClass->findVariable(name))
      slot = SVarSlot{shared->address(this), shared->type.get(), name.hash};
  }
  if (!slot.type)
    return false;
  // The result refers to the variable itself by its address, so its contents are not copied.
  result->value = addressValue(slot.address);
  result->kind = CK_OBJECT | CK_BYREF;
  result->type = slot.type;
  return true;
}

// Sends each argument that has a text to the host and returns the number of such arguments; it
// succeeds even when none had one.
bool CExpDataContext::appendText(CExpDataContext* self, SExpCell* args, std::int32_t count, SExpCell* result)
{
  std::int32_t passed = 0;
  char buffer[64];
  for (std::int32_t i = 0; i < count; ++i)
  {
    const SExpCell& cell = args[i];
    const char* text = cellScalarText(cell, buffer);
    if (!text && cellValueKind(cell) == CK_OBJECT)
    {
      // Pointers only: one-byte elements give their text, others the address.
      CCTypedef* pointer = asTypedef(cell.type);
      CCBaseType* element = pointer && pointer->isPointer() ? pointer->base().get() : nullptr;
      if (element && element->getSize() == 1)
        text = cell.value ? cellAddress<const char>(cell) : "";
      else if (pointer && pointer->isPointer())
      {
        // A pointer value of 255 is written as "0xff".
        std::snprintf(buffer, sizeof(buffer), "0x%llx", static_cast<unsigned long long>(cell.value));
        text = buffer;
      }
    }
    // References and objects that are not pointers have no text; they are skipped and not counted.
    if (!text)
      continue;
    // The text may lie in the local buffer, which the next argument overwrites. Without a host
    // nothing is written, yet the argument still counts.
    if (self->m_pHost)
      self->m_pHost->outputText(text);
    ++passed;
  }
  if (result)
    setCellInt(*result, passed);
  return true;
}

bool CExpDataContext::isKalvex(CExpDataContext* self)
{
  // A context without a host answers true.
  return !self->m_pHost || self->m_pHost->isKalvexHost();
}

void CExpDataContext::sendGuiMessage(CExpDataContext* self, std::int32_t id, float value, float second)
{
  // Without a host the message is dropped silently.
  if (self->m_pHost)
    self->m_pHost->postControlValue(id, value, second);
}

void CExpDataContext::sendGuiMessageAuto(CExpDataContext* self, std::int32_t id, float value)
{
  if (self->m_pHost)
    self->m_pHost->setControlValue(id, value);
}
} // namespace SimulationSystem
