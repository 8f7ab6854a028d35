/*
 * Gives the worker pool its processor numbers and turns exceptions that escape a job into error
 * reports.
 */
#include "simulation/ParForJob.h"

#include "interfaces/core/Error.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

namespace SimulationSystem
{
namespace
{
std::atomic<int> g_iNextProcessor{0};

std::string readableTypeName(const std::type_info& type)
{
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string result = (status == 0 && name) ? name : type.name();
  // The demangled name is allocated with malloc; freeing null after a failure is harmless.
  std::free(name);
  return result;
}
} // namespace

int getProcessorCount()
{
  unsigned count = std::thread::hardware_concurrency();
  // The system may answer 0 for unknown; 1 keeps the modulo below from dividing by zero.
  return count ? int(count) : 1;
}

int getNextProcessorNum()
{
  // With 4 processors the calls give 0, 1, 2, 3, 0.
  return g_iNextProcessor.fetch_add(1, std::memory_order_relaxed) % getProcessorCount();
}

void reportJobException(const std::exception* error)
{
  // A message box would stop the frame on an unattended server: the reporter logs instead.
  if (!error)
  {
    CGlobalError::ms_pErr->message("CParForJob::runSlice", "CParForJob Unknown exception");
    return;
  }
  CGlobalError::ms_pErr->message("CParForJob::runSlice", "%s exception: %s", readableTypeName(typeid(*error)).c_str(),
                                 error->what());
}
} // namespace SimulationSystem
