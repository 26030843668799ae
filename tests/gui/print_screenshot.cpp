// SPDX-License-Identifier: Apache-2.0
// The print dialog's screenshot for the README (docs/gui-print.png), taken on a real X display:
//
//   xvfb-run -a -s "-screen 0 1100x800x24" BUILD/tests/gui/print_screenshot HOME RESULT.rst OUT.png
//
// The dialog opens on the given result as the print command opens it, with the by-program page chosen.
#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "core/CUtility.h"
#include "gui/CReportPrintDlg.h"
#include "result/CRstFile.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s HOME RESULT.rst OUT.png\n", argv[0]);
        return 2;
    }
    TheUtility().SetProgramFolder(argv[1]);
    QApplication::setFont(QFont(QStringLiteral("NanumGothic"), 9));
    CRstFile rst;
    if (!rst.Load(argv[2])) {
        std::fprintf(stderr, "print_screenshot: %s does not load\n", argv[2]);
        return 1;
    }
    QPrinter printer;
    CReportPrintDlg dialog(rst, printer);
    dialog.Reports()->setCurrentIndex(2);
    int status = 0;
    QTimer::singleShot(800, [&] {
        const QRect area = dialog.frameGeometry();
        const QPixmap shot = dialog.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[3]))) status = 1;
        dialog.reject();
    });
    dialog.exec();
    return status;
}
