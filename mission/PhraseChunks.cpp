/*
 * Picks the words for the variable parts of a phrase: distances, directions, wind, callsigns, map
 * squares, targets and numbered arguments. Each chunk loads its word lists or threshold tables in
 * readConfig, and generate later turns the request's vector, speaker, recipient or variables into
 * a table lookup or a list index. The chosen words go to say in the order they are spoken. When
 * required input or a table is missing, generate returns without saying anything, so the rest of
 * the phrase still gets composed.
 */
#include "mission/PhraseChunks.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/common/UVarValues.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/GameChat.h"
#include "mission/GameMission.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "turrets/Turret.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SimulationSystem
{
namespace
{

// All four components count, the last one included, so a vector meant as a plain direction needs a
// zero there for its length to be the spatial one.
float vectorLength(const std::array<double, 4>& v)
{
  return float(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]));
}

// Get2DAngle(z, x) in [0, 2π).
float angleOf(double z, double x)
{
  float a = _3DMath::Get2DAngle(float(z), float(x));
  return a < 0.0f ? a + 2.0f * std::numbers::pi_v<float> : a;
}

// An angle less a heading, in [0, 2π).
float relativeAngle(float angle, float heading)
{
  // One correction each way is enough only while the angle and the heading are each within a
  // single turn. An angle of 0.5 with a heading of 6.0 gives -5.5, which becomes about 0.78.
  float a = angle - heading;
  if (a < 0.0f)
    a += 2.0f * std::numbers::pi_v<float>;
  if (a >= 2.0f * std::numbers::pi_v<float>)
    a -= 2.0f * std::numbers::pi_v<float>;
  return a;
}

// Wraps the index round the list, so any number yields a word: with 5 words, index 7 gives the
// third. The list must not be empty, since the modulo would divide by zero; callers check that
// first.
const std::string& wordAt(const std::vector<std::string>& words, std::uint32_t index)
{
  return words[index % words.size()];
}

// Turns a value into a valid index by clamping it to the ends of the list. The negated test sends
// NaN and negative values to 0, and the upper bound is compared before the cast, so a huge value
// is not converted out of range. size must be at least 1.
std::size_t limitIndex(double value, std::size_t size)
{
  if (!(value > 0.0))
    return 0;
  return value >= double(size) ? size - 1 : std::size_t(value);
}

// Returns null as soon as a link from chat to landscape is missing; the callers then carry on with
// sizes or a ground height of zero.
MissionManagerSpace::DBLandscape* landscapeOf(const CGameChat* chat)
{
  IObjectWorld* world = chat ? chat->getWorld() : nullptr;
  MissionManagerSpace::MissionManager* manager = world ? world->getMissionManager() : nullptr;
  return manager ? manager->getDBLandscape() : nullptr;
}
} // namespace

void CPhraseValChunk::readConfig(const CFGREADER& config)
{
  readValueTable(config, getConfigKey(), 1.0f, m_Values);
}

// The word passed in is ignored, because it is only the token that selected this chunk.
// computeValue supplies the measured quantity, and the nearest table entry supplies the word.
// Nothing is said when the value lies too far past the last threshold.
void CPhraseValChunk::generate(const char*, SPhraseOutput& out, const SPhraseRequest& request)
{
  if (!hasSpeaker(request) || !request.m_pVector || m_Values.empty())
    return;
  const float v = computeValue(*request.m_pSpeaker, *request.m_pRecipient, *request.m_pVector);
  if (const SPhraseValue* entry = findNearestValue(m_Values, v))
    say(entry->m_szWord, out, request);
}

float CPhraseAltChunk::computeValue(const SRadioSpeakerInfo&, const SRadioSpeakerInfo&,
                                    const std::array<double, 4>& v) const
{
  return float(v[1]);
}

float CPhraseDistanceChunk::computeValue(const SRadioSpeakerInfo&, const SRadioSpeakerInfo&,
                                         const std::array<double, 4>& v) const
{
  return vectorLength(v);
}

// Takes the vector as a position and measures the horizontal distance from the speaker, leaving
// out the height in v[1]. Offsets of 300 and 400 give 500.
float CPhraseSubTDistanceChunk::computeValue(const SRadioSpeakerInfo& speaker, const SRadioSpeakerInfo&,
                                             const std::array<double, 4>& v) const
{
  const double dx = v[0] - speaker.m_vPos[0];
  const double dz = v[2] - speaker.m_vPos[2];
  return float(std::sqrt(dx * dx + dz * dz));
}

