// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// Who and what the scanned PC is, and under which name its IPT file is saved: what the user-information
// dialog asks before a scan and the command line takes as options. The checks are the dialog's, in its
// order, so the desktop program and the command line refuse the same input with the same message.
class CUserInfo {
public:
    enum EField { kNone, kGroupName, kPcKind, kFileName };
    struct SCheck {
        EField field = kNone; // where the dialog puts the focus; kNone when the input is fine
        std::string message;
    };

    static constexpr int kMaxGroupName = 200;
    static constexpr int kBrandPc = 0;
    static constexpr int kAssembledPc = 1;

    std::string m_strOsName;
    std::string m_strCpuName;
    std::string m_strComputerName;
    std::string m_strUserName;
    std::string m_strGroupName;
    std::string m_strFileName;
    int m_nPcKind = -1; // -1 none chosen, 0 brand PC, 1 assembled PC
    std::string m_strDate; // "%Y%m%d", taken when the object is made

    CUserInfo();

    // Computer name + "_" + date: the result file name offered first.
    std::string DefaultFileName() const;
    // Group name, PC kind, file name, in this order; the first problem wins.
    SCheck Check() const;
    // Group name + "_" + file name + ".ipt", and that file's path in the IPT work folder.
    std::string IptName() const;
    std::string IptPath() const;
    // The question asked when IptPath() names an existing file.
    std::string ReplaceQuestion() const;
    // The "#USERINFO" row: group, computer, user, PC model, OS, PC kind, "-".
    std::string UserRow() const;

    // Why a typed name cannot become part of a file name, or empty when it can: a path separator, "."
    // or "..", nothing but spaces, or a tab or line break (which would also break the row it is stored in).
    static std::string NameProblem(const std::string& name, const std::string& label);
};
