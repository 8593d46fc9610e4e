// The converter plug-in as the host meets it: its description and functions, the two pages'
// forms, their checks before a conversion, the log lines of a conversion, and a page that waits
// for its worker, behind the wait dialog and when it is deleted.

#include "QXF2SWFWidget.h"
#include "SWF2QXFWidget.h"
#include "WaitBox.h"
#include "converter_test_support.h"
#include "corpus.h"
#include "plugin_entry_points.h"
#include "qt_test_main.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

TARVO_PLUGIN_FACTORY(function_qxf_2_swf);
TARVO_PLUGIN_FACTORY(function_swf_2_qxf);

namespace {

bool french() {
    return QLocale::system().name().startsWith(QLatin1String("fr"));
}

QString expected(const char* english, const char* inFrench) {
    return french() ? QString::fromUtf8(inFrench) : QString::fromUtf8(english);
}

std::unique_ptr<PluginWidget> makePage(const QString& function) {
    return std::unique_ptr<PluginWidget>(function == "function_qxf_2_swf" ? function_qxf_2_swf()
                                                                          : function_swf_2_qxf());
}

template <typename Part> Part* part(const QWidget& page, const char* name) {
    return page.findChild<Part*>(QLatin1String(name));
}

// The next widget that the Tab key reaches; labels take no focus.
QWidget* nextTabStop(QWidget* widget) {
    QWidget* next = widget->nextInFocusChain();
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    bool modal = false;
    QWidget* parent = nullptr;
};

// Closes the next message box as soon as it shows and tells what it held.
void closeNextMessageBox(SeenBox* seen) {
    QTimer::singleShot(0, [seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            closeNextMessageBox(seen);
            return;
        }
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->buttons = box->standardButtons();
        seen->modal = box->isModal();
        seen->parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
}

// A bound for waits that only guards against a hang: a busy machine may take long.
constexpr int kHangGuardMs = 60000;

// Lets a worker that waits in the open of a pipe go on, with an empty input; does nothing when
// no worker waits there.
void releasePipe(const QString& pipe) {
    const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
}

struct PipeRelease {
    QString pipe;
    ~PipeRelease() { releasePipe(pipe); }
};

// Lets the page's worker go on with an empty input, waiting for it to reach its open of the pipe
// when it is not there yet.
void feedEmptyInput(const QString& pipe) {
    const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
    if (writer >= 0)
        ::close(writer);
}

// Waits until the page's worker has ended and its last queued line has arrived.
void waitForLines(const QSignalSpy& lines, int count) {
    QTRY_COMPARE_WITH_TIMEOUT(lines.count(), count, kHangGuardMs);
}

} // namespace

class ConverterPagesTest : public QObject {
    Q_OBJECT

private slots:
    // As the host does: the translator first, then the description and the functions.
    void initTestCase() {
        QTranslator* translator = get_translator();
        QVERIFY(translator);
        QCOMPARE(translator->isEmpty(), !french());
        QCoreApplication::installTranslator(translator);
        QVERIFY(get_informations());
    }

    void descriptionOfThePlugin() {
        const _plugin_infos& infos = *get_informations();
        QCOMPARE(infos.name, expected("SWF/QXF Converter", "Convertisseur SWF/QXF"));
        QCOMPARE(infos.version, QStringLiteral("0.0.1"));
        QCOMPARE(infos.author, QStringLiteral("Kestrove"));
        QVERIFY(!infos.icon.isNull());
        QVERIFY(infos.url.startsWith("<a href=\""));
        QCOMPARE(infos.description,
                 expected("Function included:<UL style=\"margin: 0px;\"><LI>Convert a QXF format "
                          "file to a SWF format file.</LI><LI>Convert a SWF format file to a QXF "
                          "format file.</LI></UL>",
                          "Fonctions incluses:<UL style=\"margin: 0px;\"><LI>Convertir un fichier "
                          "dans le format QXF en un fichier en format SWF.</LI><LI>Convertir un "
                          "fichier dans le format SWF en un fichier en format QXF.</LI></UL>"));
    }

