#pragma once
// Configuration reader (stand-in of common.dll's CFGREADER, CFGVARIABLE, SCFGValue, SCFGList).
//
// THE CONFIGURATION TEXT FORMAT (the one place it is defined; SDS files, ds_stock_missions.ini,
// stopwords-free configuration texts under LuaScripts and master.cfg all use it):
//
//   * The file is read as bytes (UTF-8 expected; a leading UTF-8 byte-order mark is skipped).
//     Lines end with "\n", "\r\n" or "\r": CRLF files read the same as LF files.
//   * Blank lines are ignored. A line whose first non-blank characters are "//" is a comment.
//     There are no comments after a value.
//   * `key = value [value ...]` sets a variable. The key is the text before the first '=',
//     trimmed; keys are matched without regard to (ASCII) case. Values are separated by blanks,
//     tabs or commas. A key may occur any number of times: every occurrence is kept, in file
//     order, and lookups by name find the first one (GetVarN / GetVarStringJoined reach the rest).
//     A line without '=' is a variable of that name with no value.
//   * A value is either quoted or bare. A quoted value runs from '"' to the next '"' and is read
//     without the quotes (separators inside are kept); a doubled quote "" inside stands for one '"'.
//     An unterminated quote runs to the end of the line. A bare value runs to the next separator.
//   * Each value offers four forms: text, int, float and boolean, and a type:
//       - bare `true` / `false` (any case): boolean, int 1 / 0, float 1 / 0;
//       - a bare decimal integer (optional sign; or "0x" hexadecimal): int;
//       - a bare decimal number with '.' or an exponent: float (int form truncated toward zero);
//       - anything else (every quoted value): text; its int and float forms are those of atoi/atof
//         on the text (0 without leading digits) and its boolean form is true for "true", "yes",
//         "on" (any case) or a nonzero number.
//     Numbers are read without regard to the process locale ('.' is always the decimal point).
//   * `[name]` or `[name parameter]` opens a named block (name = the first word, parameter = the
//     rest of the line inside the brackets, trimmed); `[end]` closes the innermost open block.
//     Blocks nest and may repeat; block names are matched without regard to case. A block left
//     open at the end of the file is closed there; an `[end]` with no open block is ignored.
//   * A variable name or a name-list entry may be followed by ":N" (as in "vertex:4" or
//     "Position:3"): N is the number of values expected. GetVar("name:N") and GetVar(name, N)
//     return the variable only when it has at least N values; SCFGList keeps N per entry and
//     matches by the name alone.
#include "base/SmartPtr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

enum ECFGValueType : char
{
  CFGVAL_INT = 0,
  CFGVAL_FLOAT = 1,
  CFGVAL_TEXT = 2,
  CFGVAL_BOOL = 3
};

// One value of a variable. The first six fields are the published layout (offsets 0, 8, 16, 20,
// 24, 25 on 64-bit); the strings behind Text and Source are owned by the value.
struct SCFGValue
{
  const char* Text = "";   // the value without quotes
  const char* Source = ""; // the value as written (with quotes)
  int I = 0;
  float F = 0;
  std::uint8_t B = 0; // non-zero is true: a script may store any byte in it
  char Type = CFGVAL_TEXT;

  double D = 0; // double form
  std::string m_sText;
  std::string m_sSource;
};

// One variable (one key line). The first four fields are the published layout (offsets 0, 64,
// 192, 194): the name (cut to 63 characters), the first 16 values, the source line (1-based),
// the number of values (at most 127 counted here; valueCount() gives the real number).
struct CFGVARIABLE
{
  char Name[64] = {};
  SCFGValue* apVal[16] = {};
  unsigned short uSrcLine = 0;
  char AllVals = 0;

  std::string m_sName;
  std::vector<std::unique_ptr<SCFGValue>> m_Values;

  const char* name() const { return m_sName.c_str(); }
  // Whether the key is this name, ASCII case ignored.
  bool isNamed(const char* key) const;
  int valueCount() const { return int(m_Values.size()); }
  // Value i (0-based), or null.
  const SCFGValue* value(int i) const { return i >= 0 && i < valueCount() ? m_Values[std::size_t(i)].get() : nullptr; }
  // Forms of value i; the empty text / 0 / false when it does not exist.
  const char* text(int i = 0) const { auto* v = value(i); return v ? v->Text : ""; }
  int getInt(int i = 0) const { auto* v = value(i); return v ? v->I : 0; }
  float getFloat(int i = 0) const { auto* v = value(i); return v ? v->F : 0.0f; }
  double getDouble(int i = 0) const { auto* v = value(i); return v ? v->D : 0.0; }
  bool getBool(int i = 0) const { auto* v = value(i); return v && v->B != 0; }
};

// A list of names built from "a;b:4;c" (entries separated by ';', each optionally with ":N").
struct SCFGList
{
  SCFGList() = default;
  explicit SCFGList(const char* text);
  // Position of name in the list (ASCII case ignored), or -1.
  int find(const char* name) const;
  std::size_t size() const { return m_Names.size(); }
  const std::string& name(std::size_t i) const { return m_Names[i]; }
  // The ":N" count of entry i (0 when none was given).
  int count(std::size_t i) const { return m_Counts[i]; }

private:
  std::vector<std::string> m_Names; // lower-cased
  std::vector<int> m_Counts;
};

