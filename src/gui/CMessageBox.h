// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QMessageBox>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class QWidget;

// Every message box of the desktop program goes through here. In scripted mode (the Qt tests) no box is
// shown: the text is recorded and the next scripted answer is returned, so a modal question never
// blocks a test.
class CMessageBox {
public:
    using Button = QMessageBox::StandardButton;

    // Shows text with the application title as caption; answers the button pressed.
    static Button Show(QWidget* parent, const QString& text,
                       QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                       QMessageBox::Icon icon = QMessageBox::Warning);
    // A question whose standard buttons carry the captions given, in that order.
    static Button Ask(QWidget* parent, const QString& text,
                      const std::vector<std::pair<QMessageBox::StandardButton, QString>>& buttons);
    // The box Show shows. Its text is plain text: a message names files, and a name such as
    // "<font size=7 color=red>" must read as it is, not change how the box looks.
    static std::unique_ptr<QMessageBox> MakeBox(QWidget* parent, const QString& text,
                                                QMessageBox::StandardButtons buttons, QMessageBox::Icon icon);
    // A Yes/No question with the question icon.
    static bool AskYesNo(QWidget* parent, const QString& text);

    static void SetScripted(bool scripted);
    static bool IsScripted();
    // Queues the answer to the next box. With no answer queued a scripted box answers Ok when it has
    // one, otherwise No, otherwise its first button: the answers that change nothing.
    static void SetNextAnswer(Button answer);
    // The texts shown since the last call, oldest first.
    static QStringList TakeShown();
};
