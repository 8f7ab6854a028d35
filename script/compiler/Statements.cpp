/*
 * Turns parsed statements into instructions at the end of the module's code. While a statement is
 * being parsed, statementElement and expressionComplete emit its parts and note code indices in
 * the frame's handler words; statementComplete then finishes it. Forward jumps are appended with
 * argument 0 and patched once their target index is known. Scopes, loops and switches are kept on
 * stacks whose tops belong to the innermost construct, so each must be closed in reverse order of
 * opening. Code that is moved or inserted must take the recorded call sites with it.
 */
#include "script/compiler/ExpCompiler.h"

#include "script/compiler/RuleIds.h"

#include <algorithm>

namespace
{
// Handler words of the statement frames.
constexpr int WORD_BRANCH = 0; // if: BRZ_ER; for, while: condition start; do: loop start
constexpr int WORD_JUMP = 1;   // if: JUMP over the else branch; for, while: BRZ_ER
constexpr int WORD_CONDITION = 2; // do: condition start
// Counts returns noted by markReturned. A block needs only a nonzero count, while an if needs 2,
// one for each branch.
constexpr int WORD_RETURNS = 3;

std::int32_t word(const SRuleFrame& frame, int index)
{
  return std::int32_t(frame.handlerWords[index]);
}
} // namespace

// Call sites are indices into the code, so an insertion must shift those at or behind it. With 5
// instructions inserted at 10, site 12 becomes 17 and site 9 stays.
void CExpCompiler::moveCallSites(std::int32_t from, std::int32_t shift)
{
  for (auto& entry : m_Module->functions)
    for (std::int32_t& site : entry.second.callSites)
      if (site >= from)
        site += shift;
}

// Removes the sites at or behind from and returns them relative to it, so that they can follow
// their code to another place: site 42 taken from 40 is kept as 2, and giveCallSites with base 60
// records 62.
std::map<std::string, std::vector<std::int32_t>> CExpCompiler::takeCallSites(std::int32_t from)
{
  std::map<std::string, std::vector<std::int32_t>> taken;
  for (auto& [name, function] : m_Module->functions)
  {
    auto& sites = function.callSites;
    for (std::int32_t site : sites)
      if (site >= from)
        taken[name].push_back(site - from);
    sites.erase(std::remove_if(sites.begin(), sites.end(), [from](std::int32_t site) { return site >= from; }),
                sites.end());
  }
  return taken;
}

void CExpCompiler::giveCallSites(const std::map<std::string, std::vector<std::int32_t>>& sites, std::int32_t base)
{
  for (const auto& [name, relative] : sites)
  {
    // Creates the record if the module has none under this name, which is why the name may have to
    // be filled in.
    SFunctionRecord& function = m_Module->functions[name];
    if (function.name.empty())
      function.name = name;
    for (std::int32_t site : relative)
      function.callSites.push_back(base + site);
  }
}

// Each SP_STORE emitted here is matched by closeBlockScope. The innermost loop counts its open
// blocks so that break and continue know how many to unwind.
void CExpCompiler::openBlockScope(std::int32_t position)
{
  pushScope("");
  appendCode(ExpOp::SP_STORE, 0, position);
  if (!m_Loops.empty())
    ++m_Loops.back().blockDepth;
}

void CExpCompiler::closeBlockScope(bool returned, std::int32_t position)
{
  // Locals declared in the block give up their offsets even when the code below emits nothing.
  m_LocalOffset = m_Scopes.back().savedLocalOffset;
  m_Scopes.pop_back();
  auto& code = m_Module->editCode();
  // compileReturn has already emitted an SP_RESTORE for the scopes, so none is needed at the end
  // of the block.
  if (returned)
    return;
  // An SP_STORE in last place means that the block produced no code, so the pair is dropped
  // instead of completed.
  if (!code.empty() && code.back().opcode() == ExpOp::SP_STORE)
    code.pop_back();
  else
    appendCode(ExpOp::SP_RESTORE, 0, position);
}

