// SPDX-License-Identifier: Apache-2.0
#include "gui/CFileDialog.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <deque>

namespace {

// Shared state of scripted mode: the queued name answers, the queued save filters, and the last
// request seen.
struct SScript {
    bool scripted = false;
    std::deque<QString> names;
    std::deque<QString> filters;
    CFileDialog::SRequest last;
};

SScript& Script() {
    // There is one instance per process, made on first use, and every chooser and setter works on
    // it.
    static SScript script;
    return script;
}

// Answers the scripted name when scripting is on; otherwise leaves the answer to the real dialog.
bool Scripted(const CFileDialog::SRequest& request, QString& answer) {
    SScript& script = Script();
    if (!script.scripted) {
        return false;
    }
    // The request is remembered before answering, even when no name is queued.
    script.last = request;
    // With the name queue empty the answer stays empty, which callers read as a cancel.
    answer.clear();
    if (!script.names.empty()) {
        answer = script.names.front();
        script.names.pop_front();
    }
    return true;
}

} // namespace

QString CFileDialog::GetOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                     const QString& filter) {
    QString answer;
    if (Scripted({"open", caption, folder, filter}, answer)) {
        return answer;
    }
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString CFileDialog::GetSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                                     const QString& filter, const QString& defaultSuffix, QString* selectedFilter) {
    QString answer;
    if (Scripted({"save", caption, proposed, filter}, answer)) {
        // Filters sit in their own queue and only save requests take them. Open and folder
        // requests leave them queued.
        std::deque<QString>& filters = Script().filters;
        if (selectedFilter) *selectedFilter = filters.empty() ? QString() : filters.front();
        if (!filters.empty()) filters.pop_front();
        return answer;
    }
    QFileDialog dialog(parent, caption, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // A name typed without an extension takes the one of the file type chosen, not always the first.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& chosen) {
        // The first "*.ext" in the filter text wins: "Excel 통합 문서 (*.xlsx)" gives "xlsx" and "CSV
        // (*.csv)" gives "csv".
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(chosen);
        if (match.hasMatch()) {
            dialog.setDefaultSuffix(match.captured(1));
        }
    });
    // A cancel, or an accept with no file, returns empty and leaves selectedFilter untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    // This is the filter's full text as shown in the dialog when the user accepted.
    if (selectedFilter) *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().first();
}

QString CFileDialog::GetExistingFolder(QWidget* parent, const QString& caption, const QString& folder) {
    QString answer;
    if (Scripted({"folder", caption, folder, {}}, answer)) {
        return answer;
    }
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

void CFileDialog::SetScripted(bool scripted) {
    // Switching either way drops any queued names and filters and the last request.
    Script().scripted = scripted;
    Script().names.clear();
    Script().filters.clear();
    Script().last = {};
}

void CFileDialog::SetNextFileName(const QString& path) { Script().names.push_back(path); }

void CFileDialog::SetNextFilter(const QString& filter) { Script().filters.push_back(filter); }

// Returns a copy, which is an empty SRequest when nothing has been asked since SetScripted.
CFileDialog::SRequest CFileDialog::LastRequest() { return Script().last; }
