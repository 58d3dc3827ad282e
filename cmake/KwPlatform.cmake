# What the code needs of the compiler and the target system.

# The documented results (arc step counts, every coordinate of a file) come from evaluating
# in the x87 extended type, a long double with a 64-bit significand. MSVC's long double is a
# plain double and would give different numbers, so such a compiler is refused here rather
# than building a program that writes other bytes.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
#include <cfloat>
static_assert(LDBL_MANT_DIG >= 64, \"long double too short\");
int main() { return 0; }" KW_LONG_DOUBLE_IS_EXTENDED)
if(NOT KW_LONG_DOUBLE_IS_EXTENDED)
  message(FATAL_ERROR
    "Knotenwerk needs a long double with at least 64 significand bits (the x87 extended type): "
    "its documented results and output files are computed in it. The compiler "
    "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} has a shorter long double (MSVC's is a "
    "plain double) and would give other numbers. On Windows build with MinGW-w64 (GCC or Clang), "
    "for example Qt's MinGW kit or -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake.")
endif()

if(MINGW)
  # Programs that run without the MinGW runtime DLLs beside them.
  add_link_options(-static)
  # Windows 7 and later: GetLocaleInfoEx, ReplaceFileW, the file information functions.
  add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE)
endif()
