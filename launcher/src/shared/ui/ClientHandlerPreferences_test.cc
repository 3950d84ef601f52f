// The preferences file, the system information and the file information,
// as the page asks for them.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RequestTestUtil.h"
#include "include/cef_parser.h"
#include "include/test/cef_test_log.h"
#include "launcher/LauncherExports.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/io/Analytics.h"
#include "shared/ui/VersionInfo.h"

namespace fs = boost::filesystem;

namespace {

using request_test::RequestTest;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path.string(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

// A JSON string literal holding `text`.
std::string Quoted(const std::string& text) {
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetString(text);
  return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}

// The dictionary at index 1 of the last reply of `name`.
CefRefPtr<CefDictionaryValue> LastDictionary(
    const CefRefPtr<cef_test::RecordingBrowser>& page,
    const std::string& name) {
  std::vector<cef_test::SentMessage> sent = page->MessagesNamed(name);
  if (sent.empty())
    return nullptr;
  return sent.back().arguments->GetDictionary(1)->Copy(false);
}

std::vector<std::string> Keys(CefRefPtr<CefDictionaryValue> dictionary) {
  CefDictionaryValue::KeyList keys;
  if (dictionary)
    dictionary->GetKeys(keys);
  return std::vector<std::string>(keys.begin(), keys.end());
}

class PreferencesTest : public RequestTest {
 protected:
  fs::path File() const { return workDir / "launcher_profiles.json"; }

  // The reply to one "read_preferences" with `token`.
  std::string Read(int token) {
    page->ClearMessages();
    EXPECT_TRUE(Send("read_preferences", "[" + std::to_string(token) + "]"));
    std::vector<std::string> replies = Replies("read_preferences_callback");
    EXPECT_EQ(replies.size(), 1u);
    return replies.empty() ? std::string() : replies[0];
  }
};

TEST_F(PreferencesTest, MissingFileReadsAsEmptyObjectAndWritesRoundTrip) {
  EXPECT_EQ(Read(0), "[0,\"\",\"{}\"]");
  EXPECT_FALSE(fs::exists(File())) << "reading creates nothing";

  // Text outside ASCII, stored as UTF-8 bytes, read back the same.
  const std::string text = "{\"name\": \"Grüße, 世界 ✓\", \"n\": 1}\n";
  EXPECT_TRUE(Send("write_preferences", "[" + Quoted(text) + "]"));
  EXPECT_EQ(ReadBytes(File()), text);
  EXPECT_EQ(Read(1), "[1,\"\"," + Quoted(text) + "]");

  // A new handler on the same folder (the next start) finds the same bytes.
  handler = nullptr;
  EXPECT_EQ(Read(2), "[2,\"\"," + Quoted(text) + "]");

  // An empty text leaves an empty file, which reads as empty text.
  EXPECT_TRUE(Send("write_preferences", "[\"\"]"));
  EXPECT_TRUE(fs::exists(File()));
  EXPECT_EQ(fs::file_size(File()), 0u);
  EXPECT_EQ(Read(3), "[3,\"\",\"\"]");

  // No temporary file is left beside it.
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(workDir))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"launcher_profiles.json"});
}

// A write that fails part-way (here: the file-size limit stops it, as a full
// disk would) leaves the old file whole and is logged.
TEST_F(PreferencesTest, FailedWriteKeepsTheOldFile) {
  const std::string old = "{\"old\": true}";
  EXPECT_TRUE(Send("write_preferences", "[" + Quoted(old) + "]"));
  ASSERT_EQ(ReadBytes(File()), old);

  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 8;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  cef_test::ScopedLogCapture log;
  EXPECT_TRUE(
      Send("write_preferences", "[" + Quoted(std::string(100, 'x')) + "]"));
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);

  EXPECT_EQ(ReadBytes(File()), old);
  EXPECT_TRUE(log.Contains("Could not write to " + File().string()));
  EXPECT_TRUE(log.Contains("File too large"));
  EXPECT_EQ(
      std::distance(fs::directory_iterator(workDir), fs::directory_iterator()),
      1)
      << "the unfinished file is removed";
  EXPECT_EQ(Read(0), "[0,\"\"," + Quoted(old) + "]");
}

