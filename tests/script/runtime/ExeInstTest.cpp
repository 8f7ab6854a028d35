/*
 * Exercises the storage that one script instance owns: variable cells, the chunks their data lives
 * in, struct declarations and raw script allocations. A describing cell names a type, allocStruct
 * places zeroed storage for it in a chunk of a fitting size class, and the returned cell points at
 * that storage. The tests measure addresses against the chunk start to pin down alignment, chunk
 * choice and reuse. The last test covers text output, which reaches a game object's queue through
 * the data context given to the instance.
 */
#include "interfaces/common/AsyncMessageQueue.h"
#include "script/runtime/ExeInst.h"
#include "script/runtime/ExpDataContext.h"
#include "script/runtime/GameObjectExeInst.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Struct.h"
#include "script/runtime/Typedef.h"
#include "script/runtime/VMContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
// An array of n chars gives a type of exactly n bytes, so a test can ask for whatever size it
// needs.
PCBaseType bytesType(std::int32_t n)
{
  return std::make_shared<CCTypedef>(makeCharType(), n, false);
}

// Only the type matters here, so the value stays 0. The cell holds a raw pointer and doesn't keep
// the type alive.
SExpCell describing(const PCBaseType& type)
{
  return SExpCell{0, CK_OBJECT | CK_BYREF, type.get()};
}

std::uintptr_t address(const SExpCell* cell)
{
  return std::uintptr_t(cell->value);
}

std::uintptr_t chunkStart(const CExeInst& inst, int sizeClass, std::size_t index)
{
  return std::uintptr_t(inst.pool(sizeClass)[index].chunk.get());
}

// Offers a queue, so text sent by an instance can be read back from m_Queue.
class CGameObjectStandIn : public SimulationSystem::CExpDataContext
{
public:
  CAsyncMessageQueue* gameOutQueue() override { return &m_Queue; }
  CAsyncMessageQueue m_Queue;
};

// Keeps the inherited gameOutQueue, to show what happens to text when the context isn't a game
// object.
class CDeviceStandIn : public SimulationSystem::CExpDataContext
{
};
} // namespace

TEST(ExeInst, StorageAlignmentFollowsSize)
{
  CExeInst inst;
  SVMContext ctx;
  struct SCase
  {
    PCBaseType type;
    std::uint64_t offset; // within the 256-byte chunk, after the previous cases
  };
  auto charInt = std::make_shared<CCStruct>("ci");
  charInt->addField(makeCharType(), makeHashedName("c"));
  charInt->addField(makeIntType(), makeHashedName("i"));
  // Each case starts where the previous one ended, so their order matters. After the byte at 4 the
  // next free offset is 5, which the 3-byte type rounds up to 8; it ends at 11, where a single
  // byte fits without a gap. The 8-byte struct goes to 12, as its own alignment is 4 and its size
  // doesn't raise that to 8.
  const SCase cases[] = {
    {bytesType(1), 0},  // 1 byte anywhere
    {bytesType(1), 1},
    {bytesType(2), 2},  // 2 bytes at an even offset
    {bytesType(1), 4},
    {bytesType(3), 8},  // 3 or more at a multiple of 4
    {bytesType(1), 11},
    {charInt, 12},      // 8 bytes, alignment 4
    {bytesType(1), 20},
    {makeDoubleType(), 24}, // doubles need 8
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.offset);
    SExpCell* cell = inst.allocStruct(describing(c.type), false, &ctx);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->kind, CK_OBJECT | CK_BYREF);
    EXPECT_EQ(cell->type, c.type.get());
    EXPECT_EQ(address(cell) - chunkStart(inst, 0, 0), c.offset);
  }
  EXPECT_EQ(inst.pool(0).size(), 1u);
}

