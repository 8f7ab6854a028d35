/*
 * Turns a compiled script module into a byte file and back, and checks what it reads before the
 * module can be used. Writer and reader go through the same little-endian fields in the same
 * order, and share one running scramble index between all names, so a field or name added on one
 * side must be added at the same place on the other. Loading compares version and compiler stamp
 * first, then reads instructions and functions, and last checks that jumps, calls and inline data
 * stay inside the code. References are rebuilt through the module's compiler, so loading needs
 * one, and the module deletes them.
 */
#include "script/runtime/CodeModule.h"

#include <algorithm>

#include "script/runtime/ExpReference.h"
#include "script/runtime/ReferenceCreator.h"
#include "script/runtime/HashedName.h"
#include "script/runtime/ThreadedCode.h"

#include <fstream>
#include <istream>
#include <unordered_set>

namespace
{
// Names in compiled files are XOR-ed with this table at a running index.
const std::uint8_t s_scramble[64] = {
  0x5A, 0xC3, 0x1E, 0x97, 0x2B, 0xE4, 0x70, 0x0D, 0xB6, 0x49, 0x83, 0x3C, 0xF1, 0x26, 0x9F, 0x58,
  0x14, 0xAD, 0x67, 0xD2, 0x3B, 0x88, 0x05, 0xEE, 0x71, 0x9A, 0x4C, 0x13, 0xC7, 0x62, 0xBD, 0x2E,
  0x90, 0x4F, 0xEA, 0x35, 0x7C, 0xA1, 0x18, 0xD9, 0x66, 0x0B, 0xF4, 0x53, 0x8E, 0x27, 0xC0, 0x79,
  0x3D, 0xB2, 0x61, 0x1C, 0xE7, 0x94, 0x48, 0xAF, 0x02, 0xDB, 0x76, 0x39, 0xCE, 0x85, 0x10, 0x6B,
};

// The three minimums are the sizes of the smallest records save() can write; canHold() divides by
// them, so a changed record layout needs its sum redone here. A function takes 1 + 1 + 2 + 1 + 1 +
// 1 + 4 + 4 + 1 = 16 bytes.
constexpr std::uint64_t MIN_SOURCE_BYTES = 8;    // length, one byte, stamp, relative
constexpr std::uint64_t MIN_INSTRUCTION_BYTES = 5; // opcode and position
constexpr std::uint64_t MIN_FUNCTION_BYTES = 16;   // empty name and no parameters or call sites

bool isJump(std::int32_t opcode)
{
  // The range test relies on the conditional branches having consecutive opcode numbers.
  return opcode == ExpOp::JUMP || (opcode >= ExpOp::BRZ_E && opcode <= ExpOp::BRZ_ERJ);
}

// Constants whose operand is only their low bytes read back as they were written.
bool isZeroExtended(std::int32_t opcode)
{
  return opcode == ExpOp::LDI_B || opcode == ExpOp::LDI_DW || opcode == ExpOp::LDI_F;
}

class CScbWriter
{
public:
  CScbWriter(std::FILE* file, std::int32_t* index)
    : m_pFile(file)
    , m_pIndex(index)
  {
  }

  void bytes(const void* data, std::size_t size)
  {
    // A failure is remembered rather than returned, so save() can write on and ask ok() once at
    // the end.
    if (size && std::fwrite(data, 1, size, m_pFile) != size)
      m_bOk = false;
  }

  void le(std::uint64_t value, int size)
  {
    // Eight bytes bound the size a caller may ask for; a size of 0, as for an opcode without
    // operand, writes nothing. The value 0x1234 with size 2 becomes 0x34, 0x12.
    std::uint8_t buffer[8];
    for (int i = 0; i < size; ++i)
      buffer[i] = std::uint8_t(value >> (8 * i));
    bytes(buffer, std::size_t(size));
  }

  void scrambled(const std::string& text)
  {
    // The length goes out unscrambled and does not move the index; only the characters do.
    const std::uint8_t length = std::uint8_t(text.size());
    le(length, 1);
    std::uint8_t buffer[255];
    for (int i = 0; i < length; ++i)
    {
      // The index must already be in 0..63, and wraps there: a name of three characters starting
      // at 62 uses entries 62, 63 and 0, and the next name starts at 1.
      buffer[i] = std::uint8_t(text[std::size_t(i)]) ^ s_scramble[*m_pIndex];
      *m_pIndex = (*m_pIndex + 1) & 63;
    }
    bytes(buffer, length);
  }

