#!/usr/bin/env bash
# Every plug-in is an ELF shared object of the build's kind (ELF 32-bit i386 for the contract)
# that exports Linkage and ImportTable and nothing else, and imports only the seam's calls and
# the C and C++ standard libraries.
#   gau_symbols.sh <gauge dir> [what `file` says of each, default the ELF32 i386 contract]
set -euo pipefail
dir=$1
format=${2:-ELF 32-bit LSB shared object, Intel 80386}
allowed='^(LoadLibraryA|GetModuleHandleA|GetProcAddress|FreeLibrary|FindWindowA|FindWindowExA|GetWindowRect|GetDC|ReleaseDC|GetDeviceCaps|PostMessageA|keybd_event|GetCurrentDirectoryA|GetPrivateProfileStringA)$'
status=0
shopt -s nullglob
files=("$dir"/*.gau)
[ ${#files[@]} -gt 0 ] || { echo "no plug-ins in $dir"; exit 1; }
for gau in "${files[@]}"; do
  name=$(basename "$gau")
  if ! file -L "$gau" | grep -qF "$format"; then
    echo "$name: not an $format"; status=1
  fi
  exported=$(nm -D --defined-only "$gau" | awk '{print $3}' | sort | tr '\n' ' ')
  if [ "$exported" != "ImportTable Linkage " ]; then
    echo "$name: exports '$exported', want only Linkage and ImportTable"; status=1
  fi
  while read -r sym; do
    case "$sym" in
      *@GLIBC_*|*@GLIBCXX_*|*@CXXABI_*|*@GCC_*) continue ;;
      _ITM_*|__gmon_start__|__cxa_finalize*) continue ;;
    esac
    if ! [[ "$sym" =~ $allowed ]]; then
      echo "$name: imports $sym, which is neither a seam call nor the standard library"; status=1
    fi
  done < <(nm -D --undefined-only "$gau" | awk '{print $2}')
done
[ $status = 0 ] && echo "${#files[@]} plug-ins: exports and imports as the seam allows"
exit $status
