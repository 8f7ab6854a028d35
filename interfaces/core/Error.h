#pragma once
// The global error reporter: keeps the last text and logs every report.
#include <cstdarg>
#include <functional>
#include <string>

class CError
{
public:
  // Formats the text, keeps it as the last error and hands "place: text" to the sink
  // (standard error when none is set).
  void message(const char* place, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void messageV(const char* place, const char* format, va_list args);
  std::string lastText() const;
  std::string lastPlace() const;
  unsigned count() const;

  using Sink = std::function<void(const std::string& place, const std::string& text)>;
  // Tests and the application route reports elsewhere; an empty sink restores standard error.
  void setSink(Sink sink);
};

struct CGlobalError
{
  static CError* ms_pErr;
};
