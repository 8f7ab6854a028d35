#pragma once
// Gun services free of any aircraft or turret state, shared by the aircraft's guns and the
// turrets' guns. Faults are reported through the flight model's reporter.
#include <cstdint>
#include <memory>

class CFGREADER;

namespace TVK
{
class CGun;
class CAmmunitionBelt;
} // namespace TVK

namespace SimulationSystem
{
class IObjectWorld;

namespace GunServices
{
constexpr double DEFAULT_BULLET_SPEED = 800.0;

// A gun and its type's settings from a gun block; gun must be empty.
void initGunSettings(IObjectWorld* owner, CFGREADER* block, std::unique_ptr<TVK::CGun>& gun);
// A belt of magazine 0 and reserved magazines, each after the first behind a separator.
void initGunAmmunitionBelt(double caliber, int reservedMagazines, int roundsInMagazine, int misFiresInMagazine,
                           std::unique_ptr<TVK::CAmmunitionBelt>& belt);
// The muzzle speed (m/s) of the bullet configuration for that gun model.
double readBulletSpeed(IObjectWorld* owner, const char* gunName, const char* bulletPath);
} // namespace GunServices

// Two standard normal deviates by the polar method on a 32-bit linear congruential state; the
// first is returned, the second stored.
float randomGaussianPair(std::uint32_t& state, float& second);
} // namespace SimulationSystem
