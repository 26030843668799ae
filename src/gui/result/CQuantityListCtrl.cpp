// SPDX-License-Identifier: Apache-2.0
#include "gui/result/CQuantityListCtrl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTimer>

#include "gui/CMessageBox.h"

// A child of the viewport, so it uses the same coordinates as visualRect and is clipped with the
// cells. It starts hidden, and IsEditing depends on its visibility.
CCellEdit::CCellEdit(CQuantityListCtrl& list) : QLineEdit(list.viewport()), m_list(list) {
    setObjectName("Edit1004");
    setAccessibleName(QStringLiteral("수량 입력"));
    setFont(list.font());
    hide();
}

// Nothing is written to the model here; hiding the editor is what makes IsEditing FALSE.
void CCellEdit::Forget() {
    m_nRow = -1;
    m_nColumn = -1;
    hide();
}

// OnEditorKey takes every Tab it is given, so focus-chain navigation never sees Tab while the
// editor is open.
bool CCellEdit::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab &&
        m_list.OnEditorKey(Qt::Key_Tab)) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

// Keys the list does not take (FALSE) are ordinary typing in the line edit.
void CCellEdit::keyPressEvent(QKeyEvent* event) {
    if (m_list.OnEditorKey(event->key())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CCellEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // When the editor is already hidden, as after Forget, losing the focus is not a new commit.
    if (isVisible()) {
        m_list.OnEditorFocusOut(event->reason());
    }
}

CQuantityListCtrl::CQuantityListCtrl(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The view's own editing is off; every edit goes through CCellEdit, started from
    // mousePressEvent or OnEditorKey.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    // Rows are the font height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    // The editor moves with its cell, as the list scrolls.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CQuantityListCtrl::PlaceEditor);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &CQuantityListCtrl::PlaceEditor);
}

void CQuantityListCtrl::PlaceEditor() {
    if (IsEditing()) {
        // Recomputes the editor's rectangle from its cell, so it follows scrolling and resizing.
        m_pEditor->setGeometry(visualRect(model()->index(m_pEditor->Row(), m_pEditor->Column())));
    }
}

// The model must be set before columns are registered, since column numbers are checked against
// it. A numeric column gets the digits-only validator in StartEdit.
void CQuantityListCtrl::SetEditableColumn(int column, bool numeric) {
    if (!model() || column < 0 || column >= model()->columnCount()) {
        return;
    }
    m_editable[column] = numeric;
}

// Example with editable columns {5, 6}: after 5 comes 6, and after 6 it wraps to 5. With only {5},
// the column after 5 is -1, because the wrap needs a first column below the current one.
int CQuantityListCtrl::NextEditableColumn(int column) const {
    auto after = m_editable.upper_bound(column);
    if (after != m_editable.end()) {
        return after->first;
    }
    auto first = m_editable.begin();
    return first != m_editable.end() && first->first < column ? first->first : -1;
}

void CQuantityListCtrl::CreateEditor() {
    if (!m_pEditor) {
        m_pEditor = new CCellEdit(*this);
    }
}

QString CQuantityListCtrl::CellText(int row, int column) const {
    // Reads the display text through the model, the same text the cell shows.
    return model() ? model()->index(row, column).data().toString() : QString();
}

void CQuantityListCtrl::SelectRow(int row) {
    if (!model() || row < 0 || row >= model()->rowCount()) {
        return;
    }
    // m_bMoving keeps currentChanged from emitting RowSelected; the callers of SelectRow emit it
    // themselves when they want it.
    m_bMoving = true;
    setCurrentIndex(model()->index(row, 0));
    selectRow(row);
    scrollTo(model()->index(row, 0));
    m_bMoving = false;
}

// Callers pass a cell inside the model. The editor takes the column header's alignment, falling
// back to left and vertically centred.
void CQuantityListCtrl::StartEdit(int row, int column, const QString& text) {
    CreateEditor();
    const QModelIndex index = model()->index(row, column);
    m_pEditor->setGeometry(visualRect(index));
    const QVariant alignment = model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
    m_pEditor->setAlignment(alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::AlignLeft | Qt::AlignVCenter);
    // One validator is shared by every list. It accepts empty text, so an empty value still
    // reaches the owner's validator.
    static const QRegularExpressionValidator digits(QRegularExpression(QStringLiteral("[0-9]*")));
    m_pEditor->setValidator(m_editable[column] ? &digits : nullptr);
    m_pEditor->SetCell(row, column);
    // Bumped on every start, including the restart done by Refuse, so a delayed commit queued for
    // an earlier edit can tell it is stale.
    ++m_nEditSerial;
    m_pEditor->setText(text);
    m_pEditor->show();
    m_pEditor->setFocus();
    m_pEditor->selectAll();
}

// A cell outside the model, or no installed validator, counts as accepted. On acceptance the
// validator itself applies the text.
bool CQuantityListCtrl::ValidateCell(int row, int column, const QString& text, QString& message) {
    if (!model() || row < 0 || row >= model()->rowCount() || column < 0 || column >= model()->columnCount()) {
        return true;
    }
    return m_validator ? m_validator(row, column, text, message) : true;
}

void CQuantityListCtrl::Refuse(int row, int column, const QString& text, const QString& message) {
    // The message box takes the focus from the editor: that is no new commit.
    m_bRefusing = true;
    SelectRow(row);
    CMessageBox::Show(this, message);
    StartEdit(row, column, text);
    m_bRefusing = false;
}

bool CQuantityListCtrl::CommitEdit() {
    // With no open edit this reports success. During a refusal it reports FALSE while the editor
    // is still shown, so a command arriving then does not go on.
    if (!IsEditing() || m_bRefusing) {
        return !IsEditing();
    }
    const int row = m_pEditor->Row();
    const int column = m_pEditor->Column();
    const QString text = m_pEditor->text();
    QString message;
    if (!ValidateCell(row, column, text, message)) {
        Refuse(row, column, text, message);
        return false;
    }
    // The focus goes back to the list only if the editor held it, so a commit triggered by a
    // command elsewhere does not pull the focus away.
    const bool hadFocus = m_pEditor->hasFocus();
    m_pEditor->Forget();
    if (hadFocus) {
        setFocus();
    }
    return true;
}

bool CQuantityListCtrl::OnEditorKey(int key) {
    const int row = m_pEditor->Row();
    const int column = m_pEditor->Column();
    const QString text = m_pEditor->text();
    QString message;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter applies the value and gives the focus back to the list, or refuses it and leaves
        // the editor on the cell.
        if (ValidateCell(row, column, text, message)) {
            m_pEditor->Forget();
            setFocus();
        } else {
            Refuse(row, column, text, message);
        }
        return true;
    case Qt::Key_Escape:
        // Escape never validates, so the cell keeps its old value.
        m_pEditor->Forget();
        setFocus();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Up:
    case Qt::Key_Down:
        break;
    default:
        return false;
    }

    int targetRow = row;
    int targetColumn = column;
    if (key == Qt::Key_Tab) {
        // NextEditableColumn never returns the same column, so for Tab the target is either
        // another column or -1.
        targetColumn = NextEditableColumn(column);
    } else if (key == Qt::Key_Up) {
        // Up and Down are clamped to the list, so Up in row 0 and Down in the last row land on the
        // same cell and return FALSE.
        targetRow = std::max(row - 1, 0);
    } else {
        targetRow = std::min(row + 1, model()->rowCount() - 1);
    }
    if (targetRow == row && targetColumn == column) {
        return key == Qt::Key_Tab; // Up in the first row, Down in the last: the editor keeps the key
    }
    if (targetColumn < 0) {
        // Tab with no other editable column is taken but does nothing: the edit stays open and
        // unvalidated.
        return true;
    }
    // The value is checked before moving; a refusal keeps the editor on the old cell.
    if (!ValidateCell(row, column, text, message)) {
        Refuse(row, column, text, message);
        return true;
    }
    // SelectRow suppresses the signal, so RowSelected is emitted once here after the editor has
    // moved.
    SelectRow(targetRow);
    StartEdit(targetRow, targetColumn, CellText(targetRow, targetColumn));
    emit RowSelected(targetRow);
    return true;
}

