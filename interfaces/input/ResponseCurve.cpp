/*
 * Reads a response curve from text, one input and output pair per line, and evaluates it by
 * straight lines between the points. load() reads the whole file and leaves the checks to parse(),
 * which either keeps a complete curve or none. evaluate() relies on the strictly rising inputs
 * that parse() enforces.
 */
#include "interfaces/input/ResponseCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace inputinterface
{
namespace
{
// Points past this are a mistake, not a curve.
constexpr std::size_t MAX_POINTS = 1024;

std::string withoutComment(std::string line)
{
  // npos is the largest value, so the minimum is the earlier marker, or npos when there is
  // neither.
  std::size_t cut = std::min(line.find("//"), line.find('#'));
  if (cut != std::string::npos)
    line.resize(cut);
  return line;
}

bool isBlank(const std::string& line)
{
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

// Two finite numbers and nothing else.
bool readPair(const std::string& line, double& first, double& second)
{
  const char* text = line.c_str();
  char* end = nullptr;
  first = std::strtod(text, &end);
  if (end == text)
    return false;
  text = end;
  second = std::strtod(text, &end);
  // The finite check is needed because strtod also accepts "inf" and "nan".
  if (end == text || !std::isfinite(first) || !std::isfinite(second))
    return false;
  return isBlank(end);
}
} // namespace

bool ResponseCurve::load(const std::string& path, std::string& error)
{
  std::ifstream file(path, std::ios::binary);
  if (!file)
  {
    error = "Missing input curve file: " + path;
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return parse(text.str(), path, error);
}

bool ResponseCurve::parse(const std::string& text, const std::string& source, std::string& error)
{
  // Points of an earlier load go first, so after a failure evaluate() returns its input unchanged.
  m_Points.clear();
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number)
  {
    line = withoutComment(line);
    if (isBlank(line))
      continue;
    SPoint point;
    auto fail = [&](const char* reason) {
      error = "Bad input curve file " + source + ", line " + std::to_string(number) + ": " + reason;
      m_Points.clear();
      return false;
    };
    if (!readPair(line, point.m_dInput, point.m_dOutput))
      return fail("expected two numbers");
    // Equal inputs are refused too, as they would make evaluate() divide by zero.
    if (!m_Points.empty() && point.m_dInput <= m_Points.back().m_dInput)
      return fail("inputs must rise");
    if (m_Points.size() == MAX_POINTS)
      return fail("too many points");
    m_Points.push_back(point);
  }
  if (m_Points.size() < 2)
  {
    error = "Bad input curve file " + source + ": at least two points are needed";
    m_Points.clear();
    return false;
  }
  return true;
}

double ResponseCurve::evaluate(double input) const
{
  if (m_Points.empty())
    return input;
  // Written as a negation so that NaN also ends here and gives the first output.
  if (!(input > m_Points.front().m_dInput))
    return m_Points.front().m_dOutput;
  if (input >= m_Points.back().m_dInput)
    return m_Points.back().m_dOutput;
  // The two tests above ensure that a point exists on each side of the input.
  auto above = std::upper_bound(m_Points.begin(), m_Points.end(), input,
                                [](double x, const SPoint& point) { return x < point.m_dInput; });
  const SPoint& high = *above;
  const SPoint& low = *(above - 1);
  // Between (0.5, 0.2) and (1, 1) an input of 0.75 gives t = 0.5 and the output 0.6.
  double t = (input - low.m_dInput) / (high.m_dInput - low.m_dInput);
  return low.m_dOutput + (high.m_dOutput - low.m_dOutput) * t;
}
} // namespace inputinterface
