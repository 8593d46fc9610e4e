/*
 * Tests the two conversion threads by running each on files in a temporary folder and comparing
 * the lines it reports: a "Converting to … format..." line, then one green or red result line.
 * Failing runs, whether from a missing, plain-text, cut-off or self-referencing input, a folder as
 * target, or writes refused past a file size limit, must leave the folder's names and any earlier
 * output exactly as they were. Corpus movies are converted to QXF and back, with headers compared
 * through reopen. Tests that need the corpus skip when it is not found.
 */
#include "CHalvane.h"
#include "ConvertQXFSWFThread.h"
#include "ConvertSWFQXFThread.h"
#include "converter_test_support.h"
#include "corpus.h"
#include "qt_test_main.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Picks which thread type converts; the Q_DECLARE_METATYPE below lets it be a data column read by
// QFETCH.
enum Direction { kToSWF, kToQXF };

// Runs convertWith on the thread type for the direction and returns the lines that run reported.
QStringList convert(Direction direction, const QString& input, const QString& output) {
    return direction == kToSWF ? convertWith<ConvertQXFSWFThread>(input, output)
                               : convertWith<ConvertSWFQXFThread>(input, output);
}

// The first line each conversion reports before its result line, as the comparisons below expect.
QString convertingLine(Direction direction) {
    return direction == kToSWF ? "Converting to SWF format..." : "Converting to QXF format...";
}

// Written into an output before a failing conversion; finding it unchanged afterwards shows the
// failure did not touch the output.
const QByteArray kEarlierOutput = "an output kept from an earlier conversion";

// Lets writes fail with EFBIG past a file size, as on a full disk.
class FileSizeLimit {
public:
    // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; ignoring it
    // makes the write fail with EFBIG instead. Only the soft limit is lowered, so the destructor
    // can raise it back to the saved value.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the previous handler returns, so no write can pass the lowered
    // limit once the signal's old action is back.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }

private:
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

} // namespace

Q_DECLARE_METATYPE(Direction)

class ConverterWorkerTest : public QObject {
    Q_OBJECT

private slots:
    // Each direction gets four rows for missing and text inputs, with and without an earlier
    // output, plus one input-as-output row, for ten rows in all. The input-as-output row always
    // has an existing output, since out.movie is also its input.
    void failureLeavesTheOutputAsItWas_data() {
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("outputExists");
        QTest::addColumn<QString>("line");
        for (Direction direction : {kToSWF, kToQXF}) {
            const char* name = direction == kToSWF ? "to SWF" : "to QXF";
            for (bool exists : {true, false}) {
                const char* output = exists ? "existing output" : "no output";
                QTest::addRow("%s, missing input, %s", name, output)
                    << direction << "missing.movie" << exists << "Error during files opening.";
                QTest::addRow("%s, text input, %s", name, output)
                    << direction << "notes.txt" << exists << "Reading Error.";
            }
            QTest::addRow("%s, input as output", name)
                << direction << "out.movie" << true
                << QString("The input file <B>%1</B> cannot be its own output.");
        }
    }

    void failureLeavesTheOutputAsItWas() {
        QFETCH(Direction, direction);
        QFETCH(QString, input);
        QFETCH(bool, outputExists);
        QFETCH(QString, line);
        QTemporaryDir folder;
        writeFile(folder.filePath("notes.txt"), "Plain words, no movie in here.\n");
        const QString output = folder.filePath("out.movie");
        if (outputExists)
            writeFile(output, kEarlierOutput);
        const QStringList before = namesIn(folder.path());

        const QStringList lines = convert(direction, folder.filePath(input), output);

        // Only the self-output message carries %1. It is filled with the HTML-escaped input path,
        // the form the converter is expected to report.
        if (line.contains("%1"))
            line = line.arg(folder.filePath(input).toHtmlEscaped());
        QCOMPARE(lines, QStringList({convertingLine(direction), redLine(line)}));
        // Comparing the listing shows a failed run leaves no extra or partial file behind.
        QCOMPARE(namesIn(folder.path()), before);
        if (outputExists)
            QCOMPARE(contentsOf(output), kEarlierOutput);
    }

