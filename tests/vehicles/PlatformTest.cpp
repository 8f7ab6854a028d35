// The physics platform's hatch and window under the crew's keys, the gun gas of its closed
// compartment, and the weapon modifications shown as arguments; platforms and crew are made by
// the factory and stepped one world step at a time.
#include "tests/objects/inputcontrollers/InputControllerWorld.h"
#include "vehicles/PhysPlatform.h"
#include "vehicles/WeaponModAnimator.h"

#include <string>
#include <vector>

using namespace InputControllerTest;

namespace
{
// The input buffer takes this float, while controllers and platforms are given the constant
// itself. The expected positions in these tests rest on a step of 0.02 s: a one-second stroke
// moves 0.02 per step.
constexpr float STEP = float(WORLD_STEP_LENGTH);

// Five blocks, of which three are usable: "x" is no mode number and mode 3 has no planemodarg. The
// animator test expects just 1, 2 and 5.
constexpr const char* MODES = "[weaponmode 1]\nplanemodarg = 301\n[end]\n[weaponmode 2]\nplanemodarg = 302\n[end]\n"
                              "[weaponmode 5]\nplanemodarg = 305\n[end]\n[weaponmode x]\nplanemodarg = 9\n[end]\n"
                              "[weaponmode 3]\n[end]\n";
// The position in this array becomes the number in the file name. A test passes the same text to
// platform, so changing a line here means changing it in the test as well.
constexpr const char* LINES[] = {
  "HatchTime = 0",
  "HatchTime = 2",
  "",
  "CanopyOpenByDefault = false\nFixedHatch = true\nFixedWindow = true",
  "GunGasPoisoning = 0.1 5 0.2 0 1 0 1 2 3 4 5 6",
  "GunGasPoisoning = 0.1 5 0.2 1",
  MODES,
};

// Tests pick their platform either by file name (Closed.txt, Gas.txt) or by the text of its lines
// through platform. SetUp writes all the files up front, so a new configuration belongs there or
// in LINES.
class PlatformTest : public InputControllerWorldTest
{
protected:
  void SetUp() override
  {
    InputControllerWorldTest::SetUp();
    writeCrew("Driver.txt", "controller = LuaScripts/WorldObjects/Controllers/PlatformInputController.txt");
    write("Closed.txt", platformText("CanopyOpenByDefault = false"));
    write("Gas.txt", platformText("CanopyOpenByDefault = false\nGunGasPoisoning = 0.05 10 0.05 1 0 0"));
    // The factory catalogues the files written before its first object.
    for (const char* lines : LINES)
      write("Platform" + std::to_string(m_iFiles++) + ".txt", platformText(lines));
  }
  void registerClasses(CGameObjectFactory& factory) override
  {
    InputControllerWorldTest::registerClasses(factory);
    factory.registerCreator("CPhysPlatform", new CNetCreator<CPhysPlatform>);
  }
  static std::string platformText(const std::string& lines)
  {
    // The caller's lines go ahead of the attach block, so plain keys stay outside it. Place 0 is
    // left empty for the crew that tests attach later.
    return "class_name = CPhysPlatform\nGravityK = 0\n" + lines + "\n[attach 0]\n[end]\n";
  }
  // A platform of one of the lines of LINES.
  CPhysPlatform* platform(const std::string& lines)
  {
    // Compares by content, since lines is a std::string. An unknown text gives a test failure and
    // a null pointer, which the caller's assertion then stops on.
    for (std::size_t i = 0; i < std::size(LINES); ++i)
      if (lines == LINES[i])
        return make<CPhysPlatform>("Platform" + std::to_string(i) + ".txt");
    ADD_FAILURE() << "no file of " << lines;
    return nullptr;
  }
  // A player at the controls of the platform: the platform controller in focus.
  CController* seatPlayer(CPhysPlatform* platform)
  {
    CBot* driver = human("Driver.txt");
    // The null check comes first, so attachChild is never given a missing driver. Flags and
    // controller are set once the driver is in place 0. A null result means there was no driver,
    // no seat or no current controller.
    if (!driver || !platform->attachChild(driver, 0))
      return nullptr;
    driver->setLocalFlags(CBot::LOCAL_HUMAN_SEAT | ICrewMember::LOCAL_CONTROL_FOCUS);
    driver->selectControllerForType(GOT_PHYS_PLATFORM);
    return driver->getCurrentController();
  }
  // One world step: the input buffer closes its step, the controller and the platform step.
  void stepAll(CPhysPlatform* platform, CController* controller = nullptr, int count = 1)
  {
    for (int i = 0; i < count; ++i)
    {
      // The order matters: the controller has to see this step's keys, and the platform has to
      // move on what the controller just asked for. That is why a single tap already shows 0.02 of
      // movement. With no controller, only the input and the platform are stepped.
      input().update(STEP);
      if (controller)
        controller->update(WORLD_STEP_LENGTH);
      static_cast<CPhysicsBody*>(platform)->update(WORLD_STEP_LENGTH);
    }
  }
  // A button pressed and released within one step.
  void tap(CPhysPlatform* platform, CController* controller, const char* name)
  {
    set(name, 1.0);
    // One step runs while the button is down. The release is set afterwards and is taken up by the
    // next step, so a tap counts as one step in the expected positions.
    stepAll(platform, controller);
    set(name, 0.0);
  }
  static std::uint32_t compartment(const CPhysPlatform* platform)
  {
    // Starts at zero so that no bits show if the call leaves it untouched; the unsigned result is
    // meant for masking with the provider's bits.
    std::int32_t value = 0;
    platform->getCommandRaw(CPlatformPoisoningProvider::COMPARTMENT_COMMAND, value);
    return std::uint32_t(value);
  }

