#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# Installs the Debian packages the build and the tests need, and only those
# that are missing. Runs apt-get through sudo when not root.
set -euo pipefail

packages=(
  cmake g++ make pkg-config     # the build
  dpkg-dev                      # apt-get source unpacks libmng with dpkg-source;
                                # make package: dpkg-shlibdeps, dpkg-deb
  patch                         # the project's own libmng patches
  man-db groff-base             # the manual pages' test renders them with man
  bash-completion               # the completion's test loads it as bash does
  zlib1g-dev libjpeg-dev        # what libmng decodes with
  libpng-dev                    # reading PNG back in the tests and benchmarks
  libdeflate-dev                # the host's fast PNG compression
  libwebp-dev                   # animated WebP: libwebp's still encoder,
                                # and its demuxer reading them back in the tests
  libgif-dev                    # animated GIF: giflib writes them, and reads
                                # them back in the tests
  libimagequant-dev             # GIF frames of more than 256 colours reduced
  libseccomp-dev                # the decode worker's system-call allow-list
  strace                        # a test watches the worker's system calls
  webp                          # the tests read WebP back with webpmux, dwebp
  ffmpeg                        # the tests decode animated PNGs with ffmpeg
  libgtest-dev                  # the tests
  libbenchmark-dev              # the benchmarks
  tmux                          # the terminal tests drive real terminals
  locales                       # the settings' test compiles a locale whose
                                # decimal sign is a comma
  python3-pil                   # animated PNGs and GIFs read back by a reader
                                # of their own
  shared-mime-info libglib2.0-bin  # the MIME entry's test: update-mime-database,
                                # and gio to ask the database
  bubblewrap                    # the thumbnailer's test in GNOME's sandbox
  lintian                       # the package's test: Debian's own checks
  libgdk-pixbuf-2.0-dev         # the gdk-pixbuf loader
  libgdk-pixbuf2.0-bin          # gdk-pixbuf-query-loaders and
                                # gdk-pixbuf-thumbnailer, for its tests
  python3-gi gir1.2-gdkpixbuf-2.0  # the loader's tests drive gdk-pixbuf
                                # from /usr/bin/python3
)

# Optional groups, named on the command line.
for group in "$@"; do
  case "$group" in
    # make fuzz: libFuzzer; make fuzz-coverage: llvm-profdata and llvm-cov
    fuzz) packages+=(clang libclang-rt-14-dev llvm-14) ;;
    *) echo "install-deps: no package group named $group" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: these packages are missing and there is no sudo: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another apt-get at work (a second build, the machine's own updates) is
# waited for rather than failing the build.
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
