/*
 * Each class stands for one $ token of a phrase template: getToken names it, readConfig takes its
 * words from the configuration, and generate puts the chosen word into the output for the current
 * request. The words must be read before anything is generated. Most of the variety comes from
 * small virtual methods: a base class holds the reading and the saying, and a subclass changes the
 * token, the configuration key or the computed value. A subclass that overrides only the token and
 * key therefore says other words by the same rules. The word tables and lists are kept in each
 * chunk and are not shared between chunks.
 */
#pragma once
// The chunks of the radio tokens: values (altitude, distance, height), directions, wind, call
// signs, turret positions, map squares, sector coordinates, target kinds and template variables.
#include "base/QuickVectorMap.h"
#include "mission/PhraseChunk.h"

namespace SimulationSystem
{
// Says the word of the table entry nearest to a value the subclass computes.
class CPhraseValChunk : public CPhraseBaseChunk
{
public:
  using CPhraseBaseChunk::CPhraseBaseChunk;
  // Reading is a step of its own, after construction: the key comes from the virtual getConfigKey,
  // which a base constructor could not reach in the subclass.
  void readConfig(const CFGREADER& config) override;
  void generate(const char* word, SPhraseOutput& out, const SPhraseRequest& request) override;
  virtual const char* getConfigKey() const = 0;
  // Const, so computing a value leaves the chunk unchanged and the result rests on the two
  // speakers and the radio vector. Subclasses leave the arguments they do not need unnamed.
  virtual float computeValue(const SRadioSpeakerInfo& speaker, const SRadioSpeakerInfo& recipient,
                             const std::array<double, 4>& vector) const = 0;

protected:
  // Belongs to this chunk alone, so two tokens may give different words for the same value.
  CPhraseValueTable m_Values;
};

class CPhraseAltChunk : public CPhraseValChunk
{
public:
  using CPhraseValChunk::CPhraseValChunk;
  const char* getToken() const override { return "$ALT"; }
  const char* getConfigKey() const override { return "altidue"; }
  float computeValue(const SRadioSpeakerInfo&, const SRadioSpeakerInfo&, const std::array<double, 4>& v) const override;
};

class CPhraseDistanceChunk : public CPhraseValChunk
{
public:
  using CPhraseValChunk::CPhraseValChunk;
  const char* getToken() const override { return "$DIST"; }
  const char* getConfigKey() const override { return "distance"; }
  float computeValue(const SRadioSpeakerInfo&, const SRadioSpeakerInfo&, const std::array<double, 4>& v) const override;
};

// Unlike $DIST, this distance takes in the speaker as well as the radio vector, and it has its own
// table under its own key.
class CPhraseSubTDistanceChunk : public CPhraseValChunk
{
public:
  using CPhraseValChunk::CPhraseValChunk;
  const char* getToken() const override { return "$SUBTDIST"; }
  const char* getConfigKey() const override { return "tdistance"; }
  float computeValue(const SRadioSpeakerInfo& speaker, const SRadioSpeakerInfo&,
                     const std::array<double, 4>& v) const override;
};

class CPhraseDirectionHeightChunk : public CPhraseValChunk
{
public:
  using CPhraseValChunk::CPhraseValChunk;
  const char* getToken() const override { return "$DIRH"; }
  const char* getConfigKey() const override { return "hdirection"; }
  float computeValue(const SRadioSpeakerInfo&, const SRadioSpeakerInfo&, const std::array<double, 4>& v) const override;
};

// Clock direction of the radio vector from the speaker's heading ("$DIRCLK"); the subclasses
// change the angle and the shortest vector that is spoken of.
class CPhraseDirectionChunk : public CPhraseBaseChunk
{
public:
  // One degree in radians, pi / 180. Multiply degrees by it or divide radians by it: 90 *
  // 0.017453292 is about 1.5708, and 3.14159 / 0.017453292 is about 180.
  static constexpr float DEGREE = 0.017453292f;

