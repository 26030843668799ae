#include "gui/result/CInstallListModel.h"

#include "core/CMultiTable.h"
#include "core/CUtility.h"
#include "result/CRstFile.h"

namespace {

const char* const kCaptions[] = {"순번", "회사(부서)명", "컴퓨터명", "사용자명", "실행파일명", "파일경로"};

} // namespace

CInstallListModel::CInstallListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CInstallListModel::SetResult(CRstFile* rst) {
    beginResetModel();
    m_pRst = rst;
    m_rows.clear();
    m_nProgram = -1;
    m_starts.clear();
    m_index.clear();
    if (rst) {
        // Two passes, counting then placing, keep the index in two flat arrays.
        const CMultiTable& history = *rst->GetHistoryTable();
        const size_t programs = static_cast<size_t>(rst->GetSwTable()->GetCount());
        std::vector<int> owner(static_cast<size_t>(history.GetCount()));
        m_starts.assign(programs + 1, 0);
        for (int h = 0; h < history.GetCount(); ++h) {
            const int program = CUtility::ToInt((*history.GetRow(h))[CRstFile::kHistSwId].view());
            owner[static_cast<size_t>(h)] = program;
            if (program >= 0 && static_cast<size_t>(program) < programs) {
                ++m_starts[static_cast<size_t>(program) + 1];
            }
        }
        for (size_t p = 0; p < programs; ++p) {
            m_starts[p + 1] += m_starts[p];
        }
        m_index.resize(m_starts[programs]);
        std::vector<size_t> next(m_starts.begin(), m_starts.end() - 1);
        for (int h = 0; h < history.GetCount(); ++h) {
            const int program = owner[static_cast<size_t>(h)];
            if (program >= 0 && static_cast<size_t>(program) < programs) {
                m_index[next[static_cast<size_t>(program)]++] = h;
            }
        }
    }
    endResetModel();
}

void CInstallListModel::ShowProgram(int program) {
    beginResetModel();
    m_rows.clear();
    m_nProgram = program;
    if (m_pRst && program >= 0 && static_cast<size_t>(program) + 1 < m_starts.size()) {
        const CMultiTable& history = *m_pRst->GetHistoryTable();
        for (size_t i = m_starts[static_cast<size_t>(program)]; i < m_starts[static_cast<size_t>(program) + 1]; ++i) {
            const int h = m_index[i];
            if ((*history.GetRow(h))[CRstFile::kHistDelete].view() == "N") {
                m_rows.push_back(h);
            }
        }
    }
    if (program < 0) {
        m_nProgram = -1;
    }
    endResetModel();
}

QString CInstallListModel::CellText(int row, int column) const {
    if (!m_pRst || row < 0 || row >= static_cast<int>(m_rows.size())) {
        return {};
    }
    const CStringArray& entry = *m_pRst->GetHistoryTable()->GetRow(m_rows[static_cast<size_t>(row)]);
    auto text = [](const CCell& cell) {
        return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
    };
    switch (column) {
    case kNumber:
        return QString::number(row + 1);
    case kGroup:
    case kComputer:
    case kUser: {
        // The PC's row of "#USERINFO": group, PC and user are its first three columns.
        const CMultiTable& users = *m_pRst->GetUserTable();
        const int user = CUtility::ToInt(entry[CRstFile::kHistUserId].view());
        if (user < 0 || user >= users.GetCount()) {
            return {};
        }
        return text((*users.GetRow(user))[static_cast<size_t>(column - kGroup)]);
    }
    case kExeFile:
        return text(entry[CRstFile::kHistExeFile]);
    case kPath:
        return text(entry[CRstFile::kHistPath]);
    default:
        return {};
    }
}

int CInstallListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CInstallListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant CInstallListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    return CellText(index.row(), index.column());
}

QVariant CInstallListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumnCount) {
        return QString::fromUtf8(kCaptions[section]);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}
