#pragma once
#include "gui/CFormView.h"

// The result view. Its lists and company panel come with the result screen; until then the frame can
// show it and switch to it.
class CResultView : public CFormView {
    Q_OBJECT
public:
    static constexpr int kChildId = 59650;

    explicit CResultView(CVeskar5Doc& doc, QWidget* parent = nullptr);

    // Shows the document's current result: the program list, the company panel, the totals. Called
    // after a result was made, opened or loaded for printing.
    void ShowResult() {}
    // The panel's input checked, then the save dialog and the save, as the "저장" button does. FALSE when
    // the input was refused, the dialog cancelled or the save failed (the user has been told).
    bool CheckAndSave() { return false; }
};
