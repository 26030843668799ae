// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <string_view>

#include "refdata/IFileProbe.h"

class ITargetFiles;

// The file probe over the files of a target that are not on this host (a disk image): the same
// patterns as the probe over the host's folders, each level matched without regard to ASCII case.
class CTargetFileProbe : public IFileProbe {
public:
    explicit CTargetFileProbe(const ITargetFiles& files) : m_files(files) {}
    bool Exists(const std::string& folder, const std::string& pattern) const override;

private:
    bool ExistsFrom(const std::string& folder, std::string_view rest) const;

    const ITargetFiles& m_files;
};
