#!/bin/sh
# Runs a command on a private D-Bus session bus of its own (dbus-run-session),
# marked by ORV_PRIVATE_BUS=1. Without one the command runs as it is and the
# bus tests skip: they never touch a bus they did not get here.
if command -v dbus-run-session >/dev/null 2>&1 && dbus-run-session -- true >/dev/null 2>&1; then
  exec dbus-run-session -- env ORV_PRIVATE_BUS=1 "$@"
fi
exec "$@"
