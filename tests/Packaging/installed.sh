#!/bin/sh
# Installs the build into a scratch prefix and runs the installed programs there, with the
# source and build folders hidden (a private mount namespace covers them), as on a machine
# that only has the install.
#   installed.sh SOURCE_DIR BUILD_DIR ARTIFACTS_DIR
set -eu
src=$1 build=$2 artifacts=$3
# The scratch prefix lies outside both folders, which are hidden while the programs run.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/arranzo-install-XXXXXX")
keep() {
  rm -rf "$artifacts" && mkdir -p "$artifacts"
  cp -r "$scratch"/*.log "$scratch"/help.txt "$scratch"/snapshots "$artifacts"/ 2>/dev/null || true
  rm -rf "$scratch"
}
trap keep EXIT
mkdir -p "$scratch/home" && chmod 700 "$scratch/home"
DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr --strip > "$scratch/install.log"
prefix=$scratch/root/usr

for file in bin/arranzo bin/arranzoctl bin/arranzo-phone-sim \
    share/arranzo/THIRD_PARTY_NOTICES.txt share/arranzo/GridmoorKit_Classifier.bundle/genre-groups.json \
    share/arranzo/demo-phone/current_raw.json share/arranzo/demo-phone/icons/com.spotify.client.png \
    share/applications/app.arranzo.Arranzo.desktop share/metainfo/app.arranzo.Arranzo.metainfo.xml \
    share/icons/hicolor/scalable/apps/app.arranzo.Arranzo.svg share/icons/hicolor/48x48/apps/app.arranzo.Arranzo.png \
    share/man/man1/arranzo.1.gz share/man/man1/arranzoctl.1.gz share/bash-completion/completions/arranzoctl \
    share/doc/arranzo/copyright; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
# The program's own modules, loaded when a command needs them.
for module in libarranzo-app.so libarranzo-trash.so; do
  [ -n "$(find "$prefix" -name "$module")" ] || { echo "not installed: $module"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/app.arranzo.Arranzo.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/app.arranzo.Arranzo.metainfo.xml"

# What runs with nothing of the sources or the build in reach.
cat > "$scratch/run.sh" <<SCRIPT
set -eu
cd "$scratch"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/home" QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY ARRANZO_FIXTURES_DIR XDG_STATE_HOME
"$prefix/bin/arranzo" --version | grep -q "^arranzo [0-9]"
"$prefix/bin/arranzo" --classify --fixture > classify.log 2>&1
"$prefix/bin/arranzo" --preview-fixture --snapshot-dir="$scratch/snapshots" > snapshots.log 2>&1
test -s "$scratch/snapshots/page-1.png"
# The demo iPhone as someone without one would open it: the installed simulated phone started by
# the program, reached over the phone protocol with no daemon of the system's, ended with it.
USBMUXD_SOCKET_ADDRESS="UNIX:$scratch/no-daemon.sock" "$prefix/bin/arranzo" --demo --snapshot-dir="$scratch/snapshots/demo" > demo.log 2>&1
test -s "$scratch/snapshots/demo/page-1.png"
ls "$scratch/home/.local/state/arranzo/demo-phone/"*.pairrecord.plist > /dev/null
! pgrep -f "arranzo-phone-sim.*$scratch" > /dev/null
"$prefix/bin/arranzoctl" --help > help.txt
grep -q "apply" help.txt
"$prefix/bin/arranzoctl" fixture check "$prefix/share/arranzo/demo-phone" > fixture-check.log
man -l "$prefix/share/man/man1/arranzo.1.gz" 2>/dev/null | grep -q "tidy the Home Screen"
man -l "$prefix/share/man/man1/arranzoctl.1.gz" 2>/dev/null | grep -q "EXIT STATUS"
SCRIPT
if unshare -m true 2>/dev/null; then
  hide="mount -t tmpfs none '$src'"
  case "$build" in "$src"/*) ;; *) hide="$hide && mount -t tmpfs none '$build'" ;; esac
  unshare -m sh -c "$hide && test ! -e '$src/README.md' && test ! -e '$build/bin' && sh '$scratch/run.sh'"
else
  echo "note: cannot make a mount namespace here; the sources stay in reach"
  sh "$scratch/run.sh"
fi
grep -q "classify" "$scratch/classify.log" || { cat "$scratch/classify.log"; exit 1; }

# The completion offers the commands and a command's subcommands.
if [ -r /usr/share/bash-completion/bash_completion ]; then
  bash -c ". /usr/share/bash-completion/bash_completion
    . '$prefix/share/bash-completion/completions/arranzoctl'
    COMP_WORDS=(arranzoctl lay); COMP_CWORD=1; COMP_LINE='arranzoctl lay'; COMP_POINT=\${#COMP_LINE}
    _arranzoctl; [ \"\${COMPREPLY[*]}\" = layout ]
    COMP_WORDS=(arranzoctl device ''); COMP_CWORD=2; COMP_LINE='arranzoctl device '; COMP_POINT=\${#COMP_LINE}
    _arranzoctl; case \" \${COMPREPLY[*]} \" in *' read '*) ;; *) exit 1 ;; esac"
fi
echo "installed programs work"
