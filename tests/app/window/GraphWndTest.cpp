// The timing graph at the window's size: its rings, and its picture read back from the PNG it
// writes by an independent reader (python3, standard library only).
#include "TempRoot.h"
#include "app/window/GraphWnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{
constexpr COLORREF BLACK = RGB(0, 0, 0);
constexpr COLORREF GREEN = RGB(0, 128, 0);
constexpr COLORREF GREY = RGB(127, 127, 127);
constexpr COLORREF YELLOW = RGB(255, 255, 0);
constexpr COLORREF RED = RGB(255, 0, 0);

struct SImage
{
  int m_iWidth = 0;
  int m_iHeight = 0;
  std::string m_Pixels;
  COLORREF at(int x, int y) const
  {
    std::size_t i = (std::size_t(y) * std::size_t(m_iWidth) + std::size_t(x)) * 3;
    return RGB(BYTE(m_Pixels[i]), BYTE(m_Pixels[i + 1]), BYTE(m_Pixels[i + 2]));
  }
};

std::string colour(COLORREF c)
{
  return "(" + std::to_string(GetRValue(c)) + ", " + std::to_string(GetGValue(c)) + ", " +
         std::to_string(GetBValue(c)) + ")";
}

class GraphWnd : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_sPng = (m_Root.game() / "Kalvex_timing.png").string();
    m_Graph.setSurfaceFile(m_sPng);
    m_Graph.createEx(WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE, CRect{7, 171, 517, 271}, nullptr, 0);
  }
  void fill(int count, int tickDelay, int shortest = 0, int longest = 0)
  {
    for (int i = 0; i < count; ++i)
      m_Graph.addSample(tickDelay, shortest, longest);
  }
  // Paints, then reads the PNG back through the python reader.
  SImage paint()
  {
    m_Graph.updateWindow();
    EXPECT_EQ(m_Graph.getSurfaceError(), "");
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    std::string script = std::string(source ? source : "../../../..") + "/tests/app/window/png_pixels.py";
    std::string ppm = (m_Root.root() / "pixels.ppm").string();
    std::string command = "python3 '" + script + "' '" + m_sPng + "' '" + ppm + "'";
    SImage image;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int depth = 0;
    in >> magic >> image.m_iWidth >> image.m_iHeight >> depth;
    in.get();
    std::stringstream rest;
    rest << in.rdbuf();
    image.m_Pixels = rest.str();
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(image.m_Pixels.size(), std::size_t(image.m_iWidth) * std::size_t(image.m_iHeight) * 3);
    return image;
  }

  CTempRoot m_Root;
  std::string m_sPng;
  CGraphWnd m_Graph;
};
} // namespace

TEST_F(GraphWnd, RingsKeepFiveHundredSamplesAndTheNewestFirst)
{
  ASSERT_EQ(m_Graph.size(), 500u);
  EXPECT_EQ(m_Graph.cursor(), 0u);
  m_Graph.addSample(1, 0, 0);
  EXPECT_EQ(m_Graph.cursor(), 499u); // one slot back, wrapping from 0
  EXPECT_EQ(m_Graph.phase(), 1);
  for (int i = 2; i <= 501; ++i)
    m_Graph.addSample(i, i - 1, i + 1);
  EXPECT_EQ(m_Graph.tickDelayAt(0), 501);
  EXPECT_EQ(m_Graph.shortestAt(0), 500);
  EXPECT_EQ(m_Graph.longestAt(0), 502);
  EXPECT_EQ(m_Graph.tickDelayAt(499), 2); // the 501st sample replaced the first
  EXPECT_EQ(m_Graph.phase(), 501 % 60);

  // A negative shortest stays in its half.
  m_Graph.addSample(0, -5, 35);
  EXPECT_EQ(m_Graph.shortestAt(0), -5);
  EXPECT_EQ(m_Graph.longestAt(0), 35);

  // Resizing keeps the front entries; a width of 10 or less keeps the rings.
  m_Graph.moveWindow(CRect{0, 0, 8, 100});
  EXPECT_EQ(m_Graph.size(), 500u);
  m_Graph.moveWindow(CRect{0, 0, 110, 100});
  EXPECT_EQ(m_Graph.size(), 100u);
  EXPECT_LT(m_Graph.cursor(), 100u);
}

