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

// Runtime error codes (texts in CExpVM).
enum EVMError : std::uint8_t
{
  VME_IDENTIFIER_NOT_FOUND = 1,
  VME_CANNOT_CREATE_IDENTIFIER = 2,
  VME_STACK_OVERFLOW = 3,
  VME_NO_RVALUE = 4,
  VME_POINTER_CAST = 5,
  VME_UNSUPPORTED_OPERATOR = 6,
  VME_EXPRESSION = 7,
  VME_CANNOT_ASSIGN = 8,
  VME_NOT_LVALUE = 9,
  VME_MEMBER_NEEDS_STRUCT = 10,
  VME_PTR_MEMBER_NEEDS_STRUCT = 11,
  VME_CANNOT_ACCESS_MEMBER = 12,
  VME_CANNOT_ADD_MEMBER = 13,
  VME_CANNOT_RESOLVE_ARRAY = 14,
  VME_FAILED_CALL = 15,
  VME_ADDRESS_NEEDS_LVALUE = 16,
  VME_CANNOT_DEREFERENCE = 17,
  VME_CANNOT_CREATE_ARRAY = 18,
  VME_CANNOT_RETURN_ARRAY = 19,
  VME_INVALID_REFERENCE = 20,
  VME_CANNOT_CONVERT = 21,
  VME_NULL_POINTER = 22,
  VME_STRUCT_REDEFINITION = 23,
  VME_TEXT = 24,
  VME_OBJECT_LACKS = 25,
  VME_NO_RETURN_VALUE = 26,
  VME_NULL_FUNCTION_POINTER = 27,
  VME_ARGUMENT_COUNT = 28,
  // Beyond the original table: faults that used to end a run with a vaguer message.
  VME_DIVISION_BY_ZERO = 29,
  VME_INDEX_OUT_OF_BOUNDS = 30,
};

// An operator overload of host types: (top cell, second cell or null, context).
using ExpOperatorHandler = bool (*)(SExpCell* top, SExpCell* second, SVMContext* ctx);
// A host function that scripts call: (first argument cell, count, result cell, context).
using ExpNativeFunction = bool (*)(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx);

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
  // Checked pushes: a full stack reports "stack overflow" and gives false; the run must end.
  bool pushOperand(const SExpCell& cell);
  bool pushArgument(const SExpCell& cell);
  SExpCell* topOperand() { return m_OperandCount > 0 ? &m_Operands[m_OperandCount - 1] : nullptr; }
  // Room for size bytes in the local area at the alignment (at least 8, at most 16); null, with
  // "stack overflow" reported, when the area would be full. Released when the frame that was
  // current at the time ends.
  void* allocLocal(std::uint64_t size, std::uint64_t alignment);
  // Spends one unit of the run's instruction budget (a backward jump, a call or a return); false,
  // reported, once it is spent.
  // Spends units of the run's budget; a spent budget reports where the run stopped.
  bool spendBudget(std::int64_t units);
  // Inserts n cells into the argument stack below position; n, or -1 (reported) on overflow.
  std::int32_t storeCells(std::int32_t position, const SExpCell* cells, std::int32_t n);
  // Creates the variable that a declaration names; null (reported) on failure.
  SExpCell* declareVariable(CExpReference* reference, const SExpCell& describing, std::uint64_t flags);
  // Runs a registered operator overload of the operands' types.
  bool dispatchOperator(std::int32_t opcode, SExpCell* top, SExpCell* second);
  void reportError(std::uint8_t code, const char* first = "", const char* second = "");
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
  CCBaseType* m_LastPointee = nullptr;
  CCBaseType* m_LastPointer = nullptr;
  std::unordered_map<std::uint32_t, std::shared_ptr<CCBaseType>> m_ConstVariants;
  std::vector<SVMArrayType> m_ArrayTypes;
  CExeInst* m_Instance = nullptr;
  CExpVM* m_VM = nullptr;
  CCodeModule* m_Module = nullptr;
  const std::vector<SExpInstruction>* m_Code = nullptr;
  // The current instruction; the machine writes only its operand caches through it.
  SExpInstruction* m_Instr = nullptr;
  CBuiltinRegistry* m_Registry = nullptr;
  const ExpNativeFunction* m_Natives = nullptr;
  ExpOperatorHandler* m_OpHandlers = nullptr;
  std::uint64_t* m_OpKeys = nullptr;
  SExpCell* const* m_Externs = nullptr;
  // The registry's stamp when the four pointers above were taken from it.
  std::uint64_t m_RegistryStamp = 0;
  std::int32_t m_Pos = 0;
  std::int32_t m_IP = 0;
  SExpCell m_Operands[OPERAND_CELLS];
  std::int32_t m_OperandCount = 0;
  SExpCell m_Args[ARG_CELLS];
  void* m_ArgPtrs[ARG_CELLS] = {};
  std::int32_t m_ArgTop = ARG_CELLS - 1;
  std::int32_t m_ArgPtrTop = ARG_CELLS - 1;
  // Units of the instruction budget the current run has left; set when a run starts.
  std::int64_t m_BudgetLeft = 0;
};
