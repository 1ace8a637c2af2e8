#!/usr/bin/env bash
# Installs the Debian packages the build needs; does nothing when all are
# present. Extra groups: `fuzz` (clang and its sanitizer runtimes),
# `bench` (Google Benchmark, valgrind), `browser` (headless Chromium and
# Selenium for the tests of the HTML page), `editor` (Neovim, whose LSP client
# tries the language server).
set -euo pipefail

packages=(libmlir-22-dev mlir-22-tools llvm-22-dev llvm-22-tools
          cmake ninja-build g++ libgtest-dev graphviz help2man
          pybind11-dev python3-dev python3-pytest python3-jsonschema)
for group in "$@"; do
  case "$group" in
    fuzz) packages+=(clang-22 libclang-rt-22-dev) ;;
    bench) packages+=(libbenchmark-dev valgrind) ;;
    browser) packages+=(chromium chromium-driver python3-selenium) ;;
    editor) packages+=(neovim) ;;
    *) echo "unknown package group: $group" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "error: missing packages (${missing[*]}) and neither root nor sudo" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt or dpkg may hold the package manager's locks: wait for them up
# to five minutes. dpkg's lock is awaited by apt itself; `apt-get update`
# does not wait for the lock of the package lists, so it is retried.
wait=(-o DPkg::Lock::Timeout=300)
for attempt in $(seq 60); do
  if log=$("${sudo[@]}" apt-get "${wait[@]}" update -qq 2>&1); then
    break
  fi
  if [ "$attempt" -eq 60 ] || ! grep -q 'Could not get lock' <<<"$log"; then
    echo "$log" >&2
    exit 1
  fi
  echo "Waiting for another package manager to finish..." >&2
  sleep 5
done
"${sudo[@]}" apt-get "${wait[@]}" install -y -qq --no-install-recommends \
  "${missing[@]}"
