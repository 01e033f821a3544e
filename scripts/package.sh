#!/usr/bin/env bash
# Builds the Debian package from this tree: a Release build for /usr, packed
# by CPack, then checked by lintian. Warnings are not errors here: a
# package build must not fail on a new compiler's new warning (GCC 12 at -O3
# already reports a -Wrestrict false positive).
#   scripts/package.sh    ->  build-package/kumoroku_<version>_<arch>.deb
# Install it with: apt-get install ./build-package/kumoroku_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

build_dir=build-package
jobs=${JOBS:-4}
rm -f "$build_dir"/kumoroku_*.deb
# Debian's hardening flags (stack protector, fortify, read-only relocations,
# immediate binding), as a Debian build would set them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
rm -f "$build_dir/CMakeCache.txt"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DKUMOROKU_GUI=ON -DKUMOROKU_TESTS=OFF -DKUMOROKU_WERROR=OFF
cmake --build "$build_dir" -j "$jobs"
(cd "$build_dir" && cpack -G DEB)

package=$(ls "$build_dir"/kumoroku_*.deb)
# Errors fail the script; warnings and notes are shown.
lintian --fail-on error --info "$package"
echo "Built $package"
