# Sourced by run-sanitizers.sh and run-fuzz.sh: configures the instrumented clang build folders that sit
# beside a main build folder BUILD.
#   BUILD-asan  address and undefined-behaviour sanitizers (scripts/sanitizer-ignore.txt leaves the
#               framework out of the latter), plus the fuzzer's coverage, so the fuzz targets build here
#   BUILD-tsan  thread sanitizer
# Both at -O1 with line tables, without the benchmarks.

sanitizer_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
sanitizer_repo=$(dirname "$sanitizer_scripts")

configure_instrumented() {   # folder, sanitizer flags, extra cmake arguments...
  local dir=$1 flags=$2
  shift 2
  CC=clang CXX=clang++ cmake -S "$sanitizer_repo" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
    "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" \
    "-DCMAKE_EXE_LINKER_FLAGS=$flags" "-DCMAKE_SHARED_LINKER_FLAGS=$flags" \
    -DTARN_BUILD_TESTS=ON -DTARN_BUILD_BENCH=OFF "$@" >/dev/null
}

configure_asan() {   # folder
  configure_instrumented "$1" "-fsanitize=address,undefined -fno-sanitize-recover=undefined \
-fsanitize-ignorelist=$sanitizer_scripts/sanitizer-ignore.txt -fsanitize=fuzzer-no-link \
-fno-omit-frame-pointer -gline-tables-only" -DTARN_BUILD_FUZZERS=ON
}

configure_tsan() {   # folder
  configure_instrumented "$1" "-fsanitize=thread -fno-omit-frame-pointer -gline-tables-only"
}
