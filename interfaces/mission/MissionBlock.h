#pragma once
// Checked reading of one block of a mission file: every key is validated when read, every key
// of the block must be read by someone, and the first fault is kept as "<file>:<line>: <reason>".
#include <string>
#include <vector>

class CFGREADER;
struct CFGVARIABLE;

namespace MissionManagerSpace
{
// One occurrence of a repeatable key: its line and its numbers.
struct SMissionRow
{
  unsigned m_uLine = 0;
  std::vector<double> m_Values;
  double operator[](std::size_t i) const { return m_Values[i]; }
};

class CMissionBlock
{
public:
  CMissionBlock(const CFGREADER& block, std::string& error);
  // A nested block that reports into its parent's fault.
  CMissionBlock(const CFGREADER& block, CMissionBlock& parent) : CMissionBlock(block, parent.m_sError) {}

  const CFGREADER& block() const { return m_Block; }
  bool ok() const { return m_sError.empty(); }
  // Keeps the first fault only.
  void fail(unsigned line, const std::string& reason);
  void failBlock(const std::string& reason);
  // On the key's line (the block's when absent).
  void failKey(const char* key, const std::string& reason) { fail(lineOf(key), reason); }

  // A missing key leaves out unchanged unless required. Values outside [min, max] are refused.
  void readInt(const char* key, int& out, int min, int max, bool required = false);
  void readFloat(const char* key, float& out, float min, float max, bool required = false);
  void readDouble(const char* key, double& out, double min, double max, bool required = false);
  void readBool(const char* key, bool& out, bool required = false);
  void readText(const char* key, std::string& out, bool required = false);
  // Exactly count numbers.
  void readDoubles(const char* key, double* out, int count, bool required = false);
  // Any number of integers in [min, max] (one occurrence).
  void readInts(const char* key, std::vector<int>& out, int min, int max);
  void readTexts(const char* key, std::vector<std::string>& out);
  // Every occurrence of a repeatable key, each with exactly count numbers.
  std::vector<SMissionRow> readRows(const char* key, int count);
  // Every occurrence of a key, marked as read, for keys of mixed values.
  std::vector<const CFGVARIABLE*> readAll(const char* key);
  // Nested blocks of that name, marked as read.
  std::vector<const CFGREADER*> blocks(const char* name);

  // The line of a key, or the block's own line when the key is absent.
  unsigned lineOf(const char* key) const;

  // Refuses keys and blocks nobody read; returns ok().
  bool finish();

private:
  const CFGVARIABLE* take(const char* key, bool required);
  bool number(const CFGVARIABLE* var, int index, double& out, bool integer);

  const CFGREADER& m_Block;
  std::string& m_sError;
  std::vector<bool> m_VarUsed;
  std::vector<bool> m_BlockUsed;
};

// "<file>:<line>: <reason>"
std::string missionFault(const CFGREADER& anyBlock, unsigned line, const std::string& reason);
} // namespace MissionManagerSpace
