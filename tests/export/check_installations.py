#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The installation rows and the comparison workbook, read back with openpyxl; a purchase list kept in a
workbook written with it.

    check_installations.py VESKAR

Writes two results as section files (CP949, CR CR LF) with a package found twice on one PC, a program
of the Macintosh PCs, a version that looks like a number, Korean names and a history row of a program
deleted in the file's own numbering (it names no program), then checks that
"veskar export RST OUT.xlsx --installations" holds exactly one row per live installation of the history,
with its PC's group, name and user and its program's cells, the list kind as a number and every name as
text, under a bold, frozen header with an auto-filter over all rows; and that "veskar diff --xlsx" holds
the two results' totals and their change.
"""
import os
import subprocess
import sys
import tempfile

import openpyxl

VESKAR = sys.argv[1]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def veskar(home, *args):
    run = subprocess.run([VESKAR, "--home", home, *args], capture_output=True)
    if run.returncode != 0:
        fail("veskar %s exited %d: %s" % (" ".join(args), run.returncode, run.stderr.decode("utf-8", "replace")))
    return run


def rst_bytes(programs, pcs, history, audit_date="-"):
    sections = [
        ("HEADER", [["1"]]),
        ("BASEINFO", [["-"] * 4 + [audit_date] + ["-"] * 4 +
                      ["감사팀", "-", "홍길동", "-", "김철수", "전산실", "-", str(len(pcs)), "-", "-", "-", "0"]]),
        ("SWLIST", programs),
        ("USERINFO", pcs),
        ("PCHISTORY", history),
    ]
    out = b""
    for name, rows in sections:
        out += ("#%s_START\r\r\n" % name).encode()
        for row in rows:
            out += "\t".join(row).encode("cp949") + b"\r\r\n"
        out += ("#%s_END\r\r\n" % name).encode()
    return out


PROGRAMS = [
    # DB_ID STATUS GUBUN COMPANY PRODUCT VERSION ORIGINAL_FILE INSTALL_CNT RIGHT_CNT PRICE
    ["120", "0", "1", "한빛소프트", "한빛 오피스", "2010", "-", "2", "1", "1250000"],
    ["301", "1", "1", "Maker & Co", "Editor", "6", "ed.exe", "2", "0", "1000"],
    ["0", "2", "2", "Mac Co", "Viewer", "1.0", "view", "1", "0", "0"],
]
PCS = [
    ["경영지원팀", "PC-001", "김철수", "Intel", "Windows 10", "0", "-"],
    ["R&D <연구소>", "0012", "이영희", "Intel", "Windows 10", "1", "M-2"],
]
HISTORY = [
    ["0", "0", "hoffice.exe", "C:\\Program Files\\Hanbit\\Office"],
    ["0", "0", "hcell.exe", "C:\\Program Files\\Hanbit\\Office"],
    ["0", "1", "hoffice.exe", "C:\\Program Files\\Hanbit\\Office"],
    ["1", "0", "ed.exe", "C:\\Ed"],
    ["1", "1", "ed.exe", "D:\\도구\\Ed"],
    ["2", "1", "view", "/Applications/Viewer.app"],
    ["7", "1", "gone.exe", "C:\\Gone"],  # names no program: not an installation
]


def check_installations(home, rst):
    xlsx = os.path.join(home, "rows.xlsx")
    veskar(home, "export", rst, xlsx, "--installations")
    book = openpyxl.load_workbook(xlsx)
    sheet = book.worksheets[0]
    rows = [[c.value for c in row] for row in sheet.iter_rows()]
    header = ["그룹명", "PC명", "사용자명", "저작권사", "프로그램명", "버전", "실행파일명", "설치경로", "구분"]
    if rows[0] != header:
        fail("installations header %r" % rows[0])
    for cell in sheet[1]:
        if not (cell.font and cell.font.b):
            fail("installations header cell %s is not bold" % cell.coordinate)
    if sheet.freeze_panes != "A2":
        fail("installations frozen at %s, not A2" % sheet.freeze_panes)
    if sheet.auto_filter.ref != "A1:I%d" % len(rows):
        fail("installations auto-filter %s, not A1:I%d" % (sheet.auto_filter.ref, len(rows)))
    expected = []
    for sw, pc, exe, path in HISTORY:
        if int(sw) >= len(PROGRAMS):
            continue
        p, u = PROGRAMS[int(sw)], PCS[int(pc)]
        name = p[4] + (" (MAC)" if p[2] == "2" else "")
        expected.append([u[0], u[1], u[2], p[3], name, p[5], exe, path, int(p[1])])
    if rows[1:] != expected:
        fail("installation rows\n%r\nnot\n%r" % (rows[1:], expected))
    # Names stay text even when they look like numbers; the kind is a number.
    for row in sheet.iter_rows(min_row=2):
        if row[8].data_type != "n" or row[1].data_type != "s" or row[5].data_type != "s":
            fail("installation row %d: kind %s, PC %s, version %s" % (row[0].row, row[8].data_type, row[1].data_type,
                                                                      row[5].data_type))


def check_comparison(home, old, new):
    xlsx = os.path.join(home, "compare.xlsx")
    veskar(home, "diff", old, new, "--xlsx", xlsx)
    book = openpyxl.load_workbook(xlsx)
    names = book.sheetnames
    if names != ["요약", "프로그램 변동", "PC 변동", "PC별 설치 변동"]:
        fail("comparison sheets %r" % names)
        return
    summary = {row[0]: row[1:] for row in book["요약"].iter_rows(min_row=2, values_only=True)}
    # old: installed 5, genuine 1; new: the editor bought twice, PC 0012 gone with its three installations.
    want = {"PC 수량(대)": (2, 1, -1), "설치수량": (5, 5, 0), "정품수량": (1, 3, 2), "복제수량": (4, 2, -2)}
    for label, values in want.items():
        if tuple(summary.get(label, ())) != values:
            fail("comparison %s: %r, not %r" % (label, summary.get(label), values))
    for sheet in book.worksheets:
        if sheet.freeze_panes != "A2" or not sheet.auto_filter.ref:
            fail("comparison sheet %s: frozen %s, filter %s" % (sheet.title, sheet.freeze_panes, sheet.auto_filter.ref))


def check_purchase_workbook(home):
    """A purchase list kept in a spreadsheet: shared strings, a number, date cells, an expired licence."""
    import datetime
    rst = os.path.join(home, "purchases.rst")
    with open(rst, "wb") as f:
        f.write(rst_bytes(PROGRAMS, PCS, HISTORY, audit_date="2024-06-30"))
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.append(["프로그램명", "수량", "만료일", "공급사"])
    sheet.append(["Editor", 5, datetime.datetime(2025, 1, 1), "총판 \"가\""])
    sheet.append(["editor", 1, datetime.datetime(2024, 6, 29), "나"])
    sheet.append(["한빛 오피스", 1, None, None])
    listing = os.path.join(home, "list.xlsx")
    book.save(listing)
    run = veskar(home, "result", "set", rst, "--licences", listing)
    out = run.stdout.decode("utf-8", "replace")
    for expected in [listing + ":2: Editor: +5\n",
                     listing + ":3: editor: expired 2024-06-29, before the audit date 2024-06-30: not counted, "
                               "정품수량 2 (surplus 3: 5 licences for 2 installations)\n",
                     listing + ":4: 한빛 오피스: +1, 정품수량 1\n",
                     "applied 3 (1 expired, not counted), not applied 0\n"]:
        if expected not in out:
            fail("purchase workbook: %r not in %r" % (expected, out))
    # A workbook without the columns says so.
    empty = openpyxl.Workbook()
    empty.active.append(["이름", "비고"])
    bad = os.path.join(home, "bad.xlsx")
    empty.save(bad)
    run = subprocess.run([VESKAR, "--home", home, "result", "set", rst, "--licences", bad], capture_output=True)
    if run.returncode != 1 or b"names no program and count" not in run.stderr:
        fail("a workbook without the columns: exit %d, %r" % (run.returncode, run.stderr))


def main():
    with tempfile.TemporaryDirectory() as home:
        old = os.path.join(home, "old.rst")
        with open(old, "wb") as f:
            f.write(rst_bytes(PROGRAMS, PCS, HISTORY))
        check_installations(home, old)
        new = os.path.join(home, "new.rst")
        programs = [list(p) for p in PROGRAMS]
        programs[1][8] = "2"
        with open(new, "wb") as f:
            f.write(rst_bytes(programs, PCS[:1], [h for h in HISTORY if h[1] == "0"]))
        check_comparison(home, old, new)
        check_purchase_workbook(home)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("installation rows and comparison workbook: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
