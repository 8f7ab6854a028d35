// The camera base: its zoom state and the geometric helpers, the latter against Eigen.
#include "cameras/BaseCamera.h"
#include "cameras/CameraGeometry.h"
#include "cameras/CameraSystem.h"
#include "cameras/CameraWorld.h"
#include "interfaces/registry/CommonRecord.h"
#include "interfaces/registry/CommonSettings.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

using namespace SimulationSystem;

namespace
{
// A model that is ready at once and has nothing of its own.
class CPlainModel final : public CBaseCamera
{
public:
  // Without this flag update() leaves the zoom state alone, as the test of the uninitialised
  // camera shows.
  CPlainModel() : CBaseCamera(nullptr, 2) { m_bInitialized = true; }
  const SViewState& calculateView(const ICameraSnapshot&) override { return m_calcView; }
  void reset() override {}
};

// Puts its own store behind the global settings pointer for as long as it lives, then puts the
// former pointer back. Cameras that use the text must live within that time.
struct SSettingsText
{
  CCommonSettings m_Store;
  // Member initialisers run before the constructor's body, so this still catches the former
  // pointer.
  CCommonSettings* m_pSaved = g_pCommonSettings;
  explicit SSettingsText(const std::string& text)
  {
    g_pCommonSettings = &m_Store;
    m_Store.LoadFromText(text);
  }
  ~SSettingsText() { g_pCommonSettings = m_pSaved; }
};

// Takes the upper left 3x3 of a row-major 4x4 matrix; the last column and the translation row at
// 12 to 14 are left out.
Eigen::Matrix3d rotationOf(const double m[16])
{
  Eigen::Matrix3d r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r(i, j) = m[i * 4 + j];
  return r;
}
} // namespace

TEST(BaseCameraTest, ZoomRateFromTheSettingClamped)
{
  struct SCase
  {
    const char* m_Text; // null: no settings store
    float m_fAfterOne;  // m_fVrZoom after one update from 0.5 towards 1 ... via the blend
  };
  // A setting of 5 is cut to 1 and a setting of 0 raised to 0.01. Without a store the rate is 0.01
  // too.
  for (const SCase& c : {SCase{"[camera]\nvr_zoom_speed = 5\n", 1.0f}, {"[camera]\nvr_zoom_speed = 0\n", 0.01f},
                         {nullptr, 0.01f}})
  {
    // The case without a store has no holder to restore the pointer, so it is saved here. In the
    // other cases the holder later writes the same pointer once more.
    CCommonSettings* saved = g_pCommonSettings;
    std::unique_ptr<SSettingsText> settings;
    if (c.m_Text)
      settings = std::make_unique<SSettingsText>(c.m_Text);
    else
      g_pCommonSettings = nullptr;
    {
      CPlainModel camera;
      // A VR zoom other than 1 sets the blend target to 1, so one update from 0 gives the rate
      // itself.
      camera.setZoomPreset(0.5f, 1.0f);
      camera.update(0.02f);
      // From 0 towards a blend target of 1 by the rate; a rate of 1 lands exactly.
      EXPECT_FLOAT_EQ(camera.getFovBlend(), c.m_fAfterOne) << (c.m_Text ? c.m_Text : "none");
    }
    g_pCommonSettings = saved;
  }
}

TEST(BaseCameraTest, BlendSnapsNearItsTargetTheZoomDoesNot)
{
  SSettingsText settings("[camera]\nvr_zoom_speed = 0.995\n");
  CPlainModel camera;
  camera.setZoomPreset(0.5f, 0.0f);
  camera.update(0.02f);
  // The step reaches 0.995 and the blend is then set to exactly 1, hence the exact comparison.
  EXPECT_EQ(camera.getFovBlend(), 1.0f);
  camera.setZoomPreset(0.5f, 1.0f);
  camera.update(0.02f);
  // The zoom moves from 0 to 0.995 by the same rate but stays there, short of its target.
  EXPECT_FLOAT_EQ(camera.getZoom(), 0.995f);
  EXPECT_LT(camera.getZoom(), 1.0f);
  // A VR zoom of 1 hands the view back and keeps the zoom target.
  camera.setZoomPreset(1.0f, 0.25f);
  EXPECT_EQ(camera.getFovBlendTarget(), 0.0f);
  // The 0.25 passed along with a VR zoom of 1 is ignored; 1 is the target from the call before.
  EXPECT_EQ(camera.getZoomTarget(), 1.0f);
}

