#!/usr/bin/env bash
# The C++ sources in the form .clang-format gives them: `format.sh` rewrites
# them in place, `format.sh --check` only reports (and fails on) any that
# differ. Only files git tracks, so build folders and node_modules stay out.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [[ ${1:-} == --check ]]; then
    clang-format --dry-run -Werror "${files[@]}"
else
    clang-format -i "${files[@]}"
fi