TEST(ExeInst, SizeClassesAndChunkReuse)
{
  CExeInst inst;
  SVMContext ctx;
  struct SCase
  {
    std::int32_t size;
    int sizeClass;
  };
  // The smallest class whose chunk holds four such blocks is taken: 4 * 64 = 256 fits class 0,
  // while 4 * 65 = 260 moves on to class 1. The largest class also takes what fits only once, so
  // 65536 bytes fill a whole chunk.
  const SCase cases[] = {{64, 0}, {65, 1}, {100, 1}, {1024, 2}, {4096, 3}, {20000, 4}, {65536, 4}};
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.size);
    SExpCell* cell = inst.allocStruct(describing(bytesType(c.size)), false, &ctx);
    ASSERT_NE(cell->value, 0u);
    // The storage lies in the newest chunk of the expected class: 256, 1024, 4096, 16384 or
    // 65536 bytes (a 100-byte struct needs 4 * 100 > 256, so the 1024-byte class).
    ASSERT_GT(inst.pool(c.sizeClass).size(), 0u);
    const std::uintptr_t start = chunkStart(inst, c.sizeClass, inst.pool(c.sizeClass).size() - 1);
    // Each class is four times the one before: class 3 gives 256 << 6 = 16384.
    const std::uintptr_t chunkBytes = std::uintptr_t(256) << (2 * c.sizeClass);
    EXPECT_GE(address(cell), start);
    EXPECT_LE(address(cell) + std::uintptr_t(c.size), start + chunkBytes);
  }
  // Too big for the largest chunk: the caller still gets a cell, but with a zero address, so
  // testing the cell pointer alone doesn't reveal the failure.
  SExpCell* huge = inst.allocStruct(describing(bytesType(70000)), false, &ctx);
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(huge->value, 0u);

  CExeInst shared;
  // Five blocks take 1000 of the 1024 bytes. A sixth would end at 1200, so it opens a second chunk
  // and starts at its beginning.
  for (int i = 0; i < 5; ++i)
  {
    SExpCell* cell = shared.allocStruct(describing(bytesType(200)), false, &ctx);
    EXPECT_EQ(address(cell) - chunkStart(shared, 1, 0), std::uintptr_t(200 * i));
  }
  SExpCell* sixth = shared.allocStruct(describing(bytesType(200)), false, &ctx);
  ASSERT_EQ(shared.pool(1).size(), 2u);
  EXPECT_EQ(address(sixth), chunkStart(shared, 1, 1));
}

TEST(ExeInst, NewStorageIsZeroAndCellsStayPut)
{
  CExeInst inst;
  SVMContext ctx;
  auto intType = makeIntType();
  std::vector<SExpCell*> cells;
  // A cell block holds 16 cells, so the 17th needs a second block. Cells handed out earlier must
  // not move then, because callers keep raw pointers to them.
  for (int i = 0; i < 17; ++i)
  {
    cells.push_back(inst.allocStruct(describing(intType), false, &ctx));
    std::int32_t value = -1;
    std::memcpy(&value, cellAddress<void>(*cells.back()), sizeof(value));
    EXPECT_EQ(value, 0);
    // The pattern makes overlaps visible: a later block sharing these bytes would fail its zero
    // check, or spoil this value before the final loop reads it.
    value = 0x5A5A5A5A;
    std::memcpy(cellAddress<void>(*cells.back()), &value, sizeof(value));
  }
  EXPECT_EQ(inst.cellBlockCount(), 2u);
  for (int i = 1; i < 16; ++i)
    EXPECT_EQ(cells[std::size_t(i)], cells[0] + i);
  for (SExpCell* cell : cells)
  {
    EXPECT_EQ(cell->type, intType.get());
    EXPECT_EQ(*cellAddress<std::int32_t>(*cell), 0x5A5A5A5A);
  }
}

