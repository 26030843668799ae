#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The --json output of the built veskar against its text output, over one sample PC taken through scan,
collect and result make.

    check_json.py VESKAR VESKAR_MKPC REFDATA_DIR SOURCE_DIR

Every JSON output parses, holds the keys the manual page promises, and says what the text says: the same
programs for show (IPT, TLS, RST), the same totals for a result, the same fields for sysinfo and verinfo,
the same files for refdata check and update --check.
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

VESKAR, MKPC, REFDATA, SOURCE = sys.argv[1:5]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def veskar(home, *args, expect=0):
    run = subprocess.run([VESKAR, "--home", home, *args], capture_output=True)
    if run.returncode != expect:
        fail("veskar %s exited %d, not %d: %s" % (" ".join(args), run.returncode, expect,
                                                  run.stderr.decode("utf-8", "replace")))
    return run.stdout.decode("utf-8")


def as_json(home, *args, expect=0):
    text = veskar(home, *args, expect=expect)
    try:
        return json.loads(text)
    except ValueError as error:
        fail("veskar %s printed no JSON (%s): %r" % (" ".join(args), error, text[:200]))
        return None


def text_rows(text):
    """The program rows of the text show: the lines after the column heading, up to a blank line."""
    lines = text.split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("순번\t"))
    rows = []
    for line in lines[start + 1:]:
        if not line:
            break
        rows.append(line.split("\t"))
    return rows


