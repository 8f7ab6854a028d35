/*
 * Creates and destroys the input interface object and clears the global pointers that still lead
 * to it.
 */
#include "interfaces/input/InputInterface.h"

namespace inputinterface
{
InputInterface* InputInterface::Instance = nullptr;
InputInterface* g_InputInterface = nullptr;

InputInterface::InputInterface()
{
  Instance = this;
}

InputInterface::~InputInterface()
{
  // Destroying an older instance must not drop the pointer to a newer one.
  if (Instance == this)
    Instance = nullptr;
  if (g_InputInterface == this)
    g_InputInterface = nullptr;
}

InputInterface* createInputInterface()
{
  return new InputInterface();
}

void destroyInputInterface(InputInterface* instance)
{
  delete instance;
}
} // namespace inputinterface
