#include "gui/CSearchView.h"

#include <QLabel>
#include <QVBoxLayout>

CSearchView::CSearchView(CVeskar5Doc& doc, QWidget* parent)
    : CFormView(doc, kSearchView, kFirstPaneId, parent) {
    setObjectName("SearchView");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("점검"), this), 0, Qt::AlignCenter);
}
