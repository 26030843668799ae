// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QWidget>

class CVeskar5Doc;

// The base of the frame's three views. A view owns no data: each refill reads the document's current
// objects.
class CFormView : public QWidget {
    Q_OBJECT
public:
    enum EViewCode { kSearchView = 101, kJoinView = 102, kResultView = 103 };
    // The child id of the view on screen; the hidden views keep ids of their own.
    static constexpr int kFirstPaneId = 59648;

    CFormView(CVeskar5Doc& doc, int viewCode, int childId, QWidget* parent = nullptr);

    int ViewCode() const { return m_nViewCode; }
    int ChildId() const { return m_nChildId; }
    void SetChildId(int id) { m_nChildId = id; }
    CVeskar5Doc& GetDocument() const { return m_doc; }

    // Runs once, after the frame has taken the view.
    virtual void OnInitialUpdate() {}

private:
    CVeskar5Doc& m_doc;
    int m_nViewCode;
    int m_nChildId;
};
