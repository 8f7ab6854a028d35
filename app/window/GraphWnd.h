#pragma once
// The timing graph of the main window: one column per timing record, newest at the right; the
// shortest to longest frame as a grey bar, the tick delay as a yellow line, red marks on the
// baseline where the tick delay reaches one 50 Hz step (20 ms).
#include "platform/Gdi.h"

#include <cstdint>
#include <vector>

class CGraphWnd : public CPaintWnd
{
public:
  // Whole milliseconds.
  void addSample(int tickDelay, int shortest, int longest);
  // Paints the whole picture into a memory bitmap of the client size and copies it to dc.
  void draw(CDC& dc);

  std::size_t size() const { return m_LineRing.size(); }
  std::size_t cursor() const { return m_uCursor; }
  std::uint16_t phase() const { return m_uPhase; }
  // Samples by age: 0 is the newest (0 while the rings are empty). Shortest and longest are the
  // bar's halves.
  std::int16_t tickDelayAt(std::size_t age) const { return size() ? m_LineRing[slot(age)] : 0; }
  std::int16_t shortestAt(std::size_t age) const { return size() ? std::int16_t(m_BarRing[slot(age)] & 0xFFFF) : 0; }
  std::int16_t longestAt(std::size_t age) const { return size() ? std::int16_t(m_BarRing[slot(age)] >> 16) : 0; }

protected:
  void OnPaint() override;
  void OnSize(UINT type, int width, int height) override;

private:
  std::size_t slot(std::size_t age) const { return (m_uCursor + 1 + age) % m_LineRing.size(); }

  std::vector<std::uint32_t> m_BarRing;
  std::vector<std::int16_t> m_LineRing;
  std::uint16_t m_uPhase = 0;
  std::size_t m_uCursor = 0;
};
