"""scripts/deps.sh while another package manager holds one of apt's locks:
it says what it waits for, waits, and installs once the lock is free; a lock
that stays held ends the wait after the time it names, with apt's own
failure.

The apt-get it runs is the machine's, pointed at a package database of its
own in a temporary folder (a copy of the machine's status file, no sources),
where this test takes the locks as another apt would: POSIX record locks on
dpkg's lock-frontend or on the package lists' lock. The package asked for is
one installed already, so apt has nothing to fetch or unpack. dpkg-query is
replaced by one that knows no package, so deps.sh always installs.

    deps_lock.py SOURCE_DIR
"""
import fcntl
import os
import shutil
import subprocess
import sys
import tempfile

SOURCE = sys.argv[1]
APT_GET = "/usr/bin/apt-get"


def write(path, text, mode=0o644):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


def make_root(top):
    """The temporary package database and the programs deps.sh finds first."""
    for d in ("dpkg/updates", "dpkg/info", "lists/partial", "cache/archives/partial", "sources.list.d", "bin"):
        os.makedirs(os.path.join(top, d))
    shutil.copy("/var/lib/dpkg/status", os.path.join(top, "dpkg/status"))
    for lock in ("dpkg/lock", "dpkg/lock-frontend", "lists/lock"):
        write(os.path.join(top, lock), "")
    write(os.path.join(top, "sources.list"), "")
    options = " ".join(
        "-o %s=%s" % (k, os.path.join(top, v))
        for k, v in (
            ("Dir::State::status", "dpkg/status"),
            ("Dir::State::Lists", "lists"),
            ("Dir::Cache", "cache"),
            ("Dir::Etc::sourcelist", "sources.list"),
            ("Dir::Etc::sourceparts", "sources.list.d"),
        )
    )
    bin_dir = os.path.join(top, "bin")
    write(
        os.path.join(bin_dir, "apt-get"),
        '#!/bin/sh\necho "$*" >> "%s/calls"\nexec %s %s "$@"\n' % (top, APT_GET, options),
        0o755,
    )
    write(os.path.join(bin_dir, "dpkg-query"), "#!/bin/sh\nexit 1\n", 0o755)
    write(os.path.join(bin_dir, "sudo"), '#!/bin/sh\nexec "$@"\n', 0o755)
    return bin_dir


def waiting_within(line, limit):
    """Whether the waiting line names a wait of 1 to `limit` seconds."""
    words = line.split()
    return len(words) > 4 and words[4] == "s" and words[3].isdigit() and 0 < int(words[3]) <= limit


def hold(path):
    fd = os.open(path, os.O_RDWR)
    fcntl.lockf(fd, fcntl.LOCK_EX)
    return fd


def run_deps(top, bin_dir, held_fd, wait, release):
    """deps.sh installing coreutils; the held lock is given up once it says
    it waits, when `release`. Its status and what it said."""
    env = dict(os.environ, PATH=bin_dir + ":" + os.environ.get("PATH", "/usr/bin:/bin"))
    env.pop("TOSKAVEL_APT_LOCK_WAIT", None)
    if wait is not None:
        env["TOSKAVEL_APT_LOCK_WAIT"] = str(wait)
    script = 'set -euo pipefail; . "$1/scripts/deps.sh"; toskavel_install_deps coreutils'
    p = subprocess.Popen(
        ["bash", "-c", script, "deps", SOURCE], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, text=True
    )
    said = []
    for line in p.stderr:
        said.append(line)
        if release and held_fd >= 0 and line.startswith("waiting up to "):
            os.close(held_fd)
            held_fd = -1
    try:
        status = p.wait(timeout=120)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        status = "still running after 120 s"
    if held_fd >= 0:
        os.close(held_fd)
    return status, said


def run_case(name, lock, wait=None, release=True):
    """deps.sh while `lock` (under the temporary root) is held. A list of
    failures."""
    failures = []
    top = tempfile.mkdtemp(prefix="deps-lock-")
    try:
        bin_dir = make_root(top)
        held = os.path.join(top, lock)
        status, said = run_deps(top, bin_dir, hold(held), wait, release)
        calls_path = os.path.join(top, "calls")
        calls = open(calls_path).read().splitlines() if os.path.exists(calls_path) else []
        told = "".join(said)
        waiting = [line for line in said if line.startswith("waiting up to ")]
        limit = 600 if wait is None else wait
        if not waiting:
            if release:
                failures.append("%s: deps.sh never said it waits (status %s): %s" % (name, status, told))
        elif len(waiting) > 1 or held not in waiting[0] or not waiting_within(waiting[0], limit):
            failures.append("%s: not one waiting line naming %s within %d s: %s" % (name, held, limit, told))
        if release:
            if status != 0:
                failures.append("%s: status %s after the lock was given up: %s" % (name, status, told))
            if not calls or not calls[-1].startswith("install") or "coreutils" not in calls[-1]:
                failures.append("%s: the install did not run last: %s" % (name, calls))
        else:
            if status == 0 or not isinstance(status, int):
                failures.append("%s: a lock held throughout ended with status %s" % (name, status))
            if not any(line.startswith("E: ") and held in line for line in said):
                failures.append("%s: apt's own failure was not shown: %s" % (name, told))
    finally:
        shutil.rmtree(top, ignore_errors=True)
    return failures


def main():
    if not os.access(APT_GET, os.X_OK) or not os.path.exists("/var/lib/dpkg/status") or os.geteuid() != 0:
        # The set-up installs as root (or through sudo, which runs apt as root).
        print("no apt-get to run as root here: nothing to test")
        return 0
    failures = []
    failures += run_case("dpkg's lock", "dpkg/lock-frontend")
    failures += run_case("the package lists' lock", "lists/lock")
    failures += run_case("dpkg's lock held throughout", "dpkg/lock-frontend", wait=3, release=False)
    failures += run_case("the lists' lock held throughout", "lists/lock", wait=3, release=False)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
