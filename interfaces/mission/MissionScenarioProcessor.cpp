/*
 * Runs the mission's script nodes as an event-driven graph, stepped by update. In a step, due
 * timers fire first, then each incoming world message is matched to nodes, whose ids go into a
 * queue; running a node may append outgoing messages to m_Out and queue its targets in turn.
 * Nothing runs until startProcess is called, and m_Out holds the results of the latest update
 * only, so they must be read before the next one. Id swaps and destroyed ids reported from outside
 * change which entities the outgoing messages address.
 */
#include "interfaces/mission/MissionScenarioProcessor.h"

#include "interfaces/mission/MCU.h"
#include "interfaces/mission/Mission.h"

#include <cmath>

namespace MissionManagerSpace
{
// Enabled flags live in the mission's nodes and are changed by Enable and Disable nodes during a
// run, so a restart has to put the initial values back as well as clear the processor's own state.
void MissionScenarioProcessor::startProcess()
{
  stopProcess();
  for (const auto& [id, object] : m_Mission.getObjects())
    if (auto* node = dynamic_cast<MCUObject*>(object.get()))
      node->setEnabled(node->getInitiallyEnabled());
  m_bRunning = true;
}

// Positions and the date and time set from outside are not cleared here, so they carry over into
// the next start.
void MissionScenarioProcessor::stopProcess()
{
  m_bRunning = false;
  m_Out.clear();
  m_Queue.clear();
  m_Timers.clear();
  m_Counters.clear();
  m_Redirect.clear();
  m_Destroyed.clear();
  m_Lands.clear();
}

void MissionScenarioProcessor::update(float dt, const SWorldMessage* messages, int count)
{
  m_Out.clear();
  if (!m_bRunning)
    return;
  // A zero or negative dt falls back to 0.02 s, which also keeps the division in the timer case
  // from dividing by zero.
  m_fStep = dt > 0 ? dt : 0.02f;
  m_iActivations = 0;
  // Timers started in this step count from the next one, so a timer of n steps fires n steps
  // after the message that started it.
  advanceTimers();
  for (int i = 0; messages && i < count; ++i)
  {
    dispatch(messages[i]);
    runQueue();
  }
}

void MissionScenarioProcessor::advanceTimers()
{
  // Due ids are collected first because erasing from m_Timers inside the range loop would
  // invalidate its iterator.
  std::vector<int> fired;
  for (auto& [id, left] : m_Timers)
    if (--left <= 0)
      fired.push_back(id);
  for (int id : fired)
  {
    // Erased before the queue runs, so a timer whose targets lead back to it can start again;
    // emplace would ignore it while the old entry existed.
    m_Timers.erase(id);
    if (auto* timer = dynamic_cast<MCUObject*>(m_Mission.getPointerById(id)))
      fireTargets(*timer);
  }
  runQueue();
}

void MissionScenarioProcessor::dispatch(const SWorldMessage& incoming)
{
  int id = incoming.m_iMessageId;
  if (id == MSPM_TR_MISSIONBEGIN || id == MSPM_TR_SERVERINPUT)
  {
    // Mission begin and server input are not addressed to one entity: every node of the matching
    // type is queued, server inputs only when their text equals the message's.
    std::string text = incoming.getText();
    for (const auto& [nodeId, object] : m_Mission.getObjects())
    {
      if (id == MSPM_TR_MISSIONBEGIN && object->getType() == MOT_MISSION_BEGIN)
        activate(nodeId);
      else if (auto* input = dynamic_cast<MCU_TR_ServerInput*>(object.get()); input && id == MSPM_TR_SERVERINPUT)
        if (input->getText() == text)
          activate(nodeId);
    }
    return;
  }
  auto* translator = dynamic_cast<MCUTranslatorObject*>(m_Mission.getPointerById(incoming.m_iEntityId));
  if (!translator || !translator->getEnabled())
    return;
  // For a complex trigger event the links are compared with the event code in the first argument;
  // for other messages, with the message id itself.
  bool trigger = translator->getType() == MOT_COMPLEX_TRIGGER && id == MSPM_EVENT_COMPLEX_TRIGGER;
  for (const auto& link : translator->getEvents())
    if (link.m_iEvent == (trigger ? incoming.m_iArg1 : id))
      activate(link.m_iTarget);
}

void MissionScenarioProcessor::activate(int nodeId)
{
  m_Queue.push_back(nodeId);
}

// Nodes run first in, first out. The enabled flag is read when a node leaves the queue, so a
// Disable that ran earlier in the same step still stops a node already waiting.
void MissionScenarioProcessor::runQueue()
{
  while (!m_Queue.empty())
  {
    int id = m_Queue.front();
    m_Queue.pop_front();
    // The count covers the whole update, so a loop of nodes without a timer ends here. Once past
    // the limit, later messages of the same step also have their activations dropped.
    if (++m_iActivations > MAX_ACTIVATIONS)
    {
      m_Queue.clear();
      return;
    }
    auto* node = dynamic_cast<MCUObject*>(m_Mission.getPointerById(id));
    if (node && node->getEnabled())
      run(*node);
  }
}

void MissionScenarioProcessor::fireTargets(const MCUObject& node)
{
  for (int target : node.getTargets())
    activate(target);
}

SWorldMessage MissionScenarioProcessor::message(int entityId, int id) const
{
  SWorldMessage out;
  out.m_iEntityId = entityId;
  out.m_iMessageId = id;
  return out;
}

// Takes the message by value and rewrites only its entity id for each object, after applying
// swaps; destroyed entities get nothing.
void MissionScenarioProcessor::postToObjects(const MCUObject& node, SWorldMessage out)
{
  for (int object : node.getObjects())
  {
    int entity = resolve(object);
    if (m_Destroyed.count(entity))
      continue;
    out.m_iEntityId = entity;
    m_Out.push_back(out);
  }
}

void MissionScenarioProcessor::run(MCUObject& node)
{
  int id = node.getId();
  switch (node.getType())
  {
  case MOT_TIMER:
  {
    // Seconds become whole steps, rounded to nearest: 0.5 s at a step of 0.02 s gives 25. A result
    // of 0 fires the targets within the current step.
    long long steps = std::llround(static_cast<MCU_Timer&>(node).getTime() / m_fStep);
    if (steps <= 0)
      return fireTargets(node);
    // emplace leaves an existing entry alone, so activating a running timer does not restart it.
    m_Timers.emplace(id, steps);
    return;
  }
  case MOT_COUNTER:
  {
    auto& counter = static_cast<MCU_Counter&>(node);
    int& count = m_Counters[id];
    // With a limit of 3, the third activation fires the targets. With reset the count returns to 0
    // and the sixth fires again; without it the count stays at 3 and later activations stop here.
    if (count >= counter.getCounter())
      return;
    if (++count == counter.getCounter())
    {
      fireTargets(node);
      if (counter.getReset())
        count = 0;
    }
    return;
  }
  case MOT_MISSION_END:
  {
    SWorldMessage out = message(id, MSPM_TR_MISSIONEND);
    out.m_iArg1 = static_cast<MCU_TR_MissionEnd&>(node).getSucceeded() ? 1 : 0;
    m_Out.push_back(out);
    break;
  }
  case MOT_COMMAND:
  {
    auto& command = static_cast<MCU_CMD_Command&>(node);
    SWorldMessage out = message(0, command.getCommand());
    out.m_iArg1 = command.getArg1();
    out.m_iArg2 = command.getArg2();
    // A command target replaces the first argument with its resolved global id, or -1 when no
    // resolver is set.
    if (command.getTarget() != 0)
      out.m_iArg1 = m_pResolver ? m_pResolver->resolveGlobalId(command.getTarget()) : -1;
    if (command.getText().empty())
      out.put<std::uint8_t>(21, command.getFlag() ? 1 : 0);
    else
      out.setText(command.getText().c_str());
    postToObjects(node, out);
    break;
  }
  case MOT_ENABLE:
  case MOT_DISABLE:
  {
    bool enable = node.getType() == MOT_ENABLE;
    // Script nodes are switched directly, before this node's targets are queued; the message
    // posted below tells the world about the same objects.
    for (int object : node.getObjects())
      if (auto* target = dynamic_cast<MCUObject*>(m_Mission.getPointerById(resolve(object))))
        target->setEnabled(enable);
    postToObjects(node, message(0, enable ? MSPM_CMD_ENABLE : MSPM_CMD_DISABLE));
    break;
  }
  case MOT_SPAWNER:
    for (int object : node.getObjects())
    {
      auto* entity = dynamic_cast<MCU_TR_Entity*>(m_Mission.getPointerById(object));
      if (!entity || m_Destroyed.count(object))
        continue;
      SWorldMessage out = message(object, MSPM_TR_SPAWN);
      out.m_iArg1 = entity->getMissionObjectID();
      out.m_iArg2 = static_cast<MCU_Spawner&>(node).getValue();
      m_Out.push_back(out);
    }
    break;
  case MOT_SUBTITLE:
    m_Out.push_back(message(id, MSPM_CMD_SUBTITLE));
    break;
  case MOT_OBJECTIVE:
  {
    auto& objective = static_cast<MCU_TR_MissionObjective&>(node);
    SWorldMessage out = message(id, MSPM_TR_MISSIONOBJECT);
    out.put<std::uint8_t>(21, std::uint8_t(objective.getCoalition()));
    out.put<std::uint16_t>(23, std::uint16_t(objective.getObjectiveType()));
    out.put<std::int32_t>(25, objective.getSuccess() ? 1 : 0);
    out.put<std::uint8_t>(29, std::uint8_t(objective.getIconType()));
    for (int i = 0; i < 3; ++i)
      out.put<double>(37 + 8 * std::size_t(i), objective.getPosition()[i]);
    m_Out.push_back(out);
    break;
  }
  case MOT_MEDIA:
  {
    auto& media = static_cast<MCU_CMD_Media&>(node);
    SWorldMessage out = message(id, media.getFile().empty() ? MSPM_CMD_SET_MEDIA_DATA : MSPM_CMD_SET_MEDIA_FILE);
    if (media.getFile().empty())
      out.put<std::uint16_t>(21, std::uint16_t(media.getMediaKind()));
    else
      out.setText(media.getFile().c_str());
    m_Out.push_back(out);
    break;
  }
  case MOT_LAND:
  {
    SWorldMessage out = message(0, MSPM_CMD_LAND);
    out.m_iArg1 = static_cast<MCU_CMD_Land&>(node).getAirfield();
    postToObjects(node, out);
    // Remembered until stopProcess so that getCMDLandIds can find this order later.
    m_Lands.insert(id);
    break;
  }
  case MOT_DELETE:
    for (int object : node.getObjects())
    {
      int entity = resolve(object);
      SWorldMessage out = message(entity, MSPM_CMD_DELETE);
      out.m_iArg2 = entity;
      if (!m_Destroyed.count(entity))
        m_Out.push_back(out);
    }
    break;
  case MOT_NEXT_MISSION:
  {
    SWorldMessage out = message(id, MSPM_CMD_NEXTMISSION);
    out.setText(static_cast<MCU_CMD_NextMission&>(node).getMissionFile().c_str());
    m_Out.push_back(out);
    break;
  }
  case MOT_MISSION_BEGIN:
  case MOT_SERVER_INPUT:
    break;
  default:
    // Translators stand for world objects: activating one does nothing.
    return;
  }
  // Reached by the cases that break; timers and counters return earlier because they decide
  // themselves when their targets fire.
  fireTargets(node);
}

int MissionScenarioProcessor::resolve(int entityId) const
{
  auto found = m_Redirect.find(entityId);
  return found == m_Redirect.end() ? entityId : found->second;
}

void MissionScenarioProcessor::swapIds(int a, int b, int)
{
  // Both ids are resolved before either entry is written, so repeated swaps compose. After
  // swapping 5 and 9, then 5 and 7, id 5 leads to 7, 7 to 9 and 9 to 5.
  int toA = resolve(a), toB = resolve(b);
  m_Redirect[a] = toB;
  m_Redirect[b] = toA;
}

void MissionScenarioProcessor::destroyID(int entityId, bool)
{
  m_Destroyed.insert(entityId);
}

void MissionScenarioProcessor::setTRPosition(int entityId, const double position[3])
{
  m_Positions[entityId] = {position[0], position[1], position[2]};
}

void MissionScenarioProcessor::setCurrentDateTime(int year, int month, int day, int hour, int minute, int second)
{
  m_DateTime = {year, month, day, hour, minute, second};
}

// A position set from outside wins, then that of the mission object linked to an entity node, then
// the object's own. On false, out is left untouched.
bool MissionScenarioProcessor::position(int entityId, double out[3]) const
{
  auto found = m_Positions.find(entityId);
  const MissionObject* object = m_Mission.getPointerById(entityId);
  if (auto* entity = dynamic_cast<const MCU_TR_Entity*>(object); entity && entity->getMissionObjectPointer())
    object = entity->getMissionObjectPointer();
  const double* from = found != m_Positions.end() ? found->second.data() : object ? object->getPosition() : nullptr;
  if (!from)
    return false;
  std::copy(from, from + 3, out);
  return true;
}

int MissionScenarioProcessor::getCMDLandIds(int entityId, float radius, int* out, int capacity) const
{
  double here[3], there[3];
  bool located = position(entityId, here);
  int count = 0;
  for (int id : m_Lands)
  {
    if (count >= capacity)
      break;
    // The cast needs no check on type because only the Land case of run inserts into m_Lands.
    int airfield = static_cast<const MCU_CMD_Land*>(m_Mission.getPointerById(id))->getAirfield();
    // Distance is horizontal, over x and z: offsets of 300 and 400 give 500 whatever the height.
    // An order naming this very entity as its airfield matches even when no position is known.
    bool near = located && position(airfield, there) &&
                std::hypot(here[0] - there[0], here[2] - there[2]) <= double(radius);
    if (airfield == entityId || near)
      out[count++] = id;
  }
  return count;
}

// Returns 0 for an id that is not a script node, and cuts the list at capacity. Swapped ids are
// applied, but destroyed objects are still listed.
int MissionScenarioProcessor::getObjectsByTargetId(int commandId, int* out, int capacity) const
{
  auto* node = dynamic_cast<const MCUObject*>(m_Mission.getPointerById(commandId));
  int count = 0;
  for (int i = 0; node && i < node->getObjectsCount() && count < capacity; ++i)
    out[count++] = resolve(node->getObjectByIndex(i));
  return count;
}
} // namespace MissionManagerSpace
