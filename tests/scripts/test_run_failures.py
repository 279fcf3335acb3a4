"""scripts/test.sh when part of its run fails or dies: a failed build's
tests are not run and the builds after it still are; a ctest that ends
before its summary (a crash), an entry that fails again when run again, or
again ends before its summary (killed), and a layout failure each count as
failed; an entry that passes when run again counts as passed and is named as
unsteady. In every case the run ends with the list of what failed, one line
for each failure the total counts, and with a non-zero status exactly when
something failed.

The script runs on a copy of itself in a temporary tree, where cmake, ctest,
git, clang-format, dpkg-query and scripts/test-arm64.sh are stand-ins that
log their calls: a build named in FAIL_BUILDS fails; a ctest run has four
entries, which pass unless CTEST_<FLAVOUR> says how the run goes (see
CTEST_RUNS); clang-format fails when LAYOUT_FAILS is 1; and the fuzz build
makes one fuzz target that passes.

    test_run_failures.py SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE = sys.argv[1]
CTEST_ENTRIES = 4

# How a flavour's ctest runs go: the entries its runs pass, what the list of
# what failed says of them, and what the list of unsteady entries says.
# Entry 3 is the one that fails in the first run.
CTEST_RUNS = {
    "pass": (4, [], []),
    # dies on a signal before its summary
    "crash": (0, ["ctest ended without its summary"], []),
    # fails in the first run and in the second
    "fails": (3, ["3 - third (Failed)"], []),
    # fails in the first run and passes in the second
    "flaky": (4, [], ["third (failed once, passed when run again)"]),
    # fails in the first run; the second is killed before its summary
    "rerun-killed": (3, ["3 - third (Failed) (run again: ctest ended without its summary)"], []),
}


def write(path, text, mode=0o755):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


def make_tree(top):
    os.makedirs(os.path.join(top, "scripts"))
    os.makedirs(os.path.join(top, "bin"))
    for name in ("test.sh", "deps.sh"):
        shutil.copy(os.path.join(SOURCE, "scripts", name), os.path.join(top, "scripts", name))
    log = os.path.join(top, "calls")
    b = os.path.join(top, "bin")
    write(os.path.join(b, "dpkg-query"), "#!/bin/sh\necho 'install ok installed'\n")
    write(os.path.join(b, "git"), "#!/bin/sh\nexit 0\n")
    write(
        os.path.join(b, "clang-format"),
        """#!/bin/sh
[ "$LAYOUT_FAILS" = 1 ] || exit 0
echo "engine/x.cpp:1:1: error: code should be clang-formatted" >&2
exit 1
""",
    )
    write(
        os.path.join(b, "cmake"),
        """#!/bin/sh
[ "$1" = --build ] || exit 0
flavour=$(basename "$2")
echo "build $flavour" >> "%s"
case " $FAIL_BUILDS " in *" $flavour "*) echo "stand-in: $flavour does not compile"; exit 1 ;; esac
if [ "$flavour" = fuzz ]; then
    mkdir -p build/fuzz/fuzz
    printf '#!/bin/sh\\necho "#7 DONE"\\n' > build/fuzz/fuzz/fresh_fuzz
    chmod +x build/fuzz/fuzz/fresh_fuzz
fi
exit 0
"""
        % log,
    )
    write(
        os.path.join(b, "ctest"),
        """#!/bin/sh
flavour=$(basename "$2")
eval "how=\\${CTEST_$flavour:-pass}"
failed_third() {
    echo "$1%% tests passed, 1 tests failed out of $2"
    echo
    echo "The following tests FAILED:"
    printf '\\t  3 - third (Failed)\\n'
    echo "Errors while running CTest"
    exit 8
}
if [ "$3" = --rerun-failed ]; then
    echo "rerun $flavour" >> "%s"
    case $how in
        fails) failed_third 0 1 ;;
        rerun-killed) echo "    Start 3: third"; kill -KILL $$ ;;
    esac
    echo "100%% tests passed, 0 tests failed out of 1"
    exit 0
fi
echo "ctest $flavour" >> "%s"
case $how in
    crash) echo "    Start 1: first"; ulimit -c 0; kill -SEGV $$ ;;
    fails | flaky | rerun-killed) failed_third 75 %d ;;
esac
echo "100%% tests passed, 0 tests failed out of %d"
"""
        % (log, log, CTEST_ENTRIES, CTEST_ENTRIES),
    )
    write(
        os.path.join(top, "scripts", "test-arm64.sh"),
        """#!/bin/sh
echo "arm64 $1" >> "%s"
if [ "$1" = build ]; then
    case " $FAIL_BUILDS " in *" aarch64 "*) echo "stand-in: aarch64 does not compile"; exit 1 ;; esac
