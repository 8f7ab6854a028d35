#pragma once

#include "script/runtime/BaseType.h"
#include "script/runtime/ExpCell.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CExeInst;
class CExpVM;
class CCodeModule;
class CBuiltinRegistry;
class CExpReference;
struct SExpInstruction;
struct SVMContext;

// An operator overload of host types: (top cell, second cell or null, context).
using ExpOperatorHandler = bool (*)(SExpCell* top, SExpCell* second, SVMContext* ctx);

// A frame save record.
struct SVMSave
{
  std::int32_t argTop = 0;
  std::int32_t localTop = 0;
  std::int32_t argPtrTop = 0;
  std::uint8_t level = 0;
};

struct SVMArrayType
{
  std::int32_t typeHash = 0;
  std::int32_t dimsHash = 0;
  std::int32_t elementHash = 0;
  std::shared_ptr<CCBaseType> type;
};

// Everything one run of the virtual machine needs; allocated once per VM (it is large).
struct SVMContext
{
  static constexpr int SAVE_RECORDS = 128;
  static constexpr int LOCAL_BYTES = 16384;
  static constexpr int OPERAND_CELLS = 8192;
  static constexpr int ARG_CELLS = 1024;
  static constexpr int OPERATOR_ROWS = 81;
  static constexpr int OPERATOR_SLOTS = 15;

  explicit SVMContext(CExpVM* vm = nullptr);

  void* nextArgument();
  void pushObjectPointer(void* pointer);
  // Cached pointer type over the pointee.
  CCBaseType* getPointerType(CCBaseType* pointee);
  // The type itself, or its cached clone with the other const flag.
  CCBaseType* getConstVariant(CCBaseType* type, bool isConst);
  // Cached array type over the element; slot receives the cache index + 1.
  CCBaseType* getArrayType(CCBaseType* element, const std::int32_t* dims, std::int32_t dimCount,
                           std::int32_t typeHash, std::int32_t& slot);

  std::int32_t m_Levels[SAVE_RECORDS] = {};
  SVMSave m_Saves[SAVE_RECORDS];
  SVMSave* m_CurrentSave = m_Saves;
  std::int32_t m_SaveDepth = 1;
  std::int32_t m_LevelCount = 0;
  alignas(16) std::uint8_t m_Local[LOCAL_BYTES] = {};
  std::int32_t m_LocalTop = 0;
  std::unordered_map<std::uint32_t, std::shared_ptr<CCBaseType>> m_PointerTypes;
  std::unordered_map<std::uint32_t, std::shared_ptr<CCBaseType>> m_ConstVariants;
  std::vector<SVMArrayType> m_ArrayTypes;
  CExeInst* m_Instance = nullptr;
  CExpVM* m_VM = nullptr;
  CCodeModule* m_Module = nullptr;
  std::vector<SExpInstruction>* m_Code = nullptr;
  SExpInstruction* m_Instr = nullptr;
  CBuiltinRegistry* m_Registry = nullptr;
  const void* m_Natives = nullptr;
  ExpOperatorHandler* m_OpHandlers = nullptr;
  std::uint64_t* m_OpKeys = nullptr;
  SExpCell** m_Externs = nullptr;
  std::int32_t m_Pos = 0;
  std::int32_t m_IP = 0;
  SExpCell m_Operands[OPERAND_CELLS];
  std::int32_t m_OperandCount = 0;
  SExpCell m_Args[ARG_CELLS];
  void* m_ArgPtrs[ARG_CELLS] = {};
  std::int32_t m_ArgTop = ARG_CELLS - 1;
  std::int32_t m_ArgPtrTop = ARG_CELLS - 1;
};
