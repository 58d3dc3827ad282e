// What a test needs to know about the system it runs on.
#pragma once

#include <gtest/gtest.h>

// Ends a test that needs a POSIX facility (fork, FIFOs, /dev/full, symbolic links, mode bits)
// on Windows, saying which; the promise it checks has a Windows test of its own where it
// matters there.
#ifdef _WIN32
#define KW_POSIX_ONLY(reason) GTEST_SKIP() << "needs POSIX: " << (reason)
#else
#define KW_POSIX_ONLY(reason) static_cast<void>(0)
#endif
