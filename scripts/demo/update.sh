# Update: the updater's normal, downloading and failure views at scale 1 and
# 1.5. The native test server serves the sample DraftixDraw setup (paced, so
# the download takes about five seconds) and a failing one on a loopback port;
# DraftixHost plays the host product that starts Update. The host folder
# starts empty: the setup installs the host there, Update starts that installed
# host again, and it records how it was started.
update_dir=$(mktemp -d)
update_pids=()
update_cleanup() {
  local pid
  for pid in "${update_pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$update_dir"
}
trap update_cleanup EXIT
set -euo pipefail

title=DraftixDraw升级程序
mkdir -p "$update_dir/www/fail" "$update_dir/work"
cp "$BIN/../installers/DraftixDraw.exe" "$update_dir/www/DraftixDraw.exe"  # the sample product setup (packaging/)
pace=$(($(stat -c %s "$update_dir/www/DraftixDraw.exe") / 5 + 1))
"$NATIVE_BIN/tools/httpserver/httpserver" --root "$update_dir/www" --log "$update_dir/requests.log" \
  --port-file "$update_dir/port" --pace "/DraftixDraw.exe=$pace" --fail /fail/DraftixDraw.exe=503 \
  >/dev/null &
update_pids+=($!)
for _ in $(seq 100); do [[ -s $update_dir/port ]] && break; sleep 0.05; done
port=$(cat "$update_dir/port")
export DRAFTIX_UPDATE_REPORT_URL=http://127.0.0.1:$port
work=$(winepath -w "$update_dir/work")

# Steers the updater's window (waits up to 20 s for it first).
drive() { wine "$BIN/wintest-drive.exe" "$title" "$@"; }

# The host starts Update at a scale with an installer URL path and waits for
# it to end; this returns once the window is there.
launch_update() {
  local scale=$1 path=$2 script=$update_dir/host-script.txt host
  host=$(winepath -w "$update_dir/host-$scale")
  mkdir -p "$update_dir/host-$scale"
  # An installer left by the previous scene would be taken as current and not fetched.
  rm -f "$update_dir/work/DraftixDraw.exe"
  printf 'start-update CurPath="%s" EXEName=DraftixHost.exe UpdateEXEName=DraftixHost.exe' "$host" >"$script"
  printf ' UpdateEXEDownUrl="http://127.0.0.1:%s%s"' "$port" "$path" >>"$script"
  printf ' UpdateInfo="修复了大图纸打印偏移的问题$$新增园林图块库 120 个$$优化启动速度$$"' >>"$script"
  printf ' ScreenRate=%s Htdfr=0 type=DraftixDraw cmdline="-open demo.dwg" CurVer=2021@3.5' "$scale" >>"$script"
  printf ' UpdateInfoTitle="DraftixDraw 2022 正式版发布" Fileposition="%s" LatestNewVer=2022.1.0.0' "$work" >>"$script"
  printf ' Updater="%s"\nwait-exit 600000\n' "$(winepath -w "$BIN/Update.exe")" >>"$script"
  wine "$BIN/DraftixHost.exe" --script "$(winepath -w "$script")" >/dev/null &
  update_pids+=($!)
  drive wait 1000
}

for scale in 1 1.5; do
  launch_update "$scale" /DraftixDraw.exe
  shot "update_normal_$scale"
  drive command 1000
  sleep 2
  shot "update_downloading_$scale"
  wait "${update_pids[-1]}" || true  # download, silent install, start of the installed host, end

  launch_update "$scale" /fail/DraftixDraw.exe
  drive command 1000
  sleep 2
  shot "update_failure_$scale"
  drive close  # as a decline: the installed host starts again
  wait "${update_pids[-1]}" || true
  sleep 1
  echo "update at scale $scale: the host was started as: $(tr '\r\n' ' ' <"$update_dir/host-$scale/host-starts.log")"
done
