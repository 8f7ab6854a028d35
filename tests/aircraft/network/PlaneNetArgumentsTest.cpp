// A network image's intake of what its owner replicated: damage and access doors, engines through
// their filters, latched and canopy arguments, wheels, trailing smoke, hiding, and the sound
// variables every aircraft declares.
#include "tests/aircraft/network/PlaneNetWorld.h"

#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Carriage.h"
#include "interfaces/flightmodel/Constants.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PlaneTest
{
namespace
{
using CArgs = CPhysicsBody::CCommandMap;

class PlaneNetArgumentsTest : public PlaneNetWorldTest
{
protected:
  // An image with its flight model, its guns and position data flowing.
  CPlane* activeImage(const std::string& lines = "")
  {
    CPlane* made = image(fighter(std::string(GUNS_0_3) + lines));
    if (!made)
      return nullptr;
    // Guns and step come first, since an image has no flight model before its first step. The
    // reports of this set-up are then dropped, so a test sees only its own.
    armGuns(*made, 1);
    made->setNetworkActive(true);
    takeReports();
    return made;
  }

  static void put(CArgs& arguments, std::int32_t id, float value, std::uint16_t flags = 0)
  {
    // Makes the entry when it is missing and overwrites it when it is there, so a test can also
    // change an argument that an intake has already written.
    SAnimationVal& arg = arguments.findOrInsert(id);
    arg.m_iId = id;
    arg.setValue(value);
    arg.m_uFlags = flags;
  }
  static const SAnimationVal* find(const CArgs& arguments, std::int32_t id)
  {
    // A negative index means the argument is not in the map. Tests rely on the null that follows
    // to tell "never written" from "written as 0".
    const int at = arguments.find(id);
    return at >= 0 ? &arguments.valueAt(at) : nullptr;
  }
  static const Collision::CConvex* instanceNode(const CPlane& plane, const std::string& name)
  {
    const Collision::CAnimatedObject* shape = plane.getActiveCollisionBounds();
    // Without a shape the loop does not run and the answer is null, the same as for an unknown
    // name.
    for (int i = 0; shape && i < shape->getInstanceCount(); ++i)
      if (shape->getInstance(i)->getNode()->getName() == name)
        return shape->getInstance(i)->getNode();
    return nullptr;
  }
  static std::uint32_t bits(std::initializer_list<int> indices)
  {
    // The result has one bit for each index: bits({9, 10}) is 512 + 1024 = 1536.
    std::uint32_t word = 0;
    for (int index : indices)
      word |= 1u << index;
    return word;
  }
};

TEST_F(PlaneNetArgumentsTest, FullValuesOfAccessDoorArgumentsDamageTheDoorAndTheRestGoToTheFlightModel)
{
  struct SCase
  {
    std::int32_t m_iId;
    float m_fValue;
    bool m_bDoor;
  };
  // The cases sit on the edges of the rule. The value has to be practically full: 0.999 counts and
  // 0.99 does not. The argument also has to be a door's: 13203 is and 13205 is not, and 22995 is
  // while its neighbour 22996 is not.
  for (const SCase& c : {SCase{13203, 1.0f, true}, SCase{13205, 1.0f, false}, SCase{22015, 0.5f, false},
                         SCase{22015, 1.0f, true}, SCase{13294, 0.999f, true}, SCase{13200, 0.99f, false},
                         SCase{22995, 1.0f, true}, SCase{22996, 1.0f, false}})
  {
    SCOPED_TRACE(c.m_iId);
    CPlane* made = activeImage();
    ASSERT_NE(made, nullptr);
    CArgs arguments;
    put(arguments, c.m_iId, c.m_fValue);
    made->receiveNetArguments(arguments);
    EXPECT_EQ(made->getFragmentState().m_Overrides.count(c.m_iId), c.m_bDoor ? 1u : 0u);
    // The door check brought the flight model to the body's pose once.
    EXPECT_EQ(made->setNetAeroplanePositionAndOrientation(), c.m_bDoor ? TVK::RESULT_NOTHING_TO_DO : TVK::RESULT_OK);
  }
}

// One map of every kind: the damage arguments still reach the flight model beside full doors and
// hatches, and what is neither changes nothing.
TEST_F(PlaneNetArgumentsTest, AMixedMapDamagesItsItemAndItsDoorsTogether)
{
  CPlane* made = activeImage();
  ASSERT_NE(made, nullptr);
  TVK::CAeroplane& aeroplane = *made->getAeroplane();
  const bool* exists = aeroplane.getExistsItems();
  int item = 0;
  // The bound is tested before the array is read. It is the smaller of two limits, because an
  // aircraft may have more items than there are damage arguments.
  while (item < std::min(aeroplane.getNumItems(), TVK::CAirframe::DAMAGE_ARGUMENT_ITEMS) && !exists[item])
    ++item;
  ASSERT_LT(item, std::min(aeroplane.getNumItems(), TVK::CAirframe::DAMAGE_ARGUMENT_ITEMS));
  CArgs arguments;
  // 13203 and 22015 are doors at full value; 10200 and 45000 belong to nothing and must leave no
  // override.
  for (std::int32_t id : {10200, 13203, 22015, 45000})
    put(arguments, id, 1.0f);
  // Each item has its arguments ten apart, so the item found above is addressed by 10 times its
  // index. A wear of 0.5 must leave it a life of 0.5.
  put(arguments, TVK::CAirframe::ITEM_WEAR_ARGUMENT + 10 * item, 0.5f);
  made->receiveNetArguments(arguments);
  EXPECT_NEAR(aeroplane.getPointersToItems()[item]->getLife(), 0.5, 1e-6);
  const auto& overrides = made->getFragmentState().m_Overrides;
  EXPECT_EQ(overrides.count(13203), 1u);
  EXPECT_EQ(overrides.count(22015), 1u);
  EXPECT_EQ(overrides.count(10200) + overrides.count(45000), 0u);
}

TEST_F(PlaneNetArgumentsTest, ARunningEngineShowsAtLeast300RpmAndItsValuesPassTwoFilters)
{
  struct SCase
  {
    const char* m_sName;
    bool m_bRunning;
    float m_fRpm;
    double m_dShown;
  };
  // The floor of 300 holds only for a running engine, so 120 stays 120 when it is stopped. A value
  // that is not finite is taken as 0: for a running engine the floor then lifts it to 300, and for
  // a stopped one it stays 0.
  for (const SCase& c : {SCase{"running at 120", true, 120.0f, 300.0}, SCase{"stopped at 120", false, 120.0f, 120.0},
                         SCase{"running at 2400", true, 2400.0f, 2400.0},
                         SCase{"not a number", true, std::numeric_limits<float>::quiet_NaN(), 300.0},
                         SCase{"infinite, stopped", false, std::numeric_limits<float>::infinity(), 0.0}})
  {
    SCOPED_TRACE(c.m_sName);
    // A new image for each case, because the filters pass only their first value unchanged; on a
    // used image the value would still be on its way from the last case.
    CPlane* made = activeImage();
    ASSERT_NE(made, nullptr);
    // Bit 6 of the engines command is the running bit of the first engine.
    made->setCommandI(NET_CMD_ENGINES, c.m_bRunning ? bits({6}) : 0u, 2);
    made->setCommand(NET_CMD_RPM, c.m_fRpm, 2);
    CArgs arguments;
    made->receiveNetArguments(arguments);
    EXPECT_EQ(made->getNetImage().m_Engines[0].m_bRunning, c.m_bRunning);
    EXPECT_EQ(made->getNetImage().m_Engines[0].m_dRPM, c.m_dShown);
  }
}

// The image's own airscrew turns at the received engine speed, so that here it strikes the parts
// of other aircraft that touch it from 360 rpm on (the fighter's gear 0.479: from 752 engine rpm).
TEST_F(PlaneNetArgumentsTest, TheImagesAirscrewTurnsAtTheReceivedSpeedAndStrikesWithIt)
{
  CPlane* made = activeImage();
  CPlane* struck = make("fighter_a.txt");
  ASSERT_TRUE(made && struck && struck->initTVK());
  TVK::CAirscrew* airscrew = made->getPointerToAirscrew(1);
  ASSERT_NE(airscrew, nullptr);
  const Collision::CConvex* aileron = instanceNode(*struck, "Ailer_R_0");
  // Before any speed was received the airscrew does not strike, which is the base line for the two
  // speeds below.
  EXPECT_EQ(struck->collisionByAirscrew(aileron, airscrew), TVK::RESULT_NOTHING_TO_DO);
  made->setCommandI(NET_CMD_ENGINES, bits({6}), 2);
  // The gear puts the two speeds on either side of the limit: 600 * 0.479 is about 287 and does
  // not strike, 1200 * 0.479 is about 575 and does.
  for (const auto& [rpm, result] : {std::pair{600.0f, TVK::RESULT_NOTHING_TO_DO}, {1200.0f, TVK::RESULT_OK}})
  {
    SCOPED_TRACE(rpm);
    made->setCommand(NET_CMD_RPM, rpm, 2);
    CArgs arguments;
    // The speed passes two lags, so the same command is taken in 100 times, two seconds of steps,
    // until the shown value has settled to within 1 rpm of the one sent.
    for (int i = 0; i < 100; ++i)
      made->receiveNetArguments(arguments);
    const double shown = made->getNetImage().m_Engines[0].m_dRPM;
    ASSERT_NEAR(shown, rpm, 1.0);
    // The airscrew is driven by the filtered speed that the image shows and not by the raw
    // command, and the airscrew's rotation factor is part of the product.
    EXPECT_DOUBLE_EQ(airscrew->getRPM(), airscrew->getRotation() * shown * airscrew->getGearRatio());
    EXPECT_EQ(struck->collisionByAirscrew(aileron, airscrew), result);
  }
  // The owner's airscrew broken: the image's stands still whatever speed the engine sends.
  airscrew->damageProp();
  CArgs arguments;
  made->receiveNetArguments(arguments);
  EXPECT_EQ(airscrew->getRPM(), 0.0);
}

// The image draws its airscrew at the phase the received speed turns it to, blurred by the
// propeller's bands (the fighter's: sharp below 150 rpm, half from 300 to 450, full above 600); a
// server has no VR.
TEST_F(PlaneNetArgumentsTest, TheImagesPropellerPhaseAndBlurFollowTheReceivedSpeed)
{
  struct SCase
  {
    bool m_bRunning;
    float m_fRpm;
    float m_fBlur;
  };
  // One speed from each band. The sharp one gives 0.001 and not 0, and the values are compared
  // exactly.
  for (const SCase& c : {SCase{false, 100.0f, 0.001f}, SCase{true, 375.0f, 0.5f}, SCase{true, 2400.0f, 1.0f}})
  {
    SCOPED_TRACE(c.m_fRpm);
    CPlane* made = activeImage();
    ASSERT_NE(made, nullptr);
    made->setCommandI(NET_CMD_ENGINES, c.m_bRunning ? bits({6}) : 0u, 2);
    made->setCommand(NET_CMD_RPM, c.m_fRpm, 2);
    double phase = 0.0;
    for (int i = 0; i < 3; ++i)
    {
      // The map is new in each pass, so the arguments found below were written by this intake.
      CArgs arguments;
      made->receiveNetArguments(arguments);
      const double rate = made->getNetImage().m_Engines[0].m_dBlurRate;
      // The expected phase is summed up here in the same way: revolutions per minute to radians
      // per second, times the step of 0.02 s, wrapped at a full turn. A rate of 2400 turns 0.8 of
      // a circle in a step, so the phases would be 0.8, 0.6 and 0.4 of a turn.
      phase = std::fmod(phase + rate / TVK::g_RotationSpeedToRPM * 0.02, TVK::g_Pi2);
      const SAnimationVal* drawn = find(arguments, 14130);
      const SAnimationVal* blur = find(arguments, 14134);
      ASSERT_TRUE(drawn && blur);
      // The argument is a share of a turn, from 0 up to 1, and not an angle.
      EXPECT_NEAR(drawn->getValue(), phase / TVK::g_Pi2, 1e-6) << i;
      EXPECT_EQ(blur->getValue(), c.m_fBlur) << i;
      EXPECT_EQ(drawn->m_uFlags, 0);
    }
  }
}

TEST_F(PlaneNetArgumentsTest, ASmoothedValuePassesFirstThenFollowsThroughTwoLags)
{
  CPlane* made = activeImage();
  ASSERT_NE(made, nullptr);
  double value = 1000.0;
  // The first value sets up both lags, so an image starts at the speed it receives instead of
  // climbing to it from 0.
  EXPECT_EQ(made->smoothNetEngineParameter(1, 0, value), TVK::RESULT_OK);
  EXPECT_EQ(value, 1000.0);
  // A step to 2000 for 0.2 s: the first lag alone would be 63 % there, the pair about 26 %.
  for (int i = 0; i < 10; ++i)
  {
    // The parameter is both input and output, so the target has to be put in again before each
    // call; otherwise the filter would be fed its own result.
    value = 2000.0;
    made->smoothNetEngineParameter(1, 0, value);
  }
  // Two equal lags after one time constant have covered 1 - 2/e, about 0.264 of the step, so the
  // value is near 1264. A single lag would stand at about 1632, which the next check excludes.
  EXPECT_NEAR((value - 1000.0) / 1000.0, 1.0 - 2.0 / std::exp(1.0), 0.02);
  EXPECT_LT(value, 1000.0 + 632.0);

  struct SCase
  {
    int m_iEngine;
    int m_iIndex;
    const char* m_sText;
  };
  // Engines are counted from 1 and parameters from 0, and this fighter has one engine, so 0 and 5
  // fall off either end of the engine range and 5 is just past the last parameter.
  for (const SCase& c : {SCase{0, 0, "numEngine is out of range: [1...1]! numEngine = 0"},
                         SCase{5, 0, "numEngine is out of range: [1...1]! numEngine = 5"},
                         SCase{1, 5, "idx is out of range: [0...4]!\nnumEngine = 1, idx = 5"}})
  {
    double kept = 7.0;
    // A refused call gives the number 21, the same as its report's level, and leaves the caller's
    // value alone.
    EXPECT_EQ(made->smoothNetEngineParameter(c.m_iEngine, c.m_iIndex, kept), 21);
    EXPECT_EQ(kept, 7.0);
    const auto reports = takeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (std::pair<int, std::string>{21, c.m_sText}));
  }
}

TEST_F(PlaneNetArgumentsTest, LatchedArgumentsAreWrittenOnTheirFirstValueAndThenOnlyOnAChange)
{
  CPlane* made = activeImage();
  ASSERT_NE(made, nullptr);
  // A byte is shown as its share of 255: the lowest byte of the nose command, 0xFF, becomes 1.
  made->setCommandI(NET_CMD_NOSE, 0x000000FFu, 2);
  made->setCommandI(NET_CMD_RANGES, 0x00FF0000u, 2);
  CArgs arguments;
  made->receiveNetArguments(arguments);
  const SAnimationVal* nose = find(arguments, 13300);
  ASSERT_NE(nose, nullptr);
  EXPECT_EQ(nose->getValue(), 1.0f);
  EXPECT_EQ(nose->m_uFlags, 0x200);
  // Group 1, element 0 of 2040 is byte 2.
  ASSERT_NE(find(arguments, 12610), nullptr);
  EXPECT_EQ(find(arguments, 12610)->getValue(), 1.0f);
  // A byte of 0 is written too when it is the first value, so the argument exists.
  EXPECT_EQ(find(arguments, 12600)->getValue(), 0.0f);
  // Unchanged: the argument is left as it stands.
  put(arguments, 13300, 0.25f, 0);
  made->receiveNetArguments(arguments);
  EXPECT_EQ(find(arguments, 13300)->getValue(), 0.25f);
  made->setCommandI(NET_CMD_NOSE, 0x000000FEu, 2);
  made->receiveNetArguments(arguments);
  // One count less is already a change: 254 / 255 is about 0.996. This time the flags are 1, where
  // the first value had 0x200.
  EXPECT_EQ(find(arguments, 13300)->getValue(), 254.0f / 255.0f);
  EXPECT_EQ(find(arguments, 13300)->m_uFlags, 1);
}

TEST_F(PlaneNetArgumentsTest, TheCanopyFollowsItsBitsAndClosedWins)
{
  struct SCase
  {
    const char* m_sName;
    std::uint32_t m_State;
    bool m_bWritten;
    float m_fValue;
  };
  // Bit 9 opens and bit 10 closes. With neither, the arguments are not written at all, which
  // differs from being closed, where they are written as 0.
  for (const SCase& c : {SCase{"no bit", 0u, false, 0.0f}, SCase{"open", bits({9}), true, 1.0f},
                         SCase{"closed", bits({10}), true, 0.0f}, SCase{"both", bits({9, 10}), true, 0.0f}})
  {
    SCOPED_TRACE(c.m_sName);
    CPlane* made = activeImage();
    ASSERT_NE(made, nullptr);
    made->setCommandI(NET_CMD_STATE, c.m_State, 2);
    CArgs arguments;
    made->receiveNetArguments(arguments);
    // The canopy covers a row of arguments ten apart; these are 22001, 22571 and 22991, the two
    // ends and one between.
    for (int k : {0, 57, 99})
    {
      const SAnimationVal* canopy = find(arguments, 22001 + 10 * k);
      ASSERT_EQ(canopy != nullptr, c.m_bWritten);
      if (canopy)
      {
        EXPECT_EQ(canopy->getValue(), c.m_fValue);
        EXPECT_EQ(canopy->m_uFlags, 0x200);
      }
    }
  }
}

// The canopy bits write the parts' caches; the next animation step takes the parts from the flight
// model again, the zeros of arguments it never wrote included.
TEST_F(PlaneNetArgumentsTest, TheAnimationStepAfterTheCanopyBitsTakesThePartsFromTheFlightModel)
{
  CPlane* made = activeImage();
  ASSERT_NE(made, nullptr);
  CQuickVector<SAnimationVal> list;
  CArgs arguments;
  made->receiveNetArguments(arguments);
  // Three animation steps come first, so that the part caches are already in use when the canopy
  // bits write into them.
  for (int step = 0; step < 3; ++step)
  {
    list.clear();
    made->getAnimationState(list);
  }
  made->setCommandI(NET_CMD_STATE, bits({9}), 2);
  made->receiveNetArguments(arguments);
  // Points into the aircraft's own cache, so the checks after the next step see the new values
  // without fetching it again.
  const double* parts = made->getFragmentState().m_ArgCaches + SAeroplaneFragment::PARTS_CACHE;
  for (int k : {0, 57, 99})
    ASSERT_EQ(parts[k], 1.0) << k;
  list.clear();
  made->getAnimationState(list);
  // The flight model's arguments win over what the canopy bits wrote: each 1 asserted above has to
  // give way to the model's own value, even where that is 0.
  for (int k : {0, 57, 99})
    EXPECT_EQ(parts[k], double(made->getAeroplane()->getDrawArgument(22001 + 10 * k))) << k;
  EXPECT_EQ(parts[99], 0.0);
}

TEST_F(PlaneNetArgumentsTest, TrailingSmokeIsTwoTenthsWhenPresentWithoutAValue)
{
  struct SCase
  {
    const char* m_sName;
    bool m_bPresent;
    float m_fValue;
    double m_dShown;
  };
  // The presence bit decides first: without it a value of 0.6 shows nothing. With it, 0 and a
  // value that is not a number both give 0.2, so smoke that is present is always visible.
  for (const SCase& c : {SCase{"present, 0", true, 0.0f, 0.2}, SCase{"present, 0.6", true, 0.6f, double(0.6f)},
                         SCase{"absent, 0.6", false, 0.6f, 0.0},
                         SCase{"present, not a number", true, std::numeric_limits<float>::quiet_NaN(), 0.2}})
  {
    SCOPED_TRACE(c.m_sName);
    CPlane* made = activeImage();
    ASSERT_NE(made, nullptr);
    // Presence and strength travel in two commands: bit 8 of the state word and the trail value.
    made->setCommandI(NET_CMD_STATE, c.m_bPresent ? bits({8}) : 0u, 2);
    made->setCommand(NET_CMD_TRAIL, c.m_fValue, 2);
    CArgs arguments;
    made->receiveNetArguments(arguments);
    EXPECT_EQ(made->getNetImage().m_dTrailingSmoke, c.m_dShown);
  }
}

TEST_F(PlaneNetArgumentsTest, ASetFlagRaisesAnExistingArgumentToItsFloorAndAClearOneHoldsItAtZero)
{
  struct SCase
  {
    const char* m_sName;
    bool m_bExists;
    float m_fValue;
    bool m_bOn;
    bool m_bAfter;
    float m_fAfter;
    std::uint16_t m_uFlags;
  };
  // Setting and clearing are not mirror images. A set flag does not make a missing argument, but a
  // clear one does, as 0 with flags 0x200. Below the floor of 0.05 the value is raised and its
  // flags become 0; a value of 0.5 is already higher and keeps both its value and its flags.
  for (const SCase& c : {SCase{"missing, set", false, 0.0f, true, false, 0.0f, 0},
                         SCase{"missing, clear", false, 0.0f, false, true, 0.0f, 0x200},
                         SCase{"below the floor, set", true, 0.01f, true, true, 0.05f, 0},
                         SCase{"above the floor, set", true, 0.5f, true, true, 0.5f, 1},
                         SCase{"above the floor, clear", true, 0.5f, false, true, 0.0f, 0x200}})
  {
    SCOPED_TRACE(c.m_sName);
    CArgs arguments;
    // The argument starts with flags 1, so that a case can tell flags left alone from flags
    // written.
    if (c.m_bExists)
      put(arguments, 50400, c.m_fValue, 1);
    CPlane::applyNetArgumentFlag(arguments, 50400, c.m_bOn, 0.05f);
    const SAnimationVal* arg = find(arguments, 50400);
    ASSERT_EQ(arg != nullptr, c.m_bAfter);
    if (arg)
    {
      EXPECT_EQ(arg->getValue(), c.m_fAfter);
      EXPECT_EQ(arg->m_uFlags, c.m_uFlags);
    }
  }
}

TEST_F(PlaneNetArgumentsTest, ASilentImageIsHiddenUntilDataFlowsAndShowsArgumentTenMeanwhile)
{
  CPlane* made = activeImage();
  ASSERT_NE(made, nullptr);
  CArgs arguments;
  made->receiveNetArguments(arguments);
  // The map is kept through all three phases, so each change of the activity argument is written
  // over the value of the phase before.
  EXPECT_FALSE(made->getNetImage().m_bHidden);
  EXPECT_EQ(find(arguments, NET_ARG_ACTIVE)->getValue(), 1.0f);
  made->setNetworkActive(false);
  made->receiveNetArguments(arguments);
  EXPECT_TRUE(made->getNetImage().m_bHidden);
  EXPECT_EQ(find(arguments, NET_ARG_ACTIVE)->getValue(), 0.0f);
  EXPECT_EQ(find(arguments, NET_ARG_ACTIVE)->m_uFlags, 0x200);
  // A hidden image still has to carry these arguments; hiding does not take them out of the map.
  for (std::int32_t id : {50010, 50011, 60220, 60270, 63300, 63313, 57000, 50300, 14136})
    EXPECT_NE(find(arguments, id), nullptr) << id;
  made->setNetworkActive(true);
  made->receiveNetArguments(arguments);
  EXPECT_FALSE(made->getNetImage().m_bHidden);
  EXPECT_EQ(find(arguments, NET_ARG_ACTIVE)->getValue(), 1.0f);
}

TEST_F(PlaneNetArgumentsTest, TheImageShowsItsCarriagesAndMuzzleFlashesAndHidesTheFlashes)
{
  CPlane* made = image(fighter("[WeaponMode 0]\nGuns = 0\n[Gun 0]\nGunType = \"LuaScripts/WorldObjects/Guns/MG_13mm.txt\"\n"
                               "AttachToPart = \"WingL_Mid_0\"\nGunPositionArgIdx = 320\nFlashAnimationArgIdx = 322\n"
                               "[end]\n[end]\n"));
  ASSERT_NE(made, nullptr);
  armGuns(*made, 1);
  made->setNetworkActive(true);
  // The carriage exists only after the guns were armed, and its position is what argument 320 has
  // to show.
  ASSERT_TRUE(made->getGun(0).m_pCarriage);
  CArgs arguments;
  made->receiveNetArguments(arguments);
  ASSERT_NE(find(arguments, 320), nullptr);
  EXPECT_FLOAT_EQ(find(arguments, 320)->getValue(), float(made->getGun(0).m_pCarriage->getGunPositionArg()));
  EXPECT_EQ(find(arguments, 320)->m_uFlags, 0);
  ASSERT_NE(find(arguments, 322), nullptr);
  EXPECT_EQ(find(arguments, 322)->getValue(), float(made->getGun(0).m_dFlashValue));
  EXPECT_EQ(find(arguments, 322)->m_uFlags, 0);
  made->setNetworkActive(false);
  // The flash is set to 0.5 by hand, so that the 0 found afterwards must have been written by the
  // hidden image and is not merely left from before.
  put(arguments, 322, 0.5f);
  made->receiveNetArguments(arguments);
  ASSERT_TRUE(made->getNetImage().m_bHidden);
  EXPECT_EQ(find(arguments, 322)->getValue(), 0.0f);
  EXPECT_EQ(find(arguments, 322)->m_uFlags, 0x200);
}

TEST_F(PlaneNetArgumentsTest, AnImageWithoutContentTypeIsReportedAndNeverHidden)
{
  CPlane* made = image(fighter(GUNS_0_3));
  ASSERT_NE(made, nullptr);
  takeReports();
  // No step yet: no flight model, so no content type.
  CArgs arguments;
  // The intake goes on without a flight model: it makes one report, does not hide the image and
  // leaves the activity argument unwritten.
  made->receiveNetArguments(arguments);
  EXPECT_FALSE(made->getNetImage().m_bHidden);
  const auto reports = takeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], (std::pair<int, std::string>{9, "The content type is not initialized!"}));
  EXPECT_EQ(find(arguments, NET_ARG_ACTIVE), nullptr);
}

