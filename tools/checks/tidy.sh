#!/usr/bin/env bash
# Every C++ source the ci build compiles, and the repository's headers they include, as
# clang-tidy 14 finds them with the checks of .clang-tidy, and the coroutine rules clang-tidy 14
# has no check for, matched by clang-query 14 (see COROUTINE_RULES below):
#
#   tools/checks/tidy.sh            every source of the ci build (run it after building ci)
#   tools/checks/tidy.sh FILE...    the sources named
#
# Each finding is reported once as FILE:LINE:COLUMN: warning: ... [check], and the check fails
# when there is one. The files are read in parallel, one process per core (TIDY_JOBS to change
# it).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=build/ci
jobs=${TIDY_JOBS:-$(nproc)}

if [ ! -f "$build/compile_commands.json" ]; then
  echo "$build/compile_commands.json is missing: configure and build the ci preset first" >&2
  exit 2
fi
if [ $# -eq 0 ]; then
  # The sources of the repository itself, not those the build generates (moc, resources).
  mapfile -t files < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
    grep -v "^$root/build/" | sort -u)
else
  mapfile -t files < <(realpath -- "$@")
fi

# The coroutine checks of later clang-tidy versions, as clang-query matchers. A coroutine's body
# is no compound statement (nor a function try block).
read -r -d '' COROUTINE_RULES <<'QUERIES' || true
set output diag
let coroutine hasBody(stmt(unless(anyOf(compoundStmt(), cxxTryStmt()))))
match parmVarDecl(hasType(referenceType()), hasDeclContext(functionDecl(coroutine))).bind("cppcoreguidelines-avoid-reference-coroutine-parameters")
match cxxMethodDecl(coroutine, ofClass(cxxRecordDecl(isLambda(), has(fieldDecl())))).bind("cppcoreguidelines-avoid-capturing-lambda-coroutines")
QUERIES
declare -A rule_text=(
  [cppcoreguidelines-avoid-reference-coroutine-parameters]="a coroutine's parameter is a reference: what it names may be gone when the frame resumes; pass a value or a pointer"
  [cppcoreguidelines-avoid-capturing-lambda-coroutines]="a lambda coroutine captures: the lambda may be gone when the frame resumes; pass what it needs as parameters"
)

tidy_report=$(mktemp)
query_report=$(mktemp)
queries=$(mktemp)
trap 'rm -f "$tidy_report" "$query_report" "$queries"' EXIT
printf '%s\n' "$COROUTINE_RULES" >"$queries"

# The repository's headers, also as the layers of the build reach them.
folders='(app|base|bench|commandline|console|fuzz|osc|pages|platform|protocol|remote|settings|sim|tests|tools|ui|unitlink)'
headers="^$root/($build/layers/[^/]+/)?$folders/"
printf '%s\0' "${files[@]}" |
  xargs -0 -P "$jobs" -n 4 clang-tidy-14 -p "$build" --quiet --header-filter="$headers" \
    >"$tidy_report" 2>/dev/null || true
mapfile -t coroutine_files < <(grep -l -w co_await -- "${files[@]}" || true)
if [ ${#coroutine_files[@]} -gt 0 ]; then
  printf '%s\0' "${coroutine_files[@]}" |
    xargs -0 -P "$jobs" -n 4 clang-query-14 -p "$build" -f "$queries" >"$query_report" 2>/dev/null ||
    true
fi

# FILE:LINE:COLUMN: ..., the file named as in the repository; headers outside it are left out.
in_repository() {
  sed -E -n "s#^$root/($build/layers/[^/]+/)?($folders/[^:]*:[0-9]+:[0-9]+: .*)#\2#p"
}
mapfile -t findings < <(
  {
    # Either report may hold nothing.
    grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error): ' "$tidy_report" | in_repository || true
    grep -E ': note: "cppcoreguidelines-[a-z-]+" binds here$' "$query_report" | in_repository |
      while IFS= read -r line; do
        rule=${line##*: note: \"}
        rule=${rule%%\"*}
        echo "${line%%: note: *}: warning: ${rule_text[$rule]} [$rule]"
      done || true
  } | sort -u)
if [ ${#findings[@]} -gt 0 ]; then
  printf '%s\n' "${findings[@]}"
  mapfile -t offending < <(printf '%s\n' "${findings[@]}" | cut -d: -f1 | sort -u)
  echo "${#offending[@]} files have clang-tidy findings: ${offending[*]}" >&2
  exit 1
fi