void CExpCompiler::enterBlock(SRuleFrame* frames, int depth, std::int32_t position)
{
  if (!m_PendingFunction.empty())
    enterFunctionBody(position);
  else
    openBlockScope(position);
}

void CExpCompiler::leaveBlock(SRuleFrame* frames, int depth, std::int32_t position)
{
  // The outermost scope belongs to the file and must stay, so a closing brace that would pop it is
  // reported instead.
  if (m_Scopes.size() <= 1)
  {
    reportHere(10, '}');
    return;
  }
  const std::uint64_t returns = frames[depth - 1].handlerWords[WORD_RETURNS];
  closeBlockScope(returns != 0, position);
  // The scope has just been popped, so a size of 1 inside a function means that this brace ended
  // the function body.
  if (m_Scopes.size() == 1 && m_FunctionJump >= 0)
  {
    leaveFunctionBody(frames, depth, returns);
    return;
  }
  // A block that returned passes this on to the statement around it, starting one frame further
  // out.
  if (returns != 0 && depth > 1)
    markReturned(frames, depth - 2);
  if (!m_Loops.empty())
    --m_Loops.back().blockDepth;
}

// Adds the return to the nearest enclosing block, if or loop and stops there. Blocks pass it on in
// leaveBlock and an if in statementComplete; for loops and switches nothing here passes it
// further, so a return inside one does not make the surrounding block count as returned.
void CExpCompiler::markReturned(SRuleFrame* frames, int frameIndex)
{
  for (int i = frameIndex; i >= 0; --i)
  {
    switch (frames[i].rule->id())
    {
    case RULE_BLOCK:
    case RULE_KW_IF:
    case RULE_KW_FOR:
    case RULE_KW_DO:
    case RULE_KW_WHILE:
    case RULE_KW_SWITCH:
      ++frames[i].handlerWords[WORD_RETURNS];
      return;
    default:
      break;
    }
  }
}

void CExpCompiler::openLoop(std::int32_t kind, const SExpToken* bodyStart)
{
  // The context must be pushed before openBlockScope, which adds the implicit block to the depth
  // of the top loop.
  m_Loops.emplace_back();
  m_Loops.back().kind = kind;
  // A braced body opens its own scope in enterBlock, and a switch gets none here. Any other
  // single-statement body is wrapped in an implicit block.
  if (kind == ETN_KW_SWITCH || bodyStart == nullptr || bodyStart->kind == ETN_BLOCK_OPEN)
    return;
  openBlockScope(bodyStart->position);
  m_Loops.back().implicitBlock = 1;
}

// Must run while the loop is still on top of the stack. It does nothing for a braced body, and a
// second call has no effect.
void CExpCompiler::closeImplicitBlock()
{
  SLoopContext& loop = m_Loops.back();
  if (loop.implicitBlock == 0)
    return;
  loop.implicitBlock = 0;
  loop.blockDepth = 0;
  closeBlockScope(false, 0);
}

// Both targets must be final code indices, since the lists of waiting jumps are dropped with the
// loop.
void CExpCompiler::closeLoop(std::int32_t breakTarget, std::int32_t continueTarget)
{
  SLoopContext& loop = m_Loops.back();
  for (std::int32_t jump : loop.breaks)
    patchJump(jump, breakTarget, "break");
  for (std::int32_t jump : loop.continues)
    patchJump(jump, continueTarget, "continue");
  m_Loops.pop_back();
}