  // Counts up from 0 in SetUp, which keeps the file numbers equal to the indices of LINES.
  int m_iFiles = 0;
};
} // namespace

// With a step of 0.02 s, two seconds give 0.02 / 2 = 0.01 per step, and the default of one second
// gives 0.02. A time of 0 is raised to 0.01 s, where a step would cover 2 strokes and the hatch
// stops at 1.
TEST_F(PlatformTest, AStrokeTakesTheHatchTimeAndNoLessThanAHundredthOfASecond)
{
  struct SCase
  {
    const char* m_pLines;
    float m_fTime;
    float m_fAfterOneStep;
  } cases[] = {{"HatchTime = 0", 0.01f, 1.0f}, {"HatchTime = 2", 2.0f, 0.01f}, {"", 1.0f, 0.02f}};
  for (const SCase& c : cases)
  {
    CPhysPlatform* made = platform(c.m_pLines);
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->getHatchTime(), c.m_fTime) << c.m_pLines;
    EXPECT_FLOAT_EQ(made->getHatchDirection(), 1.0f) << "open by default";
    EXPECT_TRUE(made->isKeptOpen());
    // A script shut it; with nobody aboard it opens again over one stroke.
    made->setCanopyState(0.0f);
    stepAll(made);
    EXPECT_NEAR(made->getCanopyState(), c.m_fAfterOneStep, 1e-5f) << c.m_pLines;
    EXPECT_EQ(made->getControlState(), -97);
  }
}

