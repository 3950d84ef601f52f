// Local checks of a Downloadable.
// Downloads over real HTTP are in Downloadable_download_test.cc.

#include "shared/io/Downloadable.h"

#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "DownloadTestUtil.h"
#include "shared/io/SHA1.h"
#include "test_support/scoped_descriptor_shortage.h"
#include "test_support/scoped_temp_dir.h"
#include "test_support/scoped_unwritable.h"

namespace fs = boost::filesystem;

namespace {

using download_test::ReadFile;
using download_test::WriteFile;

// Wraps the hash in a future that is already ready, so a Prepare that waits for it goes on at
// once. boost::none stands for a description that gives no hash.
boost::shared_future<boost::optional<std::string>> Hash(
    boost::optional<std::string> hash) {
  return boost::make_ready_future(hash).share();
}

// target_ is only a path: no file exists there until a test creates one. The framework builds a
// new fixture for each test, so log_ starts empty, but a test that calls Prepare several times has
// to clear it itself.
class DownloadablePrepareTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    target_ = dir_ / "file.bin";
  }

  std::function<void(LogEntry)> Log() {
    // No lock is needed: Prepare calls the log on the calling thread, which is the test's own.
    return [this](LogEntry entry) { log_.push_back(entry); };
  }

  tessaline_test::ScopedTempDir temp_{"dlp"};
  fs::path dir_;
  fs::path target_;
  std::vector<LogEntry> log_;
};

TEST_F(DownloadablePrepareTest, AMissingFileIsMissingWithoutALogLine) {
  Downloadable d("http://x/f", target_, "f", 5ull, Hash(boost::none), true);
  EXPECT_EQ(DownloadableState::NEW, d.state);
  // A missing file is a normal finding, not an error; only the state tells it from an accepted
  // one.
  EXPECT_FALSE(d.Prepare(Log()));
  EXPECT_EQ(DownloadableState::MISSING, d.state);
  EXPECT_TRUE(log_.empty());
  EXPECT_FALSE(d.received);
}

TEST_F(DownloadablePrepareTest, ADirectoryIsNotAValidFile) {
  fs::create_directory(target_);
  Downloadable d("http://x/f", target_, "f", 5ull, Hash(boost::none), true);
  boost::optional<LaunchError> error = d.Prepare(Log());
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::CANT_ACCESS_FILE, error->id);
  EXPECT_EQ(target_, *error->file);
  EXPECT_EQ("http://x/f", *error->url);
  // Reading the status succeeded, so there is no system error to pass on; what is wrong is the
  // kind of entry found.
  EXPECT_EQ(0, error->errorCode.value());
  EXPECT_EQ(DownloadableState::CHECKING, d.state);
  ASSERT_EQ(1u, log_.size());
  EXPECT_EQ(LogEntry::LEVEL_ERROR, log_[0].level);
  EXPECT_EQ("Local file " + target_.string() + " isn't a valid file",
            log_[0].message);
}

TEST_F(DownloadablePrepareTest, AStatusThatCannotBeReadIsAnError) {
  // A symbolic link that points at itself cannot be followed.
  fs::create_symlink(target_, target_);
  Downloadable d("http://x/f", target_, "f", 5ull, Hash(boost::none), true);
  boost::optional<LaunchError> error = d.Prepare(Log());
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::CANT_ACCESS_FILE, error->id);
  // The system's own code comes through, unlike for a directory, where it is 0. The path must not
  // pass for MISSING, although nothing can be opened through it.
  EXPECT_EQ(ELOOP, error->errorCode.value());
  ASSERT_EQ(1u, log_.size());
  EXPECT_EQ(LogEntry::LEVEL_WARN, log_[0].level);
  EXPECT_EQ("Couldn't access local file " + target_.string(), log_[0].message);
}

