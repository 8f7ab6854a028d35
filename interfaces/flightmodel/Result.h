#pragma once
// Result codes of the flight model's operations. An operation answers RESULT_OK, RESULT_NOTHING_TO_DO
// or the level of the report it made; callers pass such a level to CDebugInfo::errorMessage and
// return its answer. Plain ints, so callers may pass the numbers as well as the names.
namespace TVK
{
using RESULT = int;

enum ERESULT : int
{
  RESULT_OK = 0,
  // A broken assumption; the report's text is "ASSERTE!".
  RESULT_ASSERTE = 2,
  RESULT_NOTHING_TO_DO = 5,
  RESULT_FAULT_9 = 9,
  RESULT_FAULT_12 = 12,
  RESULT_FAULT_14 = 14,
  RESULT_FAULT_15 = 15,
  // "The pointer to the ..." texts.
  RESULT_MISSING_OBJECT = 16,
  RESULT_FAULT_17 = 17,
  RESULT_TYPE_NOT_RECOGNISED = 18,
  RESULT_UNKNOWN_BLOCK_OR_VARIABLE = 19,
  RESULT_BAD_INPUT = 20,
  RESULT_OUT_OF_RANGE = 21,
  RESULT_NOT_CREATED = 22,
  RESULT_FAULT_24 = 24,
  RESULT_FAULT_25 = 25,
  RESULT_FAULT_26 = 26,
  RESULT_FAULT_28 = 28,
};
} // namespace TVK