float CPhraseDirectionHeightChunk::computeValue(const SRadioSpeakerInfo&, const SRadioSpeakerInfo&,
                                                const std::array<double, 4>& v) const
{
  return float(v[1]);
}

void CPhraseDirectionChunk::readConfig(const CFGREADER& config)
{
  // The thresholds are scaled by DEGREE so that they can be compared with the radians that
  // computeValue returns.
  readValueTable(config, getConfigKey(), DEGREE, m_Angles);
}

void CPhraseDirectionChunk::generate(const char*, SPhraseOutput& out, const SPhraseRequest& request)
{
  // A vector shorter than m_fMinLength is too short to give a meaningful direction, so nothing is
  // said.
  if (!hasSpeaker(request) || !request.m_pVector || m_Angles.empty() ||
      vectorLength(*request.m_pVector) < m_fMinLength)
    return;
  const float v = computeValue(*request.m_pSpeaker, *request.m_pRecipient, *request.m_pVector);
  // The lookup does not wrap round: an angle just below a full turn is compared with the last
  // entries and not with the one at 0. To get the first word again there, the table needs a
  // closing entry near 360 degrees.
  if (const SPhraseValue* entry = findNearestValue(m_Angles, v))
    say(entry->m_szWord, out, request);
}

float CPhraseDirectionChunk::computeValue(const SRadioSpeakerInfo& speaker, const SRadioSpeakerInfo&,
                                          const std::array<double, 4>& v) const
{
  // The vector itself is the direction here, without subtracting the speaker's position. The
  // result is relative to the speaker's heading, so 0 is straight ahead.
  return relativeAngle(angleOf(v[2], v[0]), speaker.m_fHeading);
}

float CPhraseAbsDirectionChunk::computeValue(const SRadioSpeakerInfo&, const SRadioSpeakerInfo&,
                                             const std::array<double, 4>& v) const
{
  return angleOf(v[2], v[0]);
}

CPhraseSubAbsDirectionChunk::CPhraseSubAbsDirectionChunk(SoundEngine::ISoundManager* sounds, CGameMission* mission,
                                                         CGameChat* chat)
  : CPhraseDirectionChunk(sounds, mission, chat)
{
  // The vector is a position for this chunk, so its length is the distance from the map origin and
  // says nothing about how far the target is. A minimum of 0 switches the length test off.
  m_fMinLength = 0.0f;
}

float CPhraseSubAbsDirectionChunk::computeValue(const SRadioSpeakerInfo& speaker, const SRadioSpeakerInfo&,
                                                const std::array<double, 4>& v) const
{
  return angleOf(v[2] - speaker.m_vPos[2], v[0] - speaker.m_vPos[0]);
}

float CPhraseSubDirectionClockChunk::computeValue(const SRadioSpeakerInfo& speaker,
                                                  const SRadioSpeakerInfo& recipient,
                                                  const std::array<double, 4>& v) const
{
  // The qualified call gets the bearing from the speaker to the point without virtual dispatch,
  // which would lead back into this method. A bearing of 1.0 with a heading of 1.5 gives -0.5,
  // wrapped to about 5.78.
  return relativeAngle(CPhraseSubAbsDirectionChunk::computeValue(speaker, recipient, v), speaker.m_fHeading);
}

void CPhraseWindChunk::readConfig(const CFGREADER& config)
{
  readValueTable(config, "winddirection", CPhraseDirectionChunk::DEGREE, m_Directions);
  readValueTable(config, "windstrength", 1.0f, m_Strengths);
}

void CPhraseWindChunk::generate(const char*, SPhraseOutput& out, const SPhraseRequest& request)
{
  if (!hasSpeaker(request) || !request.m_pVector || m_Directions.empty() || m_Strengths.empty())
    return;
  const std::array<double, 4>& v = *request.m_pVector;
  const float strength = vectorLength(v);
  // A zero vector has no direction, so calm wind goes straight to its strength word. Otherwise the
  // direction is said first, and if no direction entry fits, the strength is left out as well.
  if (strength != 0.0f)
  {
    const SPhraseValue* direction = findNearestValue(m_Directions, angleOf(v[2], v[0]));
    if (!direction)
      return;
    say(direction->m_szWord, out, request);
  }
  if (const SPhraseValue* entry = findNearestValue(m_Strengths, strength))
    say(entry->m_szWord, out, request);
}

