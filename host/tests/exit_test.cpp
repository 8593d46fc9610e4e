#include "qt_test_main.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the host program itself with a plug-in that opens its page and then closes the window the
// way its title bar does: the program must end cleanly, without a word on its error output.
class HostExitTest : public QObject {
    Q_OBJECT

private slots:
    void closingTheWindowEndsTheProgramCleanly() {
        QTemporaryDir folder;
        const QString program = folder.filePath("Tarvo");
        QVERIFY(QFile::copy(TARVO_PROGRAM, program));
        QVERIFY(QDir(folder.path()).mkdir("plugins"));
        QVERIFY(QFile::copy(FIXTURE_CLOSER, folder.filePath("plugins/closer.so")));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", folder.path());
        QProcess host;
        host.setProcessEnvironment(environment);
        host.setWorkingDirectory(QDir::tempPath());
        host.start(program, {});
        QVERIFY(host.waitForFinished(60000));
        const QByteArray errors = host.readAllStandardError();
        QVERIFY2(errors.isEmpty(), errors.constData());
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 0);
    }
};

TARVO_QTEST_GUILESS_MAIN(HostExitTest)
#include "exit_test.moc"
