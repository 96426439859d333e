#!/usr/bin/env bash
# Builds the Windows program on Debian and tests it under Wine.
#
#   bash tools/package-windows.sh              everything: libraries, program, all tests, the ZIP
#   bash tools/package-windows.sh --core-tests the core's tests only (no Qt): what CI runs
#
# libjpeg-turbo, zlib, protobuf (for OpenCV's dnn), OpenCV (core, imgproc, objdetect, dnn) and Qt
# (base: Core, Gui, Widgets, the windows and offscreen platforms) are cross-built with MinGW-w64
# from Debian's own source packages into a cache outside the source tree
# ($CORVANTIS_WINDOWS_CACHE, default /var/cache/corvantis/windows), once per version; later runs
# reuse them. As root it installs whatever is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$(pwd)
mode=${1:-all}
jobs=${CORVANTIS_JOBS:-$(nproc)}
cache=${CORVANTIS_WINDOWS_CACHE:-/var/cache/corvantis/windows}
prefix=$cache/prefix
host=x86_64-w64-mingw32
build=$source/build/windows-cross
# Wine's prefixes live beside this build, one set per build folder: a run elsewhere (another
# clone, CI) neither shares them nor ends their Wine server.
wines=$build/wine
export WINEDEBUG=-all WINEPREFIX=$wines/tests DEBIAN_FRONTEND=noninteractive
export CORVANTIS_WINE_PREFIXES=$wines
started=$SECONDS
say() { printf '[windows %4ds] %s\n' $((SECONDS - started)) "$*"; }

# Two locks, held until the script ends: the build folder's, so that one run at a time builds
# and tests here; the cache's, held alone by a run that installs packages or builds libraries,
# and shared by runs that only use them (a run that has something to build waits for those
# using the libraries, the others for the one building them, and then run beside each other).
mkdir -p "$cache" "$wines" 2>/dev/null && [[ -w $cache ]] || {
  echo "the cache $cache cannot be written (run as root, or set CORVANTIS_WINDOWS_CACHE)" >&2
  exit 1
}
# On descriptors of their own, which the programs started below inherit (Wine's server and
# services, which may outlive the script, are started without them).
exec 8>>"$build/.package-windows.lock" 9>>"$cache/.package-windows.lock"
lock() {  # lock FD WHAT [-s]: waits, saying so, while another run holds it
  flock -n ${3:-} "$1" && return
  say "waiting for another run of this script, which holds $2"
  flock ${3:-} "$1"
}
lock 8 "the build folder $build"

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 nasm dpkg-dev cmake
          ninja-build opencv-data googletest protobuf-compiler
          python3-onnx python3-flatbuffers python3-numpy)
# The build fetches the person separation model with npm (unless it has it already) and converts
# it with Python when it is configured.
command -v npm >/dev/null || packages+=(npm)
if [[ $mode == all ]]; then
  packages+=(qt6-base-dev qt6-translations-l10n unzip xvfb xauth xdotool
             imagemagick fonts-wqy-zenhei nsis locales)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Debian's source packages: a deb-src entry for the same archive as the binary packages.
sources_list=/etc/apt/sources.list.d/corvantis-src.sources
need_update=
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  lock 9 "the cache $cache"
  [[ $(id -u) -eq 0 ]] || { echo "run as root to add a deb-src entry" >&2; exit 1; }
  sed -n '/^Types:/,/^$/p' /etc/apt/sources.list.d/debian.sources | sed 's/^Types: deb$/Types: deb-src/' \
    > "$sources_list"
  need_update=1
