#ifndef RACE_APP_CAR_LOADER_H_
#define RACE_APP_CAR_LOADER_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "lane/lane_run.h"
#include "racefile/element_reader.h"
#include "sim/lane_list.h"
#include "track/track.h"

class WorkerPool;

// The threads to load cars on, asked for once a race has enough cars to
// share; none loads them on the calling thread.
using LoadThreads = std::function<WorkerPool*()>;

// Loads a race file's cars on several threads while the reader goes on
// through the file. The reader cuts each car's bytes out of the file as it
// comes (finding where it ends is all that stays on the reading thread);
// the cars are read from their pieces in batches on the threads, a batch
// while the next is cut, and put into the lanes in file order with their
// warnings where a reader of the whole file would have found them.
//
// A car is taken as loaded only when its reading consumed exactly its
// piece, so that a loaded race is the one a single reader makes. A car
// that does not load so fails the load: the caller then loads the file
// again on one thread, which finds the failure and tells it as it always
// has.
class CarLoader {
 public:
  CarLoader(LaneList& lanes, const Track* track, LoadThreads threads);
  ~CarLoader();
  CarLoader(const CarLoader&) = delete;
  CarLoader& operator=(const CarLoader&) = delete;

  // Takes the car that opens (or closes) at the reader's next tag: kNone,
  // with the reader unchanged, when the next tag is anything else; kInPlace
  // when the car is to be read by the reader itself, after Finish.
  ElementReader::Cut Take(ElementReader& reader);
  // The cars taken and not yet in the lanes.
  std::size_t Pending() const;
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
  struct Batch {
    std::vector<PendingCar> cars;  // the first `count` are taken
    std::size_t count = 0;
  };

  void LoadCar(PendingCar& car) const;
  // Starts loading the batch being taken and goes on with the other; the
  // threads are asked for when the batch is `full`, on the first.
  void Hand(bool full);
  // Waits for the batch being loaded, if any, and puts its cars in.
  void Collect();
  void PutIn(Batch& batch);

  LaneList& lanes_;
  const Track* track_;
  LoadThreads threads_;
  WorkerPool* pool_ = nullptr;
  std::size_t batchSize_;
  Batch batches_[2];
  std::size_t filling_ = 0;  // the batch being taken; the other may be loading
  bool loading_ = false;
  std::function<void(std::size_t)> loadJob_;
  bool failed_ = false;
  std::vector<PlacedWarnings> warnings_;
};

#endif  // RACE_APP_CAR_LOADER_H_