with tempfile.TemporaryDirectory() as work:
    home = os.path.join(work, "home")
    os.makedirs(home)
    for name in ("checklist", "edition", "filter", "package"):
        shutil.copy(os.path.join(REFDATA, name + ".dat"), home)
    pcs = subprocess.run([MKPC, os.path.join(SOURCE, "samples", "pcs.manifest"), os.path.join(work, "pcs")],
                         capture_output=True, check=True).stdout.decode().splitlines()
    name, root, kind, group = pcs[0].split("\t")
    veskar(home, "scan", "--root", root, "--group", group, "--pc-kind", kind, "--name", name)
    ipt = glob.glob(os.path.join(home, "CheckOut", "IPT", "*.ipt"))[0]
    tls = os.path.join(work, "all.tls")
    rst = os.path.join(work, "all.rst")
    veskar(home, "collect", ipt, "-o", tls)
    veskar(home, "result", "make", tls, "-o", rst, "--check-dept", "전산실", "--checker", "오지훈",
           "--confirm-dept", "경영지원팀", "--confirmer", "한상철")

    # show: the sections as arrays of objects keyed by column, the programs those the text lists.
    for path, kind, listed in ((ipt, "ipt", ("SWLIST", "KEYLIST", "ADDLIST")), (tls, "tls", None),
                               (rst, "rst", ("SWLIST",))):
        shown = as_json(home, "show", "--json", path)
        if shown is None:
            continue
        if (shown.get("file"), shown.get("kind")) != (path, kind):
            fail("show --json %s: file/kind %r/%r" % (kind, shown.get("file"), shown.get("kind")))
        sections = shown.get("sections", {})
        if not sections or any(not isinstance(rows, list) for rows in sections.values()):
            fail("show --json %s: sections %r" % (kind, list(sections)))
        for rows in sections.values():
            if any(not isinstance(row, dict) or not all(isinstance(v, str) for v in row.values()) for row in rows):
                fail("show --json %s: a row that is not an object of strings" % kind)
        if listed:
            count = sum(len(sections.get(section, [])) for section in listed)
            text = text_rows(veskar(home, "show", path))
            if count != len(text) or count == 0:
                fail("show --json %s: %d programs, the text lists %d" % (kind, count, len(text)))
        if kind == "ipt":
            user = sections.get("USERINFO", [{}])[0]
            if name not in user.values():
                fail("show --json ipt: the PC name %s is not in USERINFO %r" % (name, user))
        if kind == "rst":
            totals = shown.get("totals", {})
            text = veskar(home, "show", path)
            for key, label in (("installed", "설치수량"), ("genuine", "정품수량"), ("copies", "복제수량")):
                if "%s : %s\n" % (label, totals.get(key)) not in text:
                    fail("show --json rst: totals %s = %r, not as the text says" % (key, totals.get(key)))
            if "불법복제율 : %s%%\n" % totals.get("copyRate") not in text:
                fail("show --json rst: copyRate %r" % totals.get("copyRate"))
            if set(totals) != {"pcs", "programs", "installed", "genuine", "copies", "genuineRate", "copyRate",
                               "unlicensedAmount"}:
                fail("show --json rst: totals keys %r" % sorted(totals))

    # sysinfo: the text's fields under their keys.
    info = as_json(home, "sysinfo", "--root", root, "--json")
    text = dict(line.split("\t", 1) for line in veskar(home, "sysinfo", "--root", root).splitlines()
                if not line.startswith("Drive\t"))
    if info is not None:
        for key, label in (("computerName", "ComputerName"), ("userName", "UserName"), ("osName", "OsName"),
                           ("windowsFolder", "WindowsFolder"), ("registry", "Registry")):
            if (info.get(key) or "-") != text.get(label):
                fail("sysinfo --json %s = %r, the text says %r" % (key, info.get(key), text.get(label)))
        if not info.get("drives") or set(info["drives"][0]) != {"root", "hostRoot"}:
            fail("sysinfo --json drives %r" % info.get("drives"))

    # verinfo: one object a file; a file without version information has nulls and exit status 1.
    exe = os.path.join(SOURCE, "tests", "data", "pe", "ko64.exe")
    files = as_json(home, "verinfo", "--json", exe, os.path.join(SOURCE, "README.md"), expect=1)
    if files is not None:
        text = veskar(home, "verinfo", exe).splitlines()
        values = dict(line.split("\t", 1) for line in text[1:])
        if files[0].get("productName") != values.get("ProductName") or files[0].get("file") != exe:
            fail("verinfo --json %r, the text says %r" % (files[0], values))
        if files[1].get("translation") is not None or files[1].get("productName") is not None:
            fail("verinfo --json of a file without version information: %r" % files[1])

    # refdata check: every file loads, with its version and sections.
    checked = as_json(home, "refdata", "check", "--json")
    if checked is not None:
        names = [f.get("name") for f in checked.get("files", [])]
        if names != ["checklist.dat", "edition.dat", "filter.dat", "package.dat", "osprice.dat"]:
            fail("refdata check --json files %r" % names)
        for f in checked.get("files", []):
            if f.get("absent") and f.get("name") == "osprice.dat":
                continue  # optional
            if not f.get("ok") or not f.get("sections") or "rejected" not in f:
                fail("refdata check --json %r" % f)
    os.remove(os.path.join(home, "filter.dat"))
    checked = as_json(home, "refdata", "check", "--json", expect=1)
    if checked is not None:
        broken = [f for f in checked.get("files", []) if not f.get("ok")]
        if [f.get("name") for f in broken] != ["filter.dat"] or "errors" not in broken[0]:
            fail("refdata check --json without filter.dat: %r" % broken)

    # refdata update --check: against a published folder, over file://.
    plain = os.path.join(work, "plain")
    os.makedirs(plain)
    for name in ("checklist", "package", "filter"):
        shutil.copy(os.path.join(SOURCE, "samples", "refdata", name + ".txt"), plain)
    served = os.path.join(work, "served")
    keys = os.path.join(SOURCE, "tests", "data", "keys")
    veskar(home, "refdata", "publish", plain, served, "--sign", os.path.join(keys, "test.key"))
    ini = os.path.join(home, "VskSetting.ini")
    text = open(ini, encoding="latin-1").read() if os.path.exists(ini) else ""
    trust = "UpdatePublicKey=%s\r\n" % os.path.join(keys, "test.pub")
    text = text.replace("[Setting]\r\n", "[Setting]\r\n" + trust, 1) if "[Setting]\r\n" in text else text + "[Setting]\r\n" + trust
    open(ini, "w", encoding="latin-1").write(text)
    update = as_json(home, "refdata", "update", "--check", "--json", "--url", "file://" + served, expect=3)
    if update is not None:
        files = {f.get("name"): f for f in update.get("files", [])}
        if (update.get("updateNeeded") is not True or update.get("signature", "").find("good") != 0
                or set(files) != {"checklist.dat", "package.dat", "filter.dat", "osprice.dat"}):
            fail("refdata update --check --json %r" % update)
        elif files["filter.dat"].get("local") is not None or files["filter.dat"].get("update") is not True:
            fail("refdata update --check --json: the missing filter.dat %r" % files["filter.dat"])
    veskar(home, "refdata", "update", "--json", expect=2)

if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("check_json: every --json output parses and agrees with the text")
