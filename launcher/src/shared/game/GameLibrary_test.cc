/*
 * Checks how a JSON fragment of one library becomes a GameLibrary, and how it is turned down. Most
 * tests are tables: each row's fragment goes through Fragment into GameLibrary::Create, and the
 * result, the error and sometimes the captured log are compared with the row. Create has three
 * outcomes here: a library, an empty result with a corrupt-version error, or an empty result with
 * only a log line. The last tests call the path building and the extraction filter directly. Cases
 * share no state, as errors and log captures are made anew inside the loops.
 */
#include "shared/game/GameLibrary.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ReaderTestUtil.h"
#include "include/test/cef_test_log.h"
#include "shared/LauncherSettings.h"

namespace {

using reader_test::ExpectCorruptVersion;
using reader_test::Fragment;

// Forty lower-case hex digits, the form in which a library keeps its hash. Cases also use it cut
// to 39 digits and in upper case.
const char kHash[] = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

// Reads one library; fails the test when it yields no library.
GameLibrary Read(const std::string& json) {
  // Starts empty, so an error seen after the call can only come from Create.
  boost::optional<LaunchError> error;
  boost::optional<GameLibrary> library =
      GameLibrary::Create(Fragment(json), error);
  // The details are dereferenced only when there is an error; the conditional keeps the success
  // path from reading an empty optional.
  EXPECT_FALSE(error) << (error ? *error->details : "");
  if (!library)
    ADD_FAILURE() << "no library for " << json;
  // ADD_FAILURE records the failure but does not return, so a placeholder library is handed back
  // instead of dereferencing an empty optional. The caller's own checks then run on and may fail
  // as well.
  return library ? *library : GameLibrary("", false, {}, {}, {}, {});
}

// Each row gives a fragment and everything the library must report for it. The rows cover the two
// sources of a URL: the downloads entry when there is one, otherwise a base URL followed by the
// library's path.
TEST(GameLibraryTest, WellFormedFragments) {
  const std::string H = kHash;
  struct Case {
    const char* name;
    std::string json;
    // The dots of the first name part become slashes, while those of the version stay:
    // "a.b:lib:1.0" gives a/b/lib/1.0/lib-1.0.jar. A non-empty classifier is appended to the file
    // name after a dash.
    std::string path;
    // True just for the rows with a non-empty classifier. An empty classifier behaves like an
    // absent one, so its "extract" of 7 is not even checked for its type.
    bool extract;
    // Prefixes in the order of the fragment. An element that is no string keeps its place as "",
    // so [1,'y'] gives {"", "y"}.
    std::vector<std::string> exclude;
    // None means that the fragment has no downloads, which is different from a stated size of 0.
    // The value is read as an int and then widened, so -1 becomes 2^64 - 1, that is
    // 18446744073709551615.
    boost::optional<unsigned long long> size;
    // None both when there are no downloads and when the hash given is unusable; a bad hash does
    // not cost the library.
    boost::optional<std::string> sha1;
    // "<libraries>" stands for the libraries server's base URL.
    std::string url;
  } cases[] = {
      {"artifact",
       "{'name':'a.b:lib:1.0','downloads':{'artifact':{'size':12,'sha1':'" + H +
           "','url':'https://m/x.jar'}}}",
       "a/b/lib/1.0/lib-1.0.jar",
       false,
       {},
       12ULL,
       H,
       "https://m/x.jar"},
      {"classifier with excludes",
       "{'name':'a:n:2','classifier':'natives-linux','extract':{'exclude':["
       "'META-INF/','x/']},'downloads':{'classifiers':{'natives-linux':{"
       "'size':3,'sha1':'" +
           H + "','url':'u'}}}}",
       "a/n/2/n-2-natives-linux.jar",
       true,
       {"META-INF/", "x/"},
       3ULL,
       H,
       "u"},
      {"classifier without extract",
       "{'name':'a:n:2','classifier':'x'}",
       "a/n/2/n-2-x.jar",
       true,
       {},
       boost::none,
       boost::none,
       "<libraries>a/n/2/n-2-x.jar"},
      {"empty classifier ignores extract and needs the artifact",
       "{'name':'a:b:1','classifier':'','extract':7,'downloads':{'artifact':"
       "{'size':1,'sha1':'" +
           H + "','url':'v'}}}",
       "a/b/1/b-1.jar",
       false,
       {},
       1ULL,
       H,
       "v"},
      {"no downloads, no url",
       "{'name':'a:b:1'}",
       "a/b/1/b-1.jar",
       false,
       {},
       boost::none,
       boost::none,
       "<libraries>a/b/1/b-1.jar"},
      {"no downloads, url gets the path",
       "{'name':'a:b:1','url':'https://m/'}",
       "a/b/1/b-1.jar",
       false,
       {},
       boost::none,
       boost::none,
       "https://m/a/b/1/b-1.jar"},
      {"no downloads, empty url",
       "{'name':'a:b:1','url':''}",
       "a/b/1/b-1.jar",
       false,
       {},
       boost::none,
       boost::none,
       "a/b/1/b-1.jar"},
      {"downloads ignore a top-level url of any type",
       "{'name':'a:b:1','url':5,'downloads':{'artifact':{'size':1,'sha1':'" +
           H + "','url':'w'}}}",
       "a/b/1/b-1.jar",
       false,
       {},
       1ULL,
       H,
       "w"},
      {"empty download url is kept",
       "{'name':'a:b:1','downloads':{'artifact':{'size':0,'sha1':'" + H +
           "','url':''}}}",
       "a/b/1/b-1.jar",
       false,
       {},
       0ULL,
       H,
       ""},
      {"negative size widens with its sign",
       "{'name':'a:b:1','downloads':{'artifact':{'size':-1,'sha1':'" + H +
           "','url':'w'}}}",
       "a/b/1/b-1.jar",
       false,
       {},
       18446744073709551615ULL,
       H,
       "w"},
      {"largest size",
       "{'name':'a:b:1','downloads':{'artifact':{'size':2147483647,'sha1':'" +
           H + "','url':'w'}}}",
       "a/b/1/b-1.jar",
       false,
       {},
       2147483647ULL,
       H,
       "w"},
      {"upper-case hash is kept in lower case",
       "{'name':'a:b:1','downloads':{'artifact':{'size':1,'sha1':"
       "'DA39A3EE5E6B4B0D3255BFEF95601890AFD80709','url':'w'}}}",
       "a/b/1/b-1.jar",
       false,
       {},
       1ULL,
       H,
       "w"},
      {"empty hash counts as none",
       "{'name':'a:b:1','downloads':{'artifact':{'size':1,'sha1':'','url':'w'"
       "}}}",
       "a/b/1/b-1.jar",
       false,
       {},
       1ULL,
       boost::none,
       "w"},
      {"hash of 39 digits counts as none",
       "{'name':'a:b:1','downloads':{'artifact':{'size':1,'sha1':'" +
           H.substr(1) + "','url':'w'}}}",
       "a/b/1/b-1.jar",
       false,
       {},
       1ULL,
       boost::none,
       "w"},
      {"non-string exclude reads as an empty prefix",
       "{'name':'a:b:1','classifier':'c','extract':{'exclude':[1,'y']}}",
       "a/b/1/b-1-c.jar",
       true,
       {"", "y"},
       boost::none,
       boost::none,
       "<libraries>a/b/1/b-1-c.jar"},
  };
  // The fields are compared one by one with non-fatal checks, so one run shows all the differences
  // of a row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GameLibrary library = Read(c.json);
    EXPECT_EQ(c.path, library.path.string());
    EXPECT_EQ(c.extract, library.extract);
    EXPECT_EQ(c.exclude, library.exclude);
    // Compares optionals, so an expected none does not match a size of 0.
    EXPECT_EQ(c.size, library.GetSize());
    EXPECT_EQ(c.sha1, library.GetExpectedSHA1());
    std::string url = c.url;
    // The placeholder is 11 characters long. A shorter expected URL, the empty one included,
    // simply compares unequal, since compare clips the range to the string.
    // "<libraries>a/b/1/b-1.jar" becomes the server's base URL directly followed by
    // "a/b/1/b-1.jar", with no separator added.
    if (url.compare(0, 11, "<libraries>") == 0)
      url = LauncherSettings::GetLibrariesServerURL() + url.substr(11);
    EXPECT_EQ(url, library.GetURL());
  }
}

