// SPDX-License-Identifier: Apache-2.0
// Every list, edit field, check box and progress bar of the main window's views can be reached by a
// screen reader: it has an accessible name, or a label that names it as its buddy.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QtTest>

#include "GuiTestSupport.h"
#include "gui/CFormView.h"

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void everyInteractiveWidgetIsNamed();
};

void TestAccessibility::everyInteractiveWidgetIsNamed() {
    SRunningApp run;
    QVERIFY(run.started);
    QSet<const QWidget*> buddies;
    for (const QLabel* label : run.Frame().findChildren<QLabel*>()) {
        if (label->buddy()) buddies.insert(label->buddy());
    }
    int checked = 0;
    QStringList unnamed;
    for (QWidget* widget : run.Frame().findChildren<QWidget*>()) {
        const bool interactive = (qobject_cast<QAbstractItemView*>(widget) && !qobject_cast<QHeaderView*>(widget)) ||
                                 qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
                                 qobject_cast<QComboBox*>(widget) || qobject_cast<QProgressBar*>(widget) ||
                                 (qobject_cast<QCheckBox*>(widget) && static_cast<QCheckBox*>(widget)->text().isEmpty());
        // The parts a combo box is made of are named through the box.
        bool insideCombo = false;
        for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) insideCombo |= qobject_cast<QComboBox*>(up) != nullptr;
        if (!interactive || insideCombo) continue;
        ++checked;
        if (widget->accessibleName().isEmpty() && !buddies.contains(widget)) {
            unnamed << QString("%1 (%2)").arg(widget->objectName(), widget->metaObject()->className());
        }
    }
    QVERIFY(checked >= 10);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
}

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
