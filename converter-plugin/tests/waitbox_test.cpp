#include "WaitBox.h"

#include <QApplication>
#include <QElapsedTimer>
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

    void startShowsAModalBoxWhoseBarSteps() {
        QWidget page;
        page.show();
        WaitBox box(&page, "label", "title", false);
        box.start();
        QVERIFY(box.isVisible());
        QCOMPARE(QApplication::activeModalWidget(), &box);
        QTRY_COMPARE_WITH_TIMEOUT(barOf(box)->value(), 4, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(barOf(box)->value(), 8, 2000);

        box.stop();
        QVERIFY(box.isHidden());
        // The tick already armed fires once on the hidden bar and ends the chain.
        const int atStop = barOf(box)->value();
        QTest::qWait(700);
        QCOMPARE(barOf(box)->value(), atStop + 4);
    }

    void aRunShorterThanTheFirstTickLeavesTheChainStopped() {
        WaitBox box(nullptr, "label", "title", false);
        box.start();
        box.stop();
        QVERIFY(box.isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(barOf(box)->value(), 4, 1000);
        QTest::qWait(500);
        QCOMPARE(barOf(box)->value(), 4);
    }

    void aQuickStopAndStartKeepsOneChain() {
        WaitBox box(nullptr, "label", "title", false);
        box.start();
        QTRY_COMPARE_WITH_TIMEOUT(barOf(box)->value(), 4, 1000);
        box.stop();
        box.start();

        QSignalSpy ticks(barOf(box), &QProgressBar::valueChanged);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(1000);
        const qint64 elapsed = clock.elapsed();
        box.stop();
        // One chain ticks once right after start and then every 200 ms; two would tick twice
        // as often.
        QVERIFY2(ticks.count() <= elapsed / 200 + 2,
                 qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks.count()).arg(elapsed)));
        QVERIFY(ticks.count() >= 2);
        // A later start continues from where the bar was left.
        QCOMPARE(ticks.first().first().toInt(), 8);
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

QTEST_MAIN(WaitBoxTest)
#include "waitbox_test.moc"
