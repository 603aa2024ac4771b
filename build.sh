#!/usr/bin/env bash
# Builds the plug-in (Release), installs it with its factory presets for the current user, and shows
# what a host sees when it loads the installed bundle.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

install_missing_packages "${BUILD_PACKAGES[@]}" "${MANUAL_PACKAGES[@]}"

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDROVAQUEN_BUILD_TESTS=OFF -DDROVAQUEN_BUILD_BENCHMARKS=OFF
cmake --build build/release -j"$(build_jobs)" --target DrovaQuen_VST3 drovaquen-host

bundle="$(cat build/release/bundle-path.txt)"
installed="$HOME/.vst3/Drova Quen.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -r "$bundle" "$installed"
echo "Installed $installed"

product_folder="$(product_config_folder)"
factory="$(install_factory_presets)"
echo "Installed the factory presets into $factory"

manual="$(scripts/make-manual.sh build/release/manual)"
cp "$manual" "$product_folder/"
echo "Installed the user manual as $product_folder/$(basename "$manual")"
echo

build/release/tools/host/drovaquen-host "$installed"
