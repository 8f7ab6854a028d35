/*
 * Stores macros and expands them. defineMacro and undefineMacro change the table m_macros from a
 * directive's tokens. expandMacro runs after onToken has left a macro name pending: readCall
 * collects the tokens of an argument list, splitArguments groups them, the macro's expand builds
 * the text, and that text is put in front of the unread rest of the line, where the scanner reads
 * it again. Directive and argument token lists end in an ETN_NONE token, and the walks by index
 * rely on it instead of checking the size.
 */
#include "script/compiler/Macro.h"

#include "script/compiler/ExpCompiler.h"
#include "script/runtime/HashedName.h"

#include <cstdio>
#include <cstring>

namespace
{
std::string quoted(const std::string& text)
{
  return "\"" + text + "\"";
}

std::size_t skipBlankTokens(const std::vector<SExpToken>& tokens, std::size_t at)
{
  while (tokens[at].kind == ETN_PREP_SPACE)
    ++at;
  return at;
}

bool opensNesting(std::int32_t kind)
{
  return kind == ETN_PREP_MBRACEC_OPEN || kind == ETN_PREP_MBLOCK_OPEN;
}

bool closesNesting(std::int32_t kind)
{
  return kind == ETN_PREP_MBRACEC_CLOSE || kind == ETN_PREP_MBLOCK_CLOSE;
}

// Splits a call's tokens at the commas outside parentheses and braces; blanks around each argument
// are dropped.
std::vector<std::vector<SExpToken>> splitArguments(const std::vector<SExpToken>& tokens)
{
  std::vector<std::vector<SExpToken>> args;
  std::size_t at = 0;
  for (;;)
  {
    at = skipBlankTokens(tokens, at);
    // Nothing after a comma adds no argument, while nothing before one does: "a," gives one
    // argument and ",a" gives two, the first empty.
    if (tokens[at].kind == ETN_NONE)
      break;
    std::vector<SExpToken> arg;
    int depth = 0;
    for (; tokens[at].kind != ETN_NONE && !(tokens[at].kind == ETN_PREP_COMMA && depth == 0); ++at)
    {
      depth += opensNesting(tokens[at].kind) ? 1 : closesNesting(tokens[at].kind) ? -1 : 0;
      arg.push_back(tokens[at]);
    }
    while (!arg.empty() && arg.back().kind == ETN_PREP_SPACE)
      arg.pop_back();
    args.push_back(std::move(arg));
    if (tokens[at].kind == ETN_NONE)
      break;
    ++at;
  }
  return args;
}
} // namespace

bool CPreprocessor::CTextMacro::expand(const std::vector<std::vector<SExpToken>>*, std::int32_t, std::string& out)
{
  out = m_sText;
  return true;
}

CPreprocessor::CMacro::CMacro(CPreprocessor* owner, const std::string& name,
                              const std::vector<std::string>& parameters, const std::vector<SExpToken>& body)
  : CBasicMacro(owner, name)
  , m_iParamCount(std::int32_t(parameters.size()))
  , m_Body(body)
{
  std::size_t size = 0;
  for (const SExpToken& token : m_Body)
    size += token.text != nullptr ? std::strlen(token.text) + 1 : 0;
  // The store gets its full size before the texts are copied, because the tokens point into it and
  // a later growth would leave them dangling.
  m_TextStore.resize(size);
  std::size_t at = 0;
  for (SExpToken& token : m_Body)
  {
    // m_ParamIndex runs parallel to m_Body: -1 marks a token that stands for itself, otherwise it
    // is the position of the argument that replaces it.
    std::int8_t index = -1;
    if (token.kind == ETN_PREP_ID && token.text != nullptr)
      for (std::size_t i = 0; i < parameters.size() && index < 0; ++i)
        if (parameters[i] == token.text)
          index = std::int8_t(i);
    m_ParamIndex.push_back(index);
    if (token.text == nullptr)
      continue;
    std::size_t length = std::strlen(token.text) + 1;
    std::memcpy(m_TextStore.data() + at, token.text, length);
    token.text = m_TextStore.data() + at;
    at += length;
  }
}