TEST(ExeInst, ConstVariantsNullSelfAddressAndRecords)
{
  CExeInst inst;
  SVMContext ctx;
  auto intType = makeIntType();
  SExpCell* constant = inst.allocStruct(describing(intType), true, &ctx);
  ASSERT_TRUE(constant->type->isConst());
  EXPECT_EQ(constant->type->getName(), "const int");

  EXPECT_EQ(inst.allocStruct(SExpCell{0, CK_REF, nullptr}, false, &ctx), nullptr);

  // A null variable has no data of its own, so its storage is filled with the address of its own
  // cell.
  SExpCell* nullVariable = inst.allocRecordedStruct(makeHashedName("p"), SExpCell{0, CK_NULL, nullptr}, 0, &ctx);
  ASSERT_NE(nullVariable, nullptr);
  EXPECT_EQ(nullVariable->type->getName(), "NULL");
  std::uint64_t self = 0;
  std::memcpy(&self, cellAddress<void>(*nullVariable), sizeof(self));
  EXPECT_EQ(self, addressValue(nullVariable));

  SExpCell* recordedConst = inst.allocRecordedStruct(makeHashedName("k"), describing(intType), 0x100, &ctx);
  EXPECT_TRUE(recordedConst->type->isConst());
  // Even a refused allocation leaves a record, with a null cell, so code that walks the instances
  // must expect one. The record's key is the low 32 bits of the name hash.
  inst.allocRecordedStruct(makeHashedName("none"), SExpCell{0, CK_REF, nullptr}, 0, &ctx);
  ASSERT_EQ(inst.instances().size(), 3u);
  EXPECT_EQ(inst.instances()[0].key, std::uint32_t(makeHashedName("p").hash));
  EXPECT_EQ(inst.instances()[1].cell, recordedConst);
  EXPECT_EQ(inst.instances()[2].cell, nullptr);
}

TEST(ExeInst, StructDeclarationsArePerInstance)
{
  CExeInst first;
  CExeInst second;
  EXPECT_EQ(first.currentStruct(), nullptr);
  EXPECT_TRUE(first.declareStruct("pt"));
  ASSERT_NE(first.currentStruct(), nullptr);
  EXPECT_EQ(first.currentStruct()->getName(), "pt");
  // The second declaration of a name fails within one instance, yet another instance can still
  // declare it and gets a separate struct.
  EXPECT_FALSE(first.declareStruct("pt"));
  EXPECT_TRUE(second.declareStruct("pt"));
  EXPECT_NE(first.currentStruct(), second.currentStruct());
}

TEST(ExeInst, ScriptAllocationsAreFreedWithTheInstance)
{
  auto* inst = new CExeInst;
  // Ownership passes to the instance once the block is entered with its size; the test itself
  // never frees it.
  inst->allocations().emplace(std::malloc(64), 64);
  inst->allocations().emplace(std::malloc(16), 16);
  delete inst; // the sanitizer's leak check sees the blocks freed
}

TEST(ExeInst, GameObjectTextGoesToTheOutQueue)
{
  CGameObjectStandIn object;
  SimulationSystem::CGameObjectExeInst inst(nullptr, &object);
  inst.outputText("main.c (3): stack overflow");
  SStructMessageList messages;
  ASSERT_TRUE(object.m_Queue.PeekOutMessages(messages));
  ASSERT_EQ(messages.size(), 1u);
  const SStructMessage& message = messages.front();
  EXPECT_EQ(message.m_iType, 72);
  // The terminating zero is sent too: 26 characters and one more byte.
  EXPECT_EQ(message.m_iSize, 27);
  EXPECT_EQ(std::memcmp(message.m_pData, "main.c (3): stack overflow\0", 27), 0);
  CAsyncMessageQueue::freeMessages(messages);

  CDeviceStandIn device;
  SimulationSystem::CGameObjectExeInst deviceInst(nullptr, &device);
  deviceInst.outputText("dropped");
  SimulationSystem::CGameObjectExeInst orphan;
  orphan.outputText("dropped");
  // Works only if both outputText and the destructor are virtual. The single message found
  // afterwards also shows that the first peek emptied the queue.
  CExeInst* base = new SimulationSystem::CGameObjectExeInst(nullptr, &object);
  base->outputText("through the base");
  delete base;
  ASSERT_TRUE(object.m_Queue.PeekOutMessages(messages));
  EXPECT_EQ(messages.size(), 1u);
  CAsyncMessageQueue::freeMessages(messages);
}
