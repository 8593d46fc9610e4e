/*
 * Checks the host main window against its form: fixed size and title; the class, parent, geometry
 * and settings of its named parts; menus and actions; the log's opening lines and their formats;
 * the HTML helpers for log lines; line separation and scrolling in the log; its context menu; and
 * the about page. Every slot except the HTML one builds its own Tarvo window over a fresh scratch
 * program folder, and most find parts by object name through partOf. Context-menu checks share
 * runLogContextMenu, which queues the menu handling before sending the event that opens the menu,
 * and actionNamed, which finds an entry by its text.
 */
#include "host_test_support.h"
#include "log_lines.h"
#include "qt_test_main.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>

#include <functional>

using namespace tarvo::host;

namespace {

// Runs `choose` on the context menu of the log once it is shown, then closes the menu.
void runLogContextMenu(QTextEdit* log, const std::function<void(QMenu*)>& choose) {
    // Queued before the event is sent, because sending it blocks inside the menu's own event loop;
    // the zero-delay timer fires inside that loop once the menu is the active popup. Capturing by
    // reference is sound because this function returns only after the menu has closed.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // QVERIFY returns only from the lambda, so a missing popup is recorded as a failure and
        // the rest of the menu handling is skipped.
        QVERIFY(menu);
        choose(menu);
        // Closing the menu ends its event loop, which lets sendEvent below return.
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), log->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(log->viewport(), &event);
}

