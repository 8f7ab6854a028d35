/*
 * Turns an aeroplane's data and present state into the XML text of a JSBSim aircraft and of its
 * initial conditions. writeAircraft puts mass and geometry first, then each engine as an external
 * force, then six aerodynamic axes and the CSV output; small helpers return XML fragments that are
 * nested into larger formulas. Lift and drag are sampled from our own aerodynamics into tables,
 * while the other axes are written as linear sums of derivatives, with a sine for the side force.
 * The text is only returned, so saving it is the caller's task.
 */
#include "bench/jsbsim/JsbsimAircraft.h"

#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Constants.h"

#include <cmath>
#include <sstream>

namespace jsbsim
{
namespace
{
// JSBSim works in pounds, slugs and feet, our data in SI units; the formulas convert at their
// edges.
constexpr double NEWTON_TO_LBF = 0.2248089431;
constexpr double SLUG_FT3_TO_KG_M3 = 515.3788184;
constexpr double FT_TO_M = 0.3048;

std::string prop(const char* name)
{
  return std::string("<property>") + name + "</property>";
}

// Twelve digits, since a stream's default of six would round the coefficients.
std::string value(double v)
{
  std::ostringstream out;
  out.precision(12);
  out << "<value>" << v << "</value>";
  return out.str();
}

// q·S·(reference length)·(terms): one aerodynamic axis.
std::string axis(const char* name, const char* length, const std::string& coefficient)
{
  // A force axis passes no length and a moment axis its span or chord, which turns the coefficient
  // into a moment.
  std::ostringstream out;
  out << "  <axis name=\"" << name << "\">\n   <function name=\"aero/kx-" << name << "\"><product>"
      << prop("aero/qbar-psf") << prop("metrics/Sw-sqft") << (length ? prop(length) : "") << coefficient
      << "</product></function>\n  </axis>\n";
  return out.str();
}

// A control surface's throw in radians: sign × (input [+ trim]) × full throw.
std::string surface(double throwAngle, const char* input, const char* trim = nullptr)
{
  // With a throw of 0.4 rad, an input of 0.5 and a trim of 0.1 the surface stands at 0.4 × 0.6 =
  // 0.24 rad. The sum is not limited here.
  std::string sum = trim ? "<sum>" + prop(input) + prop(trim) + "</sum>" : prop(input);
  return "<product>" + value(throwAngle) + sum + "</product>";
}

// Samples our lift or drag curve against the angle of attack, so that JSBSim interpolates the same
// polar instead of having a formula of its own.
std::string table(const char* variable, const TVK::CAerodynamics& aero, bool lift)
{
  std::ostringstream out;
  out.precision(10);
  out << "<table><independentVar>" << variable << "</independentVar><tableData>\n";
  const TVK::SAeroSurfaces clean;
  // deg counts half degrees: the 361 rows run from −90° to 90°, and 30 gives 15°, or 0.2618 rad.
  // Beyond the ends JSBSim holds the last value.
  for (int deg = -180; deg <= 180; ++deg)
  {
    const double alpha = 0.5 * deg * TVK::g_DegToRad;
    const double cl = aero.calcLiftCoefficient(alpha, 0.0);
    // Drag depends on the lift coefficient as well, so cl is worked out for both kinds of table.
    out << "    " << alpha << " " << (lift ? cl : aero.calcDragCoefficient(alpha, cl, clean)) << "\n";
  }
  out << "   </tableData></table>";
  return out.str();
}

std::string thrust(const TVK::SAeroplaneData& data, const TVK::SEngineData& engine)
{
  // Our engines' steady law: a piston's power P = throttle × P0 × min(1, (ρ/ρc)^k) through the
  // airscrew, min(η·P/V, FM·∛(2ρA·P²)) newtons; a jet's throttle × P0·σ.
  const std::string rho = "<product>" + prop("atmosphere/rho-slugs_ft3") + value(SLUG_FT3_TO_KG_M3) + "</product>";
  // Our air density is the reference, so the ratio is 1 where the air has exactly that density.
  const std::string sigma = "<product>" + rho + value(1.0 / TVK::g_AirDensity) + "</product>";
  std::string newtons;
  // Any kind other than piston takes the jet law.
  if (engine.m_sKind != "piston")
    newtons = "<product>" + prop(THROTTLE) + value(engine.m_dPower) + sigma + "</product>";
  else
  {
    // The 3 m diameter serves when no airscrew row names this engine. If several do, the last one
    // wins.
    TVK::SAirscrewData airscrew;
    airscrew.m_dDiameter = 3.0;
    for (const TVK::SAirscrewData& screw : data.m_Airscrews)
      if (screw.m_iEngine == engine.m_iNumber)
        airscrew = screw;
    const double diameter = airscrew.m_dDiameter;
    // The efficiency by true airspeed (ft/s) at the rated rpm's advance ratios.
    std::string efficiency = "<table><independentVar lookup=\"row\">velocities/vt-fps</independentVar><tableData>";
    // Metres per second for each unit of advance ratio, V = J·n·D. At 2400 rpm, a gear ratio of
    // 0.5 and 3 m this is 20 × 3 = 60, so J = 1 lands at 60 / 0.3048 = 196.9 ft/s. The table is
    // tied to the rated rpm and does not follow the throttle.
    const double turns = engine.m_dMaxRPM * airscrew.m_dGearRatio / 60.0 * diameter;
    for (int i = 0; i < TVK::SAirscrewData::EFFICIENCY_POINTS; ++i)
      efficiency += "\n" + std::to_string(TVK::SAirscrewData::EFFICIENCY_ADVANCE_RATIOS[i] * turns / FT_TO_M) + " " +
                    std::to_string(airscrew.m_Efficiency[i]);
    efficiency += "\n</tableData></table>";
    const double disc = 0.25 * TVK::g_Pi * diameter * diameter;
    const double fm = TVK::CAirscrew::FIGURE_OF_MERIT;
    TVK::SAirState critical;
    TVK::CAtmosphere::calcStandardAirState(engine.m_dCriticalAltitude, critical);
    // Below the critical altitude the air is denser than at it and the cap of 1 holds the power
    // level. Above it the power falls with density: half the critical density and an exponent of 1
    // give half the power.
    const std::string lapse = "<min>" + value(1.0) + "<pow><product>" + rho + value(1.0 / critical.m_dDensity) +
                              "</product>" + value(engine.m_dDensityExponent) + "</pow></min>";
    const std::string power = "<product>" + prop(THROTTLE) + value(engine.m_dPower) + lapse + "</product>";
    // The floor of 1 mm/s keeps the division below from meeting a zero airspeed.
    const std::string speed = "<max><product>" + prop("velocities/vt-fps") + value(FT_TO_M) + "</product>" +
                              value(1e-3) + "</max>";
    const std::string running = "<quotient><product>" + efficiency + power + "</product>" +
                                speed + "</quotient>";
    // The figure of merit goes under the cube root as its cube, which gives the same product with
    // a single power function.
    const std::string still = "<pow><product>" + value(fm * fm * fm * 2.0 * disc) + rho + "<pow>" + power +
                              value(2.0) + "</pow></product>" + value(1.0 / 3.0) + "</pow>";
    // The lower of the two holds: the static limit caps the thrust at low speed, where dividing
    // power by speed would give too much.
    newtons = "<min>" + running + still + "</min>";
  }
  std::ostringstream out;
  // The force acts along the body's x axis at the engine's place, so an engine off the centre also
  // gives a moment. JSBSim expects pounds, hence the factor in front.
  out << "  <force name=\"engine" << engine.m_iNumber << "\" frame=\"BODY\">\n   <function><product>"
      << value(NEWTON_TO_LBF) << newtons << "</product></function>\n"
      // The structural frame: x aft, y right, z up.
      << "   <location unit=\"M\"><x>" << -engine.m_Position[0] << "</x><y>" << engine.m_Position[2] << "</y><z>"
      << engine.m_Position[1] << "</z></location>\n"
      << "   <direction><x>1</x><y>0</y><z>0</z></direction>\n  </force>\n";
  return out.str();
}
} // namespace

std::string writeAircraft(const TVK::CAeroplane& plane, const std::string& name, const std::string& csvName)
{
  const TVK::SAeroplaneData& d = plane.getData();
  const TVK::CAerodynamics aero(d);
  // The indices differ between these arrays: the aileron is control 2 but throw 1, the rudder
  // control 1 but throw 2. Damping runs pitch, yaw, roll.
  const double* st = d.m_Stability;
  const double* dmp = d.m_Damping;
  const double* ctl = d.m_Control;
  const double* throws = d.m_ControlThrows;
  std::ostringstream out;
  out.precision(12);
  // The aerodynamic reference point and the centre of gravity share the origin, so lift and drag
  // add no moment and the moment axes alone supply it. The plane's present mass is written as
  // empty weight and propulsion is left empty, so the mass stays constant in flight.
  out << "<?xml version=\"1.0\"?>\n<!-- Written from our type " << d.m_iType << " (" << d.m_sModelName << "). -->\n"
      << "<fdm_config name=\"" << name << "\" version=\"2.0\" release=\"ALPHA\">\n"
      << " <metrics>\n  <wingarea unit=\"M2\">" << d.m_dWingArea << "</wingarea>\n  <wingspan unit=\"M\">" << d.m_dSpan
      << "</wingspan>\n  <chord unit=\"M\">" << aero.getChord() << "</chord>\n"
      << "  <location name=\"AERORP\" unit=\"M\"><x>0</x><y>0</y><z>0</z></location>\n"
      << "  <location name=\"EYEPOINT\" unit=\"M\"><x>0</x><y>0</y><z>0</z></location>\n"
      << "  <location name=\"VRP\" unit=\"M\"><x>0</x><y>0</y><z>0</z></location>\n </metrics>\n"
      // Our x is the roll axis, y the yaw axis, z the pitch axis.
      << " <mass_balance>\n  <ixx unit=\"KG*M2\">" << d.m_Inertia[0] << "</ixx>\n  <iyy unit=\"KG*M2\">" << d.m_Inertia[2]
      << "</iyy>\n  <izz unit=\"KG*M2\">" << d.m_Inertia[1] << "</izz>\n  <emptywt unit=\"KG\">" << plane.getMass()
      << "</emptywt>\n  <location name=\"CG\" unit=\"M\"><x>0</x><y>0</y><z>0</z></location>\n </mass_balance>\n"
      << " <ground_reactions>\n  <contact type=\"STRUCTURE\" name=\"BELLY\">\n"
      << "   <location unit=\"M\"><x>0</x><y>0</y><z>-1</z></location>\n   <static_friction>0.8</static_friction>\n"
      << "   <dynamic_friction>0.5</dynamic_friction>\n   <spring_coeff unit=\"N/M\">400000</spring_coeff>\n"
      << "   <damping_coeff unit=\"N/M/SEC\">40000</damping_coeff>\n  </contact>\n </ground_reactions>\n"
      << " <propulsion/>\n <flight_control name=\"none\"/>\n";
  out << " <external_reactions>\n";
  for (const TVK::SEngineData& engine : d.m_Engines)
    out << thrust(d, engine);
  out << " </external_reactions>\n <aerodynamics>\n";
  // Declared at 0, so the surfaces are neutral and the throttle closed until something sets them.
  for (const char* p : {THROTTLE, ELEVATOR, ELEVATOR_TRIM, AILERON, RUDDER})
    out << "  <property value=\"0\">" << p << "</property>\n";
  // Damping terms multiply the body rate by b/2V, or c/2V in pitch, to make it dimensionless: a 10
  // m span at 100 m/s and 1 rad/s gives 0.05. Pitch also has a constant term, st[0], and is the
  // only axis with a trim input. The pitch and yaw control terms change sign on the way to
  // JSBSim's axes.
  out << axis("LIFT", nullptr, table("aero/alpha-rad", aero, true))
      << axis("DRAG", nullptr, table("aero/alpha-rad", aero, false))
      << axis("SIDE", nullptr, "<product>" + value(-d.m_DragPolar[1]) + "<sin>" + prop("aero/beta-rad") + "</sin></product>")
      << axis("ROLL", "metrics/bw-ft",
              "<sum><product>" + value(st[3]) + prop("aero/beta-rad") + "</product><product>" + value(dmp[2]) +
                prop("aero/bi2vel") + prop("velocities/p-aero-rad_sec") + "</product><product>" + value(ctl[2]) +
                surface(throws[1], AILERON) + "</product></sum>")
      << axis("PITCH", "metrics/cbarw-ft",
              "<sum>" + value(st[0]) + "<product>" + value(st[1]) + prop("aero/alpha-rad") + "</product><product>" +
                value(dmp[0]) + prop("aero/ci2vel") + prop("velocities/q-aero-rad_sec") + "</product><product>" +
                value(-ctl[0]) + surface(throws[0], ELEVATOR, ELEVATOR_TRIM) + "</product></sum>")
      << axis("YAW", "metrics/bw-ft",
              "<sum><product>" + value(st[2]) + prop("aero/beta-rad") + "</product><product>" + value(dmp[1]) +
                prop("aero/bi2vel") + prop("velocities/r-aero-rad_sec") + "</product><product>" + value(-ctl[1]) +
                surface(throws[2], RUDDER) + "</product></sum>");
  // 50 rows a second, one every 0.02 s.
  out << " </aerodynamics>\n <output name=\"" << csvName << "\" type=\"CSV\" rate=\"50\">\n";
  // Units are mixed: height and distances in metres, speeds in ft/s, angles in radians.
  for (const char* p : {"position/h-sl-meters", "position/distance-from-start-lon-mt", "position/distance-from-start-lat-mt",
                        "velocities/vt-fps", "velocities/h-dot-fps", "attitude/psi-rad", "attitude/theta-rad",
                        "attitude/phi-rad", "aero/alpha-rad", "velocities/q-rad_sec", "velocities/r-rad_sec",
                        "accelerations/Nz"})
    out << "  " << prop(p) << "\n";
  out << " </output>\n</fdm_config>\n";
  return out.str();
}

std::string writeInitialState(const TVK::CAeroplane& plane, const std::string& name)
{
  const TVK::CDynamicBody& body = plane.getDynamicBody();
  // The velocity through the air is written as the body velocity; in still air it equals the
  // velocity over the ground. Our y points up and theirs z down, which turns the sign of the
  // vertical speed, the yaw angle and the yaw rate: a yaw of 1.5708 becomes a psi of −1.5708, a
  // heading due west. Roll and pitch keep their signs.
  TVK::CVector3D air;
  plane.getVectorTAS_ocs(air);
  const TVK::COrientation& o = body.getOrientation();
  const TVK::CVector3D& w = body.getRotationSpeed_ocs();
  std::ostringstream out;
  out.precision(12);
  // Body axes there: x forward, y right, z down; a heading clockwise from north.
  out << "<?xml version=\"1.0\"?>\n<initialize name=\"" << name << "\">\n"
      << " <ubody unit=\"M/SEC\">" << air.x << "</ubody>\n <vbody unit=\"M/SEC\">" << air.z << "</vbody>\n"
      << " <wbody unit=\"M/SEC\">" << -air.y << "</wbody>\n"
      << " <latitude unit=\"DEG\">45</latitude>\n <longitude unit=\"DEG\">0</longitude>\n"
      << " <altitudeMSL unit=\"M\">" << body.getPosition().y << "</altitudeMSL>\n"
      << " <psi unit=\"RAD\">" << -o.getYaw() << "</psi>\n <theta unit=\"RAD\">" << o.getPitch() << "</theta>\n"
      << " <phi unit=\"RAD\">" << o.getRoll() << "</phi>\n"
      << " <p unit=\"RAD/SEC\">" << w.x << "</p>\n <q unit=\"RAD/SEC\">" << w.z << "</q>\n <r unit=\"RAD/SEC\">" << -w.y
      << "</r>\n</initialize>\n";
  return out.str();
}
} // namespace jsbsim
