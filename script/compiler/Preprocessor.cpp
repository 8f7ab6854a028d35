/*
 * Turns a script file and what it includes into one token list. preprocessFile reads line by line;
 * a directive is scanned with its own grammar and run, and other text goes character by character
 * through feedLanguage to the language grammar, which hands its tokens to onToken. A macro name is
 * refused there and left pending, and feedLanguage then has expandMacro put the text into the line
 * buffer. The stack m_conditions decides which lines are skipped. Files, macros and conditions are
 * shared with nested includes and last until reset().
 */
#include "script/compiler/Preprocessor.h"

#include "script/compiler/ExpCompiler.h"
#include "script/runtime/FileHandler.h"
#include "script/compiler/ScriptPath.h"
#include "script/compiler/grammar/GrammarTexts.h"

#include <cstdio>
#include <istream>

std::unordered_map<std::string, std::int32_t> g_directiveIds;

namespace
{
// The values are used by position: fillDirectiveIds pairs them with its word list, and ids from
// DIRECTIVE_IFDEF up are run even in skipped text.
enum EDirective
{
  DIRECTIVE_NONE = 0,
  DIRECTIVE_PRAGMA = 1,
  DIRECTIVE_INCLUDE = 2,
  DIRECTIVE_DEFINE = 3,
  DIRECTIVE_UNDEF = 4,
  DIRECTIVE_IFDEF = 5,
  DIRECTIVE_IFNDEF = 6,
  DIRECTIVE_ELSE = 7,
  DIRECTIVE_IF = 8,
  DIRECTIVE_ELIF = 9,
  DIRECTIVE_ENDIF = 10,
};

void fillDirectiveIds()
{
  if (!g_directiveIds.empty())
    return;
  const char* const words[] = {"pragma", "include", "define", "undef", "ifdef",
                               "ifndef", "else", "if", "elif", "endif"};
  for (std::int32_t id = DIRECTIVE_PRAGMA; id <= DIRECTIVE_ENDIF; ++id)
    g_directiveIds.emplace(words[id - 1], id);
}

bool isDirectiveNameChar(char ch)
{
  // Capitals end the name, so "#Define" yields an empty name and is reported as unknown.
  return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_';
}

std::size_t skipBlanks(const std::vector<SExpToken>& tokens, std::size_t at)
{
  while (tokens[at].kind == ETN_PREP_SPACE)
    ++at;
  return at;
}

// The #if value as int32: floating values truncated toward zero.
std::int32_t conditionValue(const SExpCell& value)
{
  switch (cellValueKind(value))
  {
  case CK_FLOAT:
    return truncToInt32(cellFloatBits(value));
  case CK_DOUBLE:
    return truncToInt32(cellDoubleBits(value));
  default:
    return std::int32_t(std::uint32_t(value.value));
  }
}
} // namespace

// Per-file state of one preprocessFile call.
struct CPreprocessor::SFileState
{
  explicit SFileState(std::istream* stream)
    : reader(stream)
  {
  }

  CExpTokenBuffer* tokens = nullptr;
  CFileHandler* handler = nullptr;
  std::int32_t depth = 0;
  // An index rather than a reference, because nested includes can grow m_files.
  std::size_t fileIndex = 0;
  bool seenBefore = false;
  CSourceReader reader;
  CLineBuffer line;
  SScanContext context;
  bool ok = true;
  bool stop = false;
  std::size_t lineTokens = 0;
};

std::string CLineBuffer::rest() const
{
  std::size_t end = m_sText.find('\0', m_iRead);
  if (m_iRead >= m_sText.size())
    return {};
  return m_sText.substr(m_iRead, end == std::string::npos ? std::string::npos : end - m_iRead);
}

bool CSourceReader::atEnd() const
{
  return m_pStream == nullptr || m_pStream->peek() == std::char_traits<char>::eof();
}

