/*
 * Runs a PackagedUiProvider against zip archives and checks what each request gets: an entry's
 * body and MIME type, or a hand-over to the provider behind it. SetUp fills and zips a scratch
 * folder, AddProvider puts the provider and a recorder into the manager, and Fetch, or StartLoad
 * followed by Finish, sends the URLs. The first page request starts the load on the FILE thread
 * and its outcome returns to the IO thread, so some tests hold or refuse one of these threads to
 * fix the order of events. DownloadFile uses the same loaded archive and reports an error until a
 * page request has brought it in.
 */
#include "osx/io/PackagedUiProvider.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "ProviderTestUtil.h"
#include "include/base/cef_logging.h"
#include "include/test/cef_test_log.h"
#include "test_support/scoped_temp_dir.h"
#include "test_support/wait_until.h"

namespace fs = boost::filesystem;

namespace {

// Compared with the whole captured message, so the provider's wording and this text must change
// together.
const char kLoadError[] =
    "Couldn't load packaged UI! Archive is empty or not an archive.";
const char kPage[] = "<html><head><title>T</title></head><body>x</body></html>";

// A file that cannot be opened reads as "", so a comparison shows that the file exists only when
// the expected text is not empty.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file.string(), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A provider over an archive made with the zip command in a scratch folder,
// behind which a last provider records what is passed on to it.
class PackagedUiProviderTest : public provider_test::ResourceManagerTest {
 protected:
  void SetUp() override {
    ResourceManagerTest::SetUp();
    // GTEST_SKIP returns from SetUp, so the test body does not run, but TearDown still does; the
    // base fixture must therefore be set up before this point.
    if (system("zip -v > /dev/null 2>&1") != 0)
      GTEST_SKIP() << "the zip command is missing";
    root_ = temp_.path();
    fs::create_directories(root_ / "in");
    fs::create_directories(root_ / "out");
    Put("launcher.html", kPage);
    Put("log.html", "<html>log</html>");
    Put("css/main.css", "body { color: red; }");
    Put("js/app.js", "var a = 1;");
    // The explicit length keeps the two zero bytes at the end: 10 bytes, where a plain literal
    // would stop after 8. The capitals in the name let a request for logo.png show that case is
    // ignored.
    Put("img/Logo.PNG", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    Put("my page.html", "spaced");
    Put("README", "no extension");
    Put("empty.txt", "");
    archive_ = Zip("ui.zip",
                   "launcher.html log.html css/main.css js/app.js "
                   "img/Logo.PNG 'my page.html' README empty.txt");
  }
  void TearDown() override { ResourceManagerTest::TearDown(); }

  // Creates the folders in `name` first, since a stream does not. The temporary stream closes at
  // the end of its statement, so the content is on disk before Zip reads it.
  void Put(const std::string& name, const std::string& content) {
    fs::path file = root_ / "in" / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file.string(), std::ios::binary) << content;
  }
  // Runs zip from inside "in" so that entries get relative names such as css/main.css. `names`
  // reaches the shell as it stands: a name with a space needs its own quotes. A failed command
  // marks the test as failed but still returns the path.
  fs::path Zip(const std::string& archive, const std::string& names) {
    fs::path path = root_ / archive;
    std::string command = "cd '" + (root_ / "in").string() +
                          "' && zip -q -X '" + path.string() + "' " + names;
    EXPECT_EQ(0, system(command.c_str())) << command;
    return path;
  }

  // Adds the provider for `archive` as the client handler does, and after it
  // one that records the URLs passed on to it.
  PackagedUiProvider* AddProvider(const fs::path& archive) {
    // The manager owns both providers and asks them in ascending order, so the recorder at 60 sees
    // only what the provider at 50 declined. The returned pointer is good until the manager
    // removes its providers.
    PackagedUiProvider* provider =
        new PackagedUiProvider("orvanti://launcher", archive);
    manager_->AddProvider(provider, 50, "local_launcher_ui");
    manager_->AddProvider(new PassedOn(&passed_on_), 60, "passed_on");
    return provider;
  }

  class PassedOn : public CefResourceManager::Provider {
   public:
    explicit PassedOn(provider_test::EventLog* log) : log_(log) {}
    bool OnRequest(scoped_refptr<CefResourceManager::Request> r) override {
      log_->Add(r->url());
      return false;
    }

