/*
 * Keeps the single application object, marks it while an event is dispatched and passes Terminate
 * on to the delegate.
 */
#include "osx/SimpleApplication.h"

#include "osx/SimpleAppDelegate.h"

// static
SimpleApplication* SimpleApplication::sharedApplication() {
  static SimpleApplication* application = new SimpleApplication();
  return application;
}

void SimpleApplication::SendEvent(const std::function<void()>& dispatch) {
  struct RestoreFlag {
    SimpleApplication* application;
    // A nested call saves true, so the outer event stays marked.
    bool saved;
    ~RestoreFlag() { application->SetHandlingSendEvent(saved); }
  } restore{this, IsHandlingSendEvent()};
  SetHandlingSendEvent(true);
  dispatch();
}

void SimpleApplication::Terminate() {
  if (delegate_)
    delegate_->TryToTerminateApplication(this);
}
