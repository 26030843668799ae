// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QPixmap>
#include <QWidget>
#include <map>

class CHoverButton;
class QLabel;

// The picture toolbar under the menu: five hover buttons on a tiled background, the logo and the link
// picture at the right edge. The three view buttons ask the frame for a view; update and print are
// passed on as commands.
class CToolPanelDlg : public QWidget {
    Q_OBJECT
public:
    enum EControl {
        kScanButton = 1011,
        kCollectButton = 1013,
        kResultButton = 1014,
        kUpdateButton = 1015,
        kPrintButton = 1016,
        kLinkPicture = 1021,
        kLogoPicture = 1023,
    };

    explicit CToolPanelDlg(QWidget* parent = nullptr);

    CHoverButton* Button(int id) const;
    QLabel* Picture(int id) const;
    // Marks the button of the view code (101, 102, 103) current and clears the other two.
    void SetCurrentView(int viewCode);

signals:
    void ViewRequested(int viewCode);
    void UpdateRequested();
    void PrintRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CHoverButton* AddButton(int id, int pictureKind, int x);
    void PlacePictures();
    void OpenLink(int y);

    QPixmap m_background;
    std::map<int, CHoverButton*> m_buttons;
    QLabel* m_pLink = nullptr;
    QLabel* m_pLogo = nullptr;
};
