/*
 * Turns loaded settings text into typed values and lets all readers of a path share one typed
 * record. get() takes the store's lock, then bindFor picks the bind function for T; these end in
 * bindRecord, which walks the blocks, inserts or replaces a record and returns the one the tree
 * holds. valueTextOf and convert are the two directions between a value and its text.
 * getIntSetting and getStringSetting try the reader first and otherwise go through a short-lived
 * record.
 */
#include "interfaces/registry/CommonRecord.h"

#include "interfaces/common/CfgReader.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
// atof without the locale: leading blanks, optional sign, the longest number prefix; 0 without.
double parseAtof(const std::string& text)
{
  const char* s = text.c_str();
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v')
    ++s;
  // from_chars takes a minus sign but rejects a plus, so the plus is skipped here.
  if (*s == '+')
    ++s;
  double value = 0;
  auto result = std::from_chars(s, s + std::strlen(s), value);
  return result.ptr == s ? 0.0 : value;
}

std::string valueTextOf(int value)
{
  return std::to_string(value);
}

std::string valueTextOf(float value)
{
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.5f", double(value));
  return buffer;
}

std::string valueTextOf(double value)
{
  // %f writes the largest double with 309 digits before the point, so the 64 bytes that do for a
  // float would cut it short.
  char buffer[512];
  std::snprintf(buffer, sizeof(buffer), "%f", value);
  return buffer;
}

std::string valueTextOf(const std::string& value)
{
  // The quotes keep GetVector from splitting at a comma inside, and convert takes them off again.
  return "\"" + value + "\"";
}

// Conversion of a loaded first value text (family table).
void convert(const std::string& text, int& out)
{
  out = std::atoi(text.c_str());
}

void convert(const std::string& text, float& out)
{
  out = float(parseAtof(text));
}

void convert(const std::string& text, double& out)
{
  out = parseAtof(text);
}

void convert(const std::string& text, std::string& out)
{
  // Without its first and last character (its quotes); one character (or none) gives empty.
  out = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
}

template <class T>
CCommonRecord<T>* bindRecord(CConfigBlock* block, const std::string& path, CCommonRecord<T>* caller)
{
  if (!block || !caller)
    return nullptr;
  // Each call peels one block name off: "network\tcp_port" enters block "network" and recurses
  // with "tcp_port". Blocks missing on the way are created.
  std::size_t slash = path.find('\\');
  if (slash != std::string::npos)
  {
    std::string head = path.substr(0, slash);
    std::string tail = path.substr(slash + 1);
    return bindRecord(block->getOrAddBlock(head), tail, caller);
  }
  const std::string& leaf = path;
  CBaseRecord* present = block->findRecord(leaf);
  if (!present)
  {
    // The tree gets a record of its own with a copy of the default, so the caller may be destroyed
    // afterwards.
    auto record = std::make_unique<CCommonRecord<T>>(leaf.c_str(), caller->ownValue());
    return static_cast<CCommonRecord<T>*>(block->setRecord(leaf, std::move(record)));
  }
  if (auto* typed = dynamic_cast<CCommonRecord<T>*>(present))
    return typed;
  if (!present->isLoaded())
    return nullptr; // a typed record of another T
  auto record = std::make_unique<CCommonRecord<T>>(leaf.c_str(), caller->ownValue());
  // The text is copied out now because setRecord below deletes the record it comes from.
  record->m_sValueText = present->m_sValueText;
  std::vector<std::string> values;
  CConfigBlock::GetVector(record->m_sValueText, values);
  // Only the first value counts: "5, 7" gives an int record 5. A blank text yields no values and
  // converts to 0 or empty, not to the caller's default.
  convert(values.empty() ? std::string() : values.front(), *record->m_pValue);
  // The new record takes the loaded record's place; the loaded record is deleted.
  return static_cast<CCommonRecord<T>*>(block->setRecord(leaf, std::move(record)));
}

template <class T>
CCommonRecord<T>* bindFor(CConfigBlock* block, const std::string& path, CCommonRecord<T>* caller);

template <>
CCommonRecord<int>* bindFor(CConfigBlock* block, const std::string& path, CCommonRecord<int>* caller)
{
  return bindIntRecord(block, path, caller);
}

template <>
CCommonRecord<float>* bindFor(CConfigBlock* block, const std::string& path, CCommonRecord<float>* caller)
{
  return bindFloatRecord(block, path, caller);
}

template <>
CCommonRecord<double>* bindFor(CConfigBlock* block, const std::string& path, CCommonRecord<double>* caller)
{
  return bindDoubleRecord(block, path, caller);
}

template <>
CCommonRecord<std::string>* bindFor(CConfigBlock* block, const std::string& path, CCommonRecord<std::string>* caller)
{
  return bindStringRecord(block, path, caller);
}
} // namespace

template <class T>
CCommonRecord<T>::CCommonRecord(const char* path, const T& def)
    : CBaseRecord(settingsLower(path ? path : ""), valueTextOf(def), 0), m_pValue(new T(def))
{
}

template <class T>
CCommonRecord<T>::~CCommonRecord()
{
  delete m_pValue;
}

template <class T>
T CCommonRecord<T>::get()
{
  CCommonSettings* settings = g_pCommonSettings;
  if (!settings)
    return T();
  // Held through the return, so the value is copied out before another thread can load or bind.
  std::lock_guard lock(*settings->getLock());
  // Bound once and then kept: LoadFromText skips typed records, so a reload leaves this pointer
  // valid. After a type clash it stays null and the next call tries again.
  if (!m_pBound)
    m_pBound = bindFor<T>(settings->getRoot(), m_sPath, this);
  return m_pBound ? *m_pBound->m_pValue : *m_pValue;
}

template class CCommonRecord<int>;
template class CCommonRecord<float>;
template class CCommonRecord<double>;
template class CCommonRecord<std::string>;

CCommonRecord<int>* bindIntRecord(CConfigBlock* block, const std::string& path, CCommonRecord<int>* caller)
{
  return bindRecord(block, path, caller);
}

CCommonRecord<float>* bindFloatRecord(CConfigBlock* block, const std::string& path, CCommonRecord<float>* caller)
{
  return bindRecord(block, path, caller);
}

CCommonRecord<double>* bindDoubleRecord(CConfigBlock* block, const std::string& path, CCommonRecord<double>* caller)
{
  return bindRecord(block, path, caller);
}

CCommonRecord<std::string>* bindStringRecord(CConfigBlock* block, const std::string& path,
                                             CCommonRecord<std::string>* caller)
{
  return bindRecord(block, path, caller);
}

int getIntSetting(const CFGREADER* reader, const char* sdsKey, const char* path, int def)
{
  if (reader && sdsKey && reader->GetVar(sdsKey, 1))
    return reader->GetVarInt(sdsKey, def);
  // This record dies on return, but the one it put in the tree stays: after a first call with
  // default 28000 for a missing path, a call with 28100 still returns 28000.
  CCommonRecord<int> record(path, def);
  return record.get();
}

std::string getStringSetting(const CFGREADER* reader, const char* sdsKey, const char* path, const char* def)
{
  if (reader && sdsKey)
  {
    if (const CFGVARIABLE* variable = reader->GetVar(sdsKey, 0))
      return variable->text(0);
  }
  CCommonRecord<std::string> record(path, def ? def : "");
  return record.get();
}