TEST_F(PlaneNetArgumentsTest, TwoSynchronisationsInOneStepSynchroniseOnce)
{
  CPlane* made = activeImage();
  ASSERT_NE(made, nullptr);
  // Moved before the intake, so that the comparison below needs the flight model to have really
  // taken over the body's new position.
  made->setPosition(120.0, 800.0, -40.0);
  CArgs arguments;
  // An intake opens a new step, which allows one synchronisation. It has no doors in its map, so
  // it does not use that one up itself.
  made->receiveNetArguments(arguments);
  EXPECT_EQ(made->setNetAeroplanePositionAndOrientation(), TVK::RESULT_OK);
  EXPECT_EQ(made->setNetAeroplanePositionAndOrientation(), TVK::RESULT_NOTHING_TO_DO);
  const TVK::CVector3D& position = made->getAeroplane()->getDynamicBody().getPosition();
  const Vec3d world = made->getWorldPosition();
  EXPECT_NEAR(position.x, world.x, 1e-9);
  EXPECT_NEAR(position.y, world.y, 1e-9);
  EXPECT_NEAR(position.z, world.z, 1e-9);
  // The next intake starts a new step.
  made->receiveNetArguments(arguments);
  EXPECT_EQ(made->setNetAeroplanePositionAndOrientation(), TVK::RESULT_OK);
}

