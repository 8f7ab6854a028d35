/*
 * Turns the tokens of one script expression into a linked tree in two stages. prepareExpression
 * copies them into two parallel vectors in the tree and edits those in place: casts are moved,
 * operands resolved, calls, subscripts and conditionals rewritten as operators plus parentheses,
 * and at last operators are matched to tokens. The order matters, because later steps read marks
 * left by earlier ones, such as call items and argument commas. buildTree needs the finished
 * items; it reduces the operator of highest priority until one entry is left, then runs further
 * passes over the tree. A failing step returns false and may leave the tree half edited.
 */
#include "script/compiler/ExpCompiler.h"

#include "script/compiler/ExpressionTables.h"

namespace
{
bool isIdOrConstant(std::int32_t kind)
{
  // Relies on the constant kinds being contiguous in the enum, so a kind placed between the two
  // ends counts as a constant here and in isConstant.
  return kind == ETN_ID || (kind >= ETN_CONST_STRING && kind <= ETN_CONST_DOUBLE_E);
}

bool isConstant(std::int32_t kind)
{
  return kind >= ETN_CONST_STRING && kind <= ETN_CONST_DOUBLE_E;
}

std::int32_t itemOp(const SExpInstruction& item)
{
  return item.opcode();
}

// FUNC_CALL counts as an operand because "f()" loses its empty parentheses later, which leaves the
// call item itself as the end of the operand.
bool isOperandItem(const SExpInstruction& item)
{
  return itemOp(item) == ExpOp::REFERENCE || itemOp(item) == ExpOp::FUNC_CALL;
}

SExpInstruction makeItem(std::int32_t opcode, std::uint64_t arg, std::int32_t position)
{
  SExpInstruction item;
  // A negative opcode gives a null descriptor, the mark of a position still to be resolved;
  // prepareExpression refuses the expression if one is left at the end.
  item.desc = opcode >= 0 ? opcodeDesc(opcode) : nullptr;
  item.arg = arg;
  item.pos = position;
  return item;
}

SExpToken makeToken(std::int32_t kind, std::int32_t position)
{
  SExpToken token;
  token.kind = kind;
  token.position = position;
  return token;
}

// Pairs the token and the item at the same index, so both vectors must grow and shrink together.
// It holds references, which is why the list each helper builds for itself edits the same tree.
struct SWorkList
{
  std::vector<SExpToken>& tokens;
  std::vector<SExpInstruction>& items;

  int size() const { return int(tokens.size()); }
  bool consumed(int i) const { return tokens[std::size_t(i)].kind == ETN_NONE; }
  std::int32_t kind(int i) const { return tokens[std::size_t(i)].kind; }
  SExpInstruction& item(int i) { return items[std::size_t(i)]; }
  void insert(int at, const SExpToken& token, const SExpInstruction& item)
  {
    tokens.insert(tokens.begin() + at, token);
    items.insert(items.begin() + at, item);
  }
  void erase(int at)
  {
    tokens.erase(tokens.begin() + at);
    items.erase(items.begin() + at);
  }
  // Replaces in place without shifting indexes, so scans may go on with their counters. The
  // cleared kind keeps later scans by token kind from matching the position again.
  void consume(int i, const SExpInstruction& newItem)
  {
    tokens[std::size_t(i)].kind = ETN_NONE;
    items[std::size_t(i)] = newItem;
  }
  bool isKind(int i, std::int32_t wanted) const { return i >= 0 && i < size() && kind(i) == wanted; }
  const SExpOpcodeDesc* desc(int i) const { return items[std::size_t(i)].desc; }

