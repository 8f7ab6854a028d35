#pragma once

#include "script/runtime/HashedName.h"

#include <cstdint>
#include <memory>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class CCodeModule;
class CCStruct;
struct SExpCell;
struct SVMContext;

// What one user of a compiled module keeps between calls: its run-time struct types, the
// storage of its struct instances, its malloc blocks and the hook for its error texts.
// Nothing is released before the instance is destroyed.
class CExeInst
{
public:
  static constexpr int CELLS_PER_BLOCK = 16;
  static constexpr int POOL_CLASSES = 5;

  struct SCellBlock;

  struct SInstanceRecord
  {
    std::uint32_t key;
    SExpCell* cell;
  };

  struct SPoolChunk
  {
    std::unique_ptr<std::uint8_t[]> chunk; // zero-filled when taken
    std::uint32_t used;
  };

  explicit CExeInst(CCodeModule* module = nullptr);
  // Owners delete instances through CExeInst*.
  virtual ~CExeInst();

  CExeInst(const CExeInst&) = delete;
  CExeInst& operator=(const CExeInst&) = delete;

  virtual void outputText(const std::string& text);

  bool declareStruct(const char* name);
  CCStruct* currentStruct() const { return m_CurrentStruct; }
  SExpCell* allocStruct(const SExpCell& describing, bool isConst, SVMContext* ctx);
  SExpCell* allocRecordedStruct(const SHashedName& name, const SExpCell& describing, std::uint64_t flags,
                                SVMContext* ctx);
  // Appends an instance record (STRUCT_END does, besides allocRecordedStruct).
  void addInstanceRecord(std::uint32_t key, SExpCell* cell);
  const std::vector<SInstanceRecord>& instances() const { return m_Instances; }

  // Blocks of the script's malloc/realloc not freed yet, with their sizes; freed with the instance.
  std::map<void*, std::size_t>& allocations() { return m_Allocations; }

  CCodeModule* module() const { return m_Module; }
  void setModule(CCodeModule* module) { m_Module = module; }

  // Pool bookkeeping, for inspection.
  const std::vector<SPoolChunk>& pool(int sizeClass) const { return m_Pools[sizeClass]; }
  std::size_t cellBlockCount() const { return m_CellBlocks.size(); }

private:
  SExpCell* takeCell();
  std::uint8_t* takeStorage(std::uint64_t size, std::uint64_t alignment);

  CCodeModule* m_Module;
  std::vector<std::unique_ptr<SCellBlock>> m_CellBlocks;
  std::vector<SInstanceRecord> m_Instances;
  std::map<void*, std::size_t> m_Allocations;
  std::vector<SPoolChunk> m_Pools[POOL_CLASSES];
  std::unordered_map<std::string, std::shared_ptr<CCStruct>> m_StructTypes;
  CCStruct* m_CurrentStruct = nullptr;
};
