// SPDX-License-Identifier: Apache-2.0
#include "gui/CFormView.h"

// The base stores only the document, the view code and the child id; the widgets belong to each
// subclass.
CFormView::CFormView(CVeskar5Doc& doc, int viewCode, int childId, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_nViewCode(viewCode), m_nChildId(childId) {}
