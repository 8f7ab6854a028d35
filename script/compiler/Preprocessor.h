#pragma once

#include "script/compiler/TokenBuffer.h"
#include "script/compiler/TokenName.h"
#include "script/compiler/grammar/TokenGrammar.h"
#include "script/runtime/CodeModule.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CExpCompiler;
class CFileHandler;

// The characters of a line buffer that came from one expansion of a macro.
struct SExpansionSpan
{
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::string macroName;
};

// One open #if, #ifdef, #ifndef or #elif.
struct SConditionFrame
{
  bool enclosingActive = true;
  bool elseSeen = false;
  bool active = true;
  bool chained = false;
};

// What the preprocessor passes through a token grammar to its token handler.
struct SScanContext
{
  std::int32_t position = 0;
  CExpTokenBuffer* tokens = nullptr;
  std::int32_t linePosition = 0;
  std::vector<SExpansionSpan> spans;
};

// The line being tokenised: read one character at a time, with one character of put-back.
class CLineBuffer
{
public:
  void replace(std::string text)
  {
    m_sText = std::move(text);
    m_iRead = 0;
  }
  // Exhausted at its end or at a NUL.
  bool exhausted() const { return m_iRead >= m_sText.size() || m_sText[m_iRead] == '\0'; }
  char get() { return m_sText[m_iRead++]; }
  char peek() const { return m_sText[m_iRead]; }
  void unget() { --m_iRead; }
  void seek(std::size_t at) { m_iRead = at; }
  std::size_t tell() const { return m_iRead; }
  const std::string& text() const { return m_sText; }
  // The unread rest, up to the end or a NUL.
  std::string rest() const;

private:
  std::string m_sText;
  std::size_t m_iRead = 0;
};

// Reads the lines of one source stream.
class CSourceReader
{
public:
  explicit CSourceReader(std::istream* stream)
    : m_pStream(stream)
  {
  }
  bool atEnd() const;
  // The next line without its line end, with "\n" unless the source ended on it; the first line
  // loses a UTF-8 byte-order mark.
  std::string readLine();

private:
  std::istream* m_pStream;
  bool m_bFirstLine = true;
};

// Turns a script source and everything it includes into the compiler's tokens: directives,
// conditional regions, macros, and the language token grammar.
class CPreprocessor : public CTokenHandler
{
public:
  class CBasicMacro
  {
  public:
    CBasicMacro(CPreprocessor* owner, const std::string& name)
      : m_pOwner(owner)
      , m_sName(name)
    {
    }
    virtual ~CBasicMacro() = default;
    // The expansion for a call's arguments (null when there are none); false when they do not fit.
    virtual bool expand(const std::vector<std::vector<SExpToken>>* args, std::int32_t count, std::string& out) = 0;
    const std::string& name() const { return m_sName; }

  protected:
    CPreprocessor* m_pOwner;
    std::string m_sName;
  };

  class CTextMacro;
  class CMacro;
  class CLineMacro;
  class CFileMacro;
  class CDateMacro;
  class CTimeMacro;

  static constexpr int MAX_INCLUDE_DEPTH = 64;

  explicit CPreprocessor(CExpCompiler* compiler);
  ~CPreprocessor() override;
  CPreprocessor(const CPreprocessor&) = delete;
  CPreprocessor& operator=(const CPreprocessor&) = delete;

  void reset();
  void setIncludeDirectory(const std::string& directory);
  const std::string& includeDirectory() const { return m_includeDirectory; }
  // 1 read without messages, 0 messages or a stop on an error, 2 the file cannot be opened.
  std::int32_t preprocessFile(const char* name, const char* directory, CExpTokenBuffer* tokens,
                              CFileHandler* fileHandler, std::int32_t depth);
  static std::string shortFileName(const std::string& path);

  bool onToken(CTState& token, void* context) override;
  void onTokenError(CTState& token, void* context, unsigned char ch) override;
  void message(const std::string& text, bool error) override;
  std::int32_t tokenId(const std::string& name) override;

  // Macros.
  bool defineMacro(const std::vector<SExpToken>& tokens);
  bool undefineMacro(const std::vector<SExpToken>& tokens);
  void registerBuiltinMacros();
  std::uint32_t definitionsStamp() const;
  bool expandMacro(SScanContext& context, CSourceReader* source, CLineBuffer& line);
  bool isMacro(const std::string& name) const { return m_macros.count(name) > 0; }

  // The local clock of __DATE__ and __TIME__; replaceable so that tests can fix the time.
  void setClock(std::function<std::time_t()> clock) { m_Clock = std::move(clock); }

  // Text of a token: its own text, else the canonical text of its kind.
  std::string tokenText(const SExpToken& token) const;

  const std::vector<SSourceFile>& files() const { return m_files; }
  const std::string& kindText(std::int32_t kind) const { return m_kindTexts[kind]; }
  std::int32_t pendingPosition() const { return m_pendingPosition; }
  std::tm localTime() const;

  std::map<std::string, std::string> m_definitions;

private:
  struct SFileState;

  CTokenGrammar* buildGrammar(int resourceId);
  void restart(CTokenGrammar& grammar);
  void clearPendingMacro();
  bool readDirectiveTokens(std::int32_t id, SScanContext& context, CSourceReader* source, CLineBuffer& line);
  bool executeDirective(std::int32_t id, const std::vector<SExpToken>& tokens, CLineBuffer& line);
  bool namedDirective(std::int32_t id, const std::vector<SExpToken>& tokens);
  bool conditionalDirective(std::int32_t id, const std::vector<SExpToken>& tokens, CLineBuffer& line);
  bool buildCondition(const std::vector<SExpToken>& tokens, std::size_t at, CLineBuffer& line);
  void evaluateCondition(SFileState& state, std::size_t firstToken);
  bool handleInclude(SFileState& state, std::int32_t position);
  bool feedLine(SFileState& state);
  bool feedLanguage(SFileState& state, unsigned char ch);
  bool readCall(SScanContext& call, CSourceReader* source, CLineBuffer& line, std::string& passed);
  bool enclosingActive() const { return m_conditions.empty() || m_conditions.back().active; }
  void report(std::int32_t position, std::int32_t code, const SExpToken* token);

  CExpCompiler* m_compiler;
  std::string m_kindTexts[TOKEN_KIND_COUNT];
  bool m_includeAngle = false;
  bool m_evaluateCondition = false;
  std::string m_includeDirectory;
  std::string m_pendingInclude;
  std::string m_pendingPragma;
  std::unique_ptr<CTokenGrammar> m_languageTokens;
  std::unique_ptr<CTokenGrammar> m_directiveTokens;
  std::unique_ptr<CTokenGrammar> m_argumentTokens;
  std::int32_t m_pendingKind = 0;
  CBasicMacro* m_pendingMacro = nullptr;
  std::int32_t m_pendingPosition = 0;
  std::vector<SSourceFile> m_files;
  std::unordered_map<std::string, std::unique_ptr<CBasicMacro>> m_macros;
  std::vector<SConditionFrame> m_conditions;
  std::function<std::time_t()> m_Clock;
};

// Directive words and their ids, filled with the token kind table.
extern std::unordered_map<std::string, std::int32_t> g_directiveIds;
