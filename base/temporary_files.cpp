#include "base/temporary_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace {

// The signals that ask the program to stop.
constexpr std::array<int, 3> kStopSignals{SIGINT, SIGTERM, SIGHUP};
// The status a process killed by a signal reports to a shell, for the
// unlikely case that the signal's default action does not end it.
constexpr int kSignalStatusBase = 128;

bool IgnoredAtStart(int signal) {
  struct sigaction action {};
  return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

TemporaryFiles::TemporaryFiles() {
  sigemptyset(&watched_);
  bool any = false;
  for (const int signal : kStopSignals) {
    if (IgnoredAtStart(signal)) continue;
    sigaddset(&watched_, signal);
    any = true;
  }
  if (!any) return;
  pthread_sigmask(SIG_BLOCK, &watched_, &previousMask_);
  try {
    watcher_ = std::thread([this] { Watch(); });
  } catch (const std::system_error&) {
    // Without the watcher the signals act as they would without this list.
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  }
}

TemporaryFiles::~TemporaryFiles() {
  if (watcher_.joinable()) {
    // The watcher tells this wake-up from a signal sent from outside by its
    // sender's process: a signal from outside still stops the program.
    stopping_ = true;
    for (const int signal : kStopSignals) {
      if (sigismember(&watched_, signal) == 1) {
        pthread_kill(watcher_.native_handle(), signal);
        break;
      }
    }
    watcher_.join();
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  }
}

void TemporaryFiles::Watch() {
  for (;;) {
    siginfo_t info{};
    const int signal = sigwaitinfo(&watched_, &info);
    if (signal < 0) continue;  // interrupted
    // Only the destructor sends one from this process.
    if (stopping_ && info.si_pid == getpid()) return;
    {
      const MutexLock lock(handlerMutex_);
      if (onStop_) {
        std::function<void()> onStop = std::move(onStop_);
        onStop_ = nullptr;
        onStop();
        continue;
      }
    }
    RemoveAllAndStop(signal);
  }
}

void TemporaryFiles::SetStopHandler(std::function<void()> onStop) {
  const MutexLock lock(handlerMutex_);
  onStop_ = std::move(onStop);
}

void TemporaryFiles::RemoveAllAndStop(int signal) {
  // The lock is never given back: no output is made or renamed from here on.
  mutex_.Lock();
  for (const std::string& path : paths_) unlink(path.c_str());
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(kSignalStatusBase + signal);
}

int TemporaryFiles::Create(std::string& pathTemplate) {
  const MutexLock lock(mutex_);
  const int fd = mkostemp(pathTemplate.data(), O_CLOEXEC);
  if (fd >= 0) {
    try {
      paths_.push_back(pathTemplate);
    } catch (...) {
      close(fd);
      unlink(pathTemplate.c_str());
      throw;
    }
  }
  return fd;
}

bool TemporaryFiles::Rename(const std::string& path, const std::string& target) {
  const MutexLock lock(mutex_);
  if (rename(path.c_str(), target.c_str()) != 0) return false;
  Forget(path);
  return true;
}

void TemporaryFiles::Remove(const std::string& path) {
  const MutexLock lock(mutex_);
  unlink(path.c_str());
  Forget(path);
}

void TemporaryFiles::Forget(const std::string& path) {
  const auto kept = std::find(paths_.begin(), paths_.end(), path);
  if (kept != paths_.end()) paths_.erase(kept);
}

int CreateTemporary(TemporaryFiles* kept, std::string& pathTemplate) {
  return kept ? kept->Create(pathTemplate) : mkostemp(pathTemplate.data(), O_CLOEXEC);
}

bool RenameTemporary(TemporaryFiles* kept, const std::string& path, const std::string& target) {
  return kept ? kept->Rename(path, target) : rename(path.c_str(), target.c_str()) == 0;
}

void RemoveTemporary(TemporaryFiles* kept, const std::string& path) {
  if (kept) {
    kept->Remove(path);
  } else {
    unlink(path.c_str());
  }
}
