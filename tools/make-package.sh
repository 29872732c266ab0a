#!/usr/bin/env bash
# Builds the panel's Debian packages from its source package (debian/), installing what is missing:
#   tools/make-package.sh [folder]   writes pelvano_<version>_<architecture>.deb, its debug symbols
#                                    pelvano-dbgsym_<version>_<architecture>.deb and the source
#                                    package (.dsc, .orig.tar.gz, .debian.tar.xz) into the folder,
#                                    build/package unless given
# Install it with: apt-get install ./build/package/pelvano_<version>_<architecture>.deb
# It is the packager's own build: dpkg-buildpackage in a copy of the tree's files (those git
# tracks or would track), the tests included unless DEB_BUILD_OPTIONS holds nocheck.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

output="$(realpath -m "${1:-$PELVANO_ROOT/build/package}")"
changelog="$PELVANO_ROOT/debian/changelog"
version="$(dpkg-parsechangelog --file "$changelog" --show-field Version)"
upstream="${version%-*}"
export SOURCE_DATE_EPOCH="$(dpkg-parsechangelog --file "$changelog" --show-field Timestamp)"
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-} parallel=${PELVANO_BUILD_JOBS:-$(nproc)}"

rm -rf "$output"
tree="$output/source/pelvano-$upstream"
mkdir -p "$tree"
git -C "$PELVANO_ROOT" ls-files -z --cached --others --exclude-standard |
    tar --create --directory="$PELVANO_ROOT" --null --files-from=- | tar --extract --directory="$tree"

# The upstream tarball as the same tree always gives it: no owner, time or order of its own.
tar --create --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --exclude="pelvano-$upstream/debian" --directory="$output/source" "pelvano-$upstream" |
    gzip -9 --no-name > "$output/source/pelvano_$upstream.orig.tar.gz"

(cd "$tree" && dpkg-buildpackage --unsigned-source --unsigned-changes > "$output/build.log" 2>&1) ||
    { tail -n 80 "$output/build.log" >&2; exit 1; }

find "$output/source" -maxdepth 1 -type f -exec mv --target-directory="$output" {} +
rm -rf "$output/source"
ls "$output"/*.deb
