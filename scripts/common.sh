# Shared by build.sh, test.sh and the DAW check: installing what is missing, where JUCE puts the config
# folder, and the factory presets in it.

# Debian packages the build needs.
BUILD_PACKAGES=(cmake g++ make pkg-config juce-modules-source libcurl4-gnutls-dev libfreetype-dev
                libfontconfig-dev libpng-dev libjpeg-dev zlib1g-dev libx11-dev libxext-dev libxrandr-dev
                libxinerama-dev libxcursor-dev)
# The user manual is typeset at build time (scripts/make-manual.sh); xdg-utils gives the plug-in the
# desktop's handler that opens it, the log folder and preset folders.
MANUAL_PACKAGES=(groff ghostscript netpbm xdg-utils)
# Further packages for the tests, the benchmarks and the fuzzers; Ardour hosts the bundle in the DAW check
# (tools/daw-check).
TEST_PACKAGES=(libxtst-dev googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth clang libclang-rt-14-dev
               ardour)

install_missing_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# JUCE's per-user application-data folder: the XDG_CONFIG_HOME line of ~/.config/user-dirs.dirs when it
# names an existing folder, else ~/.config.
user_config_folder() {
    local dirs_file="$HOME/.config/user-dirs.dirs" folder=""
    if [ -f "$dirs_file" ]; then
        folder=$(sed -n 's/^XDG_CONFIG_HOME="\?\([^"]*\)"\?$/\1/p' "$dirs_file" | tail -n 1)
        folder=${folder/#\$HOME/$HOME}
    fi
    if [ -n "$folder" ] && [ -d "$folder" ]; then echo "$folder"; else echo "$HOME/.config"; fi
}

# The plug-in's folder in JUCE's per-user application-data folder.
product_config_folder() { echo "$(user_config_folder)/Kestrune/Drova Quen"; }

# Installs the factory presets where the plug-in reads them for the user whose HOME is set; prints that folder.
install_factory_presets() {
    local factory
    factory="$(product_config_folder)/Presets/Factory"
    mkdir -p "$factory"
    cp -r "$(dirname "${BASH_SOURCE[0]}")/../factory-presets/." "$factory/"
    echo "$factory"
}

build_jobs() { nproc 2>/dev/null || echo 2; }
