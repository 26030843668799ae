// SPDX-License-Identifier: Apache-2.0
#include "gui/result/CProgramListModel.h"

#include <QBrush>
#include <QColor>

#include "core/CMultiTable.h"
#include "result/CQuantityRules.h"
#include "result/CRstFile.h"

namespace {

// The column captions, one per EColumn value before kColumnCount and in the same order; headerData
// indexes this array by section, so a column added to the enum needs its caption at the same place
// here.
const char* const kCaptions[] = {"순번",     "저작권사", "프로그램명",    "버젼", "원본파일명", "설치수량",
                                 "정품수량", "복제수량", "불법복제율(%)", "구분", "비고"};

} // namespace

CProgramListModel::CProgramListModel(QObject* parent) : QAbstractTableModel(parent) {}

// Resets the whole model at once. The row list keeps only the "#SWLIST" rows that are live, in
// table order, while the tick vector is sized to the whole table because ticks are indexed by
// table row. Example: in a table of 5 rows where row 2 is deleted, m_rows becomes {0, 1, 3, 4} and
// m_checked holds 5 zeros.
void CProgramListModel::SetResult(CRstFile* rst) {
    beginResetModel();
    m_pRst = rst;
    m_rows.clear();
    m_checked.clear();
    if (rst) {
        const CMultiTable& sw = *rst->GetSwTable();
        m_checked.assign(static_cast<size_t>(sw.GetCount()), 0);
        m_rows.reserve(static_cast<size_t>(sw.GetCount()));
        for (int i = 0; i < sw.GetCount(); ++i) {
            // Only the exact text "N" in the delete column keeps a row; any other value, empty
            // included, leaves it out of the list.
            if ((*sw.GetRow(i))[CRstFile::kSwDelete].view() == "N") {
                m_rows.push_back(i);
            }
        }
    }
    endResetModel();
}

// Out-of-range rows give -1, which IsChecked, SetChecked and CellText all treat as no program.
int CProgramListModel::ProgramOf(int row) const {
    return row >= 0 && row < RowCount() ? m_rows[static_cast<size_t>(row)] : -1;
}

// A linear search over the list; Sort calls it once for each persistent index the view holds.
int CProgramListModel::RowOfProgram(int program) const {
    for (int row = 0; row < RowCount(); ++row) {
        if (m_rows[static_cast<size_t>(row)] == program) {
            return row;
        }
    }
    return -1;
}

// Walks m_rows rather than m_checked, so the result follows the current sort order, not the table
// order.
std::vector<int> CProgramListModel::CheckedPrograms() const {
    std::vector<int> programs;
    for (int program : m_rows) {
        if (m_checked[static_cast<size_t>(program)]) {
            programs.push_back(program);
        }
    }
    return programs;
}

bool CProgramListModel::IsChecked(int row) const {
    const int program = ProgramOf(row);
    return program >= 0 && m_checked[static_cast<size_t>(program)];
}

void CProgramListModel::SetChecked(int row, bool checked) {
    const int program = ProgramOf(row);
    if (program < 0) {
        return;
    }
    m_checked[static_cast<size_t>(program)] = checked ? 1 : 0;
    // Only the number column carries the check box, so only that cell is reported changed, and
    // only for the check state role.
    emit dataChanged(index(row, kNumber), index(row, kNumber), {Qt::CheckStateRole});
}

// Nothing is emitted for a program that is not listed (a deleted row). The whole row is repainted
// because the copies and rate columns are computed from the two quantity cells.
void CProgramListModel::ProgramChanged(int program) {
    const int row = RowOfProgram(program);
    if (row >= 0) {
        emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
    }
}

void CProgramListModel::Sort(int column, bool ascending) {
    // Persistent indexes hold list rows, not programs, so the program under each one is recorded
    // before the rows move.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> programs;
    programs.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before) {
        programs.push_back(ProgramOf(index.row()));
    }
    // The sort works through this model's ISortableRows members: it reads Text and reorders only
    // m_rows through SwapRows. m_checked is left untouched, which is how ticks stay with their
    // programs.
    CUtility::SortListByColumn(column, ascending, 0, -1, *this);
    // Whatever the view holds on to (the current row, the selection) moves with its program.
    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i) {
        const int row = RowOfProgram(programs[static_cast<size_t>(i)]);
        // A program that is no longer listed gets an invalid index, which drops it from the
        // selection.
        after.push_back(row < 0 ? QModelIndex() : index(row, before[i].column()));
    }
    // The persistent indexes must be moved before layoutChanged, so that views repaint with the
    // new rows already in place.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Every call reads the cells fresh from the result's table; only the row map and the ticks live in