void CPhraseMyIdChunk::readConfig(const CFGREADER& config)
{
  readWordList(config, getNumberKey(), m_Numbers);
  readWordList(config, getCallsignKey(), m_Callsigns);
  std::vector<std::string> leaders;
  // Only the first leader word is used. When the config has none, m_sLeader keeps the value it
  // had.
  readWordList(config, getLeaderKey(), leaders);
  if (!leaders.empty())
    m_sLeader = leaders.front();
}

const std::string& CPhraseMyIdChunk::callsignOf(const SRadioSpeakerInfo& who) const
{
  return wordAt(m_Callsigns, who.m_uCallsign);
}

const std::string& CPhraseMyIdChunk::numberOf(const SRadioSpeakerInfo& who) const
{
  return wordAt(m_Numbers, who.m_uCallNumber);
}

void CPhraseMyIdChunk::generate(const char*, SPhraseOutput& out, const SPhraseRequest& request)
{
  if (!hasSpeaker(request) || m_Numbers.empty() || m_Callsigns.empty())
    return;
  const SRadioSpeakerInfo& speaker = *request.m_pSpeaker;
  say(callsignOf(speaker), out, request);
  // The leader word replaces the number, so a leader is said as callsign and leader word. Both
  // lists still have to be filled, even for a leader.
  say(isLeader(speaker) ? m_sLeader : numberOf(speaker), out, request);
}

// The recipient chunks need both ends of the call: an id of -1 on either side, or an empty list,
// silences them.
bool CPhraseRecipientIdChunk::canSay(const SPhraseRequest& request) const
{
  return hasSpeaker(request) && request.m_pRecipient->m_iID != -1 && !m_Numbers.empty() && !m_Callsigns.empty();
}

void CPhraseRecipientIdChunk::generate(const char*, SPhraseOutput& out, const SPhraseRequest& request)
{
  if (canSay(request))
    say(callsignOf(*request.m_pRecipient), out, request);
}

void CPhraseRecipientNumIdChunk::generate(const char*, SPhraseOutput& out, const SPhraseRequest& request)
{
  if (!canSay(request))
    return;
  say(callsignOf(*request.m_pRecipient), out, request);
  say(numberOf(*request.m_pRecipient), out, request);
}

void CPhraseMySubIdChunk::readConfig(const CFGREADER& config)
{
  readWordList(config, getConfigKey(), m_Words);
}

void CPhraseMySubIdChunk::generate(const char*, SPhraseOutput& out, const SPhraseRequest& request)
{
  if (!hasSpeaker(request) || m_Words.empty())
    return;
  // A speaker without a turret gets sub-number 0 and therefore the first word; larger numbers wrap
  // round the list.
  say(wordAt(m_Words, getSubNumber(request.m_pSpeaker->m_iID)), out, request);
}

// Starts at the speaker's object and climbs through the parent bodies to the nearest turret, so a
// speaker attached below a turret gets that turret's number. The result is 0 without a mission,
// without a matching physics body or without a turret on the way up.
std::uint32_t CPhraseMySubIdChunk::getSubNumber(std::int32_t speakerId) const
{
  const auto* body = m_pMission ? dynamic_cast<const CPhysicsBody*>(m_pMission->findObject(speakerId)) : nullptr;
  for (; body; body = body->getParentBody())
    if (const auto* turret = dynamic_cast<const CTurret*>(body))
      return CGameChat::turretNumber(*turret);
  return 0;
}

void CPhraseMapChunk::readConfig(const CFGREADER& config)
{
  readWordList(config, "maplitera", m_Letters);
  readWordList(config, "mapnum", m_Numbers);
  readWordList(config, "quadnum", m_Quads);
}

