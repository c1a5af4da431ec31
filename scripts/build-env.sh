# Sourced by the build scripts. ccache must be told that precompiled headers are safe to cache
# (otherwise every compile that uses one bypasses the cache), and paths are taken relative to the
# checkout so a fresh clone in another folder still hits what an earlier build cached.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR="$(pwd)"
export CCACHE_NOHASHDIR=true
