#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as a user would: a host outside the source tree
# built once with find_package and once with pkg-config (each prints the 8 text lines of the shipped
# page), the engines of the installed tree reading the page's first line, the command-line hosts run from
# the PATH (they alone: no developer tool of tools/ is on it), and the Debian package with its contents,
# its copyright file and its dependencies, installed into a root of its own with dpkg, used there and
# purged, after which nothing of it is left. Every program run from the
# installed tree is watched by the dynamic loader: a library, module or program loaded from the build
# tree fails the test.
#
# The temporary prefix and the hosts' builds lie outside the build tree, in a folder that is removed when
# every check passes and kept, for a look, when one fails.
#
#   run_install_test.sh BUILD SOURCE LIBDIR BINDIR ENGINESDIR "HOST;HOST..."
set -euo pipefail
build=$(realpath "$1") src=$(realpath "$2") libdir=$3 bindir=$4 enginesdir=$5 hosts=$6
cmake=${CMAKE:-cmake}
cpack=${CPACK:-cpack}
page=$src/tests/data/phototest.tif
first_line="This is a lot of 12 point text to test the"
expected=$(grep -c '[^[:space:]]' "$src/tests/data/phototest.txt")

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# Runs a program with the loader's trace of every file it maps and program it starts (children too);
# what lies in the build tree is noted in $work/from_build and fails the test at the end.
watched() {
    local log=$work/loader.$RANDOM rc=0
    LD_DEBUG=files LD_DEBUG_OUTPUT=$log "$@" || rc=$?
    cat "$log".* 2>/dev/null | grep -F -e "file=$build/" -e "initialize program: $build/" | sed "s|^|$1: |" | head -3 \
        >>"$work/from_build" || true
    rm -f "$log".*
    return $rc
}

work=$(mktemp -d "${TMPDIR:-/tmp}/quindle-install.XXXXXX")
: >"$work/from_build"
prefix=$work/prefix
# Installed programs run from the working folder, where the library's Windows-form paths resolve, never
# from the build tree.
cd "$work"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log"

# ---- The installed tree
lib=$prefix/$libdir/libQuindle64.so.0.1.0
[ -f "$lib" ] || fail "no $libdir/libQuindle64.so.0.1.0"
[ "$(readlink "$prefix/$libdir/libQuindle64.so.0")" = libQuindle64.so.0.1.0 ] || fail "libQuindle64.so.0 is no link"
[ "$(readlink "$prefix/$libdir/libQuindle64.so")" = libQuindle64.so.0 ] || fail "libQuindle64.so is no link"
readelf -d "$lib" | grep -q 'SONAME.*\[libQuindle64.so.0\]' || fail "the library's soname is not libQuindle64.so.0"
for f in "$libdir/VORNOcr64.dll" "$libdir/UsbCam.dll" "$enginesdir/tesseract.exe" "$enginesdir/tesseract-engine.so" \
    "$enginesdir/RTK.dll" \
    "$enginesdir/limngr32.dll" "$enginesdir/VORNOcr64.dll" "$libdir/pkgconfig/quindle64.pc" \
    "$libdir/cmake/Quindle64/Quindle64Config.cmake" "$libdir/cmake/Quindle64/Quindle64ConfigVersion.cmake" \
    "$libdir/cmake/Quindle64/Quindle64Targets.cmake" include/quindle64/QuindleOcr.h \
    include/quindle64/CImage.h include/quindle64/CContours.h; do
    [ -f "$prefix/$f" ] || fail "not installed: $f"
done
if [ -e "$prefix/$enginesdir/configs" ]; then fail "an engines configs/ folder is installed: nothing reads it"; fi
for f in "$libdir/quindle64/templates/Cards.dat" "$libdir/quindle64/templates/DVLA.dat" \
    share/doc/quindle64/copyright; do
    [ -f "$prefix/$f" ] || fail "not installed: $f"
done
IFS=';' read -r -a host_list <<<"$hosts"
for h in "${host_list[@]}"; do
    if [ ! -L "$prefix/$bindir/$h" ] || [ ! -x "$prefix/$bindir/$h" ]; then
        fail "$bindir/$h is no link to the host"
    fi
done
# The PATH holds the user's hosts, the programs tools/quindle_*.cpp, and nothing else.
user_hosts=$(cd "$src/tools" && ls quindle_*.cpp | sed 's/\.cpp$//' | sort)
[ "$(printf '%s\n' "${host_list[@]}" | sort)" = "$user_hosts" ] ||
    fail "the hosts installed are '${host_list[*]}', not the programs of tools/: $(echo $user_hosts)"
