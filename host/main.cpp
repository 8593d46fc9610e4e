#include "Tarvo.h"
#include "host_translation.h"
#include "install_layout.h"
#include "library_loading.h"
#include "product.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTranslator>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(tarvo::host::kProductName);
    QCoreApplication::setApplicationVersion(tarvo::host::kProductVersion);
    QCoreApplication::setOrganizationName(tarvo::host::kProductMaker);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tarvo.png")));

    // Plug-ins and the libraries they need are taken from the program's own folder only: a
    // folder found wherever the program happens to be started would let anyone who can write
    // there run code in it.
    const QString programFolder = QCoreApplication::applicationDirPath();
    tarvo::platform::addLibraryFolder(
        QFile::encodeName(
            QDir(programFolder).absoluteFilePath(QString(tarvo::host::kExtensionFolder)))
            .toStdString());

    QTranslator translator;
    tarvo::host::loadHostTranslation(translator);
    QCoreApplication::installTranslator(&translator);
    // Qt's standard dialogs and buttons speak the system's language too, as the system's own
    // dialogs do where a program leaves them to the system.
    QTranslator qtTranslator;
    tarvo::host::loadQtTranslation(qtTranslator);
    QCoreApplication::installTranslator(&qtTranslator);

    Tarvo window(programFolder);
    window.show();
    return QApplication::exec();
}
