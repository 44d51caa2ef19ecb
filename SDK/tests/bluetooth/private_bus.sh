#!/bin/sh
# Runs a command on a private D-Bus session bus of its own when
# dbus-run-session is there; otherwise as it is (the bus tests then skip).
if command -v dbus-run-session >/dev/null 2>&1; then
  exec dbus-run-session -- "$@"
fi
exec "$@"
