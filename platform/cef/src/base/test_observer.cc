/*
 * Holds the process-wide observer pointer; the release store and acquire load let readers see a
 * fully built observer.
 */
#include "src/base/test_observer.h"

#include <atomic>

namespace cef_internal {

namespace {
std::atomic<TestObserver*> g_observer{nullptr};
}  // namespace

TestObserver* GetTestObserver() {
  return g_observer.load(std::memory_order_acquire);
}

void SetTestObserver(TestObserver* observer) {
  g_observer.store(observer, std::memory_order_release);
}

}  // namespace cef_internal