// Called with the index of an element within its rule; the code size at that moment marks where
// the next part begins.
void CExpCompiler::statementElement(std::int32_t rule, int element, SRuleFrame* frames, int depth, int tokenIndex,
                                    int tokenCount)
{
  SRuleFrame& frame = frames[depth - 1];
  const auto size = std::int32_t(m_Module->code().size());
  // The token behind the element. It shows whether an else follows, or whether a loop body starts
  // with a brace.
  const SExpToken* next = tokenAt(tokenIndex + tokenCount);
  switch (rule)
  {
  case RULE_BLOCK:
    if (element == 0)
      enterBlock(frames, depth, m_Position);
    else
      leaveBlock(frames, depth, m_Position);
    break;
  case RULE_KW_IF:
    if (element == 4)
    {
      if (next != nullptr && next->kind == ETN_KW_ELSE)
      {
        // The jump over the else branch has to be in place before the condition's branch is
        // patched, so that a false condition lands behind it, at the start of the else code.
        frame.handlerWords[WORD_JUMP] = std::uint64_t(size);
        appendCode(ExpOp::JUMP, 0, m_Position);
      }
      patchJump(word(frame, WORD_BRANCH), std::int32_t(m_Module->code().size()), "if");
    }
    else
      patchJump(word(frame, WORD_JUMP), size, "else");
    break;
  case RULE_KW_FOR:
    if (element == 3)
      frame.handlerWords[WORD_BRANCH] = std::uint64_t(size);
    else if (element == 5)
    {
      frame.handlerWords[WORD_JUMP] = std::uint64_t(size);
      appendCode(ExpOp::BRZ_ER, 0, m_Position);
    }
    else
    {
      // The step code waits behind the body; its call sites travel with it.
      const std::int32_t stepStart = word(frame, WORD_JUMP) + 1;
      // Source order puts the step before the body, but it must run after it. If the condition
      // starts at 10, BRZ_ER is at 13 and the step takes 14 and 15, those two are cut out and the
      // body starts at 14.
      std::vector<SExpInstruction> stepCode(m_Module->code().begin() + stepStart, m_Module->code().end());
      m_Module->editCode().resize(std::size_t(stepStart));
      auto stepCalls = takeCallSites(stepStart);
      openLoop(ETN_KW_FOR, next);
      m_Loops.back().stepCode = std::move(stepCode);
      m_Loops.back().stepCalls = std::move(stepCalls);
    }
    break;
  case RULE_KW_DO:
    if (element == 0)
    {
      frame.handlerWords[WORD_BRANCH] = std::uint64_t(size);
      openLoop(ETN_KW_DO, next);
    }
    else
    {
      // The condition start is noted after the implicit block is closed. A continue unwinds its
      // blocks itself, so it must land behind the block's own SP_RESTORE.
      closeImplicitBlock();
      frame.handlerWords[WORD_CONDITION] = m_Module->code().size();
    }
    break;
  case RULE_KW_WHILE:
    if (element == 1)
      frame.handlerWords[WORD_BRANCH] = std::uint64_t(size);
    else
    {
      frame.handlerWords[WORD_JUMP] = std::uint64_t(size);
      appendCode(ExpOp::BRZ_ER, 0, m_Position);
      openLoop(ETN_KW_WHILE, next);
    }
    break;
  case RULE_KW_SWITCH:
    openLoop(ETN_KW_SWITCH, nullptr);
    m_Switches.emplace_back();
    // The switch value has been computed by now; emitSwitchDispatch later inserts the tests at
    // this index, once the cases are known.
    m_Switches.back().start = size;
    break;
  default:
    break;
  }
}