  bool ok() const { return m_bOk; }
  void fail() { m_bOk = false; }

private:
  std::FILE* m_pFile;
  std::int32_t* m_pIndex;
  bool m_bOk = true;
};
} // namespace

// Reads a compiled file and knows, for a seekable stream, how many bytes remain, so stored
// counts are checked before anything is sized from them.
class CScbReader
{
public:
  CScbReader(std::istream& stream, std::int32_t* index)
    : m_Stream(stream)
    , m_pIndex(index)
  {
    // Measures the end by seeking there and back. If the position is unknown, m_End stays -1 and
    // canHold() has nothing to check against.
    const std::streampos start = stream.tellg();
    if (start != std::streampos(-1) && stream.seekg(0, std::ios::end))
    {
      m_End = stream.tellg();
      stream.seekg(start);
    }
    // Only the end-of-file mark is dropped; a stream that had failed stays failed, so the first
    // read reports it.
    stream.clear(stream.rdstate() & ~std::ios::eofbit);
  }

  bool bytes(void* data, std::size_t size)
  {
    if (!size)
      return true;
    m_Stream.read(static_cast<char*>(data), std::streamsize(size));
    return !m_Stream.fail();
  }

  template <class T>
  bool le(T& value, int size)
  {
    std::uint8_t buffer[8] = {};
    if (!bytes(buffer, std::size_t(size)))
      return false;
    // Assembled byte by byte, so the result does not depend on the machine's byte order. The value
    // is left untouched when the read fails.
    std::uint64_t raw = 0;
    for (int i = 0; i < size; ++i)
      raw |= std::uint64_t(buffer[i]) << (8 * i);
    // The conversion cuts to the target's width: four bytes of 0xFF become -1 in a 32-bit signed
    // field, but 4294967295 in a 64-bit one, which is why loadBody() extends operands itself.
    value = T(raw);
    return true;
  }

  bool scrambled(std::string& text)
  {
    std::uint8_t length = 0;
    if (!le(length, 1))
      return false;
    // One length byte limits this to 255 characters, so no check against the remaining bytes is
    // needed first.
    text.resize(length);
    if (!bytes(text.data(), length))
      return false;
    for (char& c : text)
    {
      c = char(std::uint8_t(c) ^ s_scramble[*m_pIndex]);
      *m_pIndex = (*m_pIndex + 1) & 63;
    }
    return true;
  }

  // Whether count records of at least minBytes each can still follow.
  bool canHold(std::uint64_t count, std::uint64_t minBytes)
  {
    // Without a known end every count passes, and a count that is too large shows up later as a
    // short read.
    if (m_End == std::streampos(-1))
      return true;
    const std::streampos here = m_Stream.tellg();
    if (here == std::streampos(-1) || here > m_End)
      return false;
    // Dividing instead of multiplying cannot overflow. With 100 bytes left and records of 16, 100
    // / 16 = 6, so a count of 7 is refused.
    return count <= std::uint64_t(m_End - here) / minBytes;
  }

  std::istream& stream() { return m_Stream; }
  std::int32_t* index() { return m_pIndex; }

private:
  std::istream& m_Stream;
  std::int32_t* m_pIndex;
  std::streampos m_End = std::streampos(-1);
};

std::size_t SFunctionNameHash::operator()(const std::string& name) const
{
  return std::size_t(fnv1a64(name.data(), name.size()));
}

CCodeModule::CCodeModule(CReferenceCreator* moduleCompiler)
  : compiler(moduleCompiler)
  , functions(8)
{
  functions.max_load_factor(1.0f);
}

CThreadedCode& CCodeModule::makeThreadedCode()
{
  // Replaces the object of an earlier call, so a reference returned before must not be used
  // afterwards.
  m_pThreaded = std::make_unique<CThreadedCode>();
  return *m_pThreaded;
}

std::int32_t CCodeModule::callWeight(std::int32_t entry)
{
  // The weights are cached per instruction index and rebuilt when the code size or the number of
  // functions differs from what they were built for.
  if (m_CallWeights.size() != m_Code.size() || m_CallWeightsFor[0] != m_Code.size() ||
      m_CallWeightsFor[1] != functions.size())
  {
    // Indexes where no function starts keep weight 1. In code of 100 instructions, a function of
    // length 25 weighs 26, a stored length of 5000 is cut to 100 and weighs 101, and a negative
    // one weighs 1.
    m_CallWeights.assign(m_Code.size(), 1);
    const auto length = std::int64_t(m_Code.size());
    for (const auto& [name, function] : functions)
    {
      // A loaded file's lengths are not trusted beyond the code itself.
      if (function.entry >= 0 && function.entry < length)
        m_CallWeights[std::size_t(function.entry)] =
          std::int32_t(1 + std::clamp<std::int64_t>(function.codeLength, 0, length));
    }
    m_CallWeightsFor[0] = m_Code.size();
    m_CallWeightsFor[1] = functions.size();
  }
  return entry >= 0 && std::size_t(entry) < m_CallWeights.size() ? m_CallWeights[std::size_t(entry)] : 1;
}