// Only a missing file reads as "{}"; any other failure is reported, with an
// empty text, and a later write is still a full replacement.
TEST_F(PreferencesTest, ReadErrorsOtherThanNotFoundAreReported) {
  fs::create_directory(File());
  EXPECT_EQ(Read(0), "[0,\"Is a directory\",\"\"]");
  fs::remove(File());

  ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
  const std::string fifo = Read(1);
  EXPECT_EQ(fifo.rfind("[1,\"", 0), 0u);
  EXPECT_EQ(fifo.find("[1,\"\""), std::string::npos) << fifo;
  EXPECT_NE(fifo.find("\",\"\"]"), std::string::npos) << fifo;
  fs::remove(File());

  // A link to nothing is a file that is not there.
  fs::create_symlink(workDir / "elsewhere.json", File());
  EXPECT_EQ(Read(2), "[2,\"\",\"{}\"]");
  fs::remove(File());

  // A status that cannot be read is no missing file: a link to itself.
  fs::create_symlink(File().filename(), File());
  EXPECT_EQ(Read(3), "[3,\"Too many levels of symbolic links\",\"\"]");
}

// A preferences file that is a symbolic link is written through it: the
// link stays, and the file it leads to (through further links, relative or
// absolute, or one that does not exist yet) is replaced by a new file made
// beside it, which keeps the old file's permissions.
TEST_F(PreferencesTest, WritesGoThroughASymbolicLink) {
  const fs::path elsewhere = workDir / "elsewhere";
  fs::create_directories(elsewhere / "deeper");
  struct Case {
    const char* name;
    std::vector<std::pair<fs::path, fs::path>> links;  // (link, names)
    fs::path target;
    bool exists;
  } cases[] = {
      {"relative",
       {{File(), "elsewhere/prefs.json"}},
       elsewhere / "prefs.json",
       true},
      {"absolute, to a file not there yet",
       {{File(), elsewhere / "new.json"}},
       elsewhere / "new.json",
       false},
      {"a chain",
       {{File(), "elsewhere/first.json"},
        {elsewhere / "first.json", "deeper/../deeper/last.json"}},
       elsewhere / "deeper" / "last.json",
       true},
  };
  int token = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(File());
    for (const auto& link : c.links) {
      fs::remove(link.first);
      fs::create_symlink(link.second, link.first);
    }
    if (c.exists) {
      std::ofstream(c.target.string()) << "{\"old\": true}";
      fs::permissions(c.target, fs::perms(0644));
    }
    const std::string text = std::string("{\"case\": \"") + c.name + "\"}";
    EXPECT_TRUE(Send("write_preferences", "[" + Quoted(text) + "]"));
    EXPECT_TRUE(fs::is_symlink(File()));
    EXPECT_EQ(ReadBytes(c.target), text);
    EXPECT_EQ(Read(token),
              "[" + std::to_string(token) + ",\"\"," + Quoted(text) + "]");
    ++token;
    if (c.exists) {
      EXPECT_EQ(fs::status(c.target).permissions(), fs::perms(0644));
    }
    // Nothing left beside the link or the target.
    for (const fs::path& folder : {workDir, c.target.parent_path()}) {
      for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string().find(".json."),
                  std::string::npos)
            << entry.path();
      }
    }
  }

  // A link that leads nowhere in the end is not replaced by a file.
  fs::remove(File());
  fs::create_symlink(File().filename(), File());
  cef_test::ScopedLogCapture log;
  EXPECT_TRUE(Send("write_preferences", "[\"{}\"]"));
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_TRUE(log.Contains("Could not write to " + File().string()));
  EXPECT_TRUE(log.Contains("Too many levels of symbolic links"));
}

