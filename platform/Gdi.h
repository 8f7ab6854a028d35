#pragma once
// The drawing calls of a window without a screen: bitmaps of RGB pixels, pens, brushes, raster
// modes and a device context that draws into the selected bitmap with the rules of the
// platform's graphics interface (a line leaves out its end point, a rectangle its right and
// bottom edges, every write clipped to the bitmap).
#include "platform/Controls.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

using COLORREF = std::uint32_t;
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
  return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16;
}
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE(c >> 16); }

constexpr int PS_SOLID = 0;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;

struct CRect
{
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// A 1-pixel pen draws thin lines; a wider one is a round-ended stroke of its width.
class CPen
{
public:
  CPen(int style, int width, COLORREF color) : m_iStyle(style), m_iWidth(width), m_Color(color) {}
  int width() const { return m_iWidth; }
  COLORREF color() const { return m_Color; }

private:
  int m_iStyle;
  int m_iWidth;
  COLORREF m_Color;
};

class CBrush
{
public:
  explicit CBrush(COLORREF color) : m_Color(color) {}
  COLORREF color() const { return m_Color; }

private:
  COLORREF m_Color;
};

// Rows of RGB bytes, top row first, created black.
class CBitmap
{
public:
  void create(int width, int height);
  int width() const { return m_iWidth; }
  int height() const { return m_iHeight; }
  // Black outside the bitmap.
  COLORREF getPixel(int x, int y) const;
  // Nothing outside the bitmap.
  void setPixel(int x, int y, COLORREF color);
  const std::uint8_t* bits() const { return m_Bits.data(); }
  std::uint8_t* bits() { return m_Bits.data(); }

private:
  int m_iWidth = 0;
  int m_iHeight = 0;
  std::vector<std::uint8_t> m_Bits;
};

// A device context that draws into the bitmap selected into it.
class CDC
{
public:
  CDC();
  virtual ~CDC() = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // Each returns the object it replaces.
  CBitmap* selectObject(CBitmap* bitmap);
  CPen* selectObject(CPen* pen);
  CBrush* selectObject(CBrush* brush);
  int setROP2(int mode);

  void moveTo(int x, int y);
  // Draws from the current position to (x, y) with the pen and moves there.
  void lineTo(int x, int y);
  // The border with the pen, the inside with the brush; right and bottom are outside.
  void rectangle(int left, int top, int right, int bottom);
  // Copies a block of source's bitmap into this one.
  bool bitBlt(int x, int y, int width, int height, const CDC& source, int sourceX, int sourceY, DWORD rop);

  CBitmap* bitmap() const { return m_pBitmap; }

private:
  void plot(int x, int y, COLORREF color);
  void thinLine(int x0, int y0, int x1, int y1);
  void wideLine(int x0, int y0, int x1, int y1);

  CBitmap* m_pBitmap = nullptr;
  CPen m_DefaultPen;
  CBrush m_DefaultBrush;
  CPen* m_pPen;
  CBrush* m_pBrush;
  int m_iRop = R2_COPYPEN;
  int m_iX = 0;
  int m_iY = 0;
};

// A child window that shows pixels. Without a screen its client area is a bitmap that, when the
// window has a surface file, is written there as a PNG at each paint, replacing the file whole.
class CPaintWnd : public CWnd
{
public:
  bool createEx(DWORD exStyle, DWORD style, const CRect& rect, CWnd* parent, int id);
  void destroyWindow();
  bool isWindow() const { return m_bCreated; }
  CRect getClientRect() const { return {0, 0, m_Surface.width(), m_Surface.height()}; }
  void moveWindow(const CRect& rect);
  void invalidate(bool erase = true) { m_bInvalid = true; }
  // Paints now when part of the window is invalid.
  void updateWindow();
  void setSurfaceFile(const std::string& path) { m_sSurfaceFile = path; }
  const std::string& getSurfaceFile() const { return m_sSurfaceFile; }
  const CBitmap& surface() const { return m_Surface; }
  // The last failure to write the surface file; empty after a good write.
  const std::string& getSurfaceError() const { return m_sSurfaceError; }

protected:
  virtual void OnPaint() {}
  virtual void OnSize(UINT type, int width, int height) {}

private:
  friend class CPaintDC;
  void present();

  bool m_bCreated = false;
  bool m_bInvalid = false;
  CBitmap m_Surface;
  std::string m_sSurfaceFile;
  std::string m_sSurfaceError;
};

// The paint context of a window: draws onto the window's surface, which the window shows (and
// writes) when the context ends.
class CPaintDC : public CDC
{
public:
  explicit CPaintDC(CPaintWnd& window);
  ~CPaintDC() override;

private:
  CPaintWnd& m_Window;
};