CCodeModule::~CCodeModule()
{
  clearReferences();
}

void CCodeModule::clearReferences()
{
  // The module owns these objects. REFERENCE instructions hold their plain addresses, so code
  // still in the module must not be saved or run after this.
  for (auto& scope : references)
    for (auto& entry : scope.second)
      delete entry.second.reference;
  references.clear();
}

std::int32_t CCodeModule::findFunction(const std::string& name, std::int32_t parameterCount) const
{
  auto found = functions.find(name);
  if (found == functions.end())
    return -1;
  // A negative parameterCount accepts any number of parameters. The result can be -1 for a
  // function that was found too, as a record's own entry may be -1.
  if (parameterCount >= 0 && std::size_t(parameterCount) != found->second.parameterNames.size())
    return -1;
  return found->second.entry;
}

bool CCodeModule::save(std::FILE* file, std::int32_t* scrambleIndex)
{
  CScbWriter out(file, scrambleIndex);
  // The field itself takes the masked form, the same one load() compares with. Without a compiler
  // it is 0.
  compilerStamp = compiler ? compiler->getCompilerVersion() ^ STAMP_MASK : 0;
  out.le(FILE_VERSION, 1);
  out.le(std::uint32_t(compilerStamp), 4);

  out.le(sources.size(), 2);
  for (const SSourceFile& source : sources)
  {
    const std::size_t length = source.path.size() & 0xFFFF;
    out.le(length, 2);
    out.bytes(source.path.data(), length);
    out.le(std::uint32_t(source.stamp), 4);
    out.le(source.relative, 1);
  }
  out.le(std::uint32_t(definitionsStamp), 4);
  out.le(compiledOk ? 1 : 0, 1);

  out.le(m_Code.size(), 4);
  for (const SExpInstruction& instruction : m_Code)
  {
    const SExpOpcodeDesc* desc = instruction.desc;
    if (!desc)
    {
      out.fail(); // an instruction without an opcode cannot be written
      break;
    }
    out.le(std::uint8_t(desc->opcode), 1);
    if (desc->opcode == ExpOp::REFERENCE)
    {
      // The operand is an address, which means nothing in a file, so kind, name and the
      // reference's own data are written in its place.
      auto* reference = reinterpret_cast<CExpReference*>(std::uintptr_t(instruction.arg));
      if (!reference)
      {
        out.fail();
        break;
      }
      out.le(std::uint8_t(reference->getKind()), 1);
      out.scrambled(reference->name().text);
      // The reference writes straight to the same file; this lands in the right place because the
      // writer holds back no bytes of its own.
      if (!reference->save(file))
        out.fail();
    }
    else
    {
      // Only the low argSize bytes are kept; loadBody() restores the upper ones by sign or zero
      // extension, depending on the opcode.
      out.le(instruction.arg, desc->argSize);
    }
    out.le(std::uint32_t(instruction.pos), 4);
  }

  out.le(functions.size(), 4);
  // The map's key is not written. Loading files each record under record.name, so key and name
  // must agree.
  for (const auto& entry : functions)
  {
    const SFunctionRecord& record = entry.second;
    out.scrambled(record.name);
    const std::size_t parameters = record.parameterNames.size() & 0xFF;
    out.le(parameters, 1);
    for (std::size_t i = 0; i < parameters; ++i)
      out.scrambled(record.parameterNames[i]);
    const std::size_t sites = record.callSites.size() & 0xFFFF;
    out.le(sites, 2);
    for (std::size_t i = 0; i < sites; ++i)
      out.le(std::uint32_t(record.callSites[i]), 4);
    out.le(record.returnsValue, 1);
    out.le(record.exported, 1);
    out.le(record.external, 1);
    out.le(std::uint32_t(record.entry), 4);
    out.le(std::uint32_t(record.codeLength), 4);
    out.le(record.variadic, 1);
  }
  return out.ok();
}

bool CCodeModule::refuse(const std::string& why)
{
  // Returns false so that a failing step can report and leave in one statement; the text stays
  // until the next load.
  m_sLoadError = why;
  return false;
}

