// SPDX-License-Identifier: Apache-2.0
#include "gui/CHoverButton.h"

#include <QMouseEvent>
#include <QPainter>

CHoverButton::CHoverButton(QWidget* parent) : QAbstractButton(parent) {
    // The button takes no focus, so clicking it leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void CHoverButton::SetPicture(const QPixmap& picture) {
    m_picture = picture;
    // The picture holds four frames side by side: a 256×32 picture gives 64×32 frames, whose left
    // edges match the EFrame offsets.
    m_nFrameWidth = picture.width() / 4;
    m_nFrameHeight = picture.height();
    setFixedSize(m_nFrameWidth, m_nFrameHeight);
    update();
}

void CHoverButton::SetCurrent() {
    m_bCurrent = true;
    update();
}

void CHoverButton::ClearCurrent() {
    m_bCurrent = false;
    update();
}

int CHoverButton::FrameOffset() const {
    // Current wins over pressed, pressed over hover, and hover over normal.
    if (m_bCurrent) {
        return kCurrentFrame;
    }
    if (isDown()) {
        return kPressedFrame;
    }
    if (m_bHover) {
        return kHoverFrame;
    }
    return kNormalFrame;
}

// The size is zero by zero until a picture is set.
QSize CHoverButton::sizeHint() const { return {m_nFrameWidth, m_nFrameHeight}; }

void CHoverButton::paintEvent(QPaintEvent*) {
    if (m_picture.isNull()) {
        return;
    }
    QPainter painter(this);
    // Only one frame is copied: the source rectangle starts at FrameOffset() across the strip.
    painter.drawPixmap(QPoint(0, 0), m_picture, QRect(FrameOffset(), 0, m_nFrameWidth, m_nFrameHeight));
}

void CHoverButton::enterEvent(QEnterEvent* event) {
    m_bHover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CHoverButton::leaveEvent(QEvent* event) {
    m_bHover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// The current button takes the mouse but never becomes pressed, so it emits no click.
void CHoverButton::mousePressEvent(QMouseEvent* event) {
    if (m_bCurrent) {
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void CHoverButton::mouseReleaseEvent(QMouseEvent* event) {
    // A press that began before the button became current is still finished by the base class, so
    // the button does not stay down.
    if (m_bCurrent && !isDown()) {
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}
