#pragma once
// A gun's ammunition: a row of elements fed in order, each empty, a round (1) or a separator
// (255) that ends a magazine; a round may be a misfire.
#include "interfaces/flightmodel/Result.h"

#include <vector>

namespace TVK
{
class CAmmunitionBelt
{
public:
  static constexpr int STATUS_EMPTY = 0;
  static constexpr int STATUS_ROUND = 1;
  static constexpr int STATUS_SEPARATOR = 255;
  // The most elements a belt takes.
  static constexpr int MAX_ELEMENTS = 100000;

  // Empty elements; a count outside 1..MAX_ELEMENTS is reported and leaves the belt as it was.
  RESULT init(double caliber, int elements);
  // Puts status into element index (load false empties it); an index out of range is reported
  // and writes nothing.
  RESULT loadElement(int index, int status, bool load, bool misfire);
  RESULT clearElement(int index);
  // STATUS_EMPTY out of range.
  int getCartridgeStatus(int index) const;
  bool isMisfire(int index) const;
  // Takes the element at index out of the belt (it becomes empty); false when none was there.
  bool takeElement(int index);

  double getCaliber() const { return m_dCaliber; }
  int getElementsCount() const { return int(m_Elements.size()); }
  // Rounds in the belt from index on, never below 0.
  int getRoundsLeft(int index = 0) const;
  // Magazines in the belt from index on (a separator starts the next one).
  int getNumMagazines(int index = 0) const;
  // Rounds in the magazine that element index belongs to, from index to its end.
  int getNumCartridgesInMagazine(int index = 0) const;

  // The rounds left, kept true as elements are loaded and taken (read directly by the aircraft).
  int m_iRoundsLeft = 0;

private:
  struct SElement
  {
    unsigned char m_uStatus = STATUS_EMPTY;
    bool m_bMisfire = false;
  };

  bool inRange(int index, const char* method) const;
  // Counts of rounds and separators kept as prefix sums (a Fenwick tree each), so the queries
  // from the feed cost a logarithm of the belt's length, not its length.
  void count(int index, int status, int change);
  static int prefix(const std::vector<int>& tree, int end);
  // The first separator at or after index, or the belt's length.
  int nextSeparator(int index) const;

  double m_dCaliber = 0.0;
  std::vector<SElement> m_Elements;
  std::vector<int> m_Rounds;
  std::vector<int> m_Separators;
};
} // namespace TVK
