// The wait dialog: its texts, flags and form, the bar that steps by four from one chain of
// single-shot ticks while it runs, and the abort button.

#include "WaitBox.h"
#include "qt_test_main.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

namespace {

QProgressBar* barOf(const WaitBox& box) {
    return box.findChild<QProgressBar*>(QStringLiteral("progressBar"));
}

QPushButton* abortButtonOf(const WaitBox& box) {
    return box.findChild<QPushButton*>(QStringLiteral("buttonAbort"));
}

// A bound for waits that only guards against a hang: a busy machine may take long.
constexpr int kHangGuardMs = 60000;
// Long enough for a chain that went on to tick twice more on an idle machine.
constexpr int kQuietMs = 500;

// The bar's values, tick by tick, as a spy on its valueChanged saw them.
QList<int> valuesOf(const QSignalSpy& ticks) {
    QList<int> values;
    for (const QList<QVariant>& tick : ticks)
        values << tick.first().toInt();
    return values;
}

// The values of a bar that started at 0 and ticked `count` times.
QList<int> stepsUpTo(int count) {
    QList<int> values;
    for (int step = 1; step <= count; ++step)
        values << step * 4 % 100;
    return values;
}

// Stops the box and waits for the one tick that was armed, then long enough for a further tick
// of a chain that went on, which must not come.
void stopExpectingOneMoreTick(WaitBox& box, const QSignalSpy& ticks) {
    box.stop();
    const int atStop = ticks.count();
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() > atStop, kHangGuardMs);
    QTest::qWait(kQuietMs);
    QCOMPARE(ticks.count(), atStop + 1);
}

} // namespace

class WaitBoxTest : public QObject {
    Q_OBJECT

private slots:
    void constructionSetsTextsAndFlags_data() {
        QTest::addColumn<bool>("abortEnabled");
        QTest::newRow("abort disabled") << false;
        QTest::newRow("abort enabled") << true;
    }

    void constructionSetsTextsAndFlags() {
        QFETCH(bool, abortEnabled);
        QWidget page;
        WaitBox box(&page, "Converting to SWF format", "Wait...", abortEnabled);
        QCOMPARE(box.objectName(), QStringLiteral("WaitBoxClass"));
        QCOMPARE(box.parentWidget(), &page);
        QCOMPARE(box.windowTitle(), QStringLiteral("Wait..."));
        QCOMPARE(box.findChild<QLabel*>("labelWait")->text(),
                 QStringLiteral("Converting to SWF format"));
        QCOMPARE(abortButtonOf(box)->isEnabled(), abortEnabled);
        QCOMPARE(abortButtonOf(box)->text(), QStringLiteral("Abort"));
        const Qt::WindowFlags flags =
            Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        QCOMPARE(box.windowFlags() & flags, flags);
        QCOMPARE(box.windowModality(), Qt::ApplicationModal);
        QVERIFY(box.isModal());
        QVERIFY(!box.isSizeGripEnabled());
        QCOMPARE(box.size(), QSize(230, 89));
        QCOMPARE(box.locale(), QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(box.isHidden());
    }

    void formPartsHaveTheirGeometry() {
        WaitBox box(nullptr, "label", "title", false);
        QCOMPARE(box.findChild<QLabel*>("labelWait")->geometry(), QRect(10, 10, 211, 16));
        QCOMPARE(box.findChild<QLabel*>("labelWait")->alignment(), Qt::AlignCenter);
        QCOMPARE(barOf(box)->geometry(), QRect(10, 30, 211, 23));
        QCOMPARE(barOf(box)->value(), 0);
        QVERIFY(!barOf(box)->isTextVisible());
        QCOMPARE(barOf(box)->orientation(), Qt::Horizontal);
        QVERIFY(!barOf(box)->invertedAppearance());
        QCOMPARE(barOf(box)->textDirection(), QProgressBar::TopToBottom);
        QCOMPARE(abortButtonOf(box)->geometry(), QRect(80, 60, 75, 23));
        QVERIFY(!abortButtonOf(box)->isFlat());
    }

    // The tick already armed when the box stops fires once on the hidden bar and ends the chain.
    void startShowsAModalBoxWhoseBarSteps() {
        QWidget page;
        page.show();
        WaitBox box(&page, "label", "title", false);
        QSignalSpy ticks(barOf(box), &QProgressBar::valueChanged);
        box.start();
        QVERIFY(box.isVisible());
        QCOMPARE(QApplication::activeModalWidget(), &box);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, kHangGuardMs);

        stopExpectingOneMoreTick(box, ticks);
        QVERIFY(box.isHidden());
        QCOMPARE(valuesOf(ticks), stepsUpTo(ticks.count()));
    }

    void aRunShorterThanTheFirstTickLeavesTheChainStopped() {
        WaitBox box(nullptr, "label", "title", false);
        QSignalSpy ticks(barOf(box), &QProgressBar::valueChanged);
        box.start();
        stopExpectingOneMoreTick(box, ticks);
        QVERIFY(box.isHidden());
        QCOMPARE(valuesOf(ticks), QList<int>({4}));
    }

    // Each chain keeps one tick armed, which fires once after a stop: a second chain left by the
    // quick stop and start would be seen as a second tick after the last stop.
    void aQuickStopAndStartKeepsOneChain() {
        WaitBox box(nullptr, "label", "title", false);
        QSignalSpy ticks(barOf(box), &QProgressBar::valueChanged);
        box.start();
        QTRY_VERIFY_WITH_TIMEOUT(!ticks.isEmpty(), kHangGuardMs);
        box.stop();
        box.start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, kHangGuardMs);

        stopExpectingOneMoreTick(box, ticks);
        // A later start continues from where the bar was left.
        QCOMPARE(valuesOf(ticks), stepsUpTo(ticks.count()));
    }

    void barRunsInStepsOfFourAndWrapsAtAHundred() {
        WaitBox box(nullptr, "label", "title", false);
        box.stop();
        QList<int> values;
        for (int step = 0; step < 26; ++step) {
            box.tick();
            values << barOf(box)->value();
        }
        QCOMPARE(values.mid(22), QList<int>({92, 96, 0, 4}));
        QCOMPARE(values.first(), 4);
    }

    void abortButtonEmitsAbortOnlyWhenEnabled() {
        WaitBox enabled(nullptr, "label", "title", true);
        QSignalSpy aborts(&enabled, &WaitBox::abort);
        QTest::mouseClick(abortButtonOf(enabled), Qt::LeftButton);
        QCOMPARE(aborts.count(), 1);

        WaitBox disabled(nullptr, "label", "title", false);
        QSignalSpy none(&disabled, &WaitBox::abort);
        QTest::mouseClick(abortButtonOf(disabled), Qt::LeftButton);
        QCOMPARE(none.count(), 0);
    }

    void abortReadsAnnulerInFrench() {
        QTranslator french;
        QVERIFY(french.load(QStringLiteral(":/sornel/lang_fr")));
        QCoreApplication::installTranslator(&french);
        WaitBox box(nullptr, "label", "title", false);
        QCOMPARE(abortButtonOf(box)->text(), QStringLiteral("Annuler"));
        QCOMPARE(box.findChild<QLabel*>("labelWait")->text(), QStringLiteral("label"));
        QCoreApplication::removeTranslator(&french);
    }
};

TARVO_QTEST_MAIN(WaitBoxTest)
#include "waitbox_test.moc"
