// Tactical codes of bodies made through the factory: the texture description beside the model,
// the codes in the root's commands, the argument values and the rest of the text for children.
#include "MixinWorld.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace MixinTest;

namespace
{
// Half of 1/1024. Argument values are a code divided by 1024 plus this half step, which puts them
// in the middle of the code's interval.
constexpr float HALF_STEP = 1.0f / 2048.0f;
constexpr std::int32_t COMMAND = CTacticalCodeAnimator::FIRST_COMMAND;

class TacticalCodeTest : public MixinWorldTest
{
protected:
  // The configuration of a body whose main model is the file, with the model's description
  // beside it when given; bodies are made once every file is written (the factory catalogues
  // the files at its start).
  std::string bodyFile(const std::string& model, const char* description, const std::string& more = "")
  {
    // Cutting four characters removes an extension such as .mgm, so four.mgm gets four.txt beside
    // it. A null description writes no file, which stands for a model without one.
    if (description)
      write("graphics/planes/" + model.substr(0, model.size() - 4) + ".txt", description);
    const std::string path = "LuaScripts/WorldObjects/Body" + std::to_string(m_iFiles++) + ".txt";
    write(path, "class_name = CCodedBody\nvisualimage = 0 \"graphics/planes/" + model + "\" 0\n" + more);
    return path;
  }
  // For tests with a single body file: it starts the world itself, so anything else the body
  // needs, such as an attached object's script, must be written before this call.
  CCodedBody* body(const std::string& model, const char* description, std::int16_t country = 101,
                   const std::string& more = "")
  {
    const std::string path = bodyFile(model, description, more);
    start();
    return makeBody(path.c_str(), country);
  }

  int m_iFiles = 0;
};

// All four argument ids are written whatever the count. The third is 0 on purpose, to show that
// such a character yields no argument.
std::string chars(int count)
{
  return "TacticalCharsNum = " + std::to_string(count) +
         "\nTacticalCharArg0 = 70\nTacticalCharArg1 = 71\nTacticalCharArg2 = 0\nTacticalCharArg3 = 73\n";
}

const std::uint8_t COLOURS_12[] = {1, 2, 0};
} // namespace

// 7 is cut to 4 and -1 raised to 0. A description without the count, or no description at all,
// gives 0 and still leaves a usable body.
TEST_F(TacticalCodeTest, CharacterCountIsClampedToFour)
{
  const struct
  {
    const char* model;
    const char* description;
    std::int32_t expected;
  } cases[] = {
    {"seven.mgm", "TacticalCharsNum = 7\n", 4},
    {"minus.mgm", "TacticalCharsNum = -1\n", 0},
    {"three.mgm", "TacticalCharsNum = 3\n", 3},
    {"none.mgm", "TacticalCharArg0 = 5\n", 0},
    {"UPPER.MGM", "TacticalCharsNum = 2\n", 2},
    {"mesh.epl", nullptr, 0},
    {"absent.mgm", nullptr, 0},
  };
  std::vector<std::string> paths;
  // Every file is written before start, because the factory catalogues them at that moment; hence
  // one loop for writing and another for making bodies.
  for (const auto& c : cases)
    paths.push_back(bodyFile(c.model, c.description));
  start();
  for (std::size_t i = 0; i < paths.size(); ++i)
  {
    CCodedBody* coded = makeBody(paths[i].c_str(), 101);
    ASSERT_NE(coded, nullptr) << cases[i].model;
    EXPECT_EQ(coded->m_Codes.getCharCount(), cases[i].expected) << cases[i].model;
  }
}

