/*
 * Declines every start with false and answers every action with 0, leaving both buffers untouched.
 */
#include "interfaces/career/CareerProcessor.h"

namespace CareerProcessor
{

bool init(const char*, const char*, const char*, const char*, const char*, bool, int)
{
  return false;
}

int doAction(const char*, const char*, char*, int, char*, int)
{
  return 0;
}

void uninit()
{
}

} // namespace CareerProcessor