TEST_F(PlaneNetArgumentsTest, TheSoundVariablesGetTheirValuesAndTheirFlagsOnlyWhenNew)
{
  CPlane* made = image(fighter(std::string("soundscript = \"Sounds/plane.txt\"\n")));
  ASSERT_NE(made, nullptr);
  int count = 0;
  for (int i = 0; i < made->getCommands().size(); ++i)
  {
    const std::int32_t id = made->getCommands().keyAt(i);
    // Counts the commands within the range from the first to the last sound variable. The range
    // has gaps: it spans 349 numbers, and 228 of them are declared.
    count += id >= 5022 && id <= 5370 ? 1 : 0;
  }
  EXPECT_EQ(count, 228);
  struct SCase
  {
    std::int32_t m_iId;
    float m_fValue;
    std::uint16_t m_uFlags;
  };
  // Most of these start at 0, but 5063 starts at 1 and 5249 at 3, so a plain clearing of the range
  // would not do. The flags differ from one variable to the next.
  const SCase cases[] = {{5022, 0.0f, 0x100}, {5211, 0.0f, 0x100}, {5025, 0.0f, 0}, {5143, 0.0f, 0x102},
                         {5146, 0.0f, 4},     {5353, 0.0f, 8},     {5063, 1.0f, 0}, {5249, 3.0f, 0}};
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_iId);
    const int at = made->getCommands().find(c.m_iId);
    ASSERT_GE(at, 0);
    EXPECT_EQ(made->getCommands().valueAt(at).getValue(), c.m_fValue);
    EXPECT_EQ(made->getCommands().valueAt(at).m_uFlags, c.m_uFlags);
  }
  // A repeat resets values and keeps flags.
  made->setCommandI(5249, 0x12345u, 0xFFFF);
  made->getCommands().valueAt(made->getCommands().find(5022)).m_uFlags = 0x40;
  made->resetNetArguments();
  EXPECT_EQ(made->getCommands().valueAt(made->getCommands().find(5249)).getValue(), 3.0f);
  EXPECT_EQ(made->getCommands().valueAt(made->getCommands().find(5022)).m_uFlags, 0x40);
}

