/*
 * Builds LaunchError objects through their setters, serialises them to a CEF dictionary and checks
 * which keys, value types and texts come out. Three of the tests run over tables of cases, where
 * SCOPED_TRACE puts the row's name into a failure message. One of them creates real files, links
 * and a pipe in the fixture's temporary folder, because the serialised file value reports what the
 * path is on disk. The test of the id texts needs no folder and stands outside the fixture.
 */
#include "shared/game/LaunchError.h"
#include "test_support/scoped_temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

namespace fs = boost::filesystem;

namespace {

// GoogleTest constructs a new fixture object for each test, so what one test creates on disk is
// not seen by the next.
class LaunchErrorTest : public testing::Test {
 protected:
  tessaline_test::ScopedTempDir temp_{"launch-error"};
  // Initialised from temp_, so it has to stay declared after it: members are initialised in
  // declaration order.
  const fs::path dir_ = temp_.path();
};

// Returns the keys in the order the dictionary reports them. The tests compare whole lists, so an
// unexpected extra key fails as well as a missing one, and the expected lists are written in
// alphabetical order, not in the order of the setter calls.
std::vector<std::string> Keys(CefRefPtr<CefDictionaryValue> dict) {
  CefDictionaryValue::KeyList keys;
  dict->GetKeys(keys);
  std::vector<std::string> out;
  for (const CefString& key : keys)
    out.push_back(key.ToString());
  return out;
}

TEST_F(LaunchErrorTest, IdOnlySerialisesToTheErrorKeyAlone) {
  CefRefPtr<CefDictionaryValue> dict =
      LaunchError(LaunchErrors::CORRUPT_VERSION).Serialize();
  EXPECT_EQ(std::vector<std::string>{"error"}, Keys(dict));
  EXPECT_EQ("corrupt_version", dict->GetString("error").ToString());
}

// The details text and the message of the error code share the one "details" key, joined by a line
// break when both are there. With "disk" and ENOENT the value is "disk", a line break and the
// system's message. The expected text is taken from message() because its wording belongs to the
// platform.
TEST_F(LaunchErrorTest, DetailsCombineWithTheErrorCode) {
  const boost::system::error_code enoent(ENOENT,
                                         boost::system::system_category());
  // A default error_code carries the system category. This one also has the value 0 but another
  // category, which shows that the value alone decides whether there is an error to report.
  const boost::system::error_code zeroGeneric(
      0, boost::system::generic_category());
  struct Case {
    const char* name;
    // None skips WithDetails altogether, while an empty string calls it with "". The two differ in
    // the output: no "details" key against an empty one, or a message with a leading line break
    // when a code follows.
    boost::optional<std::string> details;
    boost::system::error_code code;
    // None means that the key must be absent, not merely empty.
    boost::optional<std::string> expected;
  } cases[] = {
      {"details and code", std::string("disk"), enoent,
       "disk\n" + enoent.message()},
      {"details only", std::string("disk"), {}, std::string("disk")},
      {"code only", boost::none, enoent, enoent.message()},
      {"neither", boost::none, {}, boost::none},
      {"zero code of another category", boost::none, zeroGeneric, boost::none},
      {"empty details and code", std::string(), enoent,
       "\n" + enoent.message()},
      {"empty details, zero code", std::string(), {}, std::string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchError error(LaunchErrors::FAILED_TO_DOWNLOAD);
    if (c.details)
      error.WithDetails(*c.details);
    // Called for every row, also with a zero code, which must leave the details as they were.
    error.WithError(c.code);
    CefRefPtr<CefDictionaryValue> dict = error.Serialize();
    // A fatal check, because the reads below mean something only if the key is there. It ends the
    // whole test, so later rows do not run after a failure here.
    ASSERT_EQ(c.expected.has_value(), dict->HasKey("details"));
    if (c.expected) {
      EXPECT_EQ(VTYPE_STRING, dict->GetType("details"));
      EXPECT_EQ(*c.expected, dict->GetString("details").ToString());
    }
  }
}

TEST_F(LaunchErrorTest, FileReportsPathNameAndStateOnDisk) {
  const fs::path file = dir_ / "client.jar";
  // The temporary stream is destroyed at the end of the statement, which closes the file and
  // leaves it on disk for the cases below.
  std::ofstream(file.string()) << "x";
  const fs::path folder = dir_ / "libraries";
  fs::create_directory(folder);
  const fs::path linkToFolder = dir_ / "link-to-folder";
  fs::create_directory_symlink(folder, linkToFolder);
  const fs::path danglingLink = dir_ / "dangling";
  // The target is never created, so following the link finds nothing and the expected value is the
  // boolean false.
  fs::create_symlink(dir_ / "nowhere", danglingLink);
  const fs::path fifo = dir_ / "pipe";
  // A pipe exists but is neither a regular file nor a directory. It is the one row that expects
  // the boolean true.
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));

