/*
 * Builds on disk a made-up game version with matching digests and sizes, or takes over one that an
 * earlier run left behind. LoadOrCreateFixture first lets LoadExisting compare the stamp and the
 * file sizes; if that fails, it clears the generator's own names and calls Create. Create draws
 * its random data from one seeded generator and works from the inside out: the asset index quotes
 * the objects' hashes, and the version description quotes the hashes of the index, libraries,
 * client jar and logging file. The manifest and then the stamp close the work, so a matching stamp
 * stands for a finished folder.
 */
#include "version_fixture.h"

#include "console.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <boost/filesystem.hpp>

#include "shared/io/SHA1.h"

namespace fs = boost::filesystem;

namespace bench_prepare {

namespace {

constexpr char kLogConfigId[] = "client-bench.xml";
// Bump when the layout or the content rules change, so that an old data
// folder is written anew.
constexpr int kFormat = 1;

// A small, fast generator (splitmix64): the data only has to be
// incompressible and the same for the same seed.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    // The state moves by a fixed odd step, so it passes through all 64-bit values before
    // repeating; the mixing works on the copy z and leaves the state alone.
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  // Takes one word for each eight bytes and cuts the last one short: 13 bytes use two words, eight
  // bytes of the first and five of the second. Size 0 draws nothing.
  std::string Bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i += 8) {
      const uint64_t word = Next();
      memcpy(&bytes[i], &word, std::min<size_t>(8, size - i));
    }
    return bytes;
  }

 private:
  // Shared by all draws, so one additional draw anywhere changes all data generated after it.
  uint64_t state_;
};

void WriteFile(const fs::path& path, const std::string& bytes) {
  boost::system::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  // The error code is tested and not the return value, which is also false when the folder already
  // exists.
  if (ec)
    Die("cannot create " + path.parent_path().string() + ": " + ec.message());
  FILE* file = fopen(path.c_str(), "wb");
  if (!file)
    Die("cannot write " + path.string());
  // The result is kept so that the file is closed in either case; fclose writes out buffered bytes
  // and can itself report a full disk.
  const bool written =
      fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (fclose(file) != 0 || !written)
    Die("cannot write " + path.string());
}

// Names each parameter that shapes the data, as the text is compared whole. The defaults give
// "format 1 libraries 60 library-bytes 157286400 client-bytes 4194304 assets 4000 seed 20261227"
// and a newline.
std::string Stamp(const FixtureParameters& p) {
  std::ostringstream stamp;
  stamp << "format " << kFormat << " libraries " << p.libraries
        << " library-bytes " << p.libraryBytes << " client-bytes "
        << p.clientBytes << " assets " << p.assetObjects << " seed " << p.seed
        << "\n";
  return stamp.str();
}

// Returns false and leaves the text alone when the file cannot be opened; an empty file gives an
// empty text and true.
bool ReadText(const fs::path& path, std::string* text) {
  std::ifstream in(path.string(), std::ios::binary);
  if (!in)
    return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return true;
}

// The fixture of an existing data folder, when it is whole.
bool LoadExisting(const fs::path& dataDir,
                  const FixtureParameters& parameters,
                  Fixture* fixture) {
  // A false return from here on can leave versionText and files partly filled, so the caller must
  // start again from a new Fixture.
  std::string stamp;
  if (!ReadText(dataDir / "stamp", &stamp) || stamp != Stamp(parameters))
    return false;
  std::string manifest;
  if (!ReadText(dataDir / "version.json", &fixture->versionText) ||
      !ReadText(dataDir / "manifest.txt", &manifest))
    return false;
  std::istringstream lines(manifest);
  FixtureFile file;
  int served = 0;
  // Reads the fields in the order in which Create writes them. Splitting at white space works
  // because the generated paths contain none.
  while (lines >> file.kind >> served >> file.size >> file.path) {
    file.served = served != 0;
    boost::system::error_code ec;
    // A missing file sets ec. Contents are not hashed, so a changed file of the same size goes
    // unnoticed.
    if (fs::file_size(fixture->workDir / file.path, ec) != file.size || ec)
      return false;
    fixture->files.push_back(file);
  }
  return !fixture->files.empty();
}

// Pads to at least two digits: 7 gives "07", 100 stays "100".
std::string TwoDigits(int i) {
  char text[16];
  snprintf(text, sizeof(text), "%02d", i);
  return text;
}

