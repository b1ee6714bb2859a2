# Blocara: DraftixHost plays the CAD host and walks the road of one block insertion on
# sample libraries made by the DWG generator (three libraries, twelve categories in one,
# about three hundred drawings with real previews, every fifth a PNG preview of a newer
# editor): the gallery starts, the host presses a library and a category, double-clicks a
# thumbnail and logs the insert request with the drawing's path; then the favourites, the
# recently used list, a library listed but not yet on disk, downloaded from the gallery web
# service (started here on loopback with its sample libraries) with the progress bar moving,
# and the first library at scale 1.5. Screenshots at every stop.
blocara_dir=$(mktemp -d)
blocara_host_pid=
blocara_service_pid=
blocara_cleanup() {
  local pid
  for pid in "$blocara_host_pid" "$blocara_service_pid"; do
    if [[ -n $pid ]]; then
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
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
# 机械 is listed but not on disk: the gallery offers to download it.
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<root>\r\n<item>建筑</item>\r\n<item>家具</item>\r\n<item>电气</item>\r\n<item>机械</item>\r\n</root>\r\n' \
  >"$root/Show.xml"
# The local 建筑 and 电气 count as installed from the service's first versions.
printf '[version]\r\n建筑=1\r\n电气=1\r\n' | iconv -f UTF-8 -t GBK >"$root/version.ini"
echo "  sample libraries: $(find "$root" -name '*.dwg' | wc -l) drawings"

# The gallery web service with its own sample libraries, packages paced so that the
# download can be watched.
service_data=$blocara_dir/service/data
bash "$(dirname "${BASH_SOURCE[0]}")/../../tools/gallery_service/make_demo_data.sh" "$NATIVE_BIN" "$service_data" \
  >/dev/null
echo "slow /packages/=15000" >"$service_data/faults.txt"
"$NATIVE_BIN/tools/gallery_service/gallery-service" serve --data "$service_data" --port 0 \
  --port-file "$blocara_dir/service/port" --log "$blocara_dir/service/requests.log" 2>/dev/null &
blocara_service_pid=$!
for _ in $(seq 100); do [[ -s $blocara_dir/service/port ]] && break; sleep 0.05; done
[[ -s $blocara_dir/service/port ]] || { echo "blocara demo: the gallery service did not start" >&2; exit 1; }
export DRAFTIX_GALLERY_SERVICE_URL=http://127.0.0.1:$(cat "$blocara_dir/service/port")
echo "  gallery web service at $DRAFTIX_GALLERY_SERVICE_URL"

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
press 2006
sleep 800
signal $blocara_dir/stop5
wait-file $blocara_dir/go5
press 2151
wait-state libraryTask=1 10000
sleep 1200
signal $blocara_dir/stop6
wait-file $blocara_dir/go6
wait-state libraryTask=2 60000
sleep 800
query
signal $blocara_dir/stop7
wait-file $blocara_dir/go7
command 2
wait-exit 10000
set-profile options Rate 1.5
start
wait-window
sleep 800
press 2003
sleep 800
signal $blocara_dir/stop8
wait-file $blocara_dir/go8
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
            blocara_not_downloaded blocara_downloading blocara_downloaded \
            blocara_library_scale_1_5; do
  stop=$((stop + 1))
  wait_for_file "$blocara_dir/stop$stop"
  shot "$name"
  touch "$blocara_dir/go$stop"
done
wait "$blocara_host_pid"
blocara_host_pid=
grep -E '^(started|window|request|got|reached|window-text|exited|state (recent|selected|current|progressTrace|categories:机械))' \
  "$blocara_dir/host.log" | sed 's/^/  host: /'
grep -q '^request 9 text=.*\.dwg$' "$blocara_dir/host.log" ||
  { echo "blocara demo: no insert request" >&2; exit 1; }
grep -q '^reached libraryTask=2$' "$blocara_dir/host.log" ||
  { echo "blocara demo: the library was not downloaded" >&2; exit 1; }
