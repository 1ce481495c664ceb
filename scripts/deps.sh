# Debian packages the project needs, and installing those that are missing.
# Sourced by scripts/demo and scripts/test.

# To build: the compiler, CMake, pkg-config, ncursesw (the terminal), cairo
# (the virtual printer's PNG, PostScript and SVG pages, and the outlines of
# its built-in face in the PDF), libcups (printing to CUPS queues), libpaper
# (the system's default paper), zlib (which compresses the PNG sheets;
# cairo's own package brings it too), libdeflate (which compresses the PDF
# pages), utf8proc (the cells a character takes, composition, the
# closest forms of characters in code page 437), FriBidi (right-to-left lines
# in visual order, Arabic letters joined) and FreeType (which reads the
# bitmap fonts below).  With them, what the program reads at run time: the
# bitmap fonts the laser printer's extra soft fonts take their glyphs from,
# the 6x10 "fixed" font of xfonts-base (also the source of the laser soft
# font, so the test that makes that font again runs) and GNU Unifont of
# xfonts-unifont; without them those characters print as stand-ins and the
# program names the package.  The sheet viewer's pictures in the terminal:
# libchafa (sixel, braille and block characters) and libpng (the PNG images
# of kitty's graphics protocol).
BUILD_PACKAGES="g++ cmake make pkg-config libncurses-dev libcairo2-dev libcups2-dev libpaper-dev zlib1g-dev libdeflate-dev libutf8proc-dev libfribidi-dev libfreetype-dev xfonts-base xfonts-unifont libchafa-dev libpng-dev"
# To test as well: GoogleTest, tmux as the real terminal emulator of the
# end-to-end tests (with procps for pgrep), poppler-utils (pdfinfo, pdftotext) to read back the
# virtual printer's PDF pages, and cups-daemon and
# cups-client, a private CUPS scheduler with its queue tools (lpadmin,
# lpstat) that the CUPS printing tests start and print through, and
# clang-format-14, the one version whose output the format check holds the
# code to.  The sheet viewer's pictures in real graphical terminals
# (tests/e2e/graphics_lib.sh): a private X server (xvfb), xterm as a VT340
# for sixel and kitty for its graphics protocol, kitty's OpenGL on Mesa's
# software renderer (libgl1-mesa-dri), the terminals' font
# (fonts-dejavu-core), the X clients of x11-utils (xdpyinfo, xwininfo) and
# x11-apps (xwd, for a look at a failing run's screen by hand), screenshots
# and their comparison (imagemagick) and keys typed into the terminal
# (xdotool).
TEST_PACKAGES="libgtest-dev tmux procps poppler-utils cups-daemon cups-client clang-format-14 xvfb xterm kitty libgl1-mesa-dri fonts-dejavu-core x11-utils x11-apps imagemagick xdotool"
# To fuzz (bench/fuzz/run.sh, which scripts/test runs after the tests):
# clang and its libFuzzer runtime with the sanitizers.
FUZZ_PACKAGES="clang libclang-rt-14-dev"

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then
      sudo=sudo
    else
      echo "Missing packages: ${missing[*]}; run this as root to install them." >&2
      return 1
    fi
  fi
  echo "Installing ${missing[*]} ..." >&2
  $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build DIR [CMAKE-OPTIONS...]: configures and builds; TF_TARGET, when set,
# builds that target only.
build() {
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
    cmake --build "$dir" -j "$(nproc)" ${TF_TARGET:+--target "$TF_TARGET"}
}