fi
exit 0
"""
        % log,
    )
    return b


def run(fail_builds, stale_fuzz_target, ctest_runs, layout_fails):
    with tempfile.TemporaryDirectory() as top:
        bin_dir = make_tree(top)
        if stale_fuzz_target:
            os.makedirs(os.path.join(top, "build/fuzz/fuzz"))
            write(os.path.join(top, "build/fuzz/fuzz/stale_fuzz"), '#!/bin/sh\necho "#3 DONE"\n')
        env = dict(os.environ)
        env["PATH"] = bin_dir + ":" + env["PATH"]
        env["FAIL_BUILDS"] = " ".join(fail_builds)
        env["LAYOUT_FAILS"] = "1" if layout_fails else "0"
        for flavour, how in ctest_runs.items():
            env["CTEST_" + flavour] = how
        env["FUZZ_SECONDS"] = "1"
        env.pop("TOSKAVEL_DROP_BUILDS", None)
        env.pop("TOSKAVEL_SKIP_ARM64", None)
        p = subprocess.run(
            ["bash", os.path.join(top, "scripts", "test.sh")],
            env=env,
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            timeout=300,
        )
        calls = open(os.path.join(top, "calls")).read().split("\n")
        return p.returncode, p.stdout.decode(errors="replace"), [c for c in calls if c]


# (failed builds, stale fuzz target, flavours whose tests run, fuzz targets
# run, how the native flavours' ctest runs go (else they pass), layout fails)
# Every build runs in every case; only a built flavour is tested.
CASES = [
    ([], False, ["release", "asan", "aarch64"], ["fresh"], {}, False),
    (["asan"], False, ["release", "aarch64"], ["fresh"], {}, False),
    (["release"], False, ["asan", "aarch64"], ["fresh"], {}, False),
    (["aarch64"], False, ["release", "asan"], ["fresh"], {}, False),
    (["fuzz"], True, ["release", "asan", "aarch64"], [], {}, False),
    (["asan", "fuzz"], True, ["release", "aarch64"], [], {}, False),
    ([], False, ["release", "asan", "aarch64"], ["fresh"], {}, True),
    ([], False, ["release", "asan", "aarch64"], ["fresh"], {"release": "crash"}, False),
    ([], False, ["release", "asan", "aarch64"], ["fresh"], {"asan": "rerun-killed"}, False),
    ([], False, ["release", "asan", "aarch64"], ["fresh"], {"release": "fails", "asan": "flaky"}, False),
]


# The lines under `heading` up to the next of the run's closing headings.
def listed_under(out, heading):
    lines = out.split("\n")
    if heading not in lines:
        return None
    below = []
    for line in lines[lines.index(heading) + 1 :]:
        if line in ("unsteady (mend these):", "failed:") or line.startswith("total: "):
            break
        below.append(line)
    return below


def check(fail_builds, stale, tested, fuzzed, ctest_runs, layout_fails):
    what = "failed builds %s, ctest runs %s, layout %s" % (
        fail_builds or "none",
        ctest_runs or "passing",
        "failing" if layout_fails else "ok",
    )
    rc, out, calls = run(fail_builds, stale, ctest_runs, layout_fails)
    problems = []
    built = [c.split()[1] for c in calls if c.startswith("build ")] + ["aarch64" for c in calls if c == "arm64 build"]
    for flavour in ("release", "asan", "aarch64", "fuzz"):
        if flavour not in built:
            problems.append("the %s build did not run" % flavour)
    ran = [c.split()[1] for c in calls if c.startswith("ctest ")] + ["aarch64" for c in calls if c == "arm64 test"]
    if sorted(ran) != sorted(tested):
        problems.append("tests run for %s, expected %s" % (sorted(ran), sorted(tested)))
    for name in ("fresh", "stale"):
        said = ("fuzz %s: ok" % name) in out
        if said != (name in fuzzed):
            problems.append("fuzz target %s %s" % (name, "ran" if said else "did not run"))
    # The layout 1, each native ctest run the entries it passes, the
    # emulated run 1, each fuzz target 1.
    native = [t for t in tested if t != "aarch64"]
    passed = (not layout_fails) + sum(CTEST_RUNS[ctest_runs.get(t, "pass")][0] for t in native)
    passed += ("aarch64" in tested) + len(fuzzed)
    failures = ["layout: FAILED"] if layout_fails else []
    failures += ["%s: the build" % flavour for flavour in fail_builds]
    unsteady = []
    for t in native:
        _, failing, shaky = CTEST_RUNS[ctest_runs.get(t, "pass")]
        failures += ["%s: %s" % (t, line) for line in failing]
        unsteady += ["%s: %s" % (t, line) for line in shaky]
    total = re.findall(r"^total: (\d+) passed, (\d+) failed", out, re.M)
    if total != [(str(passed), str(len(failures)))]:
        problems.append("total line %s, expected %d passed, %d failed" % (total, passed, len(failures)))
    listed = listed_under(out, "failed:") or []
    if len(total) == 1 and len(listed) != int(total[0][1]):
        problems.append("%d lines in the list of what failed, %s in the total" % (len(listed), total[0][1]))
    if sorted(listed) != sorted(failures):
        problems.append("the list of what failed is %s, expected %s" % (listed, failures))
    if sorted(listed_under(out, "unsteady (mend these):") or []) != sorted(unsteady):
        problems.append("the unsteady list is not %s" % unsteady)
    if (rc == 0) != (not failures):
        problems.append("exit status %d" % rc)
    if problems:
        print("%s:\n  %s\n--- output ---\n%s" % (what, "\n  ".join(problems), out[-3000:]))
        return False
    print("%s: ok" % what)
    return True


results = [check(*case) for case in CASES]
sys.exit(0 if all(results) else 1)
