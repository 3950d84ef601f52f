/*
 * Connects the main menu's Quit command to the closing of the browser windows. The menu's callback
 * sends Terminate as an event, and the application hands it back to this delegate, which asks the
 * client handler.
 */
#include "osx/SimpleAppDelegate.h"

#include "foundation/MainMenu.h"
#include "osx/SimpleApplication.h"
#include "shared/ui/ClientHandler.h"

SimpleAppDelegate::~SimpleAppDelegate() {
  if (menuLoaded_)
    foundation::MainMenu::unload();
  SimpleApplication* application = SimpleApplication::sharedApplication();
  // Another delegate may have been set since; it must stay.
  if (application->delegate() == this)
    application->SetDelegate(nullptr);
}

void SimpleAppDelegate::CreateApplication(void* /*unused*/) {
  SimpleApplication* application = SimpleApplication::sharedApplication();
  // The menu's Quit item sends Terminate to the application, as an event.
  foundation::MainMenu::load([application]() {
    // Captures the application rather than this delegate.
    application->SendEvent([application]() { application->Terminate(); });
  });
  menuLoaded_ = true;
  application->SetDelegate(this);
}

void SimpleAppDelegate::TryToTerminateApplication(
    SimpleApplication* /*application*/) {
  ClientHandler* handler = ClientHandler::GetInstance();
  if (handler)
    handler->CloseAllBrowsers();
}

SimpleAppDelegate::TerminateReply SimpleAppDelegate::ApplicationShouldTerminate(
    SimpleApplication* /*application*/) {
  return TerminateNow;
}
