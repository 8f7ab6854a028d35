/*
 * Checks the opcode descriptions and the registration of handlers, both of which are plain tables
 * indexed by opcode number. The description table is global and filled once by initOpcodeTable, so
 * tests that read it call that first and a test that changes it puts the old value back. Handler
 * registration is tried on local tables instead, where a ready flag passed with the table tells
 * the first registration from the later ones. Jump distances are checked as a round trip through a
 * packed word.
 */
#include "script/runtime/ExpHandlers.h"
#include "script/runtime/ExpOpcode.h"
#include "script/runtime/TokenKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(OpcodeTable, NamedEntries)
{
  initOpcodeTable();
  const SExpOpcodeDesc& member = g_expOpcodeTable[ExpOp::MEMBER_ACCESS];
  EXPECT_EQ(member.opcode, 41);
  EXPECT_EQ(member.text, ".");
  EXPECT_EQ(member.token, ETN_OP_MEM);
  EXPECT_EQ(member.precedence, 0);
  EXPECT_TRUE(member.leftFirst);
  EXPECT_TRUE(member.stackOperands);
  EXPECT_FALSE(member.fetchTop);
  EXPECT_FALSE(member.fetchSecond);

  const SExpOpcodeDesc& assign = g_expOpcodeTable[ExpOp::ASSIGN];
  EXPECT_EQ(assign.argSize, 2);
  EXPECT_TRUE(assign.fetchSecond);
  EXPECT_FALSE(assign.fetchTop);
  EXPECT_FALSE(assign.leftFirst);

  EXPECT_EQ(g_expOpcodeNames[62], "GATE");
  EXPECT_EQ(g_expOpcodeNames[64], "GATEEQ");
  EXPECT_EQ(g_expOpcodeNames[0], "NOTAUTO_FETCH_BEGIN");
  EXPECT_EQ(g_expOpcodeNames[80], "BRACE_CLOSE");
  EXPECT_EQ(g_expOpcodeTable[ExpOp::OR].text, "|");
  EXPECT_EQ(g_expOpcodeTable[ExpOp::LOR].text, "||");
  EXPECT_EQ(g_expOpcodeTable[ExpOp::LOR].precedence, 10);
  EXPECT_EQ(g_expOpcodeTable[ExpOp::JUMP].argSize, 6);
  EXPECT_EQ(g_expOpcodeTable[ExpOp::LDI_D].argSize, 8);
  EXPECT_EQ(g_expOpcodeTable[ExpOp::LDS].precedence, 255);
  EXPECT_TRUE(g_expOpcodeTable[ExpOp::LDS].unary);
  EXPECT_FALSE(g_expOpcodeTable[ExpOp::LDS].stackOperands);
  EXPECT_TRUE(g_expOpcodeTable[ExpOp::PUSH_ARG].fetchTop);
  EXPECT_EQ(g_expOpcodeTable[ExpOp::SIZEOF].token, ETN_KW_SIZEOF);
  EXPECT_EQ(g_expOpcodeTable[ExpOp::ADD].precedence, 4);
  EXPECT_TRUE(g_expOpcodeTable[ExpOp::ADD].convertOperands);
  // Lookups index the table by opcode, so an entry out of place would describe the wrong
  // instruction.
  for (int i = 0; i < EXP_OPCODE_COUNT; ++i)
    EXPECT_EQ(g_expOpcodeTable[i].opcode, i);
}

TEST(OpcodeTable, SecondInitChangesNothing)
{
  initOpcodeTable();
  g_expOpcodeTable[20].precedence = 7; // a second fill would restore 255
  initOpcodeTable();
  EXPECT_EQ(g_expOpcodeTable[20].precedence, 7);
  // The table is shared by the whole test program, so the changed entry is put back for later
  // tests.
  g_expOpcodeTable[20].precedence = 255;
  EXPECT_EQ(opcodeByName("ASSIGN_SUB"), 76);
  EXPECT_EQ(opcodeByName("nope"), -1);
  // Valid opcodes run from 0 to 80. The first number past the end and a negative one both give
  // null instead of a read outside the table.
  EXPECT_EQ(opcodeDesc(81), nullptr);
  EXPECT_EQ(opcodeDesc(-1), nullptr);
}

TEST(OpcodeTable, JumpDistanceField)
{
  // The distance is signed and shares a word with another value in the low 16 bits. Storing -1
  // must come back as -1 and leave the 3 beside it untouched; 32767 is the largest positive 16-bit
  // distance.
  EXPECT_EQ(jumpDistance(withJumpDistance(3, -1)), -1);
  EXPECT_EQ(withJumpDistance(3, -1) & 0xFFFF, 3u);
  EXPECT_EQ(jumpDistance(withJumpDistance(0, 32767)), 32767);
}

namespace
{
bool handlerA(SExpCell*, SExpCell*, SVMContext*) { return true; }
bool handlerB(SExpCell*, SExpCell*, SVMContext*) { return false; }

struct SStep
{
  int opcode, column;
  ExpHandler handler;
};
} // namespace

TEST(HandlerTables, RegistrationOrderDoesNotMatter)
{
  // Five different cells, including the first and last rows and two columns of one row. No cell is
  // written twice, so the order of registration has no reason to affect the outcome.
  const std::vector<SStep> steps = {{1, 0, handlerA}, {57, 3, handlerB}, {57, 5, handlerA},
                                    {80, 7, handlerB}, {0, 0, handlerA}};
  ExpHandlerRow forward[EXP_OPCODE_COUNT];
  ExpHandlerRow backward[EXP_OPCODE_COUNT];
  // Stale contents: only the first step of each table may clear them.
  for (int row = 0; row < EXP_OPCODE_COUNT; ++row)
    for (int col = 0; col < EXP_HANDLER_COLUMNS; ++col)
      forward[row][col] = backward[row][col] = handlerB;
  bool forwardReady = false;
  bool backwardReady = false;
  for (const SStep& s : steps)
    registerExpHandler(forward, forwardReady, s.opcode, s.column, s.handler);
  for (auto s = steps.rbegin(); s != steps.rend(); ++s)
    registerExpHandler(backward, backwardReady, s->opcode, s->column, s->handler);
  EXPECT_TRUE(forwardReady);
  // A count of 5 shows both that the stale entries were cleared and that no later step cleared an
  // earlier one. The comparison below carries this over to the backward table.
  EXPECT_EQ(countExpHandlers(forward), 5);
  for (int row = 0; row < EXP_OPCODE_COUNT; ++row)
    for (int col = 0; col < EXP_HANDLER_COLUMNS; ++col)
      EXPECT_EQ(forward[row][col], backward[row][col]) << row << "," << col;
}
