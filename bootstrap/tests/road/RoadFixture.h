// The portable road as a user meets it, for tests: a bundle's "Contents"
// folder as the application folder, an application-data folder as the
// start folder, the real platform layer with the answers of a platform that
// starts a launcher jar (shouldUseJar true, isOSX false), a recording
// window, and the loopback content server serving the archives that the
// build made with the real tools (make_road_fixtures.cmake) and the
// configuration document each test writes.

#ifndef BOOTSTRAP_TESTS_ROAD_ROADFIXTURE_H_
#define BOOTSTRAP_TESTS_ROAD_ROADFIXTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommonMain.h"
#include "LogFile.h"
#include "Settings.h"
#include "StagedReplacement.h"
#include "TaskFixture.h"
#include "content_server.h"
#include "shared/io/SHA1.h"

namespace testing_support {

// What the configuration document names; each field may be changed.
struct Document {
  std::string runtimeVersion = "jre-a";
  std::string runtimeFile = "runtime.lzma";
  std::string runtimeSha1;  // Default: the served file's.
  int jar = 1;
  std::string jarFile;      // Default: "launcher-<jar>.jar.lzma".
  std::string jarLzmaSha1;  // Default: the served file's.
  std::string nativeFile;   // A native-launcher archive; none by default.
};

class RoadTest : public testing::Test {
 protected:
  static constexpr const char* kConfigPath = "/tl-staging/launcher.json";

  RoadTest()
      : cwd_(temp_.path()),
        server_(ROAD_FIXTURES),
        meta_("TESSALINE_META_URL", nullptr),
        foldersMade_(createFolders()),
        log_(appData() + "/nativelog.txt", false, false),
        platform_(log_, appData(), contents()) {
    platform_.jar = true;
    platform_.osx = false;
    writeFile(executable(), "the running bootstrap");
  }
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    setenv("TESSALINE_META_URL", server_.BaseUrl().c_str(), 1);
  }
  void TearDown() override { StagedReplacement::testHooks = nullptr; }

  // Installed with installHooks(); cleared when the test ends.
  void installHooks() { StagedReplacement::testHooks = &hooks_; }

  std::string executable() const { return temp_ / "bootstrap"; }
  std::string contents() const { return temp_ / "Tessaline.app/Contents"; }
  std::string appData() const { return temp_ / "appdata"; }
  std::string runtimeFolder(const std::string& version) const {
    return contents() + "/runtime/jre-x64/" + version;
  }
  std::string jar() const { return contents() + "/game/launcher.jar"; }
  // What the started jar wrote in its working folder (the start folder).
  std::string record() const { return appData() + "/launcher-record.txt"; }
  static std::string fixture(const std::string& name) {
    return std::string(ROAD_FIXTURES) + "/" + name;
  }

  void serve(const Document& d) {
    const std::string jarFile =
        d.jarFile.empty() ? "launcher-" + std::to_string(d.jar) + ".jar.lzma"
                          : d.jarFile;
    const std::string jarLzmaSha1 = d.jarLzmaSha1.empty()
                                        ? SHA1::from_file(fixture(jarFile))
                                        : d.jarLzmaSha1;
    const std::string runtimeSha1 =
        d.runtimeSha1.empty() ? SHA1::from_file(fixture(d.runtimeFile))
                              : d.runtimeSha1;
    std::string platform = "\"apphash\": \"";
    if (d.nativeFile.empty()) {
      platform += SHA1::from_file(executable()) + "\"";
    } else {
      platform += std::string(40, '0') + "\", \"applink\": \"" +
                  server_.Url("/" + d.nativeFile) + "\", \"downloadhash\": \"" +
                  SHA1::from_file(fixture(d.nativeFile)) + "\"";
    }
    server_.ClearBehaviour(kConfigPath);
    server_.AddFile(
        kConfigPath,
        "{\"java\": {\"sha1\": \"" +
            SHA1::from_file(
                fixture("launcher-" + std::to_string(d.jar) + ".jar")) +
            "\", \"lzma\": {\"url\": \"" + server_.Url("/" + jarFile) +
            "\", \"sha1\": \"" + jarLzmaSha1 + "\"}}, \"osx\": {" + platform +
            ", \"64\": {\"jre\": {\"version\": \"" + d.runtimeVersion +
            "\", \"url\": \"" + server_.Url("/" + d.runtimeFile) +
            "\", \"sha1\": \"" + runtimeSha1 + "\"}}}}",
        "application/json");
  }
  void serveNoDocument() { server_.SetStatus(kConfigPath, 404, "none"); }

  // One start of the bootstrap's portable entry; `extra` follows the
  // options that place it in the test's bundle.
  void start(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"/p", "--nativeExecutable", executable(),
                                     "--nativeStartupPath", contents()};
    args.insert(args.end(), extra.begin(), extra.end());
    boost::filesystem::remove(record());
    commonMain(&platform_, &window_, log_, args);
  }
  // Settings as a start makes them (and with it the working directory).
  std::unique_ptr<Settings> settings() {
    args_ = {"/p", "--nativeExecutable", executable(), "--nativeStartupPath",
             contents()};
    return std::make_unique<Settings>(&platform_, args_);
  }

  std::vector<std::string> recordLines() {
    std::vector<std::string> lines;
    std::string text = readFile(record());
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos)
        end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
  std::string startedVersion() {
    std::vector<std::string> lines = recordLines();
    return lines.empty() ? "" : lines[0];
  }
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (const std::string& call : window_.calls()) {
      if (call.compare(0, 6, "title ") == 0)
        out.push_back(call.substr(6));
    }
    return out;
  }
  bool logHas(const std::string& text) {
    return readFile(appData() + "/nativelog.txt").find(text) !=
           std::string::npos;
  }

  ScopedTempDir temp_;
  ScopedCurrentDirectory cwd_;
  tessaline_test::ContentServer server_;
  ScopedEnvironment meta_;
  bool foldersMade_;
  LogFile log_;
  MessageRecordingPlatform platform_;
  RecordingWindow window_;
  std::vector<std::string> args_;
  StagedReplacement::TestHooks hooks_;

 private:
  bool createFolders() {
    boost::filesystem::create_directories(contents());
    return boost::filesystem::create_directories(appData());
  }
};

}  // namespace testing_support

#endif  // BOOTSTRAP_TESTS_ROAD_ROADFIXTURE_H_
