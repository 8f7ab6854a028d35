/*
 * Fills the object factory with one creator per class name, so that text from a configuration file
 * can be turned into a C++ object. Each row ties three things together: the string key, the
 * creator template and the concrete type the template is instantiated with. The function only
 * registers; it builds no game object itself and keeps no state of its own, so whatever is created
 * later comes from the creators held by the factory it was given. It has to run before the first
 * lookup by name, or that lookup finds no row.
 */
#include "RegisteredClasses.h"

#include "ai/aircraft/AerostatMonitor.h"
#include "ai/aircraft/CameraOperatorMonitor.h"
#include "ai/aircraft/pilot/PlaneAI.h"
#include "ai/ground/TurretAI.h"
#include "aircraft/object/Plane.h"
#include "cameras/BotAimingHead.h"
#include "cameras/BotHead.h"
#include "cameras/GoProCamera.h"
#include "cameras/MouseControlCameraOperator.h"
#include "cameras/RobotCameraOperator.h"
#include "collision/blocks/StaticBlock.h"
#include "collision/forest/ForestBody.h"
#include "collision/blocksarray/BlocksArray.h"
#include "collision/terrain/TerrainArray.h"
#include "crew/bot/Bot.h"
#include "crew/EjectionPlace.h"
#include "crew/EjectorController.h"
#include "crew/character/BotCharacter.h"
#include "crew/fieldbots/BFManager.h"
#include "crew/fieldbots/BotFieldController.h"
#include "mission/Airfield.h"
#include "mission/ComplexTrigger.h"
#include "mission/DFMission.h"
#include "mission/Flag.h"
#include "mission/GameChat.h"
#include "mission/GameMission.h"
#include "objects/BotController.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/inputcontrollers/PlaneInputController.h"
#include "objects/inputcontrollers/PlatformInputController.h"
#include "objects/inputcontrollers/VehicleInputController.h"
#include "objects/SharedGroup.h"
#include "objects/turretinput/CommanderInputController.h"
#include "objects/turretinput/TurretInputController.h"
#include "objects/turretinput/TurretRadioAIInputController.h"
#include "effects/areas/AIPoi.h"
#include "effects/areas/InfluenceArea.h"
#include "effects/batch/AeroplaneFragment.h"
#include "effects/batch/Explosion.h"
#include "effects/batch/BatchFactory.h"
#include "effects/ordnance/AttachedStores.h"
#include "effects/ordnance/FlareGun.h"
#include "effects/ordnance/Torpedo.h"
#include "effects/debris/FlexRope.h"
#include "effects/debris/Rope.h"
#include "effects/debris/SolidTrash.h"
#include "effects/debris/Trash.h"
#include "effects/scenery/Aerostat.h"
#include "effects/scenery/AnimationOperator.h"
#include "effects/scenery/Parachute.h"
#include "effects/scenery/ParatroopersCreator.h"
#include "effects/scenery/Selector.h"
#include "effects/scenery/Spotlight.h"
#include "effects/scenery/Spotter.h"
#include "effects/scenery/Windsock.h"
#include "effects/scenery/Banner.h"
#include "effects/scenery/DummyObject.h"
#include "mission/CloudSky.h"
#include "mission/DistantLOD.h"
#include "effects/debris/StaticEmitter.h"
#include "recording/tracks/TrackBody.h"
#include "recording/tracks/TrackCamera.h"
#include "recording/tracks/TrackMission.h"
#include "simulation/CameraOperator.h"
#include "simulation/StaticExplosions.h"
#include "turrets/Turret.h"
#include "turrets/TurretRiffle.h"
#include "vehicles/CommanderPlace.h"
#include "vehicles/TankCommandsPool.h"

