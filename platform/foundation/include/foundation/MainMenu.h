// The application's main menu.
// Stand-in: its one command is Quit; the user gives it with Ctrl+Q in any
// top-level window of the process, and the system gives it with SIGTERM or
// SIGINT. Either way the quit action runs on the main thread from the GLib
// default main context, never inside a signal handler, and only while that
// context is iterated (the application's message loop).

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_MAINMENU_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_MAINMENU_H_

#include <functional>

namespace foundation {

class MainMenu {
 public:
  // Main thread. Installs the menu with `quit` as its Quit action, replacing
  // a menu loaded earlier. The accelerator needs GTK to be initialised with
  // a display; without one only the two signals lead to `quit`.
  static void load(std::function<void()> quit);

  // Main thread. Removes the accelerator and the signal watches; SIGTERM and
  // SIGINT get their default action back. Nothing happens without a menu.
  static void unload();

  static bool isLoaded();

 private:
  MainMenu() = delete;
};

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_MAINMENU_H_
