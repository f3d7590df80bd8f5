# Cross-building for Windows x86-64 with Debian's MinGW-w64 (posix thread model: the framework's threads
# need std::mutex). The binaries link the compiler's runtime statically, so they need only Windows' own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TARN_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TARN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TARN_MINGW}-windres)

# The libraries cross-built from Debian's source packages (scripts/windows-libs.sh) come first, then
# MinGW's own prefix (zlib from libz-mingw-w64-dev).
set(TARN_WINDOWS_LIBS "" CACHE PATH "Prefix of the libraries cross-built for Windows")
set(CMAKE_FIND_ROOT_PATH ${TARN_WINDOWS_LIBS} /usr/${TARN_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian's JUCE (its CMake functions run juceaide on this machine) is found where Debian installs it
# for the build machine.
file(GLOB TARN_JUCE_CONFIG_DIRS /usr/lib/*-linux-gnu/cmake/JUCE-*)
if(TARN_JUCE_CONFIG_DIRS AND NOT JUCE_DIR)
  list(GET TARN_JUCE_CONFIG_DIRS 0 TARN_JUCE_CONFIG_DIR)
  set(JUCE_DIR ${TARN_JUCE_CONFIG_DIR} CACHE PATH "Debian's JUCE CMake configuration")
endif()
