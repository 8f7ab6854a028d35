// The scripts the data tree carries, as the build compiled them: a world that only loads compiled
// scripts makes the example's flag and mission objects, steps each object's OnUpdate, and every
// file-level variable ends where the same program written in C and built by gcc ends.
#include "RegisteredClasses.h"
#include "interfaces/common/CfgPool.h"
#include "objects/GameObjectFactory.h"
#include "objects/Simulated.h"
#include "platform/MessageBox.h"
#include "script/runtime/BaseType.h"
#include "script/runtime/ExpCell.h"
#include "script/runtime/GameObjectExeInst.h"
#include "script/runtime/HashedName.h"
#include "script/runtime/Struct.h"
#include "simulation/SimulationThread.h"
#include "tests/support/DataFolderWorld.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;
namespace fs = std::filesystem;

namespace
{
// Selects how describe() reads a variable's bytes and writes them as text; each form has to match
// what the twin prints.
enum EVariableKind
{
  VK_INT,
  VK_DOUBLE,
  VK_TEXT,
  VK_VECTOR,
  VK_INT_ARRAY,
  VK_STRUCT // its int and double fields, one line each in name order
};

struct SVariable
{
  const char* name;
  EVariableKind kind;
};

// steps drives the twin and the script object alike. variables has to follow the order in which
// the twin prints them, since both outputs are compared as one string.
struct SBundledCase
{
  const char* config;
  const char* twin;
  int steps;
  std::vector<SVariable> variables;
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of
// SBundledCase; otherwise a failure would show the parameter as raw bytes.
void PrintTo(const SBundledCase& test, std::ostream* out)
{
  *out << test.config << " for " << test.steps << " steps";
}

std::string readText(const fs::path& path)
{
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The standard output of the C twin built by gcc and run for steps turns; "" when it cannot be built.
std::string runTwin(const std::string& source, int steps)
{
  // mkdtemp overwrites the X characters in place, so the pattern is a writable array; the unique
  // folder keeps parallel test runs apart.
  char pattern[] = "/tmp/kalvex_twin_XXXXXX";
  if (::mkdtemp(pattern) == nullptr)
    return "";
  const std::string folder = pattern;
  // The && runs the twin just when gcc succeeds. A failed build or a nonzero exit of the twin
  // makes std::system return nonzero, and the result is then an empty string.
  const std::string command = "gcc -std=c99 -O1 -o '" + folder + "/twin' '" + source + "' -lm && '" + folder +
                              "/twin' " + std::to_string(steps) + " >'" + folder + "/out.txt'";
  std::string text = std::system(command.c_str()) == 0 ? readText(folder + "/out.txt") : "";
  fs::remove_all(folder);
  return text;
}

// Copying the bytes avoids alignment and aliasing trouble at odd offsets. The caller keeps offset
// plus sizeof(T) inside the variable.
template <class T>
T valueAt(const std::uint8_t* bytes, std::size_t offset)
{
  T value;
  std::memcpy(&value, bytes + offset, sizeof(value));
  return value;
}

std::string intText(const std::uint8_t* bytes, std::size_t size)
{
  return std::to_string(size == 8 ? valueAt<std::int64_t>(bytes, 0) : valueAt<std::int32_t>(bytes, 0));
}

std::string doubleText(double value)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%.9f", value);
  return text;
}

// The line(s) the twin prints for one variable, read from the instance's record of that name.
std::string describe(CExeInst& instance, const SVariable& variable)
{
  // Records are keyed by the low 32 bits of the name's hash. The loop does not stop at a match, so
  // the last record with the key wins.
  const std::uint32_t key = std::uint32_t(makeHashedName(variable.name).hash);
  const SExpCell* cell = nullptr;
  for (const CExeInst::SInstanceRecord& record : instance.instances())
    if (record.key == key)
      cell = record.cell;
  // A missing variable becomes a line of text, so the comparison names it instead of reading
  // through a null address.
  if (!cell || !cell->type || cell->value == 0)
    return std::string(variable.name) + " missing\n";
  const auto* bytes = cellAddress<const std::uint8_t>(*cell);
  const std::size_t size = std::size_t(cell->type->getSize());
  std::string text = std::string(variable.name) + " =";
  switch (variable.kind)
  {
  case VK_INT:
    return text + " " + intText(bytes, size) + "\n";
  case VK_DOUBLE:
    return text + " " + doubleText(valueAt<double>(bytes, 0)) + "\n";
  case VK_TEXT:
    // strnlen stops at the end of the array when the text has no terminator.
    return text + " " + std::string(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), size)) + "\n";
  case VK_VECTOR:
    for (std::size_t i = 0; i < 3; ++i)
      text += " " + doubleText(valueAt<double>(bytes, i * sizeof(double)));
    return text + "\n";
  case VK_INT_ARRAY:
    // The element count follows from the type's size: 12 bytes give three numbers.
    for (std::size_t offset = 0; offset < size; offset += sizeof(std::int32_t))
      text += " " + std::to_string(valueAt<std::int32_t>(bytes, offset));
    return text + "\n";
  case VK_STRUCT:
    break;
  }
  // A struct has no line of its own: the started text with the variable's name is dropped, and
  // each field gets a line that begins with the variable, a dot and the field name.
  text.clear();
  const CCStruct* type = asStruct(cell->type);
  if (!type)
    return std::string(variable.name) + " is no struct\n";
  std::vector<const SStructMember*> fields;
  for (const auto& member : type->members())
    if (member->type)
      fields.push_back(member.get());
  // By name, whatever the layout: the twin prints its fields in that order.
  std::sort(fields.begin(), fields.end(), [](auto* a, auto* b) { return a->name.text < b->name.text; });
  for (const SStructMember* member : fields)
  {
    const std::string name = std::string(variable.name) + "." + member->name.text + " = ";
    const std::uint8_t* field = bytes + member->offset;
    // The type name decides between double and integer, so a field of another type is read as an
    // integer.
    if (member->type->getName() == "double")
      text += name + doubleText(valueAt<double>(field, 0)) + "\n";
    else
      text += name + intText(field, std::size_t(member->type->getSize())) + "\n";
  }
  return text;
}

