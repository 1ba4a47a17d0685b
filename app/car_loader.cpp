#include "app/car_loader.h"

#include <algorithm>
#include <utility>

#include "base/worker_pool.h"
#include "racefile/grammar.h"

namespace {

// Cars a thread loads in one batch: enough to outweigh handing the batch
// out, few enough that the pieces waiting to be read stay small.
constexpr std::size_t kCarsPerThread = 32;
// Cars taken before threads are asked for: a race of fewer loads them on
// the reading thread.
constexpr std::size_t kFirstBatch = 64;
// Most bytes of a car's piece; a longer car (a file of endless wheels) is
// read in place, which holds only the tag it reads.
constexpr std::size_t kMaxPieceBytes = 64 * 1024;

}  // namespace

CarLoader::CarLoader(LaneList& lanes, const Track* track, LoadThreads threads)
    : lanes_(lanes), track_(track), threads_(std::move(threads)), batchSize_(kFirstBatch) {}

CarLoader::~CarLoader() {
  // A batch handed out must be waited for before its cars go.
  if (loading_) {
    try {
      pool_->Wait();
    } catch (...) {
      // The load has already failed, and its failure is being told.
    }
  }
}

ElementReader::Cut CarLoader::Take(ElementReader& reader) {
  Batch& batch = batches_[filling_];
  if (batch.count == batch.cars.size()) batch.cars.emplace_back();
  PendingCar& car = batch.cars[batch.count];
  const ElementReader::Cut cut =
      reader.CutElement(RuleOf(Element::kCar).name, car.piece, kMaxPieceBytes);
  if (cut != ElementReader::Cut::kCut) return cut;
  // Cutting a car checks none of its tags, so the reader's own warnings
  // stand as they were before the car.
  car.warningsBefore = reader.Warnings().size();
  ++batch.count;
  if (batch.count == batchSize_) Hand(true);
  return cut;
}

std::size_t CarLoader::Pending() const { return batches_[0].count + batches_[1].count; }

void CarLoader::LoadCar(PendingCar& car) const {
  ElementReader reader(car.piece);
  car.run = std::make_unique<LaneRun>(track_);
  car.loaded = car.run->LoadCar(reader) && reader.ReadWholeInput();
  car.warnings = reader.TakeWarnings();
}

void CarLoader::Hand(bool full) {
  if (pool_ == nullptr && full && threads_) {
    pool_ = threads_();
    if (pool_ != nullptr) batchSize_ = std::max(kFirstBatch, kCarsPerThread * pool_->Jobs());
  }
  Batch& batch = batches_[filling_];
  if (pool_ == nullptr || pool_->Jobs() == 1) {
    Collect();
    for (std::size_t k = 0; k < batch.count; ++k) LoadCar(batch.cars[k]);
    PutIn(batch);
    return;
  }
  const bool loadedBefore = loading_;
  if (loading_) {
    loading_ = false;
    pool_->Wait();
  }
  loadJob_ = [this, &batch](std::size_t k) { LoadCar(batch.cars[k]); };
  pool_->Start(batch.count, loadJob_);
  loading_ = true;
  filling_ = 1 - filling_;
  // The batch loaded before goes into the lanes while this one loads.
  if (loadedBefore) PutIn(batches_[filling_]);
}

void CarLoader::Collect() {
  if (!loading_) return;
  loading_ = false;
  pool_->Wait();
  PutIn(batches_[1 - filling_]);
}

void CarLoader::PutIn(Batch& batch) {
  for (std::size_t k = 0; k < batch.count; ++k) {
    PendingCar& car = batch.cars[k];
    failed_ = failed_ || !car.loaded;
    if (failed_) continue;
    lanes_.Add(std::move(car.run));
    if (!car.warnings.empty()) warnings_.push_back({car.warningsBefore, std::move(car.warnings)});
  }
  batch.count = 0;
}

bool CarLoader::Finish() {
  Collect();
  if (batches_[filling_].count > 0) Hand(false);
  Collect();
  return !failed_;
}
