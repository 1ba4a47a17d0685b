#ifndef RACE_APP_CAR_LOADER_H_
#define RACE_APP_CAR_LOADER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "base/mutex.h"
#include "base/ordered_window.h"
#include "base/thread_annotations.h"
#include "lane/lane_run.h"
#include "racefile/element_reader.h"
#include "sim/lane_list.h"
#include "track/track.h"

class WorkerPool;

// What the loader has read when it asks for threads: how many threads the
// whole file is worth is guessed from it.
struct LoadSoFar {
  std::size_t cars = 0;      // cut so far
  std::uint64_t bytes = 0;   // of the file, up to the end of the last of them
  double samplesPerCar = 0;  // of each car's path, at the race's step
};

// The threads to load cars on, asked for once a race has enough cars to
// share; none loads them on the calling thread.
using LoadThreads = std::function<WorkerPool*(const LoadSoFar&)>;

// Loads a race file's cars on several threads while the reader goes on
// through the file. The reader cuts each car's bytes out of the file as it
// comes (finding where it ends is all that stays on the reading thread);
// the threads read the cars from their pieces as soon as they are cut, and
// the reading thread puts them into the lanes in file order with their
// warnings where a reader of the whole file would have found them. The
// cars cut and not yet in the lanes stay within a window of a few dozen a
// thread, and no thread waits for a batch of others to end.
//
// A car is taken as loaded only when its reading consumed exactly its
// piece, so that a loaded race is the one a single reader makes. A car
// that does not load so fails the load: the caller then loads the file
// again on one thread, which finds the failure and tells it as it always
// has.
//
// Threads: every public member is called on the reading thread alone (the
// one that made the loader). The pool's threads only read cars from the
// window: a slot belongs to the thread that claimed its car until its
// `read` is stored, and to the reading thread after; a thread's failure
// goes to `failure_` under the mutex.
class CarLoader {
 public:
  // Each car is made with the race's `step` (in of CM travel between
  // trajectory samples).
  CarLoader(LaneList& lanes, const Track* track, double step, LoadThreads threads);
  ~CarLoader();
  CarLoader(const CarLoader&) = delete;
  CarLoader& operator=(const CarLoader&) = delete;

  // Takes the car that opens (or closes) at the reader's next tag: kNone,
  // with the reader unchanged, when the next tag is anything else; kInPlace
  // when the car is to be read by the reader itself, after Finish.
  ElementReader::Cut Take(ElementReader& reader);
  // The cars taken and not yet in the lanes.
  std::size_t Pending() const { return window_.Opened() - window_.Taken(); }
  // True once a car is known not to have loaded as a single reader would
  // load it: reading on is of no use.
  bool Failed() const { return failed_; }
  // Loads every car taken and puts it into the lanes; false when one did
  // not load (and the load as a whole is to be made again on one thread).
  bool Finish();
  // The warnings of the cars, placed among the reader's own.
  std::vector<PlacedWarnings> TakeWarnings() { return std::move(warnings_); }

 private:
  struct PendingCar {
    ElementPiece piece;
    std::size_t warningsBefore = 0;  // the reader's own before the car's
    std::unique_ptr<LaneRun> run;
    std::vector<FileWarning> warnings;
    bool loaded = false;
  };

  void LoadCar(PendingCar& car) const;
  // Reads the next car cut and not yet taken by a thread; false when there
  // is none.
  bool ReadNext();
  // Puts the cars read, in order, into the lanes; with `all`, every car
  // cut, reading those no thread has taken.
  void PutIn(bool all);
  // Asks for the threads, once there are enough cars to share, and starts
  // them reading.
  void AskForThreads();
  void StartThreads();
  // A pool's thread: reads cars until the loader stops it.
  void Help();
  // Stops the threads and waits for them; rethrows a failure of a car's
  // reading.
  void StopThreads();

  LaneList& lanes_;
  const Track* track_;
  double step_;
  LoadThreads threads_;
  WorkerPool* pool_ = nullptr;
  bool threadsAsked_ = false;
  std::uint64_t cutEnd_ = 0;  // the file's bytes up to the end of the last car cut
  // The cars cut (opened) by the reading thread, read by any thread, and
  // put into the lanes (taken) in order by the reading thread.
  OrderedWindow<PendingCar> window_;
  std::atomic<bool> stopping_ = false;  // the threads are to stop
  bool running_ = false;                // the threads are reading
  std::function<void(std::size_t)> help_;
  bool failed_ = false;
  Mutex mutex_;
  std::exception_ptr failure_ GUARDED_BY(mutex_);  // of a thread
  std::vector<PlacedWarnings> warnings_;
};

#endif  // RACE_APP_CAR_LOADER_H_
