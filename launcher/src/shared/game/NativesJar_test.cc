// The unpacking of one natives jar: which entries are written where, what an
// archive may not do, and the streaming of one entry with its checks.

#include "shared/game/NativesJar.h"

#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "ClientStarterTestUtil.h"
#include "fixtures.h"
#include "include/cef_stream.h"
#include "test_support/scoped_temp_dir.h"

using namespace starter_test;

namespace {

// One of the generated natives jars (tests/fixtures/make_natives_jars.cc).
std::string FixtureJar(const std::string& name) {
  return ReadFile(fs::path(tessaline_fixtures::kNativesDir) / name);
}

// The most memory this process has held so far.
long PeakMemoryKiB() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class NativesJarTest : public testing::Test {
 protected:
  tessaline_test::ScopedTempDir work_{"natives-jar"};
};

TEST_F(NativesJarTest, ExtractCases) {
  const std::string escape = "tessaline-starter-escape";
  struct Case {
    const char* name;
    std::string bytes;  // the jar; none written when empty
    std::vector<std::string> exclude;
    std::string id;  // "" for success
    std::string details;
    std::vector<std::string> written;
  } cases[] = {
      {"filters and folders",
       ZipBytes({{"META-INF/", ""},
                 {"META-INF/MANIFEST.MF", "manifest"},
                 {"liba.so", "A"},
                 {"empty.so", ""},
                 {"linux/x64/libb.so", "BB"},
                 {"liba.so", "A2"}}),
       {"META-INF/"},
       "",
       "",
       {"liba.so", "linux/x64/libb.so"}},
      {"no exclusions",
       ZipBytes({{"META-INF/MANIFEST.MF", "m"}}),
       {},
       "",
       "",
       {"META-INF/MANIFEST.MF"}},
      {"missing jar", "", {}, LaunchErrors::CANT_EXTRACT_NATIVES, "", {}},
      {"not a zip",
       "plain text, no archive",
       {},
       LaunchErrors::INVALID_LIBRARY_ZIP,
       "",
       {}},
      // The zip library refuses an archive without entries as it opens it.
      {"no entries",
       ZipBytes({}),
       {},
       LaunchErrors::INVALID_LIBRARY_ZIP,
       "",
       {}},
      {"absolute entry",
       ZipBytes({{"ok.so", "1"}, {"/tmp/" + escape, "evil"}}),
       {},
       LaunchErrors::INVALID_LIBRARY_ZIP,
       "",
       {"ok.so"}},
      {"entry stepping up",
       ZipBytes({{"a/../../" + escape, "evil"}}),
       {},
       LaunchErrors::INVALID_LIBRARY_ZIP,
       "",
       {}},
      {"excluded escaping entry is skipped",
       ZipBytes({{"../" + escape, "evil"}, {"ok.so", "1"}}),
       {"../"},
       "",
       "",
       {"ok.so"}},
      {"checksum mismatch",
       ZipBytes({{"bad.so", "payload", true}}),
       {},
       LaunchErrors::INVALID_LIBRARY_ZIP,
       "Couldn't close file",
       {}},
      // Written by minizip: entries that end before their recorded size.
      // Their CRC is never checked, so only counting the bytes finds them.
      {"deflate stream broken half-way",
       FixtureJar("broken-deflate.jar"),
       {},
       LaunchErrors::INVALID_LIBRARY_ZIP,
       "Couldn't read file",
       {}},
      {"400 bytes recorded as 1 GiB",
       FixtureJar("claims-more.jar"),
       {},
       LaunchErrors::INVALID_LIBRARY_ZIP,
       "Couldn't read file",
       {}},
      // Made by the zip program, then damaged: neither a stream that fails
      // at once nor one that fails part-way leaves a file behind.
      {"zip's archive, first block invalid",
       FixtureJar("zip-bad-block.jar"),
       {},
       LaunchErrors::INVALID_LIBRARY_ZIP,
       "Couldn't read file",
       {}},
      {"zip's archive, bytes overwritten",
       FixtureJar("zip-overwritten.jar"),
       {},
       LaunchErrors::INVALID_LIBRARY_ZIP,
       "Couldn't read file",
       {}},
      {"a good entry before a damaged one",
       ZipBytes({{"ok.so", "1"}, {"bad.so", "payload", true}}),
       {},
       LaunchErrors::INVALID_LIBRARY_ZIP,
       "Couldn't close file",
       {"ok.so"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "n/natives-" + std::to_string(n) + ".jar";
    const fs::path jar = work_.path() / "libraries" / path;
    if (!c.bytes.empty())
      WriteFile(jar, c.bytes);
    const GameLibrary library = Library(path, true, c.exclude);
    const auto dest = std::make_shared<fs::path>(work_.path() / "natives" /
                                                 std::to_string(n++));
    fs::create_directories(*dest);

    const long peakBefore = PeakMemoryKiB();
    boost::optional<LaunchError> error =
        NativesJar::Extract(jar, library, *dest);
    // An entry is streamed in chunks, whatever size it claims.
    EXPECT_LT(PeakMemoryKiB() - peakBefore, 64 * 1024);
    if (c.id.empty()) {
      EXPECT_FALSE(error) << error->id;
    } else if (!error) {
      ADD_FAILURE() << "extracted although it must fail";
    } else {
      EXPECT_EQ(c.id, error->id);
      EXPECT_EQ(jar, error->file.value_or(fs::path()));
      EXPECT_EQ(c.details, error->details.value_or(""));
    }
    std::vector<std::string> written;
    for (fs::recursive_directory_iterator it(*dest), end; it != end; ++it) {
      if (fs::is_regular_file(it->status()))
        written.push_back(fs::relative(it->path(), *dest).string());
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(c.written, written);
    if (c.name == std::string("filters and folders")) {
      EXPECT_EQ("A2", ReadFile(*dest / "liba.so"));  // the later entry wins
    }
    EXPECT_FALSE(fs::exists(fs::path("/tmp") / escape));
    EXPECT_FALSE(fs::exists(dest->parent_path() / escape));
    EXPECT_FALSE(fs::exists(work_.path() / escape));
  }
}

// One entry streamed to its file: whole, across chunks, or refused, and the
// entry closed every time.
TEST_F(NativesJarTest, CopyEntryCases) {
  const std::string large(2 * 256 * 1024 + 3, 'x');
  struct Case {
    const char* name;
    ZipEntry entry;
    int sizeChange;       // added to the entry's size to make the claim
    bool targetInFolder;  // false: the target's folder is missing
    std::string id;       // "" for success
    std::string details;
  } cases[] = {
      {"whole entry", {"a.so", "payload"}, 0, true, "", ""},
      {"larger than one chunk", {"big.so", large}, 0, true, "", ""},
      {"fewer bytes than claimed",
       {"a.so", "payload"},
       1,
       true,
       LaunchErrors::INVALID_LIBRARY_ZIP,
       "Couldn't read file"},
      {"checksum mismatch",
       {"bad.so", "payload", true},
       0,
       true,
       LaunchErrors::INVALID_LIBRARY_ZIP,
       "Couldn't close file"},
      {"target cannot be opened",
       {"a.so", "payload"},
       0,
       false,
       LaunchErrors::CANT_EXTRACT_NATIVES,
       ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path jar = work_.path() / ("copy-" + std::to_string(n) + ".jar");
    WriteFile(jar, ZipBytes({c.entry}));
    const fs::path out = work_.path() / ("out-" + std::to_string(n++));
    fs::create_directories(out);
    const fs::path target =
        c.targetInFolder ? out / "entry" : out / "missing" / "entry";

    CefRefPtr<CefZipReader> reader =
        CefZipReader::Create(CefStreamReader::CreateForFile(jar.string()));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->MoveToFirstFile());
    ASSERT_TRUE(reader->OpenFile(CefString()));
    const uint64_t size = c.entry.data.size() + c.sizeChange;
    boost::optional<LaunchError> error =
        NativesJar::CopyEntry(reader, size, jar, target);

    // Closed whatever happened: the entry opens again.
    EXPECT_TRUE(reader->OpenFile(CefString()));
    if (c.id.empty()) {
      EXPECT_FALSE(error) << error->id;
      EXPECT_EQ(c.entry.data, ReadFile(target));
    } else if (!error) {
      ADD_FAILURE() << "copied although it must fail";
    } else {
      EXPECT_EQ(c.id, error->id);
      EXPECT_EQ(c.id == LaunchErrors::CANT_EXTRACT_NATIVES ? target : jar,
                error->file.value_or(fs::path()));
      EXPECT_EQ(c.details, error->details.value_or(""));
    }
  }
}

}  // namespace
