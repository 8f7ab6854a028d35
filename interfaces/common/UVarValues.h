#pragma once
// Key-value records (stand-in of common.dll's SUVarValues and SUVarValuesTable).
//
// Text form: "key=value&key=value", pairs in insertion order. In keys and values the bytes '&',
// '=', '%', the control characters (below 0x20) and 0x7F are written as '%' and two upper-case
// hexadecimal digits, and parsing turns every "%XY" back into its byte, so a value (a player
// name, a chat text) can never forge a key. A '%' not followed by two hexadecimal digits is kept
// as it stands. A pair without '=' is a key with an empty value; empty pairs are skipped.
// Keys are matched exactly (case matters); setting a key that exists replaces its value in place.
//
// A table's text form is itself a record whose keys are the row numbers "0", "1", ... and whose
// values are the rows' text forms (escaped like any value).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SUVarValues
{
  SUVarValues() = default;
  // Parses a text form (mode 0: the form above; other modes read the same).
  explicit SUVarValues(const char* text, int mode = 0);
  explicit SUVarValues(const std::string& text, int mode = 0) : SUVarValues(text.c_str(), mode) {}

  // Replaces the content with the pairs of a text form; false for a null text.
  bool parse(const char* text, int mode = 0);
  // The text form (mode 0; other modes write the same).
  std::string getString(int mode = 0) const;

  void set(const std::string& key, const std::string& value);
  void set(const std::string& key, const char* value) { set(key, std::string(value ? value : "")); }
  void set(const std::string& key, int value);
  void set(const std::string& key, unsigned value);
  void set(const std::string& key, std::int64_t value);
  void set(const std::string& key, double value);
  void set(const std::string& key, float value) { set(key, double(value)); }
  void set(const std::string& key, bool value) { set(key, int(value ? 1 : 0)); }
  // Appends a pair even when the key exists (the first occurrence is the one read back).
  void add(const std::string& key, const std::string& value);

  bool has(const std::string& key) const;
  // The value, or def when the key is absent.
  std::string getText(const std::string& key, const std::string& def = std::string()) const;
  // Decimal (or "0x" hexadecimal) integer; "true"/"false" read as 1/0; def when absent.
  int getInt(const std::string& key, int def = 0) const;
  std::int64_t getInt64(const std::string& key, std::int64_t def = 0) const;
  double getDouble(const std::string& key, double def = 0) const;
  float getFloat(const std::string& key, float def = 0) const { return float(getDouble(key, def)); }
  bool getBool(const std::string& key, bool def = false) const;
  bool remove(const std::string& key);
  void clear() { m_Pairs.clear(); }

  std::size_t size() const { return m_Pairs.size(); }
  bool empty() const { return m_Pairs.empty(); }
  const std::string& key(std::size_t index) const { return m_Pairs[index].first; }
  const std::string& value(std::size_t index) const { return m_Pairs[index].second; }
  const std::vector<std::pair<std::string, std::string>>& pairs() const { return m_Pairs; }

  bool operator==(const SUVarValues& other) const { return m_Pairs == other.m_Pairs; }

  static std::string escape(const std::string& text);
  static std::string unescape(const std::string& text);

private:
  std::vector<std::pair<std::string, std::string>> m_Pairs;
};

struct SUVarValuesTable
{
  SUVarValuesTable() = default;
  explicit SUVarValuesTable(const char* text, int mode = 0);
  explicit SUVarValuesTable(const std::string& text, int mode = 0) : SUVarValuesTable(text.c_str(), mode) {}

  bool parse(const char* text, int mode = 0);
  std::string getString(int mode = 0) const;

  SUVarValues& addRow();
  void addRow(const SUVarValues& row) { m_Rows.push_back(row); }
  std::size_t size() const { return m_Rows.size(); }
  bool empty() const { return m_Rows.empty(); }
  SUVarValues& row(std::size_t index) { return m_Rows[index]; }
  const SUVarValues& row(std::size_t index) const { return m_Rows[index]; }
  SUVarValues& operator[](std::size_t index) { return m_Rows[index]; }
  const SUVarValues& operator[](std::size_t index) const { return m_Rows[index]; }
  void clear() { m_Rows.clear(); }
  std::vector<SUVarValues>& rows() { return m_Rows; }
  const std::vector<SUVarValues>& rows() const { return m_Rows; }

  bool operator==(const SUVarValuesTable& other) const { return m_Rows == other.m_Rows; }

private:
  std::vector<SUVarValues> m_Rows;
};