  // Whether position i ends an operand looking left, or starts one looking right.
  bool isOperand(int i, bool lookingRight, bool check) const
  {
    // Positions outside the list are no operands, so callers can pass i - 1 and i + 1 at either
    // end.
    if (i < 0 || i >= size())
      return false;
    if (const SExpOpcodeDesc* d = desc(i))
    {
      if (d->opcode == ExpOp::REFERENCE || d->opcode == ExpOp::FUNC_CALL)
        return true;
      // A bound postfix operator ends an operand and is accepted looking left; a bound prefix
      // operator starts one and is accepted looking right. Binary operators are neither.
      return d->unary && d->leftFirst != lookingRight;
    }
    if (kind(i) == ETN_BRACEC_OPEN)
      return lookingRight;
    if (kind(i) == ETN_BRACEC_CLOSE)
      return !lookingRight;
    if (!check)
      return false;
    // An unbound token still counts if some unary operator spelled that way would fit this side,
    // so an operator can be bound before its neighbour is.
    auto range = g_opByToken.equal_range(kind(i));
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->unary && it->second->leftFirst != lookingRight)
        return true;
    return false;
  }
};
} // namespace

bool CExpCompiler::prepareExpression(const SExpToken* tokens, std::int32_t count, SExpTree& tree)
{
  for (std::int32_t i = 0; i + 1 < count; ++i)
    if (isIdOrConstant(tokens[i].kind) && isIdOrConstant(tokens[i + 1].kind))
    {
      reportHere(1, ';');
      return false;
    }
  int parentheses = 0;
  int brackets = 0;
  // Stops as soon as a count goes negative, so ")(" is refused with -1 although its total would
  // come to zero.
  for (std::int32_t i = 0; i < count && parentheses >= 0 && brackets >= 0; ++i)
  {
    parentheses += tokens[i].kind == ETN_BRACEC_OPEN ? 1 : tokens[i].kind == ETN_BRACEC_CLOSE ? -1 : 0;
    brackets += tokens[i].kind == ETN_BRACES_OPEN ? 1 : tokens[i].kind == ETN_BRACES_CLOSE ? -1 : 0;
  }
  if (parentheses != 0 || brackets != 0)
  {
    reportHere(parentheses != 0 ? 4 : 5);
    return false;
  }

  tree.tokens.assign(tokens, tokens + count);
  tree.items.clear();
  for (std::int32_t i = 0; i < count; ++i)
    tree.items.push_back(makeItem(-1, 0, tokens[i].position));
  SWorkList list{tree.tokens, tree.items};

  // A cast is the parenthesised type, the cast operator and the parenthesised operand.
  for (int i = 0; i < list.size(); ++i)
  {
    if (list.kind(i) != ETN_KW_SCAST && list.kind(i) != ETN_KW_RCAST)
      continue;
    if (!list.isKind(i + 1, ETN_OP_LESS))
    {
      reportHere(1, '<');
      return false;
    }
    // The first ">" after the "<" ends the type.
    int close = i + 2;
    while (close < list.size() && list.kind(close) != ETN_OP_GATE)
      ++close;
    if (close >= list.size())
    {
      reportHere(1, '>');
      return false;
    }
    list.tokens[std::size_t(i + 1)].kind = ETN_BRACEC_OPEN;
    list.tokens[std::size_t(close)].kind = ETN_BRACEC_CLOSE;
    const SExpToken cast = list.tokens[std::size_t(i)];
    const SExpInstruction castItem = list.item(i);
    // Erasing the cast moves the closing parenthesis to close - 1, so inserting at close lands
    // right behind it. For "cast < T > ( x )" close is 3 and the result is "( T ) cast ( x )",
    // with i left on the cast.
    list.erase(i);
    list.insert(close, cast, castItem);
    i = close;
  }

  for (int i = 0; i < list.size(); ++i)
  {
    const SExpToken token = list.tokens[std::size_t(i)];
    CExpReference* reference = nullptr;
    if (isConstant(token.kind))
      reference = getReference(RK_CONST, token.text);
    else if (token.kind == ETN_ID)
    {
      // The token before is an operator that is not consumed yet, so its kind still tells whether
      // the name is looked up as a member.
      const bool member = i > 0 && (list.kind(i - 1) == ETN_OP_MEM || list.kind(i - 1) == ETN_OP_MEMPTR);
      reference = resolveIdentifier(token.text, member);
      if (reference == nullptr)
      {
        reportHere(member ? 6 : 7, token.text);
        return false;
      }
    }
    else
      continue;
    if (reference == nullptr)
      return false;
    // The item carries the address of the reference as an integer, which markCalls turns back into
    // a pointer.
    list.consume(i, makeItem(ExpOp::REFERENCE, addressValue(reference), token.position));
  }
  if (!markCalls(tree) || !rewriteSubscripts(tree, count) || !rewriteConditionals(tree))
    return false;
  // Binding one unary operator can supply the operand its neighbour lacked, so the pass repeats
  // until a round binds nothing. Binary operators follow in a single pass, once the unary readings
  // are settled.
  for (bool bound = true; bound;)
    if (!bindOperators(tree, true, bound))
      return false;
  bool bound = false;
  if (!bindOperators(tree, false, bound))
    return false;
  // Parentheses stay tokens until now because bindOperators tests their kinds; buildTree needs
  // them as items to work out the nesting depth.
  for (int i = 0; i < list.size(); ++i)
  {
    if (list.kind(i) == ETN_BRACEC_OPEN)
      list.consume(i, makeItem(ExpOp::BRACE_OPEN, 0, list.item(i).pos));
    else if (list.kind(i) == ETN_BRACEC_CLOSE)
      list.consume(i, makeItem(ExpOp::BRACE_CLOSE, 0, list.item(i).pos));
  }
  // Whatever no step claimed, such as a comma outside a call, is refused here, so buildTree can
  // rely on every item having a descriptor.
  for (int i = 0; i < list.size(); ++i)
    if (!list.consumed(i) || list.desc(i) == nullptr)
    {
      reportHere(13, &list.tokens[std::size_t(i)]);
      return false;
    }
  return true;
}

