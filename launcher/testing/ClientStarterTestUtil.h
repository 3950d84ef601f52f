// Helpers for the client starter's tests: a small zip writer for natives
// jars, a builder for starters, and readers of the "game_callback" messages
// a recording browser received. Their work directory is a ScopedTempDir.

#ifndef LAUNCHER_TESTING_CLIENTSTARTERTESTUTIL_H_
#define LAUNCHER_TESTING_CLIENTSTARTERTESTUTIL_H_

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "include/test/cef_test_recording_browser.h"
#include "shared/game/ClientStarter.h"
#include "shared/game/GameCallbacks.h"
#include "test_support/wait_until.h"

namespace starter_test {

namespace fs = boost::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path.string(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path.string(), std::ios::binary);
  out << bytes;
}

struct ZipEntry {
  std::string name;
  std::string data;
  bool badCrc = false;  // store a checksum that does not match the data
};

inline uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xffffffffu;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A zip archive of stored (uncompressed) entries, names written as given.
inline std::string ZipBytes(const std::vector<ZipEntry>& entries) {
  auto put16 = [](std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
  };
  auto put32 = [&](std::string& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
  };
  std::string body;
  std::string directory;
  for (const ZipEntry& entry : entries) {
    uint32_t crc = Crc32(entry.data) ^ (entry.badCrc ? 0x5a5a5a5au : 0u);
    uint32_t offset = static_cast<uint32_t>(body.size());
    uint32_t size = static_cast<uint32_t>(entry.data.size());
    put32(body, 0x04034b50);
    put16(body, 20);    // version needed
    put16(body, 0);     // flags
    put16(body, 0);     // stored
    put16(body, 0);     // time
    put16(body, 0x21);  // date: 1980-01-01
    put32(body, crc);
    put32(body, size);
    put32(body, size);
    put16(body, static_cast<uint32_t>(entry.name.size()));
    put16(body, 0);
    body += entry.name + entry.data;

    put32(directory, 0x02014b50);
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0x21);
    put32(directory, crc);
    put32(directory, size);
    put32(directory, size);
    put16(directory, static_cast<uint32_t>(entry.name.size()));
    put16(directory, 0);  // extra
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    directory += entry.name;
  }
  std::string out = body + directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint32_t>(entries.size()));
  put16(out, static_cast<uint32_t>(entries.size()));
  put32(out, static_cast<uint32_t>(directory.size()));
  put32(out, static_cast<uint32_t>(body.size()));
  put16(out, 0);
  return out;
}

// What one instance is built from; the defaults make a version "1.0" with
// a client jar, no libraries and an empty asset index.
struct InstanceSetup {
  int token = 7;
  std::string versionId = "1.0";
  CefRefPtr<GameFile> client;
  std::shared_ptr<LoggerConfig> loggerConfig;
  std::vector<GameLibrary> libraries;
  std::shared_ptr<AssetIndex> assetIndex;
  std::map<std::string, std::string> installs;
  fs::path javaExecutable = "/usr/bin/java";
  std::string javaArgs;
  std::vector<std::string> gameCommandLine;
  std::string mainClass = "Main";

  std::shared_ptr<ClientStarter> Build(std::shared_ptr<GameCallbacks> callbacks,
                                       const fs::path& workDir) const {
    CefRefPtr<GameFile> file =
        client ? client : GameFile::Create(versionId, nullptr);
    std::shared_ptr<AssetIndex> index =
        assetIndex ? assetIndex : AssetIndex::Create("index", nullptr);
    InstanceDescription description;
    description.versionId = versionId;
    description.client = file;
    description.loggerConfig = loggerConfig;
    description.libraries = libraries;
    description.assetIndex = index;
    description.installs = installs;
    description.javaExecutable = javaExecutable;
    description.javaArgs = javaArgs;
    description.gameCommandLine = gameCommandLine;
    description.mainClass = mainClass;
    description.workDir = workDir;
    return std::make_shared<ClientStarter>(token, std::move(callbacks),
                                           std::move(description));
  }
};

inline GameLibrary Library(
    const std::string& path,
    bool extract = false,
    std::vector<std::string> exclude = {},
    boost::optional<unsigned long long> size = boost::none,
    boost::optional<std::string> url = boost::none) {
  if (!url)
    url = "http://127.0.0.1:9/" + path;
  return GameLibrary(path, extract, std::move(exclude), size, boost::none, url);
}

// One "game_callback" the page would receive.
struct Report {
  std::string type;
  CefRefPtr<CefListValue> args;
};

inline std::vector<Report> Reports(
    const CefRefPtr<cef_test::RecordingBrowser>& browser) {
  std::vector<Report> reports;
  for (const cef_test::SentMessage& message :
       browser->MessagesNamed("game_callback")) {
    reports.push_back({message.arguments->GetString(1).ToString(),
                       message.arguments->GetList(2)->Copy()});
  }
  return reports;
}

inline std::vector<Report> ReportsOf(
    const CefRefPtr<cef_test::RecordingBrowser>& browser,
    const std::string& type) {
  std::vector<Report> matching;
  for (Report& report : Reports(browser)) {
    if (report.type == type)
      matching.push_back(report);
  }
  return matching;
}

// The ids of the errors of a "failed" report, in order.
inline std::vector<std::string> ErrorIds(const Report& failed) {
  std::vector<std::string> ids;
  CefRefPtr<CefListValue> errors = failed.args->GetList(0);
  for (size_t i = 0; errors && i < errors->GetSize(); ++i)
    ids.push_back(errors->GetDictionary(i)->GetString("error").ToString());
  return ids;
}

// All error ids of every "failed" report, in order.
inline std::vector<std::string> AllErrorIds(
    const CefRefPtr<cef_test::RecordingBrowser>& browser) {
  std::vector<std::string> ids;
  for (const Report& report : ReportsOf(browser, "failed")) {
    for (std::string& id : ErrorIds(report))
      ids.push_back(std::move(id));
  }
  return ids;
}

// Waits until a report of one of `types` has arrived; false on time-out.
inline bool WaitForReport(const CefRefPtr<cef_test::RecordingBrowser>& browser,
                          const std::vector<std::string>& types,
                          std::chrono::milliseconds timeout) {
  return tessaline_test::WaitUntil(
      [&] {
        for (const Report& report : Reports(browser)) {
          for (const std::string& type : types) {
            if (report.type == type)
              return true;
          }
        }
        return false;
      },
      timeout);
}

// The start's result once its future is ready; the empty pair and a test
// failure when it takes longer than 30 s.
inline GameStarter::StartResult AwaitStart(
    boost::future<GameStarter::StartResult> future) {
  if (!tessaline_test::WaitUntil([&] { return future.is_ready(); },
                                 std::chrono::seconds(30))) {
    ADD_FAILURE() << "the start did not end";
    return GameStarter::StartResult();
  }
  return future.get();
}

}  // namespace starter_test

#endif  // LAUNCHER_TESTING_CLIENTSTARTERTESTUTIL_H_
