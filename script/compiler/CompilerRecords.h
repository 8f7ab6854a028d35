#pragma once

#include "script/runtime/ExpOpcode.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// A tag of a scope; enumerations are the tags with constants.
class CExpTag
{
public:
  explicit CExpTag(std::string name)
    : m_Name(std::move(name))
  {
  }
  virtual ~CExpTag() = default;
  // The value of a constant of this tag; null when it has none of that name.
  virtual std::int32_t* findConstant(const std::string& name) { return nullptr; }

  std::string m_Name;
};

class CExpEnum : public CExpTag
{
public:
  using CExpTag::CExpTag;
  std::int32_t* findConstant(const std::string& name) override
  {
    auto found = m_Constants.find(name);
    return found == m_Constants.end() ? nullptr : &found->second;
  }

  std::unordered_map<std::string, std::int32_t> m_Constants;
  std::int32_t m_NextValue = 0;
};

struct SScopeRecord
{
  std::string name;
  std::unordered_map<std::string, std::int32_t> variables = std::unordered_map<std::string, std::int32_t>(8);
  // In declaration order; enumeration constants are searched in it.
  std::vector<std::pair<std::string, std::shared_ptr<CExpTag>>> tags;
  std::int32_t savedLocalOffset = 0;
};

// What the code of a subtree leaves: its class, whether it can be assigned, whether it calls.
struct SOperandInfo
{
  enum EValueClass : std::int32_t
  {
    VC_VOID,
    VC_VALUE,
    VC_FUNCTION,
    VC_MEMBER,
  };

  std::int32_t valueClass = VC_VOID;
  std::uint8_t isLvalue = 0;
  std::uint8_t hasCall = 0;
  std::int32_t sub = 0;
};

// Code compiled aside (default arguments), spliced in where it is used.
struct SCodeBlock
{
  std::vector<SExpInstruction> code;
  std::map<std::string, std::vector<std::int32_t>> callSites; // relative to the block's start
  SOperandInfo info;
};

// Operator tree entries: a leaf stands for one item; a node for an operator and its operands.
struct SExpLeaf
{
  std::uint8_t isLeaf = 1;
  std::uint32_t priority = 0;
  SExpInstruction* item = nullptr;
  const SCodeBlock* block = nullptr;
};

struct SExpNode : SExpLeaf
{
  const SExpOpcodeDesc* desc = nullptr;
  // With leftFirst the left operand, otherwise the right one (an assignment's value).
  SExpLeaf* first = nullptr;
  SExpLeaf* second = nullptr;
};

class CConstRef;
struct SExpToken;

// One open loop or switch.
struct SLoopContext
{
  std::int32_t kind = 0; // the keyword's token kind
  std::vector<SExpInstruction> stepCode; // a for's step, held back until the body is compiled
  std::map<std::string, std::vector<std::int32_t>> stepCalls; // relative to the step's start
  std::int32_t blockDepth = 0;
  std::vector<std::int32_t> breaks;
  std::vector<std::int32_t> continues;
  // An unbraced body compiled as a block of its own, so its temporaries go every turn.
  std::uint8_t implicitBlock = 0;
};

struct SSwitchContext
{
  std::map<std::int32_t, std::int32_t> cases; // value to the code index of its statements
  std::int32_t defaultIndex = -1;
  std::int32_t start = 0;
};

struct SArrayItems;

// One item of an initialiser list: a nested list, or tokens that may fold to a constant.
struct SArrayItem
{
  std::shared_ptr<SArrayItems> children;
  CConstRef* constant = nullptr;
  const SExpToken* tokens = nullptr;
  std::int32_t tokenCount = 0;
};

struct SArrayItems
{
  std::vector<SArrayItem> items;
};
