#!/bin/sh
# Stands between WebKitWebDriver and the host so that a test can read the host's exit status.
# WebKitWebDriver starts this script as "the browser"; the script runs the host named by
# VIMORA_WRAPPED_BIN with the same arguments, passes termination on to it, and writes its exit
# status to VIMORA_EXIT_FILE. With VIMORA_KILL_GROUP_ON_EXIT=1 it then kills its whole process
# group at once, as a desktop session does on a fast quit.
"$VIMORA_WRAPPED_BIN" "$@" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
while :; do
  wait "$child"
  status=$?
  kill -0 "$child" 2>/dev/null || break
done
if [ "$VIMORA_KILL_GROUP_ON_EXIT" = 1 ]; then
  echo "$status" > "$VIMORA_EXIT_FILE.partial" && mv "$VIMORA_EXIT_FILE.partial" "$VIMORA_EXIT_FILE"
  kill -KILL 0
fi
echo "$status" > "$VIMORA_EXIT_FILE.partial" && mv "$VIMORA_EXIT_FILE.partial" "$VIMORA_EXIT_FILE"
exit "$status"
