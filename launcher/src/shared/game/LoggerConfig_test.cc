/*
 * Feeds small JSON fragments to LoggerConfig::Create and checks its three outcomes: a
 * configuration, nothing without an error, and nothing with a CORRUPT_VERSION error that names the
 * key. Read and Side build the fragments, so that a row shows little more than the part it varies.
 * The last test leaves JSON out and constructs objects directly to check how GetArgument expands
 * the placeholder.
 */
#include "shared/game/LoggerConfig.h"

#include <string>

#include <gtest/gtest.h>

#include "ReaderTestUtil.h"
#include "include/test/cef_test_log.h"

namespace {

using reader_test::ExpectCorruptVersion;
using reader_test::Fragment;

// Forty hex digits in lower case, the form in which a usable hash is expected back whatever case
// it was given in.
const char kHash[] = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

// Fixes the side to "client". The fragments are quoted with ' so that the C++ literals need no
// escapes.
std::shared_ptr<LoggerConfig> Read(const std::string& json,
                                   boost::optional<LaunchError>& error) {
  return LoggerConfig::Create(Fragment(json), "client", error);
}

// A "client" side with the given type, "file" members and tail.
std::string Side(const std::string& file, const std::string& tail) {
  // The tail follows the closing brace of "file", so it has to bring its own comma:
  // Side("'id':'i'", ",'argument':'a'") gives
  // {'client':{'type':'log4j2-xml','file':{'id':'i'},'argument':'a'}}.
  return "{'client':{'type':'log4j2-xml','file':{" + file + "}" + tail + "}}";
}

// The rows differ in "size" and "sha1" alone, apart from an unknown key in the first, which must
// be ignored. That is why the other fields are compared with fixed values.
TEST(LoggerConfigTest, WellFormedConfigurations) {
  const std::string H = kHash;
  struct Case {
    const char* name;
    std::string json;
    // None stands for an absent key and differs from 0, which is a size that was given.
    boost::optional<unsigned long long> size;
    boost::optional<std::string> sha1;
  } cases[] = {
      {"all keys",
       Side("'id':'a.xml','sha1':'" + H + "','size':12,'url':'https://m/a'",
            ",'argument':'x=${path}','extra':1"),
       12ULL, H},
      {"without sha1 and size",
       Side("'id':'a.xml','url':'https://m/a'", ",'argument':'x=${path}'"),
       boost::none, boost::none},
      {"size 0",
       Side("'id':'a.xml','size':0,'url':'https://m/a'",
            ",'argument':'x=${path}'"),
       0ULL, boost::none},
      // An empty or unusable hash counts as none; case does not matter.
      {"empty sha1",
       Side("'id':'a.xml','sha1':'','url':'https://m/a'",
            ",'argument':'x=${path}'"),
       boost::none, boost::none},
      {"upper-case sha1",
       Side("'id':'a.xml','sha1':'DA39A3EE5E6B4B0D3255BFEF95601890AFD80709',"
            "'url':'https://m/a'",
            ",'argument':'x=${path}'"),
       boost::none, H},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new, empty error for each row: Create writes to it on failure but does not clear it on
    // success.
    boost::optional<LaunchError> error;
    std::shared_ptr<LoggerConfig> config = Read(c.json, error);
    EXPECT_FALSE(error);
    ASSERT_TRUE(config);
    EXPECT_EQ("a.xml", config->id);
    // The path is the bare id; no folder is joined to it before GetArgument is called.
    EXPECT_EQ("a.xml", config->path.string());
    EXPECT_EQ("https://m/a", config->url);
    // The placeholder is still in the stored argument, since it is replaced only when GetArgument
    // is called.
    EXPECT_EQ("x=${path}", config->argument);
    EXPECT_EQ(c.size, config->size);
    EXPECT_EQ(c.sha1, config->sha1);
  }
}

// One error object serves both calls, because neither may set it. A configuration for "server"
// must not be taken for the "client" one.
TEST(LoggerConfigTest, NoConfigurationAndNoError) {
  boost::optional<LaunchError> error;
  EXPECT_FALSE(LoggerConfig::Create(nullptr, "client", error));
  EXPECT_FALSE(error);
  EXPECT_FALSE(Read("{'server':{'type':'log4j2-xml'}}", error));
  EXPECT_FALSE(error);
}

// Near misses in case and trailing space count as other types. None of these fragments has a
// "file", which would be an error if the type were accepted.
TEST(LoggerConfigTest, OtherTypesAreIgnoredWithAnInfoLine) {
  for (const char* type : {"Log4j2-xml", "log4j2-xml ", "", "logback"}) {
    SCOPED_TRACE(type);
    // Declared inside the loop so that each type starts with an empty capture and the count of one
    // line holds for every round.
    cef_test::ScopedLogCapture log;
    boost::optional<LaunchError> error;
    EXPECT_FALSE(
        Read(std::string("{'client':{'type':'") + type + "'}}", error));
    EXPECT_FALSE(error);
    // Fatal, because the checks below index the first line.
    ASSERT_EQ(1u, log.lines().size());
    EXPECT_EQ(0, log.lines()[0].severity);  // INFO
    EXPECT_EQ(std::string("Ignored incompatible log config '") + type + "'",
              log.lines()[0].message);
  }
}

// The rows follow the order of the checks in Create. Where a fragment has two faults, the expected
// text names the one that is checked first.
TEST(LoggerConfigTest, MalformedFragmentsNameTheKeyAndType) {
  const std::string H = kHash;
  // The part shared by all messages. A row adds the path of the key below the side, which is empty
  // when the side itself has the wrong type.
  const std::string p = "Missing or invalid type for logging.client";
  struct Case {
    std::string json;
    std::string details;
  } cases[] = {
      {"{'client':'x'}", p + " (should be object)"},
      {"{'client':{}}", p + ".type (should be string)"},
      // The type is checked before "file" is looked at.
      {"{'client':{'type':1,'file':3}}", p + ".type (should be string)"},
      {"{'client':{'type':'log4j2-xml'}}", p + ".file (should be object)"},
      {"{'client':{'type':'log4j2-xml','file':[]}}",
       p + ".file (should be object)"},
      {Side("'url':'u'", ",'argument':'a'"), p + ".file.id (should be string)"},
      {Side("'id':1,'url':'u'", ",'argument':'a'"),
       p + ".file.id (should be string)"},
      {Side("'id':'i','sha1':1,'url':'u'", ",'argument':'a'"),
       p + ".file.sha1 (should be string)"},
      {Side("'id':'i','sha1':'" + H + "'", ",'argument':'a'"),
       p + ".file.url (should be string)"},
      {Side("'id':'i','url':false", ",'argument':'a'"),
       p + ".file.url (should be string)"},
      {Side("'id':'i','url':'u','size':1.5", ",'argument':'a'"),
       p + ".file.size (should be int)"},
      {Side("'id':'i','url':'u','size':'1'", ",'argument':'a'"),
       p + ".file.size (should be int)"},
      // "argument" is checked only after every "file" check has passed.
      {Side("'id':'i','url':'u','size':1.5", ""),
       p + ".file.size (should be int)"},
      {Side("'id':'i','url':'u'", ""), p + ".argument (should be string)"},
      {Side("'id':'i','url':'u'", ",'argument':[]"),
       p + ".argument (should be string)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    boost::optional<LaunchError> error;
    EXPECT_FALSE(Read(c.json, error));
    ExpectCorruptVersion(error, c.details);
  }
}

// The side is present but is an array, so this is an error, unlike a side that is absent.
TEST(LoggerConfigTest, SideNameIsPartOfThePath) {
  boost::optional<LaunchError> error;
  EXPECT_FALSE(
      LoggerConfig::Create(Fragment("{'server':[]}"), "server", error));
  ExpectCorruptVersion(error,
                       "Missing or invalid type for logging.server (should be "
                       "object)");
}

// In "$${path}}" the match starts at the second "$", so the first "$" and the last "}" stay around
// the location. An unfinished "${pat" is no match and is kept as it stands.
TEST(LoggerConfigTest, GetArgumentReplacesEveryPlaceholder) {
  const char* cases[][2] = {
      {"x=${path}", "x=/w/assets/log_configs/a.xml"},
      {"${path},${path}",
       "/w/assets/log_configs/a.xml,/w/assets/log_configs/a.xml"},
      {"-Dplain", "-Dplain"},
      {"$${path}}", "$/w/assets/log_configs/a.xml}"},
      {"${pat", "${pat"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    // Constructed directly, since the argument is all that varies and no parsing is involved.
    LoggerConfig config("a.xml", "a.xml", boost::none, "u", boost::none, c[0]);
    EXPECT_EQ(c[1], config.GetArgument("/w/assets/log_configs"));
  }
  // The inserted location is not searched again.
  LoggerConfig config("${path}", "${path}", boost::none, "u", boost::none,
                      "${path}");
  // Here the file's own name is the placeholder, so the location contains it too. It must come out
  // once and unexpanded.
  EXPECT_EQ("/f/${path}", config.GetArgument("/f"));
}

}  // namespace