    void twoFunctionsEachNamingItsFactory() {
        const QList<_plugin_fct>& functions = *get_functions();
        QCOMPARE(functions.size(), 2);
        QCOMPARE(functions[0].name, expected("QXF to SWF", "QXF vers SWF"));
        QCOMPARE(functions[0].function, QStringLiteral("function_qxf_2_swf"));
        QCOMPARE(functions[1].name, expected("SWF to QXF", "SWF vers QXF"));
        QCOMPARE(functions[1].function, QStringLiteral("function_swf_2_qxf"));
        QCOMPARE(functions[0].icon.toImage(), QPixmap(":/sornel/swf.png").toImage());
        QCOMPARE(functions[1].icon.toImage(), QPixmap(":/sornel/qxf.png").toImage());
    }

    void pageForm_data() {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("convertText");
        QTest::addColumn<QString>("waitText");
        QTest::newRow("QXF to SWF")
            << "function_qxf_2_swf"
            << "QXF2SWFClass"
            << "QXF -> SWF" << expected("Converting to SWF format", "Conversion au format SWF");
        QTest::newRow("SWF to QXF")
            << "function_swf_2_qxf"
            << "SWF2QXFClass"
            << "SWF -> QXF" << expected("Converting to QXF format", "Conversion en format QXF");
    }

    void pageForm() {
        QFETCH(QString, function);
        QFETCH(QString, objectName);
        QFETCH(QString, convertText);
        QFETCH(QString, waitText);
        const auto page = makePage(function);
        QVERIFY(!page->parentWidget());
        QCOMPARE(page->objectName(), objectName);
        QCOMPARE(page->windowTitle(), QStringLiteral("Widget"));
        QCOMPARE(page->size(), QSize(375, 175));
        QCOMPARE(page->locale(), QLocale(QLocale::English, QLocale::UnitedStates));

        struct Placed {
            const char* name;
            QRect geometry;
        };
        const Placed placed[] = {
            {"labelInput", {10, 10, 271, 16}},    {"editInput", {10, 30, 271, 21}},
            {"buttonInput", {290, 30, 75, 21}},   {"labelOutput", {10, 60, 271, 16}},
            {"editOutput", {10, 80, 271, 21}},    {"buttonOutput", {290, 80, 75, 21}},
            {"buttonConvert", {270, 120, 91, 31}}};
        for (const Placed& each : placed) {
            QWidget* widget = part<QWidget>(*page, each.name);
            QVERIFY2(widget, each.name);
            QCOMPARE(widget->geometry(), each.geometry);
        }
        QCOMPARE(part<QLabel>(*page, "labelInput")->text(),
                 expected("Input file path:", "Chemin du fichier d'entrée:"));
        QCOMPARE(part<QLabel>(*page, "labelOutput")->text(),
                 expected("Output file path:", "Chemin du fichier de sortie:"));
        QCOMPARE(part<QPushButton>(*page, "buttonInput")->text(),
                 expected("Browse...", "Parcourir..."));
        QCOMPARE(part<QPushButton>(*page, "buttonConvert")->text(), convertText);
        QVERIFY(part<QLineEdit>(*page, "editInput")->text().isEmpty());

        const char* order[] = {"editInput", "buttonInput", "editOutput", "buttonOutput",
                               "buttonConvert"};
        for (int i = 0; i + 1 < 5; ++i)
            QCOMPARE(nextTabStop(part<QWidget>(*page, order[i])),
                     part<QWidget>(*page, order[i + 1]));

        auto* box = page->findChild<WaitBox*>();
        QVERIFY(box);
        QCOMPARE(box->parentWidget(), page.get());
        QCOMPARE(box->windowTitle(), expected("Wait...", "Patience..."));
        QCOMPARE(part<QLabel>(*box, "labelWait")->text(), waitText);
        QVERIFY(!part<QPushButton>(*box, "buttonAbort")->isEnabled());
    }

    void emptyPathShowsTheWarningAndStartsNothing_data() {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        for (const char* function : {"function_qxf_2_swf", "function_swf_2_qxf"}) {
            QTest::addRow("%s, both empty", function) << function << ""
                                                      << "";
            QTest::addRow("%s, no output", function) << function << "in.movie"
                                                     << "";
            QTest::addRow("%s, no input", function) << function << ""
                                                    << "out.movie";
        }
    }

