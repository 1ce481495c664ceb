#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (and AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a while, the three at once.
# scripts/test runs it after the tests (TF_FUZZ_SECONDS).
#
#   bench/fuzz/run.sh [SECONDS]      default: 180 seconds a target
#
# Needs clang, libFuzzer (Debian: clang, libclang-rt-14-dev; scripts/deps.sh
# lists them as FUZZ_PACKAGES) and the build's libraries.  The build is in
# build-fuzz (TF_FUZZ_BUILD names another); crashes are left in the work
# directory, which is named at the end.  The exit status is 1 when a target
# found a fault or could not be built.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SECONDS_EACH=${1:-180}
BUILD=${TF_FUZZ_BUILD:-$ROOT/build-fuzz}
WORK=$(mktemp -d /tmp/tersefile-fuzz.XXXXXX)
TARGETS=(render_fuzz render_pdf_fuzz utf8_fuzz)

echo "building the fuzz targets in $BUILD" >&2
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DTF_FUZZ=ON > "$WORK/build.log" 2>&1 &&
  cmake --build "$BUILD" -j "$(nproc)" --target "${TARGETS[@]}" >> "$WORK/build.log" 2>&1 || {
  tail -30 "$WORK/build.log" >&2
  echo "the fuzz targets could not be built: see $WORK/build.log" >&2
  exit 1
}

# Seeds: the shipped soft font with some text after it, a font of the print
# job's own whose header names its characters, the codes the program sends,
# and a line of each kind of text.
mkdir -p "$WORK/seeds/render" "$WORK/seeds/utf8"
{ printf '\x02'; cat "$ROOT/data/TINY3.SFP"; printf '\e(1333X\e&l12D\e&a0RHello | world\r\n\f\r\n\eE\r\n'; } > "$WORK/seeds/render/laser"
comment="Unicode: 00E9 03A9 4E2D"
for ((code = 36; code <= 255; ++code)); do comment+=" -"; done
{
  # Laser (5 % 3 == 2, and odd for render_pdf_fuzz), in pieces of 2 bytes.
  printf '\x05\e*c1334D\e)s%dW' $((64 + ${#comment}))
  # A proportional 8-bit bitmap font, cells 24 x 20 dots, baseline 16 down.
  printf '\x00\x40\x00\x02\x00\x00\x00\x10\x00\x18\x00\x14\x00\x01\x00\x31\x00\x30\x00\x50'
  head -c 44 /dev/zero
  printf '%s' "$comment"
  # A 12 x 20 glyph, an 8 x 16 one and a 16 x 16 one two cells wide.
  printf '\e*c33E\e(s56W\x04\x00\x0e\x01\x00\x00\x00\x00\x00\x10\x00\x0c\x00\x14\x00\x30'
  printf '\xf0\x30%.0s' {1..20}
  printf '\e*c34E\e(s32W\x04\x00\x0e\x01\x00\x00\x00\x02\x00\x0e\x00\x08\x00\x10\x00\x30'
  printf '\x5a%.0s' {1..16}
  printf '\e*c35E\e(s48W\x04\x00\x0e\x01\x00\x00\x00\x04\x00\x0e\x00\x10\x00\x10\x00\x60'
  printf '\x81\x7e%.0s' {1..16}
  printf '\e&a0R\e(1334X!"#\f'
} > "$WORK/seeds/render/named"
# The tokens of font downloads and their comment.
printf '%s\n' '"\x1b*c"' '"\x1b)s"' '"\x1b(s"' '"\x1b("' '"Unicode:"' '" -"' '" 03A9"' '" 10FFFF"' \
  > "$WORK/render.dict"
printf '\x00\eM\x0f\eS0\e1 Tersefile Page 1  -- DOC.TXT\r\n\r\nline | line\r\n\f\r\n' > "$WORK/seeds/render/type1"
printf '\x01\e\x05\x00\x0f\e1\eS\x01text\r\n\e+#\eM\x00more\r\n' > "$WORK/seeds/render/type23"
printf 'caf\xc3\xa9 \xc3\xbc \xe2\x94\x80 \xe6\xbc\xa2' > "$WORK/seeds/utf8/mixed"
printf 'plain ascii' > "$WORK/seeds/utf8/ascii"
printf '\x82\x81 code page 437' > "$WORK/seeds/utf8/cp437"

# Fontconfig and cairo keep caches for the whole process, which the leak
# checker would report: leaks are not looked for.
run() {
  local name=$1 seeds=$2
  shift 2
  mkdir -p "$WORK/corpus-$name"
  (cd "$WORK" && ASAN_OPTIONS=detect_leaks=0 "$BUILD/bench/fuzz/$name" -max_total_time="$SECONDS_EACH" "$@" \
    -max_len=65536 -rss_limit_mb=2048 -timeout=25 -print_final_stats=1 -artifact_prefix="$WORK/$name-" \
    "corpus-$name" "$seeds" > "$WORK/$name.log" 2>&1)
}
echo "running ${TARGETS[*]} for $SECONDS_EACH s each" >&2
pids=()
run render_fuzz "$WORK/seeds/render" -dict="$WORK/render.dict" &
pids+=($!)
run render_pdf_fuzz "$WORK/seeds/render" -dict="$WORK/render.dict" &
pids+=($!)
run utf8_fuzz "$WORK/seeds/utf8" &
pids+=($!)
failed=0
for i in "${!TARGETS[@]}"; do
  name=${TARGETS[$i]}
  if ! wait "${pids[$i]}"; then
    echo "$name FOUND A FAULT: see $WORK/$name.log" >&2
    grep -E '^(==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)' "$WORK/$name.log" >&2 || true
    failed=1
  fi
  echo "$name:" >&2
  grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$WORK/$name.log" >&2 || true
done
echo "done; corpora, logs and any crash files are in $WORK" >&2
exit $failed
