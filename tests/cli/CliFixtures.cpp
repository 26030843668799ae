// SPDX-License-Identifier: Apache-2.0
#include "cli/CliFixtures.h"

#include <fstream>
#include <sstream>

#include "support/TempDir.h"

// Lines end CR CR LF. HEADER, USERINFO with the PC's name and a SWLIST of the requested size are
// followed by empty KEYLIST and ADDLIST sections. With programs = 2 the rows name Maker 0/Product
// 0 and Maker 1/Product 1 under "C:\Program Files\App n"; with 0 the SWLIST is empty.
std::string PcIpt(const std::string& pc, int programs) {
    std::string text = "#HEADER_START\r\r\n1\t20240102_030405\t-\r\r\n#HEADER_END\r\r\n";
    text += "#USERINFO_START\r\r\nHQ\t" + pc + "\tuser\tIntel\tWindows XP\t0\t-\r\r\n#USERINFO_END\r\r\n";
    text += "#SWLIST_START\r\r\n";
    for (int i = 0; i < programs; ++i) {
        const std::string n = std::to_string(i);
        text += "0\tMaker " + n + "\tProduct " + n + "\t1\tapp" + n + ".exe\tapp" + n + ".exe\tMaker " + n +
                "\tProduct " + n + "\t100\tC:\\Program Files\\App " + n + "\r\r\n";
    }
    text += "#SWLIST_END\r\r\n#KEYLIST_START\r\r\n#KEYLIST_END\r\r\n#ADDLIST_START\r\r\n#ADDLIST_END\r\r\n";
    return text;
}

void WritePlainRefdata(const TempDir& dir, const std::string& folder, const std::string& version) {
    for (const char* name : {"checklist", "package", "filter"}) {
        std::ifstream in(std::string(VESKAR_SOURCE_DIR) + "/samples/refdata/" + name + ".txt",
                         std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string plain = text.str();
        // Only the first "2024.06.01" (10 characters) is replaced. Each sample file must contain
        // it, since std::string::replace throws when find returns npos.
        plain.replace(plain.find("2024.06.01"), 10, version);
        dir.Write(folder + "/" + name + ".txt", plain);
    }
}
