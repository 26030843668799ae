// SPDX-License-Identifier: Apache-2.0
// The main frame: its menu, accelerators, picture toolbar, view switching and web links.
#include <QCursor>
#include <QPainter>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QtTest>

#include "GuiTestSupport.h"
#include "core/CIniFile.h"
#include "core/CUtility.h"
#include "gui/CFormView.h"
#include "gui/CHoverButton.h"
#include "gui/CJoinView.h"
#include "gui/CPictures.h"
#include "gui/CResultView.h"
#include "gui/CSearchView.h"
#include "gui/CToolPanelDlg.h"
#include "gui/CWebLinks.h"

namespace {

// One menu as "text|id" per item and "-" per separator.
QStringList MenuItems(QMenu* menu) {
    // Each item's id is read from its action's data, so every comparison below checks text,
    // shortcut and command id together; an item's text carries its shortcut after a tab.
    QStringList items;
    for (QAction* action : menu->actions()) {
        items << (action->isSeparator() ? QString("-")
                                        : action->text() + "|" + QString::number(action->data().toInt()));
    }
    return items;
}

// The ids 1011 to 1016 used in these tests are the tool panel's button ids, looked up through the
// frame.
CHoverButton* Button(CMainFrame& frame, int id) { return frame.ToolPanel()->Button(id); }

// Lists which of the five picture buttons mark themselves current; after any switch exactly one
// should, so the tests compare with a one-item list.
QStringList CurrentButtons(CMainFrame& frame) {
    QStringList current;
    for (int id : {1011, 1013, 1014, 1015, 1016}) {
        if (Button(frame, id)->IsCurrent()) {
            current << QString::number(id);
        }
    }
    return current;
}

} // namespace

class TestFrame : public QObject {
    Q_OBJECT
private slots:
    void menuTreeHasEveryItemSeparatorAndAccelerator();
    void acceleratorsAndToolbarButtonsReachTheirCommands();
    void commandsWithoutHandlerAreDisabled();
    void switchingViewsMovesTheCurrentButtonAndTheFirstPaneId();
    void clickOnTheCurrentButtonDoesNothing();
    void hoverButtonPaintsTheFrameOfItsState();
    void linkPictureOpensFirstAddressAboveAndSecondBelow();
    void toolbarPicturesStayAtTheRightEdge();
    void frameKeepsItsMinimumSize();
    void onlineManualOpensTheConfiguredAddress();
};

void TestFrame::menuTreeHasEveryItemSeparatorAndAccelerator() {
    SRunningApp run;
    QVERIFY(run.started);
    QList<QAction*> menus = run.Frame().menuBar()->actions();
    QCOMPARE(menus.size(), 3);
    QCOMPARE(menus[0]->text(), QString("파일(&F)"));
    QCOMPARE(menus[1]->text(), QString("도구(&T)"));
    QCOMPARE(menus[2]->text(), QString("도움말(&H)"));
    QCOMPARE(MenuItems(menus[0]->menu()), QStringList({
                                              "열기(&O)...\tCtrl+O|57601",
                                              "내보내기(&A)...|57604",
                                              "결과 비교(&D)...|32790",
                                              "-",
                                              "인쇄(&P)...\tCtrl+P|32775",
                                              "인쇄 설정(&R)...|57606",
                                              "-",
                                              "종료(&X)|57665",
                                          }));
    QCOMPARE(MenuItems(menus[1]->menu()), QStringList({
                                              "체크리스트갱신(&U)...\tCtrl+U|32773",
                                              "-",
                                              "환경설정(&C)|32774",
                                          }));
    QCOMPARE(MenuItems(menus[2]->menu()), QStringList({
                                              "Veskar4 정보(&A)...|57664",
                                              "제작사 정보(&I)...|32772",
                                              "-",
                                              "온라인도움말|32771",
                                          }));
    // Exactly three accelerators.
    QMap<int, QKeySequence> shortcuts;
    // Collected by command id across all three menus, counting only items whose shortcut is not
    // empty, so a missing, extra or moved accelerator changes the map.
    for (QAction* menu : menus) {
        for (QAction* item : menu->menu()->actions()) {
            if (!item->shortcut().isEmpty()) {
                shortcuts[item->data().toInt()] = item->shortcut();
            }
        }
    }
    QCOMPARE(shortcuts.size(), 3);
    QCOMPARE(shortcuts[57601], QKeySequence("Ctrl+O"));
    QCOMPARE(shortcuts[32775], QKeySequence("Ctrl+P"));
    QCOMPARE(shortcuts[32773], QKeySequence("Ctrl+U"));
}

