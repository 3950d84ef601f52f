// The pipe's reading handle and its reader thread, driven from this process:
// the test writes into the pipe and watches what the handler receives.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/FileHandle.h"
#include "foundation/Pipe.h"

namespace foundation {
namespace {

using std::chrono::milliseconds;
// An upper bound for a failing run; the waits return as soon as their condition holds.
constexpr auto kTimeout = std::chrono::seconds(10);

// What a readability handler saw, shared with the handler itself.
struct Reception {
  // Guards the fields below, which the reader thread writes while the test reads them.
  std::mutex mu;
  std::condition_variable changed;
  std::vector<std::string> chunks;
  int ends = 0;
  int calls = 0;

  // The handler captures this object by pointer, so the Reception must outlive the handler's last
  // call. The data is read before the lock is taken, so a slow read does not block the test's own
  // checks. An empty result counts as the end of the pipe.
  FileHandle::ReadabilityHandler Handler() {
    return [this](FileHandle& handle) {
      std::string data = handle.availableData();
      std::lock_guard<std::mutex> lock(mu);
      ++calls;
      if (data.empty())
        ++ends;
      else
        chunks.push_back(std::move(data));
      changed.notify_all();
    };
  }
  std::string Joined() {
    std::lock_guard<std::mutex> lock(mu);
    std::string joined;
    for (const std::string& chunk : chunks)
      joined += chunk;
    return joined;
  }
  // Counts bytes and not chunks, since one write may arrive in several reads.
  bool WaitFor(size_t bytes) {
    std::unique_lock<std::mutex> lock(mu);
    return changed.wait_for(lock, kTimeout, [&] {
      size_t total = 0;
      for (const std::string& chunk : chunks)
        total += chunk.size();
      return total >= bytes;
    });
  }
  bool WaitForEnd() {
    std::unique_lock<std::mutex> lock(mu);
    return changed.wait_for(lock, kTimeout, [&] { return ends > 0; });
  }
  int Calls() {
    std::lock_guard<std::mutex> lock(mu);
    return calls;
  }
};

// write() may accept less than asked, so the rest is sent again from where it stopped. A failed
// assertion leaves this function but does not stop the calling test.
void WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t wrote = write(fd, data.data() + done, data.size() - done);
    ASSERT_GT(wrote, 0);
    done += static_cast<size_t>(wrote);
  }
}