void CPhraseMapChunk::generate(const char*, SPhraseOutput& out, const SPhraseRequest& request)
{
  if (!hasSpeaker(request) || !request.m_pVector || m_Letters.empty() || m_Numbers.empty() || m_Quads.empty())
    return;
  const MissionManagerSpace::DBLandscape* landscape = landscapeOf(m_pChat);
  const float sizeX = landscape ? float(landscape->getMapSizeXMetric()) : 0.0f;
  const float sizeY = landscape ? float(landscape->getMapSizeYMetric()) : 0.0f;
  const float x = float((*request.m_pVector)[0]);
  const float z = float((*request.m_pVector)[2]);
  const std::size_t row = limitIndex(std::floor((sizeY - x) * 0.0001f), m_Letters.size());
  // Squares are 10000 units wide, and a point off the map is clamped to the edge square. A z of
  // 23000 gives column 2.
  const std::size_t column = limitIndex(std::floor(z * 0.0001f), m_Numbers.size());
  const float subRow = std::floor((sizeX - x - float(row) * 10000.0f) * 0.0004f);
  // The rest within the square is split into steps of 2500 units: z of 23000 leaves 3000 in column
  // 2, which is 1.2 steps and so sub-column 1.
  const float subColumn = std::floor((z - float(column) * 10000.0f) * 0.0004f);
  // Both parts are clamped to 0..3 because a point off the map leaves a rest larger than its
  // square. They combine row by row into 0..15: sub-row 2 and sub-column 1 give 9.
  const double quad = std::clamp(subRow, 0.0f, 3.0f) * 4.0 + std::clamp(subColumn, 0.0f, 3.0f);
  say(m_Letters[row], out, request);
  say(m_Numbers[column], out, request);
  say(m_Quads[limitIndex(quad, m_Quads.size())], out, request);
}

void CPhraseCoordsChunk::readConfig(const CFGREADER& config)
{
  const SCFGList numbers("coordnum");
  for (int i = 0; i < config.GetAllVars(); ++i)
    if (config.GetVarID(i, numbers) == 0)
      m_Numbers.emplace_back(config.GetVar(i)->text(0));
  m_sSlash = config.GetVarString("coordslash", "add_slash");
  m_fSectorSize = config.GetVarFloat("SectorSize", 10000.0f);
  m_iSubdivision = config.GetVarInt("SecSubdiv", 3);
}

void CPhraseCoordsChunk::sayNumber(std::int32_t number, int positions, SPhraseOutput& out,
                                   const SPhraseRequest& request)
{
  // The first divisor is a power of ten set by the number of positions: 2 positions start at 10,
  // and 1 position starts at 1.
  std::int32_t scale = 1;
  for (int k = 1; k < positions; ++k)
    scale *= 10;
  for (; scale > 0; scale /= 10)
  {
    const std::int32_t index = number / scale;
    if (index >= 0 && std::size_t(index) < m_Numbers.size())
      say(m_Numbers[std::size_t(index)], out, request);
  }
}

void CPhraseCoordsChunk::generate(const char*, SPhraseOutput& out, const SPhraseRequest& request)
{
  // The sector size comes from the config and is divided by below, so zero has to be ruled out
  // here.
  if (!request.m_pVector || m_fSectorSize == 0.0f)
    return;
  const MissionManagerSpace::DBLandscape* landscape = landscapeOf(m_pChat);
  double l0 = 0.0, l1 = 0.0;
  double l2 = landscape ? landscape->getMapSizeYMetric() : 0.0;
  double l3 = landscape ? landscape->getMapSizeXMetric() : 0.0;
  if (landscape)
    landscape->getMapLimits(l0, l1, l2, l3);
  const float inverse = 1.0f / m_fSectorSize;
  const float a = (float(l2) - float((*request.m_pVector)[0])) * inverse;
  const float b = (float((*request.m_pVector)[2]) - float(l1)) * inverse;
  const std::int32_t d = m_iSubdivision;
  // Numbers the parts of a sector like a numeric keypad, with the rows counted upwards from the
  // bottom. With d = 3 and fractions of 0.2 in a and 0.5 in b, the row is 3 - 1 - 0 = 2 and the
  // column 1, so keypad is 2 * 3 + 1 = 7 and 8 is passed on.
  const std::int32_t keypad = (d - 1 - std::int32_t((a - std::trunc(a)) * float(d))) * d +
                              std::int32_t((b - std::trunc(b)) * float(d));
  // Sectors are counted from 1: with a sector size of 10000, a limit l2 of 100000 and an x of
  // 58000, a is 4.2 and the number passed on is 5.
  sayNumber(std::int32_t(a) + 1, 2, out, request);
  sayNumber(std::int32_t(b) + 1, 2, out, request);
  say(m_sSlash, out, request);
  sayNumber(keypad + 1, 1, out, request);
}

CPhraseTGTChunk::CPhraseTGTChunk(SoundEngine::ISoundManager* sounds, CGameMission* mission, CGameChat* chat)
  : CPhraseBaseChunk(sounds, mission, chat)
{
}

