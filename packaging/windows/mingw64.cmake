# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads, as Qt needs).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TIK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TIK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TIK_MINGW}-windres)

# Libraries and packages come from the mingw-w64 tree and from the prefixes given (Qt for Windows).
set(CMAKE_FIND_ROOT_PATH /usr/${TIK_MINGW} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