[ "$(ls "$prefix/$bindir" | sort)" = "$user_hosts" ] || fail "$bindir holds $(ls "$prefix/$bindir" | tr '\n' ' ')"
stray=$(cd "$prefix" && find . -name '*sheets*' -print | head -5)
[ -z "$stray" ] || fail "developer tools installed: $stray"
stray=$(cd "$prefix" && find . \( -iname '*test*' -o -iname '*bench*' -o -iname '*opencv*' \) -print | head -5)
[ -z "$stray" ] || fail "test, benchmark or OpenCV files installed: $stray"
while IFS= read -r f; do
    if readelf -d "$f" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -q "$build"; then
        fail "$f keeps a run path into the build tree"
    fi
done < <(find "$prefix" -type f)

# ---- A host through find_package, with every installed header compiled on its own
# The headers are compiled four at a time at most: the test runs beside the others, and one at a time
# (what nproc says under the tests' OMP_THREAD_LIMIT=1) they would make it the last test of a run by far.
cores=$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)
host_jobs=$((cores < 4 ? cores : 4))
"$cmake" -S "$src/tests/install/host" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" -DCHECK_HEADERS=ON \
    -DCMAKE_BUILD_TYPE=Release >"$work/cmake-host.log" 2>&1 || { cat "$work/cmake-host.log"; fail "find_package host does not configure"; }
"$cmake" --build "$work/cmake-host" -j"$host_jobs" >>"$work/cmake-host.log" 2>&1 || { tail -40 "$work/cmake-host.log"; fail "find_package host does not build"; }
cmake_engines=$(cat "$work/cmake-host/engines_dir.txt" 2>/dev/null || true)
[ "$(realpath -m "$cmake_engines")" = "$(realpath -m "$prefix/$enginesdir")" ] ||
    fail "Quindle64_ENGINES_DIR is '$cmake_engines'"
# One thread per engine: libtesseract would otherwise start a thread per core in every engine.
if out=$(OMP_THREAD_LIMIT=1 watched "$work/cmake-host/installed_host" "$page" --engines "$cmake_engines"); then :; else
    fail "find_package host failed"
fi
echo "$out"
[ "$(echo "$out" | head -1)" = "$expected" ] || fail "find_package host counted $(echo "$out" | head -1) lines, not $expected"
for type in 4 5 6 7; do
    echo "$out" | grep -qx "engine $type: [0-9]* \"$first_line\"" || fail "engine $type did not read the first line"
done

# ---- A host through pkg-config
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
[ "$(pkg-config --modversion quindle64)" = "${VERSION:-}" ] ||
    fail "pkg-config gives version $(pkg-config --modversion quindle64)"
[ "$(realpath -m "$(pkg-config --variable=enginesdir quindle64)")" = "$(realpath -m "$prefix/$enginesdir")" ] ||
    fail "pkg-config's enginesdir is $(pkg-config --variable=enginesdir quindle64)"
# shellcheck disable=SC2046
g++ -std=c++20 -O1 -Wall -Wextra -Werror -o "$work/pc_host" "$src/tests/install/host/InstalledHost.cpp" \
    $(pkg-config --cflags --libs quindle64) -Wl,-rpath,"$(pkg-config --variable=libdir quindle64)" ||
    fail "pkg-config host does not build"
out=$(watched "$work/pc_host" "$page") || fail "pkg-config host failed"
[ "$out" = "$expected" ] || fail "pkg-config host counted $out lines, not $expected"

# ---- The command-line hosts from the PATH
mkdir -p "$work/out"
out=$(PATH=$prefix/$bindir:$PATH watched quindle_segment "$page" "$work/out/lines.png") || fail "installed quindle_segment failed"
echo "$out" | grep -qx "$expected text lines" ||
    fail "installed quindle_segment did not find $expected text lines"
if [ -e "$prefix/$bindir/quindle_readcard" ]; then
    card=$(find "$src/tests/data" -maxdepth 1 -iname '*.jpg' | sort | head -1)
    if [ -z "$card" ]; then
        fail "quindle_readcard is installed but no card is shipped in tests/data"
    else
        out=$(PATH=$prefix/$bindir:$PATH OMP_THREAD_LIMIT=1 watched quindle_readcard "$card" "$work/out/card-fields.png") ||
            fail "installed quindle_readcard failed on $card"
        echo "$out"
        [ -n "$out" ] || fail "installed quindle_readcard printed nothing"
    fi
else
    echo "quindle_readcard is not built: its installed run is skipped"
