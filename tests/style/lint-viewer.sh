#!/usr/bin/env bash
# eslint over ev-view's whole tree with the rules of viewer/eslint.config.js;
# any finding fails.
#
#   lint-viewer.sh VIEWER_DIR NODE NPM INSTALLED_BY
#
# NODE and NPM are the programs the build found (a *-NOTFOUND where it found
# none). eslint is one of the viewer's npm packages. INSTALLED_BY is "build"
# when this build folder builds the viewer, which installs them before any
# test runs: they are not installed again here, where that would pull them
# away from the viewer's tests running beside this one. It is "test" in a
# folder built without the viewer: the packages are installed here, from the
# lock file, when they are missing or older than it. The test is skipped
# (status 77), saying why, only when they are missing and cannot be installed.
set -uo pipefail

skip() {
  echo "skipped: $*"
  exit 77
}

[ $# -eq 4 ] || { echo "usage: lint-viewer.sh VIEWER_DIR NODE NPM build|test" >&2; exit 2; }
viewer=$1 node=$2 npm=$3 installed_by=$4
eslint=$viewer/node_modules/eslint/bin/eslint.js
# The same stamp as the build's install writes (viewer/CMakeLists.txt).
stamp=$viewer/node_modules/.ev-view-installed

[ -x "$node" ] || skip "Node.js is not installed, so eslint cannot run"

if [ "$installed_by" = test ] && { [ ! -f "$eslint" ] || [ ! "$stamp" -nt "$viewer/package-lock.json" ]; }; then
  [ -x "$npm" ] || skip "the viewer's npm packages are not installed, and without npm they cannot be"
  echo "Installing the viewer's npm packages (npm ci --ignore-scripts)"
  (cd "$viewer" && "$npm" ci --ignore-scripts --no-audit --no-fund --loglevel=error) ||
    skip "the viewer's npm packages are not installed, and npm ci could not install them (above)"
  touch "$stamp"
fi

if [ ! -f "$eslint" ]; then
  echo "eslint is missing from $viewer/node_modules, which building the viewer installs: build this folder again" >&2
  exit 1
fi

cd "$viewer" && "$node" "$eslint" --max-warnings 0 . || exit 1
echo "eslint: no finding"