TEST_F(RequestTest, SystemInformationHasItsKeysAndValues) {
  setenv("TESSALINE_SESSION_URL", "https://session.example/", 1);
  setenv("TESSALINE_META_URL", "http://127.0.0.1:9", 1);
  const bool bootstrapSet = !!VersionInfo::GetBootstrap();
  EXPECT_TRUE(Send("get_system_info", "[0]"));
  unsetenv("TESSALINE_SESSION_URL");
  unsetenv("TESSALINE_META_URL");
  CefRefPtr<CefDictionaryValue> info =
      LastDictionary(page, "system_info_callback");
  ASSERT_TRUE(info);
  EXPECT_EQ(page->MessagesNamed("system_info_callback")[0].arguments->GetInt(0),
            0);
  EXPECT_EQ(Keys(info),
            (std::vector<std::string>{"analytics", "os", "version"}));

  CefRefPtr<CefDictionaryValue> os = info->GetDictionary("os");
  // No lock directory: no "lockDir".
  EXPECT_EQ(Keys(os),
            (std::vector<std::string>{"arch", "javaExecutable", "locale",
                                      "name", "version", "workDir"}));
  EXPECT_EQ(os->GetString("name").ToString(), "osx");
  EXPECT_EQ(os->GetString("version").ToString(), GetOSVersion());
  EXPECT_EQ(os->GetString("arch").ToString(), "x86_64");
  EXPECT_EQ(os->GetString("locale").ToString(), GetOSLocale());
  EXPECT_EQ(os->GetString("workDir").ToString(), workDir.string());
  EXPECT_EQ(os->GetString("javaExecutable").ToString(), "/opt/java/bin/java");

  CefRefPtr<CefDictionaryValue> usage = info->GetDictionary("analytics");
  EXPECT_EQ(Keys(usage),
            (std::vector<std::string>{"enabled", "session", "started"}));
  EXPECT_TRUE(usage->GetBool("enabled"));
  EXPECT_FALSE(usage->GetBool("started"));
  EXPECT_EQ(usage->GetString("session").ToString(),
            Handler().GetAnalytics()->uuid);
  EXPECT_EQ(usage->GetString("session").ToString().size(), 36u);

  CefRefPtr<CefDictionaryValue> version = info->GetDictionary("version");
  std::vector<std::string> versionKeys = {"apiUrl",   "authUrl", "debug",
                                          "launcher", "metaUrl", "sessionUrl"};
  if (bootstrapSet)
    versionKeys.insert(versionKeys.begin() + 2, "bootstrap");
  EXPECT_EQ(Keys(version), versionKeys);
  EXPECT_TRUE(version->GetDictionary("launcher")
                  ->IsEqual(VersionInfo::GetLauncher().Serialize()));
  EXPECT_EQ(version->GetString("sessionUrl").ToString(),
            "https://session.example");
  EXPECT_EQ(version->GetString("metaUrl").ToString(), "http://127.0.0.1:9/tl");
  EXPECT_EQ(version->GetString("authUrl").ToString(),
            std::string(TESSALINE_AUTH_URL_DEFAULT));
  EXPECT_EQ(version->GetString("apiUrl").ToString(),
            std::string(TESSALINE_API_URL_DEFAULT));
  EXPECT_EQ(version->GetType("debug"), VTYPE_BOOL);
  EXPECT_FALSE(version->GetBool("debug"));

  // After the bootstrap has told its version and analytics was switched
  // off, both show.
  SetBootstrapVersionInfo("3.1", "0011", "2026-02-03T04:05Z");
  EXPECT_TRUE(Send("disable_analytics"));
  EXPECT_TRUE(Send("get_system_info", "[1]"));
  info = LastDictionary(page, "system_info_callback");
  ASSERT_TRUE(info);
  EXPECT_EQ(page->MessagesNamed("system_info_callback")[1].arguments->GetInt(0),
            1);
  EXPECT_TRUE(info->GetDictionary("analytics")->GetBool("started"));
  EXPECT_FALSE(info->GetDictionary("analytics")->GetBool("enabled"));
  EXPECT_TRUE(
      info->GetDictionary("version")
          ->GetDictionary("bootstrap")
          ->IsEqual(
              VersionInfo("3.1", "0011", "2026-02-03T04:05Z").Serialize()));
}

