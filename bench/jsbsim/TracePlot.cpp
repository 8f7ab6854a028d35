/*
 * Draws time traces into an RGB image in memory and writes it as a PNG. plotTraces turns two
 * traces into coloured series and hands them to plotPanels, which scales each panel, draws its
 * frame and joins the points with lines on a canvas.
 */
#include "bench/jsbsim/TracePlot.h"

#include "platform/Png.h"

#include <algorithm>
#include <cmath>

namespace jsbsim
{
namespace
{
constexpr int WIDTH = 800, PANEL = 150, MARGIN = 8;
constexpr std::array<std::uint8_t, 3> BLUE = {30, 60, 220}, RED = {220, 40, 30}, GREY = {160, 160, 160};

// A white canvas of three bytes per pixel, rows from the top down.
struct SCanvas
{
  // The height must stay declared before the pixels, since members are initialised in that order
  // and the buffer size uses it.
  explicit SCanvas(int panels) : m_iHeight(PANEL * panels), m_Pixels(std::size_t(WIDTH) * std::size_t(m_iHeight) * 3, 255) {}
  void put(int x, int y, const std::uint8_t* colour)
  {
    // Points outside the canvas are dropped, so callers need not clip.
    if (x < 0 || x >= WIDTH || y < 0 || y >= m_iHeight)
      return;
    std::copy(colour, colour + 3, &m_Pixels[(std::size_t(y) * WIDTH + std::size_t(x)) * 3]);
  }
  void line(int x0, int y0, int x1, int y1, const std::uint8_t* colour)
  {
    // Stepping along the longer side leaves no gaps: from (0,0) to (4,2) the rows are 0, 0, 1, 1,
    // 2. A line of zero length draws one point.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i)
      put(x0 + (steps ? (x1 - x0) * i / steps : 0), y0 + (steps ? (y1 - y0) * i / steps : 0), colour);
  }
  int m_iHeight;
  std::vector<std::uint8_t> m_Pixels;
};

// The case order fixes which quantity each panel of plotTraces shows.
double column(const STraceRow& r, int panel)
{
  switch (panel)
  {
  case 0: return r.m_dAltitude;
  case 1: return r.m_dSpeed;
  case 2: return r.m_dPitch;
  case 3: return r.m_dRoll;
  case 4: return r.m_dAlpha;
  default: return r.m_dLoad;
  }
}
} // namespace

bool plotPanels(const std::string& path, int panels, const std::vector<SPlotSeries>& series, std::string& error)
{
  SCanvas canvas(panels);
  // Starts just above zero so that the time scale never divides by zero.
  double end = 1e-9;
  for (const SPlotSeries& s : series)
    for (const auto& p : s.m_Points)
      end = std::max(end, p.first);
  for (int panel = 0; panel < panels; ++panel)
  {
    double low = 1e300, high = -1e300;
    for (const SPlotSeries& s : series)
      if (s.m_iPanel == panel)
        for (const auto& p : s.m_Points)
          low = std::min(low, p.second), high = std::max(high, p.second);
    // Covers a panel without points and one with a constant value: a steady 5 is scaled from 4 to
    // 6 and runs through the middle.
    if (!(high > low))
      low -= 1.0, high += 1.0;
    // Panel 1, for example, spans pixel rows 158 to 292.
    const int top = panel * PANEL + MARGIN, bottom = (panel + 1) * PANEL - MARGIN;
    canvas.line(MARGIN, top, WIDTH - MARGIN, top, GREY.data());
    canvas.line(MARGIN, bottom, WIDTH - MARGIN, bottom, GREY.data());
    canvas.line(MARGIN, top, MARGIN, bottom, GREY.data());
    canvas.line(WIDTH - MARGIN, top, WIDTH - MARGIN, bottom, GREY.data());
    const auto x = [&](double t) { return MARGIN + int(std::lround(t / end * (WIDTH - 2 * MARGIN))); };
    // Subtracts because pixel rows grow downwards: in panel 0, a 5 on a scale of 0 to 10 lands on
    // row 75.
    const auto y = [&](double v) { return bottom - int(std::lround((v - low) / (high - low) * (bottom - top))); };
    // Later series are drawn over earlier ones, and a series with a single point draws nothing.
    for (const SPlotSeries& s : series)
      if (s.m_iPanel == panel)
        for (std::size_t i = 1; i < s.m_Points.size(); ++i)
          canvas.line(x(s.m_Points[i - 1].first), y(s.m_Points[i - 1].second), x(s.m_Points[i].first),
                      y(s.m_Points[i].second), s.m_Colour.data());
  }
  return writePngFile(path, WIDTH, canvas.m_iHeight, canvas.m_Pixels.data(), &error);
}

bool plotTraces(const std::string& path, const std::vector<STraceRow>& ours, const std::vector<STraceRow>& theirs,
                std::string& error)
{
  std::vector<SPlotSeries> series;
  // Theirs goes in first, so ours lies on top where the two agree.
  for (int panel = 0; panel < 6; ++panel)
    for (const auto& [rows, colour] : {std::pair{&theirs, RED}, std::pair{&ours, BLUE}})
    {
      SPlotSeries s{panel, colour, {}};
      for (const STraceRow& r : *rows)
        s.m_Points.emplace_back(r.m_dTime, column(r, panel));
      series.push_back(std::move(s));
    }
  return plotPanels(path, 6, series, error);
}
} // namespace jsbsim
