#include "app/car_loader.h"

#include <algorithm>
#include <utility>

#include "base/mutex.h"
#include "base/worker_pool.h"
#include "racefile/grammar.h"

namespace {

// Cars cut and not yet in the lanes, for each thread: enough that a thread
// rarely finds none to read, few enough that the pieces waiting stay small.
constexpr std::size_t kCarsPerThread = 32;
// Cars cut before threads are asked for: a race of fewer loads them on the
// reading thread.
constexpr std::size_t kFirstCars = 64;
// Most bytes of a car's piece; a longer car (a file of endless wheels) is
// read in place, which holds only the tag it reads.
constexpr std::size_t kMaxPieceBytes = 64 * 1024;

}  // namespace

CarLoader::CarLoader(LaneList& lanes, const Track* track, double step, LoadThreads threads)
    : lanes_(lanes), track_(track), step_(step), threads_(std::move(threads)), window_(kFirstCars) {
  help_ = [this](std::size_t) { Help(); };
}

CarLoader::~CarLoader() {
  // The threads must be done with the cars before they go.
  try {
    StopThreads();
  } catch (...) {
    // The load has already failed, and its failure is being told.
  }
}

ElementReader::Cut CarLoader::Take(ElementReader& reader) {
  const std::size_t car = window_.Opened();
  // The car's place in the window is free once the car a window before it
  // is in the lanes.
  while (!window_.HasRoomFor(car)) {
    if (!threadsAsked_) AskForThreads();
    PutIn(false);
    if (window_.HasRoomFor(car)) break;
    if (!ReadNext()) GiveWay();
  }
  PendingCar& slot = window_.ItemOf(car);
  const ElementReader::Cut cut =
      reader.CutElement(RuleOf(Element::kCar).name, slot.piece, kMaxPieceBytes);
  if (cut != ElementReader::Cut::kCut) return cut;
  // Cutting a car checks none of its tags, so the reader's own warnings
  // stand as they were before the car.
  slot.warningsBefore = reader.Warnings().size();
  cutEnd_ = slot.piece.start + slot.piece.bytes.size();
  window_.Open(car + 1);
  // The threads go on after a car read in place stopped them.
  if (threadsAsked_ && !running_) StartThreads();
  PutIn(false);
  return cut;
}

void CarLoader::AskForThreads() {
  threadsAsked_ = true;
  if (threads_) {
    const double samples =
        track_ != nullptr && step_ > 0 ? PathSamples(track_->TrackLength(), step_) : 0;
    pool_ = threads_(LoadSoFar{window_.Opened(), cutEnd_, samples});
  }
  if (pool_ == nullptr || pool_->Jobs() == 1) return;
  // The window grows to the threads' from the reading thread's own; no car
  // has been read yet.
  window_.Resize(kCarsPerThread * pool_->Jobs());
  StartThreads();
}

void CarLoader::StartThreads() {
  if (pool_ == nullptr || pool_->Jobs() == 1) return;
  stopping_ = false;
  pool_->Start(pool_->Jobs() - 1, help_);
  running_ = true;
}

void CarLoader::LoadCar(PendingCar& car) const {
  ElementReader reader(car.piece);
  car.run = std::make_unique<LaneRun>(track_, step_);
  car.loaded = car.run->LoadCar(reader) && reader.ReadWholeInput();
  car.warnings = reader.TakeWarnings();
}

bool CarLoader::ReadNext() {
  return window_.WorkNext([this](std::size_t, PendingCar& car) {
    try {
      LoadCar(car);
    } catch (...) {
      MutexLock lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      car.loaded = false;
    }
  });
}

void CarLoader::Help() {
  while (!stopping_.load(std::memory_order_acquire)) {
    if (!ReadNext()) GiveWay();
  }
}

void CarLoader::PutIn(bool all) {
  const std::size_t cut = window_.Opened();
  for (std::size_t car = window_.Taken(); car < cut; car = window_.Taken()) {
    if (!window_.Ready(car)) {
      if (!all) return;
      if (!ReadNext()) GiveWay();
      continue;
    }
    PendingCar& slot = window_.ItemOf(car);
    failed_ = failed_ || !slot.loaded;
    if (!failed_) {
      lanes_.Add(std::move(slot.run));
      if (!slot.warnings.empty()) {
        warnings_.push_back({slot.warningsBefore, std::move(slot.warnings)});
      }
    }
    slot.run.reset();
    window_.Take();
  }
}

void CarLoader::StopThreads() {
  if (running_) {
    running_ = false;
    stopping_.store(true, std::memory_order_release);
    pool_->Wait();
  }
  MutexLock lock(mutex_);
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

bool CarLoader::Finish() {
  PutIn(true);
  StopThreads();
  return !failed_;
}
