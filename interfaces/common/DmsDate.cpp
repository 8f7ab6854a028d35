/*
 * Moves calendar dates by whole days by converting them to a linear day count and back. Years are
 * counted from March, which puts the leap day last, so month lengths follow one formula.
 */
#include "interfaces/common/DmsDate.h"

namespace dmsdate
{
std::int64_t CdmsDate::toDays() const
{
  const std::int64_t y = m_uMonth <= 2 ? std::int64_t(m_iYear) - 1 : m_iYear;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t month = m_uMonth > 2 ? m_uMonth - 3 : m_uMonth + 9;
  // The quotient is the number of days before the month: April is month 1, giving 155 / 5 = 31.
  const std::int64_t dayOfYear = (153 * month + 2) / 5 + m_uDay - 1;
  return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
}

CdmsDate CdmsDate::fromDays(std::int64_t days)
{
  // A 400-year era has 146097 days. The bias makes the division round down for negative counts, so
  // day -1 falls in era -1.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = int(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return CdmsDate(day, month, int(year));
}

CdmsDate& CdmsDate::operator+=(const CdmsDate& days)
{
  *this = fromDays(toDays() + days.GetDay());
  return *this;
}

CdmsDate& CdmsDate::operator-=(const CdmsDate& days)
{
  *this = fromDays(toDays() - days.GetDay());
  return *this;
}
} // namespace dmsdate
