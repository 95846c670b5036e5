#!/usr/bin/env bash
# Builds this tree's bench/archive_bench.cpp against another checkout's headers and its built
# library (libtessary_core.a), so that archive_bench's section 4 can measure that build beside
# this one in one run:
#   bash bench/build_landed_archive_bench.sh LANDED_SOURCE LANDED_BUILD OUT
#   TESSARY_LANDED_ARCHIVE_BENCH=OUT build/bench/archive_bench --benchmark_filter=ManyPictures
# The fixture site is this build's (the child is handed its port).
set -euo pipefail
if [[ $# -ne 3 ]]; then
  echo "usage: $0 LANDED_SOURCE LANDED_BUILD OUT" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
out=$3
compiler=(c++)
command -v ccache >/dev/null && compiler=(ccache c++)
"${compiler[@]}" -std=c++23 -O2 -g -DNDEBUG -DFMT_SHARED -DSIMDJSON_THREADS_ENABLED=1 \
  -DTESSARY_ARCHIVE_FIXTURE='"unused"' -I"$source_dir/src" -isystem /usr/include/libpng16 \
  -o "$out" "$here/archive_bench.cpp" "$build_dir/src/libtessary_core.a" \
  -lbenchmark -lcurl -lpcre2-8 -lpcre2-32 -lzip -lsimdjson -lexpat -licuuc -licudata -lmodest \
  -lwebp -lbrotlienc -lbrotlidec -lfmt -lpng16 -pthread