   private:
    // Not owned: the fixture's log must outlive this provider.
    provider_test::EventLog* const log_;
  };

  tessaline_test::ScopedTempDir temp_{"ui"};
  fs::path root_;
  fs::path archive_;
  provider_test::EventLog passed_on_;
};

// By the time of the lookup the query and fragment are gone, escapes are decoded, dot segments are
// resolved and case no longer matters: css/../js/./app.js finds js/app.js. An entry without an
// extension is answered as text/html.
TEST_F(PackagedUiProviderTest, ServesEntriesWithTheMimeTypeOfTheUrl) {
  AddProvider(archive_);
  struct Case {
    const char* url;
    const char* mime_type;
    std::string body;
  } cases[] = {
      {"orvanti://launcher/launcher.html", "text/html", kPage},
      {"orvanti://launcher/LAUNCHER.HTML", "text/html", kPage},
      {"orvanti://launcher/launcher.html?x=1", "text/html", kPage},
      {"orvanti://launcher/log.html#/log?token=3", "text/html",
       "<html>log</html>"},
      {"orvanti://launcher/css/main.css", "text/css", "body { color: red; }"},
      {"orvanti://launcher/css/../js/./app.js", "application/javascript",
       "var a = 1;"},
      {"orvanti://launcher/img/logo.png", "image/png",
       std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
      {"orvanti://launcher/my%20page.html", "text/html", "spaced"},
      {"orvanti://launcher/README", "text/html", "no extension"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    provider_test::Answer answer = Fetch(c.url);
    ASSERT_TRUE(answer.served);
    EXPECT_EQ(200, answer.status);
    EXPECT_EQ(c.mime_type, answer.mime_type);
    EXPECT_EQ(c.body, answer.body);
  }
  EXPECT_TRUE(passed_on_.Get().empty());
}

TEST_F(PackagedUiProviderTest, WhatTheArchiveLacksGoesToTheNextProvider) {
  AddProvider(archive_);
  const char* urls[] = {
      "orvanti://launcher/missing.html",   "orvanti://launcher/",
      "orvanti://launcher/empty.txt",  // zero bytes: not held
      "orvanti://launcher/css/",       // folders are not held
      "orvanti://launcherx/launcher.html", "orvanti://versions/installed/",
  };
  for (const char* url : urls) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(Fetch(url).served);
  }
  // One record for each of the six URLs: none was answered on the way and none was passed on
  // twice.
  EXPECT_EQ(6u, passed_on_.Get().size());
}

// Escapes are decoded before dot segments are resolved, so %2e%2e%2fsecret counts as ../secret and
// gives no name. In a/../../b the first ".." removes "a" and the second would leave the root,
// hence none again. An empty name is a result of its own, as for a/.., and a malformed escape such
// as %zz stays as written.
TEST_F(PackagedUiProviderTest, EntryNamesStayInsideTheArchive) {
  const std::string prefix = "orvanti://launcher/";
  struct Case {
    const char* url;
    const char* name;  // null: none
  } cases[] = {
      {"orvanti://launcher/css/main.css", "css/main.css"},
      {"orvanti://launcher/", ""},
      {"orvanti://launcher/a%20b.html", "a b.html"},
      {"orvanti://launcher/a%2fb", "a/b"},
      {"orvanti://launcher/100%.html", "100%.html"},
      {"orvanti://launcher/%zz%4", "%zz%4"},
      {"orvanti://launcher/./a/../b", "b"},
      {"orvanti://launcher/a/%2e%2e/b", "b"},
      {"orvanti://launcher/a/..", ""},
      {"orvanti://launcher/..", nullptr},
      {"orvanti://launcher/a/../../b", nullptr},
      {"orvanti://launcher/%2e%2e%2fsecret", nullptr},
      {"orvanti://launcher/a%00.html", nullptr},
      {"orvanti://launcherx/a", nullptr},
      {"orvanti://versions/orvanti://launcher/a", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    boost::optional<std::string> name =
        PackagedUiProvider::EntryNameForUrl(c.url, prefix);
    if (c.name) {
      ASSERT_TRUE(name);
      EXPECT_EQ(c.name, *name);
    } else {
      // The message is built only when the expectation fails, that is when `name` holds a value,
      // so an empty optional is not dereferenced.
      EXPECT_FALSE(name) << *name;
    }
  }
}

TEST_F(PackagedUiProviderTest, RequestsWaitForTheLoadInArrivalOrder) {
  AddProvider(archive_);
  std::vector<Load> loads;
  {
    provider_test::FileThreadGate gate;
    for (const char* url :
         {"orvanti://launcher/log.html", "orvanti://launcher/missing.css",
          "orvanti://launcher/launcher.html"}) {
      loads.push_back(StartLoad(url));
    }
    // Makes sure that the requests have reached the provider; otherwise the log could be empty
    // merely because the IO thread had not got to them.
    ASSERT_TRUE(cef_test::FlushThread(TID_IO));
    EXPECT_TRUE(log_.Get().empty());  // all three wait for the archive
  }
  std::vector<provider_test::Answer> answers;
  for (const Load& load : loads)
    answers.push_back(Finish(load));
  // missing.css is declined, yet it keeps its place between the two that are served.
  EXPECT_EQ((std::vector<std::string>{"orvanti://launcher/log.html",
                                      "orvanti://launcher/missing.css",
                                      "orvanti://launcher/launcher.html"}),
            log_.Get());
  EXPECT_EQ("<html>log</html>", answers[0].body);
  EXPECT_FALSE(answers[1].served);
  EXPECT_EQ(kPage, answers[2].body);
}

TEST_F(PackagedUiProviderTest, ABrokenOrMissingArchiveServesNothing) {
  std::ofstream((root_ / "garbage.zip").string()) << "PK\x03\x04 not a zip";
  std::ofstream((root_ / "zero.zip").string()).close();
  fs::create_directories(root_ / "in" / "folder");
  // A valid archive with nothing to serve, as neither a zero-byte file nor a folder is held; it is
  // reported like an empty one.
  fs::path onlyEmpty = Zip("only-empty.zip", "empty.txt folder");
  fs::create_directories(root_ / "dir.zip");
  // Nobody writes to this FIFO, so a blocking open for reading would hang the FILE thread and the
  // test with it.
  ASSERT_EQ(0, mkfifo((root_ / "fifo.zip").c_str(), 0600));
  struct Case {
    fs::path archive;
    // False when the path is missing or is not a regular file, which passes silently; true for a
    // regular file that yields no entry.
    bool logged;
  } cases[] = {
      {root_ / "missing.zip", false}, {root_ / "dir.zip", false},
      {root_ / "fifo.zip", false},    {root_ / "garbage.zip", true},
      {root_ / "zero.zip", true},     {onlyEmpty, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive.string());
    // A fresh manager, the files kept: the base fixture's steps alone.
    ResourceManagerTest::TearDown();  // NOLINT(bugprone-parent-virtual-call)
    ResourceManagerTest::SetUp();     // NOLINT(bugprone-parent-virtual-call)
    // The recorder's log belongs to the fixture and survives the manager, so without this the
    // count of 2 below would grow with every row.
    passed_on_.Clear();
    PackagedUiProvider* provider = AddProvider(c.archive);
    cef_test::ScopedLogCapture log;
    EXPECT_FALSE(Fetch("orvanti://launcher/launcher.html").served);
    // No second attempt: the next request passes on at once, unlogged.
    EXPECT_FALSE(Fetch("orvanti://launcher/log.html").served);
    EXPECT_EQ(2u, passed_on_.Get().size());
    // The whole list is compared, so two requests may log the error once at most.
    EXPECT_EQ(c.logged ? std::vector<std::string>{kLoadError}
                       : std::vector<std::string>{},
              log.messages());

    boost::optional<LaunchError> error =
        provider->DownloadFile("launcher.html", root_ / "out" / "l.html");
    ASSERT_TRUE(error);
    EXPECT_EQ(LaunchErrors::CANT_COPY_FILE, error->id);
    EXPECT_EQ("UI isn't available yet.", error->details.value_or(""));
    EXPECT_EQ("launcher.html", error->displayName.value_or(""));
    EXPECT_EQ(root_ / "out" / "l.html", error->file.value_or(""));
    EXPECT_FALSE(fs::exists(root_ / "out" / "l.html"));
  }
}

// At shutdown the posts between the IO and FILE threads fail; every
// request taken is still answered, passing on without the archive.
TEST_F(PackagedUiProviderTest, RequestsAreAnsweredWhenNoThreadTakesTheLoad) {
  AddProvider(archive_);
  {
    cef_test::ScopedLogCapture log;
    // While this lives, posts to the FILE thread fail and the load cannot start, so both requests
    // have to be answered without it.
    cef_test::ScopedRefusedPosts noFile(TID_FILE);
    EXPECT_FALSE(Fetch("orvanti://launcher/launcher.html").served);
    EXPECT_FALSE(Fetch("orvanti://launcher/log.html").served);
    EXPECT_TRUE(
        log.Contains("Couldn't load packaged UI! No thread to read it on."));
  }
  EXPECT_EQ((std::vector<std::string>{"orvanti://launcher/launcher.html",
                                      "orvanti://launcher/log.html"}),
            passed_on_.Get());
}

TEST_F(PackagedUiProviderTest, RequestsAreAnsweredWhenTheLoadCannotComeBack) {
  AddProvider(archive_);
  std::vector<Load> loads;
  {
    provider_test::FileThreadGate gate;
    for (const char* url :
         {"orvanti://launcher/launcher.html", "orvanti://launcher/log.html"}) {
      loads.push_back(StartLoad(url));
    }
    ASSERT_TRUE(cef_test::FlushThread(TID_IO));
    // Comes after the flush, because the requests must first be queued in the provider, and before
    // the gate opens, so that the load finds its way back closed.
    cef_test::ScopedRefusedPosts noIO(TID_IO);
    gate.Release();
    // With no IO thread to go back to, the load answers its queue itself.
    for (const Load& load : loads) {
      // Waits while IO posts are still refused; after the block an answer could have come by the
      // ordinary way.
      EXPECT_TRUE(tessaline_test::WaitUntil(
          [&] { return load.callback->answers > 0; }, std::chrono::seconds(5)))
          << load.url << " was never answered";
    }
  }
  // The load is over without an archive: a later request passes on at once.
  EXPECT_FALSE(Fetch("orvanti://launcher/launcher.html").served);
  // One record for three requests: the two queued ones were answered without reaching the next
  // provider.
  EXPECT_EQ(std::vector<std::string>{"orvanti://launcher/launcher.html"},
            passed_on_.Get());
}

TEST_F(PackagedUiProviderTest, ADestroyedProviderIgnoresItsFinishedLoad) {
  AddProvider(archive_);
  Load load;
  {
    provider_test::FileThreadGate gate;
    load = StartLoad("orvanti://launcher/launcher.html");
    // The load is still held on the FILE thread here, and the flush sees the removal through
    // before the gate opens.
    manager_->RemoveProviders("local_launcher_ui");
    ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  }
  EXPECT_FALSE(Finish(load).served);
  // FILE goes first, since the finished load may post to IO; flushed the other way round, that
  // post could still be pending at the check below.
  ASSERT_TRUE(cef_test::FlushThread(TID_FILE));
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  EXPECT_EQ(std::vector<std::string>{"orvanti://launcher/launcher.html"},
            passed_on_.Get());
}

// DownloadFile returns an error or nothing, so EXPECT_FALSE on its result means that the entry was
// written.
TEST_F(PackagedUiProviderTest, DownloadFileWritesOneEntry) {
  PackagedUiProvider* provider = AddProvider(archive_);
  const fs::path out = root_ / "out";
  // Only a page request loads the archive.
  boost::optional<LaunchError> early =
      provider->DownloadFile("launcher.html", out / "early.html");
  ASSERT_TRUE(early);
  EXPECT_EQ(LaunchErrors::CANT_COPY_FILE, early->id);
  // A URL outside the prefix does not start the load, so the next DownloadFile still fails.
  ASSERT_FALSE(Fetch("orvanti://launcherx/").served);
  EXPECT_TRUE(provider->DownloadFile("launcher.html", out / "early.html"));
  ASSERT_TRUE(Fetch("orvanti://launcher/log.html").served);

  // A new file, and an existing one replaced whole; names match in any case.
  EXPECT_FALSE(provider->DownloadFile("css/main.css", out / "main.css"));
  EXPECT_EQ("body { color: red; }", ReadFile(out / "main.css"));
  // The entry has 56 bytes; without truncation 444 of these would remain behind it.
  std::ofstream((out / "page.html").string())
      << std::string(500, 'x');  // longer than the entry
  EXPECT_FALSE(provider->DownloadFile("LAUNCHER.html", out / "page.html"));
  EXPECT_EQ(kPage, ReadFile(out / "page.html"));
}

TEST_F(PackagedUiProviderTest, DownloadFileFailures) {
  PackagedUiProvider* provider = AddProvider(archive_);
  // Loads the archive first; otherwise each row would end in CANT_COPY_FILE before its own failure
  // came up.
  ASSERT_TRUE(Fetch("orvanti://launcher/launcher.html").served);
  const fs::path out = root_ / "out";
  struct Case {
    const char* name;
    fs::path destination;
    // True when the entry was found but its destination failed; false when the entry is not held,
    // and then the details carry the requested name.
    bool with_file;  // the destination and a system error
    // A missing parent folder is not created, hence ENOENT. /dev/full opens normally and refuses
    // the bytes later, so its row catches a copy that checks only the opening.
    int errno_value;
  } cases[] = {
      {"missing.html", out / "a", false, 0},
      {"empty.txt", out / "b", false, 0},  // zero bytes: not held
      {"css", out / "c", false, 0},
      {"orvanti://launcher/launcher.html", out / "d", false, 0},
      {"launcher.html", out / "no" / "such" / "folder.html", true, ENOENT},
      {"launcher.html", out, true, EISDIR},
      {"launcher.html", "/dev/full", true, ENOSPC},  // the write fails
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination.string() + " " + c.name);
    boost::optional<LaunchError> error =
        provider->DownloadFile(c.name, c.destination);
    ASSERT_TRUE(error);
    EXPECT_EQ(LaunchErrors::CANT_ACCESS_FILE, error->id);
    if (c.with_file) {
      EXPECT_EQ(c.destination, error->file.value_or(""));
      EXPECT_EQ(c.errno_value, error->errorCode.value());
      EXPECT_EQ(boost::system::system_category(), error->errorCode.category());
      EXPECT_FALSE(error->details);
    } else {
      EXPECT_EQ(c.name, error->details.value_or(""));
      EXPECT_FALSE(error->file);
      EXPECT_EQ(0, error->errorCode.value());
      // Checked in this branch only, because the other rows include a folder and a device that
      // exist anyway.
      EXPECT_FALSE(fs::exists(c.destination));
    }
  }
}

// Uses the archive at TESSALINE_UI_ZIP instead of the one from SetUp. The title is matched only up
// to "Tessaline Launcher", so text after it may vary.
TEST_F(PackagedUiProviderTest, TheBuiltArchiveServesTheLauncherPages) {
  AddProvider(TESSALINE_UI_ZIP);
  provider_test::Answer page = Fetch("orvanti://launcher/launcher.html");
  ASSERT_TRUE(page.served);
  EXPECT_NE(std::string::npos, page.body.find("<title>Tessaline Launcher"));
  struct Case {
    const char* url;
    const char* mime_type;
  } parts[] = {
      {"orvanti://launcher/css/launcher.css", "text/css"},
      {"orvanti://launcher/js/launcher.js", "application/javascript"},
      {"orvanti://launcher/log.html#/log?token=3", "text/html"},
      {"orvanti://launcher/js/log.js", "application/javascript"},
  };
  for (const Case& c : parts) {
    SCOPED_TRACE(c.url);
    provider_test::Answer answer = Fetch(c.url);
    ASSERT_TRUE(answer.served);
    EXPECT_EQ(c.mime_type, answer.mime_type);
    EXPECT_FALSE(answer.body.empty());
  }
  // The build's own file is not part of the application.
  EXPECT_FALSE(Fetch("orvanti://launcher/CMakeLists.txt").served);
}

}  // namespace
