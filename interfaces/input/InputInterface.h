#pragma once
// The input interface of inputinterface.dll, as a dedicated server needs it: an object that does
// nothing (there is no keyboard, mouse or joystick). Created through the module export "create"
// (REGISTRY::LOADER), destroyed through "destroy".
#include <cstdint>

namespace inputinterface
{
class InputInterface
{
public:
  InputInterface();
  virtual ~InputInterface();

  // Controller start-up order: the window handle; 15 and the control-map path;
  // two operations without arguments; closing.
  virtual void setWindow(void* windowHandle);
  virtual void init(int flags, const char* controlMapPath);
  virtual void start();
  virtual void activate();
  virtual void close();
  // Bytes for the output device (identity, telemetry, feedback) under a code; a dedicated
  // server has no device and drops them.
  virtual void output(int code, const void* data, int size) {}

  // What the calls left, for tests.
  void* getWindow() const { return m_pWindow; }
  int getFlags() const { return m_iFlags; }
  bool isStarted() const { return m_bStarted; }
  bool isActive() const { return m_bActive; }
  bool isClosed() const { return m_bClosed; }

  // The instance that input buffers bind to (the last one created, null after its destruction).
  static InputInterface* Instance;

private:
  void* m_pWindow = nullptr;
  int m_iFlags = 0;
  bool m_bStarted = false;
  bool m_bActive = false;
  bool m_bClosed = false;
};

// The instance the controller stored.
extern InputInterface* g_InputInterface;

// The module's exports.
using CreateFunction = InputInterface* (*)();
using DestroyFunction = void (*)(InputInterface*);
InputInterface* createInputInterface();
void destroyInputInterface(InputInterface* instance);
} // namespace inputinterface
