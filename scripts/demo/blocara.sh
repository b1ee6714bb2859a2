# Blocara: DraftixHost plays the CAD host and walks the road of one block insertion on
# sample libraries made by the DWG generator (three libraries, twelve categories in one,
# about three hundred drawings with real previews, every fifth a PNG preview of a newer
# editor): the gallery starts, the host presses a library and a category, double-clicks a
# thumbnail and logs the insert request with the drawing's path; then the favourites, the
# recently used list and the same library at scale 1.5. Screenshots at every stop.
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

root=$blocara_dir/data/Blocara
dwggen=$NATIVE_BIN/tools/dwggen/dwggen
seed=1
# category FOLDER COUNT NAME: COUNT drawings named NAME1, NAME2, ... in FOLDER.
category() {
  "$dwggen" library "$root/$1" --count "$2" --seed $((seed += 100)) >/dev/null
  local i=0
  for file in "$root/$1"/block*.dwg; do
    mv "$file" "$root/$1/$3$((++i)).dwg"
  done
}
for entry in 门窗:30:单开门 楼梯:20:直跑楼梯 卫浴:20:洗手盆 厨房:20:橱柜 灯具:20:吸顶灯 \
             植物:25:乔木 车辆:20:轿车 人物:20:立面人物 标注:20:标高符号 图框:15:A3图框 \
             符号:20:指北针 家具:20:沙发; do
  IFS=: read -r name count block <<<"$entry"
  category "建筑/$name" "$count" "$block"
done
category 家具/椅子 15 办公椅
category 家具/桌子 15 会议桌
category 家具/柜子 10 书柜
category 电气/开关 12 单联开关
category 电气/插座 12 五孔插座
category 我的收藏/常用 6 常用块
mkdir -p "$root/我的收藏/收藏夹1"
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<root>\r\n<item>建筑</item>\r\n<item>家具</item>\r\n<item>电气</item>\r\n</root>\r\n' \
  >"$root/Show.xml"
echo "  sample libraries: $(find "$root" -name '*.dwg' | wc -l) drawings"

cat >"$blocara_dir/script.txt" <<SCRIPT
clear-profile
set-profile options docDir "$(winepath -w "$blocara_dir/data")"
start
wait-window
sleep 800
signal $blocara_dir/stop1
wait-file $blocara_dir/go1
press 2003
sleep 600
press 2081
sleep 800
signal $blocara_dir/stop2
wait-file $blocara_dir/go2
double-click-item 0
expect-request 9
window-text
double-click-item 3
expect-request 9
window-text
press 2001
sleep 800
signal $blocara_dir/stop3
wait-file $blocara_dir/go3
press 2000
sleep 800
query
signal $blocara_dir/stop4
wait-file $blocara_dir/go4
command 2
wait-exit 10000
set-profile options Rate 1.5
start
wait-window
sleep 800
press 2003
sleep 800
signal $blocara_dir/stop5
wait-file $blocara_dir/go5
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

stop=0
for name in blocara_start blocara_category blocara_favourites blocara_recently_used \
            blocara_library_scale_1_5; do
  stop=$((stop + 1))
  wait_for_file "$blocara_dir/stop$stop"
  shot "$name"
  touch "$blocara_dir/go$stop"
done
wait "$blocara_host_pid"
blocara_host_pid=
grep -E '^(started|window|request|got|window-text|exited|state (recent|selected|current))' \
  "$blocara_dir/host.log" | sed 's/^/  host: /'
grep -q '^request 9 text=.*\.dwg$' "$blocara_dir/host.log" ||
  { echo "blocara demo: no insert request" >&2; exit 1; }
