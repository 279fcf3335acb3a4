#!/usr/bin/env bash
# Builds release, asan, the ARM64 cross build and the fuzz targets, runs every
# test through ctest (the ARM64 ones under emulation), then runs each fuzz
# target briefly. FUZZ_SECONDS sets the time per fuzz target (default 6).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
toskavel_install_deps "${TOSKAVEL_BUILD_PACKAGES[@]}" "${TOSKAVEL_TEST_PACKAGES[@]}"

jobs=$(nproc)
passed=0
failed=0

status=0
# What failed, by name, repeated beside the total so that the end of the
# output says it.
failures=$(mktemp)
unsteady=$(mktemp)
work=$(mktemp -d)
# The build running in the background, if any (its own process group).
background_pid=""
cleanup() {
    [ -z "$background_pid" ] || kill -- -"$background_pid" 2>/dev/null || true
    rm -rf "$failures" "$unsteady" "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The code's layout is clang-format's (.clang-format).
echo "=== layout (at ${SECONDS} s) ==="
format_log=$(mktemp)
if git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror 2>"$format_log"; then
    echo "layout: ok"
    passed=$((passed + 1))
else
    head -n 40 "$format_log"
    echo "layout: FAILED (run clang-format -i on the files above)"
    echo "layout: FAILED" >>"$failures"
    failed=$((failed + 1))
    status=1
fi
rm -f "$format_log"

# Failed entries of a ctest log, one "NUMBER - NAME (WHY)" a line.
failed_entries() {
    sed -n '/^The following tests FAILED:/,$p' "$1" | grep -E '^[[:space:]]+[0-9]+ - ' | sed -E 's/^[[:space:]]+//' || true
}
# The summary line of a ctest log; none when ctest ended before it.
ctest_summary() {
    grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1 || true
}

# Runs a build's tests. An entry that fails is run once more on its own: one
# that passes then is counted as passed but named at the end as unsteady, so
# that a test that depends on the machine's speed or load is seen and mended
# without a shared machine's bad minute turning the whole run red; one that
# fails twice fails.
run_ctest() {
    local dir=$1 log
    log=$(mktemp)
    local rc=0
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 2>&1 | tee "$log" || rc=$?
    [ "${PIPESTATUS[0]}" -ne 0 ] && rc=1
    local line
    line=$(ctest_summary "$log")
    # A ctest that crashed, was killed or ran no test: what it ran is not
    # known, so the build's tests count as one failed entry.
    if [ -z "$line" ]; then
        rm -f "$log"
        echo "ctest in $dir ended without its summary (it crashed, was killed or ran no test)" >&2
        echo "$(basename "$dir"): ctest ended without its summary" >>"$failures"
        failed=$((failed + 1))
        return 1
    fi
    local nfail total first
    nfail=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    first=$(failed_entries "$log")
    if [ "$nfail" -gt 0 ] && [ -n "$first" ]; then
        echo "=== $(basename "$dir"): running the $nfail failed entries again ==="
        rc=0
        ctest --test-dir "$dir" --rerun-failed --output-on-failure -j 1 --timeout 300 2>&1 | tee "$log" || rc=$?
        [ "${PIPESTATUS[0]}" -ne 0 ] && rc=1
        local again entry name ended
        again=$(failed_entries "$log")
        # Only a second run that reached its summary says an entry passed.
        ended=$(ctest_summary "$log")
        nfail=0
        while IFS= read -r entry; do
            name=$(sed -E 's/^[0-9]+ - ([^ ]+).*/\1/' <<<"$entry")
            if [ -z "$ended" ]; then
                nfail=$((nfail + 1))
                echo "$(basename "$dir"): $entry (run again: ctest ended without its summary)" >>"$failures"
            elif grep -qF -- " - $name (" <<<"$again"; then
                nfail=$((nfail + 1))
                echo "$(basename "$dir"): $entry" >>"$failures"
            else
                echo "$(basename "$dir"): $name (failed once, passed when run again)" >>"$unsteady"
            fi
        done <<<"$first"
    fi
    rm -f "$log"
    passed=$((passed + total - nfail))
    failed=$((failed + nfail))
    [ "$nfail" -eq 0 ] || rc=1
    return $rc
}

# TOSKAVEL_DROP_BUILDS=1 (as .ci/run sets) removes each build once its tests
# have run, so that the disk holds at most two builds at a time.
drop_build() {
    [ "${TOSKAVEL_DROP_BUILDS:-0}" = 1 ] && rm -rf "$1"
    return 0
}

# Each build after the first compiles while the tests of the one before it
# run. Those tests spend much of their time waiting (windows on Xvfb, the
# programs they start, their time limits), and a build at the lowest
# scheduling class (SCHED_IDLE, below nice 19) takes only the time they leave
# idle, so the tests run as fast as they would alone. A build's output is
# kept and shown when the run reaches it.
flavours=(release asan)
[ -x scripts/test-arm64.sh ] && [ "${TOSKAVEL_SKIP_ARM64:-0}" != 1 ] && flavours+=(aarch64)
flavours+=(fuzz)

build_flavour() {
    case $1 in
        aarch64) scripts/test-arm64.sh build ;;
        fuzz)
            cmake --preset fuzz -DTOSKAVEL_WERROR=ON >/dev/null &&
                cmake --build build/fuzz -j "$jobs" --target toskavel_fuzz_targets
            ;;
        *)
            cmake --preset "$1" -DTOSKAVEL_WERROR=ON >/dev/null &&
                cmake --build "build/$1" -j "$jobs"
            ;;
    esac
}

