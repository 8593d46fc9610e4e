/*
 * Tests the host window's plug-in loading with fixture libraries copied into a scratch program
 * folder. It covers load order, the warnings for entries that are no plug-in, the tree's rows, the
 * info and function pages, log texts and colors, reload, exit, destruction and the extensions
 * folder. Each test builds its own window, so the plug-ins load in its constructor. The fixtures
 * report through two application properties, a count of the pages they created and the entry
 * points they called, which init resets before each test.
 */
#include "host_test_support.h"

#include "PluginWidget.h"
#include "qt_test_main.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardItemModel>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>

namespace {

const QString kGood = QStringLiteral(FIXTURE_GOOD);

// For example, the variant null_translator gives the prefix followed by null_translator.so.
QString variantFixture(const QString& variant) {
    return QStringLiteral(FIXTURE_VARIANT_PREFIX) + variant + QStringLiteral(".so");
}

// The good fixture lists five functions, two of them named Page.
const QStringList kGoodRows = {"Alpha fixture",  "  Page",          "  Null page",
                               "  Missing page", "  Throwing page", "  Page"};

// The look of a warning line: orange, bold text.
bool isOrangeBold(const QTextCharFormat& format) {
    return format.foreground().color() == QColor(255, 165, 0) &&
           format.fontWeight() == int(QFont::Bold);
}

// The look of an error line: red, bold text.
bool isRedBold(const QTextCharFormat& format) {
    return format.foreground().color() == QColor(Qt::red) &&
           format.fontWeight() == int(QFont::Bold);
}

// The look of a success line: green text.
bool isGreen(const QTextCharFormat& format) {
    return format.foreground().color() == QColor(0, 128, 0);
}

} // namespace

class HostLoaderTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Resetting both counters lets each test see only its own pages and calls.
        qApp->setProperty("fixturePagesCreated", 0);
        qApp->setProperty("variantPluginCalls", QString());
    }

    void pluginsLoadInNameOrderIgnoringCase() {
        ScratchProgramFolder program;
        // c.txt does not match *.so, so it is never tried, and A.so loads before b.so because case
        // is ignored.
        program.addPlugin(kGood, "b.so");
        program.addPlugin(kGood, "A.so");
        program.addPlugin(kGood, "c.txt");
        Tarvo window(program.path());
        // mid(1) skips the banner that the constructor writes first.
        QCOMPARE(logLines(window).mid(1),
                 QStringList({"Loading plugins...", "The plugin A.so is loaded.",
                              "The plugin b.so is loaded.", "Loading plugins: Done."}));
        QVERIFY(isGreen(logFormatOf(window, " is loaded.")));
        // Two copies of the same fixture each get their own rows.
        QCOMPARE(treeRows(window), kGoodRows + kGoodRows);
    }

    void entriesThatAreNoPluginAreWarnedAboutAndLoadingGoesOn_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("calls");
        const QString cantLoad = QStringLiteral("The plugin %1 can't be loaded!");
        const QString invalid = QStringLiteral("The plugin %1 is an invalid Tarvo plugin!");
        QTest::newRow("folder") << "folder" << cantLoad << "";
        QTest::newRow("text file") << "text" << cantLoad << "";
        // A missing entry point stops binding before any call; the other rows list, in order, the
        // entry points that ran before the plug-in was refused, for example no get_functions after
        // get_informations throws.
        QTest::newRow("lacks get_translator") << "lacks_translator_entry" << invalid << "";
        QTest::newRow("null description")
            << "null_informations" << invalid << "get_translator get_informations get_functions ";
        QTest::newRow("null function list")
            << "null_functions" << invalid << "get_translator get_informations get_functions ";
        QTest::newRow("standard exception")
            << "informations_throw_std_exception" << invalid << "get_translator get_informations ";
        QTest::newRow("thrown text passes unchanged")
            << "functions_throw_text"
            << "Refused by the fixture."
            << "get_translator get_informations get_functions ";
    }

    void entriesThatAreNoPluginAreWarnedAboutAndLoadingGoesOn() {
        QFETCH(QString, variant);
        QFETCH(QString, warning);
        QFETCH(QString, calls);
        ScratchProgramFolder program;
        const QString entry = variant + QStringLiteral(".so");
        const QString path = QDir(program.pluginFolder()).filePath(entry);
        // A folder and a text file named like libraries both fail to load.
        if (variant == QLatin1String("folder")) {
            QDir(program.pluginFolder()).mkdir(entry);
        } else if (variant == QLatin1String("text")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a library\n");
        } else {
            program.addPlugin(variantFixture(variant), entry);
        }
        // z.so sorts after every variant, so the good plug-in loads after the refused one.
        program.addPlugin(kGood, "z.so");

        Tarvo window(program.path());
        // A warning without %1 is a plug-in's own text and is expected unchanged.
        const QString expected = warning.contains("%1") ? warning.arg(entry) : warning;
        QVERIFY2(logLines(window).contains(expected), qPrintable(logLines(window).join('|')));
        // Only the tail is looked up; for example, "can't be loaded!" gives "t be loaded!".
        QVERIFY(isOrangeBold(logFormatOf(window, expected.right(12))));
        QVERIFY(logLines(window).contains("The plugin z.so is loaded."));
        QCOMPARE(treeRows(window), kGoodRows);
        QCOMPARE(qApp->property("variantPluginCalls").toString(), calls);
        // Nothing of a refused plug-in stays: neither its library nor its translator.
        QVERIFY(!isLibraryResident(path));
        // QCoreApplication::translate returns the source text when no installed translator has it.
        QCOMPARE(QCoreApplication::translate("VariantPlugin", "Marker"), QStringLiteral("Marker"));
    }

    void aPluginWithoutTranslatorLoads() {
        ScratchProgramFolder program;
        program.addPlugin(variantFixture("null_translator"), "plain.so");
        Tarvo window(program.path());
        QVERIFY(logLines(window).contains("The plugin plain.so is loaded."));
        // A null translator still loads, with its single function row.
        QCOMPARE(treeRows(window), QStringList({"Variant fixture", "  Nothing"}));
    }

    void treeRowsCarryThePluginAndItsFunctions() {
        ScratchProgramFolder program;
        program.addPlugin(kGood, "good.so");
        Tarvo window(program.path());
        // The cast gives access to the QStandardItem rows behind the view.
        auto* model = qobject_cast<QStandardItemModel*>(treeOf(window)->model());
        QVERIFY(model);
        QStandardItem* plugin = model->item(0);
        QVERIFY(!plugin->icon().isNull());
        QVERIFY(!plugin->isEditable());
        QVERIFY(treeOf(window)->isExpanded(plugin->index()));
        const QStringList names = {"Page", "Null page", "Missing page", "Throwing page", "Page"};
        QCOMPARE(plugin->rowCount(), names.size());
        for (int row = 0; row < names.size(); ++row) {
            QStandardItem* function = plugin->child(row);
            QCOMPARE(function->text(), names[row]);
            // Qt::UserRole + 1 is the role that Plugin::kFunctionNameRole names.
            QCOMPARE(function->data(Qt::UserRole + 1).toString(), names[row]);
            QVERIFY(!function->icon().isNull());
            QVERIFY(!function->isEditable());
        }
    }

    void pluginRowShowsItsInfoPage() {
        ScratchProgramFolder program;
        program.addPlugin(kGood, "good.so");
        Tarvo window(program.path());
        window.show();
        // No function index, so this is the plug-in's own row.
        clickRow(window, rowIndex(window, 0));
        auto* info = partOf<QTextBrowser>(window, "textPlugin");
        QVERIFY(info->isVisible());
        const QString text = info->toPlainText();
        // The author's angle bracket and ampersand show that the field is escaped.
        for (const char* line :
             {"Name: Alpha fixture", "Version: 1.2.3", "Author: Fixture <Author> & Co",
              "URL: example.org", "Description", "Fixture plug-in"})
            QVERIFY2(text.contains(QLatin1String(line)), line);
        // The icon must be registered under the name icon.png that the img tag uses.
        QVERIFY(!info->document()
                     ->resource(QTextDocument::ImageResource, QUrl("icon.png"))
                     .value<QPixmap>()
                     .isNull());
    }

    void functionRowShowsAFreshPageThatLogsThroughTheHost() {
        ScratchProgramFolder program;
        program.addPlugin(kGood, "good.so");
        Tarvo window(program.path());
        window.show();
        clickRow(window, rowIndex(window, 0, 0));
        QPointer<PluginWidget> first = shownPage(window);
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QVERIFY(!partOf<QWidget>(window, "textPlugin")->isVisible());
        // The last two log lines are the loading line and the green Done.
        QCOMPARE(logLines(window).mid(logLines(window).size() - 2),
                 QStringList({"Loading Page of Alpha fixture...", "Done."}));
        QVERIFY(isGreen(logFormatOf(window, "Done.")));

        // Emits the page's message signal as the plug-in would; the log keeps the HTML, so the
        // plain text loses the bold markup.
        QMetaObject::invokeMethod(first, "message", Q_ARG(QString, "<B>Alpha:</B> hello"));
        QCOMPARE(logLines(window).last(), QStringLiteral("Alpha: hello"));

        // The second page exists before the first goes.
        int pagesWhenFirstWent = 0;
        // Records how many pages existed when the first page was destroyed.
        connect(first, &QObject::destroyed,
                [&] { pagesWhenFirstWent = qApp->property("fixturePagesCreated").toInt(); });
        clickRow(window, rowIndex(window, 0, 0));
        QVERIFY(!first);
        // Two means the second page was created before the first was deleted.
        QCOMPARE(pagesWhenFirstWent, 2);
        QVERIFY(shownPage(window));

        // A second record with the same name opens the first record's function.
        clickRow(window, rowIndex(window, 0, 4));
        // Each click creates a new page, so the count reaches 3.
        QCOMPARE(qApp->property("fixturePagesCreated").toInt(), 3);
        QCOMPARE(logLines(window).last(), QStringLiteral("Done."));
    }

    void aFailingFunctionKeepsTheShownPage_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("error");
        const QString invalid =
            QStringLiteral("The function %1 of Alpha fixture is an invalid function!");
        // The rows are the failing functions of the good fixture; -1 renames row 0's function to
        // Nope, which the plug-in lacks.
        QTest::newRow("factory returns null") << 1 << invalid.arg("Null page");
        QTest::newRow("factory not exported") << 2 << invalid.arg("Missing page");
        QTest::newRow("factory throws") << 3 << invalid.arg("Throwing page");
        QTest::newRow("no such function")
            << -1 << QStringLiteral("The function Nope of Alpha fixture doesn't exist!");
    }

    void aFailingFunctionKeepsTheShownPage() {
        QFETCH(int, row);
        QFETCH(QString, error);
        ScratchProgramFolder program;
        program.addPlugin(kGood, "good.so");
        Tarvo window(program.path());
        window.show();
        clickRow(window, rowIndex(window, 0, 0));
        QPointer<PluginWidget> page = shownPage(window);
        QVERIFY(page);

        QModelIndex failing = rowIndex(window, 0, row < 0 ? 0 : row);
        // Changing only the name role leaves the row's text as it is and makes the host ask for
        // Nope.
        if (row < 0)
            treeOf(window)->model()->setData(failing, QStringLiteral("Nope"), Qt::UserRole + 1);
        clickRow(window, failing);
        QCOMPARE(logLines(window).last(), error);
        // The head of the message, such as "The function", finds its log piece.
        QVERIFY(isRedBold(logFormatOf(window, error.left(12))));
        QVERIFY(page);
        // The page shown before the failure is still the current page.
        QCOMPARE(shownPage(window), page.data());
        QVERIFY(page->isVisible());
    }

    void aboutRemovesThePage() {
        ScratchProgramFolder program;
        program.addPlugin(kGood, "good.so");
        Tarvo window(program.path());
        window.show();
        clickRow(window, rowIndex(window, 0, 0));
        QPointer<PluginWidget> page = shownPage(window);
        QVERIFY(page);
        partOf<QAction>(window, "actionAbout")->trigger();
        // The About action deletes the function page.
        QVERIFY(!page);
        QVERIFY(partOf<QTextBrowser>(window, "textPlugin")->isVisible());
        // The pane is back on the about page, which names the maker.
        QVERIFY(partOf<QTextBrowser>(window, "textPlugin")->toPlainText().contains("Kestrove"));
    }

    void reloadShowsEachFunctionOnce() {
        ScratchProgramFolder program;
        const QString library = program.addPlugin(kGood, "good.so");
        Tarvo window(program.path());
        window.show();
        clickRow(window, rowIndex(window, 0, 0));
        QPointer<PluginWidget> page = shownPage(window);
        // Two reloads plus the first load give 3 loaded lines and 2 unload pairs.
        for (int reload = 0; reload < 2; ++reload)
            partOf<QAction>(window, "actionReload")->trigger();
        QVERIFY(!page);
        QCOMPARE(treeRows(window), kGoodRows);
        const QStringList lines = logLines(window);
        QCOMPARE(lines.count("Unloading plugins..."), 2);
        QCOMPARE(lines.count("Unloading plugins: Done."), 2);
        QCOMPARE(lines.count("The plugin good.so is loaded."), 3);
        QVERIFY(partOf<QTextBrowser>(window, "textPlugin")->toPlainText().contains("Kestrove"));
        // After the last reload the library is loaded again.
        QVERIFY(isLibraryResident(library));
    }

    void exitUnloadsEveryPluginAndClosesTheWindow() {
        ScratchProgramFolder program;
        const QString library = program.addPlugin(kGood, "good.so");
        const QString second = program.addPlugin(variantFixture("null_translator"), "v.so");
        Tarvo window(program.path());
        window.show();
        QVERIFY(isLibraryResident(library));
        partOf<QAction>(window, "actionExit")->trigger();
        QVERIFY(!window.isVisible());
        QVERIFY(!isLibraryResident(library));
        QVERIFY(!isLibraryResident(second));
        // Unloading takes every row out of the tree's model.
        QCOMPARE(treeOf(window)->model()->rowCount(), 0);
        QCOMPARE(logLines(window).mid(logLines(window).size() - 2),
                 QStringList({"Unloading plugins...", "Unloading plugins: Done."}));
    }

    void destroyingTheWindowReleasesThePlugins() {
        ScratchProgramFolder program;
        const QString library = program.addPlugin(kGood, "good.so");
        {
            // The window is destroyed at the end of this block while a function page is still
            // shown.
            Tarvo window(program.path());
            window.show();
            clickRow(window, rowIndex(window, 0, 0));
            QVERIFY(shownPage(window));
        }
        QVERIFY(!isLibraryResident(library));
    }

    void reloadWithoutPluginFolderLeavesNoRows() {
        ScratchProgramFolder program;
        program.addPlugin(kGood, "good.so");
        Tarvo window(program.path());
        window.show();
        // The first row's place is stored before the folder goes, to click there later.
        const QRect firstRow = treeOf(window)->visualRect(rowIndex(window, 0));
        program.removePluginFolder();
        partOf<QAction>(window, "actionReload")->trigger();
        QCOMPARE(treeOf(window)->model()->rowCount(), 0);
        // The missing folder fails the whole scan.
        QVERIFY(logLines(window).contains("Plugin directory not found."));
        const int lineCount = logLines(window).size();
        QTest::mouseClick(treeOf(window)->viewport(), Qt::LeftButton, {}, firstRow.center());
        // A click where the row was adds no log line, because no row is left there.
        QCOMPARE(logLines(window).size(), lineCount);
    }

    void aPluginFindsTheMovieLibraryInExtensions_data() {
        QTest::addColumn<bool>("withExtensions");
        QTest::addColumn<QString>("line");
        // Absent first: once loaded, the movie library may stay in the process.
        QTest::newRow("extensions absent") << false << "The plugin sornel.so can't be loaded!";
        // With the extensions folder present, the fixture finds the library it needs and loads.
        QTest::newRow("extensions present") << true << "The plugin sornel.so is loaded.";
    }

    void aPluginFindsTheMovieLibraryInExtensions() {
        QFETCH(bool, withExtensions);
        QFETCH(QString, line);
        ScratchProgramFolder program;
        program.addPlugin(FIXTURE_EXTENSION, "sornel.so");
        if (withExtensions) {
            QVERIFY(QDir(program.path()).mkdir("extensions"));
            const QString library = QFileInfo(HALVANE_LIBRARY).fileName();
            QVERIFY(QFile::copy(HALVANE_LIBRARY, program.path() + "/extensions/" + library));
        }
        Tarvo window(program.path());
        QVERIFY2(logLines(window).contains(line), qPrintable(logLines(window).join('|')));
    }

    void fileNamesAreShownAsTextInLogLines() {
        ScratchProgramFolder program;
        // Names with markup must appear in the log as literal text.
        program.addPlugin(kGood, "<i>a&amp;b<i>.so");
        QVERIFY(QDir(program.pluginFolder()).mkdir("<b>x<b>.so"));
        Tarvo window(program.path());
        const QStringList lines = logLines(window);
        // The folder named like a library fails to load, and its name is still shown as text.
        QVERIFY2(lines.contains("The plugin <b>x<b>.so can't be loaded!"),
                 qPrintable(lines.join('|')));
        QVERIFY(lines.contains("The plugin <i>a&amp;b<i>.so is loaded."));
    }
};

TARVO_QTEST_MAIN(HostLoaderTest)
#include "loader_test.moc"