void CQuantityListCtrl::OnEditorFocusOut(Qt::FocusReason reason) {
    // A menu opening or another window coming to the front leaves the edit open as it is.
    if (m_bRefusing || reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) {
        return;
    }
    const int row = m_pEditor->Row();
    const int column = m_pEditor->Column();
    const QString text = m_pEditor->text();
    QString message;
    if (ValidateCell(row, column, text, message)) {
        // The validator has already applied the accepted value, so only the editor is hidden.
        m_pEditor->Forget();
        return;
    }
    // Showing the refusal now would come in the middle of the click that took the focus; the editor
    // stays open with the value until then, and a command started by that click refuses it first.
    const unsigned serial = m_nEditSerial;
    // Runs after the current event. It commits only if the same edit is still open and the editor
    // has not got the focus back; a command that refused first has restarted the edit, so the
    // serial differs and nothing is shown twice.
    QTimer::singleShot(0, this, [this, serial] {
        if (IsEditing() && m_nEditSerial == serial && !m_pEditor->hasFocus()) {
            CommitEdit();
        }
    });
}

void CQuantityListCtrl::mousePressEvent(QMouseEvent* event) {
    // A click in the list commits the edit first; a refused one keeps the editor where it was.
    if (!CommitEdit()) {
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    // A left click on an editable column starts editing at once, after selecting the row; right
    // clicks and other columns go through the view's own handling.
    if (index.isValid() && IsEditableColumn(index.column()) && event->button() == Qt::LeftButton) {
        SelectRow(index.row());
        StartEdit(index.row(), index.column(), CellText(index.row(), index.column()));
        emit RowSelected(index.row());
        event->accept();
        return;
    }
    // The base handler moves the current index; m_bMoving stops currentChanged from reporting it,
    // and a single RowSelected follows, with -1 for a click below the last row.
    m_bMoving = true;
    QTableView::mousePressEvent(event);
    m_bMoving = false;
    emit RowSelected(index.isValid() ? index.row() : -1);
}

// Rows chosen with the keys show their installations too; the list's own moves have told already.
void CQuantityListCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Reports only moves made by keys: none made by the list itself, none while editing, and only
    // when the row changes, not the column.
    QTableView::currentChanged(current, previous);
    if (!m_bMoving && !IsEditing() && current.row() != previous.row()) {
        emit RowSelected(current.isValid() ? current.row() : -1);
    }
}

void CQuantityListCtrl::resizeEvent(QResizeEvent* event) {
    // A resize can shift the cell's rectangle, so the editor is placed again.
    QTableView::resizeEvent(event);
    PlaceEditor();
}
