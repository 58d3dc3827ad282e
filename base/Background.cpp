/*
 * Asks the system for lower priority and for a trimmed heap, without reporting whether either
 * request succeeded.
 */
#include "base/Background.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kw {

void lowerThisThreadsPriority() {
#ifdef _WIN32
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#else
    // Linux keeps a nice value per thread.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#endif
}

void returnFreedMemory() {
#ifdef __GLIBC__
    // The 0 asks for no spare room at the heap's top.
    malloc_trim(0);
#endif
}

} // namespace kw
