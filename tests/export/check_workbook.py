#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The workbook export against the text export, read back cell by cell with openpyxl.

    check_workbook.py VESKAR REFDATA_DIR SAMPLES_DIR

Makes an IPT, TLS and RST file (the sample Macintosh's IPT file, plus one PC with Korean names, values
that look like numbers but are not, and a byte that is not CP949, collected and made into a result),
exports each as text and as a workbook with "veskar export", and checks that the workbook holds exactly
the text's cells, whole numbers as numbers, the header rows bold and frozen, the columns sized, and that a
folder that cannot be written gives a clear error and leaves nothing behind.
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl

VESKAR, REFDATA, SAMPLES = sys.argv[1:4]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def veskar(home, *args, expect=0):
    run = subprocess.run([VESKAR, "--home", home, *args], capture_output=True)
    if run.returncode != expect:
        fail("veskar %s exited %d, not %d: %s" % (" ".join(args), run.returncode, expect,
                                                  run.stderr.decode("utf-8", "replace")))
    return run


def section_file(sections):
    """An IPT file as the Windows clients write it: CP949, CR CR LF, sections between markers."""
    out = b""
    for name, rows in sections:
        out += ("#%s_START\r\r\n" % name).encode()
        for row in rows:
            out += b"\t".join(c if isinstance(c, bytes) else c.encode("cp949") for c in row) + b"\r\r\n"
        out += ("#%s_END\r\r\n" % name).encode()
    return out


def odd_pc_ipt():
    return section_file([
        ("HEADER", [["6", "20240612_093000", "-"]]),
        ("USERINFO", [["총무팀", "GA-PC-007", "김민지", "Intel(R) Core(TM) i5", "Windows XP", "1", "-"]]),
        ("SWLIST", [
            ["1102", "한빛소프트", "한글 워드", "2007", "hword.exe", "hword.exe", "한빛소프트", "한글 워드 2007",
             "120000", "C:\\Program Files\\Hanbit\\한글"],
            # A version with a leading zero and one with a sign: text, as a number would lose them.
            ["2010", "Zeta", "Zeta Viewer", "007", "zv.exe", "zv.exe", "Zeta", "Zeta Viewer", "0",
             "C:\\Zeta"],
            ["2011", "Zeta", "Zeta Tools", "-5", "zt.exe", "zt.exe", "Zeta", "Zeta Tools", "0",
             b"C:\\Tools\\\xffodd"],
            # What a spreadsheet would run as formulas: text in both exports (an apostrophe in the text).
            ["2012", "Zeta", "=1+1", "@SUM(1)", "zf.exe", "zf.exe", "Zeta", "=1+1", "0", "-2+3"],
        ]),
        ("KEYLIST", [["마이크로", "키 프로그램", "12", "key.exe", "key.exe", "C:\\Key"]]),
        ("ADDLIST", [["직접", "추가한 프로그램", "1", "add.exe", "add.exe", "D:\\추가"]]),
    ])


def text_rows(path):
    """The cells of a text export, as a spreadsheet opens them: empty trailing cells dropped."""
    with open(path, "rb") as f:
        data = f.read()
    if b"\r\r\n" in data:
        fail("%s: a line ends in CR CR LF, not CR LF" % path)
    lines = data.decode("cp949", "replace").split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [line.split("\t") for line in lines]


def sheet_rows(sheet):
    rows = []
    for row in sheet.iter_rows(min_row=1, max_row=sheet.max_row):
        rows.append([cell for cell in row])
    return rows


def is_whole_number(text):
    body = text[1:] if text.startswith("-") else text
    return body.isdigit() and body.isascii() and len(body) <= 15 and \
        (body == "0" and not text.startswith("-") or not body.startswith("0"))


def compare(kind, text_path, xlsx_path, header_rows, frozen):
    expected = text_rows(text_path)
    book = openpyxl.load_workbook(xlsx_path)
    if len(book.worksheets) != 1:
        fail("%s: %d sheets, not one" % (kind, len(book.worksheets)))
    sheet = book.worksheets[0]
    got = sheet_rows(sheet)
    if len(got) != len(expected):
        fail("%s: %d rows in the workbook, %d in the text" % (kind, len(got), len(expected)))
    numbers = 0
    for r, (want, cells) in enumerate(zip(expected, got), start=1):
        width = max(len(want), len(cells))
        for c in range(width):
            text = want[c] if c < len(want) else ""
            cell = cells[c] if c < len(cells) else None
            value = None if cell is None else cell.value
            where = "%s row %d column %d" % (kind, r, c + 1)
            if text == "":
                if value is not None:
                    fail("%s: %r in the workbook, empty in the text" % (where, value))
                continue
            if is_whole_number(text):
                numbers += 1
                if not isinstance(value, (int, float)) or isinstance(value, bool) or value != int(text):
                    fail("%s: %r in the workbook, the number %s in the text" % (where, value, text))
            elif text[:1] == "'" and text[1:2] in ("=", "+", "-", "@"):
                # The text's apostrophe keeps a spreadsheet from running it; the workbook holds a string.
                if value != text[1:] or cell.data_type != "s":
                    fail("%s: %r (%s) in the workbook, %r in the text" % (where, value, cell.data_type, text))
            elif value != text:
                fail("%s: %r in the workbook, %r in the text" % (where, value, text))
            bold = bool(cell.font and cell.font.b)
            if bold != (r in header_rows):
                fail("%s: bold is %s" % (where, bold))
    if numbers == 0:
        fail("%s: no whole number in the export, the check proves nothing" % kind)
    if sheet.freeze_panes != frozen:
        fail("%s: frozen at %s, not %s" % (kind, sheet.freeze_panes, frozen))
    # Each used column is sized: wider than the default for long texts, two per Korean character.
    for c, width in longest_texts(expected).items():
        letter = openpyxl.utils.get_column_letter(c + 1)
        dim = sheet.column_dimensions[letter]
        if not dim.width or dim.width < min(width, 100):
            fail("%s: column %s is %s wide for a text of width %d" % (kind, letter, dim.width, width))
    return sheet


