#pragma once
#include "gui/CFormView.h"

// The collection view. Its list of IPT files, the collection and the making of a result come with the
// collection screen; until then the frame can show it and switch to it.
class CJoinView : public CFormView {
    Q_OBJECT
public:
    static constexpr int kChildId = 59649;

    explicit CJoinView(CVeskar5Doc& doc, QWidget* parent = nullptr);

    // The frame calls this each time the view is brought on screen.
    void RefreshIptList() {}
};
