// The game version that the preparation benchmark checks and fetches: a work
// directory with every file of the version present, written once below a
// data folder and reused by later runs, and the version description that
// points at those files.
//
// Layout below the data folder:
//   work/                      the work directory, also the served root
//     libraries/<coordinate path>     60 library jars (random bytes)
//     versions/<id>/<id>.jar          the client jar
//     versions/<id>/<id>.json         the installed version file
//     assets/indexes/<index>.json     the asset index document
//     assets/objects/<hh>/<hash>      4,000 asset objects of 1-8 KiB
//     assets/log_configs/<file id>    the logging configuration
//   version.json               the version description; its URLs begin with
//                              kBaseUrlPlaceholder, which a run replaces with
//                              the base URL of the server it uses
//   manifest.txt               one line per file: kind, size, relative path
//   stamp                      the generator's parameters, written last

#ifndef BENCH_PREPARE_VERSION_FIXTURE_H_
#define BENCH_PREPARE_VERSION_FIXTURE_H_

#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

namespace bench_prepare {

constexpr char kBaseUrlPlaceholder[] = "@BASE@";
constexpr char kVersionId[] = "bench-1.0";
constexpr char kAssetsId[] = "bench-index";

struct FixtureParameters {
  int libraries = 60;
  unsigned long long libraryBytes = 150ull * 1024 * 1024;
  unsigned long long clientBytes = 4ull * 1024 * 1024;
  int assetObjects = 4000;
  unsigned long long seed = 20261227;
};

// One file below the work directory.
struct FixtureFile {
  // What the preparation does with it: "hash" (a digest is computed:
  // libraries, client jar, logging file, asset index, version file) or
  // "stat" (judged by its size: asset objects).
  std::string kind;
  unsigned long long size = 0;
  std::string path;  // relative to the work directory, "/"-separated
  // Whether the server hands it out (everything but the version file, which
  // the start writes itself).
  bool served = true;
};

struct Fixture {
  boost::filesystem::path dataDir;
  boost::filesystem::path workDir;  // dataDir / "work"
  // The raw text of version.json (with the URL placeholder). The same bytes
  // are the installed version file, so an instance handed this text as its
  // "installs" entry finds the version installed.
  std::string versionText;
  std::vector<FixtureFile> files;

  // The description with every kBaseUrlPlaceholder replaced by `baseUrl`.
  std::string VersionFor(const std::string& baseUrl) const;
  unsigned long long TotalBytes(const std::string& kind) const;
};

// Reuses the data folder when its stamp matches `parameters` and every file
// of its manifest has the recorded size; otherwise removes it and writes it
// anew. Exits the program with a message when a file cannot be written.
Fixture LoadOrCreateFixture(const boost::filesystem::path& dataDir,
                            const FixtureParameters& parameters);

}  // namespace bench_prepare

#endif  // BENCH_PREPARE_VERSION_FIXTURE_H_