bool CPreprocessor::CMacro::expand(const std::vector<std::vector<SExpToken>>* args, std::int32_t count,
                                   std::string& out)
{
  // Extra arguments pass and are ignored, since no index refers to them. This check also keeps the
  // parameter indexes inside args.
  if (count < m_iParamCount)
    return false;
  out.clear();
  for (std::size_t i = 0; i < m_Body.size(); ++i)
  {
    const SExpToken& token = m_Body[i];
    const std::int8_t param = m_ParamIndex[i];
    std::string text;
    if (param >= 0 && args != nullptr)
      for (const SExpToken& argToken : (*args)[std::size_t(param)])
        text += m_pOwner->tokenText(argToken);
    else
      text = m_pOwner->tokenText(token);
    // A name or parameter is quoted only when the token directly before it is the hash; a blank
    // token between them leaves it unquoted.
    bool stringize = i > 0 && (param >= 0 || token.kind == ETN_PREP_ID) && m_Body[i - 1].kind == ETN_PREP_HASH;
    out += stringize ? quoted(text) : text;
  }
  return true;
}

bool CPreprocessor::CLineMacro::expand(const std::vector<std::vector<SExpToken>>*, std::int32_t, std::string& out)
{
  // The position is that of the pending name, so a call that runs over several lines still gives
  // the line it began on.
  out = std::to_string(positionLine(m_pOwner->pendingPosition()));
  return true;
}

bool CPreprocessor::CFileMacro::expand(const std::vector<std::vector<SExpToken>>*, std::int32_t, std::string& out)
{
  const auto index = std::size_t(positionFile(m_pOwner->pendingPosition()));
  const auto& files = m_pOwner->files();
  out = quoted(index < files.size() ? shortFileName(files[index].path) : std::string());
  return true;
}

bool CPreprocessor::CDateMacro::expand(const std::vector<std::vector<SExpToken>>*, std::int32_t, std::string& out)
{
  static const char* const s_months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::tm now = m_pOwner->localTime();
  char text[64];
  // tm_mon counts from 0 and tm_year from 1900, so month 2, day 5 and year 124 give Mar 5 2024.
  std::snprintf(text, sizeof(text), "%s %i %i", s_months[now.tm_mon % 12], now.tm_mday, now.tm_year + 1900);
  out = quoted(text);
  return true;
}

bool CPreprocessor::CTimeMacro::expand(const std::vector<std::vector<SExpToken>>*, std::int32_t, std::string& out)
{
  const std::tm now = m_pOwner->localTime();
  char text[32];
  std::snprintf(text, sizeof(text), "%.2i:%.2i:%.2i", now.tm_hour, now.tm_min, now.tm_sec);
  out = quoted(text);
  return true;
}