// The order of the random draws is part of the content: moving a section changes the data for the
// same seed, which calls for a new kFormat.
void Create(const FixtureParameters& p, Fixture* fixture) {
  Random random(p.seed);
  const std::string base = kBaseUrlPlaceholder;
  const fs::path& work = fixture->workDir;
  std::vector<FixtureFile>& files = fixture->files;
  // Writes a file, enters it in the list for the manifest and returns the digest that the
  // descriptions quote.
  auto add = [&](const std::string& kind, const std::string& path,
                 const std::string& bytes, bool served) {
    WriteFile(work / path, bytes);
    files.push_back(FixtureFile{kind, bytes.size(), path, served});
    return SHA1::from_string(bytes);
  };

  // Asset objects and their index. The objects folder is the served
  // objects root: "<hh>/<hash>" below it.
  std::ostringstream index;
  index << "{\"objects\":{";
  unsigned long long assetBytes = 0;
  for (int i = 0; i < p.assetObjects; ++i) {
    // The remainder runs from 0 to 7168, so sizes run from 1024 to 8192 bytes, both included.
    const size_t size = 1024 + random.Next() % (7 * 1024 + 1);
    const std::string bytes = random.Bytes(size);
    // Needed before the call to add, because the object's path is made from its hash.
    const std::string hash = SHA1::from_string(bytes);
    add("stat", "assets/objects/" + hash.substr(0, 2) + "/" + hash, bytes,
        true);
    assetBytes += size;
    index << (i ? "," : "") << "\"bench/sounds/s" << i << ".ogg\":{\"hash\":\""
          << hash << "\",\"size\":" << size << "}";
  }
  index << "}}";
  const std::string indexPath =
      std::string("assets/indexes/") + kAssetsId + ".json";
  // The index text must be complete here, as its digest and size go into the version description.
  const std::string indexHash = add("hash", indexPath, index.str(), true);
  const size_t indexSize = index.str().size();

  // Libraries: sizes log-uniform over a 1:64 range, scaled to the total.
  std::vector<double> weights;
  double weightSum = 0;
  for (int i = 0; i < p.libraries; ++i) {
    // This is 64 to the power of the draw: 0 gives 1, 0.5 gives 8, and values near 1 approach 64.
    // All weights are drawn first because each size needs their sum.
    weights.push_back(std::exp(random.Unit() * std::log(64.0)));
    weightSum += weights.back();
  }
  std::ostringstream libraries;
  unsigned long long written = 0;
  for (int i = 0; i < p.libraries; ++i) {
    // Shares are rounded down and the last library takes the rest, so the sum is exactly
    // libraryBytes. With weights 1, 2 and 4 and a total of 100, the sizes are 14, 28 and 58.
    unsigned long long size = i + 1 < p.libraries
                                  ? static_cast<unsigned long long>(
                                        weights[i] / weightSum * p.libraryBytes)
                                  : p.libraryBytes - written;
    written += size;
    // For i = 8 the path becomes net/tessaline/bench/g1/lib08/1.8/lib08-1.8.jar, matching the name
    // net.tessaline.bench.g1:lib08:1.8 written below.
    const std::string group = "net/tessaline/bench/g" + std::to_string(i % 7);
    const std::string artifact = "lib" + TwoDigits(i);
    const std::string version = "1." + std::to_string(i);
    const std::string path = group + "/" + artifact + "/" + version + "/" +
                             artifact + "-" + version + ".jar";
    const std::string hash =
        add("hash", "libraries/" + path, random.Bytes(size), true);
    libraries << (i ? "," : "") << "{\"name\":\"net.tessaline.bench.g" << i % 7
              << ":" << artifact << ":" << version
              << "\",\"downloads\":{\"artifact\":{\"path\":\"" << path
              << "\",\"sha1\":\"" << hash << "\",\"size\":" << size
              << ",\"url\":\"" << base << "/libraries/" << path << "\"}}}";
  }

  const std::string clientPath =
      std::string("versions/") + kVersionId + "/" + kVersionId + ".jar";
  const std::string clientHash =
      add("hash", clientPath, random.Bytes(p.clientBytes), true);

  const std::string logConfig =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Configuration status=\"WARN\">\n"
      "  <Appenders>\n"
      "    <Console name=\"SysOut\" target=\"SYSTEM_OUT\">\n"
      "      <XMLLayout />\n"
      "    </Console>\n"
      "  </Appenders>\n"
      "  <Loggers>\n"
      "    <Root level=\"info\"><AppenderRef ref=\"SysOut\"/></Root>\n"
      "  </Loggers>\n"
      "</Configuration>\n";
  const std::string logPath = std::string("assets/log_configs/") + kLogConfigId;
  const std::string logHash = add("hash", logPath, logConfig, true);

  // Values go in without JSON escaping, so ids and paths must stay free of quotes and backslashes.
  // "size" is that of the index document, "totalSize" the sum of the objects it lists.
  std::ostringstream version;
  version << "{\"id\":\"" << kVersionId << "\",\"assets\":\"" << kAssetsId
          << "\",\"assetIndex\":{\"id\":\"" << kAssetsId << "\",\"sha1\":\""
          << indexHash << "\",\"size\":" << indexSize
          << ",\"totalSize\":" << assetBytes << ",\"url\":\"" << base << "/"
          << indexPath << "\"},\"downloads\":{\"client\":{\"sha1\":\""
          << clientHash << "\",\"size\":" << p.clientBytes << ",\"url\":\""
          << base << "/" << clientPath << "\"}},\"libraries\":["
          << libraries.str()
          << "],\"logging\":{\"client\":{\"argument\":"
             "\"-Dlog4j.configurationFile=${path}\",\"file\":{\"id\":\""
          << kLogConfigId << "\",\"sha1\":\"" << logHash
          << "\",\"size\":" << logConfig.size() << ",\"url\":\"" << base << "/"
          << logPath
          << "\"},\"type\":\"log4j2-xml\"}},\"mainClass\":"
             "\"net.tessaline.bench.Main\",\"type\":\"release\"}";
  fixture->versionText = version.str();
  WriteFile(fixture->dataDir / "version.json", fixture->versionText);
  add("hash",
      std::string("versions/") + kVersionId + "/" + kVersionId + ".json",
      fixture->versionText, false);

  // Must follow the last add, or a file would be missing from the check in LoadExisting.
  std::ostringstream manifest;
  for (const FixtureFile& file : files) {
    manifest << file.kind << " " << (file.served ? 1 : 0) << " " << file.size
             << " " << file.path << "\n";
  }
  WriteFile(fixture->dataDir / "manifest.txt", manifest.str());
  WriteFile(fixture->dataDir / "stamp", Stamp(p));
}

}  // namespace