// A code is (character - 32) * 8 + colour: 'A' with colour 1 is 33 * 8 + 1 = 265 and 'B' with
// colour 2 is 34 * 8 + 2 = 274. Each command holds two codes, the first in the low 16 bits, so 274
// << 16 | 265 is 0x01120109.
TEST_F(TacticalCodeTest, CodesGoToTheRootsCommands)
{
  const std::string fourPath = bodyFile("four.mgm", chars(4).c_str());
  const std::string threePath = bodyFile("three.mgm", chars(3).c_str());
  const std::string onePath = bodyFile("one.mgm", chars(1).c_str());
  start();
  CCodedBody* four = makeBody(fourPath.c_str(), 101);
  CCodedBody* three = makeBody(threePath.c_str(), 101);
  CCodedBody* one = makeBody(onePath.c_str(), 101);
  ASSERT_TRUE(four && three && one);
  four->m_Codes.setCode("AB", COLOURS_12);
  const std::uint16_t expected[] = {265, 274, 0, 0};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(four->m_Codes.getCode(i), expected[i]) << i;
  EXPECT_EQ(four->command(COMMAND), 0x01120109u);
  EXPECT_EQ(four->command(COMMAND + 1), 0u);

  const std::uint8_t colours[] = {1, 2, 3, 4, 0};
  // Four characters are offered to a body that shows three. 'W' is dropped and the upper half of
  // the second command stays 0.
  three->m_Codes.setCode("XYZW", colours);
  EXPECT_EQ(three->command(COMMAND), std::uint32_t((('Y' - 32) * 8 + 2) << 16 | (('X' - 32) * 8 + 1)));
  EXPECT_EQ(three->command(COMMAND + 1), std::uint32_t(('Z' - 32) * 8 + 3)) << "the fourth code is 0";

  // Null colours count as colour 0, leaving just the character part, 49 * 8 = 392.
  one->m_Codes.setCode("Q", nullptr);
  EXPECT_EQ(one->command(COMMAND), std::uint32_t(('Q' - 32) * 8));
  EXPECT_EQ(one->command(COMMAND + 1), 0xDEADBEEFu) << "one command carries one character";
}

// The texture holds digits only, so 'A' is a character without a glyph and '1' one with a glyph. A
// present glyph adds 0.5 to the value, keeping the two cases in separate halves of the range.
TEST_F(TacticalCodeTest, ArgumentValuesTellTheCodeAndWhetherTheTextureHasTheGlyph)
{
  std::string description = chars(4) + "TacticalCodeTexture = -1, t.dds, \"0123456789\"\n";
  CCodedBody* coded = body("digits.mgm", description.c_str());
  ASSERT_NE(coded, nullptr);
  const std::uint8_t colours[] = {1, 1, 2, 0};
  coded->m_Codes.setCode("A1", colours);
  CTacticalCodeAnimator::CArgumentMap arguments;
  coded->m_Codes.updateFromCommands(arguments);
  // Four characters are configured, but the third has argument id 0, so only 70, 71 and 73 appear.
  ASSERT_EQ(arguments.size(), 3) << "argument id 0 shows nothing";
  const float missing = 265.0f / 1024.0f + HALF_STEP;
  // '1' is character 49, so its code is 17 * 8 + 1 = 137.
  const float digit = 137.0f / 1024.0f + 0.5f + HALF_STEP; // '1' with colour 1
  const SAnimationVal& a = arguments.valueAt(arguments.find(70));
  EXPECT_EQ(a.m_iId, 70);
  EXPECT_FLOAT_EQ(a.getValue(), missing);
  EXPECT_EQ(a.m_uFlags, ANIM_NO_SMOOTH);
  EXPECT_FLOAT_EQ(arguments.valueAt(arguments.find(71)).getValue(), digit);
  // The text has two characters, so the fourth code is 0 and its value is just the half step.
  EXPECT_FLOAT_EQ(arguments.valueAt(arguments.find(73)).getValue(), HALF_STEP) << "code 0 without its glyph";

  CQuickVector<SAnimationVal> list;
  coded->m_Codes.getAnimationState(list);
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list[0].m_iId, 70);
  EXPECT_FLOAT_EQ(list[0].getValue(), missing);
  EXPECT_EQ(list[1].m_iId, 71);
  EXPECT_EQ(list[2].m_iId, 73);
  EXPECT_EQ(list[2].m_uFlags, 0);

  // A peer sees what the root's command says.
  coded->setCommandI(COMMAND, 137u << 16 | 137u, ANIM_SNAPSHOT);
  // The command now carries 137 twice, and argument 70 changes from 'A' to the digit without a new
  // setCode. The values thus come from the command, and the existing map entries are updated, not
  // added to.
  coded->m_Codes.updateFromCommands(arguments);
  EXPECT_FLOAT_EQ(arguments.valueAt(arguments.find(70)).getValue(), digit);
  EXPECT_EQ(arguments.size(), 3);
  // The body's own deinit calls this as well, so the animator has to bear being taken down a
  // second time.
  coded->m_Codes.deinit();
  EXPECT_EQ(coded->m_Codes.getOwner(), nullptr);
  EXPECT_FALSE(coded->m_Codes.getCodeConfig());
}

