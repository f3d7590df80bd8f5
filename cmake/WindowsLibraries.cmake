# The codec and image libraries that Debian's JUCE takes from the system, for the Windows build: the
# static libraries that scripts/windows-libs.sh cross-built into TARN_WINDOWS_LIBS, and zlib from
# MinGW's prefix, under the name the Linux build gets from pkg-config, so that every target links them
# the same way. They are linked by full path, in the order their symbols are needed.
set(TARN_WINDOWS_LIBRARY_NAMES FLAC vorbisenc vorbisfile vorbis ogg png16 jpeg z)
set(TARN_WINDOWS_LIBRARY_FILES)
foreach(name ${TARN_WINDOWS_LIBRARY_NAMES})
  find_library(TARN_LIB_${name} NAMES lib${name}.a REQUIRED)
  list(APPEND TARN_WINDOWS_LIBRARY_FILES ${TARN_LIB_${name}})
endforeach()

add_library(PkgConfig::SYSLIBS INTERFACE IMPORTED)
target_include_directories(PkgConfig::SYSLIBS INTERFACE ${TARN_WINDOWS_LIBS}/include)
# The static FLAC library: its headers otherwise declare the functions as DLL imports.
target_compile_definitions(PkgConfig::SYSLIBS INTERFACE FLAC__NO_DLL=1)
target_link_libraries(PkgConfig::SYSLIBS INTERFACE ${TARN_WINDOWS_LIBRARY_FILES})