bool CCodeModule::load(std::istream& stream, std::int32_t* scrambleIndex)
{
  // A refused load does not undo what it has read: sources, code and functions may be partly
  // filled, so the module must not be used after false.
  m_sLoadError.clear();
  CScbReader in(stream, scrambleIndex);
  if (!in.le(fileVersion, 1))
    return refuse("file is empty");
  if (fileVersion != FILE_VERSION)
    return refuse("unknown version " + std::to_string(fileVersion));

  std::uint16_t sourceCount = 0;
  if (!in.le(compilerStamp, 4) || !in.le(sourceCount, 2))
    return refuse("file is cut short");
  // Checked before the resize, so a damaged count cannot cause a large allocation.
  if (!in.canHold(sourceCount, MIN_SOURCE_BYTES))
    return refuse("source count exceeds the file");
  sources.resize(sourceCount);
  for (SSourceFile& source : sources)
  {
    std::uint16_t length = 0;
    if (!in.le(length, 2))
      return refuse("file is cut short");
    if (!length)
      return refuse("empty source path");
    source.path.resize(length);
    if (!in.bytes(source.path.data(), length) || !in.le(source.stamp, 4) ||
        !in.le(source.relative, 1))
      return refuse("file is cut short");
  }
  if (!in.le(definitionsStamp, 4))
    return refuse("file is cut short");
  if (!compiler)
    return refuse("no compiler");
  if (compilerStamp != (compiler->getCompilerVersion() ^ STAMP_MASK))
    return refuse("compiled by another compiler version");

  // The creator files the references it makes into this module while the body loads.
  compiler->setModuleReferences(this);
  // The result is held in a variable so that the creator is detached from this module on a refusal
  // as well.
  const bool loaded = loadBody(in);
  compiler->setModuleReferences(nullptr);
  // checkTargets() reads each instruction's descriptor, which is only certain to be set once
  // loadBody() has succeeded.
  return loaded && checkTargets();
}

bool CCodeModule::loadBody(CScbReader& in)
{
  std::uint8_t ok = 0;
  std::uint32_t count = 0;
  if (!in.le(ok, 1) || !in.le(count, 4))
    return refuse("file is cut short");
  compiledOk = ok != 0;
  if (!in.canHold(count, MIN_INSTRUCTION_BYTES))
    return refuse("instruction count exceeds the file");
  editCode().assign(count, SExpInstruction());
  // The table must be ready before the first opcodeDesc() below.
  initOpcodeTable();
  for (SExpInstruction& instruction : m_Code)
  {
    std::uint8_t opcode = 0;
    if (!in.le(opcode, 1))
      return refuse("file is cut short");
    instruction.desc = opcodeDesc(opcode);
    if (!instruction.desc)
      return refuse("unknown opcode " + std::to_string(opcode));
    if (opcode == ExpOp::REFERENCE)
    {
      std::uint8_t kind = 0;
      std::string name;
      if (!in.le(kind, 1) || !in.scrambled(name))
        return refuse("file is cut short");
      CExpReference* reference = compiler->getReference(kind, name.c_str());
      if (!reference)
        return refuse("unknown reference '" + name + "'");
      // The reference reads its own data from the same stream, continuing right after the name;
      // the reader does not read ahead.
      if (!reference->load(in.stream()))
        return refuse("bad reference data '" + name + "'");
      instruction.arg = std::uint64_t(reinterpret_cast<std::uintptr_t>(reference));
    }
    else
    {
      const int size = instruction.desc->argSize;
      if (size && !in.le(instruction.arg, size))
        return refuse("file is cut short");
      if (size > 0 && size < 8 && !isZeroExtended(opcode))
      {
        // Moves the operand's sign bit to the top and back. For one byte 0xFE the shift is 56 and
        // the result is -2; an opcode in isZeroExtended() skips this and keeps 254.
        const int shift = 64 - 8 * size;
        instruction.arg = std::uint64_t(std::int64_t(instruction.arg << shift) >> shift);
      }
    }
    if (!in.le(instruction.pos, 4))
      return refuse("file is cut short");
  }

  if (!in.le(count, 4))
    return refuse("file is cut short");
  if (!in.canHold(count, MIN_FUNCTION_BYTES))
    return refuse("function count exceeds the file");
  for (std::uint32_t i = 0; i < count; ++i)
  {
    SFunctionRecord record;
    std::uint8_t parameters = 0;
    std::uint16_t sites = 0;
    if (!in.scrambled(record.name) || !in.le(parameters, 1))
      return refuse("file is cut short");
    record.parameterNames.resize(parameters);
    for (std::string& parameter : record.parameterNames)
      if (!in.scrambled(parameter))
        return refuse("file is cut short");
    if (!in.le(sites, 2))
      return refuse("file is cut short");
    if (!in.canHold(sites, 4))
      return refuse("call-site count exceeds the file");
    record.callSites.resize(sites);
    for (std::int32_t& site : record.callSites)
      if (!in.le(site, 4))
        return refuse("file is cut short");
    if (!in.le(record.returnsValue, 1) || !in.le(record.exported, 1) ||
        !in.le(record.external, 1) || !in.le(record.entry, 4) || !in.le(record.codeLength, 4) ||
        !in.le(record.variadic, 1))
      return refuse("file is cut short");
    // The key is copied from record.name before the record is moved, since a pair builds its first
    // member first.
    functions.emplace(record.name, std::move(record)); // the first of a name stays
  }
  // Asks the stream once more, because a read of zero bytes reports success without looking at its
  // state.
  return !in.stream().fail() || refuse("read error");
}

