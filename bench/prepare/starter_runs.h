// The timed runs of the preparation benchmark: one game instance's
// preparation over the complete work directory, and the whole road from an
// empty work directory against the loopback content server, with curl
// fetching the same files as the road's peer.

#ifndef BENCH_PREPARE_STARTER_RUNS_H_
#define BENCH_PREPARE_STARTER_RUNS_H_

#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>

#include "include/test/cef_test_recording_browser.h"
#include "version_fixture.h"

class ClientStarter;
class GameCallbacks;

namespace tessaline_test {
class ContentServer;
}
namespace cef_test {
class ScopedBrowserThreads;
}

namespace bench_prepare {

// Starts the browser threads (the constructing thread becomes the UI
// thread) and a content server serving the fixture's work directory, and
// points the launcher's server settings at it. One object per process.
class StarterRuns {
 public:
  explicit StarterRuns(const Fixture& fixture);
  ~StarterRuns();

  StarterRuns(const StarterRuns&) = delete;
  StarterRuns& operator=(const StarterRuns&) = delete;

  // Seconds from the reading of the version description (what the game
  // controller does for an add request: the instance's files and its
  // starter) through the start of the preparation over the fixture's work
  // directory to the "ready" report. Exits the program when the instance
  // fails, reports anything but everything present, or makes the server
  // serve a request.
  double Prepare();

  // Seconds from the reading of the version description, as in Prepare(),
  // in an empty work directory to the start's result: every file fetched,
  // the version file written and the game process built but not started.
  // The directory is removed afterwards. Exits the program on a failure.
  double Road();

  // Seconds for one curl invocation fetching every served file of the
  // fixture one after another into an empty folder, removed afterwards.
  double CurlRoad();

 private:
  // One instance's reply channel and the version description it is added
  // with.
  struct Instance {
    CefRefPtr<cef_test::RecordingBrowser> browser;
    std::shared_ptr<GameCallbacks> callbacks;
    std::string version;
  };

  Instance NewInstance();
  std::shared_ptr<ClientStarter> BuildStarter(
      const Instance& instance,
      const boost::filesystem::path& workDir) const;

  const Fixture& fixture_;
  std::unique_ptr<cef_test::ScopedBrowserThreads> threads_;
  std::unique_ptr<tessaline_test::ContentServer> server_;
  int nextInstance_ = 1;
};

}  // namespace bench_prepare

#endif  // BENCH_PREPARE_STARTER_RUNS_H_
