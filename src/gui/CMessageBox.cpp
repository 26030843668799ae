// SPDX-License-Identifier: Apache-2.0
#include "gui/CMessageBox.h"

#include <QAbstractButton>
#include <deque>

#include "core/CUtility.h"

namespace {

// Shared state of scripted mode: whether it is on, the answers queued by SetNextAnswer (taken
// front first), and the texts of the boxes that would have been shown, oldest first.
struct SScript {
    bool scripted = false;
    std::deque<QMessageBox::StandardButton> answers;
    QStringList shown;
};

// A function-local static, so the state is built on first use and every call of the class sees the
// same one.
SScript& Script() {
    static SScript script;
    return script;
}

// Used when no answer is queued. Ok wins over No. With neither, the scan from the lowest flag up
// returns the lowest flag set: Yes | Cancel answers Yes, since Yes has the smaller flag value.
QMessageBox::StandardButton QuietAnswer(QMessageBox::StandardButtons buttons) {
    if (buttons.testFlag(QMessageBox::Ok)) {
        return QMessageBox::Ok;
    }
    if (buttons.testFlag(QMessageBox::No)) {
        return QMessageBox::No;
    }
    for (unsigned bit = 1; bit != 0; bit <<= 1) {
        if (buttons.testFlag(QMessageBox::StandardButton(bit))) {
            return QMessageBox::StandardButton(bit);
        }
    }
    // Reached only when buttons holds no flag at all.
    return QMessageBox::NoButton;
}

} // namespace

CMessageBox::Button CMessageBox::Show(QWidget* parent, const QString& text,
                                      QMessageBox::StandardButtons buttons, QMessageBox::Icon icon) {
    SScript& script = Script();
    if (script.scripted) {
        // The text is recorded whether the answer comes from the queue or from QuietAnswer, so
        // TakeShown lists every box in turn.
        script.shown << text;
        if (script.answers.empty()) {
            return QuietAnswer(buttons);
        }
        Button answer = script.answers.front();
        script.answers.pop_front();
        return answer;
    }
    return Button(MakeBox(parent, text, buttons, icon)->exec());
}

std::unique_ptr<QMessageBox> CMessageBox::MakeBox(QWidget* parent, const QString& text,
                                                  QMessageBox::StandardButtons buttons,
                                                  QMessageBox::Icon icon) {
    QString title = QString::fromStdString(CUtility::LoadText(57344));
    auto box = std::make_unique<QMessageBox>(icon, title, QString(), buttons, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    return box;
}

CMessageBox::Button CMessageBox::Ask(QWidget* parent, const QString& text,
                                     const std::vector<std::pair<QMessageBox::StandardButton, QString>>& buttons) {
    // Duplicate buttons in the list collapse into one flag; the caption applied last, the later
    // one, is the one that shows.
    QMessageBox::StandardButtons all;
    for (const auto& button : buttons) {
        all |= button.first;
    }
    if (Script().scripted) {
        // Scripted answers ignore the custom captions: only the union of the buttons reaches Show
        // and QuietAnswer.
        return Show(parent, text, all, QMessageBox::Question);
    }
    std::unique_ptr<QMessageBox> box = MakeBox(parent, text, all, QMessageBox::Question);
    for (const auto& [button, caption] : buttons) {
        // button() finds every entry here, since each one was added to all above.
        box->button(button)->setText(caption);
    }
    return Button(box->exec());
}

bool CMessageBox::AskYesNo(QWidget* parent, const QString& text) {
    return Show(parent, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) ==
           QMessageBox::Yes;
}

void CMessageBox::SetScripted(bool scripted) {
    // Switching either way drops queued answers and recorded texts, so one test's leftovers never
    // reach the next.
    Script().scripted = scripted;
    Script().answers.clear();
    Script().shown.clear();
}

bool CMessageBox::IsScripted() { return Script().scripted; }

void CMessageBox::SetNextAnswer(Button answer) { Script().answers.push_back(answer); }

QStringList CMessageBox::TakeShown() {
    // The list is copied before it is cleared, so the caller gets the texts and the next call
    // starts empty.
    QStringList shown = Script().shown;
    Script().shown.clear();
    return shown;
}
