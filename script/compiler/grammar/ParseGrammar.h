#pragma once

#include "script/compiler/grammar/PState.h"
#include "script/compiler/grammar/ParseHandler.h"

#include <map>
#include <memory>
#include <string>

// A compiled rule grammar; its first rule is the root that a parse matches.
class CParseGrammar
{
public:
  // A null handler makes the grammar use its own default handler.
  CParseGrammar(CParseHandler* handler, const std::string& text);
  CParseGrammar(const CParseGrammar&) = delete;
  CParseGrammar& operator=(const CParseGrammar&) = delete;

  void compileLine(const std::string& line);
  std::shared_ptr<CPState> findRule(const std::string& name) const;

  const std::shared_ptr<CPState>& root() const { return m_Root; }
  CParseHandler& handler() { return *m_pHandler; }
  const std::map<std::string, std::shared_ptr<CPState>>& rules() const { return m_Rules; }

private:
  void message(const std::string& format, const std::string& line);

  CParseHandler m_DefaultHandler;
  CParseHandler* m_pHandler;
  std::map<std::string, std::shared_ptr<CPState>> m_Rules;
  std::shared_ptr<CPState> m_Root;
};