// The search resumes behind the inserted text, so a base URL that itself contained the placeholder
// could not cause an endless loop.
std::string Fixture::VersionFor(const std::string& baseUrl) const {
  std::string text = versionText;
  const std::string placeholder = kBaseUrlPlaceholder;
  for (size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + baseUrl.size())) {
    text.replace(at, placeholder.size(), baseUrl);
  }
  return text;
}

// Counts files that are not served too, so the "hash" total includes the installed version file.
// An unknown kind gives 0.
unsigned long long Fixture::TotalBytes(const std::string& kind) const {
  unsigned long long total = 0;
  for (const FixtureFile& file : files) {
    if (file.kind == kind)
      total += file.size;
  }
  return total;
}

Fixture LoadOrCreateFixture(const fs::path& dataDir,
                            const FixtureParameters& parameters) {
  Fixture fixture;
  // Absolute, so that later uses do not depend on the current directory. workDir must be set
  // before LoadExisting, which looks for the files below it.
  fixture.dataDir = fs::absolute(dataDir);
  fixture.workDir = fixture.dataDir / "work";
  if (LoadExisting(fixture.dataDir, parameters, &fixture))
    return fixture;

  Note("writing the version's files to " + fixture.workDir.string());
  // Drops whatever the failed load had already filled in.
  fixture = Fixture();
  fixture.dataDir = fs::absolute(dataDir);
  fixture.workDir = fixture.dataDir / "work";
  // Only what this generator writes is removed, so that a data folder given
  // by mistake loses nothing else.
  for (const char* name :
       {"stamp", "manifest.txt", "version.json", "work", "road", "curl",
        "hash.list", "stat.list", "road.curl", "launcher.log"}) {
    boost::system::error_code ec;
    // The stamp goes first, so a clearing that is cut short leaves no folder that passes for
    // whole. A name that does not exist is no error.
    fs::remove_all(fixture.dataDir / name, ec);
    if (ec)
      Die("cannot clear " + (fixture.dataDir / name).string() + ": " +
          ec.message());
  }
  Create(parameters, &fixture);
  return fixture;
}

}  // namespace bench_prepare
