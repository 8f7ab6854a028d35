#pragma once
// The pipeline's automatic controller: per aeroplane state, the controls it sets on elements
// (element number, control value), and procedures that run for an engine or the landing gear.
#include "interfaces/flightmodel/Result.h"

#include <map>
#include <utility>
#include <vector>

namespace TVK
{
using SElementControl = std::pair<int, int>;

class CPipelineSystemControlsConfiguration
{
public:
  void addElement(int element, int value) { m_Elements.emplace_back(element, value); }
  const std::vector<SElementControl>& getElements() const { return m_Elements; }

private:
  std::vector<SElementControl> m_Elements;
};

// The library's name begins with a Cyrillic capital Es.
class СPipelineSystemControlsProcedure
{
public:
  void initEngineProcedure(int engine, int procedure) { m_iEngine = engine, m_iProcedure = procedure; }
  void initLandingGearState(bool down) { m_bLandingGear = down, m_bHasLandingGear = true; }
  void addElement(int element, int value) { m_Elements.emplace_back(element, value); }
  int getEngine() const { return m_iEngine; }
  int getProcedure() const { return m_iProcedure; }
  bool hasLandingGear() const { return m_bHasLandingGear; }
  bool getLandingGear() const { return m_bLandingGear; }
  const std::vector<SElementControl>& getElements() const { return m_Elements; }

private:
  int m_iEngine = 0, m_iProcedure = 0;
  bool m_bLandingGear = false, m_bHasLandingGear = false;
  std::vector<SElementControl> m_Elements;
};

class CPipelineAutoController
{
public:
  // A state given twice keeps its first configuration (RESULT_NOTHING_TO_DO).
  RESULT addState(int state, const CPipelineSystemControlsConfiguration& configuration);
  RESULT addProcedure(const СPipelineSystemControlsProcedure& procedure);
  int getNumStates() const { return int(m_States.size()); }
  int getNumProcedures() const { return int(m_Procedures.size()); }
  // Null for a state without a configuration.
  const CPipelineSystemControlsConfiguration* getState(int state) const;
  const std::vector<СPipelineSystemControlsProcedure>& getProcedures() const { return m_Procedures; }
  // Every element number the controller names.
  std::vector<int> getElementNumbers() const;

private:
  std::map<int, CPipelineSystemControlsConfiguration> m_States;
  std::vector<СPipelineSystemControlsProcedure> m_Procedures;
};
} // namespace TVK
