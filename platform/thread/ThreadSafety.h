#pragma once
// Clang's thread-safety attributes: which mutex guards a member, which a function needs,
// checked at compile time by -Wthread-safety (the clang build in scripts/test). Other
// compilers see nothing.
#if defined(__clang__)
#define QUILLARN_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define QUILLARN_THREAD_ATTRIBUTE(x)
#endif

#define QUILLARN_CAPABILITY(name) QUILLARN_THREAD_ATTRIBUTE(capability(name))
#define QUILLARN_SCOPED_CAPABILITY QUILLARN_THREAD_ATTRIBUTE(scoped_lockable)
#define QUILLARN_GUARDED_BY(mutex) QUILLARN_THREAD_ATTRIBUTE(guarded_by(mutex))
#define QUILLARN_PT_GUARDED_BY(mutex) QUILLARN_THREAD_ATTRIBUTE(pt_guarded_by(mutex))
#define QUILLARN_REQUIRES(...) QUILLARN_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define QUILLARN_EXCLUDES(...) QUILLARN_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define QUILLARN_ACQUIRE(...) QUILLARN_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define QUILLARN_RELEASE(...) QUILLARN_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define QUILLARN_ACQUIRED_AFTER(...) QUILLARN_THREAD_ATTRIBUTE(acquired_after(__VA_ARGS__))
#define QUILLARN_NO_THREAD_SAFETY_ANALYSIS QUILLARN_THREAD_ATTRIBUTE(no_thread_safety_analysis)
#define QUILLARN_RETURN_CAPABILITY(x) QUILLARN_THREAD_ATTRIBUTE(lock_returned(x))
