#ifndef RACE_BASE_THREAD_FIT_H_
#define RACE_BASE_THREAD_FIT_H_

#include <cstddef>
#include <optional>
#include <string_view>

// How many threads a run is worth. A thread costs its start, its own heap's
// first pages and its waits for the next job; it pays only when it has
// enough of the work to do, and only on a processor that nothing else
// wants.

// The work that pays for one more thread, in samples of a lane's path (a
// default lane at a step of 1 in has 360, about 50 us of work with its
// records): some 1.5 ms of work, several times what a thread costs.
inline constexpr double kSamplesWorthAThread = 10000;

// The threads for `pieces` independent pieces of `work` (in path samples):
// at most `most`, one for each kSamplesWorthAThread of the work, no more
// than the pieces, and no more than the processors nothing else is running
// on (`idleCores`, the caller's included), but always the caller's own.
std::size_t FitJobs(std::size_t most, std::size_t pieces, double work, std::size_t idleCores);

// The machine's processors that no other thread is running on now, this
// one's included: its processors less the threads that are ready to run
// besides this one. The processors alone when the system does not say.
std::size_t IdleCores();

// The same from the text of the system's load line ("0.50 0.40 0.30 3/250
// 1234", whose fourth field counts the threads ready to run, this one
// among them) on a machine of `cores`; none when the text is not such a
// line.
std::optional<std::size_t> IdleCoresFromLoad(std::string_view loadLine, std::size_t cores);

#endif  // RACE_BASE_THREAD_FIT_H_
