/*
 * Checks that a code module survives being saved and loaded, and that files which are cut, damaged
 * or written for another version are refused. Most tests assemble a short text, save it to bytes
 * in memory and load these into a second module, sometimes after patching single bytes at offsets
 * worked out from the file layout. Saving and loading must use the same scramble start index and
 * creators of the same version. Tests that load the sample program into a fresh creator register
 * the extern name "fire" first.
 */
#include "script/runtime/ExpReference.h"
#include "script/runtime/CodeModule.h"
#include "tests/script/support/ScriptAssembler.h"
#include "tests/script/support/TestCompiler.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Mixes constants of several widths, references of several kinds, a forward jump and call, and an
// exported and an extern function. The round-trip test picks instructions by index (1, 4, 5, 6 and
// 9), so new lines belong after the lfunc reference at index 9.
const char* const s_program = R"(
source LuaScripts\tank.c 0x050E0709 0
source lib\util.h 0x01020304 1
  LDI_I 12 pos=0:3
  LDI_DW 0xFFFFFFFF
  LDI_F 1.5
  LDI_D -2.25
  LDI_C -3
  LDI_B 200
  REFERENCE const "a\tb"
  REFERENCE const 0x1e
  REFERENCE static counter
  REFERENCE lfunc add
  REFERENCE efunc fire
  CALL add
  ADD_SP 2
  JUMP @done
  LDS -2
done:
  REDUCE_EP
func add a b +ret +export
  LDS 3 pos=1:7
  LDS 4
  ADD drop=1
  RET 1
end
func fire +extern
)";

// The default start index 0 matches that of saveBytes(); bytes saved with another index need the
// same one here.
bool loadBytes(CCodeModule& module, const std::string& bytes, std::int32_t index = 0)
{
  std::istringstream in(bytes, std::ios::in | std::ios::binary);
  return module.load(in, &index);
}

// The file bytes, written to memory: tests run in parallel processes in one folder.
std::string saveBytes(CCodeModule& module, std::int32_t index = 0)
{
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&buffer, &size);
  EXPECT_NE(memory, nullptr);
  EXPECT_TRUE(module.save(memory, &index));
  // Buffer and size are only settled once the stream is closed, so the copy comes after this; the
  // buffer itself must then be freed by hand.
  std::fclose(memory);
  std::string bytes(buffer, size);
  std::free(buffer);
  return bytes;
}

class CodeModuleTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Registered before assembling, because the program refers to fire as an extern function.
    compiler.m_ExternFunctions.insert("fire");
    std::string error;
    ASSERT_TRUE(assembleModule(module, s_program, &error)) << error;
    module.definitionsStamp = 0x1234;
    module.compiledOk = true;
  }

  // Declared before the module, which keeps a pointer to it, so that it is destroyed after the
  // module.
  CTestCompiler compiler;
  CCodeModule module{&compiler};
};
} // namespace

TEST_F(CodeModuleTest, SavedFileLoadsIntoAnEqualModule)
{
  mkdir("LuaScripts", 0755);
  mkdir("LuaScripts/scb", 0755);
  const std::string path = "LuaScripts/scb/x.scb";
  // The index depends on the name behind the last backslash, hence the backslashes here although
  // the file itself is written with slashes.
  const std::int32_t start = scbScrambleStart("LuaScripts\\scb\\x.scb");
  std::string error;
  ASSERT_TRUE(module.saveFile(path, start, &error)) << error;

  // A creator of its own, so that the loaded references can't come from the module that was saved.
  CTestCompiler other;
  other.m_ExternFunctions.insert("fire");
  CCodeModule loaded(&other);
  ASSERT_TRUE(loaded.loadFile(path, start)) << loaded.loadError();
  EXPECT_EQ(loaded.fileVersion, 4);
  // The stamp is 0x30000 plus the creator's version: 9493 is 0x2515, which gives 0x32515.
  EXPECT_EQ(loaded.compilerStamp, 0x32515);
  std::string diff;
  EXPECT_TRUE(modulesEqual(module, loaded, &diff)) << diff;
  EXPECT_EQ(other.moduleReferences(), nullptr);

  // The constants read back with the values they had.
  EXPECT_EQ(loaded.code()[1].arg, 0xFFFFFFFFu);
  EXPECT_EQ(loaded.code()[4].arg, module.code()[4].arg);
  EXPECT_EQ(loaded.code()[5].arg, 200u);
  // The operand of a reference instruction is the address of its reference object, here the one
  // for add, whose entry must have been found again on loading.
  auto* entry = reinterpret_cast<CLocalFuncRef*>(std::uintptr_t(loaded.code()[9].arg));
  EXPECT_EQ(entry->m_Entry, loaded.findFunction("add", 2));
  auto* text = reinterpret_cast<CConstRef*>(std::uintptr_t(loaded.code()[6].arg));
  EXPECT_EQ(text->m_Text, "a\tb");

  // Another start index scrambles differently and reads other names.
  CCodeModule wrongIndex(&other);
  // The mask wraps index 63 round to 0. The load may fail or succeed with other names; only an
  // equal module would be wrong.
  EXPECT_FALSE(wrongIndex.loadFile(path, (start + 1) & 63) && modulesEqual(module, wrongIndex));
}