// the model.
QString CProgramListModel::CellText(int row, int column) const {
    const int program = ProgramOf(row);
    if (program < 0 || !m_pRst) {
        return {};
    }
    const CStringArray& cells = *m_pRst->GetSwTable()->GetRow(program);
    auto cell = [&cells](int i) { return QString::fromUtf8(cells[static_cast<size_t>(i)].data(),
                                                           static_cast<qsizetype>(cells[static_cast<size_t>(i)].size())); };
    switch (column) {
    case kNumber:
        // The number is the table row plus one, padded to three digits, so table row 6 shows "007"
        // and row 1000 shows "1000". It stays fixed under sorting and leaves gaps where deleted
        // rows were.
        return QString::asprintf("%03d", program + 1);
    case kCompany:
        return cell(CRstFile::kSwCompany);
    case kProduct:
        return cell(CRstFile::kSwProduct);
    case kVersion:
        return cell(CRstFile::kSwVersion);
    case kOriginalFile:
        return cell(CRstFile::kSwOriginalFile);
    case kInstalled:
        return cell(CRstFile::kSwInstallCnt);
    case kGenuine:
        return cell(CRstFile::kSwRightCnt);
    case kCopies:
    // Copies and rate are not stored: both are derived from the installed and genuine counts by
    // CQuantityRules each time the cell is shown.
    case kRate: {
        const long long installed = CUtility::ToCount(cells[CRstFile::kSwInstallCnt].view());
        const long long genuine = CUtility::ToCount(cells[CRstFile::kSwRightCnt].view());
        return QString::number(column == kCopies ? CQuantityRules::Copies(installed, genuine)
                                                 : CQuantityRules::Rate(installed, genuine));
    }
    case kKind:
        return cell(CRstFile::kSwStatus);
    case kRemark:
        // The remark is filled only for rows whose status is "1"; every other status shows an
        // empty cell.
        if (cells[CRstFile::kSwStatus].view() != "1") {
            return {};
        }
        return QString::fromStdString(CUtility::GetCategoryLabel(
            cells[CRstFile::kSwGubun].str(), cells[CRstFile::kSwDbId].str(), cells[CRstFile::kSwOriginalFile].str()));
    default:
        return {};
    }
}

// A flat table: no item has children.
int CProgramListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int CProgramListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant CProgramListModel::data(const QModelIndex& index, int role) const {
    // Guards against indexes the view still holds after the row count has shrunk.
    if (!index.isValid() || index.row() >= RowCount()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // the info tip of a cell too narrow for its text
        return CellText(index.row(), index.column());
    case Qt::CheckStateRole:
        if (index.column() == kNumber) {
            return IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    case Qt::TextAlignmentRole:
        // The rate column is right-aligned and every other column left-aligned, matching
        // headerData.
        return QVariant::fromValue(Qt::AlignVCenter | (index.column() == kRate ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::BackgroundRole:
        // The cells that take typing are grey, as on the Windows clients.
        return IsEditable(index.column()) ? QBrush(QColor(230, 230, 230)) : QVariant();
    default:
        return {};
    }
}

// Only the tick of the number column can be set here; every other edit is refused with FALSE.
bool CProgramListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != kNumber || role != Qt::CheckStateRole) {
        return false;
    }
    // Anything other than Qt::Checked, a partial check state included, clears the tick.
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

// No column gets ItemIsEditable, so the view's own editors never open; IsEditable only decides the
// grey background.
Qt::ItemFlags CProgramListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == kNumber) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

QVariant CProgramListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        return QString::fromUtf8(kCaptions[section]);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignVCenter | (section == kRate ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

// The sort compares the UTF-8 bytes of the shown text.
std::string CProgramListModel::Text(int row, int column) const { return CellText(row, column).toStdString(); }

// Swaps only the row map; the table rows and the ticks stay where they are.
void CProgramListModel::SwapRows(int a, int b) { std::swap(m_rows[static_cast<size_t>(a)], m_rows[static_cast<size_t>(b)]); }
