// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QAbstractTableModel>
#include <vector>

#include "result/CHistoryByProgram.h"

class CRstFile;

// The installations of one program: where it was found, one row per live history entry, numbered from 1.
// Finding them goes through the result's index from program to history rows, so a result of a million
// installations fills the list for one program without reading the whole history.
class CInstallListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum EColumn { kNumber, kGroup, kComputer, kUser, kExeFile, kPath, kColumnCount };

    explicit CInstallListModel(QObject* parent = nullptr);

    // Lists from rst (nullptr: none) through its history index; empties the list.
    void SetResult(CRstFile* rst, const CHistoryByProgram* index);
    // Shows the live installations of the "#SWLIST" row program; -1 empties the list.
    void ShowProgram(int program);
    int ShownProgram() const { return m_nProgram; }
    QString CellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    CRstFile* m_pRst = nullptr;
    const CHistoryByProgram* m_pIndex = nullptr;
    std::vector<int> m_rows; // the history rows shown
    int m_nProgram = -1;
};
