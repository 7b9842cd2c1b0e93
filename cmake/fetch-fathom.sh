#!/usr/bin/env bash
# Fetches Debian's source package of Fathom into DIR (its unpacked tree as DIR/fathom) with
# an apt configuration of its own under DIR/apt: the machine's apt sources and lists stay
# as they are. Needs apt-get, dpkg-source (package dpkg-dev) and the network.
set -euo pipefail
dir=${1:?usage: fetch-fathom.sh DIR}
mkdir -p "$dir/apt/lists/partial" "$dir/apt/cache/archives/partial" "$dir/apt/sources.list.d" "$dir/apt/preferences.d"
codename=bookworm
[ -r /etc/os-release ] && codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $codename main" \
  >"$dir/apt/sources.list"
opts=(-qq -o Dir::Etc::SourceList="$dir/apt/sources.list" -o Dir::Etc::SourceParts="$dir/apt/sources.list.d"
  -o Dir::Etc::Preferences="$dir/apt/preferences" -o Dir::Etc::PreferencesParts="$dir/apt/preferences.d"
  -o Dir::State::Lists="$dir/apt/lists" -o Dir::Cache="$dir/apt/cache" -o Debug::NoLocking=1
  -o APT::Sandbox::User=root)
apt-get "${opts[@]}" update
rm -rf "$dir/unpack" && mkdir -p "$dir/unpack"
(cd "$dir/unpack" && apt-get "${opts[@]}" source fathom >/dev/null)
tree=$(find "$dir/unpack" -mindepth 1 -maxdepth 1 -type d -name 'fathom-*' | head -n 1)
[ -f "$tree/src/tbprobe.c" ] || { echo "fetch-fathom: no src/tbprobe.c in the source package" >&2; exit 1; }
rm -rf "$dir/fathom" && mv "$tree" "$dir/fathom"
