# Sourced by run.sh and test.sh: installs the Debian packages the build needs
# when they are missing (root on Debian 12; anything else must have them).
# A name with an architecture (libsdl2-dev:arm64) adds that architecture to
# dpkg first, so a machine that has never seen it gets its package lists.
toskavel_install_deps() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    local arch
    for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*:\(.*\)$/\1/p' | sort -u); do
        [ "$arch" = "$(dpkg --print-architecture)" ] && continue
        dpkg --print-foreign-architectures | grep -qx "$arch" || $sudo dpkg --add-architecture "$arch"
    done
    toskavel_apt_get $sudo apt-get update -qq
    toskavel_apt_get $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Runs an apt-get command line, waiting while another package manager holds
# dpkg's lock or the package lists' lock (a fresh machine runs its own
# updates for minutes after it boots), up to TOSKAVEL_APT_LOCK_WAIT seconds
# (default 600); then apt's own failure stands. apt-get waits for dpkg's
# lock itself once given DPkg::Lock::Timeout, but fails at once on the lists'
# lock, which is tried again every second. apt speaks English here, so that
# its lock failure is known in any locale.
toskavel_apt_get() {
    local limit=${TOSKAVEL_APT_LOCK_WAIT:-600}
    local deadline=$((SECONDS + limit))
    local wait=0 status lock told="" err
    err=$(mktemp) || return 1
    while :; do
        status=0
        DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@" -o DPkg::Lock::Timeout="$wait" 2>"$err" || status=$?
        [ "$status" -eq 0 ] && break
        lock=$(sed -n 's/^E: Could not get lock \([^ ]*[^ .]\).*/\1/p' "$err" | head -n 1)
        wait=$((deadline - SECONDS))
        [ -n "$lock" ] && [ "$wait" -gt 0 ] || break
        if [ "$lock" != "$told" ]; then
            echo "waiting up to $wait s for another package manager ($lock is held) ..." >&2
            told=$lock
        fi
        sleep 1
    done
    cat "$err" >&2
    rm -f "$err"
    return "$status"
}

TOSKAVEL_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config googletest libgtest-dev libsdl2-dev libssl-dev libvorbis-dev coreutils)
TOSKAVEL_TEST_PACKAGES=(clang libclang-rt-14-dev libbenchmark-dev time python3-pil xvfb xauth netpbm x11-apps x11-utils xdotool openbox sox vorbis-tools clang-format)
# The ARM64 cross build and its emulated test run (scripts/test-arm64.sh).
# The C library headers are only a recommendation of the cross compiler.
# SDL2, Vorbis and OpenSSL come from Debian's arm64 architecture beside
# amd64; their C library (libc6:arm64) and C++ runtime are the ones the
# emulated programs run with, so both are named here.
TOSKAVEL_ARM64_PACKAGES=(g++-aarch64-linux-gnu libc6-dev-arm64-cross qemu-user file
    libc6:arm64 libstdc++6:arm64 libsdl2-dev:arm64 libvorbis-dev:arm64 libssl-dev:arm64)
