// SPDX-License-Identifier: Apache-2.0
#include "gui/CListCtrl.h"

#include <QHeaderView>
#include <QTextDocument>

// A QTableWidget set up as a read-only list that selects one whole row at a time, whose rows are
// added as text items and can carry a check box in column 0. SetColumns must run before
// AppendItem: AppendItem makes one item for each column that exists, and SetColumns records which
// columns sort by value. A change to a check box in column 0 reaches the owner as CheckChanged
// unless signals are blocked, as SetAllChecks does for a bulk tick. Qt's own sorting stays off;
// rows are reordered from outside through Text, IsNumericColumn, SwapRows and SortedBy.
CListCtrl::CListCtrl(QWidget* parent) : QTableWidget(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setSortingEnabled(false); // rows move only through SortListByColumn, so they sort as on Windows
    verticalHeader()->hide();
    // Row height follows the font: the text height plus 6 pixels, so a 16-pixel font gives
    // 22-pixel rows.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CListCtrl::ColumnClicked);
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* changed) {
        // itemChanged fires for any change to any cell, so only column 0 of a list with check
        // boxes reports, and nothing is sent while signals are blocked.
        if (m_bCheckBoxes && changed->column() == 0 && signalsBlocked() == false) {
            emit CheckChanged(changed->row(), changed->checkState() == Qt::Checked);
        }
    });
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { emit ItemDoubleClicked(row); });
}

void CListCtrl::SetColumns(const std::vector<SColumn>& columns) {
    setColumnCount(static_cast<int>(columns.size()));
    QStringList captions;
    // m_numeric is rebuilt in column order, so entry i answers IsNumericColumn(i) for the new
    // column set.
    m_numeric.clear();
    for (const SColumn& column : columns) {
        captions << column.caption;
        m_numeric.push_back(column.numeric);
    }
    setHorizontalHeaderLabels(captions);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        setColumnWidth(i, columns[i].width);
    }
}

int CListCtrl::AppendItem(const QStringList& texts) {
    const int row = rowCount();
    insertRow(row);
    for (int column = 0; column < columnCount(); ++column) {
        // Missing texts become empty items rather than absent cells, so every cell holds an item;
        // two texts in a four-column list leave columns 2 and 3 empty.
        auto* item = new QTableWidgetItem(column < texts.size() ? texts[column] : QString());
        // The info tip of a cell too narrow for its text. A tip takes markup in its text for rich text,
        // so a file name such as "<font size=7>" is handed over escaped and reads as it is.
        item->setToolTip(Qt::convertFromPlainText(item->text(), Qt::WhiteSpaceNoWrap));
        // The box goes on the first column only and starts unchecked.
        if (column == 0 && m_bCheckBoxes) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        setItem(row, column, item);
    }
    return row;
}

void CListCtrl::DeleteAllItems() {
    clearSelection();
    setRowCount(0);
}

QString CListCtrl::ItemText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    // A cell without an item, including one out of range, reads as an empty string.
    return cell ? cell->text() : QString();
}

QStringList CListCtrl::RowTexts(int row) const {
    QStringList texts;
    for (int column = 0; column < columnCount(); ++column) {
        texts << ItemText(row, column);
    }
    return texts;
}

void CListCtrl::SelectItem(int row) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    selectRow(row);
    setCurrentCell(row, 0);
    scrollToItem(item(row, 0));
    setFocus();
}

int CListCtrl::SelectedItem() const {
    const QList<QTableWidgetItem*> selected = selectedItems();
    // With single row selection every selected item lies in one row, so the first item's row is
    // the answer; -1 when nothing is selected.
    return selected.isEmpty() ? -1 : selected.first()->row();
}

std::string CListCtrl::Text(int row, int column) const { return ItemText(row, column).toStdString(); }

// Whole items change places, so whatever an item carries (check state, data) travels with its texts.
void CListCtrl::SwapRows(int a, int b) {
    if (a == b) {
        return;
    }
    for (int column = 0; column < columnCount(); ++column) {
        // Both items are taken out before either is put back, so neither cell is occupied when
        // setItem places the other row's item.
        QTableWidgetItem* first = takeItem(a, column);
        QTableWidgetItem* second = takeItem(b, column);
        setItem(a, column, second);
        setItem(b, column, first);
    }
}

bool CListCtrl::GetCheck(int row) const {
    const QTableWidgetItem* cell = item(row, 0);
    // A row with no item in column 0 reads as unchecked.
    return cell && cell->checkState() == Qt::Checked;
}

void CListCtrl::SetCheck(int row, bool checked) {
    if (QTableWidgetItem* cell = item(row, 0)) {
        cell->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

void CListCtrl::SetAllChecks(bool checked) {
    setUpdatesEnabled(false);
    // Signals are held so the loop sends no CheckChanged per row; the earlier blocked state is
    // restored rather than cleared, and the list is repainted once at the end.
    const bool blocked = blockSignals(true);
    for (int row = 0; row < rowCount(); ++row) {
        SetCheck(row, checked);
    }
    blockSignals(blocked);
    setUpdatesEnabled(true);
    viewport()->update();
}

int CListCtrl::CheckedCount() const {
    int count = 0;
    for (int row = 0; row < rowCount(); ++row) {
        count += GetCheck(row) ? 1 : 0;
    }
    return count;
}

bool CListCtrl::IsNumericColumn(int column) const {
    // A column outside the list given to SetColumns counts as a text column.
    return column >= 0 && column < static_cast<int>(m_numeric.size()) && m_numeric[static_cast<size_t>(column)];
}

void CListCtrl::SortedBy(int column, bool ascending) {
    // Sorting stays off (rows move only through SortListByColumn), so the indicator is only shown.
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}
