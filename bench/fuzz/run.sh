#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (and AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a while.  Not part of the
# build or the tests.
#
#   bench/fuzz/run.sh [SECONDS]      default: 180 seconds a target
#
# Needs clang and libcairo2-dev.  Crashes are left in the work directory,
# which is named at the end.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SECONDS_EACH=${1:-180}
WORK=$(mktemp -d /tmp/tersefile-fuzz.XXXXXX)
FLAGS=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$ROOT")
CAIRO=$(pkg-config --cflags --libs cairo)

build() {
  local name=$1
  shift
  echo "building $name" >&2
  # shellcheck disable=SC2086
  clang++ "${FLAGS[@]}" "$ROOT/bench/fuzz/$name.cpp" "$@" $CAIRO -o "$WORK/$name"
}
# The printer interpreters; the PDF target adds the cairo output.
PRINTER=("$ROOT"/virtual_printer/{virtual_printer,printer_interpreter,epson_interpreter,pcl_interpreter,pcl_soft_font}.cpp)
build render_fuzz "${PRINTER[@]}"
build render_pdf_fuzz "${PRINTER[@]}" "$ROOT/virtual_printer/cairo_page_output.cpp" "$ROOT/platform/cp437.cpp"
build utf8_fuzz "$ROOT/platform/cp437.cpp"

# Seeds: the shipped soft font with some text after it, the codes the program
# sends, and a line of each kind of text.
mkdir -p "$WORK/seeds/render" "$WORK/seeds/utf8"
{ printf '\x02'; cat "$ROOT/data/TINY3.SFP"; printf '\e(1333X\e&l12D\e&a0RHello | world\r\n\f\r\n\eE\r\n'; } > "$WORK/seeds/render/laser"
printf '\x00\eM\x0f\eS0\e1 Tersefile Page 1  -- DOC.TXT\r\n\r\nline | line\r\n\f\r\n' > "$WORK/seeds/render/type1"
printf '\x01\e\x05\x00\x0f\e1\eS\x01text\r\n\e+#\eM\x00more\r\n' > "$WORK/seeds/render/type23"
printf 'caf\xc3\xa9 \xc3\xbc \xe2\x94\x80 \xe6\xbc\xa2' > "$WORK/seeds/utf8/mixed"
printf 'plain ascii' > "$WORK/seeds/utf8/ascii"
printf '\x82\x81 code page 437' > "$WORK/seeds/utf8/cp437"

# Fontconfig and cairo keep caches for the whole process, which the leak
# checker would report: leaks are not looked for.
failed=0
run() {
  local name=$1 seeds=$2
  mkdir -p "$WORK/corpus-$name"
  echo "running $name for $SECONDS_EACH s" >&2
  if ! (cd "$WORK" && ASAN_OPTIONS=detect_leaks=0 "./$name" -max_total_time="$SECONDS_EACH" -max_len=65536 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$WORK/$name-" "corpus-$name" "$seeds" \
        > "$WORK/$name.log" 2>&1); then
    echo "$name FOUND A FAULT: see $WORK/$name.log" >&2
    failed=1
  fi
  grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$WORK/$name.log" >&2 || true
}
run render_fuzz "$WORK/seeds/render"
run render_pdf_fuzz "$WORK/seeds/render"
run utf8_fuzz "$WORK/seeds/utf8"
echo "done; corpora, logs and any crash files are in $WORK" >&2
exit $failed
