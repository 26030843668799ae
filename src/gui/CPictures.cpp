// SPDX-License-Identifier: Apache-2.0
#include "gui/CPictures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Colours shared by the pictures: the two ends of the panel gradient, the label ink on the dark
// panel, the ink on the light current frame (the same as the gradient's bottom), and the accent of
// the symbols and of the current frame's border.
const QColor kPanelTop(0x32, 0x55, 0x84);
const QColor kPanelBottom(0x1a, 0x30, 0x50);
const QColor kInk(0xf2, 0xf5, 0xfa);
const QColor kCurrentInk(0x1a, 0x30, 0x50);
const QColor kAccent(0xf0, 0x9a, 0x2e);

// The order matters: ButtonStrip places each frame at its value times kFrameWidth, so kCurrent (3)
// starts at x 192.
enum EFrame { kNormal, kPressed, kHover, kCurrent };

QFont LabelFont(int pixelSize, bool bold) {
    QFont font("NanumGothic");
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QImage TransparentImage(int width, int height) {
    // Premultiplied ARGB cleared to transparent, so every pixel left unpainted lets the panel
    // background show through.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The symbols are drawn in a 28 x 28 box.
void DrawScanSymbol(QPainter& p, const QColor& ink, const QColor& accent) {
    p.setPen(QPen(ink, 2.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(11.5, 11.5), 8, 8);
    // The handle starts at (17.5, 17.5), about 8.5 from the ring's centre. That is inside the
    // ring's radius of 8 plus half its 2.6 pen, so handle and ring join without a gap.
    p.setPen(QPen(accent, 4.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17.5, 17.5), QPointF(25, 25));
}

void DrawCollectSymbol(QPainter& p, const QColor& ink, const QColor& accent, const QColor& fill) {
    p.setPen(QPen(ink, 1.8));
    // Three 13 x 15 sheets, each 4.5 right of and 4 lower than the one before. Each sheet is
    // filled, so it hides the outline of the sheet behind it, and the last one drawn lies in
    // front.
    for (int i = 0; i < 3; ++i) {
        p.setBrush(fill);
        p.drawRect(QRectF(3 + i * 4.5, 2 + i * 4, 13, 15));
    }
    p.setPen(QPen(accent, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 24.5), QPointF(25, 24.5));
}

void DrawResultSymbol(QPainter& p, const QColor& ink, const QColor& accent) {
    p.setPen(QPen(ink, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(5, 2, 18, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    // The three bars share their bottom at 23 (15 + 8, 10 + 13, 6 + 17) and grow taller from left
    // to right.
    p.drawRect(QRectF(8.5, 15, 3, 8));
    p.drawRect(QRectF(12.5, 10, 3, 13));
    p.drawRect(QRectF(16.5, 6, 3, 17));
}

void DrawUpdateSymbol(QPainter& p, const QColor& ink, const QColor& accent) {
    p.setPen(QPen(ink, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree. The arc starts at 60° and runs 270° counter-clockwise,
    // leaving a 90° gap at the upper right. The arrowhead sits near the arc's start point, about
    // (19, 5.3).
    p.drawArc(QRectF(4, 4, 20, 20), 60 * 16, 270 * 16);
    QPainterPath head;
    head.moveTo(17.5, 1.5);
    head.lineTo(24.5, 6.5);
    head.lineTo(16.5, 10);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawPath(head);
}

void DrawPrintSymbol(QPainter& p, const QColor& ink, const QColor& accent, const QColor& fill) {
    p.setPen(QPen(ink, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(8, 2, 12, 7));
    // The body is filled with the ink. The sheet drawn after it, filled with the frame's fill,
    // covers the body's lower part.
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(2.5, 9, 23, 11), 2, 2);
    p.setBrush(fill);
    p.drawRect(QRectF(8, 16, 12, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(QPointF(22, 12.5), 1.4, 1.4);
}

void DrawSymbol(QPainter& p, CPictures::EButton button, const QColor& ink, const QColor& fill) {
    // There is no default case: a value outside the five draws no symbol.
    switch (button) {
    case CPictures::kScan: DrawScanSymbol(p, ink, kAccent); break;
    case CPictures::kCollect: DrawCollectSymbol(p, ink, kAccent, fill); break;
    case CPictures::kResult: DrawResultSymbol(p, ink, kAccent); break;
    case CPictures::kUpdate: DrawUpdateSymbol(p, ink, kAccent); break;
    case CPictures::kPrint: DrawPrintSymbol(p, ink, kAccent, fill); break;
    }
}

void DrawFrameBack(QPainter& p, EFrame frame, const QRectF& box) {
    switch (frame) {
    // A normal frame draws no back, so the strip stays transparent there and the panel tile shows
    // through.
    case kNormal: return;
    case kPressed:
        p.setPen(QPen(QColor(0, 0, 0, 90), 1));
        p.setBrush(QColor(0, 0, 0, 70));
        break;
    case kHover:
        p.setPen(QPen(QColor(255, 255, 255, 110), 1));
        p.setBrush(QColor(255, 255, 255, 45));
        break;
    case kCurrent:
        p.setPen(QPen(kAccent, 1.5));
        p.setBrush(QColor(0xf4, 0xf7, 0xfb));
        break;
    }
    p.drawRoundedRect(box, 6, 6);
}

// One frame at the origin of the painter.
void DrawFrame(QPainter& p, CPictures::EButton button, EFrame frame) {
    const int w = CPictures::kFrameWidth;
    const int h = CPictures::kFrameHeight;
    // Inset by 1.5 from each edge: the 64 x 56 frame gets a 61 x 53 box, which keeps the border
    // pen inside the clip rectangle that ButtonStrip sets.
    DrawFrameBack(p, frame, QRectF(1.5, 1.5, w - 3, h - 3));
    bool current = frame == kCurrent;
    QColor ink = current ? kCurrentInk : kInk;
    // The fill matches what lies behind the symbol: the current frame's light back, otherwise the
    // panel's top colour. The filled parts of the collect and print symbols therefore blend with
    // it.
    QColor fill = current ? QColor(0xf4, 0xf7, 0xfb) : kPanelTop;
    // A pressed button sinks by one pixel.
    QPointF shift = frame == kPressed ? QPointF(1, 1) : QPointF(0, 0);
    p.save();
    // Centres the 28-wide symbol across the frame: (64 − 28) / 2 = 18 from the left and 5 from the
    // top. The label band below runs from y 35 to 52.
    p.translate(QPointF((w - 28) / 2.0, 5) + shift);
    DrawSymbol(p, button, ink, fill);
    p.restore();
    p.setPen(ink);
    // Only the current frame's label is bold.
    p.setFont(LabelFont(12, current));
    p.drawText(QRectF(0, 35, w, 17).translated(shift), Qt::AlignCenter, CPictures::ButtonLabel(button));
}

} // namespace

QString CPictures::ButtonLabel(EButton button) {
    switch (button) {
    case kScan: return QStringLiteral("점검");
    case kCollect: return QStringLiteral("취합");
    case kResult: return QStringLiteral("결과작성");
    case kUpdate: return QStringLiteral("업데이트");
    case kPrint: return QStringLiteral("인쇄");
    }
    // Reached only for a value outside the enum, and answers an empty label.
    return {};
}

QPixmap CPictures::ButtonStrip(EButton button) {
    // Four frames side by side: 256 x 56 for frames of 64 x 56.
    QImage image = TransparentImage(kFrameWidth * 4, kFrameHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (EFrame frame : {kNormal, kPressed, kHover, kCurrent}) {
        p.save();
        p.translate(frame * kFrameWidth, 0);
        // Clipping to the frame keeps antialiased edges and long labels from bleeding into the
        // neighbouring frame. restore drops both the shift and the clip before the next frame.
        p.setClipRect(0, 0, kFrameWidth, kFrameHeight);
        DrawFrame(p, button, frame);
        p.restore();
    }
    // Ending the painter finishes all drawing into the image before it is converted.
    p.end();
    return QPixmap::fromImage(image);
}

QPixmap CPictures::BackgroundTile() {
    // Narrow and as tall as the panel: the panel repeats it sideways, and downwards only if the rebar
    // grows taller than the panel.
    QImage image(16, kPanelHeight, QImage::Format_RGB32);
    QPainter p(&image);
    // The gradient runs top to bottom over the tile's full height. The RGB32 format keeps the tile
    // opaque.
    QLinearGradient gradient(0, 0, 0, kPanelHeight);
    gradient.setColorAt(0, kPanelTop);
    gradient.setColorAt(1, kPanelBottom);
    p.fillRect(image.rect(), gradient);
    // A faint light line along the top row and a dark one along the bottom row, both spanning x 0
    // to 15 (the tile's whole width), mark the panel's edges.
    p.setPen(QColor(255, 255, 255, 60));
    p.drawLine(0, 0, 15, 0);
    p.setPen(QColor(0, 0, 0, 80));
    p.drawLine(0, kPanelHeight - 1, 15, kPanelHeight - 1);
    p.end();
    return QPixmap::fromImage(image);
}

QPixmap CPictures::LinkPicture() {
    // 168 x 64; the divider drawn at y 32 splits it into the two rows.
    const int w = 168;
    const int h = kPanelHeight;
    QImage image = TransparentImage(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 70), 1));
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawRoundedRect(QRectF(4.5, 4.5, w - 9, h - 9), 5, 5);
    p.drawLine(QPointF(12, h / 2.0), QPointF(w - 12, h / 2.0));
    const QString labels[2] = {QStringLiteral("Veskar 홈페이지"), QStringLiteral("저작권 정보 사이트")};
    p.setFont(LabelFont(12, true));
    for (int row = 0; row < 2; ++row) {
        // Each row's area starts 14 in and is 144 wide (168 − 24). The arrow's centre sits 3
        // further in (x 17) and the text 12 further in (x 26).
        QRectF half(14, row * h / 2.0, w - 24, h / 2.0);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        QPointF c(half.left() + 3, half.center().y());
        QPainterPath arrow;
        arrow.moveTo(c + QPointF(-3, -4));
        arrow.lineTo(c + QPointF(3, 0));
        arrow.lineTo(c + QPointF(-3, 4));
        arrow.closeSubpath();
        p.drawPath(arrow);
        p.setPen(kInk);
        p.drawText(half.adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, labels[row]);
    }
    p.end();
    return QPixmap::fromImage(image);
}

QPixmap CPictures::LogoPicture() {
    const int w = 112;
    const int h = kPanelHeight;
    QImage image = TransparentImage(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont big = LabelFont(24, true);
    big.setItalic(true);
    p.setFont(big);
    // The word in the panel's ink, the version digit in the accent colour, right-aligned together.
    QFontMetricsF metrics(big);
    // Both texts are right-aligned to the same edge, x 108 (112 − 4). The digit is drawn there,
    // and the word's box is shortened by the digit's width plus 1, so the word ends just left of
    // the digit.
    qreal digitWidth = metrics.horizontalAdvance(QStringLiteral("4"));
    QRectF line(0, 6, w - 4, 32);
    p.setPen(kAccent);
    p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("4"));
    p.setPen(kInk);
    p.drawText(line.adjusted(0, 0, -digitWidth - 1, 0), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Veskar"));
    p.setFont(LabelFont(11, false));
    p.setPen(QColor(0xc8, 0xd4, 0xe6));
    // The subtitle is set in a smaller, regular font just below, from y 38 to 54, with the same
    // right edge.
    p.drawText(QRectF(0, 38, w - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("라이선스 점검 도구"));
    p.end();
    return QPixmap::fromImage(image);
}
