// The one GameStarter: everything one game instance needs from the moment the
// page adds it until its Java process is created. Preparation checks every
// file of the version and reports "ready"; the start downloads what is
// missing, extracts the native libraries, writes the version files and builds
// the Java command line.
//
// One class over files named for its phases: ClientStarter.cc (construction
// and what every phase uses), ClientStarterPrepare.cc (preparation),
// ClientStarterStart.cc (the start pipeline and the progress its phases
// send), ClientStarterDownload.cc, ClientStarterNatives.cc,
// ClientStarterInstall.cc (version files) and ClientStarterJava.cc (the
// command line and the process). The progress mechanism is ProgressPhase, the
// unpacking of one jar NativesJar.

#ifndef LAUNCHER_SRC_SHARED_GAME_CLIENTSTARTER_H_
#define LAUNCHER_SRC_SHARED_GAME_CLIENTSTARTER_H_

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <boost/system/error_code.hpp>

#include "include/cef_values.h"
#include "shared/game/AssetIndex.h"
#include "shared/game/GameFile.h"
#include "shared/game/GameLibrary.h"
#include "shared/game/GameStarter.h"
#include "shared/game/InstanceDescription.h"
#include "shared/game/LaunchError.h"
#include "shared/game/LogEntry.h"
#include "shared/game/LoggerConfig.h"
#include "shared/game/ProgressPhase.h"

class Downloadable;

