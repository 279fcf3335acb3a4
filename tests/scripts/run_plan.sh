#!/bin/sh
# scripts/run.sh builds only the programs it runs: each program it starts is
# among its build targets, and those targets pull in no test, benchmark or
# GoogleTest code, so a fresh clone's first window does not wait for them.
#   run_plan.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1
build=$2
run="$src/scripts/run.sh"

targets=$(sed -n 's/^run_programs=(\(.*\))$/\1/p' "$run")
[ -n "$targets" ] || { echo "run.sh names no run_programs=(...)"; exit 1; }

# Every build/release/.../NAME the script starts must be built by it.
for program in $(grep -o 'build/release/[A-Za-z0-9_/.-]*' "$run" | grep -v '/sample$' | xargs -n1 basename | sort -u); do
    case " $targets " in
    *" $program "*) ;;
    *) echo "run.sh starts $program but does not build it"; exit 1 ;;
    esac
done

# shellcheck disable=SC2086
inputs=$(ninja -C "$build" -t inputs $targets)
bad=$(printf '%s\n' "$inputs" | grep -E 'gtest|gmock|benchmark|/bench/|_test\.cpp|_bench\.cpp' || true)
if [ -n "$bad" ]; then
    echo "run.sh's programs pull in test or benchmark code:"
    printf '%s\n' "$bad" | head -n 10
    exit 1
fi
echo "run.sh builds $targets and nothing of the tests"
