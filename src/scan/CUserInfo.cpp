// SPDX-License-Identifier: Apache-2.0
#include "scan/CUserInfo.h"

#include "app/CWorkFolders.h"
#include "core/CControlText.h"
#include "core/CUtility.h"

namespace {

// Labels put in front of the NameProblem messages, so each message names the field the dialog
// focuses.
const char* const kGroupLabel = "회사(그룹)명";
const char* const kFileLabel = "파일명";

// An empty string counts as blank, because find_first_not_of then finds nothing.
bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

// Characters, not bytes: a Korean name is as long as it looks.
int CountCharacters(const std::string& utf8) {
    int count = 0;
    for (unsigned char c : utf8) {
        // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a three-byte
        // Hangul syllable counts once.
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

} // namespace

// The date is taken once, so DefaultFileName gives the same name however often it is asked.
CUserInfo::CUserInfo() : m_strDate(CUtility::GetTimeStamp(false)) {}

std::string CUserInfo::DefaultFileName() const { return m_strComputerName + "_" + m_strDate; }

std::string CUserInfo::NameProblem(const std::string& name, const std::string& label) {
    if (name.find_first_of("/\\") != std::string::npos) return label + "에 / 나 \\ 문자는 쓸 수 없습니다.";
    if (name.find_first_of("\t\r\n") != std::string::npos) return label + "에 탭이나 줄바꿈 문자는 쓸 수 없습니다.";
    if (name == "." || name == "..") return label + "으로 \".\" 이나 \"..\" 은 쓸 수 없습니다.";
    return {};
}

// Stops at the first problem and returns its field with the message; an empty SCheck (kNone) means
// every check passed.
CUserInfo::SCheck CUserInfo::Check() const {
    if (IsBlank(m_strGroupName)) return {kGroupName, "회사(그룹)명을 입력해 주세요"};
    if (std::string problem = NameProblem(m_strGroupName, kGroupLabel); !problem.empty()) {
        return {kGroupName, problem};
    }
    // The 200 limit is in characters: 200 Hangul syllables (600 bytes) still pass.
    if (CountCharacters(m_strGroupName) > kMaxGroupName) {
        return {kGroupName, "회사(그룹)명은 200자까지 입력할 수 있습니다."};
    }
    // The initial -1 fails here until the dialog or the command line sets 0 or 1.
    if (m_nPcKind != kBrandPc && m_nPcKind != kAssembledPc) return {kPcKind, "PC 종류를 선택해 주세요"};
    if (IsBlank(m_strFileName)) return {kFileName, "파일명을 입력하세요"};
    if (std::string problem = NameProblem(m_strFileName, kFileLabel); !problem.empty()) {
        return {kFileName, problem};
    }
    return {};
}

std::string CUserInfo::IptName() const { return m_strGroupName + "_" + m_strFileName + ".ipt"; }

std::string CUserInfo::IptPath() const { return CWorkFolders::Ipt() + "/" + IptName(); }

std::string CUserInfo::ReplaceQuestion() const { return IptPath() + "는(은) 이미 있습니다.\n바꾸시겠습니까?"; }

std::string CUserInfo::UserRow() const {
    // Values read from the system lose their control characters: a tab in them would shift the row's cells.
    std::string row;
    // Fixed cell order; each value ends with a tab, so the PC kind follows as the sixth cell.
    for (const std::string* value : {&m_strGroupName, &m_strComputerName, &m_strUserName, &m_strCpuName,
                                     &m_strOsName}) {
        row += CControlText::Replace(*value) + "\t";
    }
    return row + std::to_string(m_nPcKind) + "\t-";
}