// Only the unbroken run of texture lines up to Break counts. 201 and 101 find their own entries, C
// and A, ahead of any -1 entry. 300 has its own line only after the break, so it gets D, the last
// -1 entry of the run. 102 has an entry without glyphs and keeps it instead of falling back to D.
TEST_F(TacticalCodeTest, OwnCountryEntryWinsElseTheLastAnyCountryEntryOfTheRun)
{
  const char* description = "TacticalCharsNum = 1\nOther = 1\n"
                            "TacticalCodeTexture = -1, t, \"0\"\n"
                            "TacticalCodeTexture = 101, t, \"A\"\n"
                            "TacticalCodeTexture = -1, t, \"B\"\n"
                            "TacticalCodeTexture = 201, t, \"C\"\n"
                            "TacticalCodeTexture = -1, t, \"D\"\n"
                            "TacticalCodeTexture = 102, t\n"
                            "Break = 1\n"
                            "TacticalCodeTexture = -1, t, \"E\"\n"
                            "TacticalCodeTexture = 300, t, \"F\"\n";
  const struct
  {
    std::int16_t country;
    char glyph; // the one glyph of the chosen texture, 0 for none
  } cases[] = {{201, 'C'}, {101, 'A'}, {300, 'D'}, {102, 0}};
  const std::string path = bodyFile("countries.mgm", description);
  start();
  for (const auto& c : cases)
  {
    CCodedBody* coded = makeBody(path.c_str(), c.country);
    ASSERT_NE(coded, nullptr);
    // Every glyph in the description is tried, so an entry merged with another would show up as a
    // second match.
    for (char glyph : {'0', 'A', 'B', 'C', 'D', 'E', 'F'})
      EXPECT_EQ(coded->m_Codes.hasGlyph(std::uint8_t(glyph - 32)), glyph == c.glyph)
        << "country " << c.country << " glyph " << glyph;
  }
}

// The hull shows two characters and hands the remaining four to the turret: A and B stay, C to F
// move on together with their colours. F meets the 0 at the end of the colours and so has colour
// 0.
TEST_F(TacticalCodeTest, ChildrenTakeTheRestOfTheText)
{
  write("LuaScripts/WorldObjects/Turret.txt", "class_name = CCodedBody\nvisualimage = 0 graphics/planes/turret.mgm 0\n");
  write("graphics/planes/turret.txt", chars(4));
  // The turret's script and description are written first, because this call starts the world.
  CCodedBody* root = body("hull.mgm", chars(2).c_str(), 101,
                          "[attach 1]\nobject = LuaScripts/WorldObjects/Turret.txt\n[end]\n");
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->getChildren().size(), 1u);
  auto* turret = dynamic_cast<CCodedBody*>(root->getChildren().begin()->first);
  ASSERT_NE(turret, nullptr);
  const std::uint8_t colours[] = {1, 2, 3, 4, 5, 0};
  root->m_Codes.setCode("ABCDEF", colours);
  EXPECT_EQ(root->m_Codes.getCode(1), ('B' - 32) * 8 + 2);
  const std::uint16_t rest[] = {('C' - 32) * 8 + 3, ('D' - 32) * 8 + 4, ('E' - 32) * 8 + 5, ('F' - 32) * 8};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(turret->m_Codes.getCode(i), rest[i]) << i;
  // The turret knows its codes, but only the root writes them to commands, so the marker for an
  // unset command comes back.
  EXPECT_EQ(turret->command(COMMAND), 0xDEADBEEFu) << "an attached body publishes nothing";
}

TEST_F(TacticalCodeTest, BundledFighterDescriptionReads)
{
  // As the data tree spells it; the model name is taken in lower case.
  fs::create_directories(m_Root / "graphics/Planes");
  // The source tree is found through an environment variable, which must be set for this test to
  // run.
  fs::copy_file(fs::path(std::getenv("KALVEX_SOURCE_DIR")) / "data/graphics/Planes/fighter_b.txt",
                m_Root / "graphics/Planes/fighter_b.txt");
  write("LuaScripts/WorldObjects/FighterB.txt",
        "class_name = CCodedBody\nvisualimage = 0 \"graphics/Planes/fighter_b.mgm\" 0\n");
  start();
  // Country 201 gets a texture with letters. For 101 the chosen texture has no 'A' but does have
  // '7', so the two bodies differ only by the country they were made with.
  CCodedBody* blue = makeBody("LuaScripts/WorldObjects/FighterB.txt", 201);
  CCodedBody* other = makeBody("LuaScripts/WorldObjects/FighterB.txt", 101);
  ASSERT_NE(blue, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(blue->m_Codes.getCharCount(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(blue->m_Codes.getArgumentId(i), 110 + i);
  EXPECT_TRUE(blue->m_Codes.hasGlyph('A' - 32));
  EXPECT_FALSE(other->m_Codes.hasGlyph('A' - 32));
  EXPECT_TRUE(other->m_Codes.hasGlyph('7' - 32));
}
