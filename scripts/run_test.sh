#!/usr/bin/env bash
# run.sh on a made-up tree, with a `cmake` on PATH that only notes its calls and an install step
# that does nothing: the first start configures the build folder, a later start only builds (the
# build reconfigures by itself when a CMake file changed), and a build folder that lost its
# configuration is configured again. Every start builds and then runs the program with its
# arguments.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tree="$(mktemp -d "${TMPDIR:-/tmp}/run-test.XXXXXX")"
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree/scripts" "$tree/bin"
cp "$here/run.sh" "$tree/scripts/"
echo 'true' >"$tree/scripts/install-deps.sh"
cat >"$tree/bin/cmake" <<'STUB'
#!/bin/sh
if [ "$1" = "-S" ]; then
  echo configure >>"$CMAKE_CALLS"
  mkdir -p build && touch build/build.ninja build/CMakeCache.txt
else
  echo build >>"$CMAKE_CALLS"
  mkdir -p build/src
  printf '#!/bin/sh\necho "started $*" >>"$CMAKE_CALLS"\n' >build/src/tessary
  chmod +x build/src/tessary
fi
STUB
chmod +x "$tree/bin/cmake"
export CMAKE_CALLS="$tree/cmake-calls" PATH="$tree/bin:$PATH"

expect_calls() {
  local got
  got="$(tr '\n' ' ' <"$CMAKE_CALLS")"
  if [ "$got" != "$1" ]; then
    echo "FAIL: $2: the calls were \"$got\", expected \"$1\"" >&2
    exit 1
  fi
  rm "$CMAKE_CALLS"
}

bash "$tree/scripts/run.sh" --one
expect_calls "configure build started --one " "first start"
bash "$tree/scripts/run.sh"
expect_calls "build started  " "second start"
rm "$tree/build/build.ninja"
bash "$tree/scripts/run.sh"
expect_calls "configure build started  " "build folder without build.ninja"
rm "$tree/build/CMakeCache.txt"
bash "$tree/scripts/run.sh"
expect_calls "configure build started  " "build folder without CMakeCache.txt"
echo "run.sh: configures only a build folder that has no configuration"
