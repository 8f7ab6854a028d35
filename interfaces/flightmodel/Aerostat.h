#pragma once
// A tethered balloon as the flight model moves it: a rigid body under gravity, the air's drag on
// its envelope and the forces its owner sets each step in the balloon's own axes (lift of the gas,
// the winch cord). The gas life (1 full, 0 empty) is the owner's to use; repair fills it again.
// The three kinds differ in size and mass only.
#include "interfaces/flightmodel/DynamicBody.h"
#include "interfaces/flightmodel/Result.h"

namespace TVK
{
struct SDebris;

class CAerostat : public CDynamicBody
{
public:
  struct SShape
  {
    double m_dMass;       // kg, envelope, car and crew without the gas's lift
    CVector3D m_Inertia;  // kg m², about the own axes
    double m_dDragArea;   // m², frontal area of the envelope
    double m_dDragCoefficient;
  };

  explicit CAerostat(const SShape& shape);
  virtual ~CAerostat() = default;

  // Takes pose and motion from the record; its mass when it has one, else the kind's.
  RESULT init(const SDebris& debris);
  // One step of dt seconds; a negative or non-finite dt is refused with a report.
  RESULT simulation(double dt);

  // Clamped to 0..1.
  void setGasLife(double life);
  double getGasLife() const { return m_dGasLife; }
  void repair() { m_dGasLife = 1.0; }

  // Held until set again; a non-finite component is refused with a report.
  RESULT setExternalForce_ocs(const CVector3D& force);
  RESULT setExternalMoment_ocs(const CVector3D& moment);
  const CVector3D& getExternalForce_ocs() const { return m_ExternalForce_ocs; }
  const CVector3D& getExternalMoment_ocs() const { return m_ExternalMoment_ocs; }
  const SShape& getShape() const { return m_Shape; }

private:
  // Drag of the air moving past the envelope, base axes; zero wind without an atmosphere.
  CVector3D drag_bcs() const;

  SShape m_Shape;
  double m_dGasLife = 1.0;
  CVector3D m_ExternalForce_ocs;
  CVector3D m_ExternalMoment_ocs;
};

// The streamlined observation balloon with three lobed fins.
class CAerostat_Caquot : public CAerostat
{
public:
  static const SShape SHAPE;
  CAerostat_Caquot() : CAerostat(SHAPE) {}
};

// The kite balloon: a cylinder with rounded ends.
class CAerostat_Drachen : public CAerostat
{
public:
  static const SShape SHAPE;
  CAerostat_Drachen() : CAerostat(SHAPE) {}
};

// The later, smaller streamlined balloon.
class CAerostat_M1_VLA : public CAerostat
{
public:
  static const SShape SHAPE;
  CAerostat_M1_VLA() : CAerostat(SHAPE) {}
};
} // namespace TVK
