#pragma once
#include <QAbstractTableModel>
#include <vector>

class CRstFile;

// The installations of one program: where it was found, one row per live history entry, numbered from 1.
// Finding them goes through an index from program to history rows made once per result, so a result of
// a million installations fills the list for one program without reading the whole history.
class CInstallListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum EColumn { kNumber, kGroup, kComputer, kUser, kExeFile, kPath, kColumnCount };

    explicit CInstallListModel(QObject* parent = nullptr);

    // Indexes the history of rst (nullptr: none) and empties the list.
    void SetResult(CRstFile* rst);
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
    // History rows by program: rows m_index[m_starts[p]] .. m_index[m_starts[p + 1] - 1] name program p.
    std::vector<size_t> m_starts;
    std::vector<int> m_index;
    std::vector<int> m_rows; // the history rows shown
    int m_nProgram = -1;
};
