/*
 * Writes index documents into a temporary assets folder, parses them with AssetIndex and checks
 * either the objects that result or the LaunchError that comes back. The fixture's Parse does the
 * writing, creating and parsing, and ParseOK, ExpectCorrupt and ExpectCantRead judge the outcome.
 * The two reference tests parse nothing: they build an index from a dictionary, or from none, and
 * check its address, hash and sizes. The last tests put no file, a directory, a FIFO or a symbolic
 * link where the document is expected.
 */
#include "shared/game/AssetIndex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>
#include <boost/optional/optional_io.hpp>

#include "ReaderTestUtil.h"
#include "include/cef_parser.h"
#include "shared/LauncherSettings.h"
#include "test_support/scoped_temp_dir.h"

namespace fs = boost::filesystem;

namespace {

using reader_test::Fragment;

// The two hashes differ in their first character only, so their objects belong in different
// folders, "aa" and "bb".
const std::string kHashA = "aa39a3ee5e6b4b0d3255bfef95601890afd80709";
const std::string kHashB = "bb39a3ee5e6b4b0d3255bfef95601890afd80709";

// An assets folder of its own with an "indexes" folder in it.
class AssetIndexTest : public testing::Test {
 protected:
  void SetUp() override {
    assets_ = temp_.path();
    fs::create_directories(assets_ / "indexes");
  }

  // Must agree with the name "t" passed to AssetIndex::Create, since the index derives
  // "indexes/t.json" from that name.
  fs::path IndexFile() const { return assets_ / "indexes" / "t.json"; }

  // Writes the document of index "t" (with ' for ") and parses it.
  boost::optional<LaunchError> Parse(std::string json,
                                     std::shared_ptr<AssetIndex>& index) {
    // Every apostrophe is replaced, so a test document cannot contain a literal one. `json` is a
    // copy, so a test that compares the written text has to repeat the replacement on its own
    // string.
    std::replace(json.begin(), json.end(), '\'', '"');
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Parse reads it.
    std::ofstream(IndexFile().string(), std::ios::binary) << json;
    // Handed out before parsing, so that a test can look at what a failed parse left in the index.
    index = AssetIndex::Create("t", nullptr);
    return index->Parse(assets_);
  }

  // An unexpected error is recorded without ending the test, and the index is returned all the
  // same.
  std::shared_ptr<AssetIndex> ParseOK(const std::string& json) {
    std::shared_ptr<AssetIndex> index;
    boost::optional<LaunchError> error = Parse(json, index);
    EXPECT_FALSE(error) << (error && error->details ? *error->details : "");
    return index;
  }

  // Also checks that the fields which do not belong to this error stay empty, so a document fault
  // carries no address, display name or system error code.
  void ExpectCorrupt(const boost::optional<LaunchError>& error,
                     const std::string& details) {
    // A failed ASSERT leaves this helper only, not the calling test; it keeps the lines below from
    // reading an empty optional.
    ASSERT_TRUE(error);
    EXPECT_EQ(LaunchErrors::CORRUPT_ASSET_INDEX, error->id);
    EXPECT_EQ(IndexFile(), error->file.value_or("<none>"));
    EXPECT_EQ(details, error->details.value_or("<none>"));
    EXPECT_FALSE(error->url);
    EXPECT_FALSE(error->displayName);
    EXPECT_EQ(0, error->errorCode.value());
  }

  // A file that cannot be read differs from a corrupt one by its id and by having no details.
  void ExpectCantRead(const boost::optional<LaunchError>& error) {
    ASSERT_TRUE(error);
    EXPECT_EQ(LaunchErrors::CANT_READ_ASSET_INDEX, error->id);
    EXPECT_EQ(IndexFile(), error->file.value_or("<none>"));
    EXPECT_FALSE(error->details);
    EXPECT_FALSE(error->url);
    EXPECT_EQ(0, error->errorCode.value());
  }

