// An updater application for tests. It writes its arguments and its session
// id, one per line, to the file named by TESSALINE_UPDATER_RECORD, then waits
// (up to ten seconds) for a file of the same name with ".release" appended,
// and finally creates one with ".done" appended. The wait lets a test show
// that the bootstrap ended while its updater still ran.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  const char* record = getenv("TESSALINE_UPDATER_RECORD");
  if (!record)
    return 1;
  const std::string path = record;
  {
    std::ofstream out(path + ".tmp", std::ios::binary);
    out << "session " << getsid(0) << '\n';
    for (int i = 1; i < argc; ++i)
      out << argv[i] << '\n';
  }
  // Appears complete or not at all.
  if (rename((path + ".tmp").c_str(), path.c_str()) != 0)
    return 1;
  for (int i = 0; i < 1000; ++i) {
    if (access((path + ".release").c_str(), F_OK) == 0)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ofstream(path + ".done") << "done\n";
  return 0;
}