void CExpCompiler::statementComplete(std::int32_t rule, SRuleFrame* frames, int depth, int firstToken,
                                     int tokenCount)
{
  SRuleFrame& frame = frames[depth - 1];
  const SExpToken* tokens = &m_Tokens.tokens[std::size_t(firstToken)];
  switch (rule)
  {
  case RULE_SINGLE_EXPRESSION_NO_ARRAY:
    // Without its ";"; a statement of a block or of the file may declare.
    if (tokenCount > 1)
      compileExpression(tokens, tokenCount - 1, true, isDeclarationContext(frames, depth));
    break;
  case RULE_KW_IF:
    // Both the then and the else branch returned, so the if as a whole counts as a return for the
    // statement around it. An if without else cannot reach 2.
    if (frame.handlerWords[WORD_RETURNS] == 2)
      markReturned(frames, depth - 2);
    break;
  // An else that belongs to an if is handled through the elements of RULE_KW_IF; a completed rule
  // of its own is reported.
  case RULE_KW_ELSE:
    reportHere(18);
    break;
  case RULE_KW_RETURN:
    compileReturn(frames, depth, firstToken, tokenCount);
    break;
  case RULE_KW_BREAK:
  case RULE_KW_CONTINUE:
    compileBreak(rule == RULE_KW_CONTINUE);
    break;
  case RULE_KW_CASE:
  case RULE_KW_DEFAULT:
    compileCase(frames, depth, firstToken, tokenCount, rule == RULE_KW_DEFAULT);
    break;
  case RULE_KW_WHILE:
  {
    if (m_Loops.empty())
      break;
    closeImplicitBlock();
    const std::int32_t jump = std::int32_t(m_Module->code().size());
    appendCode(ExpOp::JUMP, 0, m_Position);
    // With the condition at 10, BRZ_ER at 13 and the body at 14 to 19, this JUMP sits at 20 and
    // goes to 10, while a false condition and each break go to 21. A continue goes to 10.
    patchJump(jump, word(frame, WORD_BRANCH), "while");
    const auto end = std::int32_t(m_Module->code().size());
    patchJump(word(frame, WORD_JUMP), end, "while");
    closeLoop(end, word(frame, WORD_BRANCH));
    break;
  }
  case RULE_KW_DO:
  {
    if (m_Loops.empty())
      break;
    const std::int32_t jump = std::int32_t(m_Module->code().size());
    // The condition is tested at the bottom, so a nonzero value jumps back to the body and zero
    // falls through to the end.
    appendCode(ExpOp::BRNZ_ER, 0, m_Position);
    patchJump(jump, word(frame, WORD_BRANCH), "do");
    closeLoop(std::int32_t(m_Module->code().size()), word(frame, WORD_CONDITION));
    break;
  }
  case RULE_KW_FOR:
  {
    if (m_Loops.empty())
      break;
    closeImplicitBlock();
    SLoopContext& loop = m_Loops.back();
    const auto continueTarget = std::int32_t(m_Module->code().size());
    // The sites are given back before the step is appended, because continueTarget is where its
    // first instruction will land. For a body at 14 to 19, a two-instruction step lands at 20, the
    // JUMP back at 22 and the end at 23; continue goes to 20 so that the step still runs.
    giveCallSites(loop.stepCalls, continueTarget);
    m_Module->editCode().insert(m_Module->editCode().end(), loop.stepCode.begin(), loop.stepCode.end());
    const std::int32_t jump = std::int32_t(m_Module->code().size());
    appendCode(ExpOp::JUMP, 0, m_Position);
    patchJump(jump, word(frame, WORD_BRANCH), "for");
    const auto end = std::int32_t(m_Module->code().size());
    patchJump(word(frame, WORD_JUMP), end, "for");
    closeLoop(end, continueTarget);
    break;
  }
  case RULE_KW_SWITCH:
    if (m_Switches.empty() || m_Loops.empty())
      break;
    emitSwitchDispatch(m_Switches.back(), m_Loops.back());
    m_Switches.pop_back();
    m_Loops.pop_back();
    break;
  default:
    break;
  }
}

// The enclosing rule decides how an expression is compiled and what follows it. The branch of an
// if is emitted here, while those of for, while and do come from the statement handlers.
void CExpCompiler::expressionComplete(std::int32_t, SRuleFrame* frames, int depth, int firstToken, int tokenCount)
{
  if (depth < 2)
    return;
  SRuleFrame& parent = frames[depth - 2];
  const SExpToken* tokens = &m_Tokens.tokens[std::size_t(firstToken)];
  switch (parent.rule->id())
  {
  case RULE_KW_FOR:
    // Element 4 is the loop condition, whose value the BRZ_ER emitted at element 5 tests; the
    // other expressions are compiled like statements.
    compileExpression(tokens, tokenCount, parent.element != 4, false);
    break;
  case RULE_UNDER_CONST_EXPR:
    compileExpression(tokens, tokenCount, true, true);
    break;
  case RULE_KW_IF:
    compileExpression(tokens, tokenCount, false, false);
    parent.handlerWords[WORD_BRANCH] = m_Module->code().size();
    appendCode(ExpOp::BRZ_ER, 0, m_Position);
    break;
  case RULE_KW_WHILE:
  case RULE_KW_DO:
  case RULE_KW_SWITCH:
  case RULE_KW_RETURN:
    compileExpression(tokens, tokenCount, false, false);
    break;
  default:
    break;
  }
}