TEST_F(PlaneNetArgumentsTest, AWorldWarOneAircraftWritesBothBytesOfAGroupIntoOneArgument)
{
  CPlane* made = image("class_name = CPlane\nplane_class = \"biplane_a\"\n" + std::string(GUNS_0_3));
  ASSERT_NE(made, nullptr);
  armGuns(*made, 1);
  made->setNetworkActive(true);
  ASSERT_EQ(made->getContentType(), 2);
  // Group 0: bytes 0x40 and 0x80; group 1: 0xFF and 0.
  made->setCommandI(NET_CMD_RANGES + 2, 0x00FF8040u, 2);
  CArgs arguments;
  made->receiveNetArguments(arguments);
  ASSERT_NE(find(arguments, 12810), nullptr);
  // The second byte of a group decides: group 0 shows 0x80, which is 128 / 255, and group 1 shows
  // 0 although its first byte is 0xFF. It is therefore the last one written that stays, and not
  // the larger one.
  EXPECT_EQ(find(arguments, 12810)->getValue(), 128.0f / 255.0f);
  EXPECT_EQ(find(arguments, 12811)->getValue(), 0.0f);
  EXPECT_EQ(find(arguments, 12860), nullptr);
}

TEST_F(PlaneNetArgumentsTest, TheOwnersNetworkStateIsItsFlightModelsPose)
{
  CPlane* made = make("fighter_a.txt");
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->initTVK());
  made->setStartMode(0);
  made->setMissionAngles(30.0f, 5.0f, 10.0f);
  made->setPosition(100.0, 1000.0, -50.0);
  // One step of the body brings the flight model to the start mode, angles and position set above,
  // before the state is read.
  made->CPhysicsBody::update(STEP);
  SWorldState state;
  made->getWorldState(state);
  const TVK::CDynamicBody& body = made->getAeroplane()->getDynamicBody();
  const TVK::CVector3D& at = body.getPosition();
  // The position sent is the centre of mass and not the flight model's origin, so the centre is
  // first converted to the frame of the state.
  const TVK::CVector3D centre = body.calcPosition_bcsByPosition_ocs(body.getCenterOfMass_ocs());
  EXPECT_NEAR(state.m_Position.x, centre.x, 1e-6);
  EXPECT_NEAR(state.m_Position.y, centre.y, 1e-6);
  EXPECT_NEAR(state.m_Position.z, centre.z, 1e-6);
  EXPECT_NEAR(at.y, 1000.0, 5.0);
  // The flight model keeps the scalar part of the quaternion first and the network state keeps it
  // last: q[0] belongs to w, and q[1] to q[3] to x, y and z.
  const double(&q)[4] = body.getOrientation().getQuaternion();
  EXPECT_NEAR(state.m_Orientation.x, q[1], 1e-6);
  EXPECT_NEAR(state.m_Orientation.y, q[2], 1e-6);
  EXPECT_NEAR(state.m_Orientation.z, q[3], 1e-6);
  EXPECT_NEAR(state.m_Orientation.w, q[0], 1e-6);
  EXPECT_NEAR(state.m_Velocity.x, body.getSpeed_bcs().x, 1e-3);
  // The aircraft has to be moving, or the comparison of the velocities could pass with two zeros.
  EXPECT_GT(std::abs(state.m_Velocity.x) + std::abs(state.m_Velocity.z), 10.0f);
  EXPECT_EQ(state.m_fMass, float(body.getMass()));
}
} // namespace
} // namespace PlaneTest

