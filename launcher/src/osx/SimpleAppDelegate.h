// The application's delegate: it installs the main menu (whose Quit command
// reaches SimpleApplication::Terminate) and answers the quit request by
// closing the launcher's windows.

#ifndef LAUNCHER_SRC_OSX_SIMPLEAPPDELEGATE_H_
#define LAUNCHER_SRC_OSX_SIMPLEAPPDELEGATE_H_

class SimpleApplication;

// Main thread only.
class SimpleAppDelegate {
 public:
  enum TerminateReply { TerminateCancel = 0, TerminateNow = 1 };

  SimpleAppDelegate() = default;
  // Unloads the menu it loaded and stops being the application's delegate.
  ~SimpleAppDelegate();

  // Makes sure the application exists, loads the "MainMenu" (Ctrl+Q in
  // every window, SIGTERM and SIGINT) with the application as the target
  // of Quit, and becomes the application's delegate. The argument is
  // ignored.
  void CreateApplication(void* unused);

  // Asks every launcher window to close (ClientHandler::CloseAllBrowsers)
  // when a client handler exists; otherwise nothing.
  void TryToTerminateApplication(SimpleApplication* application);

  TerminateReply ApplicationShouldTerminate(SimpleApplication* application);

 private:
  bool menuLoaded_ = false;

  SimpleAppDelegate(const SimpleAppDelegate&) = delete;
  SimpleAppDelegate& operator=(const SimpleAppDelegate&) = delete;
};

#endif  // LAUNCHER_SRC_OSX_SIMPLEAPPDELEGATE_H_
