#!/usr/bin/env bash
# Builds the Debian packages (kumoroku and kumoroku-dbgsym) from the debian/
# source package with dpkg-buildpackage, in a clean export of this tree, then
# checks them with lintian and scripts/install-check.sh.
#   scripts/package.sh [OUT_DIR]   (default build-package)
#   ->  OUT_DIR/kumoroku_<version>_<arch>.deb and the rest of the build's output
# Install it with: apt-get install ./build-package/kumoroku_<version>_<arch>.deb
# The export is the last commit with the changes to tracked files on top;
# SOURCE_DATE_EPOCH is the last commit's time, so two builds of one commit
# give the same bytes (scripts/reproducible-check.sh shows it).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

out_dir=$(realpath -m "${1:-build-package}")
version=$(dpkg-parsechangelog -S Version)
source_dir=$out_dir/kumoroku-$version
rm -rf "$out_dir"
mkdir -p "$out_dir"

snapshot=$(git stash create)
git archive --format=tar --prefix="kumoroku-$version/" "${snapshot:-HEAD}" | tar -x -C "$out_dir"
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

# The source package too, before the build, so that lintian sees debian/ as
# a distribution would.
(cd "$out_dir" && dpkg-source -b "kumoroku-$version" >/dev/null)
(cd "$source_dir" && dpkg-buildpackage -us -uc -b -j"${JOBS:-4}")

changes=$out_dir/kumoroku_${version}_$(dpkg-architecture -q DEB_HOST_ARCH).changes
# Any tag at all, pedantic ones included, fails the build.
lintian --pedantic --fail-on error,warning,info,pedantic --display-info \
    "$out_dir/kumoroku_$version.dsc" "$changes"
package=${changes%.changes}.deb
bash scripts/install-check.sh "$source_dir/obj-$(dpkg-architecture -q DEB_HOST_GNU_TYPE)" "$package"
echo "Built $package"
