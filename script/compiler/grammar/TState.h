#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CTokenGrammar;

using TCharSet = std::bitset<256>;

// One element of a token definition: consumes characters until it is done, with or without a match.
class CTState
{
public:
  CTState(CTokenGrammar* owner, std::int32_t kind, const std::string& name = {});
  virtual ~CTState() = default;
  CTState(const CTState&) = delete;
  CTState& operator=(const CTState&) = delete;

  // A new state of the same class, owner and kind, with an id of its own.
  virtual std::shared_ptr<CTState> clone() const = 0;
  virtual void copyFrom(const CTState& other);
  // True when the character was consumed.
  virtual bool feed(unsigned char ch) = 0;
  virtual bool isDone() const { return m_bDone; }
  virtual void reset();
  virtual const std::string& value() const { return m_sValue; }
  // False when the characters that can start the state cannot be told.
  virtual bool collectFirstChars(TCharSet& chars) const = 0;

  bool isAccepted() const { return m_bAccepted; }
  std::int32_t kind() const { return m_iKind; }
  void setKind(std::int32_t kind) { m_iKind = kind; }
  std::int32_t id() const { return m_iId; }
  const std::string& name() const { return m_sName; }
  const std::string& annotation() const { return m_sAnnotation; }
  void setAnnotation(const std::string& annotation) { m_sAnnotation = annotation; }
  CTokenGrammar* owner() const { return m_pOwner; }

protected:
  void finish(bool accepted)
  {
    m_bDone = true;
    m_bAccepted = accepted;
  }

  std::int32_t m_iKind;
  bool m_bDone = false;
  bool m_bAccepted = false;
  std::string m_sValue;
  std::string m_sName;
  std::string m_sAnnotation;
  CTokenGrammar* m_pOwner;
  std::int32_t m_iId;
};

// One character.
class CCharTState : public CTState
{
public:
  CCharTState(CTokenGrammar* owner, std::int32_t kind, unsigned char ch);

  std::shared_ptr<CTState> clone() const override;
  void copyFrom(const CTState& other) override;
  bool feed(unsigned char ch) override;
  bool collectFirstChars(TCharSet& chars) const override;

private:
  unsigned char m_cChar;
};

// A character set: inclusion characters and ranges minus exclusion characters and ranges.
class CCharRangeTState : public CTState
{
public:
  struct SPart
  {
    std::string chars;
    std::vector<std::pair<unsigned char, unsigned char>> ranges;

    bool holds(unsigned char ch) const;
  };

  // Builds the set from the inside of "[...]" with its classes.
  CCharRangeTState(CTokenGrammar* owner, std::int32_t kind, const std::string& text, const std::string& classes);

  std::shared_ptr<CTState> clone() const override;
  void copyFrom(const CTState& other) override;
  bool feed(unsigned char ch) override;
  bool collectFirstChars(TCharSet& chars) const override;

  bool holds(unsigned char ch) const { return m_Set[ch]; }

private:
  CCharRangeTState(CTokenGrammar* owner, std::int32_t kind);
  void buildSet();

  SPart m_Included;
  SPart m_Excluded;
  // The set resolved per byte, so feeding tests one bit.
  TCharSet m_Set;
};
