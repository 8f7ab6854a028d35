#pragma once
// A calendar date of the Gregorian calendar. Whole days are added and taken away as dates built
// from (days, 0, 0).
#include <cstdint>

namespace dmsdate
{
class CdmsDate
{
public:
  CdmsDate() = default;
  CdmsDate(int day, int month, int year) : m_uDay(std::uint8_t(day)), m_uMonth(std::uint8_t(month)), m_iYear(year) {}

  int GetDay() const { return m_uDay; }
  int GetMonth() const { return m_uMonth; }
  int GetYear() const { return m_iYear; }

  // The day count of days.GetDay() (the other two fields are 0) moves the date.
  CdmsDate& operator+=(const CdmsDate& days);
  CdmsDate& operator-=(const CdmsDate& days);

  // Days since 1 March of year 0 of the proleptic Gregorian calendar, and back.
  std::int64_t toDays() const;
  static CdmsDate fromDays(std::int64_t days);

private:
  std::uint8_t m_uDay = 1;
  std::uint8_t m_uMonth = 1;
  std::int32_t m_iYear = 1900;
};
} // namespace dmsdate
