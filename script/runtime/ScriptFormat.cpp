/*
 * Formats script values by walking a printf-style text and converting one cell per conversion.
 * parseConversion splits what follows a percent sign into checked fields, convert picks the C type
 * from the letter and the cell's kind, and append runs snprintf with a format rebuilt from those
 * fields. The script's own text is thus never used as a C format. Output gathers in a local string
 * and is handed over once the whole text has succeeded.
 */
#include "script/runtime/ScriptFormat.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace
{
// Also keeps a number to four digits, on which the buffer size of SConversionFormat rests.
constexpr int FIELD_LIMIT = 4096;

// One conversion's flags, width and precision, rebuilt from checked parts only.
struct SConversionFields
{
  // Room for five flags and the zero at which conversionFormat stops copying.
  char flags[6] = {};
  // -1 means not given. That differs from a precision of 0, which a bare '.' produces as in C.
  int width = -1;
  int precision = -1;
};

// The limit is tested after each digit, so out cannot overflow: it reaches 40969 at most before
// the test fails. No digits at all give 0 and true.
bool readNumber(const char*& p, int& out)
{
  out = 0;
  while (*p >= '0' && *p <= '9')
  {
    out = out * 10 + (*p++ - '0');
    if (out > FIELD_LIMIT)
      return false;
  }
  return true;
}

// Parses what follows '%' up to the conversion letter, which is left in conversion.
bool parseConversion(const char*& p, SConversionFields& fields, char& conversion)
{
  int flags = 0;
  // *p is tested first because strchr would also find the terminating zero. A sixth flag stays
  // unread, ends up as the conversion letter and is refused by convert.
  while (*p && std::strchr("-+ #0", *p) && flags < 5)
    fields.flags[flags++] = *p++;
  // A width never starts with 0, since the flag loop has taken the zeros: "%08d" gives the flag 0
  // and the width 8.
  if (*p >= '1' && *p <= '9' && !readNumber(p, fields.width))
    return false;
  if (*p == '.')
  {
    ++p;
    if (!readNumber(p, fields.precision))
      return false;
  }
  // The script's length modifiers are dropped because convert supplies the one that fits the value
  // it really passes.
  while (*p == 'h' || *p == 'l')
    ++p;
  conversion = *p;
  // The text ended inside a conversion; stepping on would move p past the terminating zero.
  if (!conversion)
    return false;
  ++p;
  return true;
}

// The conversion as a format of its own: '%', flags, width, precision, length and letter, at most
// 1 + 5 + 4 + 1 + 4 + 2 + 1 characters.
struct SConversionFormat
{
  char text[32] = {};
};

// Digits come out lowest first and are copied back in reverse. The loop body runs once even for 0,
// which gives "0".
void appendNumber(char*& at, int value)
{
  char digits[12];
  int count = 0;
  do
  {
    digits[count++] = char('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0)
    *at++ = digits[--count];
}

// Flag '-', width 8, precision 3, length "ll" and letter 'd' give "%-8.3lld". The zero-filled text
// ends the string, so no terminator is written.
SConversionFormat conversionFormat(const SConversionFields& fields, const char* length, char conversion)
{
  SConversionFormat format;
  char* at = format.text;
  *at++ = '%';
  for (const char* flag = fields.flags; *flag;)
    *at++ = *flag++;
  if (fields.width >= 0)
    appendNumber(at, fields.width);
  if (fields.precision >= 0)
  {
    *at++ = '.';
    appendNumber(at, fields.precision);
  }
  while (*length)
    *at++ = *length++;
  *at = conversion;
  return format;
}

// Most conversions fit the small buffer and take one formatting pass; a longer one takes a second.
template <class T>
void append(std::string& out, const SConversionFormat& format, T value)
{
  char small[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // size is the length of the full result, even when the buffer held only its first 127
  // characters.
  const int size = std::snprintf(small, sizeof(small), format.text, value);
  if (size <= 0)
    return;
  if (std::size_t(size) < sizeof(small))
  {
    out.append(small, std::size_t(size));
    return;
  }
  const std::size_t at = out.size();
  // The extra byte is for the terminator snprintf writes; the last resize removes it. A result of
  // 200 characters grows the text by 201, then leaves 200.
  out.resize(at + std::size_t(size) + 1);
  std::snprintf(out.data() + at, std::size_t(size) + 1, format.text, value);
#pragma GCC diagnostic pop
  out.resize(at + std::size_t(size));
}

// %d and %i without flags, width or precision: the digits alone, as printf writes them.
bool appendPlainInteger(std::string& out, const SConversionFields& fields, long long value)
{
  if (fields.flags[0] || fields.width >= 0 || fields.precision >= 0)
    return false;
  // The longest value, -9223372036854775808, takes 20 characters.
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof(digits), value);
  if (error != std::errc())
    return false;
  out.append(digits, std::size_t(end - digits));
  return true;
}

bool convert(std::string& out, const SConversionFields& fields, char conversion, const SExpCell& cell,
             ScriptTextReader readText, void* context)
{
  // An object cell's value is printed with all its 64 bits, while the other kinds go through
  // cellToInt and print as 32-bit numbers.
  const bool object = cellValueKind(cell) == CK_OBJECT;
  switch (conversion)
  {
  case 'd':
  case 'i':
    if (object)
    {
      if (!appendPlainInteger(out, fields, static_cast<long long>(cell.value)))
        append(out, conversionFormat(fields, "ll", conversion), static_cast<long long>(cell.value));
    }
    else if (!appendPlainInteger(out, fields, int(cellToInt(cell))))
      append(out, conversionFormat(fields, "", conversion), int(cellToInt(cell)));
    return true;
  case 'u':
  case 'x':
  case 'X':
    if (object)
      append(out, conversionFormat(fields, "ll", conversion), static_cast<unsigned long long>(cell.value));
    else
      append(out, conversionFormat(fields, "", conversion), unsigned(cellToInt(cell)));
    return true;
  case 'c':
    // Cut to one byte: 321 prints as 65, 'A'. A zero byte is kept as a character, because append
    // goes by length.
    append(out, conversionFormat(fields, "", 'c'), int(std::uint8_t(cellToInt(cell))));
    return true;
  case 'f':
  case 'e':
  case 'g':
    append(out, conversionFormat(fields, "", conversion), cellToDouble(cell));
    return true;
  case 's':
  {
    const char* text = readText(cell, context);
    if (!text)
      return false;
    append(out, conversionFormat(fields, "", 's'), text);
    return true;
  }
  default:
    return false; // %n, and every conversion the formatter does not know
  }
}
} // namespace

bool formatScriptText(const char* format, const SExpCell* args, std::int32_t count, std::string& text,
                      ScriptTextReader readText, void* context)
{
  std::string out;
  std::int32_t next = 0;
  for (const char* p = format; *p;)
  {
    if (*p != '%')
    {
      out += *p++;
      continue;
    }
    ++p;
    if (*p == '%')
    {
      out += *p++;
      continue;
    }
    SConversionFields fields;
    char conversion = 0;
    // The count is checked before args is indexed, and next moves on only when a cell is used.
    // Surplus arguments are ignored.
    if (!parseConversion(p, fields, conversion) || next >= count ||
        !convert(out, fields, conversion, args[next++], readText, context))
      return false;
  }
  // Every failure returns before this, leaving text untouched. Building in out also lets format
  // point into text.
  text = std::move(out);
  return true;
}