// An unusable hash is reported in the log and then treated as absent, while the library itself is
// still created.
TEST(GameLibraryTest, UnusableHashIsLoggedAtWarning) {
  // Has to exist before Read, because the warning is written while the fragment is being read.
  cef_test::ScopedLogCapture log;
  const GameLibrary library = Read(
      "{'name':'a:b:1','downloads':{'artifact':{'size':1,'sha1':'zz','url':"
      "'w'}}}");
  EXPECT_FALSE(library.sha1);
  // Fatal on purpose: the checks below index the first line, which must exist.
  ASSERT_EQ(1u, log.lines().size());
  EXPECT_EQ(1, log.lines()[0].severity);  // WARNING
  EXPECT_NE(std::string::npos, log.lines()[0].message.find("'zz'"));
}

// Pins the exact wording of the errors. An absent key gives "Missing key", a present one of the
// wrong type "Invalid type"; null counts as present. The name is the exception, with one message
// for both.
TEST(GameLibraryTest, MalformedFragmentsNameTheKeyAndType) {
  const std::string H = kHash;
  // Left open after "artifact", so each row adds the value and closes the braces. After the
  // artifact object's own brace two more are needed, for downloads and the root.
  const std::string art = "{'name':'a:b:1','downloads':{'artifact':";
  // One level deeper than the artifact prefix: after the value, three braces close classifiers,
  // downloads and the root.
  const std::string cls =
      "{'name':'a:b:1','classifier':'nat','downloads':{'classifiers':{'nat':";
  // The common ending of the messages for a downloads section that lacks a usable entry for the
  // given classifier.
  const std::string required =
      " (should be object, required as there's a "
      "classifier)";
  struct Case {
    std::string json;
    std::string details;
  } cases[] = {
      {"{}",
       "Missing or invalid type for libraries[*].name (should be string)"},
      {"{'name':1}",
       "Missing or invalid type for libraries[*].name (should be string)"},
      {"{'name':'a:b:1','classifier':false}",
       "Invalid type for libraries[*].classifier (should be string)"},
      // The classifier is checked before the name's path is built.
      {"{'name':'a:b','classifier':2}",
       "Invalid type for libraries[*].classifier (should be string)"},
      {"{'name':'a:b:1','classifier':'c','extract':[]}",
       "Invalid type for libraries[*].extract (should be object)"},
      {"{'name':'a:b:1','classifier':'c','extract':{'exclude':{}}}",
       "Invalid type for libraries[*].extract.exclude' (should be array)"},
      {"{'name':'a:b:1','url':3}",
       "Invalid type for libraries[*].url (should be string)"},
      {"{'name':'a:b:1','downloads':[]}",
       "Invalid type for libraries[*].downloads (should be object)"},
      {"{'name':'a:b:1','downloads':{}}",
       "Missing key 'artifact' on libraries[*].downloads (should be object, "
       "required as there's no classifier)"},
      {"{'name':'a:b:1','downloads':{'artifact':'x'}}",
       "Invalid type for libraries[*].downloads.artifact (should be object, "
       "required as there's no classifier)"},
      {"{'name':'a:b:1','classifier':'nat','downloads':{'artifact':{}}}",
       "Missing key 'classifiers' on libraries[*].downloads" + required},
      {"{'name':'a:b:1','classifier':'nat','downloads':{'classifiers':[]}}",
       "Invalid type for libraries[*].downloads.classifiers" + required},
      {"{'name':'a:b:1','classifier':'nat','downloads':{'classifiers':{'x':{}"
       "}}}",
       "Missing key 'nat' on libraries[*].downloads" + required},
      {cls + "1}}}",
       "Invalid type for libraries[*].downloads.classifiers.nat" + required},
      {art + "{'sha1':'" + H + "','url':'u'}}}",
       "Missing key 'size' on libraries[*].artifact (should be int)"},
      {art + "{'size':1.5,'sha1':'" + H + "','url':'u'}}}",
       "Invalid type for libraries[*].artifact.size (should be int)"},
      {art + "{'size':'5','sha1':'" + H + "','url':'u'}}}",
       "Invalid type for libraries[*].artifact.size (should be int)"},
      {art + "{'size':1,'url':'u'}}}",
       "Missing key 'sha1' on libraries[*].artifact (should be string)"},
      {art + "{'size':1,'sha1':1,'url':'u'}}}",
       "Invalid type for libraries[*].artifact.sha1 (should be string)"},
      {art + "{'size':1,'sha1':'" + H + "'}}}",
       "Missing key 'url' on libraries[*].artifact (should be string)"},
      {art + "{'size':1,'sha1':'" + H + "','url':null}}}",
       "Invalid type for libraries[*].artifact.url (should be string)"},
      {cls + "{'sha1':'" + H + "','url':'u'}}}}",
       "Missing key 'size' on libraries[*].classifiers.nat (should be int)"},
      {cls + "{'size':1,'sha1':[],'url':'u'}}}}",
       "Invalid type for libraries[*].classifiers.nat.sha1 (should be string)"},
      {cls + "{'size':1,'sha1':'" + H + "','url':{}}}}}",
       "Invalid type for libraries[*].classifiers.nat.url (should be string)"},
  };
  // The fragment itself labels the row in a failure, since the table has no names.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // A failure replaces whatever the error held.
    boost::optional<LaunchError> error =
        LaunchError(LaunchErrors::GAME_MISSING);
    // The error goes in already filled, so this also shows that Create overwrites it instead of
    // keeping an earlier one.
    EXPECT_FALSE(GameLibrary::Create(Fragment(c.json), error));
    ExpectCorruptVersion(error, c.details);
  }
}

