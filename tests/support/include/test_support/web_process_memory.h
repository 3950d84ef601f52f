// The memory peak of the engine's web processes that run below this test
// program (children and their children), read from /proc: what a flood or a
// hostile value cost the process that hosts the page. Header only; Linux.

#ifndef TESTS_SUPPORT_INCLUDE_TEST_SUPPORT_WEB_PROCESS_MEMORY_H_
#define TESTS_SUPPORT_INCLUDE_TEST_SUPPORT_WEB_PROCESS_MEMORY_H_

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace tessaline_test {

// The largest peak resident size (VmHWM, in KiB) of the live processes
// named "WebKitWebProcess" that descend from this one; 0 when there is none.
inline long WebProcessPeakKiB() {
  std::map<int, int> parents;
  std::map<int, std::string> names;
  DIR* proc = opendir("/proc");
  if (!proc)
    return 0;
  while (dirent* entry = readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0)
      continue;
    std::ifstream status("/proc/" + std::string(entry->d_name) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.compare(0, 5, "Name:") == 0) {
        std::istringstream(line.substr(5)) >> names[pid];
      } else if (line.compare(0, 5, "PPid:") == 0) {
        std::istringstream(line.substr(5)) >> parents[pid];
        break;
      }
    }
  }
  closedir(proc);
  std::set<int> ours{getpid()};
  long peak = 0;
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& entry : parents) {
      if (!ours.count(entry.first) && ours.count(entry.second)) {
        ours.insert(entry.first);
        grew = true;
      }
    }
  }
  for (int pid : ours) {
    if (names[pid] != "WebKitWebProces" && names[pid] != "WebKitWebProcess")
      continue;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.compare(0, 6, "VmHWM:") == 0) {
        long kib = 0;
        std::istringstream(line.substr(6)) >> kib;
        if (kib > peak)
          peak = kib;
      }
    }
  }
  return peak;
}

}  // namespace tessaline_test

#endif  // TESTS_SUPPORT_INCLUDE_TEST_SUPPORT_WEB_PROCESS_MEMORY_H_
