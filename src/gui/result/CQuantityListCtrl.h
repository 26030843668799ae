// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QLineEdit>
#include <QTableView>
#include <functional>
#include <map>

class CQuantityListCtrl;

// The in-place editor of a quantity cell: one line, digits only for numeric columns. Enter, Escape,
// Tab, Up and Down go to the list, which decides what they do; losing the focus commits the edit.
class CCellEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CCellEdit(CQuantityListCtrl& list);

    int Row() const { return m_nRow; }
    int Column() const { return m_nColumn; }
    void SetCell(int row, int column) {
        m_nRow = row;
        m_nColumn = column;
    }
    // Hides the editor and forgets its cell, keeping the cell's old value.
    void Forget();

protected:
    // Tab never reaches keyPressEvent: the widget moves the focus with it first.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    CQuantityListCtrl& m_list;
    int m_nRow = -1;
    int m_nColumn = -1;
};

// The result's program list with its two quantity columns edited in place. Every new value goes through
// the validator the owner installs (the result's quantity rules); a refused value leaves the editor open
// on its cell with the reason shown. A value typed is never dropped without a word: Enter, Tab, Up, Down,
// a click anywhere and every command on the result (CommitEdit) apply it or refuse it; only Escape
// cancels. Selecting a row, by mouse or keys, tells the owner which program's installations to show.
class CQuantityListCtrl : public QTableView {
    Q_OBJECT
public:
    // Checks and, when accepted, applies text to the cell; on refusal message says why.
    using Validator = std::function<bool(int row, int column, const QString& text, QString& message)>;

    explicit CQuantityListCtrl(QWidget* parent = nullptr);

    // Columns outside the list are ignored.
    void SetEditableColumn(int column, bool numeric);
    bool IsEditableColumn(int column) const { return m_editable.count(column) != 0; }
    // The editable column after column, wrapping round; -1 when there is none.
    int NextEditableColumn(int column) const;
    void SetValidator(Validator validator) { m_validator = std::move(validator); }

    // Places the editor over the cell with text, all of it selected.
    void StartEdit(int row, int column, const QString& text);
    // FALSE with the message shown when the value is refused.
    bool ValidateCell(int row, int column, const QString& text, QString& message);
    CCellEdit* Editor() const { return m_pEditor; }
    bool IsEditing() const { return m_pEditor && m_pEditor->isVisible(); }

    // The editor's keys (Enter, Escape, Tab, Up, Down); FALSE lets the editor have the key.
    bool OnEditorKey(int key);
    // The editor lost the focus: the value is applied, or, when refused, kept in the open editor and the
    // refusal shown once the event that took the focus is over (unless a command has shown it first).
    // A menu opening or another window coming to the front leaves the edit open as it is.
    void OnEditorFocusOut(Qt::FocusReason reason);
    // Applies the open edit before a command acts on the result. FALSE when the value is refused: the
    // reason has been shown and the editor is back on the cell, so the command must not go on.
    bool CommitEdit();

signals:
    // A row was selected (-1: none): the owner shows that program's installations.
    void RowSelected(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString CellText(int row, int column) const;
    void SelectRow(int row);
    // Shows a refusal and puts the editor back on the refused cell with the refused text.
    void Refuse(int row, int column, const QString& text, const QString& message);
    void CreateEditor();
    void PlaceEditor();

    std::map<int, bool> m_editable;
    CCellEdit* m_pEditor = nullptr;
    // Counts the edits started, so that a refusal put off until after a focus change is not shown for an
    // edit that has since been refused, cancelled or replaced.
    unsigned m_nEditSerial = 0;
    bool m_bRefusing = false;
    Validator m_validator;
    // While the list moves the selection itself, the selection is not reported twice.
    bool m_bMoving = false;
};
