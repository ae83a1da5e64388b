"""The Debian package: its files, lintian's verdict, and an installation with
apt-get into a clean minimal Debian where both commands and the module work."""

import glob
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import unittest

from install_support import BUILD_DIR, PACKAGE, PYTHON_DIR, SAMPLE, export_with_build_tree, main, same_files

# A minimal Debian of the host's release, made once and kept under the build
# folder; every run installs into a throw-away layer over it.
MINBASE = os.path.join(BUILD_DIR, "debian-minbase")
MINBASE_DONE = os.path.join(MINBASE, ".complete")
APT_CACHE = os.path.join(BUILD_DIR, "debian-apt-archives")  # downloads kept between runs
MIRROR = os.environ.get("EV_DEBIAN_MIRROR", "http://deb.debian.org/debian")
# What is downloaded is installed only when Debian's archive key signed it.
KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"

# Runs in a new mount namespace: a writable layer over the minimal Debian,
# then apt-get installs the package there and the commands run in it.
IN_CHROOT = r"""
set -eu
minbase=$1 layer=$2 cache=$3 deb=$4 sample=$5 results=$6 bundled=$7
root=$layer/root
mkdir -p "$layer/upper" "$layer/work" "$root"
mount -t overlay ev-debian -o "lowerdir=$minbase,upperdir=$layer/upper,workdir=$layer/work" "$root"
mount --bind "$cache" "$root/var/cache/apt/archives"
mount -t proc proc "$root/proc"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/package.deb"
cp "$sample" "$root/tmp/spills.jsonl"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends /tmp/package.deb
in_root sh -c 'cd /tmp && ev-export --quiet --dest /tmp/out /tmp/spills.jsonl' > "$results/ev-export.txt"
in_root ev-view --static /tmp/out -o /tmp/page.html > "$results/ev-view.txt"
in_root env EV_GEOM_HOME="$bundled" python3 -c "$PYTHON_EXPORT" \
  < "$sample" > "$results/module.txt"
in_root ls /usr/share/man/man1/ev-export.1.gz /usr/share/man/man1/ev-view.1.gz > "$results/man.txt"
cp -r "$root/tmp/out" "$results/out"
cp "$root/tmp/page.html" "$results/page.html"
"""


# One spill through the installed module, as the framework would hand it over.
PYTHON_EXPORT = r"""
import json, sys, _ReduceCppEVExport
reducer = _ReduceCppEVExport.ReduceCppEVExport()
reducer.birth(json.dumps({"EVOnlineSpillStep": 1}))
print(_ReduceCppEVExport.__file__, reducer.process(json.loads(sys.stdin.readline())).Class_Name())
"""


def host_release():
    with open("/etc/os-release") as f:
        fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    return fields.get("ID"), fields.get("VERSION_CODENAME", "").strip('"')


def make_minbase():
    """debootstrap once; a half-made tree is never taken for a finished one."""
    if os.path.exists(MINBASE_DONE):
        return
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


