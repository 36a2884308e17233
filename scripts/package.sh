#!/usr/bin/env bash
# Builds the launcher's installable package (a self-extracting archive) into build/package/.
#
#   bash scripts/package.sh                       build the launcher, then pack it
#   bash scripts/package.sh --launcher PROGRAM --version X.Y.Z [--out DIR]
#                                                 pack an already built program (the tests do)
#
# Install it into the launcher's data directory:
#   sh build/package/Project-Quorvane-Setup-<version>-linux-x64.sh \
#      --prefix="$HOME/.local/share/Project Quorvane" --skip-license --exclude-subdir
# The package holds the program without its debug information; that goes into
# quorvane-launcher-<version>.debug beside the package, which the shipped program names in its
# .gnu_debuglink (both keep the build id): placed beside an installed program, or given to gdb
# or eu-stack, it turns a crash report of the shipped program into source lines.
# Prints the package's path on its last line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
launcher="" version="" out="$root/build/package"
while [ $# -gt 0 ]; do
  case "$1" in
    --launcher) launcher="$2"; shift 2 ;;
    --version) version="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    *) echo "usage: package.sh [--launcher PROGRAM --version X.Y.Z] [--out DIR]" >&2; exit 2 ;;
  esac
done
if [ -z "$launcher" ]; then
  bash "$root/scripts/build.sh" quorvane-launcher >&2
  launcher="$root/build/quorvane-launcher"
  # The version the program was linked with: the same build setting get_app_version answers.
  version=$(sed -n 's/^QUORVANE_VERSION:STRING=//p' "$root/build/CMakeCache.txt")
fi
[ -n "$version" ] || { echo "package.sh: no version" >&2; exit 2; }
[ -x "$launcher" ] || { echo "package.sh: no launcher program at $launcher" >&2; exit 2; }

mkdir -p "$out"
work=$(mktemp -d "$out/.work-XXXXXX")
trap 'rm -rf "$work"' EXIT
debug_name="quorvane-launcher-$version.debug"
mkdir "$work/ship"
objcopy --only-keep-debug "$launcher" "$work/ship/$debug_name"
objcopy --strip-all --add-gnu-debuglink="$work/ship/$debug_name" "$launcher" "$work/ship/quorvane-launcher"
cmake -S "$root/cmake/package" -B "$work" -DQUORVANE_LAUNCHER="$work/ship/quorvane-launcher" \
  -DQUORVANE_PACKAGE_VERSION="$version" -DQUORVANE_ICON="$root/ui/public/logo-192.png" >/dev/null
(cd "$work" && cpack -G STGZ -B "$work/out" >/dev/null)
name="Project-Quorvane-Setup-$version-linux-x64.sh"
mv -f "$work/out/$name" "$out/$name"
mv -f "$work/ship/$debug_name" "$out/$debug_name"
chmod 0755 "$out/$name"
chmod 0644 "$out/$debug_name"
echo "$out/$name"
