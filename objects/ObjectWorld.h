#pragma once
// What world objects need of the world that holds them. The simulation thread implements it; the
// object core reaches the world only through it, so the object libraries sit below the simulation.
#include "script/runtime/ExpHost.h"

#include <cstdint>

class CAsyncMessageQueue;
class CCrtRandom;
class CFGREADER;

namespace Collision
{
class IOutliner;
}

namespace MissionManagerSpace
{
class MissionManager;
class MissionObject;
}

namespace SoundEngine
{
class ISoundManager;
}

namespace inputinterface
{
class InputBuffer;
}

namespace SimulationSystem
{
class IExpressionMan;
class CGameObject;
class CPhysicsBody;
struct SMissionTime;
struct SObjectAttr;
struct SScriptEvent;
struct SBatchObject;

// The target of sendMissionMessage that stands for the mission object's own peer.
constexpr std::int32_t MISSION_OWNER_TARGET = -2;

// The fixed world step in seconds (50 per simulated second).
constexpr double WORLD_STEP_LENGTH = 0.02;

class IObjectWorld : public IExpHost
{
public:
  // The registered object of a GID, or null; callable from any thread.
  virtual CGameObject* getObject(std::int32_t gid) = 0;
  // A local object made from the configuration at path, registered and initialised with attr;
  // null when it cannot be made. Callable from any thread.
  virtual CGameObject* createObject(const char* path, std::int32_t unused, const SObjectAttr* attr) = 0;
  // A fault found while objects are made or stepped, for the frame's error queue.
  virtual void reportObjectError(const char* text) = 0;
  // A fault in what peer sender sent: of each sender and kind, the world may say fewer lines.
  virtual void reportPeerFault(std::int32_t sender, const char* kind, const char* text)
  {
    (void)sender;
    (void)kind;
    reportObjectError(text);
  }
  // The receiver of the collision shapes' outlines.
  virtual Collision::IOutliner* getOutliner() = 0;
  // Simulated seconds of the world clock.
  virtual double getSimTime() const = 0;
  // The step in seconds; negative until the world runs.
  virtual double getStepLength() const = 0;
  // The mission clock for scripts, zero without one, and the season code ("su", "wi", ...).
  virtual void fillMissionTime(SMissionTime& time) const = 0;
  virtual const char* getSeason() const = 0;
  // Seconds of round trip to the hub of the peer of net index (−1: this peer).
  virtual float getClientPing(int index) const = 0;
  virtual SoundEngine::ISoundManager* getSoundManager() const = 0;
  // The buffer of named player controls that controllers register with; null when there is none.
  virtual inputinterface::InputBuffer* getInputBuffer() const = 0;
  // The crew member whose view the cockpit camera shows, and the camera's target; null when unset.
  virtual CPhysicsBody* getCockpitViewer() const = 0;
  virtual CGameObject* getCockpitTarget() const = 0;
  virtual IExpressionMan* getScriptMan() const = 0;
  // The queue that the controller reads.
  virtual CAsyncMessageQueue* getOutQueue() = 0;
  // The world's own 15-bit C run-time generator; any thread may step it.
  virtual CCrtRandom& getCrtRandom() = 0;
  // The loaded mission's library (landscape and surface databases); null without a mission.
  virtual MissionManagerSpace::MissionManager* getMissionManager() const = 0;
  // Takes a local object out of the world and destroys it; false when it was not in it.
  virtual bool removeObject(CGameObject* object) = 0;
  // An object of this world was marked for the removal pass: the pass has something to look for.
  virtual void noteRemovalMark() {}
  // A body gained or lost a child.
  virtual void onAttachChanged(CPhysicsBody* parent, CPhysicsBody* child, bool attached) = 0;
  // 0 single world, 1 network server, 2 network client.
  virtual std::int32_t getNetMode() const = 0;
  // Attaches body at site of the body parentGid during the next frame; −1 detaches it.
  virtual void queueAttach(CPhysicsBody* body, std::int32_t parentGid, std::int32_t site) = 0;
  // "text: player (object)" on the mission's chat; false without a mission.
  virtual bool postBodyNotice(const char* text, const CGameObject* body) = 0;
  // A game-mission message without data to the peer of net index target (−1 all peers,
  // MISSION_OWNER_TARGET the mission object's own); false without a mission.
  virtual bool sendMissionMessage(std::int32_t target, std::int32_t type, std::int32_t param1,
                                  std::int32_t param2) = 0;
  // A run-time static of the mission library (kind, model, position, orientation) filed in its
  // kind's database, or null; and its removal again.
  virtual MissionManagerSpace::MissionObject* createStaticObject(std::int32_t type, const char* path, double x,
                                                                 double y, double z, float a, float b, float c) = 0;
  virtual bool unregisterStatic(MissionManagerSpace::MissionObject* object) = 0;

  // Services of the damage family. Body steps run on workers, while the mission and its sends
  // belong to the simulation thread: the three queue calls keep what they are given, under a
  // lock, until the simulation thread hands it on after the bodies' step.
  // The world's cached configuration of a script path, or null.
  virtual CFGREADER* getObjectConfig(const char* path) = 0;
  // A game-mission message (type, payload, first parameter) to the mission object's owner.
  virtual void queueMissionMessage(std::int32_t type, const void* data, std::int32_t size,
                                   std::int32_t param1 = 0) = 0;
  // The mission's daylight, 0 (night) to 1 (day); 1 without a mission.
  virtual float getDaylightFactor() const = 0;
  // A system chat line from "#" to every player.
  virtual void queueSystemChat(const char* text, const char* type) = 0;
  // A mission-script event of an unattached body, for the mission's script relay.
  virtual void queueScriptEvent(std::int32_t sender, CPhysicsBody* body, const SScriptEvent& event) = 0;
  // The server rules' "killNotification".
  virtual bool getKillNotification() const = 0;
  // The server account's personage nickname.
  virtual const char* getPersonageNick() const = 0;
  // A new pooled object of the batch handler of a script path, or null. A non-zero expected size
  // must be the record size of the handler's class.
  virtual SBatchObject* spawnBatchObject(const char* path, std::int32_t expectedSize) = 0;
  // A part's damage level of a damageable static, set through the mission (simulation thread);
  // false without a mission or before its library is attached.
  virtual bool setStaticDamageLevel(std::int32_t missionObject, std::int16_t part, float level) = 0;
  // While every object goes at a mission's end, or without a loaded mission: objects then make
  // nothing new.
  virtual bool isClosing() const = 0;

protected:
  ~IObjectWorld() = default;
};
} // namespace SimulationSystem