TEST_F(PlatformTest, APlayersToggleSoundsOnlyNearAnEndAndReversesTheStroke)
{
  CPhysPlatform* made = make<CPhysPlatform>("Closed.txt");
  ASSERT_NE(made, nullptr);
  CController* controller = seatPlayer(made);
  ASSERT_NE(controller, nullptr);
  EXPECT_FLOAT_EQ(made->getHatchDirection(), -1.0f);
  EXPECT_FALSE(made->isKeptOpen());

  // The hatch is fully shut, at an end of its travel, so this toggle sounds, and the tap's own
  // step moves it to 0.02.
  tap(made, controller, "Canopy_Open_Close");
  EXPECT_EQ(made->getPlayedSounds(), (std::vector<int>{CPlatformHatch::SOUND_HATCH_OPEN}));
  EXPECT_TRUE(made->isKeptOpen());
  EXPECT_NEAR(made->getCanopyState(), 0.02f, 1e-5f);
  // The tap's step and these 24 make 25 · 0.02 = 0.5, the middle of the stroke.
  stepAll(made, controller, 24);
  EXPECT_NEAR(made->getCanopyState(), 0.5f, 1e-4f);
  // The press reverses the stroke at once, so the same step already takes 0.02 off. The sound list
  // still holds the one entry from the first press.
  tap(made, controller, "Canopy_Open_Close");
  EXPECT_EQ(made->getPlayedSounds().size(), 1u) << "half open: silent";
  EXPECT_FALSE(made->isKeptOpen());
  EXPECT_NEAR(made->getCanopyState(), 0.48f, 1e-4f);

  // The window likewise, from shut: sound 12.
  tap(made, controller, "Window_Open_Close");
  // Checks the last entry because the list still begins with the hatch's sound.
  EXPECT_EQ(made->getPlayedSounds().back(), CPlatformHatch::SOUND_WINDOW_OPEN);
  EXPECT_NEAR(made->getWindowState(), 0.02f, 1e-5f);
}

TEST_F(PlatformTest, TheAutomaticCrewKeepsAnOpenHatchOpenAndLetsAShutOneClose)
{
  // Open by default: a script shuts it, the crew opens it again with the kick on the stroke.
  CPhysPlatform* open = platform("");
  ASSERT_NE(open, nullptr);
  // Made directly rather than through seatPlayer, so no controller is stepped and the platform
  // decides for itself what its crew does.
  CBot* crew = make<CBot>("Driver.txt");
  ASSERT_NE(crew, nullptr);
  ASSERT_TRUE(open->attachChild(crew, 0));
  ASSERT_EQ(open->getCrewMember(), crew);
  open->setCanopyState(0.0f);
  stepAll(open);
  // With nobody aboard, the same step gives 0.02 alone, as the stroke test shows; the crew's
  // opening adds the kick on top.
  EXPECT_NEAR(open->getCanopyState(), 0.02f + CPlatformHatch::KICK, 1e-5f);
  EXPECT_FLOAT_EQ(open->getHatchDirection(), 1.0f);

  // Shut by default: a script opens it halfway, the crew lets it close, and an open request
  // it does not keep is dropped.
  CPhysPlatform* shut = make<CPhysPlatform>("Closed.txt");
  ASSERT_NE(shut, nullptr);
  CBot* other = make<CBot>("Driver.txt");
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(shut->attachChild(other, 0));
  shut->setCanopyState(0.6f);
  // The request is made while the hatch is already closing: one step later it must be gone and the
  // hatch 0.02 lower, at 0.58.
  shut->requestHatch(true);
  stepAll(shut);
  EXPECT_NEAR(shut->getCanopyState(), 0.58f, 1e-5f);
  EXPECT_FALSE(shut->isRequested());
  // From 0.58 the hatch needs 29 steps, so the thirtieth shows that it stops at 0 instead of
  // running below.
  stepAll(shut, nullptr, 30);
  EXPECT_FLOAT_EQ(shut->getCanopyState(), 0.0f);
  EXPECT_FLOAT_EQ(shut->getHatchDirection(), -1.0f);
  EXPECT_TRUE(shut->getPlayedSounds().empty());
}

// An eject on a hatch that is shutting does in one step what the toggle does, with its sound and
// the kept-open state, and adds the kick to the first 0.02.
TEST_F(PlatformTest, EjectingFromAClosingHatchOpensItWithAKick)
{
  CPhysPlatform* made = make<CPhysPlatform>("Closed.txt");
  ASSERT_NE(made, nullptr);
  CController* controller = seatPlayer(made);
  ASSERT_NE(controller, nullptr);
  set("BC_EJECT", 1.0);
  stepAll(made, controller);
  EXPECT_FLOAT_EQ(made->getHatchDirection(), 1.0f);
  EXPECT_TRUE(made->isKeptOpen());
  EXPECT_NEAR(made->getCanopyState(), 0.02f + CPlatformHatch::KICK, 1e-5f);
  EXPECT_EQ(made->getPlayedSounds(), (std::vector<int>{CPlatformHatch::SOUND_HATCH_OPEN}));
  // Opening now: the stroke alone.
  stepAll(made, controller);
  // The eject key is still held down here, yet the kick is not added a second time: it belongs to
  // the reversal, and the hatch is now opening already.
  EXPECT_NEAR(made->getCanopyState(), 0.04f + CPlatformHatch::KICK, 1e-5f);
}