void CExpCompiler::compileReturn(SRuleFrame* frames, int depth, int firstToken, int tokenCount)
{
  // A return outside a function body is reported and emits nothing.
  if (m_Scopes.size() <= 1 || m_FunctionJump < 0)
  {
    reportHere(11, tokenAt(firstToken));
    return;
  }
  // The keyword and the semicolon make two tokens, so more than two means a value, already
  // compiled by expressionComplete.
  const bool hasValue = tokenCount > 2;
  appendCode(ExpOp::SP_RESTORE, std::uint64_t(m_Scopes.size() - 1), m_Position);
  appendCode(ExpOp::RET, hasValue ? 1 : 0, m_Position);
  if (m_VoidFunction != 0 && hasValue)
    reportHere(29);
  else if (m_VoidFunction == 0 && !hasValue)
    reportHere(30);
  markReturned(frames, depth - 2);
}

void CExpCompiler::compileBreak(bool isContinue)
{
  // Only the innermost context is looked at, so a continue directly inside a switch is refused
  // even when a loop surrounds that switch.
  if (m_Loops.empty() || (isContinue && m_Loops.back().kind == ETN_KW_SWITCH))
  {
    reportHere(isContinue ? 33 : 32);
    return;
  }
  SLoopContext& loop = m_Loops.back();
  // The jump leaves the blocks opened since the loop began without passing their ends, so they are
  // unwound first.
  if (loop.blockDepth != 0)
    appendCode(ExpOp::SP_RESTORE, std::uint64_t(loop.blockDepth), m_Position);
  (isContinue ? loop.continues : loop.breaks).push_back(std::int32_t(m_Module->code().size()));
  appendCode(ExpOp::JUMP, 0, m_Position);
}

void CExpCompiler::compileCase(SRuleFrame* frames, int depth, int firstToken, int tokenCount, bool isDefault)
{
  // Only a statement of the switch itself, not of a block inside it.
  if (depth < 4 || frames[depth - 4].rule->id() != RULE_KW_SWITCH || m_Switches.empty())
  {
    reportHere(isDefault ? 46 : 44);
    return;
  }
  SSwitchContext& choice = m_Switches.back();
  // The index does not yet allow for the dispatch code; emitSwitchDispatch adds its length. Labels
  // in a row, as in "case 1: case 2:", share one index.
  const auto here = std::int32_t(m_Module->code().size());
  if (isDefault)
  {
    if (choice.defaultIndex >= 0)
      reportHere(47);
    else
      choice.defaultIndex = here;
    return;
  }
  SExpCell value;
  // Leaves out the leading case keyword and the last token, so only the value is evaluated.
  if (!evaluateConstant(&m_Tokens.tokens[std::size_t(firstToken + 1)], tokenCount - 2, value))
  {
    reportHere(41);
    return;
  }
  if (cellValueKind(value) == CK_FLOAT || cellValueKind(value) == CK_DOUBLE)
  {
    reportHere(42);
    return;
  }
  // Only the low 32 bits count: 0x100000001 becomes 1 and would clash with "case 1". The first
  // label with a key keeps it.
  const auto key = std::int32_t(std::uint32_t(value.value));
  if (!choice.cases.emplace(key, here).second)
    reportHere(45, int(key));
}

