#!/bin/sh
# Installer of 澈屿数字云 @VERSION@ for Linux (x86_64).
#
#   quorin-desktop-@VERSION@-linux-x86_64.run       shows what it would do and asks
#   quorin-desktop-@VERSION@-linux-x86_64.run /S    installs silently
#
# Installs for the user who runs it, under ~/.local (program in ~/.local/bin,
# its update module in ~/.local/lib, desktop entry, icons and metainfo in
# ~/.local/share); run as root, the program goes to /opt/quorin-desktop and the
# rest to /usr/local. Every file is written beside its old version and renamed
# into place, so a running older version keeps running from its own files until
# it ends. Then the new version is started. A compressed archive of the files
# follows this script.

set -eu
umask 022

VERSION='@VERSION@'
APP_ID='@APP_ID@'
PROGRAM='@PROGRAM@'
PAYLOAD_LINE=@PAYLOAD_LINE@
PAYLOAD_SHA256='@PAYLOAD_SHA256@'
# How long to wait for a running instance to end before starting the new one.
INSTANCE_WAIT_SECONDS=60

say() { printf '%s\n' "$*"; }
fail() {
  printf '安装失败：%s\n' "$*" >&2
  exit 1
}

silent=no
case "$#:${1-}" in
  0:) ;;
  1:/S) silent=yes ;;
  *)
    say "用法：$0 [/S]" >&2
    exit 2
    ;;
esac

# Where everything goes.
if [ "$(id -u)" -eq 0 ]; then
  program_root=/opt/quorin-desktop
  share_root=/usr/local/share
  link_dir=/usr/local/bin
else
  [ -n "${HOME-}" ] && [ -d "$HOME" ] || fail "HOME 未设置"
  program_root=$HOME/.local
  share_root=$HOME/.local/share
  link_dir=
fi
program_path=$program_root/bin/$PROGRAM

if [ "$silent" = no ]; then
  say "将安装 澈屿数字云 $VERSION："
  say "  程序：      $program_path"
  say "  更新模块：  $program_root/lib/$PROGRAM/modules/"
  [ -n "$link_dir" ] && say "  启动链接：  $link_dir/$PROGRAM"
  say "  桌面入口：  $share_root/applications/$APP_ID.desktop"
  say "  图标：      $share_root/icons/hicolor/*/apps/$APP_ID.png"
  say "  元信息：    $share_root/metainfo/$APP_ID.metainfo.xml"
  say "已安装的旧版本将被替换；安装完成后启动新版本。"
  printf '继续安装？[y/N] '
  answer=
  read -r answer || true
  case "$answer" in
    y | Y | yes | YES | 是) ;;
    *)
      say "未安装。"
      exit 1
      ;;
  esac
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quorin-desktop-install.XXXXXX") || fail "无法创建临时目录"
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM

# The archive behind this script, checked before anything is unpacked.
tail -n "+$PAYLOAD_LINE" "$0" > "$work/payload.tar.gz" || fail "无法读取安装包"
actual=$(sha256sum "$work/payload.tar.gz" | cut -d ' ' -f 1)
[ "$actual" = "$PAYLOAD_SHA256" ] || fail "安装包已损坏"
mkdir "$work/tree"
tar -xzf "$work/payload.tar.gz" -C "$work/tree" --no-same-owner || fail "无法解开安装包"

# Copies one file beside its destination, then renames it into place: the
# rename replaces the old file in one step, and a program that still runs from
# the old file keeps it until it ends.
place() { # source destination mode
  dir=$(dirname "$2")
  mkdir -p "$dir"
  next=$(mktemp "$dir/.$(basename "$2").XXXXXX")
  cat "$1" > "$next" && chmod "$3" "$next" && mv -f "$next" "$2" || {
    rm -f "$next"
    fail "无法写入 $2"
  }
}

# A desktop-entry Exec value for an absolute path (quoted as the Desktop Entry
# Specification asks, so that paths with blanks or quotes stay whole).
exec_value() {
  escaped=$(printf '%s' "$1" | sed -e 's/\\/\\\\\\\\/g' -e 's/"/\\\\"/g' -e 's/`/\\\\`/g' -e 's/\$/\\\\$/g')
  printf '"%s"' "$escaped"
}

tree=$work/tree
# The update module first: a new program never starts beside an old module.
for module in "$tree/lib/$PROGRAM/modules"/*; do
  if [ -f "$module" ]; then
    place "$module" "$program_root/lib/$PROGRAM/modules/$(basename "$module")" 0644
  fi
done
place "$tree/bin/$PROGRAM" "$program_path" 0755
if [ -n "$link_dir" ]; then
  mkdir -p "$link_dir"
  ln -sfn "$program_path" "$link_dir/.$PROGRAM.new" && mv -f "$link_dir/.$PROGRAM.new" "$link_dir/$PROGRAM" ||
    fail "无法写入 $link_dir/$PROGRAM"
fi
for icon in "$tree"/share/icons/hicolor/*/apps/"$APP_ID".png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  place "$icon" "$share_root/icons/hicolor/$size/apps/$APP_ID.png" 0644
done
place "$tree/share/metainfo/$APP_ID.metainfo.xml" "$share_root/metainfo/$APP_ID.metainfo.xml" 0644
# The desktop entry starts this very program, wherever it was installed.
exec_line=$(exec_value "$program_path" | sed -e 's/[\&|]/\\&/g')
sed -e "s|^Exec=.*|Exec=$exec_line|" \
  "$tree/share/applications/$APP_ID.desktop" > "$work/$APP_ID.desktop"
place "$work/$APP_ID.desktop" "$share_root/applications/$APP_ID.desktop" 0644
# Modules of versions other than this one are no longer used by anything.
for module in "$program_root/lib/$PROGRAM/modules"/*; do
  if [ -f "$module" ] && [ ! -e "$tree/lib/$PROGRAM/modules/$(basename "$module")" ]; then
    rm -f "$module"
  fi
done

# Desktops pick up new entries and icons on their own; refreshing the caches
# where the tools exist only makes it quicker.
if command -v update-desktop-database > /dev/null 2>&1; then
  update-desktop-database -q "$share_root/applications" > /dev/null 2>&1 || true
fi
if command -v gtk-update-icon-cache > /dev/null 2>&1 && [ -f "$share_root/icons/hicolor/index.theme" ]; then
  gtk-update-icon-cache -q -t "$share_root/icons/hicolor" > /dev/null 2>&1 || true
fi

say "澈屿数字云 $VERSION 已安装：$program_path"

# A running instance (the version that started this installer, during a
# self-update) holds its single-instance lock until it has ended; the new
# version starts after that, or it would only hand over to the old one.
runtime_dir=${XDG_RUNTIME_DIR:-}
[ -n "$runtime_dir" ] || runtime_dir=${XDG_CACHE_HOME:-$HOME/.cache}
lock=$runtime_dir/$APP_ID/$APP_ID-sim
if [ -f "$lock" ] && [ ! -L "$lock" ] && command -v flock > /dev/null 2>&1; then
  flock -w "$INSTANCE_WAIT_SECONDS" -s "$lock" true < /dev/null || true
fi

# The new version runs on its own session, detached from this installer.
trap - EXIT
rm -rf "$work"
cd /
setsid "$program_path" < /dev/null > /dev/null 2>&1 &
exit 0
