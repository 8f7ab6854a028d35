/*
 * Hands out the cells and zero-filled storage of a script's struct instances and keeps its
 * run-time struct types. allocStruct takes a cell from fixed-size blocks and its bytes from a pool
 * chosen by size. Both only grow, so addresses given out stay good until the destructor, which
 * also frees what is left in the allocation map.
 */
#include "script/runtime/ExeInst.h"

#include "script/runtime/ExpCell.h"
#include "script/runtime/Struct.h"
#include "script/runtime/VMContext.h"

#include <cstdlib>
#include <cstring>

struct CExeInst::SCellBlock
{
  SExpCell cells[CELLS_PER_BLOCK];
  std::uint8_t used = 0;
};

namespace
{
// Chunks grow fourfold per class: 256, 1024, 4096, 16384 and 65536 bytes.
constexpr std::uint64_t chunkSize(int sizeClass)
{
  return std::uint64_t(256) << (2 * sizeClass);
}

// Picks the smallest class whose chunk holds four such blocks: 100 bytes need 400, so class 1 with
// 1024. Bigger requests end in the last class, where fewer than four may fit.
int sizeClassFor(std::uint64_t size)
{
  for (int i = 0; i < CExeInst::POOL_CLASSES; ++i)
  {
    if (chunkSize(i) >= 4 * size)
      return i;
  }
  return CExeInst::POOL_CLASSES - 1;
}

std::uint64_t roundUp(std::uint64_t value, std::uint64_t alignment)
{
  return (value + alignment - 1) / alignment * alignment;
}
} // namespace

CExeInst::CExeInst(CCodeModule* module)
  : m_Module(module)
{
}

CExeInst::~CExeInst()
{
  for (auto& pool : m_Pools)
    pool.clear();
  m_CellBlocks.clear();
  // The keys must come from the malloc family, since std::free releases them.
  for (const auto& block : m_Allocations)
    std::free(block.first);
  m_Allocations.clear();
  m_StructTypes.clear();
}

void CExeInst::outputText(const std::string&)
{
}

bool CExeInst::declareStruct(const char* name)
{
  const std::string key = name ? name : "";
  // A name already declared is refused and leaves the current struct as it was.
  if (m_StructTypes.count(key))
    return false;
  auto type = std::make_shared<CCStruct>(key.c_str(), false, 8);
  m_CurrentStruct = type.get();
  m_StructTypes.emplace(key, std::move(type));
  return true;
}

SExpCell* CExeInst::takeCell()
{
  // Blocks are held by pointer, so growing the vector does not move cells already handed out.
  if (m_CellBlocks.empty() || m_CellBlocks.back()->used == CELLS_PER_BLOCK)
    m_CellBlocks.push_back(std::make_unique<SCellBlock>());
  SCellBlock& block = *m_CellBlocks.back();
  return &block.cells[block.used++];
}

std::uint8_t* CExeInst::takeStorage(std::uint64_t size, std::uint64_t alignment)
{
  const int sizeClass = sizeClassFor(size);
  const std::uint64_t capacity = chunkSize(sizeClass);
  if (capacity < size)
    return nullptr;
  std::vector<SPoolChunk>& pool = m_Pools[sizeClass];
  // Only the newest chunk is tried: with 5 bytes used and alignment 4 the next offset is 8. Space
  // left in older chunks is not used again.
  std::uint64_t offset = pool.empty() ? 0 : roundUp(pool.back().used, alignment);
  if (pool.empty() || offset + size > capacity)
  {
    pool.push_back({std::unique_ptr<std::uint8_t[]>(new std::uint8_t[capacity]()), 0});
    offset = 0;
  }
  SPoolChunk& chunk = pool.back();
  chunk.used = std::uint32_t(offset + size);
  return chunk.chunk.get() + offset;
}

SExpCell* CExeInst::allocStruct(const SExpCell& describing, bool isConst, SVMContext* ctx)
{
  CCBaseType* type = getCellType(describing);
  if (!type)
    return nullptr;
  // Without a context the type keeps the constness it came with.
  if (type->isConst() != isConst && ctx)
    type = ctx->getConstVariant(type, isConst);
  const std::uint64_t size = type->getSize();
  SExpCell* cell = takeCell();
  // 1, 2 and 4 as the layout rule has it; 8 for types that need it, so that host code may
  // read their doubles and pointers in place.
  std::uint64_t alignment = size <= 1 ? 1 : (size == 2 ? 2 : 4);
  if (type->getAlignment() >= 8)
    alignment = 8;
  std::uint8_t* data = takeStorage(size, alignment);
  cell->value = addressValue(data);
  cell->kind = CK_OBJECT | CK_BYREF;
  cell->type = type;
  // A "NULL"-typed variable keeps the address of its own cell until a pointer gives it a type.
  if (cellValueKind(describing) == CK_NULL && data && size >= sizeof(SExpCell*))
  {
    const std::uint64_t self = addressValue(cell);
    std::memcpy(data, &self, sizeof(self));
  }
  return cell;
}

SExpCell* CExeInst::allocRecordedStruct(const SHashedName& name, const SExpCell& describing, std::uint64_t flags,
                                        SVMContext* ctx)
{
  SExpCell* cell = allocStruct(describing, (flags & 0x100) != 0, ctx);
  addInstanceRecord(std::uint32_t(name.hash), cell);
  return cell;
}

void CExeInst::addInstanceRecord(std::uint32_t key, SExpCell* cell)
{
  m_Instances.push_back({key, cell});
}