TEST(BaseCameraTest, NotInitialisedNeverMoves)
{
  // Never sets m_bInitialized, so the preset below must have no effect on update().
  class CNeverReady final : public CBaseCamera
  {
  public:
    CNeverReady() : CBaseCamera(nullptr, 3) {}
    const SViewState& calculateView(const ICameraSnapshot&) override { return m_calcView; }
    void reset() override {}
  } camera;
  camera.setZoomPreset(0.5f, 1.0f);
  camera.update(0.02f);
  EXPECT_EQ(camera.getFovBlend(), 0.0f);
  EXPECT_EQ(camera.getVrZoom(), 1.0f);
  EXPECT_EQ(camera.getViewState().m_Position[1], 600.0);
  // The kind passed to the constructor is in the view although no view was calculated.
  EXPECT_EQ(camera.getCalculatedView().m_iCameraKind, 3);
}

TEST(CameraGeometryTest, LookBasisIsOrthonormalEverywhere)
{
  std::mt19937 random(1234);
  std::uniform_real_distribution<double> spread(-1.0, 1.0);
  // The first two directions run along the Y axis, where a cross product with the up vector
  // vanishes, and the fourth is almost vertical. Random directions alone would hardly ever hit
  // these.
  std::vector<Eigen::Vector3d> directions = {{0, 10, 0}, {0, -3, 0}, {1, 0, 0}, {0.01, 1, 0}};
  for (int i = 0; i < 200; ++i)
    directions.emplace_back(spread(random), spread(random), spread(random));
  for (const Eigen::Vector3d& d : directions)
  {
    const double from[3] = {1.0, 2.0, 3.0};
    const double to[3] = {from[0] + d.x(), from[1] + d.y(), from[2] + d.z()};
    double basis[16] = {};
    // The target comes first and the eye second. Row 0 of the result is the unit vector from the
    // eye to the target.
    makeLookBasis(to, from, basis);
    const Eigen::Matrix3d r = rotationOf(basis);
    EXPECT_TRUE((r * r.transpose()).isApprox(Eigen::Matrix3d::Identity(), 1e-12)) << d.transpose();
    EXPECT_TRUE(r.row(0).transpose().isApprox(d.normalized(), 1e-12)) << d.transpose();
  }
}

