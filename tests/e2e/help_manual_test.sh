# --help, the manual and the README tell of the same options and environment
# variables: every option and variable that --help lists is in the manual and
# in the README, and every long option of the manual is in --help; the bash
# completion offers every option --help lists, and the values of those that
# take a few names.
#   bash help_manual_test.sh <path-to-tersefile> <source-dir>
set -u
PROG=$1
SRC=$2
fail() {
  echo "FAIL help_manual_test: $*" >&2
  exit 1
}

help=$("$PROG" --help) || fail "tersefile --help failed"
batch_help=$("$PROG" --batch --help) || fail "tersefile --batch --help failed"
[ "$help" = "$batch_help" ] || fail "tersefile --batch --help is not tersefile --help"
# The manual as text: roff's \- is a minus, font changes go.
manual=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$SRC/docs/tersefile.1")
readme=$(cat "$SRC/README.md")

# Options as --help writes them: after a blank or a comma (a "-" inside a
# word or a path is not an option).
options=$(grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' <<< "$help" | grep -oE -- '--?[a-z][a-z-]*' | sort -u)
variables=$(grep -oE '\bT(ERSEFIL|F[A-Z]+)\b' <<< "$help" | sort -u)
[ "$(wc -l <<< "$options")" -ge 12 ] || fail "too few options found in --help: $options"
[ "$(wc -l <<< "$variables")" -ge 7 ] || fail "too few variables found in --help: $variables"

missing=""
for word in $options $variables; do
  grep -qwF -- "$word" <<< "$manual" || missing+=" $word(manual)"
  grep -qwF -- "$word" <<< "$readme" || missing+=" $word(README)"
done
for word in $(grep -oE -- '--[a-z][a-z-]*' <<< "$manual" | sort -u); do
  grep -qwF -- "$word" <<< "$help" || missing+=" $word(--help)"
done
# Options --help's pattern above does not catch (capitals), and those of a
# print tool's habits, by name.
for word in -q --quiet -h -P -d -n --sides --title --paper TFPAPER; do
  grep -qwF -- "$word" <<< "$help" || missing+=" $word(--help)"
  grep -qwF -- "$word" <<< "$manual" || missing+=" $word(manual)"
  grep -qwF -- "$word" <<< "$readme" || missing+=" $word(README)"
done
completion=$(cat "$SRC/completions/tersefile")
for word in $options -P one-sided two-sided-long-edge two-sided-short-edge a4 letter legal; do
  grep -qwF -- "$word" <<< "$completion" || missing+=" $word(completion)"
done
[ -z "$missing" ] || fail "not told everywhere:$missing"

echo "PASS help_manual_test"
