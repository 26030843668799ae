// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QAbstractTableModel>
#include <vector>

#include "core/CUtility.h"

class CRstFile;

// The result's programs as the result view lists them: one row per live "#SWLIST" row, in table order
// until a column click sorts them. The rows are read from the result's table at each request (the model
// holds only row numbers and ticks), so an accepted quantity shows as soon as its row is told changed.
// Sorting compares the texts shown, byte by byte as on disk, the way every list of the program sorts.
class CProgramListModel : public QAbstractTableModel, public ISortableRows {
    Q_OBJECT
public:
    enum EColumn {
        kNumber, kCompany, kProduct, kVersion, kOriginalFile, kInstalled, kGenuine, kCopies, kRate, kKind,
        kRemark, kColumnCount
    };

    explicit CProgramListModel(QObject* parent = nullptr);

    // Lists the live programs of rst (nullptr: none), in table order, none ticked.
    void SetResult(CRstFile* rst);
    // The "#SWLIST" row a list row shows; -1 outside the list.
    int ProgramOf(int row) const;
    // The list row showing the program; -1 when it is not listed.
    int RowOfProgram(int program) const;
    // The programs whose box is ticked, in list order.
    std::vector<int> CheckedPrograms() const;
    void SetChecked(int row, bool checked);
    bool IsChecked(int row) const;
    // The program's cells changed in the table: repaint its row.
    void ProgramChanged(int program);
    // Sorts the rows by a column's text; the ticks stay with their programs.
    void Sort(int column, bool ascending);
    // The text a cell shows.
    QString CellText(int row, int column) const;

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // ISortableRows
    int ColumnCount() const override { return kColumnCount; }
    bool IsNumericColumn(int column) const override {
        return column == kNumber || column == kInstalled || column == kGenuine || column == kCopies || column == kRate;
    }
    int RowCount() const override { return static_cast<int>(m_rows.size()); }
    std::string Text(int row, int column) const override;
    void SwapRows(int a, int b) override;

    // The quantity columns, edited in place.
    static bool IsEditable(int column) { return column == kInstalled || column == kGenuine; }

private:
    CRstFile* m_pRst = nullptr;
    std::vector<int> m_rows;        // list row -> "#SWLIST" row
    std::vector<char> m_checked;    // by "#SWLIST" row, so a tick follows its program through a sort
};
