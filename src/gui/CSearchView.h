#pragma once
#include "gui/CFormView.h"

// The scan view: the first view on screen.
class CSearchView : public CFormView {
    Q_OBJECT
public:
    explicit CSearchView(CVeskar5Doc& doc, QWidget* parent = nullptr);
};