// "(" after a name, a ")" or a "]" opens a call; its top-level commas separate the arguments.
bool CExpCompiler::markCalls(SExpTree& tree)
{
  SWorkList list{tree.tokens, tree.items};
  for (int i = 1; i < list.size(); ++i)
  {
    if (list.kind(i) != ETN_BRACEC_OPEN)
      continue;
    const std::int32_t before = list.kind(i - 1);
    bool call = before == ETN_BRACEC_CLOSE || before == ETN_BRACES_CLOSE;
    if (!call && list.consumed(i - 1) && itemOp(list.item(i - 1)) == ExpOp::REFERENCE)
    {
      auto* reference = reinterpret_cast<CExpReference*>(static_cast<std::uintptr_t>(list.item(i - 1).arg));
      // A parenthesis after a constant is not a call, so "5(" gets no call item.
      call = reference->getKind() != RK_CONST;
    }
    if (!call)
      continue;
    int depth = 0;
    int commas = 0;
    int close = i + 1;
    // Nested commas are left for the round that reaches the inner parenthesis. In "f(a, g(b, c))"
    // the outer call finds one comma and gets 2 arguments, then g gets its own 2.
    for (; close < list.size(); ++close)
    {
      if (list.kind(close) == ETN_BRACEC_OPEN)
        ++depth;
      else if (list.kind(close) == ETN_BRACEC_CLOSE && depth-- == 0)
        break;
      else if (list.kind(close) == ETN_COMMA && depth == 0)
      {
        list.consume(close, makeItem(ExpOp::FNCOMMA, 0, list.item(close).pos));
        ++commas;
      }
    }
    const std::uint64_t arguments = close == i + 1 ? 0 : std::uint64_t(commas + 1);
    const std::int32_t position = list.item(i).pos;
    // The call item goes between callee and "(", so it later acts as an operator joining the two.
    // The extra step of i skips the parenthesis that moved up by one.
    list.insert(i, makeToken(ETN_NONE, position), makeItem(ExpOp::FUNC_CALL, arguments, position));
    ++i;
  }
  return true;
}

