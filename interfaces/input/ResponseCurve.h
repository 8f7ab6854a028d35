#pragma once
// A response curve: what an axis reads for a position, as a list of points joined by straight
// lines. The file holds one "input output" pair a line, inputs rising; text from "//" or "#" to
// the end of a line is a comment. Inputs outside the first and last point read as those points.
#include <string>
#include <vector>

namespace inputinterface
{
class ResponseCurve
{
public:
  // False with the reason in error (the file named in it) when the file is missing or malformed.
  bool load(const std::string& path, std::string& error);
  // The same from text; source names it in errors.
  bool parse(const std::string& text, const std::string& source, std::string& error);

  double evaluate(double input) const;
  std::size_t size() const { return m_Points.size(); }

private:
  struct SPoint
  {
    double m_dInput;
    double m_dOutput;
  };
  std::vector<SPoint> m_Points;
};
} // namespace inputinterface
