#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those missing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libjsoncpp-dev libsimdjson-dev
  zlib1g-dev libzip-dev unzip
  libxml2-dev
  python3 python3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-utils
  python3-jsonschema  # checks the spill schema in the tests
  libcli11-dev librsvg2-bin
  clang libclang-rt-14-dev
  help2man dpkg-dev file
  lintian debootstrap debian-archive-keyring
  # The array-job test's single-node Slurm (scripts/slurm-single-node.sh).
  slurmctld slurmd slurm-client munge
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# ev-view builds with Node.js and npm; a Node.js from elsewhere may bundle its
# own npm, so the commands are checked, not Debian's package names.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
# Its browser tests drive Debian's Chromium.
[ -x /usr/bin/chromium ] || command -v chromium >/dev/null 2>&1 || missing+=(chromium)

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing Debian packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