TEST_F(CodeModuleTest, HeaderLayout)
{
  const std::string bytes = saveBytes(module);
  // File version 4, the stamp 0x00032515 with its low byte first, two sources, and a path length
  // of 17, the last two in two bytes each.
  const unsigned char header[] = {4, 0x15, 0x25, 0x03, 0x00, 2, 0, 17, 0};
  ASSERT_GT(bytes.size(), sizeof(header));
  EXPECT_EQ(std::memcmp(bytes.data(), header, sizeof(header)), 0);
  EXPECT_EQ(bytes.substr(9, 17), "LuaScripts\\tank.c");
  // The path begins at 1 + 4 + 2 + 2 = 9 and has no terminating zero, so the source's own stamp
  // follows at once.
  const std::size_t afterPath = 9 + 17;
  const unsigned char stampAndFlag[] = {0x09, 0x07, 0x0E, 0x05, 0};
  EXPECT_EQ(std::memcmp(bytes.data() + afterPath, stampAndFlag, 5), 0);
}

TEST_F(CodeModuleTest, VersionAndStampRefusals)
{
  std::string bytes = saveBytes(module);
  // The direct neighbours of version 4; both are refused, yet fileVersion still tells which
  // version was found.
  for (char version : {char(3), char(5)})
  {
    std::string other = bytes;
    other[0] = version;
    CCodeModule loaded(&compiler);
    EXPECT_FALSE(loadBytes(loaded, other));
    EXPECT_EQ(loaded.fileVersion, std::uint8_t(version));
    EXPECT_TRUE(loaded.sources.empty());
  }

  CTestCompiler base(CTestCompiler::BASE_VERSION);
  base.m_ExternFunctions.insert("fire");
  CCodeModule fromBase(&base);
  ASSERT_TRUE(loadBytes(fromBase, bytes) == false);
  // The stamp from the file is kept even though the load was refused; version 9473 is 0x2501,
  // hence 0x32501 in the opposite case below.
  EXPECT_EQ(fromBase.compilerStamp, 0x32515);

  CCodeModule baseModule(&base);
  ASSERT_TRUE(assembleModule(baseModule, "LDI_I 1\n"));
  const std::string baseBytes = saveBytes(baseModule);
  CCodeModule intoGame(&compiler);
  EXPECT_FALSE(loadBytes(intoGame, baseBytes));
  EXPECT_EQ(intoGame.compilerStamp, 0x32501);

  CCodeModule noCompiler(nullptr);
  EXPECT_FALSE(loadBytes(noCompiler, bytes));
}

TEST_F(CodeModuleTest, EveryCutFileIsRefused)
{
  const std::string bytes = saveBytes(module);
  // Stops one short of the full size, so each proper prefix is tried, the empty file included.
  for (std::size_t length = 0; length < bytes.size(); ++length)
  {
    CTestCompiler fresh;
    fresh.m_ExternFunctions.insert("fire");
    CCodeModule loaded(&fresh);
    EXPECT_FALSE(loadBytes(loaded, bytes.substr(0, length))) << length;
  }
}