TEST_F(GraphWnd, ZerosDrawAFlatYellowLineOnTheBaselineOverTheGrid)
{
  SImage image = paint();
  ASSERT_EQ(image.m_iWidth, 510);
  ASSERT_EQ(image.m_iHeight, 100);
  EXPECT_EQ(image.at(0, 0), BLACK);
  // Horizontal grid at 0, 10, 20, 30 and 40 ms: y 90, 70, 50, 30, 10, from x 5 up to x 504.
  for (int y : {70, 50, 30, 10})
  {
    EXPECT_EQ(image.at(5, y), GREEN) << y;
    EXPECT_EQ(image.at(504, y), GREEN) << y;
    EXPECT_EQ(image.at(4, y), BLACK) << y;
    EXPECT_EQ(image.at(100, y + 1), BLACK) << y;
  }
  // Vertical grid every 60 pixels from x 505, y 10 up to 89.
  EXPECT_EQ(image.at(505, 40), GREEN);
  EXPECT_EQ(image.at(445, 89), GREEN);
  EXPECT_EQ(image.at(445, 9), BLACK);
  EXPECT_EQ(image.at(444, 40), BLACK);
  // The line of 500 zeros: x 505 down to 7; no overload mark.
  for (int x = 7; x <= 505; ++x)
    ASSERT_EQ(image.at(x, 90), YELLOW) << x;
  EXPECT_EQ(image.at(6, 90), GREEN);
  EXPECT_EQ(image.at(506, 90), BLACK);
  EXPECT_EQ(image.at(300, 89), BLACK);

  // The grid moves one pixel left per sample.
  fill(1, 0);
  image = paint();
  EXPECT_EQ(image.at(504, 40), GREEN);
  EXPECT_EQ(image.at(505, 40), BLACK);
}

TEST_F(GraphWnd, ValuesLieAtTheirHeightsAndTwentyMillisecondsIsMarkedRed)
{
  const struct
  {
    int m_iValue;
    int m_iY;
    bool m_bRed;
  } cases[] = {{0, 90, false}, {10, 70, false}, {19, 52, false}, {20, 50, true}, {30, 30, true}, {40, 10, true}};
  for (const auto& c : cases)
  {
    fill(500, c.m_iValue);
    SImage image = paint();
    EXPECT_EQ(image.at(300, c.m_iY), YELLOW) << c.m_iValue;
    // The 4-pixel red stroke on the baseline covers rows 88 to 91.
    COLORREF base = c.m_iValue == 0 ? YELLOW : GREEN;
    for (int y : {88, 89, 90, 91})
      EXPECT_EQ(image.at(300, y), c.m_bRed ? RED : (y == 90 ? base : BLACK)) << c.m_iValue << " y " << y;
  }
}

TEST_F(GraphWnd, ABarIsMergedGreyBetweenItsShortestAndLongest)
{
  m_Graph.addSample(0, 5, 35);
  m_Graph.addSample(0, 0, 0);
  SImage image = paint();
  const int x = 504; // the sample before the newest, inside the horizontal grid
  EXPECT_EQ(image.at(x, 81), BLACK);
  EXPECT_EQ(image.at(x, 80), GREY) << colour(image.at(x, 80));
  EXPECT_EQ(image.at(x, 60), GREY);
  EXPECT_EQ(image.at(x, 21), GREY);
  EXPECT_EQ(image.at(x, 20), BLACK); // a line leaves out its end point
  EXPECT_EQ(image.at(x, 70), RGB(127, 255, 127)); // over the green grid: destination OR NOT pen
  EXPECT_EQ(image.at(x - 1, 60), GREEN); // the vertical grid, two samples on
  EXPECT_EQ(image.at(x + 1, 60), BLACK);
}

TEST_F(GraphWnd, EveryWriteIsClippedToTheBitmap)
{
  // Values far above 40 ms and below 0, then a window under 20 pixels high.
  for (int i = 0; i < 30; ++i)
    m_Graph.addSample(i % 2 ? 32767 : -32768, -32768, 32767);
  SImage image = paint();
  EXPECT_EQ(image.at(505, 0), YELLOW);
  m_Graph.moveWindow(CRect{0, 0, 510, 12});
  image = paint();
  EXPECT_EQ(image.m_iHeight, 12);
  m_Graph.moveWindow(CRect{0, 0, 3, 3});
  image = paint();
  EXPECT_EQ(image.m_iWidth, 3);
}