// Jumps, calls, inline data and function entries must stay inside the code.
bool CCodeModule::checkTargets()
{
  const std::int64_t size = std::int64_t(m_Code.size());
  std::unordered_set<std::int32_t> entries;
  for (const auto& entry : functions)
  {
    const std::int32_t start = entry.second.entry;
    // An entry of -1 is allowed and means no start in this code; it is left out of the set, so a
    // call to it is refused below.
    if (start < -1 || start >= size)
      return refuse("function '" + entry.first + "' starts outside the code");
    if (start >= 0)
      entries.insert(start);
  }
  for (std::int64_t i = 0; i < size; ++i)
  {
    const SExpInstruction& instruction = m_Code[std::size_t(i)];
    const std::int32_t opcode = instruction.desc->opcode;
    if (isJump(opcode))
    {
      // The distance counts from the next instruction: at 10, a distance of -11 reaches 0 and -12
      // is refused. A target equal to size, just past the last instruction, is accepted.
      const std::int64_t target = i + jumpDistance(instruction.arg) + 1;
      if (target < 0 || target > size)
        return refuse("jump at " + std::to_string(i) + " leaves the code");
    }
    else if (opcode == ExpOp::CALL)
    {
      // Calls hold an absolute index in the low 32 bits, and must hit a function's start exactly,
      // not merely lie inside the code.
      const std::int32_t target = std::int32_t(std::uint32_t(instruction.arg));
      if (!entries.count(target))
        return refuse("call at " + std::to_string(i) + " lands on no function entry");
    }
    else if (opcode == ExpOp::COPY_DATA)
    {
      // The operand counts bytes, and each following instruction slot provides 8. At index 5 of 8
      // instructions two slots follow, so at most 16 bytes pass. A negative operand compares as a
      // huge unsigned number and is refused.
      const std::uint64_t following = std::uint64_t(size - i - 1);
      if (instruction.arg > following * 8)
        return refuse("inline data at " + std::to_string(i) + " leaves the code");
    }
  }
  return true;
}

bool CCodeModule::saveFile(const std::string& path, std::int32_t scrambleIndex, std::string* error)
{
  // Opening for writing empties an existing file at once, so a failed save does not leave the
  // former content.
  std::FILE* file = std::fopen(path.c_str(), "wbe");
  if (!file)
  {
    if (error)
      *error = "can not open '" + path + "' for writing";
    return false;
  }
  bool ok = save(file, &scrambleIndex);
  // The call stands left of && so that flush and close run even after a failure. Buffered output
  // may fail only here, for instance on a full disk.
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (!ok)
  {
    // A partly written file is removed, so that it is not taken for a module later.
    std::remove(path.c_str());
    if (error)
      *error = "can not write '" + path + "'";
  }
  return ok;
}

bool CCodeModule::loadFile(const std::string& path, std::int32_t scrambleIndex)
{
  std::ifstream stream(path, std::ios::in | std::ios::binary);
  if (!stream.is_open())
    return refuse("can not open '" + path + "'");
  return load(stream, &scrambleIndex);
}

std::int32_t scbScrambleStart(const std::string& path)
{
  // Only a backslash separates the name; a path without one, even with forward slashes, starts at
  // 0.
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string::npos)
    return 0;
  const std::string name = path.substr(slash + 1);
  // The mask keeps the start within the 64 entries of the table. The name counts with extension
  // and letter case, so a file renamed after saving would give another start and its names would
  // not read back; moving it to another directory changes nothing.
  return std::int32_t(fnv1a64(name.data(), name.size()) & 63);
}