TEST_F(CodeModuleTest, DamagedFilesAreRefused)
{
  CCodeModule small(&compiler);
  ASSERT_TRUE(assembleModule(small, "source a.c\n LDI_I 1\n JUMP @end\n NONE\nend:\n"));
  const std::string bytes = saveBytes(small);
  // version, stamp, 1 source of 3 bytes, definitions stamp, flag: code count at 20, first opcode at 24
  const std::size_t codeCount = 1 + 4 + 2 + (2 + 3 + 4 + 1) + 4 + 1;
  ASSERT_EQ(std::uint8_t(bytes[codeCount]), 3);
  const std::size_t firstOpcode = codeCount + 4;
  ASSERT_EQ(std::uint8_t(bytes[firstOpcode]), ExpOp::LDI_I);

  struct SPatch
  {
    std::size_t at;
    std::string with;
    const char* why;
  };
  // Skips the LDI_I with its opcode, 4-byte operand and 4-byte position, then the opcode of the
  // JUMP.
  const std::size_t jumpOperand = firstOpcode + 1 + 4 + 4 + 1;
  // Offset 5 is the source count and 7 the length of the first path. The last two rows set the
  // distance to 5 and to -4 (0xFFFC), and from instruction 1 both leave the three instructions.
  const SPatch patches[] = {
    {firstOpcode, std::string(1, char(81)), "unknown opcode"},
    {firstOpcode, std::string(1, char(255)), "unknown opcode"},
    {codeCount, std::string("\xFF\xFF\xFF\xFF", 4), "instruction count exceeds"},
    {5, std::string("\xFF\xFF", 2), "source count exceeds"},
    {7, std::string("\0\0", 2), "empty source path"},
    {jumpOperand + 2, std::string("\x05\x00", 2), "jump"},
    {jumpOperand + 2, std::string("\xFC\xFF", 2), "jump"},
  };
  for (const SPatch& patch : patches)
  {
    std::string damaged = bytes;
    damaged.replace(patch.at, patch.with.size(), patch.with);
    CCodeModule loaded(&compiler);
    EXPECT_FALSE(loadBytes(loaded, damaged)) << patch.why;
    EXPECT_NE(loaded.loadError().find(patch.why), std::string::npos) << loaded.loadError();
  }
  // The unpatched bytes must load, which shows that the refusals above come from the patches.
  CCodeModule intact(&compiler);
  EXPECT_TRUE(loadBytes(intact, bytes)) << intact.loadError();
}

TEST_F(CodeModuleTest, CallsMustLandOnFunctionEntries)
{
  CCodeModule calls(&compiler);
  // CALL is instruction 0, and func emits its SP_STORE_LEVEL as 1, the entry of f, so the RET is
  // 2.
  ASSERT_TRUE(assembleModule(calls, "CALL f\nfunc f\nRET 0\nend\n"));
  calls.editCode()[0].arg = 2; // the RET inside f, not its entry
  const std::string bytes = saveBytes(calls);
  CCodeModule loaded(&compiler);
  EXPECT_FALSE(loadBytes(loaded, bytes));
  EXPECT_NE(loaded.loadError().find("lands on no function entry"), std::string::npos);

  // The call is put right again, so that the entry beyond the code is the only thing left to
  // refuse.
  calls.editCode()[0].arg = 1;
  calls.functions["f"].entry = 7; // beyond the code
  CCodeModule outside(&compiler);
  EXPECT_FALSE(loadBytes(outside, saveBytes(calls)));
}

TEST_F(CodeModuleTest, OperandWidthsAndSignExtension)
{
  CCodeModule widths(&compiler);
  // The file keeps LDS operands in 16 bits and extends the sign, so 0xFFFE comes back as -2, while
  // the byte 0xFF of LDI_B stays 255.
  ASSERT_TRUE(assembleModule(widths, "LDS 0xFFFE\nLDI_D 0x8000000000000001\nLDI_I -5\nLDI_B 0xFF\n"));
  CCodeModule loaded(&compiler);
  ASSERT_TRUE(loadBytes(loaded, saveBytes(widths)));
  EXPECT_EQ(std::int64_t(loaded.code()[0].arg), -2);
  EXPECT_EQ(loaded.code()[1].arg, 0x8000000000000001u);
  EXPECT_EQ(std::int64_t(loaded.code()[2].arg), -5);
  EXPECT_EQ(loaded.code()[3].arg, 0xFFu);
}