fi

# ---- The Debian package
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
deb=$(find "$work/deb" -maxdepth 1 -name '*.deb' | head -1)
if [ -z "$deb" ]; then
    fail "no Debian package written"
else
    contents=$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./||')
    for f in usr/$libdir/libQuindle64.so.0.1.0 usr/$libdir/libQuindle64.so.0 usr/$libdir/libQuindle64.so usr/$libdir/VORNOcr64.dll \
        usr/$libdir/UsbCam.dll usr/include/quindle64/QuindleOcr.h usr/include/quindle64/CContours.h \
        usr/$libdir/cmake/Quindle64/Quindle64Config.cmake usr/$libdir/cmake/Quindle64/Quindle64ConfigVersion.cmake \
        usr/$libdir/cmake/Quindle64/Quindle64Targets.cmake usr/$libdir/pkgconfig/quindle64.pc \
        "usr/$enginesdir/tesseract.exe" "usr/$enginesdir/tesseract-engine.so" "usr/$enginesdir/RTK.dll" \
        usr/$libdir/quindle64/templates/Cards.dat \
        usr/$libdir/quindle64/templates/DVLA.dat usr/share/doc/quindle64/copyright; do
        echo "$contents" | grep -qx "$f" || fail "the package lacks $f"
    done
    on_path=$(echo "$contents" | sed -n "s|^usr/$bindir/\(..*\)|\1|p" | sort)
    [ "$on_path" = "$user_hosts" ] || fail "the package puts on the PATH: $(echo $on_path)"

    stray=$(echo "$contents" | grep -iE 'test|bench|opencv' | head -5 || true)
    [ -z "$stray" ] || fail "the package holds test, benchmark or OpenCV files: $stray"
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for d in liblept tesseract-ocr-eng tesseract-ocr-heb libtesseract; do
        echo "$depends" | grep -q "$d" || fail "the package does not depend on $d"
    done
    # The packaged (stripped) library serves the pkg-config host.
    dpkg-deb -x "$deb" "$work/debroot"
    out=$(LD_LIBRARY_PATH=$work/debroot/usr/$libdir "$work/pc_host" "$page") || fail "the packaged library fails the host"
    [ "$out" = "$expected" ] || fail "with the packaged library the host counted $out lines"
    head -1 "$work/debroot/usr/share/doc/quindle64/copyright" | grep -q '^Format: ' ||
        fail "the package's copyright file is not in the machine-readable format"

    # Installed by dpkg into a root of its own (its maintainer scripts run there, outside a chroot),
    # used there (the hosts from its PATH, its engines read a line), and purged: nothing of the package
    # stays, not even a file written into its engines folder at run time (as the Tesseract driver once
    # left configs/enchars there).
    root=$work/dpkgroot
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
    : >"$root/var/lib/dpkg/status"
    : >"$root/var/lib/dpkg/available"
    dpkg_in_root=(dpkg --root="$root" --force-script-chrootless --force-depends --force-not-root --log=/dev/null)
    if "${dpkg_in_root[@]}" --install "$deb" >"$work/dpkg.log" 2>&1; then
        for h in "${host_list[@]}"; do
            "$root/usr/$bindir/$h" --version | grep -q "^$h (Quindle64) ${VERSION:-}\$" ||
                fail "the packaged $h does not start from the package's PATH"
        done
        OMP_THREAD_LIMIT=1 LD_LIBRARY_PATH=$root/usr/$libdir "$work/cmake-host/installed_host" "$page" \
            --engines "$root/usr/$enginesdir" >"$work/dpkg-host.log" 2>&1 || fail "the packaged engines fail the host"
        : >"$root/usr/$enginesdir/written-at-run-time"
        "${dpkg_in_root[@]}" --purge quindle64 >>"$work/dpkg.log" 2>&1 || fail "dpkg --purge failed"
        left=$(cd "$root" && find . -mindepth 1 ! -path ./var ! -path ./var/lib ! -path './var/lib/dpkg*' -print |
            head -5)
        [ -z "$left" ] || fail "the purged package leaves $left"
    else
        cat "$work/dpkg.log"
        fail "dpkg cannot install the package into a root of its own"
    fi
fi

if [ -s "$work/from_build" ]; then
    fail "programs of the installed tree loaded files from the build tree:"
    cat "$work/from_build" >&2
fi
if [ "$failures" -ne 0 ]; then
    echo "$failures installation checks failed; the installed tree and the logs are kept in $work" >&2
    exit 1
fi
echo "installation checks passed"
rm -rf "$work"
