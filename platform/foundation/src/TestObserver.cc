/*
 * Holds the process-wide observer pointer without owning it; the release store pairs with the
 * acquire load, so readers see a fully built observer.
 */
#include "src/TestObserver.h"

#include <atomic>

namespace foundation {
namespace internal {

namespace {
std::atomic<TestObserver*> g_observer{nullptr};
}  // namespace

TestObserver* testObserver() {
  return g_observer.load(std::memory_order_acquire);
}

void setTestObserver(TestObserver* observer) {
  g_observer.store(observer, std::memory_order_release);
}

}  // namespace internal
}  // namespace foundation