# Starts a build in the background, in a process group of its own, at the
# lowest priority the system grants.
background_began=0
start_build() {
    background_began=$SECONDS
    set -m
    (
        chrt --idle --pid 0 "$BASHPID" 2>/dev/null || true
        renice -n 19 -p "$BASHPID" >/dev/null 2>&1 || true
        build_flavour "$1"
    ) >"$work/$1.build.log" 2>&1 &
    background_pid=$!
    set +m
}
# A build that failed counts as one failed entry and its tests are not run;
# the builds after it still run, so that one broken flavour does not hide
# what the others would say.
build_failed() {
    echo "$1 build: FAILED"
    echo "$1: the build" >>"$failures"
    failed=$((failed + 1))
    status=1
}
# Waits for the background build and shows its output; false when it failed.
finish_build() {
    local rc=0
    wait "$background_pid" || rc=$?
    background_pid=""
    echo "=== $1 build (at ${SECONDS} s; begun at ${background_began} s beside the tests before it) ==="
    cat "$work/$1.build.log"
    [ "$rc" -eq 0 ] || build_failed "$1"
    return "$rc"
}
# The tests of one build.
test_flavour() {
    case $1 in
        release | asan) run_ctest "build/$1" || status=1 ;;
        aarch64)
            echo "=== aarch64 tests (emulated) (at ${SECONDS} s) ==="
            local arm_log arm_rc=0
            arm_log=$(mktemp)
            scripts/test-arm64.sh test 2>&1 | tee "$arm_log" || arm_rc=$?
            [ "${PIPESTATUS[0]}" -ne 0 ] && arm_rc=1
            sed -n 's/^test-arm64: unsteady: /aarch64: /p' "$arm_log" >>"$unsteady"
            rm -f "$arm_log"
            if [ "$arm_rc" -eq 0 ]; then
                passed=$((passed + 1))
            else
                failed=$((failed + 1))
                status=1
                echo "aarch64: the emulated run" >>"$failures"
            fi
            ;;
    esac
}

echo "=== release build (at ${SECONDS} s) ==="
built=1
build_flavour release || { built=0; build_failed release; }
for ((i = 0; i < ${#flavours[@]}; i++)); do
    flavour=${flavours[i]}
    if [ "$i" -gt 0 ]; then
        built=1
        finish_build "$flavour" || built=0
    fi
    [ "$flavour" = fuzz ] && break
    start_build "${flavours[i + 1]}"
    if [ "$built" = 1 ]; then
        [ "$flavour" = aarch64 ] || echo "=== $flavour tests (at ${SECONDS} s) ==="
        test_flavour "$flavour"
    fi
    drop_build "build/$flavour"
done

echo "=== fuzz targets (at ${SECONDS} s) ==="
seconds=${FUZZ_SECONDS:-6}
# Each target runs alone for its time; as many run at once as there are cores.
fuzz_one() {
    local target=$1 seconds=$2 work=$3 name
    name=$(basename "$target" _fuzz)
    mkdir -p "$work/$name"
    local seeds=() options=() line
    [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
    # fuzz/NAME_fuzz.options: the target's own libFuzzer flags, one a line.
    if [ -f "fuzz/${name}_fuzz.options" ]; then
        while IFS= read -r line; do
            case $line in '' | '#'*) ;; *) options+=("$line") ;; esac
        done <"fuzz/${name}_fuzz.options"
    fi
    if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${options[@]}" \
        -artifact_prefix="$work/$name-" "$work/$name" "${seeds[@]}" >"$work/$name.log" 2>&1; then
        echo "fuzz $name: ok ($(grep -Eo '#[0-9]+' "$work/$name.log" | tail -n 1 | tr -d '#') runs)"
    else
        echo "fuzz $name: FAILED"
        tail -n 40 "$work/$name.log"
    fi
}
export -f fuzz_one
targets=()
# Targets left by an earlier build are not this source's: a failed fuzz build
# runs none.
if [ "$built" = 1 ]; then
    for target in build/fuzz/fuzz/*_fuzz; do
        [ -x "$target" ] && targets+=("$target")
    done
fi
: >"$work/results.txt"
[ ${#targets[@]} -eq 0 ] ||
    printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$@"' _ {} "$seconds" "$work" >"$work/results.txt"
cat "$work/results.txt"
fuzz_ok=$(grep -c ': ok (' "$work/results.txt" || true)
fuzz_failed=$(grep -c ': FAILED$' "$work/results.txt" || true)
passed=$((passed + fuzz_ok))
failed=$((failed + fuzz_failed))
[ "$fuzz_failed" -eq 0 ] || status=1
[ $((fuzz_ok + fuzz_failed)) -eq ${#targets[@]} ] || { echo "fuzz: some targets did not report" >&2; status=1; }

grep ': FAILED$' "$work/results.txt" >>"$failures" || true
if [ -s "$unsteady" ]; then
    echo "unsteady (mend these):"
    cat "$unsteady"
fi
if [ -s "$failures" ]; then
    echo "failed:"
    cat "$failures"
fi
echo "total: $passed passed, $failed failed (in ${SECONDS} s)"
exit $status