TEST_F(RequestTest, SystemInformationNamesTheLockDirectory) {
  lockDir = root;
  EXPECT_TRUE(Send("get_system_info", "[0]"));
  CefRefPtr<CefDictionaryValue> info =
      LastDictionary(page, "system_info_callback");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->GetDictionary("os")->GetString("lockDir").ToString(),
            root.string());
}

class FileInfoTest : public RequestTest {
 protected:
  // The file information of `path` as compact JSON.
  std::string Info(const std::string& path) {
    page->ClearMessages();
    EXPECT_TRUE(Send("get_file_info", "[9, " + Quoted(path) + "]"));
    std::vector<std::string> replies = Replies("file_info_callback");
    EXPECT_EQ(replies.size(), 1u);
    const std::string prefix = "[9,";
    return replies.empty()
               ? std::string()
               : replies[0].substr(prefix.size(),
                                   replies[0].size() - prefix.size() - 1);
  }
};

TEST_F(FileInfoTest, TypesAndPathsWithoutALockDirectory) {
  fs::create_directories(root / "dir");
  std::ofstream((root / "file").string()) << "x";
  fs::create_symlink(root / "dir", root / "link");
  ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string info;
  } cases[] = {
      {(root / "dir").string(),
       "{\"locked\":false,\"path\":" + Quoted((root / "dir").string()) +
           ",\"type\":\"directory\"}"},
      {(root / "dir" / ".." / "file").string(),
       "{\"locked\":false,\"path\":" + Quoted((root / "file").string()) +
           ",\"type\":\"file\"}"},
      // A link reports its target's kind, under the target's path.
      {(root / "link").string(),
       "{\"locked\":false,\"path\":" + Quoted((root / "dir").string()) +
           ",\"type\":\"directory\"}"},
      {(root / "fifo").string(),
       "{\"locked\":false,\"path\":" + Quoted((root / "fifo").string()) +
           ",\"type\":\"unknown\"}"},
      // What does not exist still has its path.
      {(root / "none" / "x").string(),
       "{\"locked\":false,\"path\":" + Quoted((root / "none" / "x").string()) +
           ",\"type\":\"none\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Info(c.path), c.info);
  }
}

// Inside the lock directory a path is shown relative to the working
// directory and is the page's own; outside it is locked. Path elements are
// compared, so a longer name is not inside a shorter one.
TEST_F(FileInfoTest, TheLockDirectoryDecidesByPathElements) {
  const fs::path lock = root / "a" / "b";
  fs::create_directories(lock / "c");
  fs::create_directories(root / "a" / "bc");
  lockDir = lock;
  workDir = root / "a";
  struct Case {
    fs::path path;
    bool locked;
    std::string shown;
  } cases[] = {
      {lock, false, "b"},
      {lock / "c", false, "b/c"},
      {lock / "c" / "new.txt", false, "b/c/new.txt"},
      {lock / ".." / "b" / "c", false, "b/c"},
      {root / "a" / "bc", true, (root / "a" / "bc").string()},
      {root / "a", true, (root / "a").string()},
      {"/", true, "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const std::string info = Info(c.path.string());
    EXPECT_NE(
        info.find(std::string("\"locked\":") + (c.locked ? "true" : "false")),
        std::string::npos)
        << info;
    EXPECT_NE(info.find("\"path\":" + Quoted(c.shown)), std::string::npos)
        << info;
  }
}

TEST_F(FileInfoTest, TheRootAsLockDirectoryHoldsEveryPath) {
  lockDir = fs::path("/");
  workDir = root;
  EXPECT_EQ(Info((root / "x").string()),
            "{\"locked\":false,\"path\":\"x\",\"type\":\"none\"}");
  EXPECT_EQ(Info("/"), "{\"locked\":false,\"path\":" +
                           Quoted(fs::relative("/", root).string()) +
                           ",\"type\":\"directory\"}");
}

}  // namespace