void TestFrame::acceleratorsAndToolbarButtonsReachTheirCommands() {
    SRunningApp run;
    CMainFrame& frame = run.Frame();
    // Shortcuts reach only an active, shown window, so the frame is exposed and activated before
    // the key clicks.
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.activateWindow();
    QMap<int, int> calls;
    for (int id : {57601, 32775, 32773}) {
        // Each handler takes the place of the command's own and counts calls by id, so a key that
        // reaches the wrong command shows up as a wrong count.
        frame.SetCommandHandler(id, [&calls, id] { ++calls[id]; });
    }
    QTest::keyClick(&frame, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(&frame, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(&frame, Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(calls, (QMap<int, int>{{57601, 1}, {32775, 1}, {32773, 1}}));

    // The print and update buttons are the same commands as their menu items.
    QTest::mouseClick(Button(frame, 1016), Qt::LeftButton);
    QTest::mouseClick(Button(frame, 1015), Qt::LeftButton);
    QCOMPARE(calls, (QMap<int, int>{{57601, 1}, {32775, 2}, {32773, 2}}));
}

void TestFrame::commandsWithoutHandlerAreDisabled() {
    SRunningApp run;
    // A frame on its own: open, export, print and the update belong to other screens; until they install
    // a handler the items are grey and their accelerators do nothing.
    CMainFrame frame(*run.app->GetDocument());
    // These four commands have no handler in a bare frame, so they must start disabled; the six
    // below need no handler and must be enabled.
    for (int id : {57601, 57604, 32775, 32773}) {
        QVERIFY2(!frame.FindAction(id)->isEnabled(), qPrintable(QString::number(id)));
    }
    for (int id : {57606, 57665, 32774, 57664, 32772, 32771}) {
        QVERIFY2(frame.FindAction(id)->isEnabled(), qPrintable(QString::number(id)));
    }
    bool exportable = false;
    int exported = 0;
    // The third argument tells whether the command may run; after exportable changes,
    // UpdateCommandStates is called so the item's state is worked out again from the new answer.
    frame.SetCommandHandler(57604, [&] { ++exported; }, [&] { return exportable; });
    QVERIFY(!frame.FindAction(57604)->isEnabled());
    // A disabled command runs nothing even when called directly, so exported stays 0 until the
    // item is enabled.
    frame.OnCommand(57604);
    QCOMPARE(exported, 0);
    exportable = true;
    frame.UpdateCommandStates();
    QVERIFY(frame.FindAction(57604)->isEnabled());
    frame.FindAction(57604)->trigger();
    QCOMPARE(exported, 1);
}

void TestFrame::switchingViewsMovesTheCurrentButtonAndTheFirstPaneId() {
    SRunningApp run;
    CMainFrame& frame = run.Frame();
    auto* scan = frame.FindView<CSearchView>();
    auto* join = frame.FindView<CJoinView>();
    auto* result = frame.FindView<CResultView>();
    QVERIFY(scan && join && result);
    QCOMPARE(frame.GetActiveView(), scan);
    QCOMPARE(CurrentButtons(frame), QStringList({"1011"}));

    struct SStep {
        int button;
        CFormView* shown;
        QString current;
    };
    const SStep steps[] = {
        {1013, join, "1013"}, {1014, result, "1014"}, {1011, scan, "1011"}, {1014, result, "1014"}};
    for (const SStep& step : steps) {
        CFormView* old = frame.GetActiveView();
        // The view about to be shown hands its id over: after the click it holds kFirstPaneId, and
        // the previously shown view holds the id the new one had. Going from scan to join, for
        // example, join's old id passes to scan, so each switch swaps two ids.
        int oldId = step.shown->ChildId();
        QTest::mouseClick(Button(frame, step.button), Qt::LeftButton);
        QCOMPARE(frame.GetActiveView(), step.shown);
        QCOMPARE(step.shown->ChildId(), CFormView::kFirstPaneId);
        QCOMPARE(old->ChildId(), oldId);
        QCOMPARE(CurrentButtons(frame), QStringList({step.current}));
        // All three views are checked at every step, and only the shown one may be visible.
        for (CFormView* view : {static_cast<CFormView*>(scan), static_cast<CFormView*>(join),
                                static_cast<CFormView*>(result)}) {
            QCOMPARE(view->isVisible(), view == step.shown);
        }
    }
    // The three views always hold the three ids between them.
    QList<int> ids = {scan->ChildId(), join->ChildId(), result->ChildId()};
    // Sorted because which view holds which id depends on the order of the switches above.
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, QList<int>({59648, 59649, 59650}));

    // A code without a view leaves the screen as it is.
    QVERIFY(!frame.SwitchView(104));
    QCOMPARE(frame.GetActiveView(), result);
    QCOMPARE(CurrentButtons(frame), QStringList({"1014"}));
}

void TestFrame::clickOnTheCurrentButtonDoesNothing() {
    SRunningApp run;
    CMainFrame& frame = run.Frame();
    // The spy counts the panel's view requests; clicking the button that is already current must
    // emit none.
    QSignalSpy requests(frame.ToolPanel(), &CToolPanelDlg::ViewRequested);
    QTest::mouseClick(Button(frame, 1011), Qt::LeftButton);
    QCOMPARE(requests.count(), 0);
    // The click leaves the current button on its current frame rather than a pressed one.
    QCOMPARE(Button(frame, 1011)->FrameOffset(), int(CHoverButton::kCurrentFrame));
    QTest::mouseClick(Button(frame, 1013), Qt::LeftButton);
    QCOMPARE(requests.count(), 1);
    // By now 1013 is current, so clicking it a second time adds no request.
    QTest::mouseClick(Button(frame, 1013), Qt::LeftButton);
    QCOMPARE(requests.count(), 1);
    QCOMPARE(frame.GetActiveView()->ViewCode(), 102);
}

void TestFrame::hoverButtonPaintsTheFrameOfItsState() {
    ScriptAllSeams();
    QWidget window;
    auto* button = new CHoverButton(&window);
    QPixmap strip = CPictures::ButtonStrip(CPictures::kCollect);
    // The strip holds four frames side by side and the button is one frame wide; FrameOffset is
    // the x in the strip where the drawn frame starts.
    button->SetPicture(strip);
    // The pointer must start outside the button: a button shown under the pointer is rightly hovered
    // at once (the offscreen pointer rests at 0,0, where a new window lands).
    window.setGeometry(200, 200, 300, 200);
    QCursor::setPos(10, 10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!button->rect().contains(button->mapFromGlobal(QCursor::pos())));
    QCOMPARE(button->size(), QSize(strip.width() / 4, strip.height()));

    // Both sides are converted to ARGB32 so the two images compare with the same pixel format.
    auto painted = [&] { return button->grab().toImage().convertToFormat(QImage::Format_ARGB32); };
    auto frame = [&](int offset) {
        QPixmap onWindow(button->size());
        // The expected picture is the strip slice drawn over the window colour, so transparent
        // parts of the strip compare equal to what the button shows on its window.
        onWindow.fill(window.palette().window().color());
        QPainter p(&onWindow);
        p.drawPixmap(0, 0, strip, offset, 0, button->width(), button->height());
        p.end();
        return onWindow.toImage().convertToFormat(QImage::Format_ARGB32);
    };

    QCOMPARE(button->FrameOffset(), 0);
    QCOMPARE(painted(), frame(0));
    // An enter event sent directly makes the button hovered without moving the real pointer, which
    // stays outside as set up above.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(button, &enter);
    QCOMPARE(button->FrameOffset(), 128);
    QCOMPARE(painted(), frame(128));
    // Pressed outranks hover: the frame moves from 128 to 64 while the button is still hovered.
    QTest::mousePress(button, Qt::LeftButton);
    QCOMPARE(button->FrameOffset(), 64);
    QCOMPARE(painted(), frame(64));
    // Current outranks pressed and hover.
    button->SetCurrent();
    QCOMPARE(button->FrameOffset(), 192);
    QCOMPARE(painted(), frame(192));
    // Release, clearing current and leaving all happen before the check, so only the plain frame 0
    // can remain.
    QTest::mouseRelease(button, Qt::LeftButton);
    button->ClearCurrent();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QCOMPARE(button->FrameOffset(), 0);
    // The four frames really differ, so the comparisons above tell them apart.
    QVERIFY(frame(0) != frame(64) && frame(64) != frame(128) && frame(128) != frame(192));
}

void TestFrame::linkPictureOpensFirstAddressAboveAndSecondBelow() {
    SRunningApp run;
    QLabel* link = run.Frame().ToolPanel()->Picture(1021);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(run.Frame().ToolPanel()->Picture(1023)->cursor().shape(), Qt::ArrowCursor);
    // The picture is split at half its height: rows 0 to half-1 open the first address, and rows
    // from half down open the second. With a height of 40, for example, half is 20, so y 0 and 19
    // open the first address and y 20 and 39 the second.
    int half = link->height() / 2;
    // Earlier opens are drained first so only these clicks are counted.
    CShell::TakeOpened();
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(10, 0));
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(10, half - 1));
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(10, half));
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(10, link->height() - 1));
    // A right click opens nothing, so five clicks give four addresses.
    QTest::mouseClick(link, Qt::RightButton, {}, QPoint(10, 1));
    QString home = CWebLinks::kDefaultHome;
    QString second = CWebLinks::kDefaultSecond;
    QCOMPARE(CShell::TakeOpened(), QStringList({home, home, second, second}));

    // The addresses are settings, read at the click.
    std::string ini = TheUtility().GetSettingPath();
    // HomeUrl serves the upper half and LinkUrl the lower half, as the next two clicks show.
    CIniFile::WriteString(ini, "Setting", "HomeUrl", "https://home.test/");
    CIniFile::WriteString(ini, "Setting", "LinkUrl", "https://other.test/page");
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(10, 2));
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(10, link->height() - 2));
    QCOMPARE(CShell::TakeOpened(), QStringList({"https://home.test/", "https://other.test/page"}));
}