// Empty pairs go (a call without arguments) or are refused; "a[i]" becomes a, the subscript
// operator and "(i)".
bool CExpCompiler::rewriteSubscripts(SExpTree& tree, std::int32_t count)
{
  SWorkList list{tree.tokens, tree.items};
  for (int i = 0; i + 1 < list.size(); ++i)
  {
    if (list.kind(i) == ETN_BRACEC_OPEN && list.kind(i + 1) == ETN_BRACEC_CLOSE)
    {
      if (i == 0 || itemOp(list.item(i - 1)) != ExpOp::FUNC_CALL)
      {
        reportHere(10, ')');
        return false;
      }
      // Erases the higher index first so that i stays valid, then steps back so the token that
      // moved into this place is examined too. The call item keeps its argument count of 0.
      list.erase(i + 1);
      list.erase(i);
      --i;
    }
  }
  for (int i = 0; count > 1 && i + 1 < list.size(); ++i)
    if (list.kind(i) == ETN_BRACES_OPEN && list.kind(i + 1) == ETN_BRACES_CLOSE)
    {
      reportHere(10, ']');
      return false;
    }
  // Done before the "[" scan so that in "a[i][j]" the second "[" finds a ")" in front of it and
  // passes as following an operand.
  for (SExpToken& token : tree.tokens)
    if (token.kind == ETN_BRACES_CLOSE)
      token.kind = ETN_BRACEC_CLOSE;
  for (int i = 0; i < list.size(); ++i)
  {
    if (list.kind(i) != ETN_BRACES_OPEN)
      continue;
    if (i == 0 || !(isOperandItem(list.item(i - 1)) || list.kind(i - 1) == ETN_BRACEC_CLOSE))
    {
      reportHere(10, '[');
      return false;
    }
    const std::int32_t position = list.item(i).pos;
    list.tokens[std::size_t(i)].kind = ETN_BRACEC_OPEN;
    list.insert(i, makeToken(ETN_NONE, position), makeItem(ExpOp::ARRAYRESOLVE, 0, position));
    ++i;
  }
  return true;
}

// Both branches of every "?" become parenthesised groups, so conditionals nest to the right.
bool CExpCompiler::rewriteConditionals(SExpTree& tree)
{
  SWorkList list{tree.tokens, tree.items};
  for (int q = 0; q < list.size(); ++q)
  {
    if (list.kind(q) != ETN_OP_IF)
      continue;
    // The conditional reaches to the parenthesis that encloses it, to an argument comma at its own
    // level, or to the end of the list.
    int end = q + 1;
    for (int depth = 0; end < list.size(); ++end)
    {
      if (list.kind(end) == ETN_BRACEC_OPEN)
        ++depth;
      else if (list.kind(end) == ETN_BRACEC_CLOSE && depth-- == 0)
        break;
      else if (depth == 0 && itemOp(list.item(end)) == ExpOp::FNCOMMA)
        break;
    }
    int colon = q + 1;
    int nested = 0;
    int parentheses = 0;
    // Each inner "?" claims one colon, so in "a ? b ? c : d : e" the first "?" skips the first
    // colon and takes the second.
    for (; colon < end; ++colon)
    {
      const std::int32_t kind = list.kind(colon);
      parentheses += kind == ETN_BRACEC_OPEN ? 1 : kind == ETN_BRACEC_CLOSE ? -1 : 0;
      if (kind == ETN_OP_IF)
        ++nested;
      else if (kind == ETN_OP_ELSE && nested-- == 0)
        break;
    }
    if (colon >= end)
    {
      reportHere(1, ':');
      return false;
    }
    // A colon inside a parenthesis opened after the "?", as in "a ? (b : c)", cannot split the
    // branches.
    if (parentheses != 0)
    {
      if (parentheses > 0)
        reportHere(3, ')', ':');
      else
        reportHere(10, ')');
      return false;
    }
    if (colon == q + 1)
    {
      reportHere(10, ':');
      return false;
    }
    list.item(colon) = makeItem(ExpOp::ELSE, 0, list.item(colon).pos);
    const SExpInstruction empty = makeItem(-1, 0, list.item(colon).pos);
    // Inserts from the back so the smaller indexes stay valid. With q = 1, colon = 3 and end = 5,
    // "a ? b : c" becomes "a ? ( b ) : ( c )". The scan then enters both groups and finds nested
    // conditionals.
    list.insert(end, makeToken(ETN_BRACEC_CLOSE, empty.pos), empty);
    list.insert(colon + 1, makeToken(ETN_BRACEC_OPEN, empty.pos), empty);
    list.insert(colon, makeToken(ETN_BRACEC_CLOSE, empty.pos), empty);
    list.insert(q + 1, makeToken(ETN_BRACEC_OPEN, empty.pos), empty);
  }
  for (int i = 0; i < list.size(); ++i)
  {
    if (list.kind(i) != ETN_OP_ELSE)
      continue;
    // The ELSE item marks a colon that a "?" has claimed; one without it is stray.
    if (itemOp(list.item(i)) != ExpOp::ELSE)
    {
      reportHere(3, ';', ':');
      return false;
    }
    // The mark has done its work. The token kind was kept, so bindOperators can still match the
    // colon as an operator.
    list.item(i).desc = nullptr;
  }
  return true;
}

