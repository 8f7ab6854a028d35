/*
 * Keeps the timing samples in two rings of equal length and draws them into a memory bitmap that
 * is copied over in one step. OnSize gives the rings one slot per column, addSample writes into
 * them, and draw reads them by age through the accessors.
 */
#include "app/window/GraphWnd.h"

namespace
{
// The y of a value in ms: 40 ms span S = H - 20 pixels above the baseline H - 10.
int valueY(int height, std::int16_t scale, int value)
{
  // With a height of 120 the scale is 100: 0 ms lies at y 110, 20 ms at 60 and 40 ms at 10.
  return int(double(height - 10) - double(value) * scale / 40.0 + 0.5);
}
} // namespace

void CGraphWnd::addSample(int tickDelay, int shortest, int longest)
{
  std::size_t n = m_LineRing.size();
  if (n == 0)
    return;
  // Both halves as 16-bit values, so a negative shortest cannot spill into the longest.
  m_BarRing[m_uCursor] = std::uint32_t(std::uint16_t(longest)) << 16 | std::uint16_t(shortest);
  m_LineRing[m_uCursor] = std::int16_t(tickDelay);
  m_uPhase = std::uint16_t((m_uPhase + 1) % 60);
  // The cursor walks backwards, so age 0 is the slot after it. With 4 slots, a write at 0 moves
  // the cursor to 3, and slot(0) is (3 + 1) % 4 = 0.
  m_uCursor = ((m_uCursor == 0 ? n : m_uCursor) - 1) % n;
  invalidate(false);
}

void CGraphWnd::OnSize(UINT type, int width, int height)
{
  if (width <= 10)
    return;
  std::size_t n = std::size_t(width - 10);
  m_BarRing.resize(n, 0);
  m_LineRing.resize(n, 0);
  m_uCursor %= n;
}

void CGraphWnd::OnPaint()
{
  CPaintDC dc(*this);
  draw(dc);
}

void CGraphWnd::draw(CDC& dc)
{
  CRect client = getClientRect();
  const int w = client.width(), h = client.height();
  CDC memory;
  CBitmap bitmap;
  bitmap.create(w, h);
  CBitmap* oldBitmap = memory.selectObject(&bitmap);

  CBrush black(RGB(0, 0, 0));
  CBrush* oldBrush = memory.selectObject(&black);
  CPen green(PS_SOLID, 1, RGB(0, 128, 0));
  CPen* oldPen = memory.selectObject(&green);
  // Drawn one pixel beyond the bitmap, so the green outline is cut off and only the black fill
  // shows.
  memory.rectangle(-1, -1, w + 1, h + 1);

  const std::int16_t scale = std::int16_t(h - 20);
  for (int i = 0; i <= 4; ++i)
  {
    int y = int(h - 10 - scale * 0.25 * i + 0.5);
    memory.moveTo(5, y);
    memory.lineTo(w - 5, y);
  }
  for (int j = 0; j <= (w - 10) / 60; ++j)
  {
    // The phase shifts the vertical lines one pixel left per sample and wraps at their spacing of
    // 60, so the grid moves with the curve.
    int x = w - 5 - m_uPhase - 60 * j;
    memory.moveTo(x, 10);
    memory.lineTo(x, h - 10);
  }

  const std::size_t n = m_LineRing.size();
  // Merges the inverse of the pen with the picture, so the grid stays visible through the bars.
  int oldRop = memory.setROP2(R2_MERGENOTPEN);
  CPen grey(PS_SOLID, 1, RGB(128, 128, 128));
  memory.selectObject(&grey);
  for (std::size_t j = 0; j < n; ++j)
  {
    int x = w - 5 - int(j);
    memory.moveTo(x, valueY(h, scale, shortestAt(j)));
    memory.lineTo(x, valueY(h, scale, longestAt(j)));
  }
  memory.setROP2(R2_COPYPEN);
  CPen yellow(PS_SOLID, 1, RGB(255, 255, 0));
  memory.selectObject(&yellow);
  if (n > 0)
    memory.moveTo(w - 5, valueY(h, scale, tickDelayAt(0)));
  for (std::size_t k = 0; k < n; ++k)
    memory.lineTo(w - 5 - int(k), valueY(h, scale, tickDelayAt(k)));

  CPen red(PS_SOLID, 4, RGB(255, 0, 0));
  memory.selectObject(&red);
  for (std::size_t k = 0; k < n;)
  {
    if (tickDelayAt(k) < 20)
    {
      ++k;
      continue;
    }
    std::size_t l = k;
    while (l < n && tickDelayAt(l) >= 20)
      ++l;
    memory.moveTo(w - 5 - int(k), h - 10);
    memory.lineTo(w - 5 - int(l), h - 10);
    k = l;
  }

  // The pens and the brush are destroyed before the memory DC, so the old objects go back in
  // first.
  memory.selectObject(oldBrush);
  memory.selectObject(oldPen);
  memory.setROP2(oldRop);
  dc.bitBlt(0, 0, w, h, memory, 0, 0, SRCCOPY);
  memory.selectObject(oldBitmap);
}
