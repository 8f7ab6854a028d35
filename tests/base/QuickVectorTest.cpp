/*
 * Checks a vector that keeps its first elements in place and moves to the heap when they no longer
 * fit, and a map that keeps sorted keys and their values in two such vectors. Positions returned
 * by the map are indexes into both, and -1 stands for no position. The larger map tests compare
 * every answer with the standard library's ordered containers.
 */
#include "base/QuickVector.h"
#include "base/QuickVectorMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace
{
TEST(QuickVectorTest, GrowsByAnEighthPlusTheInlineCountAndKeepsValues)
{
  CQuickVector<int> vector;
  EXPECT_EQ(vector.capacity(), 16);
  for (int i = 0; i < 16; ++i)
    vector.push_back(i * 3);
  EXPECT_FALSE(vector.onHeap());
  vector.push_back(48);
  EXPECT_TRUE(vector.onHeap());
  EXPECT_EQ(vector.capacity(), 34); // 16 + 16 / 8 + 16
  for (int i = 17; i < 34; ++i)
    vector.push_back(i * 3);
  vector.push_back(0);
  // The eighth is an integer division: 34 + 4 + 16 = 54.
  EXPECT_EQ(vector.capacity(), 34 + 34 / 8 + 16);
  for (int i = 0; i < 34; ++i)
    ASSERT_EQ(vector[i], i * 3);

  CQuickVector<int, 4> small;
  for (int i = 0; i < 5; ++i)
    small.push_back(i);
  // For small counts the eighth rounds down to 0, so the inline count alone makes the vector grow:
  // 4 + 0 + 4 = 8.
  EXPECT_EQ(small.capacity(), 4 + 4 / 8 + 4);
}

TEST(QuickVectorTest, InsertRemoveKeepOrderAndResizeZeroFills)
{
  CQuickVector<int> vector;
  vector.push_back(1);
  vector.push_back(3);
  vector.insert(1, 2);
  vector.insert(0, 0);
  // Index 4 equals the size at this point, so the insert appends.
  vector.insert(4, 4);
  ASSERT_EQ(vector.size(), 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(vector[i], i);
  vector.removeAt(0);
  // removeAt takes an index, remove a value and reports whether it was found. From 0 1 2 3 4,
  // dropping index 0 and then value 3 leaves 1 2 4.
  EXPECT_TRUE(vector.remove(3));
  EXPECT_FALSE(vector.remove(7));
  ASSERT_EQ(vector.size(), 3);
  EXPECT_EQ(vector[0], 1);
  EXPECT_EQ(vector[1], 2);
  EXPECT_EQ(vector[2], 4);

  // Fills the slots with -1 so that a resize that skipped the zeroing would show.
  for (int& value : vector)
    value = -1;
  vector.clear();
  vector.resize(40, true);
  EXPECT_TRUE(vector.onHeap());
  for (int value : vector)
    ASSERT_EQ(value, 0);

  CQuickVector<int> copy(vector);
  // Writing to the copy must not reach the source, so the two may not share a heap block.
  copy[0] = 5;
  EXPECT_EQ(vector[0], 0);
  EXPECT_EQ(copy.size(), 40);
  vector.freeStorage();
  EXPECT_EQ(vector.size(), 0);
  EXPECT_EQ(vector.capacity(), 16);
  EXPECT_FALSE(vector.onHeap());
}

TEST(QuickVectorTest, PushingOwnElementDuringGrowthCopiesItFirst)
{
  CQuickVector<std::int64_t> vector;
  for (int i = 0; i < 16; ++i)
    vector.push_back(100 + i);
  // The argument refers to an element of the full vector, and the push has to move the elements to
  // a larger block. The value 103 must be taken before the old slot goes.
  vector.push_back(vector[3]);
  EXPECT_EQ(vector[16], 103);
}

// Its address is a template argument of CCounterMap, so it needs static storage.
std::uint8_t g_uDefaultStateCnt = 255;

using CIntMap = CQuickVectorMap<int, int, 3, 16, nullptr>;
using CCounterMap = CQuickVectorMap<unsigned short, std::uint8_t, 3, 16, &g_uDefaultStateCnt>;

TEST(QuickVectorMapTest, FindUsesFirstAndLastKeyBeforeSearching)
{
  CIntMap map;
  EXPECT_EQ(map.find(5), -1);
  map.insert(5, 50);
  map.insert(9, 90);
  EXPECT_EQ(map.find(5), 0);
  EXPECT_EQ(map.find(9), 1);
  // 7 lies between the end keys and needs the search; 4 and 10 lie outside them.
  EXPECT_EQ(map.find(7), -1);
  EXPECT_EQ(map.find(4), -1);
  EXPECT_EQ(map.find(10), -1);
}

TEST(QuickVectorMapTest, EraseShiftsLaterKeysAndMovesTheEnds)
{
  CIntMap map;
  for (int key : {1, 3, 5, 7})
    map.insert(key, key * 10);
  EXPECT_TRUE(map.erase(1));
  EXPECT_TRUE(map.erase(7));
  EXPECT_FALSE(map.erase(4));
  ASSERT_EQ(map.size(), 2);
  EXPECT_EQ(map.firstKey(), 3);
  EXPECT_EQ(map.lastKey(), 5);
  EXPECT_EQ(map.valueAt(map.find(5)), 50);
  EXPECT_EQ(map.find(1), -1);
  // Only 3 and 5 are left, so 9 goes behind them at index 2.
  EXPECT_EQ(map.insert(9, 90), 2);
  EXPECT_EQ(map.lastKey(), 9);
  EXPECT_TRUE(map.erase(3));
  EXPECT_TRUE(map.erase(5));
  EXPECT_TRUE(map.erase(9));
  EXPECT_TRUE(map.empty());
  // An emptied map must not compare the new key with the ends it had before, here 9.
  EXPECT_EQ(map.insert(2, 20), 0);
  EXPECT_EQ(map.find(2), 0);
}

TEST(QuickVectorMapTest, InsertsInOrderAndRefusesDuplicates)
{
  CIntMap map;
  EXPECT_EQ(map.insert(3, 30), 0);
  EXPECT_EQ(map.insert(1, 10), 0);
  EXPECT_EQ(map.insert(2, 20), 1);
  ASSERT_EQ(map.size(), 3);
  EXPECT_EQ(map.keyAt(0), 1);
  EXPECT_EQ(map.keyAt(1), 2);
  EXPECT_EQ(map.keyAt(2), 3);
  EXPECT_EQ(map.firstKey(), 1);
  EXPECT_EQ(map.lastKey(), 3);
  EXPECT_EQ(map.valueAt(map.find(2)), 20);

  for (int key : {1, 2, 3})
  {
    // A key already present gives -1 and keeps its old value, whether it is the first, a middle or
    // the last one.
    EXPECT_EQ(map.insert(key, -1), -1);
    EXPECT_EQ(map.valueAt(map.find(key)), key * 10);
  }
  EXPECT_EQ(map.size(), 3);
}

TEST(QuickVectorMapTest, GrowthPastSixteenKeepsEveryValue)
{
  CIntMap map;
  for (int i = 0; i < 16; ++i)
    map.insert(i * 2, i);
  EXPECT_FALSE(map.keys().onHeap());
  // The new smallest key meets 16 full slots, so the map has to grow and shift every entry. Both
  // vectors go to 16 + 2 + 16 = 34.
  map.insert(-1, 100);
  EXPECT_TRUE(map.keys().onHeap());
  EXPECT_TRUE(map.values().onHeap());
  EXPECT_EQ(map.keys().capacity(), 34);
  EXPECT_EQ(map.values().capacity(), 34);
  EXPECT_EQ(map.valueAt(map.find(-1)), 100);
  for (int i = 0; i < 16; ++i)
    ASSERT_EQ(map.valueAt(map.find(i * 2)), i);
}

TEST(QuickVectorMapTest, FindOrInsertCopiesTheDefault)
{
  CCounterMap counters;
  EXPECT_EQ(counters.findOrInsert(7), 255);
  // The result is a reference into the map, so this assignment changes the stored counter.
  counters.findOrInsert(7) = 3;
  EXPECT_EQ(counters.findOrInsert(7), 3);
  EXPECT_EQ(counters.size(), 1);

  CIntMap plain;
  // With a null default pointer a new value starts at 0.
  EXPECT_EQ(plain.findOrInsert(4), 0);
}

TEST(QuickVectorMapTest, AgreesWithAnOrderedMapOnRandomKeys)
{
  std::mt19937 random(7);
  CIntMap map;
  std::map<int, int> reference;
  for (int i = 0; i < 400; ++i)
  {
    // Keys run from -100 to 99. 400 draws from 200 possible keys must repeat some, so the refusal
    // of duplicates is tested too.
    int key = int(random() % 200) - 100;
    bool fresh = reference.emplace(key, i).second;
    int position = map.insert(key, i);
    ASSERT_EQ(position >= 0, fresh) << key;
    if (fresh)
    {
      // The position returned by insert is the key's rank among the keys so far.
      ASSERT_EQ(position, int(std::distance(reference.begin(), reference.find(key))));
    }
  }
  ASSERT_EQ(map.size(), int(reference.size()));
  int index = 0;
  for (const auto& [key, value] : reference)
  {
    ASSERT_EQ(map.keyAt(index), key);
    ASSERT_EQ(map.find(key), index);
    ASSERT_EQ(map.valueAt(index), value);
    ++index;
  }
  for (int key = -101; key <= 101; ++key)
    ASSERT_EQ(map.find(key) >= 0, reference.count(key) == 1) << key;
}

// Every size up to past the in-place room, every probe below, on and between the keys.
TEST(QuickVectorMapTest, LowerBoundIsTheFirstKeyNotBelowAtEverySize)
{
  for (int count = 0; count <= 40; ++count)
  {
    CIntMap map;
    std::vector<int> keys;
    for (int i = 0; i < count; ++i)
    {
      map.insert(2 * i, i);
      keys.push_back(2 * i);
    }
    for (int key = -1; key <= 2 * count + 1; ++key)
    {
      // With the keys 0, 2, 4 a probe of 3 gives index 2, and a probe of 7 gives 3, the size.
      const auto expected = std::lower_bound(keys.begin(), keys.end(), key) - keys.begin();
      ASSERT_EQ(map.lowerBound(key), int(expected)) << count << " keys, probe " << key;
      ASSERT_EQ(map.find(key), key >= 0 && key % 2 == 0 && key < 2 * count ? key / 2 : -1) << count << ", " << key;
    }
  }
}
} // namespace
