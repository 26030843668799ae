// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QStringList>
#include <QTableWidget>
#include <vector>

#include "core/CUtility.h"

// A report-style list as every view of the program shows one: fixed columns with captions and widths,
// grid lines, whole rows selected one at a time, the selection kept visible without the focus. Column
// clicks are left to the owner (each view keeps its own sort direction) and arrive as ColumnClicked.
// The rows can be sorted in place by CUtility::SortListByColumn.
class CListCtrl : public QTableWidget, public ISortableRows {
    Q_OBJECT
public:
    struct SColumn {
        QString caption;
        int width;
        bool numeric = false; // sorts by value
    };

    explicit CListCtrl(QWidget* parent = nullptr);

    void SetColumns(const std::vector<SColumn>& columns);
    // Appends a row; texts beyond the column count are dropped, missing ones left empty. Answers the row.
    int AppendItem(const QStringList& texts);
    void DeleteAllItems();
    int ItemCount() const { return rowCount(); }
    QString ItemText(int row, int column) const;
    // The texts of a row, column by column.
    QStringList RowTexts(int row) const;
    // Lists with check boxes carry one in the first column of every row; rows are appended unchecked.
    void SetCheckBoxes(bool on) { m_bCheckBoxes = on; }
    bool GetCheck(int row) const;
    void SetCheck(int row, bool checked);
    // Every row at once, with the list's painting held until the end.
    void SetAllChecks(bool checked);
    int CheckedCount() const;
    // Selects the row, gives it the focus and scrolls it into view.
    void SelectItem(int row);
    int SelectedItem() const;

    // ISortableRows
    int ColumnCount() const override { return columnCount(); }
    int RowCount() const override { return rowCount(); }
    std::string Text(int row, int column) const override;
    bool IsNumericColumn(int column) const override;
    void SwapRows(int a, int b) override;
    // The header's sort arrow on the sorted column.
    void SortedBy(int column, bool ascending) override;

signals:
    // The user ticked or cleared the box of a row.
    void CheckChanged(int row, bool checked);
    void ColumnClicked(int column);
    void ItemDoubleClicked(int row);

private:
    bool m_bCheckBoxes = false;
    std::vector<bool> m_numeric;
};
