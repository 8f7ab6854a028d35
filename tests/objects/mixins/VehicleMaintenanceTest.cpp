// A maintenance provider's packed levels and range, published as the owner's commands 20015 and
// 20014.
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "objects/VehicleMaintenance.h"

#include <gtest/gtest.h>

using namespace SimulationSystem;

namespace
{
std::int32_t command(const CPhysicsBody& body, std::int32_t id)
{
  std::int32_t value = -1;
  EXPECT_TRUE(body.getCommandValue(id, &value)) << id;
  return value;
}
} // namespace

TEST(VehicleMaintenance, ValuesBecomeLogarithmicNibblesAndTheRadiusWholeMetres)
{
  CPhysicsBody owner(0x400, 0, nullptr, GOT_VEHICLE);
  CVehicleMaintenance provider;
  provider.bind(nullptr, &owner);
  const float values[] = {1.0f, 10.0f, 100.0f, 0.0f, 0.5f, 100.0f};
  // The sixth value is past the five services.
  provider.setServices(values, 6, 9.6f);
  EXPECT_EQ(provider.getLevels(), 0x10F81u);
  EXPECT_EQ(provider.getRange(), 10);
  EXPECT_EQ(command(owner, CVehicleMaintenance::CMD_LEVELS), 0x10F81);
  EXPECT_EQ(command(owner, CVehicleMaintenance::CMD_RANGE), 10);

  struct SCase
  {
    float value;
    std::uint32_t level;
  };
  // Seven levels a decade; above 100 counts as 100, a negative value as none.
  const SCase cases[] = {{1.17f, 1}, {1.18f, 2}, {1.64f, 3}, {5000.0f, 15}, {-3.0f, 0}, {0.01f, 1}};
  for (const SCase& c : cases)
  {
    provider.setServices(&c.value, 1, 0.4f);
    EXPECT_EQ(provider.getLevels(), c.level) << c.value;
  }
  EXPECT_EQ(command(owner, CVehicleMaintenance::CMD_RANGE), 0);
  provider.setServices(values, 0, 20.0f);
  EXPECT_EQ(provider.getLevels(), 0u);
}

TEST(VehicleMaintenance, UnboundOnlyKeepsTheValues)
{
  CVehicleMaintenance provider;
  const float values[] = {10.0f, 10.0f};
  provider.setServices(values, 2, 25.0f);
  EXPECT_EQ(provider.getLevels(), 0x88u);
  EXPECT_EQ(provider.getRange(), 25);
  EXPECT_EQ(collectMaintenanceLevels(nullptr), 0u);
}