TEST(CameraGeometryTest, YawPitchTurnAgainstEigen)
{
  double m[16];
  // The values differ from each other and form no rotation, so an element that is swapped or
  // tidied up would show.
  for (int i = 0; i < 16; ++i)
    m[i] = 0.1 * i + 0.3;
  double copy[16];
  std::copy(m, m + 16, copy);
  const float zero[3] = {0.0f, 0.0f, 0.0f};
  rotateByYawPitch(m, zero);
  // Zero angles must leave the matrix unchanged to the last bit, so the bytes are compared without
  // a tolerance.
  EXPECT_EQ(std::memcmp(m, copy, sizeof(m)), 0);

  const float angles[3] = {0.4f, -0.3f, 0.0f};
  const Eigen::Matrix3d before = rotationOf(m);
  rotateByYawPitch(m, angles);
  // Row vectors: yaw about the camera's up axis, pitch about its side axis.
  const Eigen::Matrix3d ry = Eigen::AngleAxisd(double(angles[0]), Eigen::Vector3d::UnitY()).toRotationMatrix();
  // Transposing a rotation inverts it, so the pitch turns against Eigen's sense about Z while the
  // yaw follows it about Y.
  const Eigen::Matrix3d rz = Eigen::AngleAxisd(double(angles[1]), Eigen::Vector3d::UnitZ()).toRotationMatrix().transpose();
  // The axes are the rows of the matrix. Multiplying from the left mixes those rows, which turns
  // the camera about its own axes and not the world's.
  EXPECT_TRUE(rotationOf(m).isApprox(ry * rz * before, 1e-12));
  // The last row holds the position, and a turn must not move the camera.
  for (int i = 12; i < 16; ++i)
    EXPECT_EQ(m[i], copy[i]);

  // Starting from the identity, the result is the turn itself: element 5 is row 1, column 2.
  // Floats need the wider tolerance.
  float basis[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  rotateFloatBasisByYawPitch(basis, angles);
  const Eigen::Matrix3d turned = ry * rz;
  for (int i = 0; i < 9; ++i)
    EXPECT_NEAR(basis[i], turned(i / 3, i % 3), 1e-6);
}

TEST(CameraGeometryTest, HeadingStaysInOneTurn)
{
  double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(getHeadingAngle(identity), 0.0);
  for (int step = 0; step < 72; ++step)
  {
    // Steps of 5 degrees go from -3.2 to about 3.0, so both negative and positive angles are
    // passed in.
    const double a = step * 0.0872664626 - 3.2;
    const Eigen::Matrix3d r = Eigen::AngleAxisd(a, Eigen::Vector3d::UnitY()).toRotationMatrix();
    double m[16] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        m[i * 4 + j] = r(i, j);
    const double heading = getHeadingAngle(m);
    EXPECT_GE(heading, 0.0);
    // The range is half open: a full turn has to come back as 0.
    EXPECT_LT(heading, 2.0 * 3.141592653589793);
  }
}

TEST(CameraGeometryTest, FixedCameraPointsFromTheFolder)
{
  const std::filesystem::path saved = std::filesystem::current_path();
  // The process id keeps test runs at the same time out of each other's folder.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("kalvex_fixcameras_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "luaScripts" / "fixcameras");
  // The two files name the same object with different case and slashes. The stream is a temporary,
  // so the file is closed and complete when the statement ends.
  std::ofstream(folder / "luaScripts" / "fixcameras" / "a.cfg")
    << "object = \"LuaScripts\\WorldObjects\\Tower.TXT\"\n[point]\npos = 1, 2, 3\n[end]\n"
       "[point]\nyaw = 30\npitch = 20\nroll = 10\nfov = 60\n[end]\n";
  std::ofstream(folder / "luaScripts" / "fixcameras" / "b.cfg")
    << "object = \"luascripts/worldobjects/tower.txt\"\n[point]\npos = 9, 9, 9\n[end]\n";
  // The camera folder is looked up relative to the current directory, which is switched for init()
  // only.
  std::filesystem::current_path(folder);
  CCameraSystem cameras(nullptr);
  ASSERT_TRUE(cameras.init(0, false));
  std::filesystem::current_path(saved);
  std::filesystem::remove_all(folder);

  const auto& fixed = cameras.getFixedCameras();
  // Both names become one key in lower case with forward slashes. It keeps the two points of
  // a.cfg, and the point at 9, 9, 9 is dropped.
  ASSERT_EQ(fixed.size(), 1u);
  const auto found = fixed.find("luascripts/worldobjects/tower.txt");
  ASSERT_NE(found, fixed.end());
  ASSERT_EQ(found->second.size(), 2u) << "the first file's entry wins";
  const SFixedCameraPoint& plain = found->second[0];
  EXPECT_EQ(plain.m_Position[2], 3.0);
  EXPECT_TRUE(rotationOf(plain.m_Matrix).isIdentity());
  // A point without a fov gets 90 degrees, stored in radians.
  EXPECT_NEAR(plain.m_fFov, 3.141592653589793 / 2.0, 1e-6);
  const SFixedCameraPoint& turned = found->second[1];
  const double d = 3.141592653589793 / 180.0;
  const Eigen::Matrix3d pitch = Eigen::AngleAxisd(20 * d, Eigen::Vector3d::UnitZ()).toRotationMatrix().transpose();
  const Eigen::Matrix3d yaw = Eigen::AngleAxisd(30 * d, Eigen::Vector3d::UnitY()).toRotationMatrix();
  const Eigen::Matrix3d roll = Eigen::AngleAxisd(10 * d, Eigen::Vector3d::UnitX()).toRotationMatrix();
  // With row vectors the leftmost factor acts first: pitch, then yaw, then roll. The three angles
  // differ, so a wrong order would fail.
  EXPECT_TRUE(rotationOf(turned.m_Matrix).isApprox(pitch * yaw * roll, 1e-6));
  EXPECT_NEAR(turned.m_fFov, 60 * d, 1e-6);
}