void TestFrame::toolbarPicturesStayAtTheRightEdge() {
    SRunningApp run;
    CMainFrame& frame = run.Frame();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    CToolPanelDlg* panel = frame.ToolPanel();
    // 735 is the frame's minimum width, so the narrowest allowed window is covered too.
    for (int width : {900, 1200, 735}) {
        frame.resize(width, 700);
        // QTRY_COMPARE waits, because a resize may only take effect after events from the window
        // system are processed.
        QTRY_COMPARE(frame.width(), width);
        QLabel* link = panel->Picture(1021);
        QLabel* logo = panel->Picture(1023);
        // right() is x + width - 1, so the link ends on the panel's last pixel column and fills
        // its full height.
        QCOMPARE(link->geometry().right(), panel->width() - 1);
        QCOMPARE(link->y(), 0);
        QCOMPARE(link->height(), panel->height());
        // A gap of five pixels separates the logo's right edge from the link.
        QCOMPARE(logo->geometry().right(), link->x() - 5 - 1);
        QVERIFY(Button(frame, 1016)->geometry().right() < logo->x());
        // The panel reaches across the window.
        QVERIFY(panel->mapTo(&frame, QPoint(panel->width(), 0)).x() > width - 20);
    }
    // Between the buttons and the logo the background tile shows, repeated sideways.
    QImage panelImage = panel->grab().toImage();
    QImage tile = CPictures::BackgroundTile().toImage();
    int y = panel->height() / 2;
    // Sampled 3 pixels right of the last button and 2 pixels left of the logo; the tile repeats
    // from x 0, so column x should match tile column x modulo the tile width. For example, x 250
    // with a 100-wide tile reads tile column 50.
    for (int x : {Button(frame, 1016)->geometry().right() + 3, panel->Picture(1023)->x() - 2}) {
        QCOMPARE(panelImage.pixelColor(x, y), tile.pixelColor(x % tile.width(), y));
    }
}

