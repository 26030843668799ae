// SPDX-License-Identifier: Apache-2.0
#include "gui/CToolPanelDlg.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "gui/CHoverButton.h"
#include "gui/CPictures.h"
#include "gui/CShell.h"
#include "gui/CWebLinks.h"

namespace {

constexpr int kLeftMargin = 8;
constexpr int kButtonGap = 6;
constexpr int kLogoGap = 5; // between the logo's right side and the link picture

} // namespace

CToolPanelDlg::CToolPanelDlg(QWidget* parent) : QWidget(parent) {
    setObjectName("ToolPanel");
    m_background = CPictures::BackgroundTile();
    setFixedHeight(CPictures::kPanelHeight);
    // Spread over the whole rebar band, so the link picture reaches the window's right edge.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    const std::pair<int, CPictures::EButton> buttons[] = {
        {kScanButton, CPictures::kScan},     {kCollectButton, CPictures::kCollect},
        {kResultButton, CPictures::kResult}, {kUpdateButton, CPictures::kUpdate},
        {kPrintButton, CPictures::kPrint},
    };
    // Buttons go left to right, each at the previous x plus its width plus 6: when the first is 60
    // wide at x 8, the second starts at 74.
    int x = kLeftMargin;
    for (const auto& [id, kind] : buttons) {
        x += AddButton(id, kind, x)->width() + kButtonGap;
    }
    // Each view button emits its view code, 101, 102 or 103; these are the same codes
    // SetCurrentView maps back to the buttons.
    connect(Button(kScanButton), &CHoverButton::clicked, this, [this] { emit ViewRequested(101); });
    connect(Button(kCollectButton), &CHoverButton::clicked, this, [this] { emit ViewRequested(102); });
    connect(Button(kResultButton), &CHoverButton::clicked, this, [this] { emit ViewRequested(103); });
    connect(Button(kUpdateButton), &CHoverButton::clicked, this, &CToolPanelDlg::UpdateRequested);
    connect(Button(kPrintButton), &CHoverButton::clicked, this, &CToolPanelDlg::PrintRequested);

    m_pLogo = new QLabel(this);
    m_pLogo->setObjectName("Picture1023");
    m_pLogo->setPixmap(CPictures::LogoPicture());
    m_pLogo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pLogo->resize(m_pLogo->pixmap().size());

    m_pLink = new QLabel(this);
    m_pLink->setObjectName("Picture1021");
    m_pLink->setPixmap(CPictures::LinkPicture());
    m_pLink->setAlignment(Qt::AlignCenter);
    m_pLink->resize(m_pLink->pixmap().size());
    m_pLink->setCursor(Qt::PointingHandCursor);
    m_pLink->installEventFilter(this);

    // After the loop x includes one trailing gap, and the minimum width adds the logo, its gap and
    // the link, so a narrow window cannot push the pictures over the buttons.
    setMinimumWidth(x + m_pLogo->width() + kLogoGap + m_pLink->width());
    // The scan button is marked current from the start.
    SetCurrentView(101);
}

CHoverButton* CToolPanelDlg::AddButton(int id, int pictureKind, int x) {
    auto* button = new CHoverButton(this);
    button->setObjectName(QString("Button%1").arg(id));
    button->SetPicture(CPictures::ButtonStrip(CPictures::EButton(pictureKind)));
    button->setText(CPictures::ButtonLabel(CPictures::EButton(pictureKind)));
    // The button is centred vertically; the integer division rounds down an odd leftover.
    button->move(x, (CPictures::kPanelHeight - button->height()) / 2);
    // Button finds buttons only through this map; SetCurrentView calls through the result without
    // a null check, so all three view buttons must have been added first.
    m_buttons[id] = button;
    return button;
}

CHoverButton* CToolPanelDlg::Button(int id) const {
    auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

QLabel* CToolPanelDlg::Picture(int id) const {
    if (id == kLinkPicture) {
        return m_pLink;
    }
    return id == kLogoPicture ? m_pLogo : nullptr;
}

void CToolPanelDlg::SetCurrentView(int viewCode) {
    const std::pair<int, int> viewButtons[] = {
        {101, kScanButton}, {102, kCollectButton}, {103, kResultButton}};
    for (const auto& [code, id] : viewButtons) {
        if (code == viewCode) {
            Button(id)->SetCurrent();
        } else {
            Button(id)->ClearCurrent();
        }
    }
}

void CToolPanelDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawTiledPixmap(rect(), m_background);
}

void CToolPanelDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlacePictures();
}

// The link picture sits on the right edge at full height; the logo keeps a small gap to its left.
void CToolPanelDlg::PlacePictures() {
    // The link takes the full panel height at the right edge; the logo keeps its own height and
    // vertical position and moves only sideways.
    int linkLeft = width() - m_pLink->width();
    m_pLink->setGeometry(linkLeft, 0, m_pLink->width(), height());
    int logoLeft = linkLeft - kLogoGap - m_pLogo->width();
    m_pLogo->setGeometry(logoLeft, m_pLogo->y(), m_pLogo->width(), m_pLogo->height());
}

bool CToolPanelDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only a mouse press on the link picture is handled here; everything else goes on to QWidget.
    if (watched != m_pLink || event->type() != QEvent::MouseButtonPress) {
        return QWidget::eventFilter(watched, event);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) {
        // A press with any other button returns false, so the label still receives the event.
        return false;
    }
    OpenLink(mouse->position().toPoint().y());
    return true;
}

void CToolPanelDlg::OpenLink(int y) {
    // The picture is split into halves by height: with a height of 60, y 29 opens Home and y 30
    // opens Second.
    bool upper = y < m_pLink->height() / 2;
    CShell::Open(upper ? CWebLinks::Home() : CWebLinks::Second());
}
