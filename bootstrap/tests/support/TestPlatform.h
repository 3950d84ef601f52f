// The real platform layer with its folders moved into a test's own tree and
// two answers that tests may switch.

#ifndef BOOTSTRAP_TESTS_SUPPORT_TESTPLATFORM_H_
#define BOOTSTRAP_TESTS_SUPPORT_TESTPLATFORM_H_

#include <algorithm>
#include <string>
#include <vector>

#include "osx/PlatformOSX.h"

class TestPlatform : public PlatformOSX {
 public:
  TestPlatform(LogFile& log, std::string appData, std::string appDir)
      : PlatformOSX(log),
        appData_(std::move(appData)),
        appDir_(std::move(appDir)) {}

  std::string getAppDataFolder() override { return appData_; }
  // The test's "Contents" folder unless "--nativeStartupPath" names another.
  std::string getApplicationDir(const std::vector<std::string>& args) override {
    lastArgs = args;
    auto it = std::find(args.begin(), args.end(), "--nativeStartupPath");
    if (it != args.end() && it + 1 != args.end())
      return PlatformOSX::getApplicationDir(args);
    return appDir_;
  }
  bool isOSX() override { return osx; }
  bool shouldUseJar() override { return jar; }

  // The arguments getApplicationDir() was last asked about.
  std::vector<std::string> lastArgs;
  bool osx = true;
  bool jar = false;

 private:
  std::string appData_;
  std::string appDir_;
};

#endif  // BOOTSTRAP_TESTS_SUPPORT_TESTPLATFORM_H_
