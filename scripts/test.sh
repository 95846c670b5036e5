#!/usr/bin/env bash
# Installs, builds and runs every test suite: the sanitizer build of the unit tests first, then the
# full build: each unit binary whole and shuffled, then every suite (unit, platform, page and
# end-to-end tests).
# Starts its own X server and session bus when the machine has none.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

if [ -z "${TESSARY_TEST_SESSION:-}" ]; then
  bash scripts/install-deps.sh
  export TESSARY_TEST_SESSION=1
  # One private folder for everything the run writes outside the build folders, removed at the end:
  # the data folder (and keyring) of the Secret Service and the program under test, the session's
  # runtime folder when there is none, and the temporary files of every test (TMPDIR).
  run_dir="$(mktemp -d "${TMPDIR:-/tmp}/tessary-test.XXXXXX")"
  xvfb_pid=
  display=
  # Before the X server goes, end the clients still on it (the accessibility bus launcher outlives
  # the session), so that none of them reports the lost connection after the test summary.
  stop_x() {
    for environ in /proc/[0-9]*/environ; do
      pid=${environ#/proc/}
      pid=${pid%/environ}
      [ "$pid" = "$xvfb_pid" ] || [ "$pid" = "$$" ] && continue
      tr '\0' '\n' 2>/dev/null <"$environ" | grep -qx "DISPLAY=$display" && kill "$pid" 2>/dev/null
    done 2>/dev/null
    sleep 0.2
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  }
  clean_up() {
    [ -n "$xvfb_pid" ] && stop_x
    chmod -R u+rwX "$run_dir" 2>/dev/null || true
    rm -rf "$run_dir"
  }
  trap clean_up EXIT
  export XDG_DATA_HOME="$run_dir/data"
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$run_dir/runtime"
  fi
  export TMPDIR="$run_dir/tmp"
  mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
  chmod 700 "$run_dir"
  if [ -z "${DISPLAY:-}" ]; then
    display=:$((90 + RANDOM % 100))
    Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=$display
    for _ in $(seq 1 50); do
      [ -S "/tmp/.X11-unix/X${display#:}" ] && break
      sleep 0.1
    done
  fi
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    dbus-run-session -- bash "$0" "$@"
    exit $?
  fi
  bash "$0" "$@"
  exit $?
fi

# Inside the session: unlock a keyring for the Secret Service tests.
echo -n test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true

# Unit tests under AddressSanitizer and UBSan, and a bounded fuzzing run of note extraction.
cmake -S . -B build-asan -G Ninja -DTESSARY_SANITIZE=ON -DTESSARY_BUILD_APP=OFF \
  -DTESSARY_BUILD_BENCH=OFF -DTESSARY_FUZZ=ON -DTESSARY_WERROR=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest -L 'unit|fuzz' --output-on-failure -j "$jobs")

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARY_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
# ctest runs each unit test in a process of its own; here every unit binary first runs whole, in a
# random order, three times, so that a test that leans on what another left behind fails. From the
# build folder: a suite's fixture paths may be relative to it (a compiler cache shortens them).
cd build
ls tests/*_tests | xargs -P "$jobs" -I{} sh -c \
  '{} --gtest_shuffle --gtest_repeat=3 --gtest_brief=1 >"{}.shuffled.log" 2>&1 ||
   { cat "{}.shuffled.log"; echo "{}: failed when run whole and shuffled"; exit 1; }'
ctest --output-on-failure -j "$jobs"
