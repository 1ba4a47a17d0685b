#ifndef RACE_BASE_MUTEX_H_
#define RACE_BASE_MUTEX_H_

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/thread_annotations.h"

// A mutex whose holders Clang's thread-safety analysis follows: the
// standard library's own carries no annotations, so every lock of the
// program is one of these, taken by a MutexLock.
class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds a Mutex from its making to its end.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() RELEASE() = default;
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  friend class Condition;
  std::unique_lock<std::mutex> lock_;
};

// A change that threads wait for under a Mutex: a waiting thread gives the
// mutex back while it sleeps and holds it again when it wakes, so to the
// analysis (and to the code around the wait) the mutex stays held.
class Condition {
 public:
  // Sleeps until `done` holds; `done` is called with the lock's mutex
  // held (mark a lambda that reads guarded members REQUIRES(thatMutex)).
  template <typename Done>
  void Wait(MutexLock& lock, Done done) {
    changed_.wait(lock.lock_, std::move(done));
  }
  // The same for no longer than `limit`; false when `done` still fails.
  template <typename Rep, typename Period, typename Done>
  bool WaitFor(MutexLock& lock, std::chrono::duration<Rep, Period> limit, Done done) {
    return changed_.wait_for(lock.lock_, limit, std::move(done));
  }
  void NotifyOne() { changed_.notify_one(); }
  void NotifyAll() { changed_.notify_all(); }

 private:
  std::condition_variable changed_;
};

#endif  // RACE_BASE_MUTEX_H_
