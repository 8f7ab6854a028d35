/*
 * Keeps the control settings of each state in a map and the procedures in the order they are
 * added, and hands them back for others to apply.
 */
#include "interfaces/flightmodel/PipelineAutoController.h"

namespace TVK
{
RESULT CPipelineAutoController::addState(int state, const CPipelineSystemControlsConfiguration& configuration)
{
  return m_States.emplace(state, configuration).second ? RESULT_OK : RESULT_NOTHING_TO_DO;
}

RESULT CPipelineAutoController::addProcedure(const СPipelineSystemControlsProcedure& procedure)
{
  m_Procedures.push_back(procedure);
  return RESULT_OK;
}

const CPipelineSystemControlsConfiguration* CPipelineAutoController::getState(int state) const
{
  const auto found = m_States.find(state);
  return found == m_States.end() ? nullptr : &found->second;
}

std::vector<int> CPipelineAutoController::getElementNumbers() const
{
  std::vector<int> numbers;
  // States come first, in ascending number, then the procedures. An element named twice is listed
  // twice, so the result is not a set.
  for (const auto& [state, configuration] : m_States)
    for (const SElementControl& e : configuration.getElements())
      numbers.push_back(e.first);
  for (const СPipelineSystemControlsProcedure& procedure : m_Procedures)
    for (const SElementControl& e : procedure.getElements())
      numbers.push_back(e.first);
  return numbers;
}
} // namespace TVK
