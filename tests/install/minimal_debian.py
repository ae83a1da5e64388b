"""The minimal Debian of the host's release that the installation tests install into."""

import fcntl
import os
import shutil
import subprocess
import unittest

from install_support import BUILD_DIR

# A minimal Debian of the host's release, made once and kept under the build
# folder; every run installs into a throw-away layer over it.
MINBASE = os.path.join(BUILD_DIR, "debian-minbase")
MINBASE_DONE = os.path.join(MINBASE, ".complete")
APT_CACHE = os.path.join(BUILD_DIR, "debian-apt-archives")  # downloads kept between runs
MIRROR = os.environ.get("EV_DEBIAN_MIRROR", "http://deb.debian.org/debian")
# What is downloaded is installed only when Debian's archive key signed it.
KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"

# The start of a script run in a mount namespace of its own, given MINBASE, a layer folder and
# APT_CACHE: a writable layer over the minimal Debian at $root, with the downloads kept between
# runs, /proc and the host's resolver; in_root runs a command in it with a clean environment.
WRITABLE_LAYER = r"""
set -eu
minbase=$1 layer=$2 cache=$3
root=$layer/root
mkdir -p "$layer/upper" "$layer/work" "$root"
mount -t overlay ev-debian -o "lowerdir=$minbase,upperdir=$layer/upper,workdir=$layer/work" "$root"
mount --bind "$cache" "$root/var/cache/apt/archives"
mount -t proc proc "$root/proc"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }
"""

def host_release():
    with open("/etc/os-release") as f:
        fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    return fields.get("ID"), fields.get("VERSION_CODENAME", "").strip('"')


def require_minimal_debian():
    """Skips the test where the minimal Debian cannot be made or entered, and says why."""
    if os.geteuid() != 0:
        raise unittest.SkipTest("needs root for debootstrap, mount namespaces and chroot")
    for tool in ("debootstrap", "unshare", "chroot"):
        if shutil.which(tool) is None:
            raise unittest.SkipTest("needs %s (scripts/install-deps.sh test installs it)" % tool)
    if host_release()[0] != "debian":
        raise unittest.SkipTest("the minimal system is made of the host's Debian release")
    if not os.path.exists(KEYRING):
        raise unittest.SkipTest("needs Debian's archive key %s (debian-archive-keyring) to check what it "
                                "downloads" % KEYRING)


def make_minbase():
    """debootstrap once, also when several tests ask at once; a half-made tree is never taken for a
    finished one."""
    os.makedirs(os.path.dirname(MINBASE), exist_ok=True)
    with open(MINBASE + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(MINBASE_DONE):
            debootstrap()


def debootstrap():
    partial = MINBASE + ".partial"
    shutil.rmtree(partial, ignore_errors=True)
    shutil.rmtree(MINBASE, ignore_errors=True)
    run = subprocess.run(["debootstrap", "--variant=minbase", "--keyring=" + KEYRING, host_release()[1], partial,
                          MIRROR],
                         capture_output=True, text=True, timeout=1200)
    if run.returncode != 0:
        raise AssertionError("debootstrap failed:\n" + run.stdout[-3000:] + run.stderr[-3000:])
    os.rename(partial, MINBASE)
    open(MINBASE_DONE, "w").close()
