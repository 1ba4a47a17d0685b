#include "output/texts_in_order.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "base/worker_pool.h"
#include "output/output_buffer.h"

namespace {

std::string PieceText(std::size_t k) {
  // Some pieces long enough to go straight to the output past the buffer.
  return std::to_string(k) + std::string(k % 97 == 0 ? 20000 : k % 7, '.') + '\n';
}

}  // namespace

// The texts come out in piece order whatever thread made them, also when a
// window is smaller or larger than the last Write's.
TEST(TextsInOrder, WritesPiecesMadeOnThePoolInOrder) {
  WorkerPool pool(4);
  TextsInOrder texts;
  for (const std::size_t window : {1u, 16u, 3u}) {
    std::ostringstream out;
    std::string expected = "head\n";
    {
      OutputBuffer buffer(out);
      buffer.Text() += "head\n";
      texts.Write(buffer, pool, 3000, window,
                  [](std::size_t k, std::string& text) { text += PieceText(k); });
    }
    for (std::size_t k = 0; k < 3000; ++k) expected += PieceText(k);
    EXPECT_EQ(out.str(), expected) << window;
  }
}

// A failed piece stops the writing, reaches the caller once every thread
// is done, and leaves the pool and the texts fit for the next Write.
TEST(TextsInOrder, HandsAFailedPieceToTheCallerAndStaysUsable) {
  WorkerPool pool(4);
  TextsInOrder texts;
  std::ostringstream out;
  OutputBuffer buffer(out);
  EXPECT_THROW(texts.Write(buffer, pool, 1000, 8,
                           [](std::size_t k, std::string& text) {
                             if (k == 500) throw std::runtime_error("piece");
                             text += 'x';
                           }),
               std::runtime_error);
  std::ostringstream again;
  {
    OutputBuffer next(again);
    texts.Write(next, pool, 3, 8, [](std::size_t k, std::string& text) { text += PieceText(k); });
  }
  EXPECT_EQ(again.str(), PieceText(0) + PieceText(1) + PieceText(2));
}
