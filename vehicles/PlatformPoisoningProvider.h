#pragma once
// The gas of a platform's own guns in its closed fighting compartment, and the compartment's
// ventilation: the running engine, the fan or an open hatch blow it out.
#include "objects/OxygenProvider.h"

#include <cstdint>

namespace SimulationSystem
{
class CPhysPlatform;

class CPlatformPoisoningProvider : public virtual COxygenProvider
{
public:
  // Command of the owner: bit 0 some engine works, bit 1 the fan runs, bit 4 gas present.
  static constexpr std::int32_t COMPARTMENT_COMMAND = 20011;
  static constexpr std::uint32_t ENGINE_BIT = 1u << 0;
  static constexpr std::uint32_t FAN_BIT = 1u << 1;
  static constexpr std::uint32_t GAS_BIT = 1u << 4;
  static constexpr std::uint16_t COMMAND_FLAGS = 2;
  static constexpr int MAX_SEATS = 5;
  static constexpr float FULL_VENTILATION = 1.0f;
  static constexpr float HATCH_VENTILATION = 0.5f;
  // At most this the gas stays.
  static constexpr float CLOSED_VENTILATION = 0.25f;

  // The base binding, then "GunGasPoisoning" when the owner is a physics platform.
  void setLinkedObject(CPhysicsBody* owner, CFGREADER* config) override;
  // 1 while gas is present, else minus the ventilation.
  float getPoisoningLevel() override;
  float getPoisoningRate() override { return m_fGasRate; }
  float getRecoveryRate() override { return getVentilation() * m_fVentilatedGasRate; }
  float getVentilation() override;
  // The second argument is the amount; taken only in a closed compartment.
  int addGunGas(void* source, float amount) override;
  // Once per platform step: the gas counts down, ventilation clears it, bit 4 follows it.
  virtual void update(float dt);

  float getGasLevel() const { return m_fGasLevel; }
  float getGasFactor() const { return m_fGasFactor; }
  float getVentilatedGasRate() const { return m_fVentilatedGasRate; }
  bool hasEngineVentilation() const { return m_bEngineVentilation; }
  bool hasFanVentilation() const { return m_bFanVentilation; }
  int getSeatCount() const { return m_SeatCount; }
  std::int32_t getSeatId(int index) const { return m_SeatIds[index]; }

private:
  void readGunGas(CFGREADER* config);
  bool seatHatchOpen(std::int32_t site) const;

  CPhysPlatform* m_pPlatform = nullptr;
  float m_fGasLevel = 0.0f;
  float m_fGasFactor = 10.0f;
  float m_fGasRate = 0.05f;
  float m_fVentilatedGasRate = 0.05f;
  bool m_bEngineVentilation = false;
  bool m_bFanVentilation = false;
  std::uint8_t m_SeatCount = 0;
  std::int32_t m_SeatIds[MAX_SEATS] = {};
};
} // namespace SimulationSystem
