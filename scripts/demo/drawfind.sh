# Drawfind: the search window.
wine "$BIN32/Drawfind.exe" &
drawfind=$!
trap 'kill $drawfind 2>/dev/null; wait $drawfind 2>/dev/null' EXIT
wait_for_window "Draftix搜图V2.3"
shot drawfind_window