    void inputAsOutputUnderAnotherNameIsRefused() {
        QTemporaryDir folder;
        // The & in the name checks that the reported path is HTML-escaped, as in the a&amp;b.qxf
        // expected below.
        const QString input = folder.filePath("a&b.qxf");
        writeFile(input, kEarlierOutput);
        // The link gives the input a second path, so the refusal cannot rest on the two path texts
        // alone.
        QVERIFY(QFile::link(input, folder.filePath("link.swf")));
        const QStringList lines = convert(kToSWF, input, folder.filePath("link.swf"));
        QCOMPARE(lines.value(1),
                 redLine(QString("The input file <B>%1</B> cannot be its own output.")
                             .arg(folder.filePath("a&amp;b.qxf"))));
        QCOMPARE(contentsOf(input), kEarlierOutput);
    }

    void targetThatIsAFolderIsAnOpeningError() {
        QTemporaryDir folder;
        const QString input = folder.filePath("in.swf");
        writeFile(input, "FWS");
        // The folder itself is passed as the output. The only name left afterwards must be the
        // input.
        const QStringList lines = convert(kToQXF, input, folder.path());
        QCOMPARE(lines.value(1), redLine("Error during files opening."));
        QCOMPARE(namesIn(folder.path()), QStringList({"in.swf"}));
    }

    void corpusMovieToQXFAndBack_data() {
        QTest::addColumn<QString>("movie");
        for (const auto& path : tarvo::test::corpusMovies("swf-tags"))
            QTest::newRow(path.filename().string().c_str())
                << QString::fromStdString(path.string());
    }

