#pragma once
// The settings store behind startup.cfg (stand-in of Registry.dll): CCommonSettings reached
// through g_pCommonSettings, a tree of CConfigBlock nodes whose leaves are CBaseRecord records.
//
// THE startup.cfg SYNTAX (ours):
//   * Lines end with "\n", "\r\n" or "\r". Blank lines and lines whose first non-blank
//     characters are "//", "#" or ";" are skipped.
//   * `[section]` makes the following keys live in that block; a section may name a path of
//     blocks, `[network\sub]` (or `/`). `[]` returns to the root. Keys before any section are in
//     the root.
//   * `key = value`: the key may itself be a path (`network\tcp_port = 28000` at the root is the
//     same as `tcp_port = 28000` under `[network]`). The value text is everything after the first
//     '=', trimmed, kept as written: texts are written in double quotes ("127.0.0.1"), numbers
//     bare. A later line for the same path replaces an earlier one.
//   * Block and record names are stored lower-cased, so paths are matched without regard to case
//     (CCommonRecord lower-cases the paths it is given).
//   * A value text holding several values separates them with commas outside double quotes
//     (CConfigBlock::GetVector splits it; each piece is trimmed and keeps its quotes).
//
// Load creates text records with a nonzero loaded flag; CCommonRecord<T> (app/) replaces them by
// typed records on first use. Typed records already in the tree are never replaced
// or deleted by a later Load, so bound pointers stay valid for the whole run.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Base of every record of the tree.
class CBaseRecord
{
public:
  CBaseRecord() = default;
  CBaseRecord(std::string path, std::string valueText, unsigned char loaded)
      : m_bLoaded(loaded), m_sPath(std::move(path)), m_sValueText(std::move(valueText))
  {
  }
  virtual ~CBaseRecord();
  CBaseRecord(const CBaseRecord&) = delete;
  CBaseRecord& operator=(const CBaseRecord&) = delete;

  bool isLoaded() const { return m_bLoaded != 0; }
  const std::string& getPath() const { return m_sPath; }
  const std::string& getValueText() const { return m_sValueText; }

  unsigned char m_bLoaded = 0;  // nonzero in the text records that Load makes
  std::string m_sPath;          // lower-cased path (records made by Load: the leaf name)
  std::string m_sValueText;     // the value as text
};

class CConfigBlock
{
public:
  explicit CConfigBlock(const std::string& name);
  ~CConfigBlock();
  CConfigBlock(const CConfigBlock&) = delete;
  CConfigBlock& operator=(const CConfigBlock&) = delete;

  const std::string& getName() const { return m_sName; }

  // Lookups by exact (lower-cased) name; null when absent.
  CBaseRecord* findRecord(const std::string& name) const;
  CConfigBlock* findBlock(const std::string& name) const;
  // The sub-block of that name, created when missing.
  CConfigBlock* getOrAddBlock(const std::string& name);
  // Puts record under name, deleting the record that was there; returns the record.
  CBaseRecord* setRecord(const std::string& name, std::unique_ptr<CBaseRecord> record);

  std::size_t recordCount() const { return m_Records.size(); }
  std::size_t blockCount() const { return m_Blocks.size(); }

  // Splits a value text into value texts at commas outside double quotes; each piece trimmed,
  // quotes kept. An empty (or blank) text gives no value.
  static void GetVector(const std::string& text, std::vector<std::string>& values);
  static std::vector<std::string> GetVector(const std::string& text);

  std::unordered_map<std::string, std::unique_ptr<CBaseRecord>> m_Records;
  std::unordered_map<std::string, std::unique_ptr<CConfigBlock>> m_Blocks;

private:
  std::string m_sName;
};

// The store's lock: two virtual operations (a recursive mutex).
class CSettingsLock
{
public:
  virtual ~CSettingsLock() = default;
  virtual void lock() { m_Mutex.lock(); }
  virtual void unlock() { m_Mutex.unlock(); }

private:
  std::recursive_mutex m_Mutex;
};

class CCommonSettings
{
public:
  CCommonSettings();
  ~CCommonSettings();

  // Reads a startup.cfg file into the tree ('\' in the path taken as '/'). False when the file
  // cannot be read (the tree is left as it was: every reader gets its default).
  bool Load(const char* path);
  // Reads settings text in the same syntax.
  void LoadFromText(const std::string& text);

  CConfigBlock* getRoot() { return &m_Root; }
  CSettingsLock* getLock() { return &m_Lock; }

  // The record at a backslash (or slash) path, or null; takes the lock. For tests and tools.
  CBaseRecord* findRecord(const std::string& path);

private:
  CConfigBlock m_Root;
  CSettingsLock m_Lock;
};

// The process-wide store (created at start-up, never destroyed; may be set to null or to another
// store by tests).
extern CCommonSettings* g_pCommonSettings;

// Lower-cases ASCII letters.
std::string settingsLower(std::string text);
