#ifndef RACE_BASE_WORKER_POOL_H_
#define RACE_BASE_WORKER_POOL_H_

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"

// Most threads a run may use; more would only add switching.
inline constexpr std::size_t kMaxJobs = 1024;

// Lets another thread have the processor for a moment: for a thread of a
// job that waits for another's piece of a few microseconds (a car being
// read, a section being made) rather than for the job's end.
inline void GiveWay() { std::this_thread::yield(); }

// Starts a thread that runs `serve`; throws, as std::thread does, when the
// system gives no thread (std::system_error) or no memory for one.
using ThreadStarter = std::function<std::thread(std::function<void()> serve)>;

// Threads that do the independent pieces of a job together: the lanes of a
// race, the cars' sections of a report, the variants of a study. The
// calling thread works too, so a pool of one job runs everything on it,
// in order, with no other thread.
//
// Threads: the pool is driven by one thread, its owner (the one that made
// it): only the owner calls Run, Start and Wait, never from within a piece
// (a piece that ran a job on its own pool would wait for itself). The
// pieces of a job run on any of the threads at once, the owner's included,
// and share only what they guard themselves. Jobs() may be asked anywhere.
class WorkerPool {
 public:
  // `jobs` from 1 to kMaxJobs threads, the caller's included. When the
  // system will not start that many (a small address space, a limit on
  // processes), the pool works with those it started: the caller's thread
  // alone is a pool too, and every job gives the same results on any number
  // of threads.
  explicit WorkerPool(std::size_t jobs);
  // The same with the threads started by `start`.
  WorkerPool(std::size_t jobs, const ThreadStarter& start);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The threads that work, the caller's included: fewer than asked when
  // the system would not start them all.
  std::size_t Jobs() const { return threads_.size() + 1; }

  // Calls work(i) once for every i below `count`, on any of the threads, and
  // returns when every call has returned. When a call throws, the pieces
  // not yet begun are skipped and the first exception is thrown here.
  void Run(std::size_t count, const std::function<void(std::size_t)>& work) EXCLUDES(mutex_);

  // The same in two halves, so that the caller can do something else while
  // the other threads work: Start hands the pieces out and returns at once;
  // Wait takes pieces too until none is left, and returns (or throws) as
  // Run does. `work` must outlive the Wait; a Start must be followed by a
  // Wait before the next Start or Run.
  void Start(std::size_t count, const std::function<void(std::size_t)>& work) EXCLUDES(mutex_);
  void Wait() EXCLUDES(mutex_);

 private:
  // A thread of the pool: every job until the pool ends.
  void Serve() EXCLUDES(mutex_);
  // Takes pieces until none is left or a piece has thrown.
  void Work() EXCLUDES(mutex_);
  // Waits a little, awake, until `done` holds: a job that follows soon
  // after the last one (the standings of probe after probe) then starts
  // without the threads having gone to sleep. True when it came to hold.
  template <typename Done>
  static bool SpinUntil(Done done);

  Mutex mutex_;
  Condition wake_;      // a new job, or the end
  Condition finished_;  // the last worker has left the job
  // The job; set under the mutex before its generation is, and kept until
  // its Wait ends: a worker reads them, without the mutex, only after it
  // has seen the new generation (an acquire), and the owner changes them
  // only once every worker has left the job.
  const std::function<void(std::size_t)>* work_ = nullptr;
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_ = 0;  // the next piece to take
  std::atomic<std::size_t> busy_ = 0;  // threads still in the job
  // Of the job, so that a worker takes each once; changed under the mutex.
  std::atomic<std::size_t> generation_ = 0;
  std::atomic<bool> failed_ = false;  // a piece has thrown
  std::exception_ptr failure_ GUARDED_BY(mutex_);
  std::atomic<bool> stopping_ = false;
  std::vector<std::thread> threads_;
};

// Starts a thread with std::thread.
std::thread StartThread(std::function<void()> serve);

// A number of pieces of `size` from `count` items, the last one shorter.
inline std::size_t PiecesOf(std::size_t count, std::size_t size) {
  return (count + size - 1) / size;
}

// True when `pieces` are worth handing to the pool's threads: there is a
// pool with threads besides the caller's, and more than one piece.
inline bool SideBySide(const WorkerPool* pool, std::size_t pieces) {
  return pool != nullptr && pool->Jobs() > 1 && pieces > 1;
}

// Calls work(k) for every piece k below `pieces`, on the pool's threads when
// that is worth it, else in order on this one.
void ForEachPiece(WorkerPool* pool, std::size_t pieces,
                  const std::function<void(std::size_t)>& work);

#endif  // RACE_BASE_WORKER_POOL_H_