  // "exists" has two forms: a string naming the kind of a file or directory, or a boolean for
  // everything else. existsType chooses which of the two fields after it is compared; the other is
  // a filler.
  struct Case {
    const char* name;
    fs::path path;
    // The last element as Boost.Filesystem gives it: "libraries" for the folder, but "." for the
    // same path with a trailing separator.
    std::string filename;
    cef_value_type_t existsType;
    std::string existsText;  // For strings.
    bool existsBool;         // For booleans.
  } cases[] = {
      {"regular file", file, "client.jar", VTYPE_STRING, "file", false},
      {"folder", folder, "libraries", VTYPE_STRING, "directory", false},
      {"link to folder", linkToFolder, "link-to-folder", VTYPE_STRING,
       "directory", false},
      {"dangling link", danglingLink, "dangling", VTYPE_BOOL, "", false},
      {"missing", dir_ / "missing" / "x.jar", "x.jar", VTYPE_BOOL, "", false},
      {"pipe", fifo, "pipe", VTYPE_BOOL, "", true},
      {"trailing separator", fs::path(folder.string() + "/"), ".", VTYPE_STRING,
       "directory", false},
      {"empty path", fs::path(), "", VTYPE_BOOL, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CefRefPtr<CefDictionaryValue> dict =
        LaunchError(LaunchErrors::CANT_ACCESS_FILE)
            .WithFile(c.path)
            .Serialize();
    CefRefPtr<CefDictionaryValue> fileValue = dict->GetDictionary("file");
    // Stops here on null, since the checks below dereference the pointer.
    ASSERT_TRUE(fileValue.get());
    EXPECT_EQ(c.path.string(), fileValue->GetString("path").ToString());
    EXPECT_EQ(c.filename, fileValue->GetString("filename").ToString());
    // The type is settled before the value is read: a getter of the wrong type yields a default
    // such as false or "", which could match an expected value by accident.
    ASSERT_EQ(c.existsType, fileValue->GetType("exists"));
    if (c.existsType == VTYPE_STRING)
      EXPECT_EQ(c.existsText, fileValue->GetString("exists").ToString());
    else
      EXPECT_EQ(c.existsBool, fileValue->GetBool("exists"));
  }
}

TEST_F(LaunchErrorTest, AllFieldsAndSettersKeepTheLastValue) {
  LaunchError error = LaunchError(LaunchErrors::FAILED_TO_DOWNLOAD)
                          .WithURL("http://a/first")
                          .WithURL("http://a/second")
                          .WithDisplayName("first")
                          .WithDisplayName("Client \xC3\xA9")
                          .WithDetails("one")
                          .WithDetails("two");
  CefRefPtr<CefDictionaryValue> dict = error.Serialize();
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(
      (std::vector<std::string>{"details", "displayName", "error", "url"}),
      Keys(dict));
  EXPECT_EQ("http://a/second", dict->GetString("url").ToString());
  // The bytes C3 A9 are one accented letter in UTF-8. Getting them back unchanged shows that the
  // text survives the conversion to CefString and back.
  EXPECT_EQ("Client \xC3\xA9", dict->GetString("displayName").ToString());
  EXPECT_EQ("two", dict->GetString("details").ToString());

  // Assignment replaces set fields and clears the ones the source lacks.
  LaunchError other(LaunchErrors::GAME_MISSING);
  // Sets a field that `error` lacks, so that the assignment has something to clear.
  other.WithFile("/x");
  other = error;
  EXPECT_FALSE(other.file);
  EXPECT_EQ("http://a/second", *other.url);
}

TEST(LaunchErrorsTest, IdsAreTheirOwnNamesInLowerCase) {
  // Every id in declaration order, with the text the page receives.
  struct Case {
    const std::string& id;
    const char* text;
  } cases[] = {
      {LaunchErrors::CANT_READ_ASSET_INDEX, "cant_read_asset_index"},
      {LaunchErrors::CORRUPT_ASSET_INDEX, "corrupt_asset_index"},
      {LaunchErrors::CANT_CREATE_DIRECTORY, "cant_create_directory"},
      {LaunchErrors::FAILED_TO_INSTALL_VERSION, "failed_to_install_version"},
      {LaunchErrors::FAILED_TO_MOVE_DOWNLOAD, "failed_to_move_download"},
      {LaunchErrors::CANT_EXTRACT_NATIVES, "cant_extract_natives"},
      {LaunchErrors::INVALID_LIBRARY_ZIP, "invalid_library_zip"},
      {LaunchErrors::CANT_COPY_FILE, "cant_copy_file"},
      {LaunchErrors::GAME_MISSING, "game_missing"},
      {LaunchErrors::JAVA_MISSING, "java_missing"},
      {LaunchErrors::CANT_MONITOR_GAME_OUTPUT, "cant_monitor_game_output"},
      {LaunchErrors::CANT_RUN_JAVA, "cant_run_java"},
      {LaunchErrors::CANT_MONITOR_GAME, "cant_monitor_game"},
      {LaunchErrors::FAILED_TO_DOWNLOAD, "failed_to_download"},
      {LaunchErrors::FAILED_TO_START_DOWNLOAD, "failed_to_start_download"},
      {LaunchErrors::CANT_DELETE_CORRUPT_FILE, "cant_delete_corrupt_file"},
      {LaunchErrors::CANT_ACCESS_FILE, "cant_access_file"},
      {LaunchErrors::INTERNAL_ERROR, "internal_error"},
      {LaunchErrors::CANT_CREATE_TEMP_DIR, "cant_create_temp_dir"},
      {LaunchErrors::CORRUPT_VERSION, "corrupt_version"},
  };
  // Adding or dropping a row fails here until the number is changed with it.
  EXPECT_EQ(20u, sizeof(cases) / sizeof(cases[0]));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // One side is a std::string, so the characters are compared, not the pointers.
    EXPECT_EQ(c.text, c.id);
    EXPECT_EQ(c.text,
              LaunchError(c.id).Serialize()->GetString("error").ToString());
  }
}

}  // namespace
