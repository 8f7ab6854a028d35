#pragma once
// The builders of the pipeline fuel system's elements from the internal blocks of "FUEL_SYSTEM",
// and the placing of an element in the aircraft. Each opens its block's record in the block
// context, reports its faults with the block path and answers 0 when the element was created.
#include "interfaces/flightmodel/Result.h"

#include <memory>

class CFGREADER;
struct CFGVARIABLE;

namespace TVK
{
class CAeroplane;
class CPipelineSystem;
class CSelectorSpecification;
class CVector3D;
struct SConnection;
} // namespace TVK

namespace SimulationSystem
{
class CPlane;
struct SCFGBlockInfo;

// On the aircraft part of a convex of the collision model, the position (aircraft frame) taken
// into that part's frame; refuses a part or a position that differs from one already in the
// connection.
TVK::RESULT setPositionByCollisionName(const CPlane& plane, const TVK::CAeroplane& aeroplane, const char* convex,
                                       const TVK::CVector3D& position, TVK::SConnection& connection);
// The same on the part of the connection's engine.
TVK::RESULT setPositionByEngine(const TVK::CAeroplane& aeroplane, const TVK::CVector3D* position,
                                TVK::SConnection& connection);

TVK::RESULT createFitting(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                          const CFGVARIABLE& variable);
TVK::RESULT createTank(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                       const CFGREADER& block);
// tank is the record of the enclosing "TANK" block.
TVK::RESULT createTankPort(const TVK::CAeroplane& aeroplane, int tankPart, TVK::CPipelineSystem& system, int tankNumber,
                           const CFGREADER& block, SCFGBlockInfo& tank);

TVK::RESULT createValve(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                        const CFGREADER& block);
TVK::RESULT createTap(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                      const CFGREADER& block);
TVK::RESULT createSelectorStates(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                                 const CFGREADER& block);
TVK::RESULT createSelectorState(const CFGREADER& block, TVK::CSelectorSpecification& selector, SCFGBlockInfo& enclosing);
TVK::RESULT createHandPump(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                           const CFGREADER& block);
TVK::RESULT createElectricPump(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                               const CFGREADER& block);
TVK::RESULT createMotorPump(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                            const CFGREADER& block);
TVK::RESULT createEngineFuelPort(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                                 const CFGREADER& block);
TVK::RESULT createOutPort(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                          const CFGREADER& block);

TVK::RESULT createPressureSensor(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                                 const CFGREADER& block);
TVK::RESULT createFlowSensor(TVK::CPipelineSystem& system, const CFGREADER& block);
TVK::RESULT createQuantitySensor(const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system, const CFGREADER& block);

// The internal blocks "STATE" and "PROCEDURE" of "AUTO_CONTROL"; enclosing is its record.
TVK::RESULT createAutoControlState(TVK::CPipelineSystem& system, const CFGREADER& block, SCFGBlockInfo& enclosing);
TVK::RESULT createAutoControlProcedure(const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                                       const CFGREADER& block, SCFGBlockInfo& enclosing);
} // namespace SimulationSystem
