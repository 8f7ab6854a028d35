#include "script/runtime/ScriptFormat.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr int FIELD_LIMIT = 4096;

// One conversion's flags, width and precision, rebuilt from checked parts only.
struct SSpec
{
  char flags[6] = {};
  int width = -1;
  int precision = -1;
};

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
bool parseSpec(const char*& p, SSpec& spec, char& conversion)
{
  int flags = 0;
  while (*p && std::strchr("-+ #0", *p) && flags < 5)
    spec.flags[flags++] = *p++;
  if (*p >= '1' && *p <= '9' && !readNumber(p, spec.width))
    return false;
  if (*p == '.')
  {
    ++p;
    if (!readNumber(p, spec.precision))
      return false;
  }
  while (*p == 'h' || *p == 'l')
    ++p;
  conversion = *p;
  if (!conversion)
    return false;
  ++p;
  return true;
}

std::string specText(const SSpec& spec, const char* length, char conversion)
{
  std::string text = "%";
  text += spec.flags;
  if (spec.width >= 0)
    text += std::to_string(spec.width);
  if (spec.precision >= 0)
    text += "." + std::to_string(spec.precision);
  return text + length + conversion;
}

template <class T>
void append(std::string& out, const std::string& format, T value)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int size = std::snprintf(nullptr, 0, format.c_str(), value);
  if (size <= 0)
    return;
  const std::size_t at = out.size();
  out.resize(at + std::size_t(size) + 1);
  std::snprintf(out.data() + at, std::size_t(size) + 1, format.c_str(), value);
#pragma GCC diagnostic pop
  out.resize(at + std::size_t(size));
}

bool convert(std::string& out, const SSpec& spec, char conversion, const SExpCell& cell, ScriptTextReader readText,
             void* context)
{
  const bool object = cellValueKind(cell) == CK_OBJECT;
  switch (conversion)
  {
  case 'd':
  case 'i':
    if (object)
      append(out, specText(spec, "ll", conversion), static_cast<long long>(cell.value));
    else
      append(out, specText(spec, "", conversion), int(cellToInt(cell)));
    return true;
  case 'u':
  case 'x':
  case 'X':
    if (object)
      append(out, specText(spec, "ll", conversion), static_cast<unsigned long long>(cell.value));
    else
      append(out, specText(spec, "", conversion), unsigned(cellToInt(cell)));
    return true;
  case 'c':
    append(out, specText(spec, "", 'c'), int(std::uint8_t(cellToInt(cell))));
    return true;
  case 'f':
  case 'e':
  case 'g':
    append(out, specText(spec, "", conversion), cellToDouble(cell));
    return true;
  case 's':
  {
    const char* text = readText(cell, context);
    if (!text)
      return false;
    append(out, specText(spec, "", 's'), text);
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
    SSpec spec;
    char conversion = 0;
    if (!parseSpec(p, spec, conversion) || next >= count ||
        !convert(out, spec, conversion, args[next++], readText, context))
      return false;
  }
  text = std::move(out);
  return true;
}
