#pragma once

#include "script/runtime/ExpOpcode.h"

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CExpReference;
class CReferenceCreator;
class CThreadedCode;

struct SSourceFile
{
  std::string path;
  std::int32_t stamp = 0;
  std::uint8_t relative = 0;

  bool operator==(const SSourceFile&) const = default;
};

struct SFunctionRecord
{
  std::string name;
  std::vector<std::string> parameterNames;
  std::vector<std::int32_t> callSites;
  std::uint8_t returnsValue = 0;
  std::uint8_t exported = 0;
  std::uint8_t external = 0;
  std::uint8_t linkMark = 0; // work flag of the link step; not stored
  std::uint8_t variadic = 0;
  std::int32_t entry = -1;
  std::int32_t codeLength = 0;
};

// A module's cached reference: a value word and the owned reference object.
struct SModuleReference
{
  std::uint64_t value = 0;
  CExpReference* reference = nullptr;
};

struct SFunctionNameHash
{
  std::size_t operator()(const std::string& name) const;
};

// One compiled script with everything it includes: sources, code, functions and references.
class CCodeModule
{
public:
  static constexpr std::uint8_t FILE_VERSION = 4;
  static constexpr std::int32_t STAMP_MASK = 0x30000;

  explicit CCodeModule(CReferenceCreator* compiler = nullptr);
  ~CCodeModule();
  CCodeModule(const CCodeModule&) = delete;
  CCodeModule& operator=(const CCodeModule&) = delete;

  // Entry of a function; -1 when missing, declared only, or (count >= 0) of another parameter count.
  std::int32_t findFunction(const std::string& name, std::int32_t parameterCount) const;

  // Writes the compiled script file; false when a write failed.
  bool save(std::FILE* file, std::int32_t* scrambleIndex);
  // Reads a compiled script file; false (with loadError()) when the file is refused.
  bool load(std::istream& stream, std::int32_t* scrambleIndex);

  // Saves to a path, checking every write and the close; a failed save removes the file.
  bool saveFile(const std::string& path, std::int32_t scrambleIndex, std::string* error = nullptr);
  bool loadFile(const std::string& path, std::int32_t scrambleIndex);

  const std::string& loadError() const { return m_sLoadError; }

  // Deletes every reference object of the table.
  void clearReferences();

  const std::vector<SExpInstruction>& code() const { return m_Code; }
  // The code for writing: every call counts as a change, so the machine rebuilds its threaded
  // form at its next run. A reference taken here is good until the next run, not beyond.
  std::vector<SExpInstruction>& editCode()
  {
    ++m_CodeVersion;
    return m_Code;
  }
  // Changes with every editCode(); the threaded form was built for one version.
  std::uint64_t codeVersion() const { return m_CodeVersion; }

  // The machine's private threaded form of the code, rebuilt when the code or the execution
  // table has changed since it was built.
  CThreadedCode& threadedCode() { return m_pThreaded ? *m_pThreaded : makeThreadedCode(); }
  // Budget units a call into the function at entry spends: its body's length, since a call runs
  // the body's instructions outside any loop of the caller (1 for an entry no record names).
  std::int32_t callWeight(std::int32_t entry);

  CReferenceCreator* compiler = nullptr;
  std::uint8_t fileVersion = 0;
  std::map<std::int32_t, std::map<std::string, SModuleReference>> references;
  std::int32_t nextExternFunction = 0;
  std::int32_t nextExternVariable = 0;
  std::vector<SSourceFile> sources;
  std::int32_t compilerStamp = 0;
  std::int32_t definitionsStamp = 0;
  std::unordered_map<std::string, SFunctionRecord, SFunctionNameHash> functions;
  bool compiledOk = false;

private:
  friend class CExpVM;
  // The code as the machine runs it: it writes only its operand caches there, which change
  // nothing that the threaded form decoded.
  SExpInstruction* runningCode() { return m_Code.data(); }

  bool refuse(const std::string& why);
  bool loadBody(class CScbReader& in);
  bool checkTargets();

  std::string m_sLoadError;
  std::vector<SExpInstruction> m_Code;
  std::uint64_t m_CodeVersion = 1;
  CThreadedCode& makeThreadedCode();

  std::unique_ptr<CThreadedCode> m_pThreaded;
  // Call weights by entry, for the code and function table of the sizes they were made for.
  std::vector<std::int32_t> m_CallWeights;
  std::size_t m_CallWeightsFor[2] = {0, 0};
};

// Start of the scramble index for a compiled file: the low 6 bits of the FNV-1a hash of the
// file name after its last backslash, 0 when the path has none.
std::int32_t scbScrambleStart(const std::string& path);
