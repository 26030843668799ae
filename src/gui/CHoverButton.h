// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QAbstractButton>
#include <QPixmap>

// A toolbar button drawn from a picture of four frames side by side: normal, being pressed, mouse over,
// current (standing for the view on screen). A click on the current button is swallowed, so choosing
// the view already shown does nothing.
class CHoverButton : public QAbstractButton {
    Q_OBJECT
public:
    enum EFrame { kNormalFrame = 0, kPressedFrame = 64, kHoverFrame = 128, kCurrentFrame = 192 };

    explicit CHoverButton(QWidget* parent = nullptr);

    void SetPicture(const QPixmap& picture);
    void SetCurrent();
    void ClearCurrent();
    bool IsCurrent() const { return m_bCurrent; }
    bool IsHover() const { return m_bHover; }
    // The horizontal offset of the frame that painting picks now.
    int FrameOffset() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_picture;
    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    bool m_bCurrent = false;
    bool m_bHover = false;
};