// A file whose hash cannot be read (here: no descriptor is left to open it)
// is neither judged nor deleted: the failure is reported.
TEST_F(DownloadablePrepareTest, AFileThatCannotBeReadIsKeptAndReported) {
  const std::string body = "twelve bytes";
  WriteFile(target_, body);
  // Size and hash both match the 12 bytes written, so the failure below can come only from reading
  // the file.
  Downloadable d("http://x/f", target_, "f", 12ull,
                 Hash(SHA1::from_string(body)), true);
  boost::optional<LaunchError> error;
  {
    // The shortage has to end with this block, because ReadFile below needs a descriptor itself.
    // Reading a file's status takes none, so Prepare gets as far as opening the file for its hash.
    tessaline_test::ScopedDescriptorShortage shortage;
    error = d.Prepare(Log());
  }
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::CANT_ACCESS_FILE, error->id);
  EXPECT_EQ(EMFILE, error->errorCode.value());
  EXPECT_EQ(target_, *error->file);
  EXPECT_EQ(body, ReadFile(target_)) << "the file is still there";
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ("Couldn't read local file " + target_.string(),
            log_.back().message);
  // With descriptors again, the same file is good.
  log_.clear();
  // The same object is checked again: a failed Prepare doesn't spoil it for a later one.
  EXPECT_FALSE(d.Prepare(Log()));
  EXPECT_EQ(DownloadableState::READY, d.state);
}

// The outcomes of a check of an existing file: kept (READY) or deleted.
TEST_F(DownloadablePrepareTest, ALocalFileIsJudgedByHashOrSize) {
  const std::string body = "twelve bytes";
  const std::string hash = SHA1::from_string(body);
  std::string upper = hash;
  for (char& c : upper)
    c = static_cast<char>(toupper(c));
  // Well formed but of other content, so it is rejected by comparison and not ignored as unusable.
  const std::string wrong = SHA1::from_string("other");
  // A usable hash decides alone when checkHash is set: size 99 against the 12-byte body is still
  // kept. Otherwise the size decides: 12 is kept despite a wrong hash that isn't checked, and 13
  // is deleted. "abc" is no usable hash, so that case falls back to its size. With neither to
  // compare, the file is accepted with a warning.
  struct Case {
    const char* name;
    boost::optional<unsigned long long> size;
    boost::optional<std::string> hash;
    bool checkHash;
    bool kept;
    // The last log line, at its level.
    LogEntry::Level level;
    // Empty means that the check must log nothing at all; the level is then not compared.
    std::string line;
  } cases[] = {
      {"equal hash, other size", 99ull, hash, true, true, LogEntry::LEVEL_INFO,
       ""},
      {"hash in upper case", 99ull, upper, true, true, LogEntry::LEVEL_INFO,
       ""},
      {"wrong hash", 12ull, wrong, true, false, LogEntry::LEVEL_INFO,
       "Deleted Local file " + target_.string()},
      {"hash not checked, size equal", 12ull, wrong, false, true,
       LogEntry::LEVEL_INFO, ""},
      {"no hash, size differs", 13ull, boost::none, true, false,
       LogEntry::LEVEL_INFO, "Deleted Local file " + target_.string()},
      {"unusable hash, size equal", 12ull, std::string("abc"), true, true,
       LogEntry::LEVEL_WARN,
       "Expected SHA-1 hash \"abc\" of " + target_.string() +
           " is not 40 hexadecimal digits; ignoring it"},
      {"nothing to compare", boost::none, boost::none, true, true,
       LogEntry::LEVEL_WARN,
       "Have local file " + target_.string() +
           " but don't know what size or hash it should be. Have to assume "
           "it's good."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    // Written anew for each case, since the case before may have deleted it.
    WriteFile(target_, body);
    Downloadable d("http://x/f", target_, "f", c.size, Hash(c.hash),
                   c.checkHash);
    // Deleting a wrong file is no error either, so kept and deleted files both return none and
    // differ in the state.
    EXPECT_FALSE(d.Prepare(Log()));
    EXPECT_EQ(c.kept, fs::exists(target_));
    if (c.kept) {
      EXPECT_EQ(DownloadableState::READY, d.state);
      // Counts the bytes on disk, not the expected size, which is 99 in some of these cases.
      EXPECT_EQ(12u, d.received.get());
    } else {
      EXPECT_EQ(DownloadableState::CHECKING, d.state);
      EXPECT_FALSE(d.received);
    }
    if (c.line.empty()) {
      EXPECT_TRUE(log_.empty());
    } else {
      ASSERT_FALSE(log_.empty());
      // Only the last line is compared, as a deletion is preceded by a warning that gives its
      // reason.
      EXPECT_EQ(c.level, log_.back().level);
      EXPECT_EQ(c.line, log_.back().message);
    }
  }
}

TEST_F(DownloadablePrepareTest, AWrongFileIsLoggedBeforeItIsDeleted) {
  WriteFile(target_, "abc");
  Downloadable d("http://x/f", target_, "f", 5ull, Hash(boost::none), true);
  EXPECT_FALSE(d.Prepare(Log()));
  ASSERT_EQ(2u, log_.size());
  EXPECT_EQ(LogEntry::LEVEL_WARN, log_[0].level);
  EXPECT_EQ("Local file " + target_.string() +
                " has wrong filesize, expected 5 but was 3",
            log_[0].message);

  log_.clear();
  const std::string wrong = SHA1::from_string("x");
  WriteFile(target_, "abc");
  // Size 3 is right for "abc", so only the hash can condemn the file.
  Downloadable h("http://x/f", target_, "f", 3ull, Hash(wrong), true);
  EXPECT_FALSE(h.Prepare(Log()));
  ASSERT_EQ(2u, log_.size());
  EXPECT_EQ("Local file " + target_.string() +
                " has wrong SHA-1 hash, expected " + wrong + " but was " +
                SHA1::from_string("abc"),
            log_[0].message);
}

// A wrong file that cannot be deleted fails the check: it must not be taken
// for one that will be fetched again.
TEST_F(DownloadablePrepareTest, AWrongFileThatCannotBeDeletedIsAnError) {
  WriteFile(target_, "abc");
  tessaline_test::ScopedUnwritable undeletable(target_.string());
  if (!undeletable.made())
    GTEST_SKIP() << "no way to make a file undeletable here";
  Downloadable d("http://x/f", target_, "f", 5ull, Hash(boost::none), true);
  boost::optional<LaunchError> error = d.Prepare(Log());
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::CANT_DELETE_CORRUPT_FILE, error->id);
  EXPECT_EQ(target_, error->file.value_or(fs::path()));
  EXPECT_EQ("http://x/f", error->url.value_or(""));
  // The details say why the file was to be deleted; the error code says why that failed.
  EXPECT_EQ("Filesize should be 5 but was 3", error->details.value_or(""));
  EXPECT_TRUE(error->errorCode);
  // The state is the same as after a successful deletion, so only the returned error tells the two
  // apart.
  EXPECT_EQ(DownloadableState::CHECKING, d.state);
  ASSERT_EQ(2u, log_.size());
  EXPECT_EQ(LogEntry::LEVEL_ERROR, log_[1].level);
  EXPECT_EQ("Couldn't delete Local file " + target_.string() + ": " +
                error->errorCode.message(),
            log_[1].message);
  EXPECT_EQ("abc", ReadFile(target_));
}

