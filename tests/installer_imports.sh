#!/usr/bin/env bash
# Fails unless the exe imports exactly the functions of the committed list: a new import is
# a reviewed change (the list holds only what Windows XP SP3 has).
# Usage: installer_imports.sh OBJDUMP EXE LIST
set -euo pipefail
objdump=$1 exe=$2 list=$3
imports=$("$objdump" -p "$exe" |
  awk '/DLL Name:/ { dll = tolower($3) } /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ { print dll, $3 }' | sort)
if ! diff <(grep -v '^#' "$list") <(printf '%s\n' "$imports"); then
  echo "$(basename "$exe") imports other functions than $list ('<' listed only, '>' imported only)" >&2
  exit 1
fi
echo "$(basename "$exe"): $(wc -l <<<"$imports") imports, as listed"
