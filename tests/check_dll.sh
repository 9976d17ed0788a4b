#!/usr/bin/env bash
# The DLL a user installs: PE32 for i386, its entry points exported by their plain names, and
# nothing imported but Windows' own DLLs.
set -euo pipefail
dll="$1"
dump="$(i686-w64-mingw32-objdump -p "$dll")"
fail=0
grep -q 'file format pei-i386' <<<"$dump" || { echo "not a PE32 i386 image"; fail=1; }
grep -qx $'\tDLL' <<<"$dump" || { echo "not a DLL"; fail=1; }
exports="$(awk '/Ordinal\/Name Pointer\] Table/{on=1;next} on&&/^[[:space:]]*\[/{print $NF;next} on{on=0}' <<<"$dump")"
for name in VUriroPlugInDescription ${EXTRA_EXPORTS:-}; do
  grep -qx "$name" <<<"$exports" || { echo "missing export $name"; fail=1; }
done
if grep -q '@' <<<"$exports"; then echo "decorated exports: $(grep '@' <<<"$exports" | tr '\n' ' ')"; fail=1; fi
allowed='^(KERNEL32|USER32|GDI32|OLE32|OLEAUT32|COMCTL32|COMDLG32|ADVAPI32|SHELL32|msvcrt|UXTHEME)\.dll$'
while read -r name; do
  grep -qiE "$allowed" <<<"$name" || { echo "imports a non-system DLL: $name"; fail=1; }
done < <(sed -n 's/^\s*DLL Name: //p' <<<"$dump")
echo "exports: $(tr '\n' ' ' <<<"$exports")"
echo "imports: $(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | tr '\n' ' ')"
exit $fail