  using CPhraseBaseChunk::CPhraseBaseChunk;
  void readConfig(const CFGREADER& config) override;
  const char* getToken() const override { return "$DIRCLK"; }
  void generate(const char* word, SPhraseOutput& out, const SPhraseRequest& request) override;
  // Has a default, unlike the pure one in CPhraseValChunk, because this class is itself a usable
  // chunk and not only a base.
  virtual const char* getConfigKey() const { return "cdirection"; }
  virtual float computeValue(const SRadioSpeakerInfo& speaker, const SRadioSpeakerInfo& recipient,
                             const std::array<double, 4>& vector) const;

protected:
  CPhraseValueTable m_Angles;
  // Protected and not constant, so that a subclass can set its own limit; 500 holds where none
  // does.
  float m_fMinLength = 500.0f;
};

// Works from the radio vector alone, so the speaker's heading plays no part and two speakers get
// the same angle for the same vector.
class CPhraseAbsDirectionChunk : public CPhraseDirectionChunk
{
public:
  using CPhraseDirectionChunk::CPhraseDirectionChunk;
  const char* getToken() const override { return "$DIRABS"; }
  const char* getConfigKey() const override { return "adirection"; }
  float computeValue(const SRadioSpeakerInfo&, const SRadioSpeakerInfo&, const std::array<double, 4>& v) const override;
};

// Does not override computeValue, so the angle is the same as for $DIRCLK. Only the table differs:
// the same angle is looked up under "direction" instead of "cdirection".
class CPhraseCompasDirectionChunk : public CPhraseDirectionChunk
{
public:
  using CPhraseDirectionChunk::CPhraseDirectionChunk;
  const char* getToken() const override { return "$DIR"; }
  const char* getConfigKey() const override { return "direction"; }
};

class CPhraseSubAbsDirectionChunk : public CPhraseDirectionChunk
{
public:
  // Declared here instead of inherited, so this class can set up its own state; $SUBDIRCLK
  // inherits this constructor and whatever it sets.
  CPhraseSubAbsDirectionChunk(SoundEngine::ISoundManager* sounds, CGameMission* mission, CGameChat* chat);
  const char* getToken() const override { return "$SUBDIRABS"; }
  const char* getConfigKey() const override { return "subadirection"; }
  float computeValue(const SRadioSpeakerInfo& speaker, const SRadioSpeakerInfo&,
                     const std::array<double, 4>& v) const override;
};

// Derives from the $SUBDIRABS chunk to share its construction, but replaces the angle. The key is
// the one $DIRCLK uses, so a change to the "cdirection" words is heard in both tokens.
class CPhraseSubDirectionClockChunk : public CPhraseSubAbsDirectionChunk
{
public:
  using CPhraseSubAbsDirectionChunk::CPhraseSubAbsDirectionChunk;
  const char* getToken() const override { return "$SUBDIRCLK"; }
  const char* getConfigKey() const override { return "cdirection"; }
  float computeValue(const SRadioSpeakerInfo& speaker, const SRadioSpeakerInfo& recipient,
                     const std::array<double, 4>& v) const override;
};

// Needs two tables, for direction and for strength, so it does not fit CPhraseValChunk with its
// single value and key.
class CPhraseWindChunk : public CPhraseBaseChunk
{
public:
  using CPhraseBaseChunk::CPhraseBaseChunk;
  void readConfig(const CFGREADER& config) override;
  const char* getToken() const override { return "$WIND"; }
  void generate(const char* word, SPhraseOutput& out, const SPhraseRequest& request) override;

private:
  CPhraseValueTable m_Directions;
  CPhraseValueTable m_Strengths;
};

// The speaker's call sign and call number (or the leader word).
class CPhraseMyIdChunk : public CPhraseBaseChunk
{
public:
  using CPhraseBaseChunk::CPhraseBaseChunk;
  void readConfig(const CFGREADER& config) override;
  const char* getToken() const override { return "$MYID"; }
  void generate(const char* word, SPhraseOutput& out, const SPhraseRequest& request) override;
  // The three keys are virtual so that a subclass can bring in other word lists and keep the same
  // reading and speaking code.
  virtual const char* getNumberKey() const { return "callnum"; }
  virtual const char* getCallsignKey() const { return "callsign"; }
  virtual const char* getLeaderKey() const { return "callleader"; }
  // Both bits, 2 and 4, must be set. Flags 7 give 7 & 6 = 6 and pass; flags 2 or 4 alone do not.
  static bool isLeader(const SRadioSpeakerInfo& speaker) { return (speaker.m_iInfoFlags & 6) == 6; }

protected:
  // Returns a reference, so the string has to live in a member or in static storage, never in a
  // local. Do not hold the result across a new readConfig, which may replace the lists.
  const std::string& callsignOf(const SRadioSpeakerInfo& who) const;
  const std::string& numberOf(const SRadioSpeakerInfo& who) const;

