#pragma once
// The ground-proximity watch of an aircraft: whether the terrain comes within reach of its contact
// points soon. WWII types carry a CASS, WWI types a CWW1ASS.
namespace TVK
{
class CASS
{
public:
  // How far ahead the watch looks, seconds, and the margin beyond the contact distance, metres.
  static constexpr double LOOK_AHEAD = 1.0;
  static constexpr double MARGIN = 1.0;

  virtual ~CASS() = default;
  // clearance: the closest the terrain comes over the look-ahead; reach: the contact distance.
  void update(double clearance, double reach) { m_bCloseToTerrain = clearance < reach + MARGIN; }
  bool FOR_TEST_isCloseToTerrain() const { return m_bCloseToTerrain; }

private:
  bool m_bCloseToTerrain = false;
};

class CWW1ASS : public CASS
{
};
} // namespace TVK
