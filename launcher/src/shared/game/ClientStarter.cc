// The client starter's construction (download list, natives list, class
// path), the forwarding operations and the helpers every phase uses.

#include "shared/game/ClientStarter.h"

#include <utility>

#include "shared/game/GameCallbacks.h"
#include "shared/game/VersionText.h"
#include "shared/io/Downloadable.h"

namespace fs = boost::filesystem;

namespace {

// Wraps a hash that is already known in a future that is ready at once, the form in which
// Downloadable is given it. An empty optional passes through unchanged.
boost::shared_future<boost::optional<std::string>> ReadyHash(
    boost::optional<std::string> hash) {
  return boost::make_ready_future(std::move(hash)).share();
}

}  // namespace

// Moves the parts of the description into the fields and then builds the lists from the fields,
// since the moved-from parts no longer hold their values. The parameter `callbacks` hides the
// field of that name and is null after the move, hence `this->` in the body. Downloads are listed
// as client jar, logging configuration if there is one, then libraries in their given order.
ClientStarter::ClientStarter(int token,
                             std::shared_ptr<GameCallbacks> callbacks,
                             InstanceDescription description)
    : callbacks(std::move(callbacks)),
      token(token),
      libraries(std::move(description.libraries)),
      versionId(std::move(description.versionId)),
      installs(std::move(description.installs)),
      assetIndex(std::move(description.assetIndex)),
      client(std::move(description.client)),
      loggerConfig(std::move(description.loggerConfig)),
      progressPeriod(boost::posix_time::microseconds(200000)),
      totalBytes(0),
      completedBytes(0),
      javaArgs(std::move(description.javaArgs)),
      javaExecutable(std::move(description.javaExecutable)),
      mainClass(std::move(description.mainClass)),
      gameCommandLine(std::move(description.gameCommandLine)),
      versionsDir(description.workDir / "versions"),
      librariesDir(description.workDir / "libraries"),
      assetsDir(description.workDir / "assets"),
      nativesRoot(NativesRoot(description.workDir)),
      preparation(Preparation::kNotStarted),
      starting(false),
      started(false) {
  // A crash reports the instance's own version.
  this->callbacks->SetVersionId(this->versionId);

  downloads.push_back(std::make_shared<Downloadable>(
      this->client->GetURL(), versionsDir / this->client->path,
      this->client->id + ".jar", this->client->GetSize(),
      ReadyHash(this->client->GetHash()), true));

  // The logging configuration is optional; without it the libraries follow the client jar
  // directly.
  if (this->loggerConfig) {
    downloads.push_back(std::make_shared<Downloadable>(
        this->loggerConfig->url,
        assetsDir / "log_configs" / this->loggerConfig->path,
        this->loggerConfig->id, this->loggerConfig->size,
        ReadyHash(this->loggerConfig->sha1), true));
  }

  for (const GameLibrary& library : this->libraries) {
    fs::path target = librariesDir / library.path;
    auto download = std::make_shared<Downloadable>(
        library.GetURL(), target, target.filename().string(), library.GetSize(),
        ReadyHash(library.GetExpectedSHA1()), true);
    // The same Downloadable is shared by `downloads` and `natives`, so both lists see one state
    // for the file.
    downloads.push_back(download);
    // A library to be unpacked is left off the class path. Every other one adds its path and a
    // ":", so two libraries give "first.jar:second.jar:" and a further path can be appended
    // directly.
    if (library.extract)
      natives.emplace_back(library, download);
    else
      classpath += target.string() + ":";
  }
}

ClientStarter::~ClientStarter() = default;

// static
fs::path ClientStarter::NativesRoot(const fs::path& workDir) {
  return workDir / ".natives";
}

void ClientStarter::OnBrowserClosed(CefRefPtr<CefBrowser> browser) {
  callbacks->RemoveBrowser(browser);
}

void ClientStarter::SetLogListener(CefRefPtr<CefBrowser> browser) {
  callbacks->SetLogListener(browser);
}

void ClientStarter::OnLogRowsTaken(CefRefPtr<CefBrowser> browser) {
  callbacks->OnLogRowsTaken(browser);
}

boost::optional<LaunchError> ClientStarter::CheckVersionId(
    const std::string& id) const {
  // The first test decides whether the id is refused, the second only which error is reported. The
  // path in the error is just for the report; nothing is opened here.
  if (VersionText::IsSafePathComponent(id))
    return boost::none;
  // A control character or ":" would reach a path: the version is corrupt.
  return LaunchError(VersionText::HasUnsafePathCharacter(id)
                         ? LaunchErrors::CORRUPT_VERSION
                         : LaunchErrors::FAILED_TO_INSTALL_VERSION)
      .WithFile(versionsDir / id);
}

void ClientStarter::Fail(LaunchError error) const {
  // The callback takes a list because several errors can be reported at once; here the list has
  // one entry.
  callbacks->OnFailed(std::vector<LaunchError>{std::move(error)});
}

void ClientStarter::Log(LogEntry::Level level,
                        const std::string& message) const {
  callbacks->Log(LogEntry(level, message));
}

ProgressPhase::FailFunction ClientStarter::FailFunction() const {
  // Works only while a std::shared_ptr owns the starter, so this must not be called from the
  // constructor.
  std::shared_ptr<const ClientStarter> self = shared_from_this();
  return [self](LaunchError error) { self->Fail(std::move(error)); };
}

std::function<void(LogEntry)> ClientStarter::LogCallback() const {
  // Captures the callbacks and not the starter: a worker that holds the log function keeps the
  // callbacks alive but does not extend the life of the starter.
  std::shared_ptr<GameCallbacks> target = callbacks;
  return [target](LogEntry entry) { target->Log(std::move(entry)); };
}
