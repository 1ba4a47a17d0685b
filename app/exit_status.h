#ifndef RACE_APP_EXIT_STATUS_H_
#define RACE_APP_EXIT_STATUS_H_

// Exit statuses of the program.
inline constexpr int kExitOk = 0;          // a report, an accident report, a clean --check,
                                           // --help, --version, --example, or quitting
inline constexpr int kExitIoFailure = 1;   // a file could not be read or written, out of memory
inline constexpr int kExitLoadFailed = 2;  // a usage error, a file that does not load, a limit
inline constexpr int kExitFindings = 3;    // --check found warnings or a car or track that
                                           // cannot race

#endif  // RACE_APP_EXIT_STATUS_H_
