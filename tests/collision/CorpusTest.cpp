// Replays the fuzzer's corpus of collision files: each makes an object or is refused, without a fault.
#include "fuzz/ReadCollision.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

TEST(CollisionCorpus, EveryInputMakesAnObjectOrIsRefused)
{
  std::set<std::string> made;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(COLLISION_CORPUS_DIR))
  {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    if (readCollisionBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
      made.insert(entry.path().filename().string());
    ++files;
  }
  EXPECT_GE(files, 10);
  // Sound shapes, one with a bad index beside sound faces, a cycle cut, and hostile animation keys.
  EXPECT_EQ(made, (std::set<std::string>{"bad_indices", "box", "cycle", "door", "hostile_anim"}));
}
