# Sourced by scripts/test and scripts/fuzz: the configuration of a build
# folder, and the options of the sanitizer build, which both give alike so
# that the fuzz targets link the very library objects the tests ran on.

# The sanitizer build (build/test): clang, the tests and the fuzz targets.
sanitizer_build_options=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
    -DVORN_BUILD_TESTS=ON -DVORN_SANITIZE=ON -DVORN_TSAN=OFF -DVORN_BUILD_BENCH=OFF -DVORN_BUILD_FUZZ=ON)

# Object files do not depend on where the tree lies, so a fresh clone in
# another folder still finds them in the compile cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR=1

# Configures one build folder as a unity build, warnings as errors unless
# VORN_WERROR says otherwise; the rest of the arguments go to cmake.
configure() {
    local build=$1 argument cached
    shift
    # cmake forgets the options given with a change of compiler: a folder
    # that another compiler configured is configured afresh.
    for argument in "$@"; do
        case "$argument" in
            -DCMAKE_CXX_COMPILER=*)
                cached=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
                if [ -n "$cached" ] && [ "$(readlink -f "$cached")" != "$(readlink -f "$(command -v "${argument#*=}")")" ]; then
                    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
                fi ;;
        esac
    done
    cmake -S . -B "$build" -G Ninja -DVORN_WERROR="${VORN_WERROR:-ON}" -DVORN_UNITY_BUILD=ON "$@"
}
