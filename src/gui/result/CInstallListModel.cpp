// SPDX-License-Identifier: Apache-2.0
#include "gui/result/CInstallListModel.h"

#include "core/CMultiTable.h"
#include "core/CUtility.h"
#include "result/CRstFile.h"

namespace {

const char* const kCaptions[] = {"순번", "회사(부서)명", "컴퓨터명", "사용자명", "실행파일명", "파일경로"};

} // namespace

CInstallListModel::CInstallListModel(QObject* parent) : QAbstractTableModel(parent) {}

// Setting a new result clears the list; nothing is listed until ShowProgram picks a program.
void CInstallListModel::SetResult(CRstFile* rst, const CHistoryByProgram* index) {
    beginResetModel();
    m_pRst = rst;
    m_rows.clear();
    m_nProgram = -1;
    m_pIndex = index;
    endResetModel();
}

// Lists the history rows that the index holds for the program and whose delete column is exactly
// "N"; rows with any other mark are left out.
void CInstallListModel::ShowProgram(int program) {
    beginResetModel();
    m_rows.clear();
    m_nProgram = program;
    if (m_pRst && m_pIndex) {
        const CMultiTable& history = *m_pRst->GetHistoryTable();
        for (int h : m_pIndex->Rows(program)) {
            if (history.GetText(h, CRstFile::kHistDelete) == "N") {
                m_rows.push_back(h);
            }
        }
    }
    // Any negative program is stored as -1, the same state SetResult leaves.
    if (program < 0) {
        m_nProgram = -1;
    }
    endResetModel();
}

QString CInstallListModel::CellText(int row, int column) const {
    if (!m_pRst || row < 0 || row >= static_cast<int>(m_rows.size())) {
        return {};
    }
    const CMultiTable& history = *m_pRst->GetHistoryTable();
    const int entry = m_rows[static_cast<size_t>(row)];
    auto text = [](std::string_view cell) {
        return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
    };
    switch (column) {
    case kNumber:
        // The number is the row's position in the list, counting from 1, not a value stored in the
        // result.
        return QString::number(row + 1);
    case kGroup:
    case kComputer:
    case kUser: {
        // The PC's row of "#USERINFO": group, PC and user are its first three columns.
        const CMultiTable& users = *m_pRst->GetUserTable();
        // An id that converts outside the user table's range leaves the three user columns blank.
        const int user = CUtility::ToInt(history.GetText(entry, CRstFile::kHistUserId));
        if (user < 0 || user >= users.GetCount()) {
            return {};
        }
        // kGroup, kComputer and kUser must be consecutive: kComputer - kGroup = 1 picks the user
        // row's second cell.
        return text((*users.GetRow(user))[static_cast<size_t>(column - kGroup)]);
    }
    case kExeFile:
        return text(history.GetText(entry, CRstFile::kHistExeFile));
    case kPath:
        return text(history.GetText(entry, CRstFile::kHistPath));
    default:
        return {};
    }
}

int CInstallListModel::rowCount(const QModelIndex& parent) const {
    // The model is a flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CInstallListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant CInstallListModel::data(const QModelIndex& index, int role) const {
    // The tooltip carries the same text, so a clipped path can be read in full on hover.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    return CellText(index.row(), index.column());
}

QVariant CInstallListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display captions come from kCaptions; everything else, row headers included,
    // is left to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumnCount) {
        return QString::fromUtf8(kCaptions[section]);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}
