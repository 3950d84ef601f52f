// The page both sides of the bridge benchmark run: sequential round trips
// with their median time, and a listener that counts log rows. `call(cb)`
// and `listen(fn)` are each side's own (the bridge's object, or the bare
// module's functions); progress is told through the page's title.

#ifndef BENCH_BRIDGE_BENCH_PAGE_H_
#define BENCH_BRIDGE_BENCH_PAGE_H_

#include <string>

namespace bench_bridge {

// Round trips measured after the warm-up ones, in batches, and log rows
// sent. The page's clock counts whole milliseconds, so a batch must take
// many of them: a batch of 1000 round trips of about 100 us reads to 1%.
constexpr int kWarmUpRoundTrips = 1000;
constexpr int kRoundTrips = 20000;
constexpr int kRoundTripBatch = 1000;
constexpr int kLogRows = 20000;

inline std::string BenchPage(const std::string& api) {
  return "<!DOCTYPE html><html><head><title>loaded</title><script>" + api +
         R"JS(
// n sequential round trips in batches; the title gets the median of the
// batches' mean times in milliseconds.
function roundTrips(n, label) {
  var batch = )JS" +
         std::to_string(kRoundTripBatch) + R"JS(;
  var times = [], done = 0, start = performance.now();
  function step() {
    if (done > 0 && done % batch == 0) {
      times.push((performance.now() - start) / batch);
      start = performance.now();
    }
    if (done == n) {
      times.sort(function(a, b) { return a - b; });
      document.title = label + ':' + times[Math.floor(times.length / 2)];
      return;
    }
    ++done;
    call(step);
  }
  step();
}
function countRows(total) {
  var seen = 0;
  listen(function() { if (++seen == total) document.title = 'rows'; });
  document.title = 'listening';
}
)JS" + "</script></head><body>bridge benchmark</body></html>";
}

}  // namespace bench_bridge

#endif  // BENCH_BRIDGE_BENCH_PAGE_H_