  tessaline_test::ScopedTempDir temp_{"assets"};
  fs::path assets_;
};

// Plain strings let a test compare the whole list, order included, with a literal vector.
std::vector<std::string> Names(const AssetObject& object) {
  std::vector<std::string> names;
  for (const fs::path& name : object.names)
    names.push_back(name.string());
  return names;
}

TEST_F(AssetIndexTest, ReferenceWithoutDictionary) {
  std::shared_ptr<AssetIndex> index = AssetIndex::Create("1.12", nullptr);
  EXPECT_EQ("1.12", index->GetName());
  EXPECT_EQ("indexes/1.12.json", index->GetFile().string());
  EXPECT_EQ(LauncherSettings::GetVersionsServerURLWithoutTLS() +
                "/Tessaline.Download/indexes/1.12.json",
            index->GetURL());
  // Position 0 means that the address starts with the plain scheme, not merely that it contains
  // it.
  EXPECT_EQ(0u, index->GetURL().find("http://"));
  EXPECT_EQ("", index->GetExpectedSHA1());
  EXPECT_EQ(90000u, index->GetIndexSize());
  EXPECT_EQ(100000000u, index->GetAssetsSize());
  // The getters above return default sizes while the optional itself stays empty, so a stated size
  // can still be told from an assumed one.
  EXPECT_FALSE(index->size);
  EXPECT_FALSE(index->isVirtual);
  EXPECT_TRUE(index->objects.empty());
}

TEST_F(AssetIndexTest, ReferenceFragments) {
  const std::string H = kHashA;
  // `size`, `totalSize` and `url` are none where the fragment lacks the key, and the checks below
  // then expect the default. `sha1` is "" both for a missing hash and for one that cannot be used.
  struct Case {
    const char* name;
    std::string json;
    boost::optional<unsigned long long> size, totalSize;
    std::string sha1;
    boost::optional<std::string> url;
  } cases[] = {
      {"all keys",
       "{'size':12,'totalSize':34,'url':'https://m/i.json','sha1':'" + H +
           "','id':'x'}",
       12ULL, 34ULL, H, std::string("https://m/i.json")},
      {"empty url and sha1", "{'url':'','sha1':''}", boost::none, boost::none,
       "", std::string("")},
      {"string size reads as 0", "{'size':'12','totalSize':1.5}", 0ULL, 0ULL,
       "", boost::none},
      {"negative size widens with its sign", "{'size':-1}",
       18446744073709551615ULL, boost::none, "", boost::none},
      {"upper-case sha1", "{'sha1':'AA39A3EE5E6B4B0D3255BFEF95601890AFD80709'}",
       boost::none, boost::none, H, boost::none},
      {"unusable sha1", "{'sha1':'abc'}", boost::none, boost::none, "",
       boost::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<AssetIndex> index =
        AssetIndex::Create("i", Fragment(c.json));
    EXPECT_EQ(c.size, index->size);
    EXPECT_EQ(c.totalSize, index->totalSize);
    // The default replaces a missing size only. The string '12' is present and reads as 0, so 0 is
    // expected here and not 90000; likewise -1 becomes 2^64 - 1.
    EXPECT_EQ(c.size.value_or(90000), index->GetIndexSize());
    EXPECT_EQ(c.totalSize.value_or(100000000), index->GetAssetsSize());
    EXPECT_EQ(c.sha1, index->GetExpectedSHA1());
    // An empty address that is present is returned as it is; only a missing key leads to the
    // default address built from the name "i".
    EXPECT_EQ(c.url ? *c.url
                    : LauncherSettings::GetVersionsServerURLWithoutTLS() +
                          "/Tessaline.Download/indexes/i.json",
              index->GetURL());
  }
}

TEST_F(AssetIndexTest, EmptyObjects) {
  std::shared_ptr<AssetIndex> index = ParseOK("{'objects':{}}");
  EXPECT_TRUE(index->objects.empty());
  EXPECT_FALSE(index->isVirtual);
  // Unknown keys such as 'x' are ignored, and 'virtual' may stand before or after 'objects'.
  EXPECT_TRUE(ParseOK("{'objects':{},'virtual':true,'x':[1]}")->isVirtual);
  EXPECT_FALSE(ParseOK("{'virtual':false,'objects':{}}")->isVirtual);
}

// 'a/x' is visited first although it stands second in the document, so its size 5 is kept and the
// 7 of 'b/y' is dropped.
TEST_F(AssetIndexTest, SharedHashesMakeOneObject) {
  std::shared_ptr<AssetIndex> index = ParseOK(
      "{'objects':{'b/y':{'hash':'" + kHashA + "','size':7},'a/x':{'hash':'" +
      kHashA + "','size':5,'extra':null}}}");
  ASSERT_EQ(1u, index->objects.size());
  const AssetObject& object = *index->objects[0];
  EXPECT_EQ(kHashA, object.hash);
  // The path is a folder named after the first two characters of the hash, then the whole hash.
  EXPECT_EQ("aa/" + kHashA, object.path.string());
  EXPECT_EQ(5u, object.size);
  EXPECT_EQ((std::vector<std::string>{"a/x", "b/y"}), Names(object));
  // Compares pointers: both names lead to the very same object, not to equal copies.
  EXPECT_EQ(index->objects[0], index->GetObject("b/y"));
  EXPECT_EQ(index->objects[0], index->GetObject("a/x"));
  // Lookup is case-sensitive, and an unknown name gives null.
  EXPECT_FALSE(index->GetObject("A/x"));
  EXPECT_FALSE(index->GetObject("c"));
}

// Names are visited in ascending byte order ("B" < "a" < "z" < "\xc3\xa9"),
// which decides the first name, the size kept and the order of objects.
TEST_F(AssetIndexTest, ByteOrderDecides) {
  // 'B' creates the first object with size 3 and 'a' the second with size 2. 'z' then joins the
  // first and the accented name the second, and their sizes 1 and 0 are dropped.
  std::shared_ptr<AssetIndex> index =
      ParseOK("{'objects':{'z':{'hash':'" + kHashA +
              "','size':1},'\xc3\xa9':{'hash':'" + kHashB +
              "','size':0},'a':{'hash':'" + kHashB +
              "','size':2},'B':{'hash':'" + kHashA + "','size':3}}}");
  ASSERT_EQ(2u, index->objects.size());
  EXPECT_EQ(kHashA, index->objects[0]->hash);
  EXPECT_EQ(3u, index->objects[0]->size);
  EXPECT_EQ((std::vector<std::string>{"B", "z"}), Names(*index->objects[0]));
  EXPECT_EQ(kHashB, index->objects[1]->hash);
  EXPECT_EQ(2u, index->objects[1]->size);
  EXPECT_EQ((std::vector<std::string>{"a", "\xc3\xa9"}),
            Names(*index->objects[1]));
}

// The hash of an object keeps its case in the path, unlike the expected SHA-1 of a reference,
// which is lowered. A size of 0 is valid.
TEST_F(AssetIndexTest, HashesInEitherCaseAndSizeZero) {
  const std::string upper = "AB39A3EE5E6B4B0D3255BFEF95601890AFD80709";
  std::shared_ptr<AssetIndex> index =
      ParseOK("{'objects':{'n':{'hash':'" + upper + "','size':0}}}");
  ASSERT_EQ(1u, index->objects.size());
  EXPECT_EQ("AB/" + upper, index->objects[0]->path.string());
  EXPECT_EQ(0u, index->objects[0]->size);
}

TEST_F(AssetIndexTest, MalformedDocuments) {
  const std::string A = kHashA;
  // Puts the faulty entry 'n' beside a valid one; the valid entry does not save the document.
  auto entry = [](const std::string& body) {
    return "{'objects':{'ok':{'hash':'" + kHashB + "','size':1},'n':" + body +
           "}}";
  };
  // The hash is checked before the size: an entry with an empty hash and no size reports the hash.
  // In the same way a missing 'objects' is reported before a bad 'virtual'.
  const std::string hash = "Missing or invalid 'objects'->'n'->'hash' key";
  const std::string size = "Missing or invalid 'objects'->'n'->'size' key";
  // The bad hashes have 39 characters, 41 characters, and 40 with a "g" that is no hex digit.
  // Sizes must be integers in the parsed JSON: 1.0 and 1e2 are refused although they are whole
  // numbers, and 2147483648 is one more than a signed 32-bit integer holds.
  const struct {
    std::string json;
    std::string details;
  } cases[] = {
      {"{}", "Missing or invalid 'objects' key"},
      {"{'objects':[]}", "Missing or invalid 'objects' key"},
      {"{'objects':null}", "Missing or invalid 'objects' key"},
      {"{'virtual':1}", "Missing or invalid 'objects' key"},
      {"{'objects':{},'virtual':1}", "Invalid 'virtual' key"},
      {"{'objects':{},'virtual':'true'}", "Invalid 'virtual' key"},
      {"[]", "Invalid top-level type (should be object)"},
      {"7", "Invalid top-level type (should be object)"},
      {entry("[]"), "Invalid 'objects'->'n' type"},
      {entry("'" + A + "'"), "Invalid 'objects'->'n' type"},
      {entry("{'size':1}"), hash},
      {entry("{'hash':5,'size':1}"), hash},
      {entry("{'hash':'" + A.substr(1) + "','size':1}"), hash},
      {entry("{'hash':'" + A + "0','size':1}"), hash},
      {entry("{'hash':'" + A.substr(1) + "g','size':1}"), hash},
      {entry("{'hash':''}"), hash},
      {entry("{'hash':'" + A + "'}"), size},
      {entry("{'hash':'" + A + "','size':1.0}"), size},
      {entry("{'hash':'" + A + "','size':1e2}"), size},
      {entry("{'hash':'" + A + "','size':2147483648}"), size},
      {entry("{'hash':'" + A + "','size':'5'}"), size},
      // The size of a known hash is checked too.
      {"{'objects':{'a':{'hash':'" + A + "','size':1},'b':{'hash':'" + A +
           "','size':true}}}",
       "Missing or invalid 'objects'->'b'->'size' key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    std::shared_ptr<AssetIndex> index;
    ExpectCorrupt(Parse(c.json, index), c.details);
  }
}

TEST_F(AssetIndexTest, TextThatIsNotJSONGivesTheReadersError) {
  // Taken by value because the loop body changes the string.
  for (std::string json :
       {"{'objects':{},}", "{'objects':{'a':{'hash':'x','size':1,}}}",
        "{'objects':{}", "", "{'objects':{}} x", "\xef\xbb"}) {
    SCOPED_TRACE(json);
    std::shared_ptr<AssetIndex> index;
    boost::optional<LaunchError> error = Parse(json, index);
    // Repeats what Parse did to its own copy, so CEF gets the same text that was written to the
    // file.
    std::replace(json.begin(), json.end(), '\'', '"');
    cef_json_parser_error_t code = JSON_NO_ERROR;
    CefString message;
    // The expected code and message come from CEF itself, so the test does not depend on their
    // wording. Requiring failure first makes sure that both were filled in.
    ASSERT_FALSE(
        CefParseJSONAndReturnError(json, JSON_PARSER_RFC, code, message));
    ExpectCorrupt(error,
                  "Error " + std::to_string(code) + ": " + message.ToString());
  }
  // Trailing commas, the strict mode's own fault, have their own code.
  std::shared_ptr<AssetIndex> index;
  // The value 1 would also be a wrong type for 'a', but the syntax error wins because the text is
  // parsed before its structure is examined.
  boost::optional<LaunchError> error = Parse("{'objects':{'a':1,}}", index);
  ASSERT_TRUE(error && error->details);
  EXPECT_EQ(0u, error->details->find(
                    "Error " + std::to_string(JSON_TRAILING_COMMA) + ": "));
}

// 'a' is visited before 'b', so one object is already stored when 'b' fails. After an error the
// index may therefore be partly filled and must not be taken as complete.
TEST_F(AssetIndexTest, FailureKeepsWhatWasReadAndTheFile) {
  const std::string json = "{'virtual':true,'objects':{'a':{'hash':'" + kHashA +
                           "','size':1},'b':{'hash':'x','size':1}}}";
  std::shared_ptr<AssetIndex> index;
  ExpectCorrupt(Parse(json, index),
                "Missing or invalid 'objects'->'b'->'hash' key");
  EXPECT_TRUE(index->isVirtual);
  ASSERT_EQ(1u, index->objects.size());
  EXPECT_EQ(kHashA, index->objects[0]->hash);
  // The document stays where it was, unchanged, for the next fetch to
  // replace.
  std::ifstream in(IndexFile().string(), std::ios::binary);
  // The extra parentheses keep this from being read as a function declaration.
  std::string kept((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  std::string written = json;
  std::replace(written.begin(), written.end(), '\'', '"');
  EXPECT_EQ(written, kept);
}

// A missing file and a missing "indexes" folder give the same error.
TEST_F(AssetIndexTest, MissingFileCannotBeRead) {
  ExpectCantRead(AssetIndex::Create("t", nullptr)->Parse(assets_));
  fs::remove_all(assets_ / "indexes");
  ExpectCantRead(AssetIndex::Create("t", nullptr)->Parse(assets_));
}

// On Linux a directory can be opened for reading, so a successful open alone does not prove that
// there is a document.
TEST_F(AssetIndexTest, DirectoryCannotBeRead) {
  fs::create_directories(IndexFile());
  ExpectCantRead(AssetIndex::Create("t", nullptr)->Parse(assets_));
}

// A FIFO without a writer must neither block the open nor be read.
TEST_F(AssetIndexTest, FifoCannotBeReadAndDoesNotHang) {
  ASSERT_EQ(0, mkfifo(IndexFile().c_str(), 0600));
  std::shared_ptr<AssetIndex> index = AssetIndex::Create("t", nullptr);
  // Parse runs on its own thread so that a hang shows up as a timeout. The lambda refers to locals
  // and to the fixture, so the task has to end before the test does.
  std::future<boost::optional<LaunchError>> result =
      std::async(std::launch::async, [&] { return index->Parse(assets_); });
  // Without a writer, a blocked task would also hang result.get() and the destructor of the
  // future.
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "Parse blocked on a FIFO";
    // Give the blocked open a writer so that the test can end.
    int fd = open(IndexFile().c_str(), O_WRONLY | O_NONBLOCK);
    // The non-blocking open fails when no reader has the FIFO open; otherwise closing the
    // descriptor gives the reader an end of file.
    if (fd >= 0)
      close(fd);
  }
  ExpectCantRead(result.get());
}

// The link is followed, so whatever turns away directories and FIFOs has to judge the target and
// not the link.
TEST_F(AssetIndexTest, SymbolicLinkToADocumentIsRead) {
  const fs::path real = assets_ / "real.json";
  std::ofstream(real.string())
      << "{\"objects\":{\"n\":{\"hash\":\"" << kHashA << "\",\"size\":4}}}";
  fs::create_symlink(real, IndexFile());
  std::shared_ptr<AssetIndex> index = AssetIndex::Create("t", nullptr);
  // No error means success.
  EXPECT_FALSE(index->Parse(assets_));
  ASSERT_EQ(1u, index->objects.size());
  EXPECT_EQ(4u, index->objects[0]->size);
}

}  // namespace
