/*
 * Compiles grammar text line by line into named rules and keeps them by name for links to find.
 * Faulty lines are reported to the handler and dropped, and the rest still compile. The first rule
 * that compiles becomes the root, which stays null if none does.
 */
#include "script/compiler/grammar/ParseGrammar.h"

#include "script/compiler/grammar/GrammarLine.h"

CParseGrammar::CParseGrammar(CParseHandler* handler, const std::string& text)
  : m_pHandler(handler != nullptr ? handler : &m_DefaultHandler)
{
  // Runs in the body because building rules calls back into handler() and needs the members ready.
  forEachGrammarLine(text, [this](const std::string& line) { compileLine(line); });
}

void CParseGrammar::message(const std::string& format, const std::string& line)
{
  m_pHandler->message(lineMessage(format, line), true);
}

void CParseGrammar::compileLine(const std::string& raw)
{
  SGrammarLine line;
  if (!scanDefinitionLine(raw, line, [this](const std::string& text) { m_pHandler->message(text, true); }))
    return;
  const std::string& text = line.text;
  std::size_t equals = findSyntaxAtDepth0(line, '=', 0);
  // Without "=" the whole text is taken as the name, and the check below rejects the line. A name
  // such as "a,b" is cut to "a".
  std::string name = text.substr(0, equals);
  if (std::size_t comma = name.find(','); comma != std::string::npos)
    name.resize(comma);
  if (name.empty())
    return message("Error: undefined rule name, %s\n", text);
  if (equals == std::string::npos || equals + 1 == text.size())
    return message("Error: nothing to define, %s\n", text);
  // The first definition of a name stays in force.
  if (m_Rules.count(name) > 0)
    return message("Error: duplicate rule name, %s\n", text);
  auto rule = std::make_shared<CGroupPState>(this, REP_ONCE, name, subLine(line, equals + 1, text.size()));
  m_Rules.emplace(name, rule);
  if (!m_Root)
    m_Root = rule;
}

std::shared_ptr<CPState> CParseGrammar::findRule(const std::string& name) const
{
  auto found = m_Rules.find(name);
  return found == m_Rules.end() ? nullptr : found->second;
}
