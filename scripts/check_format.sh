#!/usr/bin/env bash
# Checks the C++ files a change touches against the repository's .clang-format: the files changed since
# the merge base with main (on main itself, or on a checkout without main, since the previous commit),
# together with what is changed and not yet committed. Fails, naming each file and line, when one of them
# is not formatted; files the change does not touch are not judged.
#
#   scripts/check_format.sh [base]    base: a revision to compare with instead of the one found
set -euo pipefail
cd "$(dirname "$0")/.."

format=""
for candidate in clang-format clang-format-14; do
    if command -v "$candidate" >/dev/null 2>&1; then
        format="$candidate"
        break
    fi
done
if [ -z "$format" ]; then
    echo "check_format: clang-format is not installed (scripts/install_deps.sh installs it)" >&2
    exit 1
fi

if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "check_format: not a git checkout; nothing checked"
    exit 0
fi

base="${1:-}"
if [ -z "$base" ]; then
    for branch in main origin/main; do
        if git rev-parse --verify -q "$branch^{commit}" >/dev/null; then
            base=$(git merge-base HEAD "$branch")
            break
        fi
    done
    # On main, or on a branch main has since absorbed, the merge base is HEAD: the last commit is judged.
    if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
        base=""
        git rev-parse --verify -q "HEAD~1^{commit}" >/dev/null && base="HEAD~1"
    fi
fi
if [ -z "$base" ]; then
    echo "check_format: no earlier commit to compare with; nothing checked"
    exit 0
fi

files=()
while IFS= read -r -d '' f; do
    files+=("$f")
done < <(git diff -z --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.cc' '*.h' '*.hpp')
if [ ${#files[@]} -eq 0 ]; then
    echo "check_format: no C++ file changed since $(git rev-parse --short "$base")"
    exit 0
fi

if ! "$format" --dry-run -Werror --style=file "${files[@]}"; then
    echo "check_format: the files above differ from .clang-format; run: $format -i <file>" >&2
    exit 1
fi
echo "check_format: ${#files[@]} changed C++ files formatted (since $(git rev-parse --short "$base"))"