TEST_F(PlatformTest, AFixedHatchSnapsToItsNearerEndAndAnEjectLeavesIt)
{
  CPhysPlatform* made = platform("CanopyOpenByDefault = false\nFixedHatch = true\nFixedWindow = true");
  ASSERT_NE(made, nullptr);
  CController* controller = seatPlayer(made);
  ASSERT_NE(controller, nullptr);
  // 0.4 is nearer to 0 than to 1, so the hatch goes straight to 0 in one step rather than by 0.02.
  // The eject pressed in that same step changes neither direction nor position.
  made->setCanopyState(0.4f);
  set("BC_EJECT", 1.0);
  stepAll(made, controller);
  EXPECT_FLOAT_EQ(made->getCanopyState(), 0.0f);
  EXPECT_FLOAT_EQ(made->getHatchDirection(), -1.0f);
  // The fixed window ignores its key too and stays at 0, and none of these presses makes a sound.
  tap(made, controller, "Window_Open_Close");
  EXPECT_FLOAT_EQ(made->getWindowState(), 0.0f);
  EXPECT_TRUE(made->getPlayedSounds().empty());
}

TEST_F(PlatformTest, GunGasStaysFiveSecondsInAClosedCompartmentAndNoneWhileTheEngineVentilates)
{
  CPhysPlatform* made = make<CPhysPlatform>("Gas.txt");
  ASSERT_NE(made, nullptr);
  EXPECT_FLOAT_EQ(made->getPoisoningRate(), 0.05f);
  EXPECT_FLOAT_EQ(made->getGasFactor(), 10.0f);
  EXPECT_TRUE(made->hasEngineVentilation());
  EXPECT_FALSE(made->hasFanVentilation());
  // The line ends in 1 0 0: engine ventilation on, fan off, then a single seat with id 0.
  ASSERT_EQ(made->getSeatCount(), 1);

  // A working engine blows the gas out entirely.
  made->setCommandI(CPlatformPoisoningProvider::COMPARTMENT_COMMAND, CPlatformPoisoningProvider::ENGINE_BIT, 2);
  EXPECT_FLOAT_EQ(made->getVentilation(), 1.0f);
  made->addGunGas(nullptr, 0.5f);
  stepAll(made);
  EXPECT_FLOAT_EQ(made->getGasLevel(), 0.0f);
  EXPECT_EQ(compartment(made) & CPlatformPoisoningProvider::GAS_BIT, 0u);
  EXPECT_FLOAT_EQ(made->getPoisoningLevel(), -1.0f);
  EXPECT_FLOAT_EQ(made->getRecoveryRate(), 0.05f);

  // Engine off, hatch shut: 0.5 × 10 = 5 s of gas.
  made->setCommandI(CPlatformPoisoningProvider::COMPARTMENT_COMMAND, 0, 2);
  EXPECT_FLOAT_EQ(made->getVentilation(), 0.25f);
  made->addGunGas(nullptr, 0.5f);
  EXPECT_FLOAT_EQ(made->getGasLevel(), 5.0f);
  int gassed = 0;
  // 400 steps are 8 s, longer than the 5 s of gas, so the loop sees the gas both present and run
  // out. 5 / 0.02 gives 250 gassed steps, with one either way allowed for rounding.
  for (int i = 0; i < 400; ++i)
  {
    stepAll(made);
    if (compartment(made) & CPlatformPoisoningProvider::GAS_BIT)
    {
      ++gassed;
      EXPECT_FLOAT_EQ(made->getPoisoningLevel(), 1.0f);
    }
  }
  EXPECT_NEAR(gassed, 250, 1);
  EXPECT_FLOAT_EQ(made->getGasLevel(), 0.0f);

  // The platform's own hatch open (seat id 0) half ventilates: no gas is taken.
  made->setCanopyState(1.0f);
  EXPECT_FLOAT_EQ(made->getVentilation(), 0.5f);
  made->addGunGas(nullptr, 0.5f);
  EXPECT_FLOAT_EQ(made->getGasLevel(), 0.0f);
}

