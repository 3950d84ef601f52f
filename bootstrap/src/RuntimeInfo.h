// The block of runtime information that opens the bootstrap log: the
// version, the system, the executable's hash and the folders of this run,
// then the proxy lines of the platform. Both entries write it once their
// settings are made: main() and commonMain().

#ifndef BOOTSTRAP_SRC_RUNTIMEINFO_H_
#define BOOTSTRAP_SRC_RUNTIMEINFO_H_

class LogFile;
class Platform;
class Settings;

void printRuntimeInfo(Platform* platform, LogFile& log, Settings& settings);

#endif  // BOOTSTRAP_SRC_RUNTIMEINFO_H_
