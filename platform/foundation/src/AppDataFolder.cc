/*
 * Builds per-user data paths from the environment, with the password database as fallback for the
 * home folder; no folder is created.
 */
#include "foundation/AppDataFolder.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

namespace foundation {

namespace {

std::string homeFolder() {
  const char* home = getenv("HOME");
  if (home && *home)
    return home;
  struct passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

}  // namespace

std::string userDataFolder() {
  // The XDG rules ignore a relative value.
  const char* xdg = getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/')
    return xdg;
  return homeFolder() + "/.local/share";
}

std::string applicationDataFolder() {
  // With HOME=/home/u and XDG_DATA_HOME unset this gives /home/u/.local/share/tessaline.
  return userDataFolder() + "/tessaline";
}

}  // namespace foundation
