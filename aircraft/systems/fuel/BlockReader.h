#pragma once
// The aircraft systems' configuration block reader: one process-wide context naming the file and
// the blocks being read (simulation thread only, one aircraft at a time), its fault prefix, the
// variable rules of a block and their checks, and the shared valve and filter readers. Every fault
// goes to the flight model's reporter with the prefix as its first "%s".
#include "interfaces/flightmodel/Result.h"

#include <memory>
#include <string>

class CFGREADER;
struct CFGVARIABLE;

namespace TVK
{
class CValveSpecification;
class CProtectedFilterSpecification;
} // namespace TVK

namespace SimulationSystem
{
struct SCFGBlockInfo
{
  std::string m_sName;
  // The block's parameter; −1 for the top-level block, which shows no number.
  int m_iIndex = -1;
  std::unique_ptr<SCFGBlockInfo> m_pChild;
};

struct SCFGBlockContext
{
  std::string m_sFileName;
  SCFGBlockInfo m_Root;
  std::string m_sErrorPrefix;
};

SCFGBlockContext& blockContext();
// Starts a top-level read: the file, the block looked for, nothing open below it.
void startBlockRead(const char* fileName, const char* blockName);
const std::string& refreshBlockErrorPrefix();
inline const char* blockErrorPrefix()
{
  return blockContext().m_sErrorPrefix.c_str();
}

// The slot is the child pointer of the enclosing block's record.
TVK::RESULT createInternalBlockInfo(std::unique_ptr<SCFGBlockInfo>& slot, const CFGREADER& block);
TVK::RESULT closeInternalBlockInfo(std::unique_ptr<SCFGBlockInfo>& slot);

// A builder's record of its block: opened in the slot when made, closed on every way out.
class CBlockRecord
{
public:
  CBlockRecord(std::unique_ptr<SCFGBlockInfo>& slot, const CFGREADER& block)
    : m_Slot(slot), m_Result(createInternalBlockInfo(slot, block))
  {
  }
  ~CBlockRecord()
  {
    if (m_Result == TVK::RESULT_OK)
      closeInternalBlockInfo(m_Slot);
  }
  CBlockRecord(const CBlockRecord&) = delete;
  CBlockRecord& operator=(const CBlockRecord&) = delete;
  // 0 when the record is open.
  TVK::RESULT result() const { return m_Result; }
  SCFGBlockInfo& info() { return *m_Slot; }

private:
  std::unique_ptr<SCFGBlockInfo>& m_Slot;
  TVK::RESULT m_Result;
};

// One rule of a block's variables; a table ends with a null name. valueCount 0 takes any number
// of values, maxCount 0 any number of occurrences.
struct SCFGVarRule
{
  const char* m_sName;
  int m_iValueCount;
  unsigned m_uMinCount;
  unsigned m_uMaxCount;
  int m_iCount;
};

// 0 or 15; the table's counters are zero before and after.
TVK::RESULT checkBlockVars(const CFGREADER& block, SCFGVarRule* rules);
TVK::RESULT checkNumberOfVars(SCFGVarRule* rules);

// The process-wide tables of the "FUEL_SYSTEM" and "TANK" blocks.
SCFGVarRule* fuelSystemVarRules();
SCFGVarRule* tankVarRules();

// A "Valve" variable (limit text, pressure, unit) into the valve part of a description.
TVK::RESULT readValveSpecification(const CFGVARIABLE& variable, TVK::CValveSpecification& valve);
// One "FILTER" block into a sensor's or indicator's filters; enclosing is the record of the
// block holding it.
TVK::RESULT initFilterSpecification(TVK::CProtectedFilterSpecification& target, const CFGREADER& block,
                                    SCFGBlockInfo& enclosing);

// Internal block #i (from 1) of the block: 0 when it is there and named as expected; one that
// cannot be fetched is reported with 12 and the report's answer left in result, one of another name
// reported as unknown (19), a non-zero answer turning result into 12.
TVK::RESULT checkInternalBlock(const CFGREADER& block, int i, const char* expected, const char* method,
                               TVK::RESULT& result);
// Every internal block a "FILTER", in order, into the filters; 12 when one failed or another
// block stands there. record is the block's own.
TVK::RESULT readFilterBlocks(const CFGREADER& block, TVK::CProtectedFilterSpecification& target, SCFGBlockInfo& record,
                             const char* method);
} // namespace SimulationSystem