def longest_texts(rows):
    widest = {}
    for row in rows:
        for c, text in enumerate(row):
            width = sum(2 if "\uac00" <= ch <= "\ud7a3" else 1 for ch in text)
            widest[c] = max(widest.get(c, 0), width)
    return widest


def main():
    home = tempfile.mkdtemp(prefix="veskar-workbook.")
    try:
        for dat in glob.glob(os.path.join(REFDATA, "*.dat")):
            shutil.copy(dat, home)
        ipt_dir = os.path.join(home, "CheckOut", "IPT")
        os.makedirs(ipt_dir)
        for sample in glob.glob(os.path.join(SAMPLES, "mac", "*.ipt")):
            shutil.copy(sample, ipt_dir)
        odd = os.path.join(ipt_dir, "총무팀_GA-PC-007.ipt")
        with open(odd, "wb") as f:
            f.write(odd_pc_ipt())
        tls = os.path.join(home, "all.tls")
        rst = os.path.join(home, "all.rst")
        veskar(home, "collect", "--all", "-o", tls)
        veskar(home, "result", "make", tls, "-o", rst, "--check-dept", "전산실", "--checker", "오지훈",
               "--confirm-dept", "경영지원팀", "--confirmer", "한상철")

        out = os.path.join(home, "out")
        os.makedirs(out)
        # IPT: the user block, a blank row, the program header; both header rows bold, all four frozen.
        cases = [("IPT", odd, {1, 4}, "A5"), ("TLS", tls, {1}, "A2"), ("RST", rst, {1}, "A2")]
        for kind, source, headers, frozen in cases:
            text = os.path.join(out, kind + ".xls")
            xlsx = os.path.join(out, kind + (".XLSX" if kind == "TLS" else ".xlsx"))
            veskar(home, "export", source, text)
            veskar(home, "export", source, xlsx)
            if not os.path.isfile(xlsx) or not zipfile_ok(xlsx):
                fail("%s: no workbook written under %s" % (kind, xlsx))
                continue
            sheet = compare(kind, text, xlsx, headers, frozen)
            if kind == "IPT":
                values = [c.value for row in sheet.iter_rows() for c in row]
                for wanted in ("총무팀", "김민지", "한글 워드 2007", "007", "C:\\Tools\\\ufffdodd"):
                    if wanted not in values:
                        fail("IPT: %r is not a cell of the workbook" % wanted)

        # A folder that cannot be written: exit 1, the reason, nothing left under the name.
        blocker = os.path.join(out, "not-a-folder")
        with open(blocker, "w") as f:
            f.write("x")
        targets = [os.path.join(blocker, "t.xlsx"), os.path.join(out, "missing", "t.xlsx")]
        if os.geteuid() != 0:
            locked = os.path.join(out, "locked")
            os.makedirs(locked)
            os.chmod(locked, 0o555)
            targets.append(os.path.join(locked, "t.xlsx"))
        for target in targets:
            run = veskar(home, "export", tls, target, expect=1)
            message = run.stderr.decode("utf-8", "replace")
            if target not in message or not any(reason in message for reason in (
                    "Not a directory", "No such file or directory", "Permission denied")):
                fail("export to %s: the message does not say where and why: %r" % (target, message))
            folder = os.path.dirname(target)
            if os.path.isdir(folder) and os.listdir(folder):
                fail("export to %s left %s" % (target, os.listdir(folder)))
    finally:
        for current, dirs, _ in os.walk(home):
            for d in dirs:
                os.chmod(os.path.join(current, d), 0o755)
        shutil.rmtree(home)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("workbook export: the workbooks hold the text export's cells")
    return 0


def zipfile_ok(path):
    import zipfile
    return zipfile.is_zipfile(path)


if __name__ == "__main__":
    sys.exit(main())
