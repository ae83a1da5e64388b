#!/usr/bin/env bash
# Installs the Debian packages one make target needs, and only those missing;
# says which before it installs them (with apt-get: root, or sudo, and the network).
#
#   install-deps.sh LAYER           install what LAYER needs
#   install-deps.sh --list LAYER    print LAYER's packages, one a line, and install nothing
#
# Layers, each holding the one before it where it names it:
#   build    the two commands and the module: compiler, CMake, the libraries, Node.js and npm
#   package  build + the Debian packaging tools
#   bench    build + Google Benchmark
#   fuzz     build + clang and its fuzzing runtime
#   test     everything the suite runs: package, bench and fuzz, GoogleTest, the browser, the
#            batch system, the clean-Debian tools
# `make demo` installs the build layer alone: no service, no browser, no batch system.
set -euo pipefail

usage() {
  echo "usage: install-deps.sh [--list] build|package|bench|fuzz|test" >&2
  exit 2
}

list_only=0
if [ "${1:-}" = "--list" ]; then
  list_only=1
  shift
fi
[ $# -eq 1 ] || usage
layer=$1

# npm fetches ev-view's packages over HTTPS: a minimal Debian has no certificate authorities to check them by.
build=(cmake g++ make pkg-config libjsoncpp-dev libsimdjson-dev zlib1g-dev libdeflate-dev libzip-dev libxml2-dev
       libcli11-dev python3 python3-dev nodejs npm ca-certificates)
package=("${build[@]}" dpkg-dev file)
bench=("${build[@]}" libbenchmark-dev libisal-dev)
fuzz=("${build[@]}" clang libclang-rt-14-dev)
test=("${package[@]}" libbenchmark-dev libisal-dev clang libclang-rt-14-dev
      libgtest-dev libgmock-dev libxml2-utils unzip librsvg2-bin mandoc clang-format
      python3-jsonschema  # checks the spill schema
      # ev-view's browser tests drive Debian's Chromium.
      chromium
      iproute2  # ev-view's tests beyond loopback make a network namespace to stand for the outside
      lintian debootstrap debian-archive-keyring
      # The array-job tests' Slurm of three nodes on this machine (scripts/slurm-local-cluster.sh).
      slurmctld slurmd slurm-client munge)

case "$layer" in
  build) packages=("${build[@]}") ;;
  package) packages=("${package[@]}") ;;
  bench) packages=("${bench[@]}") ;;
  fuzz) packages=("${fuzz[@]}") ;;
  test) packages=("${test[@]}") ;;
  *) usage ;;
esac

if [ $list_only -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  case "$p" in
    # A Node.js from elsewhere (nvm, a tarball) may bundle its own npm: the commands
    # are what the build runs, so they decide, not Debian's package names.
    nodejs) command -v node >/dev/null 2>&1 && continue ;;
    npm) command -v npm >/dev/null 2>&1 && continue ;;
  esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: the $layer step needs these Debian packages: ${missing[*]}" >&2
    echo "install-deps: install them as root (apt-get install ${missing[*]}), then run make again" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "install-deps: the $layer step needs ${#missing[@]} Debian packages not installed yet: ${missing[*]}"
echo "install-deps: installing them with apt-get (as root${sudo:+, through sudo}; it downloads from the network)"

# The batch system's packages start their daemons from their postinst on a machine
# with systemd; the tests start a private Slurm of their own, so nothing is started
# now. Debian's policy-rc.d (exit status 101: "action forbidden") holds every
# service start for the length of this install, unless one is already in place.
policy=/usr/sbin/policy-rc.d
made_policy=0
if [ ! -e "$policy" ]; then
  "${sudo[@]}" sh -c "printf '#!/bin/sh\n# Left by install-deps.sh while it installs; removed when it ends.\nexit 101\n' > $policy && chmod 755 $policy"
  made_policy=1
fi
remove_policy() {
  if [ $made_policy -eq 1 ]; then
    "${sudo[@]}" rm -f "$policy"
  fi
}
trap remove_policy EXIT

"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
