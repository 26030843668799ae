#include "gui/CResultView.h"

#include <QLabel>
#include <QVBoxLayout>

CResultView::CResultView(CVeskar5Doc& doc, QWidget* parent)
    : CFormView(doc, kResultView, kChildId, parent) {
    setObjectName("ResultView");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("결과작성"), this), 0, Qt::AlignCenter);
}
