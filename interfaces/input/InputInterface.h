#pragma once
// The input interface of inputinterface.dll, as a dedicated server needs it: an object that does
// nothing (there is no keyboard, mouse or joystick). Created through the module export "create"
// (REGISTRY::LOADER), destroyed through "destroy".
#include <cstdint>

namespace inputinterface
{
class IHeadDevice;
class IMotionDevice;
class IVRDevice;

// The telemetry consumers behind the input library (motion platforms, cockpit hardware): the
// aircraft's description records once, then numbered channels of float values every step.
class ITelemetry
{
public:
  virtual void describe(int type, const void* record, int size) = 0;
  virtual void output(int channel, const float* values, int count) = 0;

protected:
  ~ITelemetry() = default;
};

class InputInterface
{
public:
  InputInterface();
  virtual ~InputInterface();

  // Controller start-up order: the window handle; 15 and the control-map path;
  // two operations without arguments; closing. A server has no keyboard, mouse or joystick:
  // they prepare nothing.
  virtual void setWindow(void* windowHandle) {}
  virtual void init(int flags, const char* controlMapPath) {}
  virtual void start() {}
  virtual void activate() {}
  virtual void close() {}
  // Bytes for the output device (identity, telemetry, feedback) under a code; a dedicated
  // server has no device and drops them.
  virtual void output(int code, const void* data, int size) {}
  // The head tracker and the motion platform: a server has neither.
  virtual IHeadDevice* getHeadDevice() const { return nullptr; }
  virtual IMotionDevice* getMotionDevice() const { return nullptr; }
  // The VR headset in use; a server has none.
  virtual IVRDevice* getVRDevice() const { return nullptr; }
  // The telemetry sink; a server has none, so nothing is described or sent there.
  virtual ITelemetry* getTelemetry() const { return nullptr; }

  // The instance that input buffers bind to (the last one created, null after its destruction).
  static InputInterface* Instance;
};

// The instance the controller stored.
extern InputInterface* g_InputInterface;

// The module's exports.
using CreateFunction = InputInterface* (*)();
using DestroyFunction = void (*)(InputInterface*);
InputInterface* createInputInterface();
void destroyInputInterface(InputInterface* instance);
} // namespace inputinterface