// Compares the whole text exactly, returns the first match, and returns null when no entry
// matches.
QAction* actionNamed(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class HostWindowTest : public QObject {
    Q_OBJECT

private slots:
    void windowHasItsTitleAndAFixedSize() {
        ScratchProgramFolder program;
        Tarvo window(program.path());
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Tarvo - 0.0.2"));
        // Minimum and maximum are both 762 by 589, so the later resize to 900 by 700 is clamped
        // and the size stays unchanged.
        QCOMPARE(window.size(), QSize(762, 589));
        QCOMPARE(window.minimumSize(), QSize(762, 589));
        QCOMPARE(window.maximumSize(), QSize(762, 589));
        // The customize hint together with the cleared maximize hint leaves the title bar without
        // a maximize button.
        QVERIFY(window.windowFlags().testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        window.resize(900, 700);
        QCOMPARE(window.size(), QSize(762, 589));
    }

    void formPartsHaveTheirGeometry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("treePlugin") << "treePlugin"
                                    << "QTreeView"
                                    << "centralWidget" << QRect(10, 10, 281, 471);
        QTest::newRow("widget") << "widget"
                                << "QWidget"
                                << "centralWidget" << QRect(300, 10, 451, 471);
        // Rectangles are in parent coordinates: textPlugin fills its parent widget, 451 by 471,
        // from 0,0, while that widget itself starts at 300,10 in centralWidget.
        QTest::newRow("textPlugin") << "textPlugin"
                                    << "QTextBrowser"
                                    << "widget" << QRect(0, 0, 451, 471);
        QTest::newRow("textOutput") << "textOutput"
                                    << "QTextEditEx"
                                    << "centralWidget" << QRect(10, 490, 741, 71);
        QTest::newRow("menuBar") << "menuBar"
                                 << "QMenuBar"
                                 << "TarvoClass" << QRect(0, 0, 762, 20);
    }

    void formPartsHaveTheirGeometry() {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, parentName);
        QFETCH(QRect, geometry);
        ScratchProgramFolder program;
        Tarvo window(program.path());
        // The window is never shown here, so the geometry checked is the one set at construction.
        auto* part = window.findChild<QWidget*>(name);
        QVERIFY(part);
        // className reports the most derived class, so textOutput must be a QTextEditEx and not
        // merely its QTextEdit base.
        QCOMPARE(part->metaObject()->className(), className.toLatin1());
        QCOMPARE(part->parentWidget()->objectName(), parentName);
        // The main window's own layout places its menu bar, whatever the form says.
        if (name != QLatin1String("menuBar"))
            QCOMPARE(part->geometry(), geometry);
    }

    void formPartsHaveTheirSettings() {
        ScratchProgramFolder program;
        Tarvo window(program.path());
        QCOMPARE(window.objectName(), QStringLiteral("TarvoClass"));
        // The window's locale is fixed to US English whatever the system locale is.
        QCOMPARE(window.locale(), QLocale(QLocale::English, QLocale::UnitedStates));

        auto* info = partOf<QTextBrowser>(window, "textPlugin");
        QCOMPARE(info->contextMenuPolicy(), Qt::NoContextMenu);
        QVERIFY(!info->acceptDrops());
        QCOMPARE(info->frameShape(), QFrame::NoFrame);
        QCOMPARE(info->autoFormatting(), QTextEdit::AutoNone);
        QCOMPARE(info->lineWrapMode(), QTextEdit::WidgetWidth);
        QCOMPARE(info->textInteractionFlags(),
                 Qt::LinksAccessibleByKeyboard | Qt::LinksAccessibleByMouse);
        QVERIFY(info->openExternalLinks());
        // With openLinks off, the pane does not navigate away from its page when a link is
        // clicked, while external links may still open.
        QVERIFY(!info->openLinks());
        QVERIFY(!info->viewport()->autoFillBackground());

        auto* log = partOf<QTextEdit>(window, "textOutput");
        QCOMPARE(log->contextMenuPolicy(), Qt::DefaultContextMenu);
        QVERIFY(!log->acceptDrops());
        QCOMPARE(log->autoFormatting(), QTextEdit::AutoAll);
        // The log takes no typing and keeps no undo history; text reaches it through the host's
        // messages.
        QVERIFY(!log->isUndoRedoEnabled());
        QCOMPARE(log->lineWrapMode(), QTextEdit::WidgetWidth);
        QVERIFY(log->isReadOnly());
        QCOMPARE(log->textInteractionFlags(),
                 Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                     Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);

        QVERIFY(partOf<QTreeView>(window, "treePlugin")->header()->isHidden());
        // The right-hand widget stacks its pages, so one page at a time, such as the information
        // pane, fills it.
        QVERIFY(qobject_cast<QStackedLayout*>(partOf<QWidget>(window, "widget")->layout()));
    }

    void menusHoldTheirActions() {
        ScratchProgramFolder program;
        Tarvo window(program.path());
        QStringList titles;
        for (QAction* action : partOf<QMenuBar>(window, "menuBar")->actions())
            titles << action->text();
        QCOMPARE(titles, QStringList({"General", "Help"}));

        auto* general = partOf<QMenu>(window, "menuGeneral");
        // Order matters: Reload comes before Exit in General, and Help holds About alone.
        QCOMPARE(general->actions(), QList<QAction*>({partOf<QAction>(window, "actionReload"),
                                                      partOf<QAction>(window, "actionExit")}));
        auto* help = partOf<QMenu>(window, "menuHelp");
        QCOMPARE(help->actions(), QList<QAction*>({partOf<QAction>(window, "actionAbout")}));
        QVERIFY(!help->isTearOffEnabled());
        QCOMPARE(partOf<QAction>(window, "actionReload")->text(), QStringLiteral("Reload plugins"));
        QVERIFY(!partOf<QAction>(window, "actionReload")->icon().isNull());
        QCOMPARE(partOf<QAction>(window, "actionExit")->text(), QStringLiteral("Exit"));
        QCOMPARE(partOf<QAction>(window, "actionAbout")->text(), QStringLiteral("About"));
    }

    void bannerOpensTheLogAndAMissingPluginFolderIsAnError() {
        ScratchProgramFolder program;
        // With the plug-in folder removed before construction, the log holds exactly four lines:
        // banner, opening line, not-found error and closing line.
        program.removePluginFolder();
        Tarvo window(program.path());
        QCOMPARE(logLines(window),
                 QStringList({"Tarvo - 0.0.2 by Kestrove", "Loading plugins...",
                              "Plugin directory not found.", "Loading plugins: Done."}));
        // The banner is bold, the error red and bold, and the closing line back at normal weight,
        // which shows that formats do not carry over from one line to the next.
        QCOMPARE(logFormatOf(window, "Tarvo - 0.0.2").fontWeight(), int(QFont::Bold));
        const QTextCharFormat error = logFormatOf(window, "Plugin directory not found.");
        QCOMPARE(error.foreground().color(), QColor(Qt::red));
        QCOMPARE(error.fontWeight(), int(QFont::Bold));
        QCOMPARE(logFormatOf(window, "Loading plugins: Done.").fontWeight(), int(QFont::Normal));
    }

    void lineFormsAreTheirHtml() {
        // Each helper wraps the text in a font element with an inline style; success sets only a
        // colour, while warning and error also set bold.
        QCOMPARE(successLine("Done."), QStringLiteral("<font style=\"color:green;\">Done.</font>"));
        QCOMPARE(warningLine("x"),
                 QStringLiteral("<font style=\"color:orange; font-weight:bold\">x</font>"));
        QCOMPARE(errorLine("x"),
                 QStringLiteral("<font style=\"color:red; font-weight:bold\">x</font>"));
    }

    void onlyLinesAfterTheFirstAreSeparatedAndTheLogFollowsTheEnd() {
        ScratchProgramFolder program;
        Tarvo window(program.path());
        window.show();
        auto* log = partOf<QTextEdit>(window, "textOutput");
        // Clearing removes the lines written at construction, so the next message becomes the
        // document's first block.
        runLogContextMenu(log, [](QMenu* menu) { actionNamed(menu, "Clear")->trigger(); });
        QVERIFY(log->document()->isEmpty());

        // s_message is called by name through the meta-object, so it must stay invocable with one
        // QString argument; its markup is rendered, which is why the plain text lacks the bold
        // tags.
        QMetaObject::invokeMethod(&window, "s_message", Q_ARG(QString, "<B>Page:</B> first"));
        QCOMPARE(log->toPlainText(), QStringLiteral("Page: first"));
        QMetaObject::invokeMethod(&window, "s_message", Q_ARG(QString, "second"));
        // Only the second message starts a new line: the first went into the empty, cleared
        // document with no break before it.
        QCOMPARE(log->toPlainText(), QStringLiteral("Page: first\nsecond"));

        // Forty more lines overflow the 71-pixel-high log, so a scroll range exists and the check
        // that the bar sits at its maximum means the log follows its end.
        for (int line = 0; line < 40; ++line)
            QMetaObject::invokeMethod(&window, "s_message", Q_ARG(QString, QString::number(line)));
        QScrollBar* scrollBar = log->verticalScrollBar();
        QVERIFY(scrollBar->maximum() > 0);
        QCOMPARE(scrollBar->value(), scrollBar->maximum());
    }

    void contextMenuOffersClearAndSelectAllForOneShowing() {
        ScratchProgramFolder program;
        Tarvo window(program.path());
        window.show();
        auto* log = partOf<QTextEdit>(window, "textOutput");
        QStringList offered;
        runLogContextMenu(log, [&](QMenu* menu) {
            for (QAction* action : menu->actions())
                offered << action->text();
            actionNamed(menu, "Select All")->trigger();
        });
        QCOMPARE(offered, QStringList({"Clear", "Select All"}));
        // Select All covers the whole document, so the selection is as long as the plain text.
        QCOMPARE(log->textCursor().selectedText().size(), log->toPlainText().size());
        // After the menu closes, none remains among the log's children, so each showing uses a
        // menu of its own.
        QVERIFY(log->findChildren<QMenu*>().isEmpty());
    }

    void aboutPageShowsTheProductAndItsLogo() {
        ScratchProgramFolder program;
        Tarvo window(program.path());
        window.show();
        auto* info = partOf<QTextBrowser>(window, "textPlugin");
        // The about page is the stacked widget's current page straight after the window is shown.
        QVERIFY(info->isVisible());
        const QString text = info->toPlainText();
        // Each piece is checked on its own, with the piece as the failure message, so a miss names
        // the missing text.
        for (const char* piece : {"Tarvo   0.0.2", "By Kestrove", "https://www.kestrove.com/tarvo/",
                                  "Disclaimer of Warranties", "provided by Kestrove"})
            QVERIFY2(text.contains(QLatin1String(piece)), piece);
        // The logo is an image resource on the document under the name logo.png; a null pixmap
        // means it is missing or failed to load.
        const QVariant logo =
            info->document()->resource(QTextDocument::ImageResource, QUrl("logo.png"));
        QVERIFY(!logo.value<QPixmap>().isNull());
    }
};

TARVO_QTEST_MAIN(HostWindowTest)
#include "window_test.moc"
