#!/usr/bin/env bash
# Makes the Wine prefix of a build tree once: a 64-bit prefix whose Chinese font
# names resolve to the installed TrueType faces. Safe to call again; concurrent
# callers wait for the first one.
set -euo pipefail
prefix="${1:?usage: wine-prefix.sh PREFIX}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
[ -f "$prefix/.kinloom-ready" ] && exit 0

export KINLOOM_WINEPREFIX="$prefix"
. "$here/wine-env.sh"
rm -rf "$prefix"
env LC_ALL=zh_CN.UTF-8 "$WINELOADER" wineboot -i >/dev/null 2>&1 || true
"$WINESERVER" -w

# The faces the layouts and dialogs ask for, mapped to fonts that print as
# outlines through Wine's printer driver (TrueType, not CFF).
reg="$prefix/drive_c/kinloom-fonts.reg"
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
  printf '"宋体"="AR PL UMing CN"\r\n'
  printf '"新宋体"="AR PL UMing CN"\r\n'
  printf '"仿宋"="AR PL UMing CN"\r\n'
  printf '"仿宋_GB2312"="AR PL UMing CN"\r\n'
  printf '"SimSun"="AR PL UMing CN"\r\n'
  printf '"NSimSun"="AR PL UMing CN"\r\n'
  printf '"FangSong"="AR PL UMing CN"\r\n'
  printf '"楷体"="AR PL UKai CN"\r\n'
  printf '"楷体_GB2312"="AR PL UKai CN"\r\n'
  printf '"KaiTi"="AR PL UKai CN"\r\n'
  printf '"黑体"="WenQuanYi Zen Hei"\r\n'
  printf '"SimHei"="WenQuanYi Zen Hei"\r\n'
  printf '"微软雅黑"="WenQuanYi Zen Hei"\r\n'
  printf '"Microsoft YaHei"="WenQuanYi Zen Hei"\r\n'
  printf '"Arial"="Liberation Sans"\r\n'
  printf '\r\n'
} | iconv -f UTF-8 -t UTF-16 > "$reg"
env LC_ALL=zh_CN.UTF-8 "$WINELOADER" regedit /S "C:\\kinloom-fonts.reg" >/dev/null 2>&1
"$WINESERVER" -w
rm -f "$reg"
touch "$prefix/.kinloom-ready"
