// A wire stretched across a flying fighter's path between two weightless pieces: the world's pair
// pass meets the fighter with the wire, and the crossing cuts it when the fighter's mass times its
// speed across the wire reaches the wire's limit. Both sweep their shapes over the step.
#include "PlaneWorld.h"

#include "effects/debris/Rope.h"
#include "effects/debris/SolidTrash.h"
#include "simulation/GridDB.h"

#include <algorithm>
#include <cmath>

namespace PlaneTest
{
namespace
{
constexpr float CROSSING_STEP = 0.02f;
constexpr const char* BUNDLED_WIRE = "LuaScripts/WorldObjects/Ropes/Wire.txt";
constexpr const char* STRONG_WIRE = "LuaScripts/WorldObjects/Ropes/Strong.txt";
constexpr const char* WIRE_END = "LuaScripts/WorldObjects/End.txt";
// Half the span between the wire's ends; the bundled wire is 50 m long.
constexpr double HALF_SPAN = 20.0;

class WireCrossingTest : public PlaneWorldTest
{
protected:
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    fs::create_directories(m_Root / "LuaScripts/WorldObjects/Ropes");
    fs::copy_file(m_Source / BUNDLED_WIRE, m_Root / BUNDLED_WIRE);
    fs::copy_file(m_Source / "collision/wire.col", m_Root / "collision/wire.col");
    std::ifstream in(m_Source / BUNDLED_WIRE);
    std::string strong((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t limit = strong.find("ImpulseToDestroy = 250000");
    ASSERT_NE(limit, std::string::npos);
    write(STRONG_WIRE, strong.replace(limit, 25, "ImpulseToDestroy = 10000000"));
    // The bundled fighter, its shape swept over the step as the wire's is: 5 cm of wire would
    // otherwise fall between two steps of its 0.6 m parts at 100 m/s unless one happens to hold it.
    std::ifstream bundled(m_Source / PLANES / "fighter_a.txt");
    m_sFighter.assign(std::istreambuf_iterator<char>(bundled), std::istreambuf_iterator<char>());
    m_sFighter += "\nExtrudeCollisions = true\n";
    write(WIRE_END, "class_name = CSolidTrash\ncollisionbody = collision/box.col\nmass = 50\nGravityK = 0\n"
                    "Spin = false\nDestroyDelay = 0\n");
    // The factory catalogues the files that are there now.
    load();
  }

  // The fighter in level flight at 1000 m and the wire across its path 100 m ahead, level and
  // square to it, between two pieces; the wire's id.
  std::int32_t crossing(const char* wireFile)
  {
    m_pPlane = plane(m_sFighter);
    if (!m_pPlane || !m_pPlane->initTVK())
      return -1;
    m_pPlane->setStartMode(0);
    m_pPlane->setMissionAngles(0.0f, 0.0f, 0.0f);
    m_pPlane->setPosition(0.0, 1000.0, 0.0);
    m_World.simulateFrame(CROSSING_STEP);
    // The world's own thread files its bodies in the pair grid; here the test drives the frames.
    m_World.getGridDB()->insertBody(m_pPlane, m_pPlane->getStateBlock());
    m_Direction = Math::convert<double>(m_pPlane->getVelocity());
    m_dSpeed = Math::length(m_Direction);
    if (!(m_dSpeed > 30.0))
      return -1;
    m_Direction = m_Direction * (1.0 / m_dSpeed);
    m_Crossing = m_pPlane->getWorldPosition() + m_Direction * 100.0;
    const Vec3d side = Math::normalized(Math::cross(m_Direction, Vec3d{0.0, 1.0, 0.0}));
    m_pLeft = dynamic_cast<CSolidTrash*>(m_World.createObject(WIRE_END, 0, nullptr));
    m_pRight = dynamic_cast<CSolidTrash*>(m_World.createObject(WIRE_END, 0, nullptr));
    if (!m_pLeft || !m_pRight)
      return -1;
    const Vec3d a = m_Crossing + side * HALF_SPAN, b = m_Crossing - side * HALF_SPAN;
    m_pLeft->setPosition(a.x, a.y, a.z);
    m_pRight->setPosition(b.x, b.y, b.z);
    m_World.simulateFrame(CROSSING_STEP);
    m_World.simulateFrame(CROSSING_STEP);
    // Tied before its first step: a wire without ends goes at that step.
    m_pWire = dynamic_cast<CWireRope*>(m_World.createObject(wireFile, 0, nullptr));
    return m_pWire && m_pWire->attach(m_pLeft, m_pRight) ? m_pWire->getId() : -1;
  }
  // How far the fighter has come past the wire along its first heading (m).
  double past() const { return Math::dot(m_pPlane->getWorldPosition() - m_Crossing, m_Direction); }

  std::string m_sFighter;
  CPlane* m_pPlane = nullptr;
  CSolidTrash* m_pLeft = nullptr;
  CSolidTrash* m_pRight = nullptr;
  CWireRope* m_pWire = nullptr;
  Vec3d m_Direction{};
  Vec3d m_Crossing{};
  double m_dSpeed = 0.0;
};
} // namespace

TEST_F(WireCrossingTest, AFighterFlyingThroughTheWireCutsItAndTheEndsStay)
{
  const std::int32_t wire = crossing(BUNDLED_WIRE);
  ASSERT_GE(wire, 0);
  const std::int32_t left = m_pLeft->getId(), right = m_pRight->getId();
  ASSERT_GE(m_pPlane->getMass() * m_dSpeed, 250000.0) << "heavy and fast enough to cut";
  bool cut = false;
  for (int i = 0; i < 150 && !cut; ++i)
  {
    m_World.simulateFrame(CROSSING_STEP);
    cut = m_World.getObject(wire) == nullptr;
  }
  ASSERT_TRUE(cut);
  // Cut by the contact of the step that reached it, swept over the step: the nose is at the wire
  // (unswept, only a part far aft happens to hold it, 5.5 m on).
  EXPECT_NEAR(past(), 0.0, 3.0);
  // The wire breaks rather than stopping the fighter: it flies on at its speed.
  for (int i = 0; i < 10; ++i)
    m_World.simulateFrame(CROSSING_STEP);
  EXPECT_GT(Math::length(m_pPlane->getVelocity()), 0.9 * m_dSpeed);
  EXPECT_NE(m_World.getObject(left), nullptr);
  EXPECT_NE(m_World.getObject(right), nullptr);
  EXPECT_TRUE(m_pLeft->getListeners().empty()) << "nothing ties the ends any more";
}

TEST_F(WireCrossingTest, AStrongerWireHoldsAndTakesTheStressOfTheCrossing)
{
  const std::int32_t wire = crossing(STRONG_WIRE);
  ASSERT_GE(wire, 0);
  float stress = 0.0f;
  for (int i = 0; i < 150 && past() < 20.0; ++i)
  {
    m_World.simulateFrame(CROSSING_STEP);
    ASSERT_NE(m_World.getObject(wire), nullptr);
    stress = std::max(stress, m_pWire->getStress());
  }
  EXPECT_GT(past(), 20.0) << "flown through";
  // J = the fighter's mass times its speed square to the wire; stress 2 J / 10^7, read after the
  // wire's step has let it ease by a tenth.
  const double expected = 0.9 * 2.0 * m_pPlane->getMass() * m_dSpeed / 1.0e7;
  EXPECT_NEAR(stress, expected, expected * 0.1);
}
} // namespace PlaneTest
