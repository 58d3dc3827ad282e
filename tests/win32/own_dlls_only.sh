#!/usr/bin/env bash
# A program of the Windows build is one file: it imports Windows' own libraries only, so that
# nothing (libstdc++, libgcc, libwinpthread) has to be copied beside it.
#   tests/win32/own_dlls_only.sh OBJDUMP PROGRAM.exe...
set -euo pipefail
objdump=$1
shift
status=0
for exe in "$@"; do
    dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
    [ -n "$dlls" ] || { echo "FAIL: $exe names no DLL (not a Windows program?)" >&2; status=1; }
    while read -r dll; do
        [ -z "$dll" ] && continue
        case "$(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]')" in
        kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | comdlg32.dll | gdiplus.dll | msvcrt.dll | \
            ole32.dll | oleaut32.dll | opengl32.dll | shell32.dll | advapi32.dll | ws2_32.dll | api-ms-win-*) ;;
        *)
            echo "FAIL: $exe imports $dll, which Windows does not bring" >&2
            status=1
            ;;
        esac
    done <<<"$dlls"
done
exit "$status"
