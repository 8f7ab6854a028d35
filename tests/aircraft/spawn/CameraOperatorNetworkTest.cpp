// The dogfight example's bridge camera over loopback: a player's copy takes the operator's pose,
// field of view and coalitions, and once a way point has been played on the server it stands where
// the way point took the camera.
#include "DogfightClient.h"

#include "mission/GameMission.h"
#include "simulation/CameraOperator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr std::int32_t BRIDGE_CAMERA = 210;

// One camera operator as a client reports it: lengths in cm, the view in hundredths of a degree,
// the rotation's y and w × 10000.
struct SCameraImage
{
  long m_Values[8] = {};
  std::string m_sCoalitions;

  long id() const { return m_Values[0]; }
  long replica() const { return m_Values[1]; }
  std::string pose() const
  {
    std::string text;
    for (int i = 2; i < 8; ++i)
      text += std::to_string(m_Values[i]) + ":";
    return text + m_sCoalitions;
  }
};

std::vector<SCameraImage> cameraImages(CPeerProcess& client)
{
  client.send("cameras");
  std::istringstream in(client.expect("cameras ", 10000));
  std::string word;
  int count = 0;
  in >> word >> count;
  std::vector<SCameraImage> found;
  for (std::string item; int(found.size()) < count && in >> item;)
  {
    SCameraImage image;
    std::istringstream fields(item);
    std::string field;
    for (long& value : image.m_Values)
    {
      std::getline(fields, field, ':');
      value = std::atol(field.c_str());
    }
    std::getline(fields, image.m_sCoalitions, ':');
    found.push_back(image);
  }
  return found;
}

std::vector<std::uint8_t> wayPoint(const double (&position)[3], const float (&rotation)[4], float speed, float fov)
{
  std::vector<std::uint8_t> bytes(48);
  std::memcpy(bytes.data(), position, 24);
  std::memcpy(bytes.data() + 24, rotation, 16);
  std::memcpy(bytes.data() + 40, &speed, 4);
  std::memcpy(bytes.data() + 44, &fov, 4);
  return bytes;
}
} // namespace

class CameraOperatorNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  CameraOperatorNetwork() : TDogfightClientTest("Camera test server", 1) {}

  // Waits until the client's copy of the operator shows the pose; its last report otherwise.
  std::string awaitPose(int id, const std::string& pose)
  {
    std::string seen = "none";
    waitFor(
      [&] {
        for (const SCameraImage& image : cameraImages(m_Client))
          if (image.id() == id)
          {
            seen = std::to_string(image.replica()) + "|" + image.pose();
            return seen == "1|" + pose;
          }
        return false;
      },
      20000);
    return seen;
  }

  CDataFolderScope m_Folder;
};

TEST_F(CameraOperatorNetwork, APlayersCopyTakesThePoseAndWhereAWayPointTookTheCamera)
{
  CCameraOperator* camera = nullptr;
  m_World.onThread([&] { camera = dynamic_cast<CCameraOperator*>(m_World.getMission()->findEntityObject(BRIDGE_CAMERA)); });
  ASSERT_NE(camera, nullptr);
  const int id = camera->getId();
  // The element's place and view, unturned, offered to both coalitions.
  EXPECT_EQ(awaitPose(id, "210000:6000:480000:6000:0:10000:01100"), "1|210000:6000:480000:6000:0:10000:01100");

  // 50 m along x and 20 m up at 25 m/s, turning a quarter about the vertical and closing to 30°.
  const float s = std::sqrt(0.5f);
  const std::vector<std::uint8_t> command = wayPoint({2150.0, 80.0, 4800.0}, {0.0f, s, 0.0f, s}, 25.0f, 30.0f);
  m_World.onThread([&] { camera->executeCommand(CCameraOperator::CMD_WAYTO, command.data(), command.size()); });
  bool finished = false;
  EXPECT_TRUE(waitFor(
    [&] {
      m_World.onThread([&] { finished = camera->isPathFinished(); });
      return finished;
    },
    20000))
    << "about 2.2 s of steps on the server";
  EXPECT_EQ(awaitPose(id, "215000:8000:480000:3000:7071:7071:01100"), "1|215000:8000:480000:3000:7071:7071:01100");
}
