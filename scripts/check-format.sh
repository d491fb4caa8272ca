#!/bin/sh
# Checks the project's own C++ files against its .clang-format and names every line that
# differs; a CTest test (clang_format) runs it. `clang-format -i FILE` formats a file.
# The folders below are those of the project's C++ code.
set -eu
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
    echo "check-format.sh: clang-format is missing (scripts/test-packages.txt lists it)" >&2
    exit 1
fi
find engine look keys screenreader desktop about mainwindow app tests bench packaging -name '*.cpp' -o -name '*.h' | sort |
    xargs clang-format --dry-run --Werror