// Inserts the tests in front of the switch body, whose code already exists. Besides the call
// sites, the indices that move are this switch's own cases, default and breaks: outer jumps still
// waiting lie before start, because a break inside binds to this switch and a continue is refused.
void CExpCompiler::emitSwitchDispatch(SSwitchContext& choice, SLoopContext& loop)
{
  // The map yields the keys in ascending order, which the halving in buildSwitchTree relies on.
  std::vector<std::int32_t> values;
  for (const auto& entry : choice.cases)
    values.push_back(entry.first);
  std::vector<SExpInstruction> dispatch;
  std::map<std::int32_t, std::int32_t> caseJumps;
  std::vector<std::int32_t> defaultJumps;
  buildSwitchTree(dispatch, caseJumps, defaultJumps, values.data(), int(values.size()), 0);
  auto& code = m_Module->editCode();
  const auto end = std::int32_t(code.size());
  const auto length = std::int32_t(dispatch.size());
  code.insert(code.begin() + choice.start, dispatch.begin(), dispatch.end());
  moveCallSites(choice.start, length);
  // Jump indices are relative to the dispatch, case indices to the body before insertion. With
  // start 10 and length 5, jump 2 is at 12 and a case noted at 12 is now at 17.
  for (const auto& [value, jump] : caseJumps)
    patchJump(choice.start + jump, choice.cases[value] + length, "case");
  // Without a default label, unmatched values go behind the body.
  const std::int32_t defaultIndex = choice.defaultIndex >= 0 ? choice.defaultIndex : end;
  for (std::int32_t jump : defaultJumps)
    patchJump(choice.start + jump, defaultIndex + length, "default");
  for (std::int32_t jump : loop.breaks)
    patchJump(jump + length, std::int32_t(code.size()), "break");
}

// The switch value minus base is on the stack; each test subtracts the distance to the next
// tested value, branches to its case on zero and to the lower half when negative.
void CExpCompiler::buildSwitchTree(std::vector<SExpInstruction>& out, std::map<std::int32_t, std::int32_t>& caseJumps,
                                   std::vector<std::int32_t>& defaultJumps, const std::int32_t* values, int count,
                                   std::int32_t base)
{
  auto emit = [&out](std::int32_t opcode, std::uint64_t arg) {
    SExpInstruction instruction;
    instruction.desc = opcodeDesc(opcode);
    instruction.arg = arg;
    out.push_back(instruction);
    return std::int32_t(out.size() - 1);
  };
  auto test = [&](std::int32_t value, std::int32_t from) {
    // Sign-extended, as a loaded compiled file holds it.
    emit(ExpOp::LDI_I, std::uint64_t(std::int64_t(value - from)));
    emit(ExpOp::SUB, 1);
    // The returned index is relative to out, so the caller must add the place where out is
    // inserted.
    caseJumps[value] = emit(ExpOp::BRZ_ERJ, 0);
  };
  // For 1, 3, 5, 9 the first test subtracts 5. The upper half holds 9 and subtracts 4 more; the
  // lower half subtracts -4 to test for 1, then 2 to test for 3.
  while (count > 2)
  {
    const int middle = count / 2;
    test(values[middle], base);
    const std::int32_t negative = emit(ExpOp::BRNEG_E, 0);
    buildSwitchTree(out, caseJumps, defaultJumps, values + middle + 1, count - middle - 1, values[middle]);
    // The distance counts from the instruction behind the branch. In the example BRNEG_E is at 3
    // and the upper half fills 4 to 8, so the distance is 9 - 3 - 1 = 5.
    out[std::size_t(negative)].arg = withJumpDistance(0, std::int32_t(out.size()) - negative - 1);
    base = values[middle];
    count = middle;
  }
  if (count >= 1)
    test(values[0], base);
  if (count == 2)
    test(values[1], values[0]);
  // Each leaf of the tree ends in its own default jump, two in the example. With no cases at all,
  // this is the whole dispatch.
  emit(ExpOp::REDUCE_EP, 0);
  defaultJumps.push_back(emit(ExpOp::JUMP, 0));
}