// Built by the game controller on the UI thread and owned through
// std::shared_ptr (the worker threads keep the starter alive with shared
// references of their own). Preparation runs once; a start may be tried
// again after a failure. A start requested while the preparation runs waits
// for it; a start requested while another start runs, or after one
// succeeded, is refused with a log line (the page hears the earlier start's
// outcome). The fields are written by one thread at a time: the preparation
// worker, then the start pipeline and the workers it waits for.
class ClientStarter : public GameStarter,
                      public std::enable_shared_from_this<ClientStarter> {
 public:
  // What the download tick reads of its phase: the file being downloaded.
  using CurrentFile = ProgressPhase::Slot<std::shared_ptr<Downloadable>>;
  // What the extraction tick reads: the file name of the jar being unpacked.
  using CurrentName = ProgressPhase::Slot<std::string>;

  // UI thread. `description` comes from GameController::DescribeInstance;
  // its parts become the fields below.
  ClientStarter(int token,
                std::shared_ptr<GameCallbacks> callbacks,
                InstanceDescription description);
  // Neither waits for threads nor removes files.
  ~ClientStarter() override;

  // GameStarter methods:
  void Prepare() override;
  boost::future<StartResult> Start() override;
  void OnBrowserClosed(CefRefPtr<CefBrowser> browser) override;
  void SetLogListener(CefRefPtr<CefBrowser> browser) override;
  void OnLogRowsTaken(CefRefPtr<CefBrowser> browser) override;

  // Preparation (preparation worker). Checks the version files named in
  // `installs` and keeps only those that must be written; a file that
  // differs stays until the start replaces it. False after reporting.
  bool CheckInstallation();

  // Start pipeline (pipeline thread). Each returns false after reporting.
  bool DownloadFiles();
  void UpdateDownloadProgress(const boost::system::error_code& error,
                              std::shared_ptr<ProgressPhase> phase,
                              std::shared_ptr<CurrentFile> current) const;
  bool ExtractLibraries();
  void UpdateExtractProgress(const boost::system::error_code& error,
                             std::shared_ptr<ProgressPhase> phase,
                             std::shared_ptr<CurrentName> current) const;
  // Always true; switches the game output to log4j XML when the version has
  // a logging configuration.
  bool ConfigureLogging();
  // Writes every entry of `installs` through a temporary file renamed over
  // the version file.
  bool InstallVersion();
  // Checks the client jar and the Java executable and creates the process.
  StartResult StartGame();

  // A new natives folder in the private folder below the work directory.
  boost::optional<LaunchError> CreateTempDir(
      std::shared_ptr<boost::filesystem::path> out) const;
  // Unpacks the library's jar, below `librariesDir`, into `destination`
  // (NativesJar::Extract); never writes outside it.
  boost::optional<LaunchError> ExtractLibrary(
      const GameLibrary& library,
      const boost::filesystem::path& destination) const;
  // The Java arguments (without the executable), in command-line order.
  std::vector<std::string> BuildArguments() const;

  // Read by tests and by the start pipeline.
  const std::vector<std::shared_ptr<Downloadable>>& GetDownloads() const {
    return downloads;
  }
  const std::map<std::string, std::string>& GetInstalls() const {
    return installs;
  }
  const std::string& GetClasspath() const { return classpath; }
  unsigned long long GetTotalBytes() const { return totalBytes; }
  const boost::filesystem::path& GetNativesDir() const { return nativesDir; }

  // The folder that holds the natives folders: work directory/".natives".
  static boost::filesystem::path NativesRoot(
      const boost::filesystem::path& workDir);

 private:
  enum class Preparation { kNotStarted, kRunning, kReady, kFailed };

  void RunPreparation();
  // Steps of the preparation; true once "ready" was sent.
  bool PrepareSteps();
  // Runs Prepare of every entry of `downloads` on a bounded pool of threads
  // and returns the errors in list order.
  std::vector<LaunchError> CheckDownloads(
      const std::function<void(LogEntry)>& log);
  // Checks the asset index and fetches it when it is missing or wrong,
  // without deleting the local copy first. False after reporting.
  bool FetchAssetIndex(const std::function<void(LogEntry)>& log);
  StartResult RunStart();
  StartResult RunPipeline();
  // The tick both phases share (pipeline thread): nothing for a cancelled
  // timer; for any other timer error the phase fails with an INTERNAL_ERROR
  // whose details are `timerDetails` and its loop stops; otherwise the page
  // gets the dictionary of `progress`, and the timer ticks again after
  // `progressPeriod` with the same arguments.
  void ProgressTick(
      const boost::system::error_code& error,
      std::shared_ptr<ProgressPhase> phase,
      const char* timerDetails,
      std::function<CefRefPtr<CefDictionaryValue>()> progress) const;
  // The progress dictionary both phases send.
  CefRefPtr<CefDictionaryValue> ProgressDictionary(
      const std::string& status,
      unsigned long long current,
      const std::string& filename) const;
  // Reports to the page from any thread, keeping the starter alive.
  ProgressPhase::FailFunction FailFunction() const;
  // The error for a version id of `installs` that names no single folder
  // below `versionsDir`, or none.
  boost::optional<LaunchError> CheckVersionId(const std::string& id) const;
  void Fail(LaunchError error) const;
  void Log(LogEntry::Level level, const std::string& message) const;
  std::function<void(LogEntry)> LogCallback() const;
  // After a failed start: removes the natives folder it made.
  void RemoveNativesDir();

  std::shared_ptr<GameCallbacks> callbacks;
  int token;
  std::vector<GameLibrary> libraries;
  std::vector<std::pair<GameLibrary, std::shared_ptr<Downloadable>>> natives;
  std::string versionId;
  std::map<std::string, std::string> installs;
  std::shared_ptr<AssetIndex> assetIndex;
  CefRefPtr<GameFile> client;
  std::shared_ptr<LoggerConfig> loggerConfig;
  std::vector<std::shared_ptr<Downloadable>> downloads;
  boost::posix_time::time_duration progressPeriod;
  unsigned long long totalBytes;
  std::atomic<unsigned long long> completedBytes;
  std::string javaArgs;
  boost::filesystem::path javaExecutable;
  boost::filesystem::path nativesDir;
  std::string classpath;
  std::string mainClass;
  std::vector<std::string> gameCommandLine;
  boost::filesystem::path versionsDir;
  boost::filesystem::path librariesDir;
  boost::filesystem::path assetsDir;
  // work directory/".natives", private to the user (mode 0700).
  boost::filesystem::path nativesRoot;

  // Guards the three below; the condition tells a waiting start that the
  // preparation has ended.
  std::mutex stateMutex;
  std::condition_variable stateChanged;
  Preparation preparation;
  bool starting;
  bool started;
};

#endif  // LAUNCHER_SRC_SHARED_GAME_CLIENTSTARTER_H_