// Names and classifiers whose text would put ":" (the class-path separator)
// or a control character into the jar's path.
TEST(GameLibraryTest, UnsafeCharactersAreCorruptVersion) {
  // Create refuses a third ":" itself. CreatePathFromCoordinates would accept it: there "a:b:c:d"
  // is split at the first two colons and yields a version of "c:d".
  const std::string name =
      "Invalid characters in libraries[*].name (should be string with two "
      "':' and no control characters)";
  // A classifier may hold no ":" at all, whereas a name needs exactly two.
  const std::string classifier =
      "Invalid characters in libraries[*].classifier (should be string "
      "without ':' or control characters)";
  struct Case {
    const char* json;
    // Refers to one of the two strings above, which outlive the table.
    const std::string& details;
  } cases[] = {
      {R"({'name':'a:b:c:d'})", name},
      {R"({'name':'a:b:1:','downloads':[]})", name},
      {R"({'name':'a:b\u0000x:1'})", name},
      {R"({'name':'a\n:b:1'})", name},
      {R"({'name':'a:b:1\u007f'})", name},
      {R"({'name':'a:b:1','classifier':'x:y'})", classifier},
      {R"({'name':'a:b:1','classifier':'x\u0000'})", classifier},
      {R"({'name':'a:b:1','classifier':'\t'})", classifier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    boost::optional<LaunchError> error;
    // The row with 'downloads':[] still expects the name's message, so the characters of the name
    // are checked before the type of the downloads.
    EXPECT_FALSE(GameLibrary::Create(Fragment(c.json), error));
    ExpectCorruptVersion(error, c.details);
  }
}

// A name that cannot give a usable path is no error: Create returns nothing, leaves the error
// empty and logs one line. A caller therefore has to handle an empty result without an error.
TEST(GameLibraryTest, InvalidNamesGiveNeitherLibraryNorError) {
  // The first string is the name as the log prints it, the second the fragment. The last row fails
  // because of its classifier, yet the log line holds only the name.
  const char* cases[][2] = {
      {"a:b", "{'name':'a:b'}"},
      {"a:", "{'name':'a:'}"},
      {"ab", "{'name':'ab'}"},
      {"a:..:1", "{'name':'a:..:1'}"},
      {"a:b:../../x", "{'name':'a:b:../../x'}"},
      {":b:c", "{'name':':b:c'}"},
      // The downloads are read only after the path was built.
      {"x:y", "{'name':'x:y','downloads':[]}"},
      {"a:b:1", "{'name':'a:b:1','classifier':'../../../x'}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[1]);
    // Made anew for each row, so the comparison below sees the messages of this row alone.
    cef_test::ScopedLogCapture log;
    boost::optional<LaunchError> error;
    EXPECT_FALSE(GameLibrary::Create(Fragment(c[1]), error));
    EXPECT_FALSE(error);
    // Compares the whole list, so a second message would fail the test as much as a missing one.
    EXPECT_EQ(std::vector<std::string>{std::string("Invalid library ") + c[0]},
              log.messages());
  }
}

// Success does not clear the error, so whether Create worked has to be read from its result and
// not from the error.
TEST(GameLibraryTest, SuccessLeavesTheErrorAlone) {
  boost::optional<LaunchError> error = LaunchError(LaunchErrors::GAME_MISSING);
  EXPECT_TRUE(GameLibrary::Create(Fragment("{'name':'a:b:1'}"), error));
  // Fatal, because the next line dereferences the error.
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::GAME_MISSING, error->id);
}

TEST(GameLibraryTest, CreatePathFromCoordinates) {
  // Columns are name, classifier and expected path, "" meaning refused. Refused are names with
  // fewer than two colons, an empty first part, which would make the path absolute, and paths with
  // ".." as a whole component. Classifier "../x" passes, as it yields the component "b-1-..";
  // "../../x" yields "b-1-..", then "..", and is refused.
  const char* cases[][3] = {
      {"a.b:lib:1.0", "", "a/b/lib/1.0/lib-1.0.jar"},
      {"a.b:lib:1.0", "x", "a/b/lib/1.0/lib-1.0-x.jar"},
      {"a:b:c:d", "", "a/b/c:d/b-c:d.jar"},
      {"a::c", "", "a//c/-c.jar"},
      {"a.b.c:d:e", "", "a/b/c/d/e/d-e.jar"},
      {"a..b:c:d", "", "a//b/c/d/c-d.jar"},
      {"a:b:", "", "a/b//b-.jar"},
      {"a:b:1", "../x", "a/b/1/b-1-../x.jar"},
      {"a:b:1", "../../x", ""},
      {"a:b", "", ""},
      {"a:", "x", ""},
      {"", "", ""},
      {"a:..:1", "", ""},
      {"a:b:../../x", "", ""},
      {"a:b:..", "", ""},
      {":b:c", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c[0]) + " / " + c[1]);
    cef_test::ScopedLogCapture log;
    EXPECT_EQ(c[2], GameLibrary::CreatePathFromCoordinates(c[0], c[1]));
    // Holds in both directions: a refused path must be logged, and an accepted one must not be.
    EXPECT_EQ(*c[2] == '\0',
              log.Contains(std::string("Invalid library ") + c[0]));
  }
}

