// bench_downloads [--small N] [--large-mib M] [--dir DIR] [--rounds N]
//                 [--floor]
//
// In one run against the loopback content server: N files of 1-8 KiB
// fetched strictly one after another (as the start pipeline fetches them)
// and one M MiB file, first with Downloadable::Download, then with a single
// curl invocation that fetches the same URLs over one reused connection.
// Each side runs R times (--rounds; 21 for the small files, 25 for the large
// one), taking turns and changing who goes first every round; each round
// starts from the same state (the last round's files removed and the disk's
// dirty pages written back, outside the timing). The ratio is the median of
// the rounds' ratios (each round's two runs lie close in time), the times
// the medians of each side's. Prints one line per comparison:
//   bench downloads-small: time ratio R vs curl (ours X s, curl Y s)
//   bench downloads-large: time ratio R vs curl (ours X s, curl Y s)
// --floor adds, on stderr, the time of the same requests with a client that
// drops the body.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "content_server.h"
#include "include/cef_urlrequest.h"
#include "include/test/cef_test_threads.h"
#include "shared/io/Downloadable.h"
#include "shared/io/FileDownloadClient.h"
#include "shared/io/PostVoidCefTask.h"
#include "shared/io/SHA1.h"

namespace fs = boost::filesystem;

namespace {

struct Item {
  std::string path;  // URL path, also the path below each output folder
  unsigned long long size;
  std::string hash;
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void WriteRandomFile(const fs::path& path, size_t size, std::mt19937& rng) {
  fs::create_directories(path.parent_path());
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; i += 4) {
    uint32_t word = rng();
    memcpy(&bytes[i], &word, std::min<size_t>(4, size - i));
  }
  std::ofstream(path.string(), std::ios::binary) << bytes;
}

// Ours: one Downloadable after the other, each awaited before the next, as
// the start pipeline fetches its files.
double FetchOurs(const tessaline_test::ContentServer& server,
                 const std::vector<Item>& items,
                 const fs::path& out) {
  auto start = std::chrono::steady_clock::now();
  std::vector<std::shared_ptr<Downloadable>> files;
  for (const Item& item : items) {
    files.push_back(std::make_shared<Downloadable>(
        server.Url(item.path), out / item.path, item.path, item.size,
        boost::make_ready_future(boost::optional<std::string>(item.hash))
            .share(),
        true));
  }
  boost::optional<LaunchError> error = Downloadable::DownloadInTurn(
      files, std::function<void(LogEntry)>(), nullptr, nullptr);
  if (error) {
    fprintf(stderr, "download of %s failed: %s %s\n",
            error->url.value_or("").c_str(), error->id.c_str(),
            error->details.value_or("").c_str());
    exit(1);
  }
  return Seconds(std::chrono::steady_clock::now() - start);
}

// The transport alone: the same requests with a client that drops the body,
// for telling the request layer's share from the download client's.
class DiscardClient : public CefURLRequestClient {
 public:
  explicit DiscardClient(boost::promise<void>* done) : done_(done) {}
  void OnRequestComplete(CefRefPtr<CefURLRequest>) override {
    done_->set_value();
  }
  void OnUploadProgress(CefRefPtr<CefURLRequest>, int64, int64) override {}
  void OnDownloadProgress(CefRefPtr<CefURLRequest>, int64, int64) override {}
  void OnDownloadData(CefRefPtr<CefURLRequest>, const void*, size_t) override {}
  bool GetAuthCredentials(bool,
                          const CefString&,
                          int,
                          const CefString&,
                          const CefString&,
                          CefRefPtr<CefAuthCallback>) override {
    return false;
  }