    void corpusMovieToQXFAndBack() {
        QFETCH(QString, movie);
        if (movie.isEmpty() || tarvo::test::corpusDir().empty())
            QSKIP("corpus folder ../shared/corpus not found");
        const ReopenedMovie original = reopen(movie);
        if (!original.result)
            QSKIP("the movie library does not open this movie");
        QTemporaryDir folder;
        const QString qxf = folder.filePath("movie.qxf");
        const QString swf = folder.filePath("movie.swf");

        QCOMPARE(convert(kToQXF, movie, qxf),
                 QStringList({convertingLine(kToQXF), greenLine("Done.")}));
        const ReopenedMovie device = reopen(qxf);
        QVERIFY(device.result);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(device.header.magic), 3),
                 QByteArray("QXF"));
        // Version 8 is expected of the QXF header. The SWF written back must carry the same
        // version in its byte 3.
        QCOMPARE(int(device.header.version), 8);
        // A movie without a frame rate is written with the library's default one.
        if (original.header.frameRate)
            QCOMPARE(device.header.frameRate, original.header.frameRate);
        QCOMPARE(device.header.frameCount, original.header.frameCount);

        QCOMPARE(convert(kToSWF, qxf, swf),
                 QStringList({convertingLine(kToSWF), greenLine("Done.")}));
        const QByteArray bytes = contentsOf(swf);
        QCOMPARE(bytes.left(3), QByteArray("FWS"));
        QCOMPARE(int(bytes.at(3)), 8);
        const ReopenedMovie back = reopen(swf);
        QVERIFY(back.result);
        QCOMPARE(back.header.frameRate, device.header.frameRate);
        QCOMPARE(back.header.frameCount, device.header.frameCount);
        // Exactly the two outputs remain, so neither direction leaves other files behind.
        QCOMPARE(namesIn(folder.path()), QStringList({"movie.qxf", "movie.swf"}));
    }

    // The library opens what a cut-off movie holds; converting that would replace the earlier
    // output with part of the movie.
    void cutOffMovieIsAReadingError_data() {
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<QString>("movie");
        QTest::addColumn<qint64>("keep");
        QTest::addColumn<bool>("asQXF");
        const struct {
            const char* name;
            const char* movie;
            qint64 keep; // bytes kept of the movie, or -2 for half of it
            bool asQXF;
        } kCuts[] = {
            {"plain SWF cut in half", "avm1/set_property_values__swf4.swf", -2, false},
            {"compressed SWF inflating short", "avm1/edittext_newline_stripping.swf", 40000, false},
            {"large compressed SWF cut", "avm1/edittext_newline_stripping.swf", 100000, false},
            {"plain QXF cut in half", "avm1/set_property_values__swf4.swf", -2, true},
        };
        // The cut QXF row goes only to the to-SWF thread, whose input is QXF. That gives four
        // to-SWF rows and three to-QXF rows.
        for (Direction direction : {kToSWF, kToQXF}) {
            for (const auto& cut : kCuts) {
                if (cut.asQXF && direction == kToQXF)
                    continue;
                QTest::addRow("%s, %s", direction == kToSWF ? "to SWF" : "to QXF", cut.name)
                    << direction << QString(cut.movie) << cut.keep << cut.asQXF;
            }
        }
    }

    void cutOffMovieIsAReadingError() {
        QFETCH(Direction, direction);
        QFETCH(QString, movie);
        QFETCH(qint64, keep);
        QFETCH(bool, asQXF);
        if (tarvo::test::corpusDir().empty())
            QSKIP("corpus folder ../shared/corpus not found");
        QTemporaryDir folder;
        QString source =
            QString::fromStdString((tarvo::test::corpusDir() / movie.toStdString()).string());
        // For a QXF cut, the whole movie is first converted to QXF, so that the cut is made from a
        // complete QXF file.
        if (asQXF) {
            const QString qxf = folder.filePath("whole.qxf");
            QCOMPARE(convert(kToQXF, source, qxf).value(1), greenLine("Done."));
            source = qxf;
        }
        const QByteArray whole = contentsOf(source);
        // keep must fall short of the whole size, or the input would not be cut at all. -2 passes
        // this check for any movie.
        QVERIFY(keep < whole.size());
        const QString input = folder.filePath("cut.movie");
        // A negative keep halves the movie, so a 1000-byte movie keeps its first 500 bytes.
        writeFile(input, whole.left(keep < 0 ? whole.size() / 2 : keep));
        const QString output = folder.filePath("keep.movie");
        writeFile(output, kEarlierOutput);
        const QStringList before = namesIn(folder.path());

        QCOMPARE(convert(direction, input, output),
                 QStringList({convertingLine(direction), redLine("Reading Error.")}));
        QCOMPARE(contentsOf(output), kEarlierOutput);
        QCOMPARE(namesIn(folder.path()), before);
    }

    // No whole movie passes for a cut-off one: every corpus movie that the library opens
    // converts both ways, the one whose last record runs past its end among them.
    void everyCorpusMovieThatOpensConverts() {
        if (tarvo::test::corpusDir().empty())
            QSKIP("corpus folder ../shared/corpus not found");
        QTemporaryDir folder;
        int converted = 0;
        for (const char* subfolder : {"swf-tags", "avm1"}) {
            for (const auto& path : tarvo::test::corpusMovies(subfolder)) {
                const QString movie = QString::fromStdString(path.string());
                // Movies the library itself does not open have no whole form to convert, so they
                // are passed over.
                if (!reopen(movie).result)
                    continue;
                for (Direction direction : {kToQXF, kToSWF}) {
                    // Both directions write the same output name, each run replacing the previous
                    // one.
                    const QStringList lines = convert(direction, movie, folder.filePath("out"));
                    QVERIFY2(lines.value(1) == greenLine("Done."),
                             qPrintable(movie + ": " + lines.join(' ')));
                }
                ++converted;
            }
        }
        // Ensures the corpus was found and mostly opens, so a loop that skipped nearly every movie
        // cannot pass.
        QVERIFY(converted > 800);
    }

    void writeThatFailsIsAWritingError_data() {
        QTest::addColumn<Direction>("direction");
        QTest::newRow("to QXF") << kToQXF;
        QTest::newRow("to SWF") << kToSWF;
    }

    void writeThatFailsIsAWritingError() {
        QFETCH(Direction, direction);
        const auto movies = tarvo::test::corpusMovies("swf-tags");
        if (movies.empty())
            QSKIP("corpus folder ../shared/corpus not found");
        QTemporaryDir folder;
        QString input = QString::fromStdString(movies.front().string());
        // The to-SWF thread needs a QXF input, which is made first while writes are still
        // unlimited.
        if (direction == kToSWF) {
            input = folder.filePath("in.qxf");
            QCOMPARE(
                convert(kToQXF, QString::fromStdString(movies.front().string()), input).value(1),
                greenLine("Done."));
        }
        const QString output = folder.filePath("out.movie");
        writeFile(output, kEarlierOutput);
        const QStringList before = namesIn(folder.path());
        QStringList lines;
        {
            // A 16-byte limit makes the conversion's write fail. The inner block lifts the limit
            // before the checks below read files.
            FileSizeLimit limit(16);
            lines = convert(direction, input, output);
        }
        QCOMPARE(lines, QStringList({convertingLine(direction), redLine("Writing Error.")}));
        QCOMPARE(contentsOf(output), kEarlierOutput);
        QCOMPARE(namesIn(folder.path()), before);
    }
};

TARVO_QTEST_GUILESS_MAIN(ConverterWorkerTest)
#include "worker_test.moc"
