#include "base/worker_pool.h"

#include <algorithm>
#include <chrono>

namespace {

// How long a thread stays awake for the next job or the end of this one:
// much longer than handing out a job takes, much shorter than the work of
// a lane. A thread awake on a busy machine takes the processor of the one
// it waits for; a run takes no more threads than the machine has idle
// processors.
constexpr std::chrono::microseconds kSpinTime{50};

// Tells the processor that this is a wait loop, so that it gives the
// other thread of its core the time and saves power.
void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

std::thread StartThread(std::function<void()> serve) { return std::thread(std::move(serve)); }

WorkerPool::WorkerPool(std::size_t jobs) : WorkerPool(jobs, StartThread) {}

WorkerPool::WorkerPool(std::size_t jobs, const ThreadStarter& start) {
  const std::size_t helpers = std::clamp<std::size_t>(jobs, 1, kMaxJobs) - 1;
  threads_.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) {
    try {
      threads_.push_back(start([this] { Serve(); }));
    } catch (const std::exception&) {
      // The system has no more threads to give, or no memory for them: the
      // pool works with those it has.
      break;
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    MutexLock lock(mutex_);
    stopping_ = true;
    generation_.fetch_add(1, std::memory_order_release);
  }
  wake_.NotifyAll();
  for (std::thread& thread : threads_) thread.join();
}

template <typename Done>
bool WorkerPool::SpinUntil(Done done) {
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
      Relax();
    }
    if (std::chrono::steady_clock::now() >= until) return done();
  }
}

void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& work) {
  Start(count, work);
  Wait();
}

void WorkerPool::Start(std::size_t count, const std::function<void(std::size_t)>& work) {
  {
    MutexLock lock(mutex_);
    work_ = &work;
    count_ = count;
    next_ = 0;
    failed_ = false;
    failure_ = nullptr;
    busy_ = threads_.size() + 1;
    generation_.fetch_add(1, std::memory_order_release);
  }
  if (!threads_.empty()) wake_.NotifyAll();
}

void WorkerPool::Wait() {
  // Alone, the caller does every piece here, in order.
  Work();
  const auto finished = [this] { return busy_.load(std::memory_order_acquire) == 0; };
  SpinUntil(finished);
  MutexLock lock(mutex_);
  finished_.Wait(lock, finished);
  work_ = nullptr;
  count_ = 0;
  if (failure_) std::rethrow_exception(failure_);
}

void WorkerPool::Serve() {
  std::size_t seen = 0;
  const auto changed = [&] { return generation_.load(std::memory_order_acquire) != seen; };
  for (;;) {
    if (!SpinUntil(changed)) {
      MutexLock lock(mutex_);
      wake_.Wait(lock, changed);
    }
    if (stopping_) return;
    seen = generation_.load(std::memory_order_acquire);
    Work();
  }
}

void WorkerPool::Work() {
  // The job stays as it is until every thread has left it.
  const std::function<void(std::size_t)>* work = work_;
  const std::size_t count = count_;
  for (;;) {
    const std::size_t piece = next_.fetch_add(1, std::memory_order_relaxed);
    if (piece >= count || failed_.load(std::memory_order_relaxed)) break;
    try {
      (*work)(piece);
    } catch (...) {
      MutexLock lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      failed_ = true;
    }
  }
  if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    // The caller may be asleep on `finished_` or about to be: the lock
    // keeps the notice from coming between its look and its sleep.
    MutexLock lock(mutex_);
    finished_.NotifyOne();
  }
}

void ForEachPiece(WorkerPool* pool, std::size_t pieces,
                  const std::function<void(std::size_t)>& work) {
  if (!SideBySide(pool, pieces)) {
    for (std::size_t k = 0; k < pieces; ++k) work(k);
    return;
  }
  pool->Run(pieces, work);
}