  std::vector<std::string> m_Numbers;
  std::vector<std::string> m_Callsigns;
  // A single word and not a list: the leader word stands in for the number, so it needs no index.
  std::string m_sLeader;
};

// Same rules as $MYID with a second set of words; only the token and the three keys change.
class CPhraseAMyIdChunk : public CPhraseMyIdChunk
{
public:
  using CPhraseMyIdChunk::CPhraseMyIdChunk;
  const char* getToken() const override { return "$AMYID"; }
  const char* getNumberKey() const override { return "callnuma"; }
  const char* getCallsignKey() const override { return "callsigna"; }
  const char* getLeaderKey() const override { return "callleadera"; }
};

// The recipient's call sign.
class CPhraseRecipientIdChunk : public CPhraseMyIdChunk
{
public:
  using CPhraseMyIdChunk::CPhraseMyIdChunk;
  const char* getToken() const override { return "$RECPTID"; }
  void generate(const char* word, SPhraseOutput& out, const SPhraseRequest& request) override;

protected:
  // Shared by $RECPTID and the chunks derived from it, so a change here affects when each of them
  // can speak.
  bool canSay(const SPhraseRequest& request) const;
};

// Only the token changes. The key methods are not overridden, so the words come from the same
// lists as for $RECPTID, while $AMYID has keys of its own.
class CPhraseARecipientIdChunk : public CPhraseRecipientIdChunk
{
public:
  using CPhraseRecipientIdChunk::CPhraseRecipientIdChunk;
  const char* getToken() const override { return "$ARECPTID"; }
};

// The recipient's call sign and call number.
class CPhraseRecipientNumIdChunk : public CPhraseRecipientIdChunk
{
public:
  using CPhraseRecipientIdChunk::CPhraseRecipientIdChunk;
  const char* getToken() const override { return "$RECPTNUMID"; }
  void generate(const char* word, SPhraseOutput& out, const SPhraseRequest& request) override;
};

// The speaker's turret position on its carrier.
class CPhraseMySubIdChunk : public CPhraseBaseChunk
{
public:
  using CPhraseBaseChunk::CPhraseBaseChunk;
  void readConfig(const CFGREADER& config) override;
  const char* getToken() const override { return "$MYSUBID"; }
  void generate(const char* word, SPhraseOutput& out, const SPhraseRequest& request) override;
  virtual const char* getConfigKey() const { return "subcallnum"; }
  // Virtual and taking only an id, so a subclass can number the positions in another way without
  // touching generate.
  virtual std::uint32_t getSubNumber(std::int32_t speakerId) const;

private:
  std::vector<std::string> m_Words;
};

class CPhraseAMySubIdChunk : public CPhraseMySubIdChunk
{
public:
  using CPhraseMySubIdChunk::CPhraseMySubIdChunk;
  const char* getToken() const override { return "$AMYSUBID"; }
  const char* getConfigKey() const override { return "subcallnumA"; }
};

// The 10 km map square (letter, number) and its 2.5 km quad of the radio point.
class CPhraseMapChunk : public CPhraseBaseChunk
{
public:
  using CPhraseBaseChunk::CPhraseBaseChunk;
  void readConfig(const CFGREADER& config) override;
  const char* getToken() const override { return "$MAP"; }
  void generate(const char* word, SPhraseOutput& out, const SPhraseRequest& request) override;

private:
  std::vector<std::string> m_Letters;
  std::vector<std::string> m_Numbers;
  // At the sizes given above, a square is 10 / 2.5 = 4 quads wide, so 4 by 4 quads cover it.
  std::vector<std::string> m_Quads;
};

// The sector numbers and keypad number of the radio point.
class CPhraseCoordsChunk : public CPhraseBaseChunk
{
public:
  using CPhraseBaseChunk::CPhraseBaseChunk;
  void readConfig(const CFGREADER& config) override;
  const char* getToken() const override { return "$COORDS"; }
  void generate(const char* word, SPhraseOutput& out, const SPhraseRequest& request) override;

private:
  void sayNumber(std::int32_t number, int positions, SPhraseOutput& out, const SPhraseRequest& request);

  std::vector<std::string> m_Numbers;
  std::string m_sSlash = "add_slash";
  // With the defaults, a side of 10000 is split in 3, giving cells of about 3333 and 3 by 3 = 9
  // keypad numbers. Change the subdivision and the count of cells changes with its square.
  float m_fSectorSize = 10000.0f;
  std::int32_t m_iSubdivision = 3;
};

// The kind of the target (and whether it flies, moves or stands).
class CPhraseTGTChunk : public CPhraseBaseChunk
{
public:
  static constexpr int STATE_WORD = 128;

  CPhraseTGTChunk(SoundEngine::ISoundManager* sounds, CGameMission* mission, CGameChat* chat);
  void readConfig(const CFGREADER& config) override;
  const char* getToken() const override { return "$TGT"; }
  void generate(const char* word, SPhraseOutput& out, const SPhraseRequest& request) override;

private:
  CQuickVectorMap<int, int, 3, 16, nullptr> m_Kinds;
  std::vector<std::string> m_Types;
  std::vector<std::string> m_States;
};

// The word of a template variable's index.
class CPhraseArgChunk : public CPhraseBaseChunk
{
public:
  // Takes a name because one class serves many variables: each instance gets its token at run
  // time, where the other chunks return a fixed literal.
  CPhraseArgChunk(SoundEngine::ISoundManager* sounds, CGameMission* mission, CGameChat* chat, const char* name);
  void readConfig(const CFGREADER& config) override;
  // The pointer belongs to m_sToken, so it is valid only while this chunk lives and the string is
  // unchanged.
  const char* getToken() const override { return m_sToken.c_str(); }
  void generate(const char* word, SPhraseOutput& out, const SPhraseRequest& request) override;

private:
  std::string m_sName;
  std::string m_sToken;
  std::vector<std::string> m_Words;
};
} // namespace SimulationSystem