TEST_F(PlatformTest, AGunGasLineKeepsFiveSeatsAndAShortLineTheDefaults)
{
  // Five leading values, then seven seat ids. The first five ids are kept, the other two are
  // dropped, and the platform is still made.
  CPhysPlatform* many = platform("GunGasPoisoning = 0.1 5 0.2 0 1 0 1 2 3 4 5 6");
  ASSERT_NE(many, nullptr);
  EXPECT_FLOAT_EQ(many->getPoisoningRate(), 0.1f);
  EXPECT_FLOAT_EQ(many->getGasFactor(), 5.0f);
  EXPECT_FLOAT_EQ(many->getVentilatedGasRate(), 0.2f);
  EXPECT_FALSE(many->hasEngineVentilation());
  EXPECT_TRUE(many->hasFanVentilation());
  ASSERT_EQ(many->getSeatCount(), 5);
  EXPECT_EQ(many->getSeatId(4), 4);
  std::string line;
  // Read before the next platform is made, so that the message found is the one this line caused.
  ASSERT_TRUE(m_Factory->popError(line));
  EXPECT_NE(line.find("more than five seat ids"), std::string::npos) << line;

  // Four values where five are needed: the whole line is put aside, so even the 0.1 and 5 it does
  // give are replaced by the defaults 0.05 and 10, and no seat is listed.
  CPhysPlatform* shortLine = platform("GunGasPoisoning = 0.1 5 0.2 1");
  ASSERT_NE(shortLine, nullptr);
  EXPECT_FLOAT_EQ(shortLine->getPoisoningRate(), 0.05f);
  EXPECT_FLOAT_EQ(shortLine->getGasFactor(), 10.0f);
  EXPECT_EQ(shortLine->getSeatCount(), 0);
  ASSERT_TRUE(m_Factory->popError(line));
  EXPECT_NE(line.find("five values"), std::string::npos) << line;
}

TEST_F(PlatformTest, SelectedWeaponModesAppendTheirArgumentsEachTime)
{
  CPhysPlatform* owner = platform(MODES);
  ASSERT_NE(owner, nullptr);
  // A standalone animator: it finds the weapon mode blocks through the owner passed to init.
  CWeaponModAnimator animator;
  ASSERT_TRUE(animator.init(nullptr, owner));
  EXPECT_EQ(animator.getModes(), (std::map<std::int32_t, std::int32_t>{{1, 301}, {2, 302}, {5, 305}}));
  // Bit n stands for mode n: 0b110 has bits 1 and 2 set, which selects arguments 301 and 302, and
  // the result is the number of modes found.
  EXPECT_EQ(animator.selectModes(0b110), 2);
  // Selecting the same modes again adds to the earlier selection instead of replacing it, hence
  // 301, 302, 301, 302.
  EXPECT_EQ(animator.selectModes(0b110), 2);
  EXPECT_EQ(animator.getSelected(), (std::vector<std::int32_t>{301, 302, 301, 302}));
  CQuickVector<SAnimationVal> list;
  animator.appendAnimationArgs(list);
  // Repeated selections are passed on as they stand, so four arguments come out, each selected one
  // at full value.
  ASSERT_EQ(list.size(), 4);
  EXPECT_EQ(list[1].m_iId, 302);
  EXPECT_FLOAT_EQ(list[1].getValue(), 1.0f);
  EXPECT_EQ(list[1].m_uFlags, CWeaponModAnimator::ARGUMENT_FLAGS);
  animator.deinit();
  // Emptied first, so that a size of 0 proves the call after deinit added nothing.
  list.clear();
  animator.appendAnimationArgs(list);
  EXPECT_EQ(list.size(), 0) << "without an owner";
}