std::string CSourceReader::readLine()
{
  std::string line;
  if (m_pStream == nullptr)
    return line;
  std::getline(*m_pStream, line);
  // getline drops the newline; only a last line without one ends at eof, so the others get it back
  // for the grammars to see the line end.
  const bool endedByNewline = !m_pStream->eof();
  if (m_bFirstLine && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
    line.erase(0, 3);
  m_bFirstLine = false;
  if (endedByNewline)
    line += '\n';
  return line;
}

CPreprocessor::CPreprocessor(CExpCompiler* compiler)
  : m_compiler(compiler)
  , m_Clock([] { return std::time(nullptr); })
{
  // Script paths are relative to the working folder, so the working folder is the empty prefix.
  m_includeDirectory.clear();
  fillTokenNameTable();
  fillDirectiveIds();
  m_languageTokens.reset(buildGrammar(GRAMMAR_SOURCE_TOKENS));
  m_directiveTokens.reset(buildGrammar(GRAMMAR_DIRECTIVE_TOKENS));
  m_argumentTokens.reset(buildGrammar(GRAMMAR_MACRO_ARGUMENT_TOKENS));
}

CPreprocessor::~CPreprocessor() = default;

CTokenGrammar* CPreprocessor::buildGrammar(int resourceId)
{
  auto* grammar = new CTokenGrammar(this, builtinGrammarText(resourceId));
  for (const auto& [name, token] : grammar->tokens())
  {
    std::int32_t kind = token->id();
    if (kind < 0 || kind >= TOKEN_KIND_COUNT)
      continue;
    // The grammars fill the same table, so for a kind found in several of them the last one built
    // sets the text that tokenText returns.
    m_compiler->messageFormatter().addKindText(kind, token->annotation());
    m_kindTexts[kind] = token->annotation();
  }
  return grammar;
}

void CPreprocessor::reset()
{
  m_pendingPragma.clear();
  m_pendingInclude.clear();
  m_includeAngle = false;
  m_files.clear();
  // The emptied table makes the next preprocessFile register the built-in macros and the
  // definitions again.
  m_macros.clear();
  m_macros.rehash(8);
  m_conditions.clear();
  clearPendingMacro();
}

void CPreprocessor::setIncludeDirectory(const std::string& directory)
{
  m_includeDirectory = directory + "\\";
  normalizeScriptPath(m_includeDirectory, false);
}

std::string CPreprocessor::shortFileName(const std::string& path)
{
  std::size_t last = path.rfind('\\');
  if (last == std::string::npos || last == 0)
    return path;
  // Keeps the last folder with its leading backslash: a\b\c gives \b\c, while b\c has only one
  // backslash and stays whole.
  std::size_t before = path.rfind('\\', last - 1);
  return before == std::string::npos ? path : path.substr(before);
}

void CPreprocessor::restart(CTokenGrammar& grammar)
{
  grammar.clearPending();
  grammar.beginToken();
}

void CPreprocessor::clearPendingMacro()
{
  m_pendingKind = 0;
  m_pendingMacro = nullptr;
  m_pendingPosition = 0;
}

void CPreprocessor::report(std::int32_t position, std::int32_t code, const SExpToken* token)
{
  m_compiler->report(position, code, token);
}

std::string CPreprocessor::tokenText(const SExpToken& token) const
{
  if (hasOwnText(token.kind))
    return token.text != nullptr ? token.text : "";
  if (token.kind < 0 || token.kind >= TOKEN_KIND_COUNT)
    return {};
  return m_kindTexts[token.kind];
}

// Returns 1 on success, 0 after an error and 2 when the file cannot be opened. Included files run
// through the same method with depth above 0 and append to the same tokens.
std::int32_t CPreprocessor::preprocessFile(const char* name, const char* directory, CExpTokenBuffer* tokens,
                                           CFileHandler* fileHandler, std::int32_t depth)
{
  std::string path = makeAbsoluteScriptPath(directory != nullptr ? directory : m_includeDirectory, name);
  std::size_t index = 0;
  while (index < m_files.size() && m_files[index].path != path)
    ++index;
  const bool seenBefore = index < m_files.size();
  if (!seenBefore)
    m_files.push_back({path, 0, 0});
  if (depth == 0)
    tokens->reset();
  // The line part starts at 0 and is raised before each fresh line is scanned, so the first line
  // is 1.
  const std::int32_t position = makePositionWord(int(index), 0);
  clearPendingMacro();
  std::istream* stream = fileHandler->openSource(path);
  if (m_macros.empty())
    registerBuiltinMacros();
  if (stream == nullptr)
  {
    clearPendingMacro();
    restart(*m_languageTokens);
    return 2;
  }

  // The count is compared at the end: a message reported here or in an included file makes the
  // result 0.
  const std::int32_t messagesBefore = m_compiler->messageCount();
  if (!seenBefore)
    m_files[index].stamp = std::int32_t(fileHandler->sourceStamp(path));
  restart(*m_languageTokens);
  SFileState state(stream);
  state.tokens = tokens;
  state.handler = fileHandler;
  state.depth = depth;
  state.fileIndex = index;
  state.seenBefore = seenBefore;
  state.context.position = position;
  state.context.tokens = tokens;

  while (!(state.reader.atEnd() && state.line.exhausted()) && state.ok && !state.stop)
  {
    // Text is still left in the buffer only when the flush at the end of the source expanded a
    // macro; this read then returns an empty line.
    std::string text = state.reader.readLine();
    // Only a line read from the source can be a directive, never the rest of an expansion.
    const bool freshLine = state.line.exhausted();
    if (freshLine)
    {
      state.line.replace(std::move(text));
      ++state.context.position;
    }
    m_evaluateCondition = false;
    const std::string& current = state.line.text();
    std::size_t hash = freshLine ? current.find_first_not_of(" \t") : std::string::npos;
    // The grammar keeps its state across lines, so a "#" inside an open block comment is not a
    // directive.
    if (hash != std::string::npos && current[hash] == '#' && !m_languageTokens->onlyRunning(ETN_COMMENT_BLOCK))
    {
      std::size_t nameEnd = hash + 1;
      while (nameEnd < current.size() && isDirectiveNameChar(current[nameEnd]))
        ++nameEnd;
      std::string directive = current.substr(hash + 1, nameEnd - hash - 1);
      auto found = g_directiveIds.find(directive);
      std::int32_t id = found == g_directiveIds.end() ? DIRECTIVE_NONE : found->second;
      state.line.seek(hash);
      if (id == DIRECTIVE_NONE)
      {
        m_compiler->report(state.context.position, 49, directive);
        // The rest of an unknown directive's line is not read as script text.
        state.line.seek(current.size());
      }
      else if (enclosingActive() || id >= DIRECTIVE_IFDEF)
      {
        // In skipped text only the conditional directives get here, which keeps m_conditions in
        // step with nested #if and #endif; the others are dropped by feedLine.
        state.line.seek(nameEnd);
        SScanContext directiveContext;
        CExpTokenBuffer directiveTokens;
        directiveContext.position = state.context.position;
        directiveContext.tokens = &directiveTokens;
        // An #if expression never continues onto the next line.
        CSourceReader* continuation = id == DIRECTIVE_IF ? nullptr : &state.reader;
        bool done = readDirectiveTokens(id, directiveContext, continuation, state.line) &&
                    executeDirective(id, directiveTokens.tokens, state.line);
        // The directive may have continued over several lines, so its line count is taken over.
        state.context.position = directiveContext.position;
        if (!done)
          state.ok = false;
        else if (!m_pendingInclude.empty())
          state.ok = handleInclude(state, directiveTokens.tokens.front().position);
        // The first reading of a file goes on past "once"; a later one ends here without counting
        // as failed.
        if (done && m_pendingPragma == "once" && state.seenBefore)
          state.stop = true;
        m_pendingPragma.clear();
      }
    }
    // Taken after an include has added its tokens, so that a condition's value is read from this
    // line's tokens only.
    state.lineTokens = tokens->tokens.size();
    if (!feedLine(state))
      state.ok = false;
    if (state.reader.atEnd() && state.ok)
    {
      state.context.linePosition = std::int32_t(state.line.tell());
      // A 0 makes the grammar finish a token that runs up to the end of the source.
      feedLanguage(state, 0);
    }
    // An included file's condition was evaluated inside it; only this file's own #if is left.
    if (m_evaluateCondition)
      evaluateCondition(state, state.lineTokens);
    m_evaluateCondition = false;
  }

  // Included files share the stack, so open conditions are reported only by the outermost call.
  if (state.reader.atEnd() && !m_conditions.empty() && depth == 0)
    m_compiler->report(state.context.position, 16);
  fileHandler->closeSource(stream);
  tokens->append({ETN_NONE, state.context.position, nullptr});
  clearPendingMacro();
  restart(*m_languageTokens);
  if (m_compiler->messageCount() != messagesBefore)
    return 0;
  return state.ok ? 1 : 0;
}

bool CPreprocessor::handleInclude(SFileState& state, std::int32_t position)
{
  std::string name = std::move(m_pendingInclude);
  m_pendingInclude.clear();
  std::string directory;
  if (!m_includeAngle)
  {
    const std::string& current = m_files[state.fileIndex].path;
    std::size_t slash = current.rfind('\\');
    directory = slash == std::string::npos ? std::string() : current.substr(0, slash + 1);
  }
  // An include chain this deep is a file that includes itself without #pragma once.
  if (state.depth + 1 >= MAX_INCLUDE_DEPTH)
  {
    m_compiler->report(position, 12, name);
    return false;
  }
  std::int32_t result = preprocessFile(name.c_str(), m_includeAngle ? nullptr : directory.c_str(), state.tokens,
                                       state.handler, state.depth + 1);
  if (result == 1)
  {
    // The nested call closed the list with ETN_NONE; it is removed so that the list ends only
    // once.
    if (!state.tokens->tokens.empty() && state.tokens->tokens.back().kind == ETN_NONE)
      state.tokens->tokens.pop_back();
    return true;
  }
  if (result == 2)
    m_compiler->report(position, 54, name);
  return false;
}

bool CPreprocessor::feedLine(SFileState& state)
{
  state.context.linePosition = 0;
  state.context.spans.clear();
  if (!enclosingActive())
  {
    state.line.seek(state.line.text().size());
    return true;
  }
  if (state.stop)
    return true;
  // The loop also reads text that expandMacro puts into the buffer, so macros inside an expansion
  // are expanded in turn.
  while (state.ok && !state.line.exhausted())
  {
    // Set before get() moves on, so it is the index of the character being fed; onToken counts
    // back from it.
    state.context.linePosition = std::int32_t(state.line.tell());
    feedLanguage(state, static_cast<unsigned char>(state.line.get()));
  }
  return state.ok;
}

bool CPreprocessor::feedLanguage(SFileState& state, unsigned char ch)
{
  int result = m_languageTokens->feedChar(ch, &state.context);
  if (result == CTokenGrammar::FEED_UNCONSUMED)
  {
    state.ok = false;
    return false;
  }
  // The character that ended the refused token is put back to be read after the expansion; a 0
  // never came from the line.
  if (result == CTokenGrammar::FEED_REFUSED_BEFORE && ch != 0)
    state.line.unget();
  bool refused = result == CTokenGrammar::FEED_REFUSED_BEFORE || result == CTokenGrammar::FEED_REFUSED;
  if (refused && m_pendingKind == 3)
  {
    // A condition gets no source, so a macro call in it cannot take in the following lines.
    state.ok = expandMacro(state.context, m_evaluateCondition ? nullptr : &state.reader, state.line);
    clearPendingMacro();
  }
  return state.ok;
}

bool CPreprocessor::readDirectiveTokens(std::int32_t id, SScanContext& context, CSourceReader* source,
                                        CLineBuffer& line)
{
  CTokenGrammar& grammar = *m_directiveTokens;
  // The file name token is switched on for #include alone; the setting stays in the shared
  // grammar, so each call sets it anew.
  if (id == DIRECTIVE_INCLUDE)
    grammar.m_disabledTokens.erase(ETN_PREP_FILE_STR);
  else
    grammar.m_disabledTokens.insert(ETN_PREP_FILE_STR);
  restart(grammar);
  std::vector<SExpToken>& tokens = context.tokens->tokens;
  bool read = true;
  for (;;)
  {
    if (line.exhausted())
    {
      if (source != nullptr && !source->atEnd())
      {
        // A line used up without a newline-stop token continues on the next one, so the position
        // moves along.
        line.replace(source->readLine());
        ++context.position;
        if (!line.text().empty() && line.text()[0] == '#')
          m_compiler->report(context.position, 53);
        continue;
      }
      context.linePosition = std::int32_t(line.tell());
      read = grammar.feedChar(0, &context) != CTokenGrammar::FEED_UNCONSUMED;
      break;
    }
    context.linePosition = std::int32_t(line.tell());
    if (grammar.feedChar(static_cast<unsigned char>(line.get()), &context) == CTokenGrammar::FEED_UNCONSUMED)
    {
      read = false;
      break;
    }
    if (!tokens.empty() && tokens.back().kind == ETN_PREP_NEWLINE_STOP)
    {
      tokens.pop_back();
      break;
    }
  }
  context.tokens->append({ETN_NONE, context.position, nullptr});
  return read;
}

bool CPreprocessor::executeDirective(std::int32_t id, const std::vector<SExpToken>& tokens, CLineBuffer& line)
{
  switch (id)
  {
  case DIRECTIVE_DEFINE:
    return defineMacro(tokens);
  case DIRECTIVE_UNDEF:
    return undefineMacro(tokens);
  case DIRECTIVE_PRAGMA:
  case DIRECTIVE_INCLUDE:
  case DIRECTIVE_IFDEF:
  case DIRECTIVE_IFNDEF:
    return namedDirective(id, tokens);
  default:
    return conditionalDirective(id, tokens, line);
  }
}

bool CPreprocessor::namedDirective(std::int32_t id, const std::vector<SExpToken>& tokens)
{
  const SExpToken& first = tokens[0];
  if (first.kind == ETN_NONE)
    return true;
  if (first.kind != ETN_PREP_SPACE)
  {
    report(first.position, 11, &first);
    return false;
  }
  const SExpToken& name = tokens[1];
  const bool include = id == DIRECTIVE_INCLUDE;
  if (name.kind == ETN_NONE)
  {
    report(name.position, include ? 50 : 51, &name);
    return false;
  }
  bool accepted = include ? name.kind == ETN_PREP_STR || name.kind == ETN_PREP_FILE_STR : name.kind == ETN_PREP_ID;
  if (!accepted || name.text == nullptr)
  {
    report(name.position, 11, &name);
    return false;
  }
  std::string text = name.text;
  if (id == DIRECTIVE_PRAGMA)
    m_pendingPragma = text;
  else if (include)
  {
    // The delimiters go, so a quoted a.x becomes a.x. A name with nothing between them leaves no
    // include pending.
    m_pendingInclude = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
    m_includeAngle = name.kind == ETN_PREP_FILE_STR;
  }
  else
  {
    bool outer = enclosingActive();
    // The two truth values must agree: an unknown name makes false == false under #ifndef and
    // opens the branch, if the text around it is active.
    m_conditions.push_back({outer, false, isMacro(text) == (id == DIRECTIVE_IFDEF) && outer, false});
  }
  return true;
}

bool CPreprocessor::conditionalDirective(std::int32_t id, const std::vector<SExpToken>& tokens, CLineBuffer& line)
{
  const std::int32_t position = tokens.front().position;
  if (id == DIRECTIVE_IF)
  {
    bool outer = enclosingActive();
    if (!buildCondition(tokens, 0, line))
      return false;
    // The frame starts active if its surroundings are, or feedLine would skip the rewritten
    // condition; evaluateCondition then closes it on 0.
    m_conditions.push_back({outer, false, outer, false});
    return true;
  }
  if (id == DIRECTIVE_ENDIF)
  {
    if (m_conditions.empty())
    {
      m_compiler->report(position, 12, "#endif");
      return false;
    }
    // Each #elif added a chained frame: an #if with two #elif has three frames, and one #endif
    // removes them all.
    while (!m_conditions.empty() && m_conditions.back().chained)
      m_conditions.pop_back();
    if (m_conditions.empty())
    {
      m_compiler->report(position, 12, "#elif");
      return false;
    }
    m_conditions.pop_back();
    return true;
  }
  const char* word = id == DIRECTIVE_ELSE ? "#else" : "#elif";
  if (m_conditions.empty())
  {
    m_compiler->report(position, 12, word);
    return false;
  }
  SConditionFrame& top = m_conditions.back();
  // The next branch opens only if the one before was closed and the surroundings are active. After
  // "#if 1" an #elif sets active to false and its own frame takes that as its surroundings, so a
  // later #else stays closed as well.
  top.active = !top.active && top.enclosingActive;
  if (top.elseSeen)
  {
    m_compiler->report(position, 12, word);
    return false;
  }
  // A frame takes one #else or #elif; an #elif adds a frame that can take the next.
  top.elseSeen = true;
  if (id == DIRECTIVE_ELSE)
    return true;
  bool outer = top.active;
  if (!buildCondition(tokens, 0, line))
    return false;
  m_conditions.push_back({outer, false, outer, true});
  return true;
}

bool CPreprocessor::buildCondition(const std::vector<SExpToken>& tokens, std::size_t at, CLineBuffer& line)
{
  std::string text;
  for (at = skipBlanks(tokens, at); tokens[at].kind != ETN_NONE; ++at)
  {
    const SExpToken& token = tokens[at];
    if (token.kind == ETN_PREP_ID)
    {
      // Macro names are kept and expanded when the line is scanned, other names count as 0. With A
      // a macro and B not, "defined(A) && B" becomes (1) && 0.
      text += isMacro(token.text) ? token.text : "0";
      continue;
    }
    if (token.kind != ETN_PREP_DEFINED)
    {
      text += tokenText(token);
      continue;
    }
    text += ' ';
    const SExpToken& open = tokens[++at];
    if (open.kind != ETN_PREP_SPACE && open.kind != ETN_PREP_BRACEC_OPEN)
    {
      m_compiler->report(open.position, 9, '(');
      return false;
    }
    text += tokenText(open);
    const SExpToken& name = tokens[++at];
    if (name.kind != ETN_PREP_ID)
    {
      m_compiler->report(name.position, 51);
      return false;
    }
    text += isMacro(name.text) ? "1" : "0";
    if (open.kind != ETN_PREP_BRACEC_OPEN)
      continue;
    const SExpToken& close = tokens[++at];
    if (close.kind != ETN_PREP_BRACEC_CLOSE)
    {
      m_compiler->report(close.position, 9, ')');
      return false;
    }
    text += tokenText(close);
  }
  // The condition returns to the line buffer as script text, so that feedLine scans it and adds
  // the tokens evaluateCondition reads.
  line.replace(text + "\r\n");
  m_evaluateCondition = true;
  return true;
}

void CPreprocessor::evaluateCondition(SFileState& state, std::size_t firstToken)
{
  std::vector<SExpToken>& tokens = state.tokens->tokens;
  SConditionFrame& top = m_conditions.back();
  if (tokens.size() <= firstToken)
  {
    // No tokens means the condition stood in skipped text or was empty; the branch is closed.
    top.active = false;
    return;
  }
  SExpCell value;
  if (!m_compiler->evaluateConstant(tokens.data() + firstToken, std::int32_t(tokens.size() - firstToken), value))
    m_compiler->report(state.context.position, 41);
  else if (conditionValue(value) == 0)
    top.active = false;
  // The condition's tokens served only the evaluation and must not reach the script.
  tokens.resize(firstToken);
}

bool CPreprocessor::onToken(CTState& state, void* contextPointer)
{
  // The three grammars report to this method; the context decides which list gets the token.
  auto& context = *static_cast<SScanContext*>(contextPointer);
  const std::int32_t kind = state.id();
  const std::string& value = state.value();
  if (kind == ETN_INVALID)
  {
    m_compiler->report(context.position, 27);
    return true;
  }
  if (kind == ETN_COMMENT_BLOCK)
  {
    if (value.size() < 2 || value.compare(value.size() - 2, 2, "*/") != 0)
      m_compiler->report(context.position, 17);
    return true;
  }
  if (kind < 0 || kind >= TOKEN_KIND_COUNT)
    return true;
  if (kind == ETN_ID)
  {
    auto macro = m_macros.find(value);
    // For a name, linePosition is the index of the character after it. Inside the span of its own
    // macro the name is kept as an identifier, so a macro A with the text "A + 1" expands once.
    const std::int32_t lastChar = context.linePosition - 1;
    bool covered = false;
    for (const auto& span : context.spans)
      covered = covered || (span.macroName == value && span.first <= lastChar && span.last >= lastChar);
    if (macro != m_macros.end() && !covered)
    {
      m_pendingKind = 3;
      m_pendingMacro = macro->second.get();
      m_pendingPosition = context.position;
      return false;
    }
  }
  CExpTokenBuffer& tokens = *context.tokens;
  std::string text = value;
  bool merge = kind == ETN_CONST_STRING && !tokens.tokens.empty() && tokens.lastToken().kind == ETN_CONST_STRING;
  if (merge)
  {
    // Neighbouring strings become one token: "ab" then "cd" lose the inner quotes and give "abcd".
    std::string last = tokens.lastToken().text != nullptr ? tokens.lastToken().text : "\"";
    text = last.substr(0, last.size() - 1) + value.substr(1);
  }
  else
    tokens.append({kind, context.position, nullptr});
  SExpToken& token = tokens.lastToken();
  token.position = context.position;
  if (hasOwnText(kind))
  {
    token.text = tokens.intern(text.c_str());
    if (token.text == nullptr)
      m_compiler->report(context.position, 26, text);
  }
  return true;
}

void CPreprocessor::onTokenError(CTState& state, void* contextPointer, unsigned char ch)
{
  const auto& context = *static_cast<SScanContext*>(contextPointer);
  const std::int32_t kind = state.id();
  // Relies on the numeric order of the kinds. A line end is tested first, because it would
  // otherwise be reported as a bad character in a number.
  const bool constant = kind >= ETN_CONST_STRING && kind <= ETN_CONST_DOUBLE_E;
  if ((constant || kind == ETN_PREP_STR || kind == ETN_PREP_FILE_STR) && (ch == '\n' || ch == '\r'))
    m_compiler->report(context.position, 38);
  else if (kind >= ETN_CONST_INT && kind <= ETN_CONST_DOUBLE_E)
    m_compiler->report(context.position, 28, char(ch));
  else if (kind == ETN_CONST_CHAR && ch == '\'')
    m_compiler->report(context.position, 39);
  else
    m_compiler->report(context.position, 10, char(ch));
}

void CPreprocessor::message(const std::string& text, bool)
{
  // Grammar texts can hold "%": the text is printed as it is, never used as a format.
  std::fputs(text.c_str(), stdout);
}

std::int32_t CPreprocessor::tokenId(const std::string& name)
{
  return tokenKindOfName(name);
}
