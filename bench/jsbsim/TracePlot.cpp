#include "bench/jsbsim/TracePlot.h"

#include "platform/Png.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace jsbsim
{
namespace
{
constexpr int WIDTH = 800, PANEL = 150, MARGIN = 8;

struct SCanvas
{
  std::vector<std::uint8_t> m_Pixels = std::vector<std::uint8_t>(std::size_t(WIDTH) * PANEL * 6 * 3, 255);
  void put(int x, int y, const std::uint8_t* colour)
  {
    if (x < 0 || x >= WIDTH || y < 0 || y >= PANEL * 6)
      return;
    std::copy(colour, colour + 3, &m_Pixels[(std::size_t(y) * WIDTH + std::size_t(x)) * 3]);
  }
  void line(int x0, int y0, int x1, int y1, const std::uint8_t* colour)
  {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i)
      put(x0 + (steps ? (x1 - x0) * i / steps : 0), y0 + (steps ? (y1 - y0) * i / steps : 0), colour);
  }
};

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

bool plotTraces(const std::string& path, const std::vector<STraceRow>& ours, const std::vector<STraceRow>& theirs,
                std::string& error)
{
  static const std::uint8_t BLUE[3] = {30, 60, 220}, RED[3] = {220, 40, 30}, GREY[3] = {160, 160, 160};
  SCanvas canvas;
  const double end = std::max(ours.empty() ? 1.0 : ours.back().m_dTime, theirs.empty() ? 1.0 : theirs.back().m_dTime);
  for (int panel = 0; panel < 6; ++panel)
  {
    double low = 1e300, high = -1e300;
    for (const auto* rows : {&ours, &theirs})
      for (const STraceRow& r : *rows)
        low = std::min(low, column(r, panel)), high = std::max(high, column(r, panel));
    if (!(high > low))
      low -= 1.0, high += 1.0;
    const int top = panel * PANEL + MARGIN, bottom = (panel + 1) * PANEL - MARGIN;
    canvas.line(MARGIN, top, WIDTH - MARGIN, top, GREY);
    canvas.line(MARGIN, bottom, WIDTH - MARGIN, bottom, GREY);
    canvas.line(MARGIN, top, MARGIN, bottom, GREY);
    canvas.line(WIDTH - MARGIN, top, WIDTH - MARGIN, bottom, GREY);
    const auto x = [&](double t) { return MARGIN + int(std::lround(t / end * (WIDTH - 2 * MARGIN))); };
    const auto y = [&](double v) { return bottom - int(std::lround((v - low) / (high - low) * (bottom - top))); };
    for (const auto& [rows, colour] : {std::pair{&theirs, RED}, std::pair{&ours, BLUE}})
      for (std::size_t i = 1; i < rows->size(); ++i)
        canvas.line(x((*rows)[i - 1].m_dTime), y(column((*rows)[i - 1], panel)), x((*rows)[i].m_dTime),
                    y(column((*rows)[i], panel)), colour);
  }
  return writePngFile(path, WIDTH, PANEL * 6, canvas.m_Pixels.data(), &error);
}
} // namespace jsbsim
