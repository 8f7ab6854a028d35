/*
 * Checks what a new view-effects object answers before anything is added to it, and the static
 * hash of node ids against fixed values.
 */
#include "objects/ViewEffects.h"

#include <gtest/gtest.h>

namespace
{
TEST(ViewEffectsTest, FreshObjectAnswersNoNodeAndHoldsItsDefaults)
{
  CViewEffects effects(nullptr);
  for (int id : {0, 1, -1, 12345, 0x7FFFFFFF})
    EXPECT_EQ(effects.findNodeMatrix(id), nullptr) << id;
  EXPECT_EQ(effects.getViewEffectLevel(), 0.0f);
  EXPECT_EQ(effects.getViewChangeCounter(), 0);
  EXPECT_EQ(effects.getViewChangeClock(), 0.0);
  EXPECT_FLOAT_EQ(effects.getViewChangeStep(), 0.02f);
}

// The ids include −1 and one with four different bytes, so a wrong sign extension or byte order
// would change the result.
TEST(ViewEffectsTest, NodeIdHashIsLowHalfOfFnv1aOverFourBytes)
{
  struct SCase
  {
    std::int32_t m_iId;
    std::uint32_t m_uHash;
  };
  // Low 32 bits of the 64-bit FNV-1a hash of the little-endian id bytes.
  const SCase cases[] = {{0, 0x9DCE13F5u}, {1, 0x47985764u}, {-1, 0x3E2A3951u}, {0x01020304, 0x3644EDB5u}};
  for (const SCase& c : cases)
    EXPECT_EQ(CViewEffects::hashNodeId(c.m_iId), c.m_uHash) << c.m_iId;
}
} // namespace
