// SPDX-License-Identifier: Apache-2.0
#include "tools/CPcManifest.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "tools/CPcPaths.h"

namespace {

// Spaces, tabs and line breaks only.
std::string Trim(const std::string& text) { return CUtility::Trim(text, " \t\r\n"); }

// "a | b | c" -> {"a", "b", "c"}, each trimmed.
std::vector<std::string> Fields(const std::string& text) {
    // Always returns at least one field: "" -> {""}, "a|" -> {"a", ""}. That is why callers can
    // read f[0] without a size check.
    std::vector<std::string> fields;
    size_t pos = 0;
    for (;;) {
        size_t bar = text.find('|', pos);
        fields.push_back(Trim(text.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos)));
        if (bar == std::string::npos) break;
        pos = bar + 1;
    }
    return fields;
}

// A cell of a scanned row must not hold a tab or a line break, nor be a lone "-" the tables read as empty.
bool FitsInRow(const std::string& text) { return text.find_first_of("\t\r\n") == std::string::npos; }

} // namespace

std::string SPcSpec::Get(const std::string& key, const std::string& fallback) const {
    // Parse stores the keys of windows in lower case, so the lookup lowers key too and
    // "CurrentVersion" finds "currentversion".
    auto it = windows.find(AsciiLower(key));
    return it == windows.end() ? fallback : it->second;
}

const std::vector<std::string>& CPcManifest::WindowsKeys() {
    // Built once on first use; all in lower case, because Parse compares them with the lowered
    // key.
    static const std::vector<std::string> keys = {
        "currentversion", "currentmajorversionnumber", "currentminorversionnumber", "currentbuildnumber",
        "csdversion", "producttype", "productsuite", "editionid", "installationtype", "displayversion",
        "productname", "processor_architecture", "processor_level", "processor_revision", "processornamestring",
        "processoridentifier", "computername",
        "username", "windir", "programfiles", "registeredowner"};
    return keys;
}

bool CPcManifest::Load(const std::string& path, std::string& error) {
    // Binary mode passes the bytes to Parse unchanged; the path becomes the source named in error
    // messages.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path, error);
}

