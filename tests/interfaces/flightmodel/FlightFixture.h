#pragma once
// Aircraft of the shipped types flown through the real aeroplane: placement, stepping with the
// sub-step the aircraft's step takes (0.004 s in contact, 0.02 s otherwise) and a small autopilot.
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace flighttest
{
using namespace TVK;

inline std::string sourceFile(const std::string& relative)
{
  const char* root = std::getenv("KALVEX_SOURCE_DIR");
  return std::string(root ? root : "../../..") + "/" + relative;
}

// The standard atmosphere with one steady wind; a density of 0 or above (or NaN) replaces its own.
class TTestAir : public IAtmosphere
{
public:
  explicit TTestAir(const CVector3D& wind, double density = -1.0) : m_Wind(wind), m_dDensity(density) {}
  void calcAirState(double altitude, SAirState& out) const override
  {
    CAtmosphere::calcStandardAirState(altitude, out);
    if (!(m_dDensity < 0.0))
      out.m_dDensity = m_dDensity;
  }
  double getTemperatureAtAltitude(double) const override { return g_AirTemperature; }
  void getWind(const double*, bool, double, double out[3]) const override { m_Wind.toArray(out); }
  void setCurrentObject(int) override {}
  int getCurrentObject() const override { return 0; }
  void setAtmosphereZone(const double*) override {}
  const SAirState& getZoneAirState() const override { return m_Zone; }
  void finishObject() override {}
  double getBlastOverpressure(const double*, int) const override { return 0.0; }

private:
  CVector3D m_Wind;
  double m_dDensity;
  SAirState m_Zone;
};

class FlightFixture : public ::testing::Test
{
protected:
  static constexpr double KMH = 1.0 / 3.6;
  static constexpr double G = 9.80665;

  void SetUp() override
  {
    CDebugInfo::clearReports();
    CDebugInfo::setLogSink([](const std::string&) {});
    ASSERT_EQ(CAeroplane::loadPlaneTypes(sourceFile("data/FlightModels/PlaneTypes.txt").c_str()), 5);
  }
  void TearDown() override
  {
    CAeroplane::clearPlaneTypes();
    CDebugInfo::clearReports();
    CDebugInfo::setLogSink(nullptr);
  }

  static std::unique_ptr<CAeroplane> make(const char* className)
  {
    return std::unique_ptr<CAeroplane>(CAeroplane::createAeroplane(CAeroplane::getPlaneType(className)));
  }

  // Level at altitude h with true airspeed v (m/s), heading 0, trimmed.
  static void placeLevel(CAeroplane& plane, double h, double v, double roll = 0.0)
  {
    const double position[3] = {0.0, h, 0.0}, angles[3] = {0.0, 0.0, roll}, speed[3] = {v, 0.0, 0.0}, rotation[3] = {};
    ASSERT_EQ(plane.setInTheFlight(position, angles, speed, rotation, true), RESULT_OK);
  }

  // The aircraft's own rule: 0.004 s sub-steps while in contact or just after, else 0.02 s.
  static double subStep(const CAeroplane& plane) { return plane.getInContactTimer() > -1.0 ? 0.004 : 0.02; }

  // Flies for t seconds, calling each (time) after every sub-step.
  static void fly(CAeroplane& plane, double t, const std::function<void(double)>& each = {})
  {
    double time = 0.0;
    while (time < t - 1e-9)
    {
      const double dt = subStep(plane);
      ASSERT_EQ(plane.simulate(dt), RESULT_OK);
      time += dt;
      if (each)
        each(time);
    }
  }

  static const CVector3D& position(const CAeroplane& plane) { return plane.getDynamicBody().getPosition(); }
  static double speed(const CAeroplane& plane)
  {
    CVector3D tas;
    plane.getVectorTAS_wcs(tas);
    return tas.length();
  }
};

// Holds a bank angle, the altitude, zero sideslip and an airspeed with the stick, pedals and
// throttle, as a pilot would.
class CAutopilot
{
public:
  CAutopilot(CAeroplane& plane, double bank, double altitude, double airspeed)
    : m_Plane(plane), m_dBank(bank), m_dAltitude(altitude), m_dSpeed(airspeed),
      m_dThrottle(plane.getControl(CONTROL_THROTTLE))
  {
  }

  void step(double dt)
  {
    const CDynamicBody& body = m_Plane.getDynamicBody();
    const CVector3D& w = body.getRotationSpeed_ocs();
    const double roll = body.getOrientation().getRoll();
    m_Plane.setControl(CONTROL_AILERON, clamp(2.0 * (m_dBank - roll) - 0.5 * w.x));

    const double climb = 0.1 * (m_dAltitude - body.getPosition().y) - body.getVerticalSpeed();
    m_dPitchIntegral += climb * dt;
    m_Plane.setControl(CONTROL_ELEVATOR, clamp(0.02 * climb + 0.01 * m_dPitchIntegral - 0.3 * w.z));

    double alpha = 0.0, beta = 0.0;
    m_Plane.calcAnglesOfAttackAndSlipInCoG(alpha, beta, false);
    m_dSlipIntegral += beta * dt;
    m_Plane.setControl(CONTROL_RUDDER, clamp(4.0 * beta + 2.0 * m_dSlipIntegral));

    CVector3D tas;
    m_Plane.getVectorTAS_wcs(tas);
    const double error = m_dSpeed - tas.length();
    m_dSpeedIntegral += error * dt;
    m_Plane.setControl(CONTROL_THROTTLE, std::clamp(m_dThrottle + 0.05 * error + 0.02 * m_dSpeedIntegral, 0.0, 1.0));
  }

private:
  static double clamp(double v) { return std::clamp(v, -1.0, 1.0); }

  CAeroplane& m_Plane;
  double m_dBank, m_dAltitude, m_dSpeed, m_dThrottle;
  double m_dPitchIntegral = 0.0, m_dSlipIntegral = 0.0, m_dSpeedIntegral = 0.0;
};
} // namespace flighttest
