#!/usr/bin/env bash
# Runs one command (an end-to-end suite) in private network, mount and process namespaces:
# - loopback only, with the sites' and CDNs' hosts mapped to 127.0.0.1 by an /etc/hosts of its own
#   and no name server reachable, so nothing leaves the machine;
# - a test CA made for this run, appended to the system CA bundle that libcurl and WebKit's GnuTLS
#   read, and the site fixture (site-fixture.mjs) serving those hosts with a certificate from it;
# - an X server, a session bus and an unlocked keyring of its own, started inside: abstract unix
#   sockets do not cross network namespaces.
# Everything started inside ends with the command (the namespace's first process goes last).
#
#   run-in-netns.sh COMMAND [ARG...]
#
# The command gets DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR and XDG_DATA_HOME of the
# namespace, TESSARY_SITE_FIXTURE (the fixture's control address), TESSARY_UNNAMED_HOST (a host on
# the fixture that the certificate does not name) and NODE_EXTRA_CA_CERTS (the test CA, for Node's
# own requests). Needs root, or unprivileged user namespaces.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# A host on the fixture that its certificate does not name (TESSARY_UNNAMED_HOST).
unnamed_host=not-in-certificate.invalid

# Every host the suites' links and the fixture's pages name, and the outside APIs the program calls.
site_hosts=(
  x.com www.x.com twitter.com www.twitter.com mobile.twitter.com pbs.twimg.com video.twimg.com
  instagram.com www.instagram.com scontent.cdninstagram.com
  xiaohongshu.com www.xiaohongshu.com ci.xiaohongshu.com edith.xiaohongshu.com
  xhslink.com www.xhslink.com xhslink.cn www.xhslink.cn
  sns-webpic-qc.xhscdn.com sns-img-qc.xhscdn.com sns-avatar-qc.xhscdn.com
  sns-video-bd.xhscdn.com sns-video-hw.xhscdn.com sns-video-qc.xhscdn.com sns-video-al.xhscdn.com
  fe-static.xhscdn.com
  mp.weixin.qq.com mmbiz.qpic.cn mpvideo.qpic.cn
  weibo.com www.weibo.com m.weibo.cn passport.weibo.com visitor.passport.weibo.cn
  wx1.sinaimg.cn wx2.sinaimg.cn wx3.sinaimg.cn wx4.sinaimg.cn f.video.weibocdn.com
  api.tikhub.io
)

case "${1:-}" in
  --in-namespace)
    shift
    stage=namespace
    ;;
  --in-session)
    shift
    stage=session
    ;;
  *) stage=outside ;;
esac

if [ "$stage" = outside ]; then
  if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARG...]" >&2
    exit 2
  fi
  flags=(--net --mount --pid --fork --mount-proc --kill-child=SIGTERM)
  [ "$(id -u)" -eq 0 ] || flags+=(--map-root-user)
  if ! unshare "${flags[@]}" true 2>/dev/null; then
    echo "run-in-netns.sh: cannot make network, mount and process namespaces here" \
      "(the end-to-end suites need root, or unprivileged user namespaces)" >&2
    exit 1
  fi
  # unshare holds back SIGTERM and SIGINT while it waits; a signal for this script ends it instead,
  # which hands SIGTERM to the namespace's first process, and waits for that one to clean up.
  unshare "${flags[@]}" -- bash "$0" --in-namespace "$@" &
  unshare_pid=$!
  running() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
  }
  stop_namespace() {
    local first
    first=$(cat "/proc/$unshare_pid/task/$unshare_pid/children" 2>/dev/null || true)
    first=${first%% *}
    kill -KILL "$unshare_pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      if [ -z "$first" ] || ! running "$first"; then break; fi
      sleep 0.1
    done
    exit "$1"
  }
  trap 'stop_namespace 143' TERM
  trap 'stop_namespace 130' INT
  trap 'stop_namespace 129' HUP
  status=0
  wait "$unshare_pid" || status=$?
  exit "$status"
fi

