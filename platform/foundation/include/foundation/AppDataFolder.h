// Where per-user application data lives on this desktop.

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_APPDATAFOLDER_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_APPDATAFOLDER_H_

#include <string>

namespace foundation {

// Stand-in: the user's data folder is $XDG_DATA_HOME when it is set to an
// absolute path, else $HOME/.local/share (the home folder taken from the
// password database when HOME is unset). Neither checked nor created.
std::string userDataFolder();

// The application's own folder inside it: userDataFolder() + "/tessaline".
std::string applicationDataFolder();

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_APPDATAFOLDER_H_
