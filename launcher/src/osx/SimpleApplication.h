// The process's application object as the launcher needs it: it notes while
// an event is being handled and routes the Quit command to its delegate
// instead of ending the process itself. The process ends when the message
// loop ends.

#ifndef LAUNCHER_SRC_OSX_SIMPLEAPPLICATION_H_
#define LAUNCHER_SRC_OSX_SIMPLEAPPLICATION_H_

#include <functional>

class SimpleAppDelegate;

// Main thread only.
class SimpleApplication {
 public:
  // The process's single application object, made on first use.
  static SimpleApplication* sharedApplication();

  bool IsHandlingSendEvent() const { return handlingSendEvent_; }
  void SetHandlingSendEvent(bool handlingSendEvent) {
    handlingSendEvent_ = handlingSendEvent;
  }

  // Handles one event (`dispatch`) with the handling flag set, and restores
  // the flag's earlier value on every way out, an exception included.
  void SendEvent(const std::function<void()>& dispatch);

  // The Quit command: asks the delegate to close the launcher
  // (TryToTerminateApplication) and does nothing else.
  void Terminate();

  SimpleAppDelegate* delegate() const { return delegate_; }
  // Not owned.
  void SetDelegate(SimpleAppDelegate* delegate) { delegate_ = delegate; }

 private:
  SimpleApplication() = default;
  SimpleApplication(const SimpleApplication&) = delete;
  SimpleApplication& operator=(const SimpleApplication&) = delete;

  bool handlingSendEvent_ = false;
  SimpleAppDelegate* delegate_ = nullptr;
};

#endif  // LAUNCHER_SRC_OSX_SIMPLEAPPLICATION_H_