    void emptyPathShowsTheWarningAndStartsNothing() {
        QFETCH(QString, function);
        QFETCH(QString, input);
        QFETCH(QString, output);
        QTemporaryDir folder;
        const auto page = makePage(function);
        const QString outputPath = output.isEmpty() ? output : folder.filePath(output);
        part<QLineEdit>(*page, "editInput")->setText(input);
        part<QLineEdit>(*page, "editOutput")->setText(outputPath);
        QSignalSpy lines(page.get(), SIGNAL(message(QString)));
        SeenBox seen;
        closeNextMessageBox(&seen);
        QTest::mouseClick(part<QPushButton>(*page, "buttonConvert"), Qt::LeftButton);

        QCOMPARE(seen.title,
                 expected("Invalid input/output file.", "Fichier d'entrée ou de sortie invalide."));
        QCOMPARE(seen.text, expected("Select a valid input and output file.",
                                     "Sélectionnez un fichier d'entrée et de sorite valide."));
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(seen.modal);
        QCOMPARE(seen.parent, page.get());
        QTest::qWait(50);
        QCOMPARE(lines.count(), 0);
        QVERIFY(namesIn(folder.path()).isEmpty());
    }

    // The worker's lines reach the host through the page, behind the plug-in's name.
    void linesArePrefixedWithThePluginName_data() {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("converting");
        QTest::newRow("QXF to SWF")
            << "function_qxf_2_swf"
            << expected("Converting to SWF format...", "Conversion en format SWF...");
        QTest::newRow("SWF to QXF")
            << "function_swf_2_qxf"
            << expected("Converting to QXF format...", "Conversion en format QXF...");
    }

    void linesArePrefixedWithThePluginName() {
        QFETCH(QString, function);
        QFETCH(QString, converting);
        QTemporaryDir folder;
        const auto page = makePage(function);
        part<QLineEdit>(*page, "editInput")->setText(folder.filePath("missing <1>.movie"));
        part<QLineEdit>(*page, "editOutput")->setText(folder.filePath("out.movie"));
        QSignalSpy lines(page.get(), SIGNAL(message(QString)));
        QTest::mouseClick(part<QPushButton>(*page, "buttonConvert"), Qt::LeftButton);
        waitForLines(lines, 2);

        const QString prefix =
            "<B>" + expected("SWF/QXF Converter", "Convertisseur SWF/QXF") + ":</B> ";
        QCOMPARE(lines[0][0].toString(), prefix + converting);
        QCOMPARE(lines[1][0].toString(),
                 prefix + redLine(expected("Error during files opening.",
                                           "Erreur durant l'ouverture des fichiers.")));
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<WaitBox*>()->isHidden(), kHangGuardMs);
    }

    void successfulConversionEndsWithDone() {
        const auto movies = tarvo::test::corpusMovies("swf-tags");
        if (movies.empty())
            QSKIP("corpus folder ../shared/corpus not found");
        QTemporaryDir folder;
        const auto page = makePage("function_swf_2_qxf");
        part<QLineEdit>(*page, "editInput")
            ->setText(QString::fromStdString(movies.front().string()));
        part<QLineEdit>(*page, "editOutput")->setText(folder.filePath("out.qxf"));
        QSignalSpy lines(page.get(), SIGNAL(message(QString)));
        QTest::mouseClick(part<QPushButton>(*page, "buttonConvert"), Qt::LeftButton);
        waitForLines(lines, 2);
        const QString prefix =
            "<B>" + expected("SWF/QXF Converter", "Convertisseur SWF/QXF") + ":</B> ";
        QCOMPARE(lines[0][0].toString(),
                 prefix + expected("Converting to QXF format...", "Conversion en format QXF..."));
        QCOMPARE(lines[1][0].toString(), prefix + greenLine(expected("Done.", "Fini.")));
        QVERIFY(QFile::exists(folder.filePath("out.qxf")));
    }

    // A second click before the wait dialog keeps the user away must not hand new paths to the
    // worker that is reading them. The first input is a pipe, so that the worker waits in its
    // open until the test lets it go on.
    void convertIsRefusedWhileTheWorkerRuns() {
        QTemporaryDir folder;
        const QString pipe = folder.filePath("pipe");
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QXF2SWFWidget page(nullptr, {});
        part<QLineEdit>(page, "editInput")->setText(pipe);
        part<QLineEdit>(page, "editOutput")->setText(folder.filePath("first.swf"));
        QSignalSpy lines(&page, SIGNAL(message(QString)));
        QTest::mouseClick(part<QPushButton>(page, "buttonConvert"), Qt::LeftButton);
        waitForLines(lines, 1);

        part<QLineEdit>(page, "editInput")->setText(folder.filePath("other.qxf"));
        part<QLineEdit>(page, "editOutput")->setText(folder.filePath("second.swf"));
        writeFile(folder.filePath("other.qxf"), "not a movie");
        page.s_convert();

        // The worker may give up on the pipe and close it before these bytes arrive; the write
        // then fails with EPIPE instead of raising SIGPIPE, and the worker's verdict is the same.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
        QVERIFY(writer >= 0);
        const auto previous = std::signal(SIGPIPE, SIG_IGN);
        (void)!::write(writer, "not a movie", 11);
        std::signal(SIGPIPE, previous);
        ::close(writer);
        waitForLines(lines, 2);
        QTest::qWait(200);
        QCOMPARE(lines.count(), 2);
        QCOMPARE(lines[1][0].toString().endsWith(
                     redLine(expected("Reading Error.", "Erreur de lecture."))),
                 true);
        QCOMPARE(namesIn(folder.path()), QStringList({"other.qxf", "pipe"}));
    }

