#pragma once

#include "script/compiler/Preprocessor.h"

// A predefined definition: its text, whatever the arguments.
class CPreprocessor::CTextMacro : public CBasicMacro
{
public:
  CTextMacro(CPreprocessor* owner, const std::string& name, const std::string& text)
    : CBasicMacro(owner, name)
    , m_sText(text)
  {
  }
  bool expand(const std::vector<std::vector<SExpToken>>* args, std::int32_t count, std::string& out) override;

private:
  std::string m_sText;
};

// A #define: body tokens with their parameters substituted, "#" quoting and "##" joining.
class CPreprocessor::CMacro : public CBasicMacro
{
public:
  static constexpr std::size_t MAX_PARAMETERS = 127;

  CMacro(CPreprocessor* owner, const std::string& name, const std::vector<std::string>& parameters,
         const std::vector<SExpToken>& body);
  bool expand(const std::vector<std::vector<SExpToken>>* args, std::int32_t count, std::string& out) override;
  std::int32_t paramCount() const { return m_iParamCount; }

private:
  std::int32_t m_iParamCount;
  std::vector<SExpToken> m_Body;
  std::vector<std::int8_t> m_ParamIndex;
  // The body tokens' texts, each followed by a NUL, in one block.
  std::vector<char> m_TextStore;
};

// __LINE__: the line of the macro name.
class CPreprocessor::CLineMacro : public CBasicMacro
{
public:
  using CBasicMacro::CBasicMacro;
  bool expand(const std::vector<std::vector<SExpToken>>* args, std::int32_t count, std::string& out) override;
};

// __FILE__: the short name of the file of the macro name, quoted.
class CPreprocessor::CFileMacro : public CBasicMacro
{
public:
  using CBasicMacro::CBasicMacro;
  bool expand(const std::vector<std::vector<SExpToken>>* args, std::int32_t count, std::string& out) override;
};

// __DATE__: "Mar 5 2024", quoted.
class CPreprocessor::CDateMacro : public CBasicMacro
{
public:
  using CBasicMacro::CBasicMacro;
  bool expand(const std::vector<std::vector<SExpToken>>* args, std::int32_t count, std::string& out) override;
};

// __TIME__: "09:05:03", quoted.
class CPreprocessor::CTimeMacro : public CBasicMacro
{
public:
  using CBasicMacro::CBasicMacro;
  bool expand(const std::vector<std::vector<SExpToken>>* args, std::int32_t count, std::string& out) override;
};
