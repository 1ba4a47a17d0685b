#ifndef RACE_BASE_THREAD_ANNOTATIONS_H_
#define RACE_BASE_THREAD_ANNOTATIONS_H_

// The thread contracts of the code, in a form Clang checks with
// -Wthread-safety (the thread-safety preset): which mutex guards a member,
// which a function must hold, take, give back or not hold. Under other
// compilers they say the same to the reader and nothing to the compiler.
//
// A member marked GUARDED_BY(m) is read and written only while m is held;
// a function marked REQUIRES(m) is called with m held, EXCLUDES(m) without
// it; ACQUIRE and RELEASE mark what takes and gives back a lock.

#if defined(__clang__)
#define RACE_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define RACE_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) RACE_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY RACE_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) RACE_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) RACE_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) RACE_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) RACE_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) RACE_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) RACE_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) RACE_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) RACE_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) RACE_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS RACE_THREAD_ANNOTATION(no_thread_safety_analysis)

#endif  // RACE_BASE_THREAD_ANNOTATIONS_H_