class PackageFixture(unittest.TestCase):
    """Builds the package of the build tree into a folder of its own."""
    TOOLS = ("cpack", "dpkg-deb")

    @classmethod
    def setUpClass(cls):
        for tool in cls.TOOLS:
            if shutil.which(tool) is None:
                raise unittest.SkipTest("needs %s (scripts/install-deps.sh installs it)" % tool)
        cls.top = tempfile.mkdtemp(prefix="ev-package-")
        run = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
                              "-B", cls.top], capture_output=True, text=True, timeout=600)
        if run.returncode != 0:
            shutil.rmtree(cls.top, ignore_errors=True)
            raise AssertionError("cpack failed:\n" + run.stdout[-3000:] + run.stderr[-3000:])
        (cls.deb,) = glob.glob(os.path.join(cls.top, PACKAGE + "_*.deb"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.top, ignore_errors=True)


class DebianPackageTest(PackageFixture):
    TOOLS = PackageFixture.TOOLS + ("lintian",)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "--field", self.deb, name], check=True, capture_output=True,
                              text=True).stdout.strip()

    def test_the_package_holds_exactly_the_installation(self):
        listing = subprocess.run(["dpkg-deb", "--contents", self.deb], check=True, capture_output=True,
                                 text=True).stdout
        files = sorted(line.split()[-1].lstrip(".") for line in listing.splitlines() if not line.startswith("d"))
        module = sysconfig.get_config_var("EXT_SUFFIX")
        private = "/usr/lib/%s/" % PACKAGE
        data = "/usr/share/%s/" % PACKAGE
        self.assertEqual(files, sorted([
            "/usr/bin/ev-export", "/usr/bin/ev-view",
            "/usr/%s/_ReduceCppEVExport%s" % (PYTHON_DIR, module),
            private + "libRootStandIn.so", private + "libVantCpp.so",
            private + "python/ROOT" + module, private + "python/vant_framework" + module,
            "/usr/share/doc/%s/changelog.Debian.gz" % PACKAGE, "/usr/share/doc/%s/copyright" % PACKAGE,
            "/usr/share/man/man1/ev-export.1.gz", "/usr/share/man/man1/ev-view.1.gz",
            data + "schema/spill.schema.json", data + "src/utilities/event-viewer/DetectorGeometry.heprep",
            data + "src/utilities/event-viewer/ParentGeometryFile.dat",
            data + "src/utilities/event-viewer/Tracker0.dat", data + "src/utilities/event-viewer/Tracker1.dat",
            data + "viewer/index.html", data + "viewer/viewer.css", data + "viewer/viewer.js"]))

    def test_its_dependencies_come_from_the_binaries_and_need_no_browser(self):
        depends = [d.strip() for d in self.field("Depends").split(",")]
        self.assertIn("nodejs (>= 18)", depends)
        for library in ("libjsoncpp25", "libxml2", "libzip4", "libstdc++6"):
            self.assertTrue(any(d.startswith(library + " ") for d in depends), (library, depends))
        self.assertIn("python3 (>= %d.%d)" % sys.version_info[:2], depends)
        self.assertNotIn("chromium", self.field("Depends") + self.field("Pre-Depends") + self.field("Recommends"))

    def test_lintian_finds_no_error(self):
        run = subprocess.run(["lintian", "--fail-on", "error", self.deb], capture_output=True, text=True,
                             timeout=600)
        errors = [line for line in run.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual((run.returncode, errors), (0, []), run.stdout + run.stderr)
        sys.stderr.write("lintian:\n" + run.stdout)



class AptInstallTest(PackageFixture):
    TOOLS = PackageFixture.TOOLS + ("debootstrap", "unshare", "chroot")

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("needs root for debootstrap, mount namespaces and chroot")
        if host_release()[0] != "debian":
            raise unittest.SkipTest("the minimal system is made of the host's Debian release")
        if not os.path.exists(KEYRING):
            raise unittest.SkipTest("needs Debian's archive key %s (debian-archive-keyring) to check what it "
                                    "downloads" % KEYRING)
        super().setUpClass()

    def test_apt_get_installs_it_into_a_minimal_debian_where_both_commands_work(self):
        make_minbase()
        os.makedirs(APT_CACHE, exist_ok=True)
        layer = os.path.join(self.top, "layer")
        results = os.path.join(self.top, "results")
        os.makedirs(results)
        bundled = "/usr/share/%s/src/utilities/event-viewer" % PACKAGE
        run = subprocess.run(["unshare", "--mount", "--propagation", "private", "env", "PYTHON_EXPORT=" + PYTHON_EXPORT,
                              "sh", "-c", IN_CHROOT, "chroot", MINBASE, layer, APT_CACHE, self.deb, SAMPLE, results,
                              bundled], capture_output=True, text=True, timeout=1800)
        self.assertEqual(run.returncode, 0, run.stdout[-3000:] + run.stderr[-3000:])

        reference = os.path.join(self.top, "reference")
        export_with_build_tree(reference)
        same_files(self, os.path.join(results, "out"), reference)
        with open(os.path.join(results, "ev-export.txt")) as f:
            self.assertRegex(f.read(), r"50 events written to /tmp/out/")
        with open(os.path.join(results, "ev-view.txt")) as f:
            self.assertIn("50 event files in one page", f.read())
        with open(os.path.join(results, "page.html"), "rb") as f:
            page = f.read()
        self.assertIn(b"<title>ev-view: out</title>", page)
        self.assertIn(b"DROVEvent_1862_1_0.heprep", page)
        with open(os.path.join(results, "module.txt")) as f:
            self.assertEqual(f.read().split(), ["/usr/%s/_ReduceCppEVExport%s" % (
                PYTHON_DIR, sysconfig.get_config_var("EXT_SUFFIX")), "VANT::ImageData"])
        with open(os.path.join(results, "man.txt")) as f:
            self.assertEqual(len(f.read().split()), 2)


if __name__ == "__main__":
    main()