TEST_F(CodeModuleTest, LongParameterListsAreCutToTheCountByte)
{
  CCodeModule many(&compiler);
  SFunctionRecord record;
  record.name = "wide";
  for (int i = 0; i < 300; ++i)
    record.parameterNames.push_back("p" + std::to_string(i));
  many.functions["wide"] = record;
  CCodeModule loaded(&compiler);
  ASSERT_TRUE(loadBytes(loaded, saveBytes(many))) << loaded.loadError();
  // One byte holds the count: 300 - 256 = 44. Only that many names are kept, p0 to p43.
  ASSERT_EQ(loaded.functions["wide"].parameterNames.size(), 44u);
  EXPECT_EQ(loaded.functions["wide"].parameterNames[43], "p43");
}

TEST_F(CodeModuleTest, FindFunction)
{
  // A parameter count of -1 accepts any function of that name; any other count has to match
  // exactly.
  EXPECT_EQ(module.findFunction("add", -1), module.functions["add"].entry);
  EXPECT_EQ(module.findFunction("add", 2), module.functions["add"].entry);
  EXPECT_EQ(module.findFunction("add", 3), -1);
  EXPECT_EQ(module.findFunction("missing", -1), -1);
  EXPECT_EQ(module.findFunction("fire", 0), -1); // declared only
}

TEST(CodeModuleFunctions, TheFirstOfTwoSameNamedRecordsStays)
{
  // An empty name has no scrambled bytes, so a record can be repeated byte for byte.
  CTestCompiler compiler;
  CCodeModule module(&compiler);
  std::string error;
  // Three instructions, so that both entries used below, 1 and 2, lie inside the code.
  ASSERT_TRUE(assembleModule(module, "source a.c\nLDI_I 1\nLDI_I 2\nLDI_I 3\n", &error)) << error;
  SFunctionRecord record;
  record.entry = 1;
  module.functions.emplace("", record);
  std::string bytes = saveBytes(module);
  constexpr std::size_t RECORD_BYTES = 16; // name length, counts, flags, entry, length, variadic
  ASSERT_GT(bytes.size(), RECORD_BYTES + 4);
  const std::string first = bytes.substr(bytes.size() - RECORD_BYTES);
  std::string second = first;
  second[7] = 2; // entry, little-endian after the name, counts and three flags
  // Cuts off the only record and the 4-byte function count before it, then writes a count of 2 and
  // both records.
  bytes.resize(bytes.size() - RECORD_BYTES - 4);
  bytes += std::string("\x02\x00\x00\x00", 4) + first + second;

  CCodeModule loaded(&compiler);
  ASSERT_TRUE(loadBytes(loaded, bytes)) << loaded.loadError();
  ASSERT_EQ(loaded.functions.size(), 1u);
  EXPECT_EQ(loaded.functions[""].entry, 1);
}

TEST_F(CodeModuleTest, FailedSavesReportAndLeaveNoFile)
{
  std::string error;
  EXPECT_FALSE(module.saveFile("no_such_folder/x.scb", 0, &error));
  EXPECT_FALSE(error.empty());

  module.editCode().push_back(SExpInstruction()); // an instruction without opcode cannot be written
  // Emptied so that the text of the first failure can't satisfy the check on the second.
  error.clear();
  EXPECT_FALSE(module.saveFile("broken.scb", 0, &error));
  EXPECT_FALSE(error.empty());
  struct stat status{};
  EXPECT_NE(stat("broken.scb", &status), 0);
  // Removed again, so that the save below can fail only because of the device.
  module.editCode().pop_back();

  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full)
  {
    // Without a buffer the full device reports its error during save() and not only at fclose().
    std::setvbuf(full, nullptr, _IONBF, 0);
    std::int32_t index = 0;
    EXPECT_FALSE(module.save(full, &index));
    std::fclose(full);
  }
}

TEST(ScrambleStart, LowBitsOfTheFileNameHash)
{
  EXPECT_EQ(scbScrambleStart("noslash.scb"), 0);
  const std::int32_t a = scbScrambleStart("LuaScripts\\scb\\x.scb");
  // The folder plays no part, only the file name behind the last backslash; a path without one
  // gives 0, as checked above.
  EXPECT_EQ(scbScrambleStart("other\\x.scb"), a);
  EXPECT_GE(a, 0);
  EXPECT_LT(a, 64);
}
