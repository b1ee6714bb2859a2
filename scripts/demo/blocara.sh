# Blocara: DraftixHost plays the CAD host. It starts the gallery with a small
# sample library (two libraries with categories, favourites, recently used
# blocks) at scale 1 and again at scale 1.5, and logs what the gallery
# reports; the screenshots show the gallery beside the host's window.
blocara_dir=$(mktemp -d)
blocara_host_pid=
blocara_cleanup() {
  if [[ -n $blocara_host_pid ]]; then
    kill "$blocara_host_pid" 2>/dev/null
    wait "$blocara_host_pid" 2>/dev/null
  fi
  rm -rf "$blocara_dir"
}
trap blocara_cleanup EXIT
set -euo pipefail

# Sample library: real drawings with previews when the generator is built.
root=$blocara_dir/data/Blocara
block() {
  mkdir -p "$(dirname "$1")"
  if [[ -x $NATIVE_BIN/tools/dwggen/dwggen ]]; then
    "$NATIVE_BIN/tools/dwggen/dwggen" picture "$1" --seed "$2" >/dev/null
  else
    printf 'AC1015' >"$1"
  fi
}
seed=1
for path in 建筑/门窗/单开门 建筑/门窗/推拉窗 建筑/楼梯/直跑楼梯 建筑/卫浴/洗手盆 \
            家具/椅子/办公椅 家具/椅子/餐椅 家具/桌子/会议桌 我的收藏/常用/标高符号; do
  block "$root/$path.dwg" $((seed++))
done
mkdir -p "$root/我的收藏/收藏夹1" "$root/建筑/空分类"
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<root>\r\n<item>建筑</item>\r\n<item>家具</item>\r\n</root>\r\n' \
  >"$root/Show.xml"
winroot=$(winepath -w "$root")
printf '\xEF\xBB\xBF<?xml version="1.0" encoding="UTF-8"?>\r<root>\r<Item path="%s" des="" />\r</root>\r' \
  "$winroot\\家具\\椅子\\办公椅.dwg" >"$root/RecentlyUse.xml"

cat >"$blocara_dir/script.txt" <<SCRIPT
clear-profile
set-profile options docDir "$(winepath -w "$blocara_dir/data")"
start class="\\建筑\\门窗"
wait-window
sleep 500
query
signal $blocara_dir/ready1
wait-file $blocara_dir/go1
close
wait-exit 10000
set-profile options Rate 1.5
start search=门
wait-window
sleep 500
query
signal $blocara_dir/ready2
wait-file $blocara_dir/go2
close
wait-exit 10000
clear-profile
SCRIPT

wine "$BIN/DraftixHost.exe" --script "$blocara_dir/script.txt" --log "$blocara_dir/host.log" \
  >/dev/null 2>&1 &
blocara_host_pid=$!

# Waits up to 60 s for a file the host creates.
wait_for_file() {
  for _ in $(seq 300); do
    [[ -e $1 ]] && return 0
    sleep 0.2
  done
  echo "blocara demo: the host did not reach $(basename "$1")" >&2
  return 1
}

wait_for_file "$blocara_dir/ready1"
shot blocara_start
touch "$blocara_dir/go1"
wait_for_file "$blocara_dir/ready2"
shot blocara_scale_1_5
touch "$blocara_dir/go2"
wait "$blocara_host_pid"
blocara_host_pid=
grep -E '^(state|started|exited|window)' "$blocara_dir/host.log" | sed 's/^/  host: /'