if [ "$stage" = session ]; then
  # Inside the session bus: an unlocked login keyring for the Secret Service, then the command.
  echo -n test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  for _ in $(seq 1 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
    sleep 0.05
  done
  exec "$@"
fi

# --- The namespace's first process ------------------------------------------------------------------

mount --make-rprivate /
# Loopback up, with a second address: while 127.0.0.1 is the one IPv4 address, glibc answers a
# lookup for IPv4 addresses only (GLib's, and so WebKit's) with nothing (AI_ADDRCONFIG).
ip link set lo up
ip addr add 127.0.0.2/8 dev lo

work="$(mktemp -d "${TMPDIR:-/tmp}/tessary-netns.XXXXXX")"
chmod 700 "$work"
xvfb_pid=
command_pid=

# Ends what runs in the namespace: the command when it is still there and every other process but
# the X server (its clients first, so that none reports the lost display), then the X server.
stop_all() {
  [ -n "$command_pid" ] && kill -TERM "$command_pid" 2>/dev/null
  for stat in /proc/[0-9]*/stat; do
    pid=${stat#/proc/}
    pid=${pid%/stat}
    case "$pid" in 1 | "$xvfb_pid") continue ;; esac
    kill -TERM "$pid" 2>/dev/null
  done
  sleep 0.2
  if [ -n "$xvfb_pid" ]; then
    kill -TERM "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  chmod -R u+rwX "$work" 2>/dev/null
  rm -rf "$work"
}
trap 'stop_all || true' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The test CA and the fixture's certificate, for every mapped host.
tls="$work/tls"
mkdir "$tls"
{
  echo "[req]"
  echo "distinguished_name = dn"
  echo "[dn]"
  echo "[ca]"
  echo "basicConstraints = critical, CA:TRUE"
  echo "keyUsage = critical, keyCertSign, cRLSign"
  echo "subjectKeyIdentifier = hash"
  echo "[server]"
  echo "basicConstraints = critical, CA:FALSE"
  echo "keyUsage = critical, digitalSignature"
  echo "extendedKeyUsage = serverAuth"
  echo "subjectKeyIdentifier = hash"
  echo "authorityKeyIdentifier = keyid"
  echo "subjectAltName = @names"
  echo "[names]"
  n=0
  for host in localhost "${site_hosts[@]}"; do
    n=$((n + 1))
    echo "DNS.$n = $host"
  done
  echo "IP.1 = 127.0.0.1"
} >"$tls/openssl.cnf"
openssl req -x509 -config "$tls/openssl.cnf" -extensions ca -newkey ec -pkeyopt ec_paramgen_curve:P-256 \
  -nodes -keyout "$tls/ca.key" -out "$tls/ca.crt" -days 2 -subj "/O=Tessary tests/CN=Tessary test CA" 2>/dev/null
openssl req -new -config "$tls/openssl.cnf" -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
  -keyout "$tls/server.key" -out "$tls/server.csr" -subj "/O=Tessary tests/CN=site fixture" 2>/dev/null
openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" \
  -set_serial "0x$(openssl rand -hex 8)" -days 1 -extfile "$tls/openssl.cnf" -extensions server \
  -out "$tls/server.crt" 2>/dev/null

# The system bundle with the test CA, where libcurl (Debian's default CA file) and GnuTLS read it.
system_bundle=/etc/ssl/certs/ca-certificates.crt
if [ ! -f "$system_bundle" ]; then
  echo "run-in-netns.sh: $system_bundle is missing (package ca-certificates)" >&2
  exit 1
fi
cat "$system_bundle" "$tls/ca.crt" >"$tls/ca-bundle.crt"
mount --bind "$tls/ca-bundle.crt" "$system_bundle"

# Names: the mapped hosts on loopback; any other name finds no server.
{
  echo "127.0.0.1 localhost"
  echo "::1 localhost ip6-localhost ip6-loopback"
  for host in "${site_hosts[@]}"; do echo "127.0.0.1 $host"; done
  # A name the certificate leaves out, to see that certificates are checked.
  echo "127.0.0.1 $unnamed_host"
} >"$work/hosts"
echo "nameserver 127.0.0.1" >"$work/resolv.conf"
mount --bind "$work/hosts" /etc/hosts
[ -e /etc/resolv.conf ] && mount --bind "$work/resolv.conf" /etc/resolv.conf

# The site fixture.
node "$here/site-fixture.mjs" --tls "$tls" --control-file "$work/fixture" &
fixture_pid=$!
for _ in $(seq 1 100); do
  [ -s "$work/fixture" ] && break
  kill -0 "$fixture_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$work/fixture" ]; then
  echo "run-in-netns.sh: the site fixture did not start" >&2
  exit 1
fi
TESSARY_SITE_FIXTURE="$(cat "$work/fixture")"
export TESSARY_SITE_FIXTURE
export NODE_EXTRA_CA_CERTS="$tls/ca.crt"
export TESSARY_UNNAMED_HOST="$unnamed_host"
if command -v curl >/dev/null 2>&1; then
  if ! curl -sS -o /dev/null --max-time 10 "https://www.xiaohongshu.com/robots.txt"; then
    echo "run-in-netns.sh: libcurl does not trust the site fixture's certificate" >&2
    exit 1
  fi
  if curl -s -o /dev/null --max-time 10 "https://$unnamed_host/robots.txt"; then
    echo "run-in-netns.sh: libcurl took a certificate that does not name the host" >&2
    exit 1
  fi
fi

# The X server: its sockets in a folder of this namespace, the display number its own choice.
mkdir -p /tmp/.X11-unix
mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "run-in-netns.sh: Xvfb did not start: $(cat "$work/xvfb.log")" >&2
  exit 1
fi
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

# The session's folders (the keyring lives in XDG_DATA_HOME), then the bus and the command.
export XDG_RUNTIME_DIR="$work/runtime"
export XDG_DATA_HOME="$work/data"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME"
unset DBUS_SESSION_BUS_ADDRESS
dbus-run-session -- bash "$0" --in-session "$@" &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=
exit "$status"