bool CPcManifest::Parse(const std::string& text, const std::string& source, std::string& error) {
    m_pcs.clear();
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    std::set<std::string> ids;
    // Messages read "source:line: reason". m_pcs is cleared, so a failed parse never leaves some
    // PCs loaded.
    auto fail = [&](const std::string& reason) {
        error = source + ":" + std::to_string(number) + ": " + reason;
        m_pcs.clear();
        return false;
    };
    while (std::getline(lines, raw)) {
        ++number;
        std::string line = Trim(raw);
        // Lines are trimmed first, so indented comments and blank lines are skipped as well.
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return fail("a section line ends with \"]\"");
            std::string inner = Trim(line.substr(1, line.size() - 2));
            // "[pc Office]" -> id "Office"; "[pc]" and "[pc   ]" fail, because the trimmed inner
            // text lacks the space after "pc".
            if (inner.rfind("pc ", 0) != 0) return fail("a section is \"[pc NAME]\"");
            SPcSpec pc;
            pc.id = Trim(inner.substr(3));
            pc.line = number;
            pc.layout = "hive";
            if (std::string problem = CPcPaths::NameProblem(pc.id); !problem.empty()) return fail(problem);
            // Ids are compared case-insensitively: "[pc A]" and "[pc a]" clash.
            if (!ids.insert(AsciiLower(pc.id)).second) return fail("the PC \"" + pc.id + "\" is described twice");
            m_pcs.push_back(pc);
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos) return fail("expected \"key = value\"");
        // The '=' check comes first, so a line without one reports that problem even before any
        // section.
        if (m_pcs.empty()) return fail("a value before the first \"[pc NAME]\"");
        SPcSpec& pc = m_pcs.back();
        const std::string key = AsciiLower(Trim(line.substr(0, equals)));
        const std::string value = Trim(line.substr(equals + 1));
        // The line is already one line with trimmed ends, so the check catches a tab inside the
        // value.
        if (!FitsInRow(value)) return fail("a value holds a tab");

        if (key == "kind") {
            if (value != "brand" && value != "assembled") return fail("kind is brand or assembled");
            pc.kind = value;
        } else if (key == "group") {
            if (std::string problem = CPcPaths::NameProblem(value); !problem.empty()) return fail("group: " + problem);
            pc.group = value;
        } else if (key == "layout") {
            if (value != "hive" && value != "wine") return fail("layout is hive or wine");
            pc.layout = value;
        } else if (key == "exe") {
            std::vector<std::string> f = Fields(value);
            SPcSpec::SExe exe;
            exe.path = f[0];
            // A trailing "64-bit" field is taken off before the count check: six fields ending in
            // "64-bit" become the five-field form.
            if (f.size() > 1 && f.back() == "64-bit") {
                exe.bits = 64;
                f.pop_back();
            }
            if (f.size() != 1 && f.size() != 5) {
                return fail("exe = PATH | company | product | version | original file name (or PATH alone)");
            }
            if (f.size() == 5) {
                exe.hasVersion = true;
                exe.company = f[1];
                exe.product = f[2];
                exe.version = f[3];
                exe.originalFile = f[4];
            }
            if (std::string problem = CPcPaths::PathProblem(exe.path); !problem.empty()) return fail(problem);
            pc.exes.push_back(exe);
        } else if (key == "file") {
            if (std::string problem = CPcPaths::PathProblem(value); !problem.empty()) return fail(problem);
            pc.files.push_back(value);
        } else if (key == "apppath") {
            std::vector<std::string> f = Fields(value);
            // NAME may not hold a backslash, because it becomes a single subkey name under App
            // Paths.
            if (f.size() != 2 || f[0].empty() || f[0].find('\\') != std::string::npos) {
                return fail("apppath = NAME.exe | value");
            }
            pc.appPaths.emplace_back(f[0], f[1]);
        } else if (key == "profile") {
            if (std::string problem = CPcPaths::NameProblem(value); !problem.empty()) return fail("profile: " + problem);
            // Profile names are unique case-insensitively within one PC.
            for (const std::string& known : pc.profiles) {
                if (AsciiLower(known) == AsciiLower(value)) return fail("the profile \"" + value + "\" is given twice");
            }
            pc.profiles.push_back(value);
        } else if (key == "uninstall") {
            std::vector<std::string> f = Fields(value);
            const char* usage = "uninstall = HKLM|HKLM32|HKCU USER | KEY | Name=value | ...";
            // The uninstall key (f[1]) also becomes one subkey name, so it too may not hold a
            // backslash.
            if (f.size() < 2 || f[1].empty() || f[1].find('\\') != std::string::npos) return fail(usage);
            SPcSpec::SUninstall entry;
            entry.key = f[1];
            if (f[0] == "HKLM" || f[0] == "HKLM32") {
                entry.where = f[0];
            } else if (f[0].rfind("HKCU ", 0) == 0 && !Trim(f[0].substr(5)).empty()) {
                const std::string user = Trim(f[0].substr(5));
                const auto it = std::find_if(pc.profiles.begin(), pc.profiles.end(),
                                             [&](const std::string& p) { return AsciiLower(p) == AsciiLower(user); });
                // The user must be given by a profile line above this one; where then takes that
                // profile's spelling, which CPcBuilder matches exactly.
                if (it == pc.profiles.end()) return fail("no \"profile = " + user + "\" above this entry");
                entry.where = *it;
            } else {
                return fail(usage);
            }
            for (size_t i = 2; i < f.size(); ++i) {
                const size_t eq = f[i].find('=');
                // Each further field needs a name before its first '='; later '=' characters stay
                // in the value: "Comment=a=b" -> name "Comment", value "a=b".
                if (eq == std::string::npos || eq == 0) return fail(usage);
                entry.values.push_back({"", Trim(f[i].substr(0, eq)), Trim(f[i].substr(eq + 1))});
            }
            pc.uninstalls.push_back(entry);
        } else if (key == "reg") {
            std::vector<std::string> f = Fields(value);
            // The key must be named; an empty name is allowed and stands for the key's default
            // value.
            if (f.size() != 3 || f[0].empty()) return fail("reg = KEY | name | text");
            pc.extraValues.push_back({f[0], f[1], f[2]});
        } else if (std::find(WindowsKeys().begin(), WindowsKeys().end(), key) != WindowsKeys().end()) {
            if (key.find("versionnumber") != std::string::npos &&
                (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)) {
                return fail(Trim(line.substr(0, equals)) + " is a number");
            }
            pc.windows[key] = value;
        } else {
            return fail("unknown key \"" + Trim(line.substr(0, equals)) + "\"");
        }
    }
    for (const SPcSpec& pc : m_pcs) {
        // Checks over a whole PC report the line of its "[pc NAME]" section.
        number = pc.line;
        if (pc.kind.empty()) return fail("the PC \"" + pc.id + "\" has no kind (brand or assembled)");
        if (pc.Get("CurrentVersion").empty()) return fail("the PC \"" + pc.id + "\" has no CurrentVersion");
        // Uses the same layout-dependent default as CPcBuilder::WindowsFolder, so the folder
        // checked is the folder built.
        const std::string windir = pc.Get("windir", pc.layout == "wine" ? "C:\\windows" : "C:\\WINDOWS");
        if (std::string problem = CPcPaths::PathProblem(windir); !problem.empty()) return fail("windir: " + problem);
        // CPcBuilder writes only the first profile into a Wine prefix's user.reg, so a second
        // profile is refused.
        if (pc.layout == "wine" && pc.profiles.size() > 1) return fail("a Wine prefix has one user: one profile at most");
    }
    if (m_pcs.empty()) {
        number = 0;
        return fail("no \"[pc NAME]\" section");
    }
    return true;
}
