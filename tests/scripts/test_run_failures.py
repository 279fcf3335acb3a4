"""scripts/test.sh when one of its builds fails: the run goes on with the
builds after it, runs none of the failed build's tests, and still ends with
the list of what failed and the total, with a non-zero status.

The script runs on a copy of itself in a temporary tree, where cmake, ctest,
git, clang-format, dpkg-query and scripts/test-arm64.sh are stand-ins that
log their calls: a build named in FAIL_BUILDS fails, every ctest run passes
four entries, and the fuzz build makes one fuzz target that passes.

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
    write(os.path.join(b, "clang-format"), "#!/bin/sh\nexit 0\n")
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
echo "ctest $(basename "$2")" >> "%s"
echo "100%% tests passed, 0 tests failed out of %d"
"""
        % (log, CTEST_ENTRIES),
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


def run(fail_builds, stale_fuzz_target=False):
    with tempfile.TemporaryDirectory() as top:
        bin_dir = make_tree(top)
        if stale_fuzz_target:
            os.makedirs(os.path.join(top, "build/fuzz/fuzz"))
            write(os.path.join(top, "build/fuzz/fuzz/stale_fuzz"), '#!/bin/sh\necho "#3 DONE"\n')
        env = dict(os.environ)
        env["PATH"] = bin_dir + ":" + env["PATH"]
        env["FAIL_BUILDS"] = " ".join(fail_builds)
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


# (failed builds, stale fuzz target, flavours whose tests run, fuzz targets run)
# Every build runs in every case; only a built flavour is tested.
CASES = [
    ([], False, ["release", "asan", "aarch64"], ["fresh"]),
    (["asan"], False, ["release", "aarch64"], ["fresh"]),
    (["release"], False, ["asan", "aarch64"], ["fresh"]),
    (["aarch64"], False, ["release", "asan"], ["fresh"]),
    (["fuzz"], True, ["release", "asan", "aarch64"], []),
    (["asan", "fuzz"], True, ["release", "aarch64"], []),
]


def check(fail_builds, stale, tested, fuzzed):
    what = "failed builds %s" % (fail_builds or "none")
    rc, out, calls = run(fail_builds, stale)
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
    # layout 1, each ctest run its entries, the emulated run 1, each fuzz target 1
    native = len([t for t in tested if t != "aarch64"])
    passed = 1 + CTEST_ENTRIES * native + ("aarch64" in tested) + len(fuzzed)
    total = re.findall(r"^total: (\d+) passed, (\d+) failed", out, re.M)
    if total != [(str(passed), str(len(fail_builds)))]:
        problems.append("total line %s, expected %d passed, %d failed" % (total, passed, len(fail_builds)))
    listed = re.search(r"^failed:\n((?:.+\n?)*)", out, re.M)
    for flavour in fail_builds:
        if not listed or ("%s: the build" % flavour) not in listed.group(1):
            problems.append("%s's build is not in the list of what failed" % flavour)
    if fail_builds and not listed:
        problems.append("no list of what failed")
    if (rc == 0) != (not fail_builds):
        problems.append("exit status %d" % rc)
    if problems:
        print("%s:\n  %s\n--- output ---\n%s" % (what, "\n  ".join(problems), out[-3000:]))
        return False
    print("%s: ok" % what)
    return True


results = [check(*case) for case in CASES]
sys.exit(0 if all(results) else 1)