class BundledScripts : public TestSupport::CDataFolderWorld, public testing::WithParamInterface<SBundledCase>
{
};
} // namespace

TEST_P(BundledScripts, StepsEndWhereTheirCTwinEnds)
{
  const SBundledCase& test = GetParam();
  const std::string expected = runTwin((m_Source / "tests/script/game/twins" / test.twin).string(), test.steps);
  ASSERT_FALSE(expected.empty()) << "gcc did not build " << test.twin;
  auto* object = dynamic_cast<CSimulated*>(m_World.createObject(test.config, 0, nullptr));
  ASSERT_NE(object, nullptr) << test.config;
  ASSERT_NE(object->getScriptInstance(), nullptr) << "no compiled script for " << test.config;
  // One update of 0.02 for each turn of the twin; a different count would leave the two programs
  // at different times.
  for (int step = 0; step < test.steps; ++step)
    object->update(0.02);
  std::string actual;
  for (const SVariable& variable : test.variables)
    actual += describe(*object->getScriptInstance(), variable);
  EXPECT_EQ(actual, expected);
}

// At 0.02 per update, 1000 steps add up to 20, 4000 to 80 and 3001 to 60.02, just past 60. Both
// missions share one twin.
INSTANTIATE_TEST_SUITE_P(
  Data, BundledScripts,
  testing::Values(SBundledCase{"LuaScripts/WorldObjects/Flags/flag.txt",
                               "flag.c",
                               1000,
                               {{"phase", VK_DOUBLE},
                                {"steps", VK_INT},
                                {"status", VK_TEXT},
                                {"wind", VK_VECTOR},
                                {"sway", VK_INT_ARRAY},
                                {"tally", VK_STRUCT}}},
                  SBundledCase{"LuaScripts/WorldObjects/DFMission.txt",
                               "mission.c",
                               4000,
                               {{"seconds", VK_DOUBLE}, {"minutes", VK_INT}}},
                  SBundledCase{"LuaScripts/WorldObjects/GameMission.txt",
                               "mission.c",
                               3001,
                               {{"seconds", VK_DOUBLE}, {"minutes", VK_INT}}}),
  [](const testing::TestParamInfo<SBundledCase>& info) {
    // Test names allow no slashes or dots, so the path is cut to its stem, such as flag or
    // DFMission; stems have to be unique within the suite.
    const std::string config = fs::path(info.param.config).stem().string();
    return config;
  });
