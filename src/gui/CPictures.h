// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QPixmap>
#include <QString>

// The pictures of the toolbar panel, drawn when first asked for, so the program carries no image
// files: the five four-frame button strips, the background tile, the link picture and the logo.
class CPictures {
public:
    enum EButton { kScan, kCollect, kResult, kUpdate, kPrint };

    // One frame of a button strip; the strip holds four side by side: normal, pressed, hover, current.
    static constexpr int kFrameWidth = 64;
    static constexpr int kFrameHeight = 56;
    // Height of the panel the background tile covers.
    static constexpr int kPanelHeight = 64;

    static QPixmap ButtonStrip(EButton button);
    static QString ButtonLabel(EButton button);
    static QPixmap BackgroundTile();
    // Two addresses one above the other: the upper half stands for the first, the lower for the second.
    static QPixmap LinkPicture();
    static QPixmap LogoPicture();
};