 private:
  boost::promise<void>* done_;
  IMPLEMENT_REFCOUNTING(DiscardClient);
};

double FetchDiscarding(const tessaline_test::ContentServer& server,
                       const std::vector<Item>& items) {
  auto start = std::chrono::steady_clock::now();
  for (const Item& item : items) {
    boost::promise<void> done;
    boost::future<void> finished = done.get_future();
    std::string url = server.Url(item.path);
    PostVoidCefTask(TID_IO, [url, &done] {
      CefRefPtr<CefRequest> request = CefRequest::Create();
      request->SetURL(url);
      request->SetMethod("GET");
      CefURLRequest::Create(request, new DiscardClient(&done), nullptr);
    });
    finished.get();
  }
  return Seconds(std::chrono::steady_clock::now() - start);
}

// curl: every URL in one invocation, so it keeps its connection.
double FetchCurl(const tessaline_test::ContentServer& server,
                 const std::vector<Item>& items,
                 const fs::path& out,
                 const fs::path& config) {
  {
    std::ofstream list(config.string());
    for (const Item& item : items) {
      list << "url = \"" << server.Url(item.path) << "\"\n"
           << "output = \"" << (out / item.path).string() << "\"\n";
    }
  }
  std::string command =
      "curl --silent --show-error --fail --create-dirs "
      "--config '" +
      config.string() + "'";
  auto start = std::chrono::steady_clock::now();
  int status = system(command.c_str());
  double seconds = Seconds(std::chrono::steady_clock::now() - start);
  if (status != 0) {
    fprintf(stderr, "curl failed (%d)\n", status);
    exit(1);
  }
  return seconds;
}

void Check(const std::vector<Item>& items, const fs::path& out) {
  for (const Item& item : items) {
    boost::system::error_code ec;
    if (fs::file_size(out / item.path, ec) != item.size || ec) {
      fprintf(stderr, "%s did not land whole\n",
              (out / item.path).string().c_str());
      exit(1);
    }
  }
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const size_t n = times.size();
  return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

// The state every timed fetch starts from: no files from the last round
// (so that nothing replaces or truncates a file of its own), and no dirty
// pages of them waiting to be written back while the next fetch runs.
void Reset(const fs::path& out) {
  fs::remove_all(out);
  fs::create_directories(out);
  sync();
}

void Report(const char* name, double ratio, double ours, double curl) {
  printf("bench %s: time ratio %.2f vs curl (ours %.3f s, curl %.3f s)\n", name,
         ratio, ours, curl);
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int small = 4000;
  int largeMiB = 200;
  fs::path base = fs::temp_directory_path();
  bool floor = false;
  int rounds = 0;  // 0: each comparison's own default
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--small") && i + 1 < argc)
      small = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--large-mib") && i + 1 < argc)
      largeMiB = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--rounds") && i + 1 < argc)
      rounds = std::max(1, atoi(argv[++i]));
    else if (!strcmp(argv[i], "--floor"))
      floor = true;
    else if (!strcmp(argv[i], "--dir") && i + 1 < argc)
      base = argv[++i];
    else {
      fprintf(stderr,
              "usage: %s [--small N] [--large-mib M] [--dir DIR] [--rounds N] "
              "[--floor]\n",
              argv[0]);
      return 2;
    }
  }

  fs::path root = base / fs::unique_path("bench-downloads-%%%%%%%%");
  fs::path served = root / "served";
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> sizes(1024, 8192);
  std::vector<Item> smallItems;
  for (int i = 0; i < small; ++i) {
    char name[64];
    snprintf(name, sizeof(name), "/objects/%02x/%06d", i % 256, i);
    Item item{name, static_cast<unsigned long long>(sizes(rng)), ""};
    WriteRandomFile(served / item.path, item.size, rng);
    item.hash = SHA1::from_file(served / item.path);
    smallItems.push_back(item);
  }
  Item large{"/large/game.jar",
             static_cast<unsigned long long>(largeMiB) * 1024 * 1024, ""};
  WriteRandomFile(served / large.path, large.size, rng);
  large.hash = SHA1::from_file(served / large.path);
  std::vector<Item> largeItems{large};

  tessaline_test::ContentServer server(served.string());
  if (!server.Start()) {
    fprintf(stderr, "the content server did not start\n");
    return 1;
  }
  cef_test::ScopedBrowserThreads threads;

  fs::path ours = root / "ours";
  // The working directory of our downloads, whose private folder holds
  // their temporary files: beside the output, which each round removes.
  fs::create_directories(root / "work");
  FileDownloadClient::SetTemporaryRoot(root / "work");

  // The sides take turns, and who goes first changes every round, so that
  // a drift in the machine's speed falls on both alike; the medians count,
  // which one slow round moves no more than one fast one.
  const fs::path theirs = root / "curl";
  auto compare = [&](const char* name, const std::vector<Item>& items,
                     const char* config, int defaultRounds) {
    const int n = rounds > 0 ? rounds : defaultRounds;
    std::vector<double> ourTimes, curlTimes, ratios;
    for (int round = 0; round < n; ++round) {
      for (int turn = 0; turn < 2; ++turn) {
        if ((round + turn) % 2 == 0) {
          Reset(ours);
          ourTimes.push_back(FetchOurs(server, items, ours));
          Check(items, ours);
        } else {
          Reset(theirs);
          curlTimes.push_back(FetchCurl(server, items, theirs, root / config));
          Check(items, theirs);
        }
      }
      ratios.push_back(ourTimes.back() / curlTimes.back());
    }
    Report(name, Median(ratios), Median(ourTimes), Median(curlTimes));
    if (floor) {
      fprintf(stderr, "  requests alone, body dropped: %.3f s\n",
              FetchDiscarding(server, items));
    }
  };
  compare("downloads-small", smallItems, "small.curl", 21);
  compare("downloads-large", largeItems, "large.curl", 25);

  server.Stop();
  fs::remove_all(root);
  return 0;
}
