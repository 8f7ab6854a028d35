#pragma once

#include "script/compiler/CompilerRecords.h"
#include "script/compiler/Preprocessor.h"
#include "script/runtime/ReferenceCreator.h"
#include "script/compiler/SyntaxMessageTable.h"
#include "script/compiler/TokenBuffer.h"
#include "script/compiler/grammar/ParseGrammar.h"
#include "script/runtime/CodeModule.h"

#include <cstdint>
#include <deque>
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
  void setLogFileName(const std::string& path) { m_LogFileName = path; }
  void appendLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Writes the queued messages to the log file (and to text when given) and empties the queue.
  std::int32_t flushMessages(std::string* text);

  void onElement(CPState& rule, SRuleFrame* frames, int depth, int tokenIndex, int tokenCount) override;
  void onRuleComplete(CPState& rule, SRuleFrame* frames, int depth, int firstToken, int tokenCount) override;
  bool onRuleFailed(CPState& rule, SRuleFrame* frames, int depth, int tokenIndex, bool alreadyError) override;
  std::int32_t ruleId(const std::string& name) override;
  std::int32_t tokenId(const std::string& name) override;

  // The value of a constant expression of tokens, folded but not emitted; false when it cannot
  // be reduced to one numeric constant.
  bool evaluateConstant(const SExpToken* tokens, std::int32_t count, SExpCell& value,
                        CConstRef** constant = nullptr);
  // Compiles an expression and appends its code to the module; discard: the value is not used;
  // mayDeclare: an assignment may declare a new variable.
  bool compileExpression(const SExpToken* tokens, std::int32_t count, bool discard, bool mayDeclare,
                         SOperandInfo* info = nullptr);
  // An expression compiled into a block kept aside, and that block copied into the module.
  bool compileDetached(SCodeBlock& block, const SExpToken* tokens, std::int32_t count);
  void spliceDetached(const SCodeBlock& block);

  // Scopes: an empty name makes "_N"; slots of the outermost scope come out negated, -10001
  // when no open scope has the name.
  void pushScope(const std::string& name);
  void declareVariable(const std::string& name);
  std::int32_t findVariableSlot(const std::string& name) const;
  std::int32_t* findEnumConstant(const std::string& name, bool innermostOnly);
  const std::vector<SScopeRecord>& scopes() const { return m_Scopes; }
  // Sets a jump's displacement to land on target; a displacement beyond 16 bits gives message 14
  // with what names the jump.
  bool patchJump(std::int32_t jumpIndex, std::int32_t target, const char* what);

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

  struct SExpTree
  {
    std::vector<SExpToken> tokens;
    std::vector<SExpInstruction> items; // item i belongs to token i
    std::deque<SExpInstruction> extraItems; // folded results and joins of added arguments
    std::vector<SExpNode> leaves;
    std::vector<SExpNode> nodes;
    std::size_t leafCount = 0;
    std::size_t nodeCount = 0;
    SExpLeaf* root = nullptr;
  };

  // Expression passes, in the order in which they run.
  CExpReference* resolveIdentifier(const char* name, bool member);
  bool prepareExpression(const SExpToken* tokens, std::int32_t count, SExpTree& tree);
  bool markCalls(SExpTree& tree);
  bool rewriteSubscripts(SExpTree& tree, std::int32_t count);
  bool rewriteConditionals(SExpTree& tree);
  bool bindOperators(SExpTree& tree, bool unaryPass, bool& bound);
  bool buildTree(SExpTree& tree);
  bool foldConstants(SExpTree& tree, SExpLeaf* entry);
  bool foldOperator(SExpTree& tree, SExpNode* node, std::int32_t constants);
  void addDefaultArguments(SExpTree& tree, SExpLeaf* entry);
  void orderCallArguments(SExpLeaf* entry);
  bool dropUselessOperands(SExpLeaf** slot, bool valueUsed);
  bool emitNode(std::int32_t parentOp, SExpLeaf* entry, SOperandInfo& info, std::int32_t argIndex,
                std::int32_t mode, std::int32_t* jumpSlot);
  bool emitLeaf(std::int32_t parentOp, SExpLeaf* leaf, SOperandInfo& info, std::int32_t mode);
  bool emitVariable(SExpInstruction& item, CExpReference* reference, std::int32_t mode);
  bool finishCall(SExpNode* node, SOperandInfo& info);
  bool checkOperands(std::int32_t op, const SOperandInfo& first, const SOperandInfo& second, bool unaryCheck);
  SExpNode* newEntry(SExpTree& tree, bool leaf);
  void appendCode(std::int32_t opcode, std::uint64_t arg, std::int32_t position);

  // Routing targets of the rule events.
  void declarationElement(std::int32_t rule, int element, SRuleFrame* frames, int depth, int tokenIndex);
  void statementElement(std::int32_t rule, int element, SRuleFrame* frames, int depth, int tokenIndex,
                        int tokenCount);
  void arrayElement(std::int32_t rule, int element, SRuleFrame* frames, int depth);
  void expressionComplete(std::int32_t rule, SRuleFrame* frames, int depth, int firstToken, int tokenCount);
  void declarationComplete(std::int32_t rule, SRuleFrame* frames, int depth, int firstToken, int tokenCount);
  void statementComplete(std::int32_t rule, SRuleFrame* frames, int depth, int firstToken, int tokenCount);
  void arrayComplete(std::int32_t rule, SRuleFrame* frames, int depth, int firstToken, int tokenCount);
  using TFunctionIterator = std::unordered_map<std::string, SFunctionRecord, SFunctionNameHash>::iterator;
  void linkFunctions();
  TFunctionIterator eraseFunction(TFunctionIterator record);

  // Statements.
  void enterBlock(SRuleFrame* frames, int depth, std::int32_t position);
  void leaveBlock(SRuleFrame* frames, int depth, std::int32_t position);
  void markReturned(SRuleFrame* frames, int frameIndex);
  void openLoop(std::int32_t kind, const SExpToken* bodyStart);
  void closeImplicitBlock();
  void closeLoop(std::int32_t breakTarget, std::int32_t continueTarget);
  void compileReturn(SRuleFrame* frames, int depth, int firstToken, int tokenCount);
  void compileBreak(bool isContinue);
  void compileCase(SRuleFrame* frames, int depth, int firstToken, int tokenCount, bool isDefault);
  void emitSwitchDispatch(SSwitchContext& choice, SLoopContext& loop);
  void buildSwitchTree(std::vector<SExpInstruction>& out, std::map<std::int32_t, std::int32_t>& caseJumps,
                       std::vector<std::int32_t>& defaultJumps, const std::int32_t* values, int count,
                       std::int32_t base);
  void moveCallSites(std::int32_t from, std::int32_t shift);
  // Call sites at or after from leave the module's records, relative to from; and come back at base.
  std::map<std::string, std::vector<std::int32_t>> takeCallSites(std::int32_t from);
  void giveCallSites(const std::map<std::string, std::vector<std::int32_t>>& sites, std::int32_t base);
  // An anonymous scope with its SP_STORE, and its closing: SP_RESTORE, or nothing for an empty one.
  void openBlockScope(std::int32_t position);
  void closeBlockScope(bool returned, std::int32_t position);

  // Declarations.
  std::uint8_t finishFunctionHeader(bool definition);
  void declareParameter(const SExpToken* tokens, std::int32_t count);
  void enterFunctionBody(std::int32_t position);
  void leaveFunctionBody(SRuleFrame* frames, int depth, std::uint64_t returnCounter);
  bool registerTag(const std::shared_ptr<CExpTag>& tag);
  bool declareEnumConstant(const SExpToken* tokens, std::int32_t count);
  void declareExternVariable(const char* name);
  void defineStruct(const SExpToken* tokens, std::int32_t count);

  // Array statements.
  CExpReference* createArray(const SExpToken* first, const std::int32_t* dims, std::int32_t count);
  bool initArray(const std::shared_ptr<SArrayItems>& root, const SExpToken* first);
  void loadArray(CExpReference* array, std::int32_t position);
  bool initArrayElements(const SArrayItem& item, std::int32_t depth, std::vector<std::int32_t>& path,
                         CExpReference* array, const SArrayItem* firstVariable, CExpReference* firstValue);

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
  std::unordered_map<std::string, std::vector<SCodeBlock>> m_DefaultArguments;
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
  // Folded results, each with its own constant: equal texts need not mean equal values.
  std::vector<std::unique_ptr<CConstRef>> m_FoldedConstants;
  // Set while evaluateConstant folds: results beyond 32 bits are kept, as no code holds them.
  std::uint8_t m_KeepWideFolds = 0;
  std::unique_ptr<CCodeModule> m_ScratchModule;
  std::string m_EnumName;
  std::int32_t m_HiddenVariables = 0;
  std::string m_LogFileName;
  std::vector<std::int32_t> m_TokenIds;
  TRuleFrames m_Frames;
};