void TestFrame::frameKeepsItsMinimumSize() {
    SRunningApp run;
    CMainFrame& frame = run.Frame();
    QCOMPARE(frame.minimumSize(), QSize(735, 600));
    // A resize below the minimum is clamped, so the frame never gets smaller than 735 by 600.
    frame.resize(300, 200);
    QVERIFY(frame.width() >= 735 && frame.height() >= 600);
    QCOMPARE(frame.windowTitle(), QString("Veskar4"));
}

void TestFrame::onlineManualOpensTheConfiguredAddress() {
    SRunningApp run;
    CShell::TakeOpened();
    // 32771 is the online help item in the help menu checked above.
    run.Frame().FindAction(32771)->trigger();
    QStringList opened = CShell::TakeOpened();
    QCOMPARE(opened.size(), 1);
    // Beside the test there is no shipped manual, so the online address is the fallback.
    QCOMPARE(opened[0], QString::fromStdString(CUtility::LoadText(CUtility::kIdsManualUrl)));

    CIniFile::WriteString(TheUtility().GetSettingPath(), "Setting", "ManualUrl", "/opt/manual.html");
    run.Frame().FindAction(32771)->trigger();
    QCOMPARE(CShell::TakeOpened(), QStringList({"file:///opt/manual.html"}));
}

QTEST_MAIN(TestFrame)
#include "test_frame.moc"