TEST_F(DownloadablePrepareTest, WithoutHashCheckTheHashIsNeverWaitedFor) {
  WriteFile(target_, "abc");
  // Never fulfilled, and kept alive until the test ends: destroying it earlier would make the
  // future ready with a broken promise, and a wait would go unnoticed.
  boost::promise<boost::optional<std::string>> never;
  Downloadable d("http://x/f", target_, "f", 3ull, never.get_future().share(),
                 false);
  EXPECT_FALSE(d.Prepare(Log()));  // would block if it waited
  EXPECT_EQ(DownloadableState::READY, d.state);
}

TEST_F(DownloadablePrepareTest, CancelAndCopies) {
  WriteFile(target_, "abc");
  Downloadable d("http://x/f", target_, "f", 3ull, Hash(boost::none), true);
  EXPECT_FALSE(d.Prepare(Log()));
  // The state is a std::atomic, which can't be copied by itself, so the copy constructor has to
  // carry its value over.
  Downloadable copy(d);
  EXPECT_EQ(DownloadableState::READY, copy.state);
  EXPECT_EQ(3u, copy.received.get());
  EXPECT_EQ(3u, copy.expectedSize.get());
  d.Cancel();
  EXPECT_EQ(DownloadableState::CANCELLED, d.state);
  // Each copy has a state of its own; cancelling one leaves the other as it was.
  EXPECT_EQ(DownloadableState::READY, copy.state);
  copy = d;
  EXPECT_EQ(DownloadableState::CANCELLED, copy.state);
}

}  // namespace