void CPhraseTGTChunk::readConfig(const CFGREADER& config)
{
  const SCFGList keys("targettype;targetstate");
  for (int i = 0; i < config.GetAllVars(); ++i)
  {
    // The id is the position of the name in the key list, so 0 is a target type and 1 a target
    // state.
    const char id = config.GetVarID(i, keys);
    if (id == 0)
      m_Types.emplace_back(config.GetVar(i)->text(0));
    else if (id == 1)
      m_States.emplace_back(config.GetVar(i)->text(0));
  }
  // Each row maps a detail type to an index into m_Types, and STATE_WORD marks the kinds that also
  // get a state word. The indices rely on the order of the targettype entries in the config, so
  // reordering those changes what is said.
  static constexpr int KINDS[][2] = {
    {DET_AAA, 12},           {DET_ARTILLERY, 1},        {DET_FIRINGPOINT, 5},
    {DET_TRANSPORT, 3 | STATE_WORD}, {DET_TANK, 10 | STATE_WORD}, {DET_SHIP, 9 | STATE_WORD},
    {DET_LOCOMOTIVE, 8 | STATE_WORD}, {DET_WAGON, 13 | STATE_WORD}, {DET_PLANE, 7 | STATE_WORD},
    {DET_AEROSTAT, 0},       {DET_INFANTRY, 6},         {DET_BUILDING, 2}};
  for (const auto& kind : KINDS)
    m_Kinds.insert(kind[0], kind[1]);
}

void CPhraseTGTChunk::generate(const char*, SPhraseOutput& out, const SPhraseRequest& request)
{
  if (m_Types.empty() || m_States.empty())
    return;
  // The recipient is the target unless the variables name another one in targetGID.
  std::int32_t targetId = request.m_pRecipient->m_iID;
  if (request.m_pVariables && request.m_pVariables->has("targetGID"))
    targetId = request.m_pVariables->getInt("targetGID");
  IObjectWorld* world = m_pChat ? m_pChat->getWorld() : nullptr;
  CGameObject* target = world ? world->getObject(targetId) : nullptr;
  const int found = target ? m_Kinds.find(target->getDetailType()) : -1;
  if (found < 0)
    return;
  const int kind = m_Kinds.valueAt(found);
  // The low seven bits hold the word index, and the mask strips the STATE_WORD flag from it.
  const std::size_t index = std::size_t(kind & 0x7F);
  if (index >= m_Types.size())
    return;
  say(m_Types[index], out, request);
  const CPhysicsBody* body = dynamic_cast<const CPhysicsBody*>(target);
  if (!(kind & STATE_WORD) || !body)
    return;
  const Vec3d position = body->getWorldPosition();
  const MissionManagerSpace::DBLandscape* landscape = landscapeOf(m_pChat);
  const double ground = landscape ? landscape->getHeight(position.x, position.z, nullptr, 6) : 0.0;
  // State 0 is more than 10 above the ground, 1 is moving and 2 is neither. Height is tested
  // first, so a moving target in the air gets state 0.
  std::size_t state = 2;
  if (position.y > ground + 10.0)
    state = 0;
  else if (const Vec3f velocity = body->getWorldVelocity();
           velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z > 1.0f)
    state = 1;
  if (state < m_States.size())
    say(m_States[state], out, request);
}

// One name ties three things together: "road" gives the token "$ARG_road", the config key
// "arg_road" and the variable "road" that holds the word index.
CPhraseArgChunk::CPhraseArgChunk(SoundEngine::ISoundManager* sounds, CGameMission* mission, CGameChat* chat,
                                 const char* name)
  : CPhraseBaseChunk(sounds, mission, chat)
  , m_sName(name)
  , m_sToken(std::string("$ARG_") + name)
{
}

void CPhraseArgChunk::readConfig(const CFGREADER& config)
{
  readWordList(config, ("arg_" + m_sName).c_str(), m_Words);
}

void CPhraseArgChunk::generate(const char*, SPhraseOutput& out, const SPhraseRequest& request)
{
  if (!request.m_pVariables || !request.m_pVariables->has(m_sName))
    return;
  const int i = request.m_pVariables->getInt(m_sName);
  // An index outside the list says nothing instead of wrapping, which also covers an empty list.
  if (i >= 0 && std::size_t(i) < m_Words.size())
    say(m_Words[std::size_t(i)], out, request);
}
} // namespace SimulationSystem
