/*
 * Checks LibraryBundle against a small framework folder built on disk and against files the
 * dynamic loader has mapped. SetUp creates the folder for each fixture test, and the lookups
 * expect paths made from those same entries, or an empty string where nothing may be found. The
 * last test needs no fixture: it compares bundleContaining with what dladdr and /proc/self/exe
 * report.
 */
#include "foundation/LibraryBundle.h"
#include "test_support/scoped_temp_dir.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

namespace fs = boost::filesystem;

namespace {

using foundation::LibraryBundle;

// A fake framework folder: Frameworks/probe.framework with a few resources.
class LibraryBundleTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
    bundle_ = root_ / "probe.framework";
    fs::create_directories(bundle_ / "Resources" / "lang.lproj");
    Touch(bundle_ / "probe");
    Touch(bundle_ / "Resources" / "ui.zip");
    Touch(bundle_ / "Resources" / "README");
    // Sits outside the bundle, exactly where "../../secret" with ".txt" leads from Resources.
    // Because the file exists, an empty result shows the name was refused and not merely missing.
    Touch(root_ / "secret.txt");
  }

  static void Touch(const fs::path& path) { std::ofstream(path.string()); }

  tessaline_test::ScopedTempDir temp_{"foundation-bundle"};
  fs::path root_;
  fs::path bundle_;
};

TEST_F(LibraryBundleTest, FindsResourcesByNameAndType) {
  LibraryBundle bundle(bundle_);
  const std::string resources = (bundle_ / "Resources").string();
  // The type works with or without its dot, and an empty type takes the name as it is.
  // "lang.lproj/../ui" would lead back to the existing ui.zip, yet the expected answer is still
  // empty.
  const struct {
    const char* name;
    const char* type;
    std::string path;
  } kCases[] = {
      {"ui", ".zip", resources + "/ui.zip"},
      {"ui", "zip", resources + "/ui.zip"},
      {"README", "", resources + "/README"},
      {"lang", ".lproj", resources + "/lang.lproj"},
      {"ui", ".tar", ""},
      {"missing", ".zip", ""},
      {"ui.zip", "", resources + "/ui.zip"},
      {"", ".zip", ""},
      {"..", "", ""},
      {"../../secret", ".txt", ""},
      {"lang.lproj/../ui", ".zip", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + "|" + c.type);
    EXPECT_EQ(c.path, bundle.pathForResource(c.name, c.type));
  }
}

TEST_F(LibraryBundleTest, BundlePathIsCanonical) {
  fs::create_symlink(bundle_, root_ / "link.framework");
  // Through the link, ".." leads to the folder holding the real bundle, so this path reaches the
  // same place by a detour.
  LibraryBundle bundle(root_ / "link.framework" / ".." / "probe.framework");
  EXPECT_EQ(fs::canonical(bundle_), bundle.bundlePath());
  EXPECT_EQ(fs::canonical(bundle_) / "Resources", bundle.resourcePath());

  // A folder that is gone keeps its absolute path and has no resources.
  LibraryBundle gone(root_ / "gone.framework");
  EXPECT_TRUE(gone.bundlePath().is_absolute());
  EXPECT_EQ("", gone.pathForResource("ui", ".zip"));
}

TEST(LibraryBundleContainingTest, IsTheFolderOfTheLoadedFile) {
  // A function of the C library gives the C library's folder.
  Dl_info info;
  ASSERT_NE(0, dladdr(reinterpret_cast<void*>(&::getpid), &info));
  boost::optional<LibraryBundle> libc =
      LibraryBundle::bundleContaining(reinterpret_cast<void*>(&::getpid));
  ASSERT_TRUE(libc);
  EXPECT_EQ(fs::canonical(fs::path(info.dli_fname).parent_path()),
            libc->bundlePath());

  // A function of this program gives the program's folder.
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(length, 0);
  self[length] = '\0';
  // Static, so that its address lies in the program's own image; the address of a local would be
  // on the stack, which belongs to no loaded file.
  static int anchor = 0;
  boost::optional<LibraryBundle> program =
      LibraryBundle::bundleContaining(&anchor);
  ASSERT_TRUE(program);
  EXPECT_EQ(fs::canonical(fs::path(self).parent_path()), program->bundlePath());

  EXPECT_FALSE(LibraryBundle::bundleContaining(nullptr));
}

}  // namespace
