# Sourced by the test command and the demo: one Wine prefix under the build
# folder, a Chinese (code page 936) locale, and an X display.
#   wine_session_start [use-user-display]   then   wine_session_stop
# Callers install `trap wine_session_stop EXIT` so nothing is left running.

wine_session_start() {
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  export WINEPREFIX=${BUILD_ROOT:-$root/build}/wineprefix
  export WINEARCH=win64
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
  DX_XVFB_PID=
  if [[ ${1:-} != use-user-display || -z ${DISPLAY:-} ]]; then
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    DX_XVFB_PID=$!
    local number
    read -r number <"$fifo"
    rm -f "$fifo"
    export DISPLAY=:$number
  fi
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
    # Dialog fonts named 微软雅黑 render with the installed CJK font.
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v '微软雅黑' /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Microsoft YaHei' /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1
    # Xvfb runs no window manager: Wine draws captions and frames itself.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wineserver -w
  fi
  # One persistent server with its services started here, their output going
  # nowhere: a server or service started by a test would inherit the test
  # runner's output pipe and keep it open after the test ended.
  wineserver -p >/dev/null 2>&1
  wine cmd /c exit >/dev/null 2>&1 </dev/null
}

wine_session_stop() {
  if [[ -n ${WINEPREFIX:-} ]]; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  if [[ -n ${DX_XVFB_PID:-} ]]; then
    kill "$DX_XVFB_PID" 2>/dev/null || true
    wait "$DX_XVFB_PID" 2>/dev/null || true
    DX_XVFB_PID=
  fi
}
