/*
 * Builds the code, function records and source list of a CCodeModule from line-based text, and
 * compares two modules. assemble() passes each row to line(), which handles labels and directives
 * itself and gives the rest to instruction(). Jumps to labels and calls by name may refer to
 * something further down, so they are collected as fixups and resolved by finish() after the last
 * row. The first error stops the work and leaves its line number in m_sError; what was emitted
 * before it stays in the module.
 */
#include "tests/script/support/ScriptAssembler.h"

#include "script/runtime/ExpReference.h"
#include "script/runtime/ReferenceCreator.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace
{
// The position is the kind number handed to getReference(), so "member" means 1 and the order
// matters. The search in instruction() counts to 9, the length of this list.
const char* const s_referenceKinds[] = {"const", "member", "local", "gfunc", "lfunc",
                                        "static", "gvar", "efunc", "evar"};

// Base 0 accepts decimal, 0x hex and leading-zero octal, so "010" is 8. A negative number becomes
// its 64-bit two's complement. The whole text must be consumed, and value is overwritten even when
// a non-empty text is rejected.
bool parseNumber(const std::string& text, std::uint64_t& value)
{
  if (text.empty())
    return false;
  char* end = nullptr;
  if (text[0] == '-')
    value = std::uint64_t(std::strtoll(text.c_str(), &end, 0));
  else
    value = std::strtoull(text.c_str(), &end, 0);
  return end && *end == '\0';
}

bool parseReal(const std::string& text, double& value)
{
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0';
}

// The bits land in the low half with the upper half zero: 1.0f gives 0x3F800000.
std::uint64_t floatBits(float value)
{
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

std::uint64_t doubleBits(double value)
{
  std::uint64_t bits;
  std::memcpy(&bits, &value, 8);
  return bits;
}

// strtod would also read hex text as a number, so the float loads check this first and take a hex
// operand as raw bits.
bool isHex(const std::string& text)
{
  return text.compare(0, 2, "0x") == 0;
}

bool isJumpOpcode(std::int32_t op)
{
  // Relies on the opcodes from BRZ_E to BRZ_ERJ being consecutive.
  return op == ExpOp::JUMP || (op >= ExpOp::BRZ_E && op <= ExpOp::BRZ_ERJ);
}

std::vector<std::string> splitWords(const std::string& text)
{
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

// The operand of a REFERENCE instruction is an object address, which says nothing across modules.
// Kind and name stand in for it, as in "1:x", and a local function adds its entry.
std::string referenceKey(const SExpInstruction& instruction)
{
  auto* reference = reinterpret_cast<CExpReference*>(std::uintptr_t(instruction.arg));
  if (!reference)
    return "(none)";
  std::string key = std::to_string(reference->getKind()) + ":" + reference->name().text;
  if (reference->getKind() == RK_LOCAL_FUNC)
    key += "@" + std::to_string(static_cast<CLocalFuncRef*>(reference)->m_Entry);
  return key;
}
} // namespace

CScriptAssembler::CScriptAssembler(CCodeModule& module)
  : m_Module(module)
{
  initOpcodeTable();
}

int CScriptAssembler::emit(std::int32_t opcode, std::uint64_t arg, std::int32_t pos)
{
  SExpInstruction instruction;
  instruction.desc = opcodeDesc(opcode);
  instruction.arg = arg;
  instruction.pos = pos;
  m_Module.editCode().push_back(instruction);
  // The index of the new instruction, which instruction() stores in a fixup for local function
  // references.
  return int(m_Module.code().size()) - 1;
}

bool CScriptAssembler::fail(int number, const std::string& why)
{
  m_sError = "line " + std::to_string(number) + ": " + why;
  return false;
}

bool CScriptAssembler::assemble(const std::string& text)
{
  if (m_Module.compiler)
    m_Module.compiler->setModuleReferences(&m_Module);
  std::istringstream in(text);
  int number = 0;
  bool ok = true;
  for (std::string row; ok && std::getline(in, row);)
    ok = line(row, ++number);
  ok = ok && finish();
  // Reached after a failure as well, so the compiler does not keep pointing at this module.
  if (m_Module.compiler)
    m_Module.compiler->setModuleReferences(nullptr);
  return ok;
}

bool CScriptAssembler::line(const std::string& raw, int number)
{
  std::string text = raw;
  // A comment starts at ';' outside a quoted reference name.
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i)
  {
    if (text[i] == '"')
      quoted = !quoted;
    if (text[i] == ';' && !quoted)
    {
      text.resize(i);
      break;
    }
  }
  std::vector<std::string> words = splitWords(text);
  if (words.empty())
    return true;
  const std::string& head = words[0];
  if (head.back() == ':' && words.size() == 1)
  {
    // A label stands for the index of the next instruction emitted. Labels are not scoped to a
    // function, and a repeated name replaces the earlier index for all jumps, because they are
    // resolved at the end.
    m_Labels[head.substr(0, head.size() - 1)] = int(m_Module.code().size());
    return true;
  }
  if (head == "source")
  {
    if (words.size() < 2)
      return fail(number, "source needs a path");
    SSourceFile source;
    source.path = words[1];
    std::uint64_t value = 0;
    // The stamp and the relative flag are optional; a word that does not parse leaves the field at
    // its default.
    if (words.size() > 2 && parseNumber(words[2], value))
      source.stamp = std::int32_t(value);
    if (words.size() > 3 && parseNumber(words[3], value))
      source.relative = std::uint8_t(value);
    m_Module.sources.push_back(source);
    return true;
  }
  if (head == "func")
  {
    if (words.size() < 2)
      return fail(number, "func needs a name");
    SFunctionRecord record;
    record.name = words[1];
    for (std::size_t i = 2; i < words.size(); ++i)
    {
      if (words[i] == "+ret")
        record.returnsValue = 1;
      else if (words[i] == "+export")
        record.exported = 1;
      else if (words[i] == "+extern")
        record.external = 1;
      else if (words[i] == "+variadic")
        record.variadic = 1;
      else
        record.parameterNames.push_back(words[i]);
    }
    // An external function has no body here: it emits no header and does not become the function
    // that "end" closes.
    if (record.external)
    {
      m_Module.functions[record.name] = record;
      return true;
    }
    // Taken before the header is emitted, so the entry is the index of the header itself.
    record.entry = int(m_Module.code().size());
    m_sFunction = record.name;
    // Parameter count from bit 2 up, variadic flag in bit 0: two parameters and variadic give (2
    // << 2) + 1 = 9.
    const std::uint64_t header = (std::uint64_t(record.parameterNames.size()) << 2) | record.variadic;
    m_Module.functions[record.name] = record;
    emit(ExpOp::SP_STORE_LEVEL, header);
    return true;
  }
  if (head == "end")
  {
    auto found = m_Module.functions.find(m_sFunction);
    if (found == m_Module.functions.end())
      return fail(number, "end without func");
    // The length includes the header: entry 10 with 15 instructions emitted so far gives 5.
    found->second.codeLength = std::int32_t(m_Module.code().size()) - found->second.entry;
    m_sFunction.clear();
    return true;
  }
  // The rest is passed as raw text next to the words, because a reference name may contain spaces
  // that splitting would lose.
  const std::size_t at = text.find(head) + head.size();
  return instruction(head, words, text.substr(at), number);
}

bool CScriptAssembler::instruction(const std::string& op, std::vector<std::string>& words,
                                   const std::string& rest, int number)
{
  const std::int32_t opcode = opcodeByName(op);
  if (opcode < 0)
    return fail(number, "unknown opcode '" + op + "'");
  std::uint64_t arg = 0;
  std::int32_t pos = 0;

  if (opcode == ExpOp::REFERENCE)
  {
    if (words.size() < 3 || !m_Module.compiler)
      return fail(number, "REFERENCE needs a kind, a name and a compiler");
    std::uint64_t kind = 0;
    bool known = parseNumber(words[1], kind);
    for (std::uint64_t k = 0; !known && k < 9; ++k)
      if (words[1] == s_referenceKinds[k])
      {
        kind = k;
        known = true;
      }
    if (!known)
      return fail(number, "unknown reference kind '" + words[1] + "'");
    // Everything after the kind word is the name, trimmed at both ends only. Inner spaces and
    // quotes remain part of it.
    std::string name = rest.substr(rest.find(words[1]) + words[1].size());
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t\r") + 1);
    CExpReference* reference = m_Module.compiler->getReference(std::int32_t(kind), name.c_str());
    if (!reference)
      return fail(number, "no reference for '" + name + "'");
    const int index = emit(opcode, std::uint64_t(reinterpret_cast<std::uintptr_t>(reference)));
    // Stored as -index - 1 so that even index 0 turns negative and finish() can tell it from a
    // CALL: index 7 becomes -8, and 8 - 1 gives 7 back.
    if (kind == RK_LOCAL_FUNC)
      m_CallFixups.push_back({-index - 1, name, number}); // bound to its function at the end
    return true;
  }

  std::size_t next = 1;
  // The second word is the operand unless it looks like a field or is one of the two bare flags;
  // in that case the field loop starts with it.
  if (words.size() > 1 && words[1].find('=') == std::string::npos && words[1] != "init" &&
      words[1] != "const")
  {
    const std::string& operand = words[1];
    next = 2;
    double real = 0;
    // The current code size is the index this instruction will get, since emit() runs only at the
    // end. A numeric jump operand is taken as the distance itself, and a numeric CALL operand is
    // used as it is, without a fixup.
    if (isJumpOpcode(opcode) && operand[0] == '@')
      m_JumpFixups.push_back({int(m_Module.code().size()), operand.substr(1), number});
    else if (opcode == ExpOp::CALL && !parseNumber(operand, arg))
      m_CallFixups.push_back({int(m_Module.code().size()), operand, number});
    else if (opcode == ExpOp::LDI_F && !isHex(operand) && parseReal(operand, real))
      arg = floatBits(float(real));
    else if (opcode == ExpOp::LDI_D && !isHex(operand) && parseReal(operand, real))
      arg = doubleBits(real);
    else if (!parseNumber(operand, arg))
      return fail(number, "bad operand '" + operand + "'");
    else if (isJumpOpcode(opcode))
      arg = withJumpDistance(0, int(std::int64_t(arg)));
  }
  // Fields are merged into the operand bits: drop uses bits 0-1, argc bits 2-6, dims bits 0-3,
  // const bit 8 and init bit 9. The masks clear old bits first, so a repeated field replaces its
  // value. For example, drop=1 argc=3 gives 1 + (3 << 2) = 13.
  for (std::size_t i = next; i < words.size(); ++i)
  {
    const std::string& field = words[i];
    const std::size_t equals = field.find('=');
    const std::string key = field.substr(0, equals);
    std::uint64_t value = 0;
    if (key == "init")
      arg |= 1u << 9;
    else if (key == "const")
      arg |= 1u << 8;
    else if (key == "pos")
    {
      // File number in the top 8 bits, line in the low 24: pos=1:20 becomes 0x01000014.
      const std::size_t colon = field.find(':');
      std::uint64_t file = 0;
      if (colon == std::string::npos || !parseNumber(field.substr(4, colon - 4), file) ||
          !parseNumber(field.substr(colon + 1), value))
        return fail(number, "bad position '" + field + "'");
      pos = std::int32_t((std::uint32_t(file) << 24) | (std::uint32_t(value) & 0xFFFFFF));
    }
    else if (equals == std::string::npos || !parseNumber(field.substr(equals + 1), value))
      return fail(number, "bad field '" + field + "'");
    else if (key == "drop")
      arg = (arg & ~std::uint64_t(3)) | (value & 3);
    else if (key == "argc")
      arg = (arg & ~std::uint64_t(0x7C)) | ((value & 31) << 2);
    else if (key == "dims")
      arg = (arg & ~std::uint64_t(15)) | (value & 15);
    else
      return fail(number, "unknown field '" + key + "'");
  }
  // Constants keep only the bytes their load uses, as a compiled file stores them.
  if (opcode == ExpOp::LDI_C)
    arg = std::uint64_t(std::int64_t(std::int8_t(std::uint8_t(arg))));
  else if (opcode == ExpOp::LDI_B)
    arg &= 0xFF;
  else if (opcode == ExpOp::LDI_DW || opcode == ExpOp::LDI_F)
    arg &= 0xFFFFFFFFull;
  // By now an operand of 255 is all ones for LDI_C, which is sign-extended, but still 0xFF for
  // LDI_B.
  emit(opcode, arg, pos);
  return true;
}

bool CScriptAssembler::finish()
{
  for (const SFixup& fixup : m_JumpFixups)
  {
    auto label = m_Labels.find(fixup.name);
    if (label == m_Labels.end())
      return fail(fixup.line, "unknown label '" + fixup.name + "'");
    SExpInstruction& jump = m_Module.editCode()[std::size_t(fixup.instruction)];
    // Distances count from the instruction after the jump: label 10 seen from jump 4 gives 5,
    // label 2 from jump 7 gives -6, and 0 falls through.
    jump.arg = withJumpDistance(jump.arg, label->second - fixup.instruction - 1);
  }
  for (const SFixup& fixup : m_CallFixups)
  {
    auto function = m_Module.functions.find(fixup.name);
    if (function == m_Module.functions.end())
      return fail(fixup.line, "unknown function '" + fixup.name + "'");
    if (fixup.instruction < 0)
    {
      SExpInstruction& ref = m_Module.editCode()[std::size_t(-fixup.instruction - 1)];
      auto* reference = reinterpret_cast<CLocalFuncRef*>(std::uintptr_t(ref.arg));
      // The reference keeps the address of the record inside the functions container, so that
      // record must stay where it is while the reference is used.
      reference->m_Function = &function->second;
      reference->m_Entry = function->second.entry;
      continue;
    }
    SExpInstruction& call = m_Module.editCode()[std::size_t(fixup.instruction)];
    // The entry replaces the whole operand. The call site is recorded for calls by name only, and
    // modulesEqual() compares these lists in order.
    call.arg = std::uint32_t(function->second.entry);
    function->second.callSites.push_back(fixup.instruction);
  }
  // Without this, a second assemble() on the same object would apply the old fixups again.
  m_JumpFixups.clear();
  m_CallFixups.clear();
  return true;
}

bool assembleModule(CCodeModule& module, const std::string& text, std::string* error)
{
  CScriptAssembler assembler(module);
  const bool ok = assembler.assemble(text);
  if (!ok && error)
    *error = assembler.error();
  return ok;
}

namespace
{
// Always returns false, so a caller can record the reason and leave in one statement; diff may be
// null.
bool differ(std::string* diff, const std::string& what)
{
  if (diff)
    *diff = what;
  return false;
}

bool sameFunction(const SFunctionRecord& a, const SFunctionRecord& b)
{
  return a.name == b.name && a.parameterNames == b.parameterNames && a.callSites == b.callSites &&
         a.returnsValue == b.returnsValue && a.exported == b.exported && a.external == b.external &&
         a.variadic == b.variadic && a.entry == b.entry && a.codeLength == b.codeLength;
}
} // namespace

// Stops at the first difference and names it in diff, which is left untouched when the modules
// match. Code lengths are compared before the instructions, so one index is valid in both.
bool modulesEqual(const CCodeModule& a, const CCodeModule& b, std::string* diff)
{
  if (a.sources != b.sources)
    return differ(diff, "sources");
  if (a.definitionsStamp != b.definitionsStamp || a.compiledOk != b.compiledOk)
    return differ(diff, "stamps or compiled flag");
  if (a.code().size() != b.code().size())
    return differ(diff, "code length");
  for (std::size_t i = 0; i < a.code().size(); ++i)
  {
    const SExpInstruction& x = a.code()[i];
    const SExpInstruction& y = b.code()[i];
    const std::string at = " at " + std::to_string(i);
    if (x.opcode() != y.opcode() || x.pos != y.pos)
      return differ(diff, "opcode or position" + at);
    if (x.opcode() == ExpOp::REFERENCE ? referenceKey(x) != referenceKey(y) : x.arg != y.arg)
      return differ(diff, "operand" + at);
  }
  if (a.functions.size() != b.functions.size())
    return differ(diff, "function count");
  for (const auto& entry : a.functions)
  {
    // With equal counts, finding each name of a in b is enough to show that b has no extra
    // function.
    auto other = b.functions.find(entry.first);
    if (other == b.functions.end() || !sameFunction(entry.second, other->second))
      return differ(diff, "function " + entry.first);
  }
  // Scopes without references do not count: a failed lookup may leave one behind.
  auto named = [](const CCodeModule& m) {
    std::vector<std::string> keys;
    for (const auto& scope : m.references)
      for (const auto& entry : scope.second)
        keys.push_back(std::to_string(scope.first) + ":" + entry.first);
    return keys;
  };
  // Only the keys are compared, not the reference objects: scope 3 with an entry x is listed as
  // "3:x".
  if (named(a) != named(b))
    return differ(diff, "references");
  return true;
}
