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
  if (Instance == this)
    Instance = nullptr;
  if (g_InputInterface == this)
    g_InputInterface = nullptr;
}

void InputInterface::setWindow(void* windowHandle)
{
  m_pWindow = windowHandle;
}

void InputInterface::init(int flags, const char*)
{
  m_iFlags = flags;
}

void InputInterface::start()
{
  m_bStarted = true;
}

void InputInterface::activate()
{
  m_bActive = true;
}

void InputInterface::close()
{
  m_bClosed = true;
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
