// Reloading the plug-ins of an installed program folder: the real converter plug-in from
// plugins/, finding the movie library in extensions/ beside it.
#include "host_test_support.h"

#include "PluginWidget.h"
#include "qt_test_main.h"

#include <QAction>
#include <QFile>
#include <QPointer>
#include <QTest>

namespace {

QString installedFolder() {
    return qEnvironmentVariable("TARVO_INSTALLED_FOLDER");
}

QString installedPlugin() {
    return QDir(installedFolder()).filePath("plugins/Tarvo-Sornel.so");
}

const QStringList kConverterRows = {"SWF/QXF Converter", "  QXF to SWF", "  SWF to QXF"};

} // namespace

class HostInstalledReloadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!QFile::exists(installedPlugin()))
            QSKIP("no installed program folder with the converter plug-in");
    }

    // Each load must meet a freshly loaded library: one that stayed in memory would come back
    // with the function list of its previous load and list every function again.
    void reloadShowsEachConverterPageOnce() {
        Tarvo window(installedFolder());
        window.show();
        QCOMPARE(treeRows(window), kConverterRows);
        for (int reload = 0; reload < 3; ++reload) {
            clickRow(window, rowIndex(window, 0, reload % 2));
            QPointer<PluginWidget> page = shownPage(window);
            QVERIFY(page);
            partOf<QAction>(window, "actionReload")->trigger();
            QVERIFY(!page);
            QCOMPARE(treeRows(window), kConverterRows);
        }
        clickRow(window, rowIndex(window, 0, 1));
        QVERIFY(shownPage(window));
        partOf<QAction>(window, "actionExit")->trigger();
        QVERIFY(!isLibraryResident(installedPlugin()));
    }
};

TARVO_QTEST_MAIN(HostInstalledReloadTest)
#include "installed_reload_test.moc"
