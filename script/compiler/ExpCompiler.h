#pragma once

#include "script/compiler/CompilerRecords.h"
#include "script/compiler/Preprocessor.h"
#include "script/runtime/ReferenceCreator.h"
#include "script/compiler/SyntaxMessageTable.h"
#include "script/compiler/TokenBuffer.h"
#include "script/compiler/grammar/ParseGrammar.h"
#include "script/runtime/CodeModule.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Compiles one script source file, with everything it includes, into a code module: the
// preprocessor makes the tokens, the rule grammar matches them, and the rule events emit code.
class CExpCompiler : public CReferenceCreator, public CParseHandler
{
public:
  static constexpr std::int32_t COMPILER_VERSION = 9473;

  // A null log file name means "exp.log".
  explicit CExpCompiler(const char* logFileName = nullptr);
  ~CExpCompiler() override;

  bool isExternFunction(const std::string& name) override;
  bool isExternVariable(const std::string& name) override;
  std::int32_t getCompilerVersion() override { return COMPILER_VERSION; }
  // Whether the statement on top of the rule stack may declare new variables.
  virtual bool isDeclarationContext(const SRuleFrame* frames, int depth);

  // True when no message was reported during the call; the module's compiledOk says the same.
  bool compile(const char* path, CCodeModule& module);

  void report(std::int32_t position, std::int32_t code, const SMessageArgument& first = {},
              const SMessageArgument& second = {});
  void reportHere(std::int32_t code, const SMessageArgument& first = {}, const SMessageArgument& second = {});
  void clearLogFile();
  void appendLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Writes the queued messages to the log file (and to text when given) and empties the queue.
  std::int32_t flushMessages(std::string* text);

  void onElement(CPState& rule, SRuleFrame* frames, int depth, int tokenIndex, int tokenCount) override;
  void onRuleComplete(CPState& rule, SRuleFrame* frames, int depth, int firstToken, int tokenCount) override;
  bool onRuleFailed(CPState& rule, SRuleFrame* frames, int depth, int tokenIndex, bool alreadyError) override;
  std::int32_t ruleId(const std::string& name) override;
  std::int32_t tokenId(const std::string& name) override;

  // The value of a constant expression of tokens; false when it cannot be reduced.
  bool evaluateConstant(const SExpToken* tokens, std::int32_t count, SExpCell& value);

  std::int32_t messageCount() const { return m_MessageCount; }
  CSyntaxMessageTable& messageFormatter() { return *m_MessageFormatter; }
  CPreprocessor& preprocessor() { return *m_Preprocessor; }
  const std::string& logFileName() const { return m_LogFileName; }
  void setReportEnabled(bool enabled) { m_ReportEnabled = enabled ? 1 : 0; }

private:
  void resetForCompile();
  void bindSources(CCodeModule& module);
  void parseTokens();
  void tidyConstantLoads();
  void patchFunctionEntries();
  // The token at an index of the token list, the last one past its end; null when it is empty.
  const SExpToken* tokenAt(int tokenIndex) const;
  void setPositionFromToken(int tokenIndex);
  bool isDeadCode(SRuleFrame* frames, int depth, bool blockOpening);
  void pushScope(const std::string& name);

  // Routing targets of the rule events; the declarations, statements, expressions, arrays and
  // link steps fill them.
  void declarationElement(std::int32_t rule, int element, SRuleFrame* frames, int depth);
  void statementElement(std::int32_t rule, int element, SRuleFrame* frames, int depth);
  void arrayElement(std::int32_t rule, int element, SRuleFrame* frames, int depth);
  void expressionComplete(std::int32_t rule, SRuleFrame* frames, int depth, int firstToken, int tokenCount);
  void declarationComplete(std::int32_t rule, SRuleFrame* frames, int depth, int firstToken, int tokenCount);
  void statementComplete(std::int32_t rule, SRuleFrame* frames, int depth, int firstToken, int tokenCount);
  void arrayComplete(std::int32_t rule, SRuleFrame* frames, int depth, int firstToken, int tokenCount);
  void link();

  std::vector<SScopeRecord> m_Scopes;
  std::int32_t m_AnonymousScopes = 0;
  std::int32_t m_LocalOffset = 0;
  std::set<std::string> m_ExternVariables;
  std::unique_ptr<CSyntaxMessageTable> m_MessageFormatter;
  std::unique_ptr<CPreprocessor> m_Preprocessor;
  std::unique_ptr<CParseGrammar> m_Grammar;
  CExpTokenBuffer m_Tokens;
  CCodeModule* m_Module = nullptr;
  std::uint8_t m_VoidFunction = 0;
  std::int32_t m_FunctionJump = -1;
  std::int32_t m_Position = 0;
  std::string m_PendingFunction;
  SFunctionRecord m_Signature;
  SFunctionRecord* m_CurrentFunction = nullptr;
  std::unordered_map<std::string, std::vector<std::vector<SExpInstruction>>> m_DefaultArguments;
  std::uint8_t m_ReportEnabled = 1;
  std::int32_t m_MessageCount = 0;
  std::unordered_set<std::uint64_t> m_MessageHashes;
  std::vector<std::string> m_Messages;
  std::vector<SLoopContext> m_Loops;
  std::vector<SSwitchContext> m_Switches;
  std::shared_ptr<SArrayItems> m_ArrayItems;
  std::vector<std::int32_t> m_ArrayDims;
  std::uint8_t m_Const = 0;
  std::uint8_t m_ArrayConst = 0;
  std::uint8_t m_InStruct = 0;
  std::uint8_t m_WrapStackLevel = 0;
  std::int32_t m_ExpressionValue = 0;
  std::string m_EnumName;
  std::string m_LogFileName;
  std::vector<std::int32_t> m_TokenIds;
  TRuleFrames m_Frames;
};
