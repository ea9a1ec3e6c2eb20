// Lock contracts that clang checks (-Wthread-safety): which mutex guards a member, which lock a
// function needs. Other compilers read the annotations as nothing.
#pragma once

#if defined(__clang__)
#define QB_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define QB_THREAD_ANNOTATION(x)
#endif

/// A type that is a lock.
#define CAPABILITY(name) QB_THREAD_ANNOTATION(capability(name))
/// A type that holds a lock for its lifetime.
#define SCOPED_CAPABILITY QB_THREAD_ANNOTATION(scoped_lockable)
/// A member read or written only with the lock held.
#define GUARDED_BY(lock) QB_THREAD_ANNOTATION(guarded_by(lock))
/// A pointer member whose target is read or written only with the lock held.
#define PT_GUARDED_BY(lock) QB_THREAD_ANNOTATION(pt_guarded_by(lock))
/// A function that the caller must call with the lock held.
#define REQUIRES(...) QB_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
/// A function that the caller must not call with the lock held.
#define EXCLUDES(...) QB_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
/// A function that takes the lock and returns holding it.
#define ACQUIRE(...) QB_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
/// A function that lets the lock go.
#define RELEASE(...) QB_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
/// A function that returns a reference to the lock.
#define RETURN_CAPABILITY(lock) QB_THREAD_ANNOTATION(lock_returned(lock))
/// A function whose locking the analysis cannot follow; say why where it is used.
#define NO_THREAD_SAFETY_ANALYSIS QB_THREAD_ANNOTATION(no_thread_safety_analysis)
