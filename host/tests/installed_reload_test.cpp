// Reloading the plug-ins of an installed program folder: the real converter plug-in from
// plugins/, finding the movie library in extensions/ beside it.
#include "host_test_support.h"

#include "PluginWidget.h"

#include <QAction>
#include <QFile>
#include <QPointer>
#include <QStackedLayout>
#include <QTest>
#include <QTreeView>

namespace {

QString installedFolder() {
    return qEnvironmentVariable("TARVO_INSTALLED_FOLDER");
}

QString installedPlugin() {
    return QDir(installedFolder()).filePath("plugins/Tarvo-Sornel.so");
}

QStringList treeRows(const Tarvo& window) {
    QStringList rows;
    QAbstractItemModel* model = partOf<QTreeView>(window, "treePlugin")->model();
    for (int plugin = 0; plugin < model->rowCount(); ++plugin) {
        const QModelIndex pluginIndex = model->index(plugin, 0);
        rows << pluginIndex.data().toString();
        for (int function = 0; function < model->rowCount(pluginIndex); ++function)
            rows << QStringLiteral("  ") + model->index(function, 0, pluginIndex).data().toString();
    }
    return rows;
}

const QStringList kConverterRows = {"SWF/QXF Converter", "  QXF to SWF", "  SWF to QXF"};

void openFunction(const Tarvo& window, int function) {
    QTreeView* tree = partOf<QTreeView>(window, "treePlugin");
    const QModelIndex index = tree->model()->index(function, 0, tree->model()->index(0, 0));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
}

PluginWidget* shownPage(const Tarvo& window) {
    auto* pages = qobject_cast<QStackedLayout*>(partOf<QWidget>(window, "widget")->layout());
    return dynamic_cast<PluginWidget*>(pages->currentWidget());
}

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
            openFunction(window, reload % 2);
            QPointer<PluginWidget> page = shownPage(window);
            QVERIFY(page);
            partOf<QAction>(window, "actionReload")->trigger();
            QVERIFY(!page);
            QCOMPARE(treeRows(window), kConverterRows);
        }
        openFunction(window, 1);
        QVERIFY(shownPage(window));
        partOf<QAction>(window, "actionExit")->trigger();
        QVERIFY(!isLibraryResident(installedPlugin()));
    }
};

QTEST_MAIN(HostInstalledReloadTest)
#include "installed_reload_test.moc"