// Matches unbound tokens to operators in table order, either unary or binary ones, and sets bound
// if at least one was matched.
bool CExpCompiler::bindOperators(SExpTree& tree, bool unaryPass, bool& bound)
{
  SWorkList list{tree.tokens, tree.items};
  bound = false;
  for (auto order = g_opBindOrder.begin(); order != g_opBindOrder.end(); ++order)
  {
    const SExpOpcodeDesc* desc = order->second;
    // Opcodes without a token must be skipped, since consumed positions have the kind ETN_NONE as
    // well and would match them.
    if (desc->token == ETN_NONE || desc->unary != unaryPass)
      continue;
    // A spelling that appears again later in the table may still turn out to be that other
    // operator, so a unary misfit is then no error.
    bool laterSameToken = false;
    for (auto later = std::next(order); later != g_opBindOrder.end() && !laterSameToken; ++later)
      laterSameToken = later->second->token == desc->token;
    // Prefix operators are scanned from the right, so in a chain the innermost binds first and
    // serves as the operand of the one before it.
    const int step = desc->leftFirst ? 1 : -1;
    for (int i = desc->leftFirst ? 0 : list.size() - 1; i >= 0 && i < list.size(); i += step)
    {
      if (list.kind(i) != desc->token)
        continue;
      bool fits;
      if (!unaryPass)
        fits = list.isOperand(i - 1, false, true) && list.isOperand(i + 1, true, true);
      else if (desc->leftFirst)
      {
        const bool leftEnds = i > 0 && (isOperandItem(list.item(i - 1)) || list.kind(i - 1) == ETN_BRACEC_CLOSE ||
                                        (list.desc(i - 1) != nullptr && list.desc(i - 1)->unary &&
                                         list.desc(i - 1)->leftFirst && list.desc(i - 1)->opcode > ExpOp::OPERATORS));
        // A postfix reading is rejected when an operand clearly starts on the right. An unbound
        // token there does not count, so it cannot block the match.
        const bool rightStarts =
          i + 1 < list.size() && (list.kind(i + 1) == ETN_BRACEC_OPEN || isOperandItem(list.item(i + 1)) ||
                                  (list.desc(i + 1) != nullptr && list.desc(i + 1)->unary && !list.desc(i + 1)->leftFirst));
        fits = leftEnds && !rightStarts;
      }
      else
        fits = list.isOperand(i + 1, true, true) && !list.isOperand(i - 1, false, true);
      if (fits)
      {
        list.consume(i, makeItem(desc->opcode, 0, list.item(i).pos));
        bound = true;
        continue;
      }
      if (unaryPass && laterSameToken)
        continue;
      reportHere(15, desc->text);
      return false;
    }
  }
  return true;
}

SExpNode* CExpCompiler::newEntry(SExpTree& tree, bool leaf)
{
  std::vector<SExpNode>& pool = leaf ? tree.leaves : tree.nodes;
  std::size_t& used = leaf ? tree.leafCount : tree.nodeCount;
  // The pool never grows here, because the tree and the entry list hold pointers into it.
  if (used >= pool.size())
    return nullptr;
  SExpNode* entry = &pool[used++];
  *entry = SExpNode();
  entry->isLeaf = leaf ? 1 : 0;
  return entry;
}

