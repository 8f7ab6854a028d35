/*
 * Draws in software into packed RGB bitmaps and gives a window one of them as its surface. A
 * device context keeps the selected objects, raster mode and current position; its lines go
 * through plot, which clips and applies the mode. updateWindow calls OnPaint, and a CPaintDC made
 * there draws on the surface and presents it when destroyed. Selected objects are held as plain
 * pointers, so they must outlive their use.
 */
#include "platform/Gdi.h"

#include "platform/Png.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void CBitmap::create(int width, int height)
{
  // Negative sizes become 0, which leaves the buffer empty and makes the bounds tests turn every
  // coordinate away.
  m_iWidth = std::max(width, 0);
  m_iHeight = std::max(height, 0);
  m_Bits.assign(std::size_t(m_iWidth) * std::size_t(m_iHeight) * 3, 0);
}

COLORREF CBitmap::getPixel(int x, int y) const
{
  if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight)
    return 0;
  // Rows have no padding: in a bitmap 10 wide, pixel (2, 1) starts at byte (1 * 10 + 2) * 3 = 36.
  const std::uint8_t* p = &m_Bits[(std::size_t(y) * std::size_t(m_iWidth) + std::size_t(x)) * 3];
  return RGB(p[0], p[1], p[2]);
}

void CBitmap::setPixel(int x, int y, COLORREF color)
{
  if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight)
    return;
  std::uint8_t* p = &m_Bits[(std::size_t(y) * std::size_t(m_iWidth) + std::size_t(x)) * 3];
  p[0] = GetRValue(color);
  p[1] = GetGValue(color);
  p[2] = GetBValue(color);
}

CDC::CDC()
  : m_DefaultPen(PS_SOLID, 1, RGB(0, 0, 0)), m_DefaultBrush(RGB(255, 255, 255)), m_pPen(&m_DefaultPen),
    m_pBrush(&m_DefaultBrush)
{
}

CBitmap* CDC::selectObject(CBitmap* bitmap)
{
  CBitmap* old = m_pBitmap;
  m_pBitmap = bitmap;
  return old;
}

CPen* CDC::selectObject(CPen* pen)
{
  CPen* old = m_pPen;
  // Null selects the context's own pen, so m_pPen can be used without a test.
  m_pPen = pen ? pen : &m_DefaultPen;
  return old;
}

CBrush* CDC::selectObject(CBrush* brush)
{
  CBrush* old = m_pBrush;
  m_pBrush = brush ? brush : &m_DefaultBrush;
  return old;
}

int CDC::setROP2(int mode)
{
  int old = m_iRop;
  m_iRop = mode;
  return old;
}

void CDC::moveTo(int x, int y)
{
  m_iX = x;
  m_iY = y;
}

void CDC::plot(int x, int y, COLORREF color)
{
  if (!m_pBitmap || x < 0 || y < 0 || x >= m_pBitmap->width() || y >= m_pBitmap->height())
    return;
  std::uint8_t* p = m_pBitmap->bits() + (std::size_t(y) * std::size_t(m_pBitmap->width()) + std::size_t(x)) * 3;
  std::uint8_t rgb[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
  // R2_MERGENOTPEN ORs in the inverted colour: black turns the pixel white, and white leaves it
  // unchanged. Other modes simply copy.
  for (int i = 0; i < 3; ++i)
    p[i] = m_iRop == R2_MERGENOTPEN ? std::uint8_t(p[i] | ~rgb[i]) : rgb[i];
}

void CDC::lineTo(int x, int y)
{
  if (m_pPen->width() > 1)
    wideLine(m_iX, m_iY, x, y);
  else
    thinLine(m_iX, m_iY, x, y);
  moveTo(x, y);
}

void CDC::thinLine(int x0, int y0, int x1, int y1)
{
  // Bresenham from the start point; the end point is left out.
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  // dy is kept negative so that one error term serves both axes. From (0, 0) to (3, 1) it starts
  // at 3 - 1 = 2, and the loop plots (0, 0), (1, 0) and (2, 1).
  int error = dx + dy;
  COLORREF color = m_pPen->color();
  while (x0 != x1 || y0 != y1)
  {
    plot(x0, y0, color);
    int twice = 2 * error;
    if (twice >= dy)
    {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx)
    {
      error += dx;
      y0 += sy;
    }
  }
}

void CDC::wideLine(int x0, int y0, int x1, int y1)
{
  // Every pixel whose centre lies within half the width of the segment: a stroke with round ends.
  // An odd width is centred on the pixels of the points, an even one on their corner, so a
  // stroke covers exactly its width in rows or columns.
  double half = m_pPen->width() / 2.0;
  double centre = m_pPen->width() % 2 ? 0.5 : 0.0;
  int reach = int(std::ceil(half));
  int left = std::min(x0, x1) - reach, right = std::max(x0, x1) + reach;
  int top = std::min(y0, y1) - reach, bottom = std::max(y0, y1) + reach;
  // Limits the scan to the bitmap, so far-off end points don't cost a walk over pixels that plot
  // would discard.
  if (m_pBitmap)
  {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_pBitmap->width() - 1);
    bottom = std::min(bottom, m_pBitmap->height() - 1);
  }
  double vx = x1 - x0, vy = y1 - y0, length2 = vx * vx + vy * vy;
  COLORREF color = m_pPen->color();
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
    {
      double px = x + 0.5 - (x0 + centre), py = y + 0.5 - (y0 + centre);
      // t is the nearest point along the segment, 0 at its start and 1 at its end; the clamp
      // rounds the ends. A line of no length takes t = 0, which avoids dividing by zero and draws
      // a dot.
      double t = length2 > 0 ? std::clamp((px * vx + py * vy) / length2, 0.0, 1.0) : 0.0;
      double ex = px - t * vx, ey = py - t * vy;
      if (ex * ex + ey * ey <= half * half)
        plot(x, y, color);
    }
}

