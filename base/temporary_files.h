#ifndef RACE_BASE_TEMPORARY_FILES_H_
#define RACE_BASE_TEMPORARY_FILES_H_

#include <signal.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"

// The temporary files that outputs are written to before they are renamed
// into place, removed when the program is told to stop (SIGINT, SIGTERM,
// SIGHUP) so that an interrupted run leaves nothing behind.
//
// Those signals are blocked, and a thread of this object's own takes them
// with sigwaitinfo. Being an ordinary thread rather than a signal handler,
// it may take the lock that guards the list: while it removes the files no
// temporary file is made or renamed, so none is missed and no complete
// output is lost. It then ends the program by the same signal with its
// default action, so the status is the one a shell expects (128 plus the
// signal's number). A signal that was ignored when the program started
// stays ignored.
//
// Make it first thing in main, before any other thread: a thread takes the
// signal mask of the thread that makes it, and every thread must leave the
// signals to the watcher. The destructor, on the same thread, stops the
// watcher and restores the signal mask. Create, Rename and Remove may be
// called from any thread at once.
class TemporaryFiles {
 public:
  TemporaryFiles();
  ~TemporaryFiles();
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;

  // Makes a temporary file from the template (mkostemp, its last six
  // characters "XXXXXX") and keeps its name; the open descriptor, or -1
  // with errno set.
  int Create(std::string& pathTemplate) EXCLUDES(mutex_);
  // Renames a kept file into place and forgets it; false with errno set.
  bool Rename(const std::string& path, const std::string& target) EXCLUDES(mutex_);
  // Removes a kept file and forgets it.
  void Remove(const std::string& path) EXCLUDES(mutex_);
  // While set, the next stop signal calls `onStop` on the watcher's thread
  // instead of ending the program, which then returns from main as a run
  // that ends by itself does; a later signal stops it as ever. Empty: none.
  // Once this returns with an empty one, no earlier one is being called.
  void SetStopHandler(std::function<void()> onStop) EXCLUDES(handlerMutex_);

 private:
  // The watcher's thread: waits for a signal.
  void Watch() EXCLUDES(mutex_);
  // On the watcher's thread: takes the mutex for good.
  [[noreturn]] void RemoveAllAndStop(int signal) EXCLUDES(mutex_);
  void Forget(const std::string& path) REQUIRES(mutex_);

  Mutex mutex_;
  std::vector<std::string> paths_ GUARDED_BY(mutex_);
  sigset_t watched_{};
  sigset_t previousMask_{};
  std::atomic<bool> stopping_{false};
  Mutex handlerMutex_;
  std::function<void()> onStop_ GUARDED_BY(handlerMutex_);
  std::thread watcher_;
};

// The same three operations on a kept list when there is one, and on the
// files alone when there is none (in tests and the fuzzers).
int CreateTemporary(TemporaryFiles* kept, std::string& pathTemplate);
bool RenameTemporary(TemporaryFiles* kept, const std::string& path, const std::string& target);
void RemoveTemporary(TemporaryFiles* kept, const std::string& path);

#endif  // RACE_BASE_TEMPORARY_FILES_H_