namespace PlaneTest
{
namespace
{
// The image's wheels on the flat ground at 0 m, the aircraft level at the height: a wheel touches
// once its centre is less than its radius above the ground, pressed in by the rest up to its travel.
TEST_F(PlaneNetArgumentsTest, AWheelTouchesWithinItsRadiusOfTheGroundAndIsPressedInUpToItsTravel)
{
  CPlane* made = activeImage();
  ASSERT_NE(made, nullptr);
  ASSERT_GE(made->getWheelsCount(), 2u);
  const SPlaneWheel& first = made->getWheel(0);
  // Radius and travel must be large enough for the depths below: with a travel of 0.05 m or less,
  // the third depth would already reach the stop.
  ASSERT_GT(first.m_dRadius, 0.0);
  ASSERT_GT(first.m_dTravelLength, 0.05);
  // Clear of the ground, a hair inside the radius, 0.05 m pressed in, far below the travel.
  for (double depth : {-1.0, 0.001, 0.05, first.m_dTravelLength + 0.5})
  {
    SCOPED_TRACE(depth);
    // Sets the height so that the lowest point of the first wheel lies the given depth below the
    // ground. With a wheel centre 1.5 m below the aircraft's origin, a radius of 0.4 and a depth
    // of 0.05, the height is 1.85; the centre is then 0.35 m up, 0.05 less than the radius.
    made->setPosition(0.0, -first.m_Second[1] + first.m_dRadius - depth, 0.0);
    CArgs arguments;
    made->receiveNetArguments(arguments);
    // The contact is worked out here and not in the intake, so this has to run after
    // receiveNetArguments().
    made->preProcessNetworkData(0.02f);
    for (std::uint32_t i = 0; i < made->getWheelsCount(); ++i)
    {
      SCOPED_TRACE(i);
      const SPlaneWheel& wheel = made->getWheel(int(i));
      // The depth holds for the first wheel only. Another wheel whose lowest point is 0.02 m lower
      // is pressed in by that much more, 0.07 m at a depth of 0.05, and one that sits higher may
      // not touch at all.
      const double pressed = first.m_Second[1] - first.m_dRadius + depth - (wheel.m_Second[1] - wheel.m_dRadius);
      EXPECT_EQ(wheel.m_bContact, pressed > 0.0);
      // The fourth depth is half a metre past the first wheel's travel, so its compression has to
      // stop at the travel. Clear of the ground it is 0 and never negative.
      EXPECT_NEAR(wheel.m_dCompression, pressed > 0.0 ? std::min(pressed, wheel.m_dTravelLength) : 0.0, 1e-6);
      // At rest the wheel does not turn.
      EXPECT_EQ(wheel.m_dRollingRate, 0.0);
    }
  }
}
} // namespace
} // namespace PlaneTest
