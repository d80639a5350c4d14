#!/usr/bin/env bash
# Rebuilds logo.png and logo-100.png beside this script from make_logo.cpp.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -fPIC "$here/make_logo.cpp" -o "$tmp/make_logo" $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$tmp/make_logo" "$here/logo.png"