bool CExpCompiler::buildTree(SExpTree& tree)
{
  // Sized before any pointer is taken. There is at most one leaf per item, so creating leaves
  // cannot run out of slots.
  tree.leaves.assign(tree.items.size() + 16, SExpNode());
  tree.nodes.assign(tree.items.size() + 16, SExpNode());
  tree.leafCount = tree.nodeCount = 0;
  tree.root = nullptr;
  std::vector<SExpLeaf*> entries;
  int depth = 0;
  for (SExpInstruction& item : tree.items)
  {
    const std::int32_t op = item.opcode();
    if (op == ExpOp::BRACE_OPEN || op == ExpOp::BRACE_CLOSE)
    {
      depth += op == ExpOp::BRACE_OPEN ? 1 : -1;
      continue;
    }
    SExpNode* leaf = newEntry(tree, true);
    // Leaves point into tree.items, so that vector must not be resized while the tree is in use.
    leaf->item = &item;
    // Depth sits above the low byte, so a deeper operator wins whatever its precedence, as long as
    // that fits in 8 bits. Precedence 5 at depth 0 gives 250; precedence 6 at depth 1 gives 249 +
    // 256 = 505 and is reduced first.
    if (op > ExpOp::OPERATORS)
      leaf->priority = (255u - item.desc->precedence) | (std::uint32_t(depth) << 8);
    entries.push_back(leaf);
  }
  if (depth != 0)
  {
    reportHere(4);
    return false;
  }
  // A reduced operator is an inner node, not a leaf, and so counts as an operand from then on.
  auto isOperator = [](const SExpLeaf* entry) { return entry->isLeaf && entry->item->opcode() > ExpOp::OPERATORS; };
  for (;;)
  {
    int chosen = -1;
    for (int i = 0; i < int(entries.size()); ++i)
    {
      if (!isOperator(entries[std::size_t(i)]))
        continue;
      // On equal priority the leftmost operator stays chosen if it is leftFirst; otherwise the one
      // further right takes over, which groups from the right.
      if (chosen < 0 || entries[std::size_t(i)]->priority > entries[std::size_t(chosen)]->priority)
        chosen = i;
      else if (entries[std::size_t(i)]->priority == entries[std::size_t(chosen)]->priority &&
               !entries[std::size_t(chosen)]->item->desc->leftFirst)
        chosen = i;
    }
    if (chosen < 0)
      break;
    SExpInstruction* item = entries[std::size_t(chosen)]->item;
    const SExpOpcodeDesc* desc = item->desc;
    // A call without arguments has only its callee as operand, since rewriteSubscripts removed the
    // empty parentheses.
    const bool unary = item->opcode() == ExpOp::FUNC_CALL ? item->arg == 0 : desc->unary;
    const int left = chosen - 1;
    const int right = chosen + 1;
    const bool hasLeft = left >= 0;
    const bool hasRight = right < int(entries.size());
    SExpNode* node = newEntry(tree, false);
    if (node == nullptr || (unary && !(desc->leftFirst ? hasLeft : hasRight)) || (!unary && !(hasLeft && hasRight)))
    {
      reportHere(14, "");
      return false;
    }
    node->item = item;
    node->desc = desc;
    if (unary)
    {
      const int operand = desc->leftFirst ? left : right;
      node->first = entries[std::size_t(operand)];
      // The node is stored before the erase, which shifts the index when the operand is on the
      // left.
      entries[std::size_t(chosen)] = node;
      entries.erase(entries.begin() + operand);
      continue;
    }
    node->first = entries[std::size_t(desc->leftFirst ? left : right)];
    node->second = entries[std::size_t(desc->leftFirst ? right : left)];
    entries[std::size_t(chosen)] = node;
    // The right entry goes first so that left stays valid: {a, node, b} loses index 2, then index
    // 0, and only the node remains.
    entries.erase(entries.begin() + right);
    entries.erase(entries.begin() + left);
  }
  // An empty expression ends here with no entries, and operands with no operator between them end
  // here with more than one.
  if (entries.size() != 1)
  {
    reportHere(14, "");
    return false;
  }
  tree.root = entries.front();
  foldConstants(tree, tree.root);
  addDefaultArguments(tree, tree.root);
  orderCallArguments(tree.root);
  // Takes the address of the root pointer, so tree.root should be read again after this call.
  // m_ExpressionValue is set only on success; the error returns above leave its old value.
  m_ExpressionValue = dropUselessOperands(&tree.root, true) ? 1 : 0;
  return true;
}