void CDC::rectangle(int left, int top, int right, int bottom)
{
  if (!m_pBitmap)
    return;
  // The inside excludes a one-pixel border, and x1 and y1 are exclusive: for (0, 0, 10, 10) the
  // fill covers 1 to 8 and the border lies on 0 and 9.
  int x0 = std::max(left + 1, 0), x1 = std::min(right - 1, m_pBitmap->width());
  int y0 = std::max(top + 1, 0), y1 = std::min(bottom - 1, m_pBitmap->height());
  COLORREF colour = m_pBrush->color();
  if (m_iRop != R2_COPYPEN)
  {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        plot(x, y, colour);
  }
  else if (x0 < x1)
  {
    // Copied whole: one row of the brush, then that row into each row of the inside.
    std::vector<std::uint8_t> span(std::size_t(x1 - x0) * 3);
    // The x0 < x1 test above matters here, since a negative width would wrap to a huge span size.
    for (std::size_t i = 0; i < span.size(); i += 3)
      span[i] = GetRValue(colour), span[i + 1] = GetGValue(colour), span[i + 2] = GetBValue(colour);
    for (int y = y0; y < y1; ++y)
      std::copy(span.begin(), span.end(),
                m_pBitmap->bits() + (std::size_t(y) * std::size_t(m_pBitmap->width()) + std::size_t(x0)) * 3);
  }
  // The border follows the fill, so a wide pen stays on top of it. Each thin side omits its end
  // point, which the next side plots as its start. The current position ends at (left, top).
  moveTo(left, top);
  lineTo(right - 1, top);
  lineTo(right - 1, bottom - 1);
  lineTo(left, bottom - 1);
  lineTo(left, top);
}

bool CDC::bitBlt(int x, int y, int width, int height, const CDC& source, int sourceX, int sourceY, DWORD rop)
{
  const CBitmap* from = source.m_pBitmap;
  if (!m_pBitmap || !from || rop != SRCCOPY)
    return false;
  // Whole rows at once when source and target line up, else pixel by pixel.
  if (x == 0 && y == 0 && sourceX == 0 && sourceY == 0 && width == from->width() && width == m_pBitmap->width() &&
      height == from->height() && height == m_pBitmap->height())
  {
    std::copy(from->bits(), from->bits() + std::size_t(width) * std::size_t(height) * 3, m_pBitmap->bits());
    return true;
  }
  // Pixels outside the source are skipped, so the target keeps its own instead of taking
  // getPixel's black; setPixel clips the target side.
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      if (sourceX + column >= 0 && sourceY + row >= 0 && sourceX + column < from->width() &&
          sourceY + row < from->height())
        m_pBitmap->setPixel(x + column, y + row, from->getPixel(sourceX + column, sourceY + row));
  return true;
}

bool CPaintWnd::createEx(DWORD exStyle, DWORD style, const CRect& rect, CWnd* parent, int id)
{
  setId(id);
  m_bCreated = true;
  moveWindow(rect);
  // Must follow moveWindow, which marks the window invalid whatever its style.
  m_bInvalid = (style & WS_VISIBLE) != 0;
  return true;
}

void CPaintWnd::destroyWindow()
{
  m_bCreated = false;
  m_bInvalid = false;
}

void CPaintWnd::moveWindow(const CRect& rect)
{
  // The surface is made anew, black and at the new size, before OnSize runs; the old picture is
  // lost, hence the repaint.
  m_Surface.create(rect.width(), rect.height());
  OnSize(0, rect.width(), rect.height());
  m_bInvalid = true;
}

void CPaintWnd::updateWindow()
{
  if (!m_bCreated || !m_bInvalid)
    return;
  // Cleared before OnPaint, so an invalidate made while painting survives until the next
  // updateWindow.
  m_bInvalid = false;
  OnPaint();
}

void CPaintWnd::present()
{
  if (m_sSurfaceFile.empty())
    return;
  m_sSurfaceError.clear();
  writePngFile(m_sSurfaceFile, m_Surface.width(), m_Surface.height(), m_Surface.bits(), &m_sSurfaceError);
}

CPaintDC::CPaintDC(CPaintWnd& window) : m_Window(window)
{
  selectObject(&window.m_Surface);
}

CPaintDC::~CPaintDC()
{
  // Presenting here puts all of the context's drawing into one file write; the window must outlive
  // the context.
  m_Window.present();
}
