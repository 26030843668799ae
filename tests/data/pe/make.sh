#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes the PE fixtures of the version-information tests with GNU binutils for Windows
# (binutils-mingw-w64-x86-64 and -i686; the host's cpp preprocesses the .rc files).
# The outputs are kept in this folder; run this again only to change them.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# build NAME BITS: NAME.rc (or none) -> NAME.exe
build() {
  local name=$1 bits=$2 prefix entry objs=()
  if [ "$bits" = 64 ]; then prefix=x86_64-w64-mingw32; entry=_start; else prefix=i686-w64-mingw32; entry=__start; fi
  printf '.globl %s\n%s: ret\n' "$entry" "$entry" > "$work/e.s"
  "$prefix-as" "$work/e.s" -o "$work/e.o"
  objs+=("$work/e.o")
  if [ -f "$work/$name.rc" ]; then
    "$prefix-windres" --preprocessor=cpp --preprocessor-arg=-P -c 65001 "$work/$name.rc" -O coff -o "$work/$name.o"
    objs+=("$work/$name.o")
  fi
  "$prefix-ld" "${objs[@]}" -o "$name.exe" --entry="$entry" --subsystem=windows --no-insert-timestamp
}

# 64-bit, one Korean Unicode table; values with Korean text, line breaks and tabs, an empty value.
cat > "$work/ko64.rc" <<'RC'
1 VERSIONINFO
FILEVERSION 6,0,2800,1106
PRODUCTVERSION 6,0,2800,1106
FILEFLAGSMASK 0x3f
FILEOS 0x40004
FILETYPE 1
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "041204b0"
    BEGIN
      VALUE "CompanyName", "가나다소프트"
      VALUE "ProductName", "가나다 워드\r\n2007\tPro\nEdition"
      VALUE "ProductVersion", "6, 0, 2800, 1106"
      VALUE "OriginalFilename", "GNWORD.EXE"
      VALUE "Comments", ""
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x412, 1200
  END
END
RC
build ko64 64

# 32-bit; the table name in upper case as many real files write it; other resources before and after the
# version resource, one of them named.
cat > "$work/en32.rc" <<'RC'
2 RCDATA { "first" }
LOGO RCDATA { "named" }
1 VERSIONINFO
FILEVERSION 11,0,0,1
PRODUCTVERSION 11,0,0,1
FILEFLAGSMASK 0x3f
FILEOS 0x40004
FILETYPE 1
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "Northwind Software Inc."
      VALUE "ProductName", "Northwind Reader"
      VALUE "ProductVersion", "11.0.0.1"
      VALUE "OriginalFilename", "NwRead32.exe"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
24 RCDATA { "manifest" }
RC
build en32 32

# Two string tables and two translations: the first translation names the table that is read.
cat > "$work/multi.rc" <<'RC'
1 VERSIONINFO
FILEVERSION 2,1,0,0
PRODUCTVERSION 2,1,0,0
FILEFLAGSMASK 0x3f
FILEOS 0x40004
FILETYPE 1
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904b0"
    BEGIN
      VALUE "CompanyName", "English Maker"
      VALUE "ProductName", "English Name"
      VALUE "ProductVersion", "2.1"
      VALUE "OriginalFilename", "multi.exe"
    END
    BLOCK "041204b0"
    BEGIN
      VALUE "CompanyName", "한국 제작사"
      VALUE "ProductName", "한국어 이름"
      VALUE "ProductVersion", "2.1"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x412, 1200, 0x409, 1200
  END
END
RC
build multi 64

# The translation names a table the file does not have; the US English ANSI table is the fallback.
cat > "$work/fallback.rc" <<'RC'
1 VERSIONINFO
FILEVERSION 1,0,0,0
PRODUCTVERSION 1,0,0,0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904E4"
    BEGIN
      VALUE "CompanyName", "Fallback Corp"
      VALUE "ProductName", "Fallback"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x412, 949
  END
END
RC
build fallback 32

# A version resource without VarFileInfo: no translation, so no version information.
cat > "$work/notrans.rc" <<'RC'
1 VERSIONINFO
FILEVERSION 1,0,0,0
PRODUCTVERSION 1,0,0,0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904b0"
    BEGIN
      VALUE "CompanyName", "No Translation Inc"
    END
  END
END
RC
build notrans 64

# No resources at all.
build plain64 64
build plain32 32
ls -l ./*.exe
