#pragma once
// Log lines that peers cause: of each (sender, kind) the first goes out, then at most one a
// period, which says how many like it were held back since the one before. A flood of bad
// packets or requests then costs the log a line a second, not a line each.
#include <cstdint>
#include <string>
#include <unordered_map>

class CLineThrottle
{
public:
  // Kinds remembered at once; past it the quiet ones are forgotten.
  static constexpr std::size_t MAX_KEYS = 4096;

  explicit CLineThrottle(double periodSeconds = 1.0) : m_dPeriod(periodSeconds) {}

  // The line to write for text at now (seconds of any steady clock), or an empty one when it is
  // held back; a line after held ones ends " (N more held back)".
  std::string pass(std::int64_t sender, const std::string& kind, const std::string& text, double now);

private:
  struct SKey
  {
    std::int64_t m_iSender;
    std::string m_sKind;
    bool operator==(const SKey&) const = default;
  };
  struct SKeyHash
  {
    std::size_t operator()(const SKey& key) const
    {
      return std::hash<std::string>()(key.m_sKind) ^ std::hash<std::int64_t>()(key.m_iSender) * 31;
    }
  };
  struct SEntry
  {
    double m_dLast = 0;
    std::uint64_t m_uHeld = 0;
  };
  void forgetQuiet(double now);

  double m_dPeriod;
  std::unordered_map<SKey, SEntry, SKeyHash> m_Entries;
};