fi
if ((${#missing[@]})) || [[ -n $need_update ]]; then
  lock 9 "the cache $cache"
  say "installing: ${missing[*]:-(source lists)}"
  apt-get update -q
  ((${#missing[@]} == 0)) || apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

mkdir -p "$cache/src" "$prefix"
# The first version listed; awk reads to the end, so that apt-cache is never cut off mid-write (a
# broken pipe ends the script).
version_of() { apt-cache showsrc "$1" | awk '/^Version:/ && !v {v = $2} END {print v}'; }

# Unpacks a Debian source package (with Debian's patches) once per version; prints its folder.
unpack() {
  local name=$1 version folder
  version=$(version_of "$name")
  folder=$cache/src/$name-$version
  if [[ ! -f $folder.unpacked ]]; then
    rm -rf "$folder" && mkdir -p "$folder"
    (cd "$folder" && apt-get source -q "$name=$version" >/dev/null 2>&1 \
       || apt-get source -q "$name=$version")
    touch "$folder.unpacked"
  fi
  find "$folder" -mindepth 1 -maxdepth 1 -type d | head -1
}

# Runs a build step unless its stamp (name and version) is there already.
built() { [[ -f $prefix/.$1-$2 ]]; }
stamp() { touch "$prefix/.$1-$2"; }

# What this run needs built, by version (OpenCV's by the revision of its recipe too, below).
jpeg_version=$(version_of libjpeg-turbo)
zlib_version=$(version_of zlib)
protobuf_version=$(version_of protobuf)
opencv_version=$(version_of opencv)
opencv_recipe=r3-protobuf$protobuf_version
qt_version=$(version_of qt6-base)
stamps=(libjpeg-$jpeg_version zlib-$zlib_version protobuf-$protobuf_version
        opencv-$opencv_version-$opencv_recipe)
[[ $mode == all ]] && stamps+=(qt-$qt_version)
to_build=
for s in "${stamps[@]}"; do [[ -f $prefix/.$s ]] || to_build+=" ${s%%-[0-9]*}"; done
if [[ -n $to_build ]]; then
  say "to build:$to_build"
  lock 9 "the cache $cache"
else
  lock 9 "the cache $cache" -s
fi

toolchain=$source/cmake/mingw-w64.cmake
cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
       -DCMAKE_INSTALL_PREFIX="$prefix" -DCORVANTIS_WINDOWS_PREFIX="$prefix")

if ! built libjpeg "$jpeg_version"; then
  say "building libjpeg-turbo $jpeg_version"
  dir=$(unpack libjpeg-turbo)
  cmake -S "$dir" -B "$cache/build/libjpeg" "${cross[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF >/dev/null
  cmake --build "$cache/build/libjpeg" -j "$jobs" >/dev/null
  cmake --install "$cache/build/libjpeg" >/dev/null
  stamp libjpeg "$jpeg_version"
fi

# zlib for OpenCV, as a static library.
if ! built zlib "$zlib_version"; then
  say "building zlib $zlib_version"
  dir=$(unpack zlib)
  rm -rf "$cache/build/zlib" && mkdir -p "$cache/build/zlib"
  (cd "$cache/build/zlib" &&
     for c in "$dir"/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c; do
       $host-gcc-posix -O2 -c "$c" -o "$(basename "$c" .c).o" &
       while (($(jobs -r | wc -l) >= jobs)); do wait -n; done
     done; wait
     $host-ar rcs libz.a ./*.o)
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$cache/build/zlib/libz.a" "$prefix/lib/"
  cp "$dir"/{zlib.h,zconf.h} "$prefix/include/"
  stamp zlib "$zlib_version"
fi

# protobuf for OpenCV's dnn (its ONNX reader): Debian's OpenCV source leaves out the copy OpenCV
# carries, so the library is built from Debian's protobuf source, static and without its compiler;
# OpenCV's .pb.cc files are made by Debian's protoc of the same version (protobuf-compiler).
protoc_version=$(protoc --version | awk '{print $2}')
[[ ${protobuf_version%%-*} == "$protoc_version" ]] \
  || { echo "protoc $protoc_version is not protobuf $protobuf_version" >&2; exit 1; }
if ! built protobuf "$protobuf_version"; then
  say "building protobuf $protobuf_version (the library, static)"
  dir=$(unpack protobuf)
  cmake -S "$dir" -B "$cache/build/protobuf" "${cross[@]}" -Dprotobuf_BUILD_TESTS=OFF \
    -Dprotobuf_BUILD_PROTOC_BINARIES=OFF -Dprotobuf_BUILD_SHARED_LIBS=OFF \
    -Dprotobuf_WITH_ZLIB=OFF >/dev/null
  cmake --build "$cache/build/protobuf" -j "$jobs" >/dev/null
  cmake --install "$cache/build/protobuf" >/dev/null
  mkdir -p "$prefix/share/doc/protobuf" && cp "$dir/LICENSE" "$prefix/share/doc/protobuf/LICENSE"
  stamp protobuf "$protobuf_version"
fi

# The recipe's revision (opencv_recipe, above) is part of OpenCV's stamp, so that a cache built
# by an older recipe is built again: r2 runs the face search on every core (OpenCV's pthreads
# pool, from the posix toolchain's winpthreads; OpenCV looks for pthread.h only on Unix, so it is
# told it is there); r3 adds dnn, with the protobuf above (whose version is in the stamp too:
# OpenCV's .pb.cc files are made for it).
if ! built opencv "$opencv_version-$opencv_recipe"; then
  # imgcodecs (JPEG only) is for the tests, which hold the program's decoding against OpenCV's.
  say "building OpenCV $opencv_version (core, imgproc, objdetect, dnn; imgcodecs for the tests)"
  dir=$(unpack opencv)
  cmake -S "$dir" -B "$cache/build/opencv" "${cross[@]}" \
    -DWITH_PTHREADS_PF=ON -DHAVE_PTHREAD=1 -DWITH_OPENMP=OFF \
    -DBUILD_LIST=core,imgproc,objdetect,imgcodecs,dnn -DBUILD_JPEG=OFF \
    -DWITH_PROTOBUF=ON -DBUILD_PROTOBUF=OFF -DPROTOBUF_UPDATE_FILES=ON \
    -DProtobuf_LIBRARY="$prefix/lib/libprotobuf.a" -DProtobuf_INCLUDE_DIR="$prefix/include" \
    -DProtobuf_PROTOC_EXECUTABLE=/usr/bin/protoc \
    -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" -DJPEG_INCLUDE_DIR="$prefix/include" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF \
    -DBUILD_PERF_TESTS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_opencv_apps=OFF -DBUILD_DOCS=OFF \
    -DBUILD_ZLIB=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DWITH_IPP=OFF -DWITH_ITT=OFF -DWITH_OPENCL=OFF -DWITH_OPENCLAMDFFT=OFF \
    -DWITH_OPENCLAMDBLAS=OFF -DWITH_DIRECTX=OFF -DWITH_DSHOW=OFF -DWITH_MSMF=OFF \
    -DWITH_ADE=OFF -DWITH_EIGEN=OFF -DWITH_LAPACK=OFF -DWITH_QUIRC=OFF \
    -DWITH_WIN32UI=OFF -DWITH_VTK=OFF -DWITH_GTK=OFF -DWITH_FFMPEG=OFF -DWITH_GSTREAMER=OFF \
    -DWITH_1394=OFF -DWITH_OPENEXR=OFF -DWITH_JPEG=ON -DWITH_PNG=OFF -DWITH_TIFF=OFF \
    -DWITH_WEBP=OFF -DWITH_OPENJPEG=OFF -DWITH_JASPER=OFF -DWITH_IMGCODEC_HDR=OFF \
    -DWITH_IMGCODEC_SUNRASTER=OFF -DWITH_IMGCODEC_PXM=OFF -DWITH_IMGCODEC_PFM=OFF \
    -DOPENCV_GENERATE_PKGCONFIG=OFF -DCV_TRACE=OFF -DOPENCV_ENABLE_NONFREE=OFF \
    -DOPENCV_SKIP_PYTHON_LOADER=ON -DBUILD_JAVA=OFF -DBUILD_opencv_python3=OFF \
    -DENABLE_PRECOMPILED_HEADERS=OFF -DOPENCV_FORCE_3RDPARTY_BUILD=OFF >/dev/null
  cmake --build "$cache/build/opencv" -j "$jobs" >/dev/null
  cmake --install "$cache/build/opencv" >/dev/null
  stamp opencv "$opencv_version-$opencv_recipe"
fi
# OpenCV's own word on how it runs in parallel (its build information, written by its build).
parallel=$(sed -n 's/^" *Parallel framework: *\([^\\]*\).*/\1/p' "$cache/build/opencv/modules/core/version_string.inc")
[[ -n $parallel && $parallel != none ]] || { echo "OpenCV was built without a parallel framework" >&2; exit 1; }
say "OpenCV's parallel framework: $parallel"
# OpenCV leaves out a module whose needs it does not find (dnn without protobuf) without failing.
for module in core imgproc objdetect imgcodecs dnn; do
  compgen -G "$prefix/lib/libopencv_${module}[0-9]*.a" >/dev/null \
    || { echo "OpenCV was built without its $module module" >&2; exit 1; }
done

if [[ $mode == all ]] && ! built qt "$qt_version"; then
  say "building Qt base $qt_version (Core, Gui, Widgets; windows and offscreen platforms)"
  dir=$(unpack qt6-base)
  # Only what the window uses. Tablet input is off: Debian's source leaves out the Wintab header.
  cmake -S "$dir" -B "$cache/build/qt" "${cross[@]}" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=ON \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DINPUT_opengl=dynamic \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_testlib=ON -DFEATURE_vulkan=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_jpeg=ON -DFEATURE_png=ON \
    -DFEATURE_freetype=ON -DFEATURE_harfbuzz=ON -DFEATURE_fontconfig=OFF \
    -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_tabletevent=OFF -DFEATURE_openssl=OFF >/dev/null
  cmake --build "$cache/build/qt" -j "$jobs" >/dev/null
  cmake --install "$cache/build/qt" >/dev/null
  stamp qt "$qt_version"
fi
say "libraries ready in $prefix"
# From here on the libraries are only read: other runs may use them too.
flock -s 9

# The first start of Wine makes the tests' prefix; later runs in this build folder reuse it.
if [[ ! -d $WINEPREFIX ]]; then
  say "preparing Wine in $WINEPREFIX"
  wineboot --init >/dev/null 2>&1 8>&- 9>&- || true
  wineserver -w || true
fi
# One Wine server, with its services, for the whole run: without it, a test that starts just as
# the server of the one before shuts down finds its connection reset. They are started here, away
# from the tests' output, which ctest waits on until every process holding it has ended.
wineserver -p 2>/dev/null 8>&- 9>&- || true  # or the one already running for this prefix
wine cmd /c exit </dev/null >/dev/null 2>&1 8>&- 9>&- || true
trap 'wineserver -k 2>/dev/null || true' EXIT

if [[ $mode == --core-tests ]]; then
  cmake --preset windows-cross -DCORVANTIS_WINDOWS_PREFIX="$prefix" -DCORVANTIS_BUILD_APP=OFF >/dev/null
  cmake --build --preset windows-cross -j "$jobs" --target core_tests
  say "core tests under Wine"
  ctest --preset windows-cross -j "$jobs"
  say "done"
  exit 0
fi

cmake --preset windows-cross -DCORVANTIS_WINDOWS_PREFIX="$prefix" -DCORVANTIS_BUILD_APP=ON >/dev/null
cmake --build --preset windows-cross -j "$jobs"
# Both programs carry the icon and their Chinese description (what Explorer and Task Manager show).
for program in corvantis:报名照片制作工具 corvantis-batch:报名照批量处理; do
  exe=$build/bin/${program%%:*}.exe
  resources=$($host-windres -i "$exe" -O rc)
  # windres writes the description's characters as \xNNNN.
  description=$(python3 -c 'import sys; print("".join("\\x%x" % ord(c) for c in sys.argv[1]))' \
                "${program#*:}")
  grep -q 'RT_GROUP_ICON' <<<"$resources" && grep -qF "\"FileDescription\", L\"$description\"" <<<"$resources" \
    || { echo "$exe: no icon or description" >&2; exit 1; }
done
say "core and window tests under Wine"
ctest --preset windows-cross -j "$jobs"
version=$(sed -n 's/^project(Corvantis VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
folder=$build/zip/corvantis-$version
rm -rf "$build/zip" && cmake --install "$build" --prefix "$folder" >/dev/null
# Debugging symbols stay out of what users download.
find "$build/zip" -name '*.dll' -o -name '*.exe' | xargs $host-strip --strip-unneeded
# What to start and what was tested, as Notepad reads it (UTF-8 with its mark, Windows line ends),
# and the icon of the shortcuts and the installer.
{ printf '\xef\xbb\xbf'; sed "s/@VERSION@/$version/g; s/$/\r/" tools/windows/使用说明.txt; } \
  > "$folder/使用说明.txt"
cp data/corvantis.ico "$folder/corvantis.ico"
# What the detector module reads beside the program (the cascades, the person separation model)
# and the licences and notices of what it carries go with it.
for file in "$build"/bin/haarcascade_*.xml "$build"/bin/*.onnx "$build"/bin/*.LICENSE \
            "$build"/bin/*.NOTICE protobuf.LICENSE; do
  [[ -f $folder/$(basename "$file") ]] || { echo "$(basename "$file") is not in $folder" >&2; exit 1; }
done
zip=$build/corvantis-$version-win64.zip
python3 tools/windows/package_files.py zip "$folder" "$zip"
say "wrote $zip"
# The installer installs exactly the ZIP's files, and its uninstaller removes exactly those.
lists=$build/installer && rm -rf "$lists" && mkdir -p "$lists"
python3 tools/windows/package_files.py lists "$folder" "$lists"
setup=$build/corvantis-$version-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSOURCE="$folder" -DLISTS="$lists" \
  -DOUTFILE="$setup" -DSIZE_KB="$(du -sk "$folder" | cut -f1)" tools/windows/installer.nsi
say "wrote $setup ($(du -k "$setup" | cut -f1) KB; installed: $(du -sk "$folder" | cut -f1) KB)"
bash tools/windows-road-test.sh zip "$zip"
bash tools/windows-road-test.sh installer "$setup"
bash tools/windows-road-test.sh installer "$setup" --chinese
bash tools/windows-batch-test.sh "$zip"
say "done"