// Waits until the reader thread has let go of its handle.
bool Released(const std::weak_ptr<FileHandle>& handle) {
  // An expiring weak_ptr notifies nobody, so it has to be polled.
  auto deadline = std::chrono::steady_clock::now() + kTimeout;
  while (!handle.expired()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return true;
}

TEST(FileHandleTest, DeliversEveryByteInOrderAndTheEndOnce) {
  std::shared_ptr<Pipe> pipe = Pipe::pipe();
  ASSERT_TRUE(pipe);
  for (const auto& end :
       {pipe->fileHandleForReading(), pipe->fileHandleForWriting()}) {
    // Close-on-exec on both ends keeps a started program from holding the pipe open, which would
    // delay the end for the reader.
    EXPECT_TRUE(fcntl(end->fileDescriptor(), F_GETFD) & FD_CLOEXEC);
  }
  Reception reception;
  pipe->fileHandleForReading()->setReadabilityHandler(reception.Handler());

  // More than a pipe holds and more than one read returns, with every byte
  // value, written in pieces of odd sizes.
  std::string data;
  // 7919 is odd, so each run of 256 bytes holds every value once: 0, 239, 222 and so on. Lost or
  // swapped pieces thus show up in the comparison.
  for (size_t i = 0; data.size() < 3 * FileHandle::kMaxAvailableData; ++i)
    data.push_back(static_cast<char>((i * 7919) % 256));
  // A full pipe blocks its writer until someone reads, so the writing has a thread of its own.
  std::thread writer([&] {
    int fd = pipe->fileHandleForWriting()->fileDescriptor();
    for (size_t done = 0; done < data.size(); done += 100003)
      WriteAll(fd, data.substr(done, 100003));
    // Closing the writing end is what the reader sees as the end.
    pipe->fileHandleForWriting()->closeFile();
  });
  ASSERT_TRUE(reception.WaitForEnd());
  writer.join();

  EXPECT_EQ(reception.Joined(), data);
  for (const std::string& chunk : reception.chunks)
    EXPECT_LE(chunk.size(), FileHandle::kMaxAvailableData);
  int calls = reception.Calls();
  // Leaves time for a wrong extra call to show itself.
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(reception.Calls(), calls) << "called after the end";
  EXPECT_EQ(reception.ends, 1);
}

TEST(FileHandleTest, RemovingTheHandlerWaitsForTheRunningCall) {
  std::shared_ptr<Pipe> pipe = Pipe::pipe();
  ASSERT_TRUE(pipe);
  std::mutex mu;
  std::condition_variable entered_changed;
  bool entered = false;
  std::atomic<bool> finished{false};
  std::atomic<int> calls{0};
  pipe->fileHandleForReading()->setReadabilityHandler([&](FileHandle& handle) {
    handle.availableData();
    // The first call alone lingers, so the test can remove the handler while it runs; a later call
    // would just raise the count.
    if (calls++ == 0) {
      {
        std::lock_guard<std::mutex> lock(mu);
        entered = true;
      }
      entered_changed.notify_all();
      std::this_thread::sleep_for(milliseconds(200));
      finished = true;
    }
  });
  int fd = pipe->fileHandleForWriting()->fileDescriptor();
  WriteAll(fd, "first");
  {
    std::unique_lock<std::mutex> lock(mu);
    // Without this wait the handler could be removed before it was ever entered, and the test
    // would prove nothing.
    ASSERT_TRUE(
        entered_changed.wait_for(lock, kTimeout, [&] { return entered; }));
  }
  // Has to block here for what is left of the 200 ms, until the running call returns.
  pipe->fileHandleForReading()->setReadabilityHandler(nullptr);
  EXPECT_TRUE(finished) << "returned while the handler still ran";

  WriteAll(fd, "second");
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(calls, 1);
  // The data waits in the pipe for whoever reads next.
  EXPECT_EQ(pipe->fileHandleForReading()->availableData(), "second");
  // The writing end is still open, so a drained pipe must give an empty string and not wait for
  // more.
  EXPECT_EQ(pipe->fileHandleForReading()->availableData(), "");
}

TEST(FileHandleTest, HandlerMayRemoveItselfAndBeSetAgain) {
  std::shared_ptr<Pipe> pipe = Pipe::pipe();
  ASSERT_TRUE(pipe);
  // Held weakly, so that the test itself does not keep the handle alive.
  std::weak_ptr<FileHandle> reading = pipe->fileHandleForReading();
  Reception first;
  FileHandle::ReadabilityHandler record = first.Handler();
  pipe->fileHandleForReading()->setReadabilityHandler(
      [record](FileHandle& handle) {
        // The captured record is used after this removal, so the handle must keep the running
        // handler alive until it returns.
        handle.setReadabilityHandler(nullptr);  // Must not wait for itself.
        record(handle);
      });
  int fd = pipe->fileHandleForWriting()->fileDescriptor();
  WriteAll(fd, "one");
  ASSERT_TRUE(first.WaitFor(3));

  Reception second;
  pipe->fileHandleForReading()->setReadabilityHandler(second.Handler());
  WriteAll(fd, "two");
  ASSERT_TRUE(second.WaitFor(3));
  // Neither handler may see the other's bytes: the first was gone before "two" was written.
  EXPECT_EQ(first.Joined(), "one");
  EXPECT_EQ(second.Joined(), "two");

  // With the handler gone the reader thread ends and drops its reference.
  pipe->fileHandleForReading()->setReadabilityHandler(nullptr);
  // Drops the pipe's reference to the handle, leaving the reader thread's as the one that could
  // still delay its release.
  pipe.reset();
  EXPECT_TRUE(Released(reading));
}

TEST(FileHandleTest, ReaderKeepsItsHandleUntilTheEnd) {
  std::shared_ptr<Pipe> pipe = Pipe::pipe();
  ASSERT_TRUE(pipe);
  auto reception = std::make_shared<Reception>();
  std::weak_ptr<FileHandle> reading = pipe->fileHandleForReading();
  pipe->fileHandleForReading()->setReadabilityHandler(reception->Handler());
  // Kept separately, since losing the writing end with the pipe would end the stream before the
  // data is sent.
  std::shared_ptr<FileHandle> writing = pipe->fileHandleForWriting();
  pipe.reset();  // The reader alone holds the reading end now.

  EXPECT_FALSE(reading.expired());
  WriteAll(writing->fileDescriptor(), "still read");
  writing->closeFile();
  ASSERT_TRUE(reception->WaitForEnd());
  EXPECT_EQ(reception->Joined(), "still read");
  // Here no one removes the handler: reaching the end must be enough for the reader to let go.
  EXPECT_TRUE(Released(reading));
}

}  // namespace
}  // namespace foundation
