#include "base/temporary_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>

namespace {

bool Blocked(int signal) {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

// The watcher holds the signals while the list lives, and a list that ends
// stops its watcher (it must not wait for a signal for ever) and gives the
// signals back as they were.
TEST(TemporaryFiles, HoldTheSignalsWhileTheyLive) {
  ASSERT_FALSE(Blocked(SIGINT));
  const std::string folder = ::testing::TempDir();
  std::string made;
  {
    TemporaryFiles files;
    EXPECT_TRUE(Blocked(SIGINT));
    EXPECT_TRUE(Blocked(SIGTERM));
    std::string path = folder + "/temporary_files_test.XXXXXX";
    const int fd = files.Create(path);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(std::filesystem::exists(path));
    made = path + ".done";
    EXPECT_TRUE(files.Rename(path, made));
    EXPECT_FALSE(std::filesystem::exists(path));
    files.Remove(made);
    EXPECT_FALSE(std::filesystem::exists(made));
  }
  EXPECT_FALSE(Blocked(SIGINT));
  EXPECT_FALSE(Blocked(SIGTERM));
}

// A stop handler takes the signal in place of ending the program, once:
// the designer stops its server from it and the program returns from main.
TEST(TemporaryFiles, AStopHandlerTakesTheSignalInsteadOfEndingTheProgram) {
  TemporaryFiles files;
  std::promise<void> called;
  files.SetStopHandler([&called] { called.set_value(); });
  ASSERT_EQ(kill(getpid(), SIGINT), 0);
  // Waits for the watcher: had it ended the program, no test would go on.
  called.get_future().wait();
  files.SetStopHandler(nullptr);
  SUCCEED() << "the program lives on";
}

}  // namespace
