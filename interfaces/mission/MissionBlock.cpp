/*
 * Turns the keys of one parsed block into typed, range-checked values. Single-value readers go
 * through take(), which finds the key and marks it as read, and numeric ones then through
 * number(), which converts the text strictly. Faults don't throw: they land in an error string
 * shared with nested blocks, and reading may go on, so callers look at ok() or finish(). Call
 * finish() last, because it treats whatever is still unmarked as unknown.
 */
#include "interfaces/mission/MissionBlock.h"

#include "interfaces/common/CfgReader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace MissionManagerSpace
{
std::string missionFault(const CFGREADER& anyBlock, unsigned line, const std::string& reason)
{
  return std::string(anyBlock.GetFileName()) + ":" + std::to_string(line) + ": " + reason;
}

// Keeps references to both arguments, so the reader and the error string must outlive this object.
// A string that already holds a fault makes ok() false from the start.
CMissionBlock::CMissionBlock(const CFGREADER& block, std::string& error)
  : m_Block(block), m_sError(error), m_VarUsed(std::size_t(block.GetAllVars())),
    m_BlockUsed(std::size_t(block.GetAllBlocks()))
{
}

void CMissionBlock::fail(unsigned line, const std::string& reason)
{
  if (m_sError.empty())
    m_sError = missionFault(m_Block, line, reason);
}

void CMissionBlock::failBlock(const std::string& reason)
{
  fail(m_Block.GetLine(), reason);
}

// Scans all keys even after a match, since that is how a duplicate is noticed. A null result means
// either an absent key or a fault already recorded, so callers simply return and leave their
// output alone.
const CFGVARIABLE* CMissionBlock::take(const char* key, bool required)
{
  const CFGVARIABLE* found = nullptr;
  for (int i = 0; i < m_Block.GetAllVars(); ++i)
  {
    const CFGVARIABLE* var = m_Block.GetVar(i);
    if (::strcasecmp(var->name(), key) != 0)
      continue;
    if (found)
    {
      fail(var->uSrcLine, std::string("key \"") + key + "\" given twice");
      return nullptr;
    }
    found = var;
    m_VarUsed[std::size_t(i)] = true;
  }
  if (!found && required)
    failBlock(std::string("missing key \"") + key + "\"");
  return found;
}

bool CMissionBlock::number(const CFGVARIABLE* var, int index, double& out, bool integer)
{
  const char* text = var->text(index);
  char* end = nullptr;
  // The strto functions set errno on a range error but don't clear it on success, so an old value
  // would look like a fault.
  errno = 0;
  double value = integer ? double(std::strtoll(text, &end, 10)) : std::strtod(text, &end);
  // The whole text must be one number: "12abc" leaves a tail, and so does "1.5" when read as an
  // integer. strtod also accepts "nan" and "inf"; a NaN would slip through the callers' min and
  // max tests, as both comparisons are false for it.
  if (var->value(index) == nullptr || end == text || *end != 0 || errno != 0 || !std::isfinite(value))
  {
    fail(var->uSrcLine, std::string("bad value for \"") + var->name() + "\"");
    return false;
  }
  out = value;
  return true;
}

void CMissionBlock::readInt(const char* key, int& out, int min, int max, bool required)
{
  double value = 0;
  const CFGVARIABLE* var = take(key, required);
  if (!var || !number(var, 0, value, true))
    return;
  // Compared as double before narrowing: 3000000000 is still exact here and gets refused, whereas
  // converting it to int first would lose the value.
  if (var->valueCount() != 1 || value < min || value > max)
    return fail(var->uSrcLine, std::string("value out of range for \"") + key + "\"");
  out = int(value);
}

void CMissionBlock::readDouble(const char* key, double& out, double min, double max, bool required)
{
  double value = 0;
  const CFGVARIABLE* var = take(key, required);
  if (!var || !number(var, 0, value, false))
    return;
  if (var->valueCount() != 1 || value < min || value > max)
    return fail(var->uSrcLine, std::string("value out of range for \"") + key + "\"");
  out = value;
}

void CMissionBlock::readFloat(const char* key, float& out, float min, float max, bool required)
{
  // Starts from the current value, so an absent or refused key writes the same float back; float
  // to double and back is exact.
  double value = out;
  readDouble(key, value, min, max, required);
  out = float(value);
}

void CMissionBlock::readBool(const char* key, bool& out, bool required)
{
  const CFGVARIABLE* var = take(key, required);
  if (!var)
    return;
  const char* text = var->text(0);
  // The words match in any case, the digits exactly; "yes" or "2" is a fault, not false.
  if (var->valueCount() != 1 ||
      (::strcasecmp(text, "true") != 0 && ::strcasecmp(text, "false") != 0 && ::strcmp(text, "1") != 0 &&
       ::strcmp(text, "0") != 0))
    return fail(var->uSrcLine, std::string("bad value for \"") + key + "\"");
  out = ::strcasecmp(text, "true") == 0 || ::strcmp(text, "1") == 0;
}

void CMissionBlock::readText(const char* key, std::string& out, bool required)
{
  const CFGVARIABLE* var = take(key, required);
  if (!var)
    return;
  if (var->valueCount() != 1)
    return fail(var->uSrcLine, std::string("bad value for \"") + key + "\"");
  out = var->text(0);
}

void CMissionBlock::readDoubles(const char* key, double* out, int count, bool required)
{
  const CFGVARIABLE* var = take(key, required);
  if (!var)
    return;
  if (var->valueCount() != count)
    return fail(var->uSrcLine, std::string("\"") + key + "\" needs " + std::to_string(count) + " values");
  // Collected apart first, so a bad third number doesn't leave the first two already written to
  // the caller's array.
  std::vector<double> values(std::size_t(count), 0.0);
  for (int i = 0; i < count; ++i)
    if (!number(var, i, values[std::size_t(i)], false))
      return;
  for (int i = 0; i < count; ++i)
    out[i] = values[std::size_t(i)];
}

void CMissionBlock::readInts(const char* key, std::vector<int>& out, int min, int max)
{
  const CFGVARIABLE* var = take(key, false);
  if (!var)
    return;
  std::vector<int> values;
  for (int i = 0; i < var->valueCount(); ++i)
  {
    double value = 0;
    if (!number(var, i, value, true))
      return;
    if (value < min || value > max)
      return fail(var->uSrcLine, std::string("value out of range for \"") + key + "\"");
    values.push_back(int(value));
  }
  // Replaces the old list only once every value has passed; a fault midway keeps it whole.
  out = std::move(values);
}

void CMissionBlock::readTexts(const char* key, std::vector<std::string>& out)
{
  const CFGVARIABLE* var = take(key, false);
  if (!var)
    return;
  // A key that is present replaces the default list instead of adding to it.
  out.clear();
  for (int i = 0; i < var->valueCount(); ++i)
    out.emplace_back(var->text(i));
}

// Unlike take(), accepts the key many times and keeps file order. It stops at the first fault, and
// returns nothing if one was recorded earlier. The rows are complete only while ok() holds, since
// a row with a bad number is still in the result.
std::vector<SMissionRow> CMissionBlock::readRows(const char* key, int count)
{
  std::vector<SMissionRow> rows;
  for (int i = 0; i < m_Block.GetAllVars() && ok(); ++i)
  {
    const CFGVARIABLE* var = m_Block.GetVar(i);
    if (::strcasecmp(var->name(), key) != 0)
      continue;
    m_VarUsed[std::size_t(i)] = true;
    if (var->valueCount() != count)
    {
      fail(var->uSrcLine, std::string("\"") + key + "\" needs " + std::to_string(count) + " values");
      break;
    }
    SMissionRow row{var->uSrcLine, std::vector<double>(std::size_t(count), 0.0)};
    for (int v = 0; v < count; ++v)
      if (!number(var, v, row.m_Values[std::size_t(v)], false))
        break;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Checks neither the count nor the form of the values, which is left to the caller.
std::vector<const CFGVARIABLE*> CMissionBlock::readAll(const char* key)
{
  std::vector<const CFGVARIABLE*> found;
  for (int i = 0; i < m_Block.GetAllVars(); ++i)
    if (::strcasecmp(m_Block.GetVar(i)->name(), key) == 0)
    {
      m_VarUsed[std::size_t(i)] = true;
      found.push_back(m_Block.GetVar(i));
    }
  return found;
}

std::vector<const CFGREADER*> CMissionBlock::blocks(const char* name)
{
  std::vector<const CFGREADER*> found;
  for (int i = 0; i < m_Block.GetAllBlocks(); ++i)
    if (::strcasecmp(m_Block.GetBlock(i)->GetName(), name) == 0)
    {
      // Marks the nested block itself, not its contents; those are checked only by a CMissionBlock
      // of their own and its finish().
      m_BlockUsed[std::size_t(i)] = true;
      found.push_back(m_Block.GetBlock(i));
    }
  return found;
}

unsigned CMissionBlock::lineOf(const char* key) const
{
  const CFGVARIABLE* var = m_Block.GetVarN(key, 1);
  return var ? var->uSrcLine : m_Block.GetLine();
}

// Catches misspelled optional keys, which would otherwise silently keep their defaults: "Feul" is
// never taken, so it is reported here. An earlier fault skips both loops, so it isn't masked by
// keys left unread because of it.
bool CMissionBlock::finish()
{
  for (std::size_t i = 0; i < m_VarUsed.size() && ok(); ++i)
    if (!m_VarUsed[i])
      fail(m_Block.GetVar(int(i))->uSrcLine, std::string("unknown key \"") + m_Block.GetVar(int(i))->name() + "\"");
  for (std::size_t i = 0; i < m_BlockUsed.size() && ok(); ++i)
    if (!m_BlockUsed[i])
      fail(m_Block.GetBlock(int(i))->GetLine(),
           std::string("unknown block \"") + m_Block.GetBlock(int(i))->GetName() + "\"");
  return ok();
}
} // namespace MissionManagerSpace
