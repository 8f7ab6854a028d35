/*
 * Turns one log line into bytes, as labelled text or as a packed binary record. Both writers share
 * one format walker: the text writer keeps the literal characters and the binary one drops them,
 * so a format's conversions fix the order of the values in either output. Each builds the whole
 * line in m_sLine and hands it to m_pFile in a single fwrite, so a line can be written only while
 * writePart has the file open.
 */
#include "recording/MLogger.h"

#include <algorithm>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// Shifting gives the low byte first on any host: 0x1234 in two bytes appends 34, then 12. Bits
// above the requested bytes are dropped.
void putLE(std::string& out, std::uint32_t value, int bytes)
{
  for (int i = 0; i < bytes; ++i)
    out += char((value >> (8 * i)) & 0xFF);
}

// Walks a format: literal(c) for each character written as it stands (a final "%" among them),
// value(conversion, value) for "%f", "%i" and "%s"; any other conversion takes no value.
template <class Literal, class Value>
void walkFormat(const char* format, const SLogValue* values, std::size_t count, Literal literal, Value value)
{
  std::size_t next = 0;
  for (const char* p = format; *p; ++p)
  {
    // A closing "%" must count as a literal, or the step to the conversion letter would land on
    // the terminator and the loop would run past it.
    if (*p != '%' || !p[1])
    {
      literal(*p);
      continue;
    }
    char conversion = *++p;
    // The letter picks the field to read, not m_iKind. Once the values run out, further
    // conversions add nothing.
    if ((conversion == 'f' || conversion == 'i' || conversion == 's') && next < count)
      value(conversion, values[next++]);
  }
}

} // namespace

std::FILE* CMTextLogger::openPart(const std::string& path)
{
  m_bContinuing = std::find(m_WrittenPaths.begin(), m_WrittenPaths.end(), path) != m_WrittenPaths.end();
  return std::fopen(path.c_str(), m_bContinuing ? "abe" : "wbe");
}

void CMTextLogger::partWritten(const std::string& path)
{
  if (std::find(m_WrittenPaths.begin(), m_WrittenPaths.end(), path) == m_WrittenPaths.end())
    m_WrittenPaths.push_back(path);
}

void CMTextLogger::clearQueues()
{
  CMLogger::clearQueues();
  // With the paths forgotten, the next part opened under an old path replaces its file.
  m_WrittenPaths.clear();
}

void CMTextLogger::writeLine(std::int32_t tick, std::int32_t aType, const char* format, const SLogValue* values,
                             std::size_t count)
{
  char number[64];
  m_sLine.assign(number, std::size_t(std::snprintf(number, sizeof number, "T:%i AType:%i ", tick, aType)));
  walkFormat(
      format, values, count, [this](char c) { m_sLine += c; },
      [this, &number](char conversion, const SLogValue& value) {
        if (conversion == 's')
        {
          // A name cannot start a line of its own: control characters become blanks.
          for (char c : value.m_Text)
            m_sLine += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
          return;
        }
        int length = conversion == 'f' ? std::snprintf(number, sizeof number, "%.4f", double(float(value.m_dValue)))
                                       : std::snprintf(number, sizeof number, "%i", value.m_iValue);
        m_sLine.append(number, std::size_t(std::clamp(length, 0, int(sizeof number) - 1)));
      });
  m_sLine += "\r\n";
  std::fwrite(m_sLine.data(), 1, m_sLine.size(), m_pFile);
}

void CMBinLogger::writeLine(std::int32_t tick, std::int32_t aType, const char* format, const SLogValue* values,
                            std::size_t count)
{
  m_sLine.clear();
  putLE(m_sLine, std::uint32_t(tick), 4);
  putLE(m_sLine, std::uint32_t(aType), 1);
  putLE(m_sLine, 0, 2);
  walkFormat(
      format, values, count, [](char) {},
      [this](char conversion, const SLogValue& value) {
        if (conversion == 'f')
        {
          float single = float(value.m_dValue);
          std::uint32_t bits;
          std::memcpy(&bits, &single, sizeof bits);
          putLE(m_sLine, bits, 4);
        }
        else if (conversion == 'i')
          putLE(m_sLine, std::uint32_t(value.m_iValue), 4);
        else
        {
          putLE(m_sLine, std::uint32_t(value.m_Text.size()), 4);
          m_sLine.append(value.m_Text);
        }
      });
  // The length field keeps the low 16 bits of the body's size.
  std::uint32_t length = std::uint32_t(m_sLine.size() - 7);
  // The header is 4 + 1 + 2 bytes, so the size sits at offsets 5 and 6: a body of 300 bytes
  // (0x12C) stores 2C, 01. The newline is added afterwards and is not counted.
  m_sLine[5] = char(length & 0xFF);
  m_sLine[6] = char((length >> 8) & 0xFF);
  m_sLine += '\n';
  std::fwrite(m_sLine.data(), 1, m_sLine.size(), m_pFile);
}
} // namespace SimulationSystem
