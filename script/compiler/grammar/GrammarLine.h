#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Repetition kind of a grammar element; kind 4 is a resync point in rule texts and a terminator in
// token texts.
enum ERepetition : std::int32_t
{
  REP_ONCE = 0,
  REP_OPTIONAL = 1,
  REP_ANY = 2,
  REP_SOME = 3,
  REP_RESYNC = 4,
  REP_TERMINATOR = 4,
};

// Class of a compacted line position: notation or a plain character from a quoted literal.
constexpr char CLASS_SYNTAX = ' ';
constexpr char CLASS_LITERAL = 's';

// A grammar line compacted: blanks outside quotes dropped, quotes removed, literals unescaped.
struct SGrammarLine
{
  std::string text;
  std::string classes;

  bool isSyntax(std::size_t at) const { return classes.empty() || classes[at] == CLASS_SYNTAX; }
  bool isSyntaxChar(std::size_t at, char ch) const { return text[at] == ch && isSyntax(at); }
};

// Compacts a line; false for a comment line (first character ";").
bool scanGrammarLine(const std::string& line, SGrammarLine& out);

// A message format with its one "%s" replaced by the compacted line, which is text, not a format.
std::string lineMessage(const std::string& format, const std::string& line);

// Rewrites \r \n \t \\ and \x.. from start on, each pass restarting at start until none is left.
void unescapeLiteral(std::string& text, std::size_t start);

// The "unmatched" message for the first bracket kind out of balance, or "" when all balance.
std::string unmatchedBracketMessage(const SGrammarLine& line);

// Compacts a definition line; false for a comment, a blank line, or unbalanced brackets, which
// are reported through message.
template <class FMessage>
bool scanDefinitionLine(const std::string& raw, SGrammarLine& line, FMessage&& message)
{
  if (!scanGrammarLine(raw, line))
    return false;
  std::string unmatched = unmatchedBracketMessage(line);
  if (!unmatched.empty())
  {
    message(unmatched);
    return false;
  }
  return !line.text.empty();
}

// Position of the first syntax ch at parenthesis depth 0 from from on, or npos.
std::size_t findSyntaxAtDepth0(const SGrammarLine& line, char ch, std::size_t from);

// The element at at when it is bracketed: its opening character, with its inner text and classes
// in inner and at moved past the closing bracket; 0 for any other character.
char takeBracketed(const SGrammarLine& body, std::size_t& at, SGrammarLine& inner);

// The part [from, to) of a line with its classes.
SGrammarLine subLine(const SGrammarLine& line, std::size_t from, std::size_t to);

// Repetition kind of a suffix character, or -1; terminator is "<" in rule texts, "^" in token texts.
int repetitionOfSuffix(char ch, char terminator);

// Splits every LF-separated line of a text, dropping one CR at the end of a non-empty line.
template <class F>
void forEachGrammarLine(const std::string& text, F&& compileLine)
{
  std::size_t start = 0;
  while (start <= text.size())
  {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    compileLine(line);
    start = end + 1;
  }
}

// One element of a walked body and whether a "|" followed it.
template <class TState>
struct TBodyElement
{
  std::shared_ptr<TState> state;
  bool bar = false;
};

// Walks a body: makeElement makes the element at a position (or null) and moves past it; the
// suffix after it sets its kind, and a "|" after that marks it.
template <class TState, class FMake>
std::vector<TBodyElement<TState>> walkBody(const SGrammarLine& body, char terminator, FMake&& makeElement)
{
  std::vector<TBodyElement<TState>> items;
  for (std::size_t at = 0; at < body.text.size();)
  {
    std::shared_ptr<TState> element = makeElement(body, at);
    int kind = at < body.text.size() && body.isSyntax(at) ? repetitionOfSuffix(body.text[at], terminator) : -1;
    if (kind >= 0)
      ++at;
    bool bar = at < body.text.size() && body.isSyntaxChar(at, '|');
    if (bar)
      ++at;
    if (!element)
      continue;
    if (kind >= 0)
      element->setKind(kind);
    items.push_back({std::move(element), bar});
  }
  return items;
}

// Compiles a body into a group's elements and returns whether the group is a choice of them; the
// group makes each element and wraps the alternatives of every choice.
template <class TGroup, class TState, class TOwner>
bool compileGroupBody(TGroup& group, TOwner* owner, const SGrammarLine& body, char terminator,
                      std::vector<std::shared_ptr<TState>>& elements);

// Applies the bars of a walked body: fills elements and returns whether the group is a choice of
// them. Runs of barred elements inside a sequence become anonymous choices made by makeChoice.
template <class TState, class FChoice>
bool groupAlternatives(std::vector<TBodyElement<TState>>& items,
                       std::vector<std::shared_ptr<TState>>& elements, FChoice&& makeChoice)
{
  if (!items.empty())
    items.back().bar = false;
  std::size_t bars = 0;
  for (const auto& item : items)
    bars += item.bar ? 1 : 0;
  elements.clear();
  if (bars > 0 && bars + 1 >= items.size())
  {
    for (auto& item : items)
      elements.push_back(std::move(item.state));
    return true;
  }
  for (std::size_t i = 0; i < items.size();)
  {
    if (!items[i].bar)
    {
      elements.push_back(std::move(items[i++].state));
      continue;
    }
    std::vector<std::shared_ptr<TState>> run;
    while (i < items.size() && items[i].bar)
      run.push_back(std::move(items[i++].state));
    run.push_back(std::move(items[i++].state));
    elements.push_back(makeChoice(std::move(run)));
  }
  return false;
}

template <class TGroup, class TState, class TOwner>
bool compileGroupBody(TGroup& group, TOwner* owner, const SGrammarLine& body, char terminator,
                      std::vector<std::shared_ptr<TState>>& elements)
{
  auto items = walkBody<TState>(body, terminator, [&group](const SGrammarLine& text, std::size_t& at) {
    return group.makeElement(text, at);
  });
  bool choice = groupAlternatives(items, elements, [owner](std::vector<std::shared_ptr<TState>> run) {
    auto made = std::make_shared<TGroup>(owner, REP_ONCE, std::move(run), true);
    made->wrapAlternatives();
    return made;
  });
  if (choice)
    group.wrapAlternatives();
  return choice;
}
