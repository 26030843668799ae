// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <map>
#include <string>
#include <vector>

// The sample PCs of a manifest file: for each PC what Windows records about itself in its registry, and
// the files on its drive C:. The format is documented in samples/README.md:
//
//     [pc ACCT-01]
//     kind = brand
//     CurrentVersion = 5.1
//     exe = C:\Program Files\Ledger\LEDGER.EXE | Company | Product | 11.0.5510 | LEDGER.EXE
//     apppath = ledger.exe | C:\Program Files\Ledger\LEDGER.EXE
struct SPcSpec {
    // An executable. Without version values it is written without a version resource.
    struct SExe {
        std::string path; // "C:\..." as the PC stores it
        bool hasVersion = false;
        std::string company, product, version, originalFile;
        int bits = 32;
    };
    struct SRegString {
        std::string key, name, value;
    };
    // An entry of an installed-programs list (an Uninstall subkey) with its values in the order given.
    struct SUninstall {
        std::string where; // "HKLM", "HKLM32" (WOW6432Node) or the user name of a profile
        std::string key;   // the subkey's name
        std::vector<SRegString> values; // key unused; value "dword:N" makes a DWORD
    };

    std::string id;         // the section name: the PC's folder under OUTDIR and its IPT file name
    std::string kind;       // "brand" or "assembled" (what the scan is told)
    std::string group;      // the department the PC belongs to
    std::string layout;     // "hive" (Windows/System32/config) or "wine" (a prefix with system.reg)
    int line = 0;           // where the section starts, for messages

    // Values written into the registry under their own names (CurrentVersion, CSDVersion, ...),
    // by lower-cased key.
    std::map<std::string, std::string> windows;
    std::vector<SExe> exes;
    std::vector<std::string> files;                          // plain files (edition markers, data)
    std::vector<std::pair<std::string, std::string>> appPaths; // subkey name, default value
    std::vector<SRegString> extraValues;
    std::vector<std::string> profiles; // user names, each with a profile folder and its own registry
    std::vector<SUninstall> uninstalls;

    // The value of a Windows key, or fallback.
    std::string Get(const std::string& key, const std::string& fallback = "") const;
};

class CPcManifest {
public:
    // FALSE with "FILE:LINE: reason" in error. Every PC is checked before anything is built, so a typing
    // mistake in the last PC does not leave half an organisation behind.
    bool Load(const std::string& path, std::string& error);
    bool Parse(const std::string& text, const std::string& source, std::string& error);

    const std::vector<SPcSpec>& Pcs() const { return m_pcs; }

    // The Windows keys a section may set, lower-cased.
    static const std::vector<std::string>& WindowsKeys();

private:
    std::vector<SPcSpec> m_pcs;
};