TEST(GameLibraryTest, ShouldExtractFile) {
  // Without a classifier nothing is extracted, whatever the entry is called.
  const GameLibrary plain = Read("{'name':'a:b:1'}");
  // Without an exclude list everything is extracted, META-INF included; there is no built-in
  // exclusion.
  const GameLibrary all = Read("{'name':'a:b:1','classifier':'n'}");
  // The prefix is matched with case and only at the start: "x/y" and "x/" are excluded, while
  // "X/y", "y/x/" and the shorter "x" are extracted.
  const GameLibrary some =
      Read("{'name':'a:b:1','classifier':'n','extract':{'exclude':['x/']}}");
  // Every entry begins with the empty prefix, so nothing is extracted, not even the entry "".
  const GameLibrary empty =
      Read("{'name':'a:b:1','classifier':'n','extract':{'exclude':['']}}");
  // The false reads as an empty prefix and so has the same effect as the library above.
  const GameLibrary nonString =
      Read("{'name':'a:b:1','classifier':'n','extract':{'exclude':[false]}}");
  struct Case {
    // A reference to one of the libraries above, which must stay alive while the table is in use.
    const GameLibrary& library;
    const char* entry;
    bool expected;
  } cases[] = {
      {plain, "x/y", false},     {plain, "lib.so", false}, {all, "x/y", true},
      {all, "META-INF/a", true}, {all, "", true},          {some, "x/y", false},
      {some, "x/", false},       {some, "X/y", true},      {some, "x", true},
      {some, "y/x/", true},      {empty, "lib.so", false}, {empty, "", false},
      {nonString, "a", false},
  };
  // Counts by index because the same entry occurs with several libraries and may be empty; the
  // number tells the rows apart in a failure.
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    SCOPED_TRACE(std::to_string(i) + ": " + cases[i].entry);
    EXPECT_EQ(cases[i].expected,
              cases[i].library.ShouldExtractFile(cases[i].entry));
  }
}

}  // namespace