    // While the worker runs the wait dialog keeps the user away from the page and the host:
    // Escape and close requests leave it shown. Closing the main window meanwhile (the host's
    // event loop ends and the window goes with the page) waits for the worker, whose failure
    // leaves the earlier output as it was. The input is a pipe, so that the worker waits in its
    // open until the test lets it go on.
    void waitDialogStaysUntilTheWorkerEnds() {
        QTemporaryDir folder;
        const QString pipe = folder.filePath("pipe");
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString output = folder.filePath("keep.qxf");
        writeFile(output, "an earlier output");
        auto window = std::make_unique<QWidget>();
        auto* page = function_swf_2_qxf();
        page->setParent(window.get());
        window->show();
        // Declared after the window, so that a failing check lets the worker go on before the
        // page waits for it.
        const PipeRelease release{pipe};
        part<QLineEdit>(*page, "editInput")->setText(pipe);
        part<QLineEdit>(*page, "editOutput")->setText(output);
        QSignalSpy lines(page, SIGNAL(message(QString)));
        QTest::mouseClick(part<QPushButton>(*page, "buttonConvert"), Qt::LeftButton);
        waitForLines(lines, 1);
        auto* box = page->findChild<WaitBox*>();
        QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), kHangGuardMs);
        QVERIFY(!part<QPushButton>(*box, "buttonAbort")->isEnabled());

        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(box->isVisible());
        QVERIFY(!box->close());
        QVERIFY(!box->windowHandle()->close());
        QVERIFY(box->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), box);

        window->close();
        // Asleep first, so that the window's deletion is already waiting when the worker goes on.
        std::thread feeder([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            feedEmptyInput(pipe);
        });
        window.reset();
        feeder.join();
        QCOMPARE(lines.count(), 1);
        QCOMPARE(contentsOf(output), QByteArray("an earlier output"));
        QCOMPARE(namesIn(folder.path()), QStringList({"keep.qxf", "pipe"}));
    }

    void deletingThePageWaitsForItsWorker_data() {
        QTest::addColumn<QString>("function");
        QTest::newRow("QXF to SWF") << "function_qxf_2_swf";
        QTest::newRow("SWF to QXF") << "function_swf_2_qxf";
    }

    // The worker's code lives in the plug-in, which the host frees right after it deletes the
    // page: the page must not go while its worker runs.
    void deletingThePageWaitsForItsWorker() {
        QFETCH(QString, function);
        QTemporaryDir folder;
        const QString pipe = folder.filePath("pipe");
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        auto page = makePage(function);
        part<QLineEdit>(*page, "editInput")->setText(pipe);
        part<QLineEdit>(*page, "editOutput")->setText(folder.filePath("out.movie"));
        QSignalSpy lines(page.get(), SIGNAL(message(QString)));
        QTest::mouseClick(part<QPushButton>(*page, "buttonConvert"), Qt::LeftButton);
        waitForLines(lines, 1);

        // The worker cannot pass its open before the feeder's open, which comes after the mark:
        // a page that waited finds it set, however late the feeder runs. A page that went at
        // once would find it still unset, the feeder being asleep.
        std::atomic<bool> released{false};
        std::thread feeder([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            released = true;
            feedEmptyInput(pipe);
        });
        page.reset();
        const bool releasedWhenThePageWent = released;
        feeder.join();
        QVERIFY(releasedWhenThePageWent);
        QCOMPARE(namesIn(folder.path()), QStringList({"pipe"}));
    }
};

TARVO_QTEST_MAIN(ConverterPagesTest)
#include "pages_test.moc"