namespace SimulationSystem
{
// The classes that configuration files may name in "class_name", in registration order:
// replicated classes (CNetCreator) first, then the simulated-only ones (CSimCreator). Each
// subsystem adds its rows here as its classes land; a name without a row is refused by create.
// Naming every class here, beside main, is also what keeps their code in the link.
void registerObjectClasses(CGameObjectFactory& factory)
{
  // Every row hands over a freshly allocated creator as a raw pointer. Nothing here keeps or
  // deletes it, so from this call on only the factory can reach it.
  factory.registerCreator("CGameMission", new CNetCreator<CGameMission>);
  // The key is a plain string that the compiler can't compare with the template argument. When a
  // row is copied, change both: a row with only the key edited still compiles and builds the old
  // class under the new name.
  factory.registerCreator("CDFMission", new CNetCreator<CDFMission>);
  factory.registerCreator("CGameChat", new CNetCreator<CGameChat>);
  factory.registerCreator("CSharedGroup", new CNetCreator<CSharedGroup>);
  factory.registerCreator("CStaticBlock", new CNetCreator<CStaticBlock>);
  factory.registerCreator("CInfluenceArea", new CNetCreator<CInfluenceArea>);
  factory.registerCreator("CAIPoi", new CNetCreator<CAIPoi>);
  factory.registerCreator("CAnimationOperator", new CNetCreator<CAnimationOperator>);
  factory.registerCreator("CParatroopersCreator", new CNetCreator<CParatroopersCreator>);
  factory.registerCreator("CAirfield", new CNetCreator<CAirfield>);
  // The field and its controller are separate rows with different creators: CBotField is
  // replicated, while CBotFieldController further down exists only in the simulation.
  factory.registerCreator("CBotField", new CNetCreator<CBotField>);
  factory.registerCreator("CTerrainArray", new CNetCreator<CTerrainArray>);
  factory.registerCreator("CForestBody", new CNetCreator<CForestBody>);
  factory.registerCreator("CBlocksArray", new CNetCreator<CBlocksArray>);
  factory.registerCreator("CTankCommandsPool", new CNetCreator<CTankCommandsPool>);
  factory.registerCreator("CComplexTrigger", new CNetCreator<CComplexTrigger>);
  factory.registerCreator("CFlag", new CNetCreator<CFlag>);
  // Renaming a C++ class must leave its key as it is, because existing configuration files hold
  // the string and not the type.
  factory.registerCreator("CBot", new CNetCreator<CBot>);
  factory.registerCreator("CBotCharacter", new CNetCreator<CBotCharacter>);
  factory.registerCreator("CBotHead", new CNetCreator<CBotHead>);
  factory.registerCreator("CBotAimingHead", new CNetCreator<CBotAimingHead>);
  // The operator is an ordinary replicated object; the orders it gets from the mission pass
  // through CCameraOperatorMonitor, which has its own simulated-only row.
  factory.registerCreator("CCameraOperator", new CNetCreator<CCameraOperator>);
  factory.registerCreator("CRobotCameraOperator", new CNetCreator<CRobotCameraOperator>);
  factory.registerCreator("CMouseControlCameraOperator", new CNetCreator<CMouseControlCameraOperator>);
  factory.registerCreator("CGoProCamera", new CNetCreator<CGoProCamera>);
  factory.registerCreator("CBFManager", new CNetCreator<CBFManager>);
  factory.registerCreator("CTrackBody", new CNetCreator<CTrackBody>);
  factory.registerCreator("CTrackCamera", new CNetCreator<CTrackCamera>);
  factory.registerCreator("CTurret", new CNetCreator<CTurret>);
  // No included header bears this class's name; the type arrives through one of the others. Check
  // for such passengers before dropping an include that seems to have no row.
  factory.registerCreator("CPlaneTurret", new CNetCreator<CPlaneTurret>);
  factory.registerCreator("CTurretRiffle", new CNetCreator<CTurretRiffle>);
  factory.registerCreator("CPlane", new CNetCreator<CPlane>);
  // The creator is chosen row by row and can't be told from the position in the list: this row and
  // the two monitors after it use CSimCreator, and the rows that follow return to CNetCreator.
  factory.registerCreator("CTrackMission", new CSimCreator<CTrackMission>);
  // The monitor is registered apart from CAerostat and finds its balloon by a dynamic_cast of the
  // body it controls. Configured on a body of another class, it is still created but ignores the
  // commands it gets.
  factory.registerCreator("CAerostatMonitor", new CSimCreator<CAerostatMonitor>);
  // This one tests the body's object type instead, and passes camera orders on only when that type
  // is GOT_CAMERAOPERATOR.
  factory.registerCreator("CCameraOperatorMonitor", new CSimCreator<CCameraOperatorMonitor>);
  factory.registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
  factory.registerCreator("CFlareGun", new CNetCreator<CFlareGun>);
  // From here to CDropFuelTank the rows name types without a header of their own name in the
  // include list. Each still needs its own row, since being related to a registered class or
  // sharing its header does not make a name known to the factory.
  factory.registerCreator("CAttachedObject", new CNetCreator<CAttachedObject>);
  factory.registerCreator("CBallistics", new CNetCreator<CBallistics>);
  factory.registerCreator("CRocket", new CNetCreator<CRocket>);
  factory.registerCreator("CCumulativeRocket", new CNetCreator<CCumulativeRocket>);
  factory.registerCreator("CClusterBallistics", new CNetCreator<CClusterBallistics>);
  factory.registerCreator("CClusterBombPusher", new CNetCreator<CClusterBombPusher>);
  factory.registerCreator("CSolidAttachedObject", new CNetCreator<CSolidAttachedObject>);
  factory.registerCreator("CParachutedContainer", new CNetCreator<CParachutedContainer>);
  factory.registerCreator("CDropFuelTank", new CNetCreator<CDropFuelTank>);
  factory.registerCreator("CTorpedo", new CNetCreator<CTorpedo>);
  factory.registerCreator("CParachute", new CNetCreator<CParachute>);
  factory.registerCreator("CAerostat", new CNetCreator<CAerostat>);
  factory.registerCreator("CStaticEmitter", new CNetCreator<CStaticEmitter>);
  factory.registerCreator("CSpotlight", new CNetCreator<CSpotlight>);
  factory.registerCreator("CSpotter", new CNetCreator<CSpotter>);
  factory.registerCreator("CWindsock", new CNetCreator<CWindsock>);
  factory.registerCreator("CCloudSky", new CNetCreator<CCloudSky>);
  factory.registerCreator("CBanner", new CNetCreator<CBanner>);
  factory.registerCreator("CDummyObject", new CNetCreator<CDummyObject>);
  factory.registerCreator("CDistantLOD", new CNetCreator<CDistantLOD>);
  factory.registerCreator("CStaticExplosions", new CNetCreator<CStaticExplosions>);
  factory.registerCreator("CExplosion", new CNetCreator<CExplosion>);
  factory.registerCreator("CTrash", new CNetCreator<CTrash>);
  // A variant gets its own key beside CTrash, so the configuration picks between them by name
  // alone.
  factory.registerCreator("CTrashAnimated", new CNetCreator<CTrashAnimated>);
  factory.registerCreator("CSelector", new CNetCreator<CSelector>);
  factory.registerCreator("CSolidTrash", new CNetCreator<CSolidTrash>);
  factory.registerCreator("CSolidDebris", new CNetCreator<CSolidDebris>);
  // The parts of a rope are registered as well as the ropes, which makes CRopeNode and CRopeSeg
  // creatable by name in their own right.
  factory.registerCreator("CRopeNode", new CNetCreator<CRopeNode>);
  factory.registerCreator("CRope", new CNetCreator<CRope>);
  factory.registerCreator("CRopeSeg", new CNetCreator<CRopeSeg>);
  factory.registerCreator("CFlexRope", new CNetCreator<CFlexRope>);
  factory.registerCreator("CWireRope", new CNetCreator<CWireRope>);
  factory.registerCreator("CAeroplaneFragment", new CNetCreator<CAeroplaneFragment>);
  // Controllers take CSimCreator, in contrast to the bodies they steer: CBot, CPlane and CTurret
  // above are all replicated.
  factory.registerCreator("CBotInputController", new CSimCreator<CBotInputController>);
  factory.registerCreator("CBotController", new CSimCreator<CBotController>);
  factory.registerCreator("CEjectorController", new CSimCreator<CEjectorController>);
  // The two places are replicated although they stand between controllers; CEjectorController just
  // above and CCommanderInputController below are their simulated-only neighbours.
  factory.registerCreator("CEjectionPlace", new CNetCreator<CEjectionPlace>);
  factory.registerCreator("CCommanderPlace", new CNetCreator<CCommanderPlace>);
  // From this row to the end each creator is a CSimCreator. A replicated class added at the end
  // needs CNetCreator, so don't copy the nearest row blindly.
  factory.registerCreator("CBotFieldController", new CSimCreator<CBotFieldController>);
  factory.registerCreator("CPlaneInputController", new CSimCreator<CPlaneInputController>);
  factory.registerCreator("CPlatformInputController", new CSimCreator<CPlatformInputController>);
  factory.registerCreator("CPlatformAI", new CSimCreator<CPlatformAI>);
  // The key leaves out the namespace: configuration says CPlaneAI while the type is AI::CPlaneAI.
  // Aircraft tasks cast their owner to exactly this type, so under another controller they run
  // without a pilot.
  factory.registerCreator("CPlaneAI", new CSimCreator<AI::CPlaneAI>);
  // Also from namespace AI, with the bare name as key; the qualifier is needed here because this
  // function lives in SimulationSystem.
  factory.registerCreator("CTurretAI", new CSimCreator<AI::CTurretAI>);
  factory.registerCreator("CTurretInputController", new CSimCreator<CTurretInputController>);
  factory.registerCreator("CTurretRadioAIInputController", new CSimCreator<CTurretRadioAIInputController>);
  factory.registerCreator("CCommanderInputController", new CSimCreator<CCommanderInputController>);
  factory.registerCreator("CVehicleInputController", new CSimCreator<CVehicleInputController>);
  factory.registerCreator("CVehicleTurretInputController", new CSimCreator<CVehicleTurretInputController>);
}
} // namespace SimulationSystem
