/*
 * Checks which destinations UIProvider lets a copy reach, using real folders and symbolic links in
 * a temporary directory. The fixture builds the tree anew for each test. One test runs a table of
 * destinations through ResolveDestinationBelow; the other goes through CopyEntryBelow with a
 * provider that only records its calls, so the record shows whether the copier was reached and
 * with which path.
 */
#include "shared/ui/UIProvider.h"
#include "test_support/scoped_temp_dir.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

namespace fs = boost::filesystem;

namespace {

// Records where it was asked to write, and writes nothing.
class RecordingProvider : public UIProvider {
 public:
  // Provider declares this pure virtual, so a body is needed to create the class; these tests do
  // not exercise it.
  bool OnRequest(scoped_refptr<CefResourceManager::Request>) override {
    return false;
  }
  boost::optional<LaunchError> DownloadFile(std::string name,
                                            fs::path destination) override {
    calls.push_back(name + " -> " + destination.string());
    return boost::none;
  }
  // The lambda captures the provider itself, so a copier may be called only while that provider
  // lives. Here the provider is a local that outlives each copier made from it.
  EntryCopier GetEntryCopier() override {
    return [this](const std::string& name, const fs::path& destination) {
      return DownloadFile(name, destination);
    };
  }
  std::vector<std::string> calls;
};

// A working and a lock directory, a folder beside them whose name starts
// like the working directory's, and links in and out.
class DestinationTest : public testing::Test {
 protected:
  void SetUp() override {
    // Accepted destinations come back with links resolved and are compared with paths built from
    // this one, so the temporary path must itself contain no symbolic link.
    root_ = temp_.path();
    work_ = root_ / "work";
    lock_ = root_ / "lock";
    fs::create_directories(work_ / "sub");
    fs::create_directories(lock_);
    // Comparing paths as plain text would take "workx" for something below "work"; comparing whole
    // components does not.
    fs::create_directories(root_ / "workx");
    fs::create_directories(root_ / "outside");
    std::ofstream((root_ / "outside" / "secret").string()) << "keep";
    // Paths through this link look as if they were below `work_`, but resolve to the folder
    // outside.
    fs::create_directory_symlink(root_ / "outside", work_ / "out-link");
    fs::create_symlink(root_ / "outside" / "secret", work_ / "secret-link");
    std::ofstream((work_ / "sub" / "target").string()) << "old";
    fs::create_symlink(work_ / "sub" / "target", work_ / "in-link");
    // Refused although it points below `work_`: its target does not exist, so the final link
    // cannot be resolved.
    fs::create_symlink(work_ / "sub" / "none", work_ / "dangling-in");
    fs::create_symlink(root_ / "nowhere", work_ / "dangling");
  }

  std::vector<fs::path> Roots() const { return {work_, lock_}; }

  tessaline_test::ScopedTempDir temp_{"dest"};
  fs::path root_;
  fs::path work_;
  fs::path lock_;
};

TEST_F(DestinationTest, OnlyPlacesBelowTheRootsAreAllowed) {
  // Refusals arise at different steps. `work_ / "sub" / ".."` fails early because its file name is
  // "..", while `work_` itself resolves but has no component beyond the root. For
  // "missing/../../outside/a.txt" the missing folder is folded away lexically, which leaves `root_
  // / "outside"`, below neither root.
  struct Case {
    fs::path destination;
    fs::path resolved;  // empty: refused
  } cases[] = {
      {work_ / "a.txt", work_ / "a.txt"},
      {work_ / "sub" / "a.txt", work_ / "sub" / "a.txt"},
      {work_ / "sub" / ".." / "a.txt", work_ / "a.txt"},
      {work_ / "." / "a.txt", work_ / "a.txt"},
      {lock_ / "a.txt", lock_ / "a.txt"},
      // The folder is missing: the write fails later with its own error.
      {work_ / "missing" / "a.txt", work_ / "missing" / "a.txt"},
      {work_ / "in-link", work_ / "sub" / "target"},
      {work_ / "sub" / ".." / ".." / "outside" / "a.txt", ""},
      {work_ / "missing" / ".." / ".." / "outside" / "a.txt", ""},
      {work_ / "out-link" / "a.txt", ""},
      {work_ / "out-link" / "missing" / "a.txt", ""},
      {work_ / "secret-link", ""},
      {work_ / "dangling", ""},
      {work_ / "dangling-in", ""},
      {work_, ""},
      {work_ / "sub" / "..", ""},
      {work_ / "sub" / ".", ""},
      {work_.string() + "/", ""},
      {root_ / "workx" / "a.txt", ""},
      {root_ / "a.txt", ""},
      {"/etc/passwd", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination.string());
    boost::optional<fs::path> resolved =
        UIProvider::ResolveDestinationBelow(c.destination, Roots());
    if (c.resolved.empty()) {
      // The streamed value is evaluated only when the expectation fails, that is, when `resolved`
      // holds a path.
      EXPECT_FALSE(resolved) << *resolved;
    } else {
      // ASSERT rather than EXPECT, because the next line dereferences the result.
      ASSERT_TRUE(resolved);
      EXPECT_EQ(c.resolved, *resolved);
    }
  }
  // Roots are made canonical before the comparison.
  EXPECT_TRUE(UIProvider::ResolveDestinationBelow(
      work_ / "a", {root_ / "lock" / ".." / "work"}));
  // Without roots nothing can contain the destination, so an empty list refuses everything.
  EXPECT_FALSE(UIProvider::ResolveDestinationBelow(work_ / "a", {}));
}

TEST_F(DestinationTest, ARefusedDestinationIsALaunchErrorAndNothingIsWritten) {
  RecordingProvider provider;
  boost::optional<LaunchError> error =
      UIProvider::CopyEntryBelow(provider.GetEntryCopier(), "launcher.html",
                                 work_ / "out-link" / "secret", Roots());
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::CANT_ACCESS_FILE, error->id);
  // The error names the destination as it was asked for, not the place outside to which the link
  // leads.
  EXPECT_EQ(work_ / "out-link" / "secret", error->file.value_or(""));
  EXPECT_EQ("launcher.html", error->displayName.value_or(""));
  EXPECT_TRUE(error->details);
  // An empty record shows that the copier was not called at all.
  EXPECT_TRUE(provider.calls.empty());

  // An allowed one is written at its resolved place.
  EXPECT_FALSE(
      UIProvider::CopyEntryBelow(provider.GetEntryCopier(), "css/main.css",
                                 work_ / "sub" / ".." / "main.css", Roots()));
  // The recorded path has lost its "sub/..", which shows that the copier receives the resolved
  // path and not the one passed in.
  EXPECT_EQ(std::vector<std::string>{"css/main.css -> " +
                                     (work_ / "main.css").string()},
            provider.calls);
}

}  // namespace
