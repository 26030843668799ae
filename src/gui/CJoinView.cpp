#include "gui/CJoinView.h"

#include <QLabel>
#include <QVBoxLayout>

CJoinView::CJoinView(CVeskar5Doc& doc, QWidget* parent)
    : CFormView(doc, kJoinView, kChildId, parent) {
    setObjectName("JoinView");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("취합"), this), 0, Qt::AlignCenter);
}
