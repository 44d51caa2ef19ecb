#!/bin/sh
# Runs a command in a private D-Bus session, in a home of its own, so that it
# never reaches the user's session or keyring:
#   with-session-bus.sh keyring CMD...   with an unlocked GNOME Keyring
#   with-session-bus.sh bare CMD...      with a bus and no keyring
# Exits 77 (skipped) when the tools are missing.
set -eu
mode=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
for tool in dbus-run-session dbus-daemon; do
  command -v "$tool" >/dev/null 2>&1 || { echo "with-session-bus: no $tool, skipped"; exit 77; }
done
if [ "$mode" = keyring ] && ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
  echo "with-session-bus: no gnome-keyring-daemon, skipped"
  exit 77
fi

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/data" "$root/config" "$root/cache" "$root/run"
chmod 700 "$root/run"
export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" \
  XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/run" QS_TEST_SESSION="$mode"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY

inner='
  if [ "$QS_TEST_SESSION" = keyring ]; then
    printf "test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    # The daemon goes on starting in the background: wait until it serves.
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
      tries=$((tries + 1))
      [ "$tries" -gt 400 ] && break
      sleep 0.05
    done
  fi
  exec "$@"'
# The bus daemon warns that it may not raise its file limit; that is no fault.
dbus-run-session --config-file="$here/session-bus.conf" -- sh -c "$inner" sh "$@" 2> "$root/bus.err" &&
  status=0 || status=$?
grep -v 'Failed to set fd limit' "$root/bus.err" >&2 || true
exit $status
