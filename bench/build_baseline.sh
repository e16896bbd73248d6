#!/usr/bin/env bash
# Builds the program of another commit (Release, its own sources and images)
# in a folder of its own, build-baseline-<commit>, for the frame benchmark to
# run beside this one; a folder already built is used as it is. Prints the
# build folder. The commit is read only from git: nothing in the worktree
# changes.
#
#   bench/build_baseline.sh COMMIT [JOBS]
set -euo pipefail

name=${1:?usage: build_baseline.sh COMMIT [JOBS]}
jobs=${2:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "frame_bench: JOBS must be a whole number from 1 up, got '$jobs'" >&2
    exit 2
fi
# Only a name git resolves to a commit: anything else (an option, a path) is refused.
if [[ $name == -* ]] || ! commit=$(git rev-parse --verify --quiet --end-of-options "$name^{commit}"); then
    echo "frame_bench: BASELINE '$name' is not a commit of this repository" >&2
    exit 2
fi
root=$(git rev-parse --show-toplevel)
dir=$root/build-baseline-${commit:0:12}
if [[ ! -x $dir/build/kestonia || ! -d $dir/build/data ]]; then
    rm -rf "$dir/src"
    mkdir -p "$dir/src"
    git archive "$commit" | tar -x -C "$dir/src"
    cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release >&2
    cmake --build "$dir/build" -j"$jobs" --target kestonia kestonia_images >&2
fi
echo "$dir/build"
