#!/usr/bin/env bash
# Cross-builds the Windows platform layer, the portable modules and their tests with mingw-w64
# and runs the tests under Wine, in a Wine prefix of their own made in a temporary folder.
#   scripts/test-windows.sh [build folder]
# The cross build goes into <build folder>/windows, or into build-windows/ without one. libzip,
# and OpenSSL for the tests' HTTPS server, which Debian builds for Linux only, are cross-built
# there from Debian's own source packages, once.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

# The Debian mirror the machine's own packages come from (not its security archive).
debian_mirror() {
  { grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}'
    grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list | awk '{print $2}'
  } | grep -v -- '-security' | grep -m1 . || true
}

# Unpacks Debian's source package $1 into $2/src, fetched with apt into a private package list
# (the machine's own lists need no deb-src line), and prints its version. Prints why when it
# cannot.
fetch_debian_source() {
  local package=$1 work=$2 mirror codename
  mirror=$(debian_mirror)
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [[ -n "$mirror" && -n "$codename" ]] || { echo "no Debian mirror is configured"; return 1; }
  rm -rf "$work"
  mkdir -p "$work/lists/partial"
  echo "deb-src $mirror $codename main" >"$work/sources.list"
  local apt=(apt-get -q -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$work/lists" -o APT::Sandbox::User=root)
  if ! "${apt[@]}" update >"$work/apt.log" 2>&1 ||
    ! (cd "$work" && "${apt[@]}" source --download-only "$package") >>"$work/apt.log" 2>&1 ||
    ! (cd "$work" && dpkg-source -x ./*.dsc src) >>"$work/apt.log" 2>&1; then
    echo "Debian's $package source package could not be fetched from $mirror (see $work/apt.log)"
    return 1
  fi
  basename "$work"/*.dsc .dsc
}

# Builds library $1 for mingw-w64 into $2/$1 from Debian's source package with the build command
# $3 (run in the unpacked source with the prefix as its argument), once: a finished build keeps
# the source version it was made from. Prints why when it cannot, and leaves nothing half-built.
build_dependency() {
  local name=$1 deps=$2 build=$3 work="$2/$1-work" version
  if [[ -f "$deps/$name/version" ]]; then return 0; fi
  version=$(fetch_debian_source "$name" "$work") || { echo "$version"; return 1; }
  rm -rf "${deps:?}/$name"
  if ! (cd "$work/src" && "$build" "$deps/$name") >"$work/build.log" 2>&1; then
    rm -rf "${deps:?}/$name"
    echo "$name could not be cross-built (see $work/build.log)"
    return 1
  fi
  echo "$version" >"$deps/$name/version"
  rm -rf "$work"
}

# Static, over Debian's zlib for mingw-w64 and the system's own cryptography; nothing else.
build_libzip() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DCMAKE_INSTALL_PREFIX="$1" \
    -DBUILD_SHARED_LIBS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=ON -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF &&
    cmake --build build -j "${JOBS:-4}" && cmake --install build
}

# OpenSSL's libraries only, for the loopback HTTPS server of the tests (the launcher itself uses
# the system's own TLS on Windows).
build_openssl() {
  local cross=x86_64-w64-mingw32
  CC=$cross-gcc-posix AR=$cross-ar RANLIB=$cross-ranlib RC=$cross-windres ./Configure mingw64 \
    no-shared no-tests no-engine no-legacy no-module no-dso no-capieng no-ui-console \
    no-autoload-config --prefix="$1" --libdir=lib &&
    make -j "${JOBS:-4}" build_libs && make install_dev
}

run_tests() {
  local dir=$1
  wine_root=$(mktemp -d "${TMPDIR:-/tmp}/velmo-wine.XXXXXX")
  export WINEPREFIX="$wine_root/prefix" WINEARCH=win64 WINEDEBUG=-all
  # No Mono or Gecko: nothing here needs them, and their installers would ask for the network.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$wine_root"' EXIT
  if ! timeout 120 wineboot -i >/dev/null 2>&1; then
    echo "The Wine prefix could not be made" >&2
    return 1
  fi
  # A child that crashes on purpose ends at once instead of waiting for a debugger.
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /t REG_SZ /d '' /f >/dev/null 2>&1 || true

  local failed=0 name exe rc left_out=""
  [[ -f "$dir/left-out-cases.txt" ]] && left_out=$(cat "$dir/left-out-cases.txt")
  while read -r name <&3; do
    exe="$dir/tests/$name"
    echo "-- $name"
    if [[ ! -f "$exe" ]]; then
      echo "$name was not built" >&2
      failed=1
      continue
    fi
    rc=0
    timeout 180 wine "$exe" --gtest_brief=1 ${left_out:+"--gtest_filter=-$left_out"} </dev/null \
      >"$wine_root/output.txt" 2>&1 || rc=$?
    # Wine's own note on the crash a test causes on purpose is no failure.
    grep -v '^wine: Unhandled page fault' "$wine_root/output.txt" || true
    ((rc == 0)) || failed=1
  done 3<"$dir/test-programs.txt"
  return $failed
}

if [[ "${1:-}" == --run-tests ]]; then
  run_tests "$2"
  exit $?
fi

if [[ -n "${1:-}" ]]; then out="$1/windows"; else out="$here/build-windows"; fi
for tool in x86_64-w64-mingw32-g++-posix wine wineboot wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: scripts/setup.sh installs it" >&2
    exit 1
  fi
done

mkdir -p "$out"
# What Debian builds for Linux only, cross-built once into the build folder. Without one, the
# configure step leaves out what needs it, and says so.
roots=()
for dep in libzip openssl; do
  echo "-- $dep for Windows"
  if why=$(build_dependency "$dep" "$out/deps" "build_$dep"); then
    roots+=("-DVELMO_${dep^^}_ROOT=$out/deps/$dep")
  else
    echo "$why; what needs $dep is left out" >&2
  fi
done
echo "-- Cross-building into $out"
cmake -S "$here/windows" -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
  "${roots[@]}" \
  >"$out/configure.log" 2>&1 || { cat "$out/configure.log" >&2; exit 1; }
# What is left out and why, an entry a line.
grep -hE "not built for Windows|Not built for Windows|not run on Windows" "$out/configure.log" |
  sed 's/^-- //; s/; /\n    /g' || true
build_failed=0
# Keep going past a module that fails, so that the tests that did build still run.
if ! cmake --build "$out" -j "${JOBS:-4}" -- -k 0 >"$out/build.log" 2>&1; then
  build_failed=1
  echo "The Windows build failed (all of it in $out/build.log):" >&2
  grep -E "^FAILED:|error:|Error:" "$out/build.log" | head -40 >&2
fi

tests_failed=0
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
  # The window tests need a display; one X server serves the whole run, from a server number of
  # its own since make test starts other X servers at the same moment.
  xvfb-run -a -n 300 -s "-screen 0 1280x1024x24" "$0" --run-tests "$out" || tests_failed=1
else
  "$0" --run-tests "$out" || tests_failed=1
fi

if ((build_failed || tests_failed)); then
  echo "Windows build under Wine: FAILED" >&2
  exit 1
fi
echo "Windows build under Wine: all tests passed"
