#!/usr/bin/env bash
# The npm step of install-deps.sh on a made-up tree, with an `npm` on PATH that only notes its
# calls: a second run with the same lock file installs nothing, a changed lock file (or a removed
# node_modules) installs again. Needs the Debian packages installed already (as the test command
# leaves them), so that the apt step has nothing to do.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tree="$(mktemp -d "${TMPDIR:-/tmp}/install-deps-test.XXXXXX")"
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree/scripts" "$tree/web" "$tree/bin"
cp "$here/install-deps.sh" "$tree/scripts/"
echo '{"lockfileVersion": 3, "v": 1}' >"$tree/web/package-lock.json"
cat >"$tree/bin/npm" <<'STUB'
#!/bin/sh
echo "$PWD $*" >>"$NPM_CALLS"
rm -rf node_modules && mkdir node_modules
STUB
chmod +x "$tree/bin/npm"
export NPM_CALLS="$tree/npm-calls" PATH="$tree/bin:$PATH"

calls() { [ -f "$NPM_CALLS" ] && wc -l <"$NPM_CALLS" || echo 0; }
expect_calls() {
  local got
  got=$(calls)
  if [ "$got" -ne "$1" ]; then
    echo "FAIL: $2: npm ran $got time(s) in all, expected $1" >&2
    cat "$NPM_CALLS" >&2 2>/dev/null || true
    exit 1
  fi
}

bash "$tree/scripts/install-deps.sh"
expect_calls 1 "first install"
grep -q "^$tree/web ci " "$NPM_CALLS" || { echo "FAIL: npm ci did not run in web/" >&2; exit 1; }
bash "$tree/scripts/install-deps.sh"
expect_calls 1 "second run with the same lock file"
echo '{"lockfileVersion": 3, "v": 2}' >"$tree/web/package-lock.json"
bash "$tree/scripts/install-deps.sh"
expect_calls 2 "changed lock file"
rm -rf "$tree/web/node_modules"
bash "$tree/scripts/install-deps.sh"
expect_calls 3 "node_modules removed"
echo "install-deps: npm runs only when a lock file changed"
