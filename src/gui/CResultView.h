#pragma once
#include "gui/CFormView.h"

// The result view. Its lists and company panel come with the result screen; until then the frame can
// show it and switch to it.
class CResultView : public CFormView {
    Q_OBJECT
public:
    static constexpr int kChildId = 59650;

    explicit CResultView(CVeskar5Doc& doc, QWidget* parent = nullptr);
};