// A configuration file and, at the same time, one block of it (blocks are CFGREADERs).
class CFGREADER
{
public:
  CFGREADER();
  // Reads path. bPackage: resolve the name through PACKMAN (relative to the current folder,
  // '/' or '\', case-insensitive); otherwise the path is opened as given ('\' taken as '/').
  // bReportMissing: a file that cannot be read is reported on standard error.
  explicit CFGREADER(const char* path, bool bPackage = false, bool bReportMissing = false);
  ~CFGREADER();
  CFGREADER(const CFGREADER&) = delete;
  CFGREADER& operator=(const CFGREADER&) = delete;

  bool Load(const char* path, bool bPackage = false, bool bReportMissing = false);
  // Parses a text as if read from a file named fileName.
  bool LoadFromText(const std::string& text, const char* fileName = "");
  void Clear();
  // Whether the last Load found and read its file.
  bool IsLoaded() const { return m_bLoaded; }
  // Why the last Load could not read its file (as strerror words it); empty after a good read.
  const std::string& GetLoadError() const { return m_sLoadError; }

  int GetAllVars() const { return int(m_Vars.size()); }
  int GetAllBlocks() const { return int(m_Blocks.size()); }

  // The variable at index (file order), or null.
  CFGVARIABLE* GetVar(int index) const;
  // The first variable of that name (a ":N" suffix sets minValues), or null when absent or when
  // it has fewer than minValues values.
  CFGVARIABLE* GetVar(const char* name, int minValues = 1) const;
  // The n-th (1-based) occurrence of a name, whatever its value count; null when there are fewer.
  CFGVARIABLE* GetVarN(const char* name, int occurrence) const;
  int GetVarCount(const char* name) const;
  bool HasVar(const char* name) const { return GetVarCount(name) > 0; }
  // The first value texts of every occurrence of a name, joined in file order.
  std::string GetVarStringJoined(const char* name) const;

  // Forms of the first value of the first occurrence; def when the key is absent or has no value.
  const char* GetVarString(const char* name, const char* def = "") const;
  int GetVarInt(const char* name, int def = 0) const;
  float GetVarFloat(const char* name, float def = 0) const;
  double GetVarDouble(const char* name, double def = 0) const;
  bool GetVarBoolean(const char* name, bool def = false) const;
  // The float forms of the first count values into out; true when the variable has at least
  // count values (out is left as it was otherwise).
  bool GetVarFloatVector(const char* name, float* out, int count) const;
  bool GetVarIntVector(const char* name, int* out, int count) const;

  // Position in list of the name of the variable at index, or -1 (also for a bad index).
  char GetVarID(int index, const SCFGList& list) const;
  // Same with a list text; 0 when the variable at index carries that (single) name.
  char GetVarID(int index, const char* names) const;

  // The block at index (file order), or null.
  CFGREADER* GetBlock(int index) const;
  // The n-th (1-based) block of that name, or null.
  CFGREADER* GetBlock(const char* name, int occurrence = 1) const;
  int GetBlockCount(const char* name) const;
  char GetBlockID(int index, const SCFGList& list) const;
  char GetBlockID(int index, const char* names) const;

  // Block name ("" for the file itself), block parameter text, the file's name as given.
  const char* GetName() const { return m_sName.c_str(); }
  const char* GetParam() const { return m_sParam.c_str(); }
  const char* GetFileName() const;
  CFGREADER* GetParent() const { return m_pParent; }
  // The 1-based line a block's "[name]" stands on; 0 for the file itself.
  unsigned GetLine() const { return m_uLine; }

private:
  struct SParseState;
  void parse(const std::string& text);
  void addVariable(std::unique_ptr<CFGVARIABLE> variable);
  void addBlock(std::unique_ptr<CFGREADER> block);

  std::string m_sFileName;
  std::string m_sName;
  std::string m_sParam;
  CFGREADER* m_pParent = nullptr;
  unsigned m_uLine = 0;
  bool m_bLoaded = false;
  std::string m_sLoadError;
  std::vector<std::unique_ptr<CFGVARIABLE>> m_Vars;
  std::vector<std::unique_ptr<CFGREADER>> m_Blocks;
  std::unordered_map<std::string, std::vector<int>> m_VarIndex;   // lower-cased name -> indexes
  std::unordered_map<std::string, std::vector<int>> m_BlockIndex; // lower-cased name -> indexes
};

// Configuration handles are released under their own process-wide mutex.
template <>
struct SSmartDeleter<CFGREADER>
{
  static constexpr int kMutex = SMART_MUTEX_CONFIG;
  static void destroy(CFGREADER* reader) { delete reader; }
};

using CFGHandle = SSmartPtr<CFGREADER>;

// Bounded copy: copies at most size - 1 bytes of source and always terminates (size > 0).
// Returns destination.
char* strcpy_t(char* destination, const char* source, std::size_t size);