std::tm CPreprocessor::localTime() const
{
  std::time_t now = m_Clock();
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

bool CPreprocessor::defineMacro(const std::vector<SExpToken>& tokens)
{
  // Reports 51 when the directive ended before the expected token and 11 when a different token
  // stands there.
  auto refuse = [this](const SExpToken& token) {
    m_compiler->report(token.position, token.kind == ETN_NONE ? 51 : 11, &token);
    return false;
  };
  if (tokens[0].kind != ETN_PREP_SPACE)
    return refuse(tokens[0]);
  if (tokens[1].kind != ETN_PREP_ID || tokens[1].text == nullptr)
    return refuse(tokens[1]);
  const std::string name = tokens[1].text;
  std::vector<std::string> parameters;
  std::size_t body = 2;
  // The token right after the name decides: a parenthesis touching it opens a parameter list, so
  // "F(a) a" takes a parameter, while "F (a)" has the body "(a)".
  const std::int32_t next = tokens[2].kind;
  if (next == ETN_PREP_BRACEC_OPEN)
  {
    std::size_t at = skipBlankTokens(tokens, 3);
    if (tokens[at].kind == ETN_PREP_BRACEC_CLOSE)
      ++at;
    else
      for (;;)
      {
        const SExpToken& parameter = tokens[at];
        // Parameter indexes are 8-bit: a 128th parameter is refused.
        if (parameter.kind != ETN_PREP_ID || parameters.size() >= CMacro::MAX_PARAMETERS)
        {
          m_compiler->report(parameter.position, 11, &parameter);
          return false;
        }
        parameters.push_back(parameter.text);
        at = skipBlankTokens(tokens, at + 1);
        if (tokens[at].kind == ETN_PREP_COMMA)
        {
          // After a comma another name must follow, so "(a,)" is refused at the top of the loop.
          at = skipBlankTokens(tokens, at + 1);
          continue;
        }
        if (tokens[at].kind != ETN_PREP_BRACEC_CLOSE)
        {
          m_compiler->report(tokens[at].position, 11, &tokens[at]);
          return false;
        }
        ++at;
        break;
      }
    body = skipBlankTokens(tokens, at);
  }
  else if (next != ETN_PREP_SPACE && next != ETN_NONE)
  {
    m_compiler->report(tokens[2].position, 11, &tokens[2]);
    return false;
  }
  // The body of a macro without a list keeps the blank after the name; end() - 1 leaves out the
  // ETN_NONE token. An existing macro of that name is replaced.
  std::vector<SExpToken> bodyTokens(tokens.begin() + std::ptrdiff_t(body), tokens.end() - 1);
  m_macros[name] = std::make_unique<CMacro>(this, name, parameters, bodyTokens);
  return true;
}

bool CPreprocessor::undefineMacro(const std::vector<SExpToken>& tokens)
{
  if (tokens[0].kind == ETN_NONE)
    return true;
  if (tokens[0].kind != ETN_PREP_SPACE)
  {
    m_compiler->report(tokens[0].position, 11, &tokens[0]);
    return false;
  }
  const SExpToken& name = tokens[1];
  if (name.kind != ETN_PREP_ID || name.text == nullptr)
  {
    m_compiler->report(name.position, name.kind == ETN_NONE ? 51 : 11, &name);
    return false;
  }
  m_macros.erase(name.text);
  return true;
}

void CPreprocessor::registerBuiltinMacros()
{
  if (!m_macros.empty())
    return;
  m_macros["__LINE__"] = std::make_unique<CLineMacro>(this, "__LINE__");
  m_macros["__FILE__"] = std::make_unique<CFileMacro>(this, "__FILE__");
  m_macros["__DATE__"] = std::make_unique<CDateMacro>(this, "__DATE__");
  m_macros["__TIME__"] = std::make_unique<CTimeMacro>(this, "__TIME__");
  // The built-ins are entered first, so a definition with one of their names is skipped.
  for (const auto& [name, text] : m_definitions)
    if (m_macros.count(name) == 0)
      m_macros[name] = std::make_unique<CTextMacro>(this, name, text);
}

std::uint32_t CPreprocessor::definitionsStamp() const
{
  if (m_definitions.empty())
    return 0;
  std::string text;
  // Definitions A=1 and B=2 give "A=1;B=2;", whose hash is cut to its low 32 bits; without
  // definitions the stamp is 0.
  for (const auto& [name, value] : m_definitions)
    text += name + "=" + value + ";";
  return std::uint32_t(fnv1a64(text.data(), text.size()));
}

bool CPreprocessor::readCall(SScanContext& call, CSourceReader* source, CLineBuffer& line, std::string& passed)
{
  const std::size_t origin = line.tell();
  bool crossed = false;
  auto nextLine = [&] {
    if (source == nullptr || source->atEnd())
      return false;
    line.replace(source->readLine());
    ++call.position;
    crossed = true;
    return true;
  };
  for (;;)
  {
    if (line.exhausted())
    {
      if (nextLine())
        continue;
      break;
    }
    // Characters 1 to 32, newlines included, are passed over, so the parenthesis may stand on a
    // later line.
    auto ch = static_cast<unsigned char>(line.peek());
    if (ch < 1 || ch > 32)
      break;
    passed += char(ch);
    line.get();
  }
  std::vector<SExpToken>& tokens = call.tokens->tokens;
  if (line.exhausted() || line.peek() != '(')
  {
    // No argument list: what was passed over follows the expansion.
    if (crossed)
      line.replace(passed + line.rest());
    else
      line.seek(origin);
    call.tokens->append({ETN_NONE, call.position, nullptr});
    return true;
  }
  // The opening parenthesis is dropped before the grammar sees it, so depth starts at 0 and the
  // matching close takes it to -1.
  line.get();
  CTokenGrammar& grammar = *m_argumentTokens;
  restart(grammar);
  int depth = 0;
  std::size_t checked = 0;
  bool closed = false;
  while (!closed)
  {
    int result = 0;
    if (line.exhausted())
    {
      if (nextLine())
        continue;
      // At the end of the source a 0 makes the grammar finish its last token, and the call ends
      // there without its parenthesis.
      call.linePosition = std::int32_t(line.tell());
      result = grammar.feedChar(0, &call);
      closed = true;
    }
    else
    {
      call.linePosition = std::int32_t(line.tell());
      result = grammar.feedChar(static_cast<unsigned char>(line.get()), &call);
    }
    if (result == CTokenGrammar::FEED_UNCONSUMED)
      return false;
    for (; checked < tokens.size(); ++checked)
    {
      std::int32_t kind = tokens[checked].kind;
      depth += kind == ETN_PREP_MBRACEC_OPEN ? 1 : kind == ETN_PREP_MBRACEC_CLOSE ? -1 : 0;
      if (depth < 0)
      {
        tokens.erase(tokens.begin() + std::ptrdiff_t(checked), tokens.end());
        closed = true;
        break;
      }
    }
  }
  call.tokens->append({ETN_NONE, call.position, nullptr});
  return true;
}

bool CPreprocessor::expandMacro(SScanContext& context, CSourceReader* source, CLineBuffer& line)
{
  CBasicMacro* macro = m_pendingMacro;
  if (macro == nullptr)
    return true;
  const std::string name = macro->name();
  CExpTokenBuffer callTokens;
  SScanContext call;
  call.position = context.position;
  call.tokens = &callTokens;
  std::string passed;
  if (!readCall(call, source, line, passed))
    return false;

  std::vector<std::vector<SExpToken>> args = splitArguments(callTokens.tokens);
  const auto count = std::int32_t(args.size());
  std::string text;
  if (!macro->expand(args.empty() ? nullptr : &args, count, text))
  {
    auto* withParameters = dynamic_cast<CMacro*>(macro);
    if (callTokens.tokens.size() == 1 && withParameters != nullptr && withParameters->paramCount() >= 1)
    {
      // A macro with parameters but no argument tokens is no call: its name goes out as an
      // ordinary identifier.
      context.tokens->append({ETN_ID, context.position, context.tokens->intern(name.c_str())});
      context.position = call.position;
      return true;
    }
    m_compiler->report(m_pendingPosition, 52, name, count);
    text.clear();
  }
  if (call.position > context.position)
  {
    // The call crossed into another line, so spans counted on the old line no longer apply.
    context.linePosition = 0;
    context.spans.clear();
  }
  const auto read = std::int32_t(line.tell());
  for (SExpansionSpan& span : context.spans)
  {
    // Spans are recounted from the start of the new line buffer, where the read part is gone and
    // the text comes first. With 4 characters read and a text of 6, span 0 to 9 becomes -4 to 11,
    // and one that ended at 3, with the name itself, becomes -4 to 5 so that it covers the text.
    span.first -= read;
    span.last -= read;
    if (span.last >= -1)
      span.last += std::int32_t(text.size());
  }
  // The text is marked with its macro's name, so onToken leaves the same name alone inside it.
  if (!text.empty())
    context.spans.push_back({0, std::int32_t(text.size()) - 1, name});
  line.replace(text + line.rest());
  context.position = call.position;
  return true;
}
