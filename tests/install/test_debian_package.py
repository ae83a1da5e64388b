"""The Debian package: its files, lintian's verdict, and an installation with
apt-get into a clean minimal Debian where both commands and the module work."""

import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import unittest

from install_support import (BUILD_DIR, PACKAGE, PYTHON_DIR, SAMPLE, SOURCE_DIR, export_with_build_tree, main,
                             same_files)
from minimal_debian import APT_CACHE, MINBASE, WRITABLE_LAYER, make_minbase, require_minimal_debian

# Runs in a new mount namespace: a writable layer over the minimal Debian,
# then apt-get installs the package there and the commands run in it.
IN_CHROOT = WRITABLE_LAYER + r"""
deb=$4 sample=$5 results=$6 bundled=$7
cp "$deb" "$root/tmp/package.deb"
cp "$sample" "$root/tmp/spills.jsonl"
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


# Mounts the layer over the minimal Debian again (with /proc or without) and runs, in the chroot,
# the script the test wrote into the results folder, which is seen there as /tmp/results.
RUN_IN_LAYER = r"""
set -eu
minbase=$1 layer=$2 results=$3 proc=$4
root=$layer/root
mount -t overlay ev-debian -o "lowerdir=$minbase,upperdir=$layer/upper,workdir=$layer/work" "$root"
if [ "$proc" = with-proc ]; then mount -t proc proc "$root/proc"; fi
# A network of its own (unshare --net), with loopback up: the examples' servers take their ports there.
ip link set lo up
mkdir -p "$root/tmp/results"
mount --bind "$results" "$root/tmp/results"
exec chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 sh /tmp/results/run.sh
"""

# Runs each page's examples in order, each block a script of its own, in a folder of the page's
# below /root, outside any tree, as a reader would; a server is stopped after a few seconds.
RUN_EXAMPLES = r"""
for page in /tmp/results/examples/*/; do
  name=$(basename "$page")
  mkdir -p "/root/$name"
  for script in "$page"*.sh; do
    (cd "/root/$name" && timeout "$(cat "${script%.sh}.timeout")" sh -e "$script") > "${script%.sh}.out" 2>&1
    echo $? > "${script%.sh}.status"
  done
done
"""

# Without /proc: the command from PATH, from a folder outside any tree, finds its libraries and data.
RUN_WITHOUT_PROC = r"""
set -eu
if [ -e /proc/self ]; then echo "/proc is mounted" >&2; exit 3; fi
mkdir -p /root/no-proc && cd /root/no-proc
ev-export --dest out /usr/share/reducecppevexport/sample/spills.jsonl > /tmp/results/no-proc.out
ls out > /tmp/results/no-proc.files
"""


def man_examples(page):
    """The example blocks of an installed manual page, as shell text."""
    with gzip.open(page, "rt") as f:
        source = f.read()
    blocks = re.findall(r"^\.EX\n(.*?)^\.EE$", source, re.MULTILINE | re.DOTALL)
    return [b.replace("\\-", "-").replace("\\e", "\\") for b in blocks]


def readme_block(readme, language, after):
    """The first fenced block of the language after the given text of the README."""
    with open(readme) as f:
        text = f.read()
    match = re.search(r"```%s\n(.*?)```" % language, text[text.index(after):], re.DOTALL)
    return match.group(1)


def satisfies(version, relation):
    """Whether a package of this version satisfies a Debian relation such as "python3 (>= 3.11)"."""
    match = re.fullmatch(r"\S+ \((<<|<=|=|>=|>>) (\S+)\)", relation)
    if not match:
        raise AssertionError("not a versioned relation: " + relation)
    operators = {"<<": "lt", "<=": "le", "=": "eq", ">=": "ge", ">>": "gt"}
    return subprocess.run(["dpkg", "--compare-versions", version, operators[match.group(1)], match.group(2)],
                          timeout=60).returncode == 0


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
        doc = "/usr/share/doc/%s/" % PACKAGE
        docs = [doc + "docs/" + name for name in os.listdir(os.path.join(SOURCE_DIR, "docs"))]
        self.assertEqual(files, sorted(docs + [
            "/usr/bin/ev-export", "/usr/bin/ev-view", "/usr/bin/ev-sample",
            doc + "README.md", doc + "spill.schema.json", doc + "examples/export-sample.sh", doc + "examples/export_spills.py",
            data + "sample/spills.jsonl", "/usr/share/man/man1/ev-sample.1.gz",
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
        for library in ("libjsoncpp25", "libxml2", "zlib1g", "libstdc++6"):
            self.assertTrue(any(d.startswith(library + " ") for d in depends), (library, depends))
        self.assertNotIn("chromium", self.field("Depends") + self.field("Pre-Depends") + self.field("Recommends"))

    def test_it_installs_only_beside_the_python_release_the_module_is_built_for(self):
        # The module's file name carries its ABI (cpython-311-...): another release cannot import it,
        # so dpkg must refuse the package beside any python3 but this release's.
        relations = [d.strip() for d in self.field("Depends").split(",") if d.strip().startswith("python3 ")]
        major, minor = sys.version_info[:2]
        versions = [("this release, as Debian numbers it", "%d.%d.2-1" % (major, minor), True),
                    ("this release, a later revision", "%d.%d.99-7+b1" % (major, minor), True),
                    ("the release before", "%d.%d.9-1" % (major, minor - 1), False),
                    ("the next release", "%d.%d.0-1" % (major, minor + 1), False),
                    ("the next major release", "%d.0.0-1" % (major + 1), False)]
        for name, version, accepted in versions:
            with self.subTest(name, version=version):
                self.assertEqual(all(satisfies(version, relation) for relation in relations), accepted, relations)

    def test_lintian_finds_no_error(self):
        run = subprocess.run(["lintian", "--fail-on", "error", self.deb], capture_output=True, text=True,
                             timeout=600)
        errors = [line for line in run.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual((run.returncode, errors), (0, []), run.stdout + run.stderr)
        sys.stderr.write("lintian:\n" + run.stdout)



class MinimalDebianFixture(PackageFixture):
    TOOLS = PackageFixture.TOOLS + ("debootstrap", "unshare", "chroot")

    @classmethod
    def setUpClass(cls):
        require_minimal_debian()
        super().setUpClass()

    def install_package(self):
        """apt-get installs the package into a writable layer over the minimal Debian, where the
        install script then runs the commands; returns the layer and the folder of their results."""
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
        return layer, results


class AptInstallTest(MinimalDebianFixture):
    def test_apt_get_installs_it_into_a_minimal_debian_where_both_commands_work(self):
        _, results = self.install_package()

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


class InstalledExamplesTest(MinimalDebianFixture):
    """The examples of the installed manual pages and documentation, run as written in a minimal
    Debian that has the package alone, from folders outside any tree; the command also without /proc."""

    # Examples that need what a minimal Debian lacks, with the reason.
    NOT_RUN = [("--view", "starts HepRApp, a Java program outside Debian")]

    @staticmethod
    def serves(block):
        return re.search(r"^ev-view (?!--static)", block, re.MULTILINE) is not None

    def run_in_layer(self, layer, results, script, proc):
        with open(os.path.join(results, "run.sh"), "w") as f:
            f.write(script)
        return subprocess.run(["unshare", "--mount", "--net", "--propagation", "private", "sh", "-c", RUN_IN_LAYER,
                               "layer",
                               MINBASE, layer, results, proc], capture_output=True, text=True, timeout=1200)

    def test_the_examples_run_as_written_and_ev_export_needs_no_proc(self):
        layer, results = self.install_package()

        installed = os.path.join(layer, "upper")
        examples = os.path.join(results, "examples")
        os.makedirs(examples)
        pages = {}
        for command in ("ev-export", "ev-view", "ev-sample"):
            blocks = man_examples(os.path.join(installed, "usr/share/man/man1/%s.1.gz" % command))
            self.assertTrue(blocks, command)
            pages["man-" + command] = blocks
        readme = os.path.join(installed, "usr/share/doc/%s/README.md" % PACKAGE)
        pages["readme-shell"] = [readme_block(readme, "sh", "With the package installed, these run as written")]
        pages["readme-python"] = ["python3 - <<'END'\n%sEND\n" % readme_block(readme, "python", "## Using the Python module")]
        skipped = []
        for page, blocks in pages.items():
            os.makedirs(os.path.join(examples, page))
            for number, block in enumerate(blocks):
                if any(mark in block for mark, _ in self.NOT_RUN):
                    skipped.append(block)
                    continue
                script = os.path.join(examples, page, "%02d" % number)
                with open(script + ".sh", "w") as f:
                    f.write(block)
                # ev-view DIR serves until stopped: it runs a few seconds, then counts as done.
                with open(script + ".timeout", "w") as f:
                    f.write("10" if self.serves(block) else "600")
        self.assertEqual(len(skipped), 1, skipped)  # the --view example of ev-export's page
        sys.stderr.write("not run, since %s:\n%s\n" % (self.NOT_RUN[0][1], "\n".join(skipped)))

        run = self.run_in_layer(layer, results, RUN_EXAMPLES, "with-proc")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        ran = 0
        for page in pages:
            for script in sorted(glob.glob(os.path.join(examples, page, "*.sh"))):
                with open(script) as f:
                    block = f.read()
                with open(script[:-3] + ".status") as f, open(script[:-3] + ".out") as g:
                    status, output = int(f.read()), g.read()
                with self.subTest(page=page, example=block):
                    if self.serves(block):
                        self.assertEqual(status, 124, output)
                        self.assertRegex(output, r"ev-view: showing \S+ on http://")
                    else:
                        self.assertEqual(status, 0, output)
                ran += 1
        self.assertGreaterEqual(ran, 12)
        self.assertEqual(len(os.listdir(os.path.join(installed, "root/readme-python/python-output"))), 50)

        run = self.run_in_layer(layer, results, RUN_WITHOUT_PROC, "without-proc")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        with open(os.path.join(results, "no-proc.out")) as f:
            self.assertIn("50 events written to out/", f.read())
        with open(os.path.join(results, "no-proc.files")) as f:
            self.assertEqual(len(f.read().split()), 50)


if __name__ == "__main__":
    main()
