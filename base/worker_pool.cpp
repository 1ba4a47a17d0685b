#include "base/worker_pool.h"

#include <algorithm>

WorkerPool::WorkerPool(std::size_t jobs) {
  const std::size_t helpers = std::clamp<std::size_t>(jobs, 1, kMaxJobs) - 1;
  threads_.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) threads_.emplace_back([this] { Serve(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& work) {
  Start(count, work);
  Wait();
}

void WorkerPool::Start(std::size_t count, const std::function<void(std::size_t)>& work) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = &work;
    count_ = count;
    next_ = 0;
    failure_ = nullptr;
    busy_ = threads_.size() + 1;
    ++generation_;
  }
  if (!threads_.empty()) wake_.notify_all();
}

void WorkerPool::Wait() {
  // Alone, the caller does every piece here, in order.
  Work();
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [this] { return busy_ == 0; });
  work_ = nullptr;
  count_ = 0;
  if (failure_) std::rethrow_exception(failure_);
}

void WorkerPool::Serve() {
  std::size_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    Work();
  }
}

void WorkerPool::Work() {
  for (;;) {
    std::size_t piece = 0;
    const std::function<void(std::size_t)>* work = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (next_ >= count_ || failure_) {
        if (--busy_ == 0) finished_.notify_one();
        return;
      }
      piece = next_++;
      work = work_;
    }
    try {
      (*work)(piece);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
  }
}
