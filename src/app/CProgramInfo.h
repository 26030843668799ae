// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string_view>

// Who the program is: its version, its licence and the notices of the libraries it uses, for
// "veskar --version" and the About box. The notices are THIRD-PARTY.md itself, built in, so there is one
// list to keep true.
class CProgramInfo {
public:
    static std::string_view Version();
    // The SPDX identifier of the program's licence.
    static std::string_view Licence();
    // THIRD-PARTY.md (Markdown, UTF-8).
    static std::string_view ThirdPartyNotices();
};
