/*
 * Checks that the host's user-visible texts come out in the system language. initTestCase reads an
 * environment variable to learn whether French is expected, checks that the system locale and the
 * host's translation loader agree with it, and installs the host's and Qt's translators for every
 * later slot. The data-driven slot looks up each translation entry directly. The window slots
 * build a Tarvo window over a scratch program folder and read menu titles, log lines, plug-in tree
 * entries and context-menu texts back from its named parts. Every comparison goes through
 * expected, so one test body serves both the French run and the other-language run.
 */
#include "host_test_support.h"
#include "host_translation.h"
#include "qt_test_main.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

// Run once with a French system locale and once with one that the host has no translation for
// (Qt has one of its own for it); the ctest entry says which language to expect.
class HostTranslationTest : public QObject {
    Q_OBJECT

    bool french = false;
    // Kept as members so the translators outlive every slot; installTranslator keeps only a
    // pointer and does not take ownership.
    QTranslator translator;
    QTranslator qtTranslator;

    // Picks the French text on the French run and the English one otherwise; both are read as
    // UTF-8, so accented letters arrive intact.
    QString expected(const char* english, const char* inFrench) const {
        return QString::fromUtf8(french ? inFrench : english);
    }

private slots:
    void initTestCase() {
        french = qgetenv("TARVO_EXPECTED_LANGUAGE") == "fr";
        // Fails at once if the environment variable and the actual system locale disagree, so a
        // misconfigured run cannot pass by comparing English with English.
        QCOMPARE(QLocale::system().name().left(2) == QLatin1String("fr"), french);
        // The host translation loads only on the French run; on the other run the loader must
        // report false.
        QCOMPARE(tarvo::host::loadHostTranslation(translator), french);
        // Installed on both runs; wherever the loader returned false, the slots below expect the
        // English source text.
        QCoreApplication::installTranslator(&translator);
        // Qt carries translations of its own for both languages.
        QVERIFY(tarvo::host::loadQtTranslation(qtTranslator));
        QCoreApplication::installTranslator(&qtTranslator);
    }

    // Qt's standard buttons and file dialogs follow the system language, also where the host has
    // no translation of its own.
    void standardDialogsAreInTheSystemLanguage() {
        // German is the other-language run: the host has no German texts, but Qt's own translator
        // supplies German for Qt's standard strings, so only those are checked in German.
        const bool german = qgetenv("TARVO_EXPECTED_LANGUAGE") == "de";
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(),
                 german ? QString("Abbrechen") : expected("Cancel", "Annuler"));
        QFileDialog dialog;
        // Forces Qt's own widget dialog, so the label checked is one of Qt's translated strings
        // rather than a platform dialog's.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QCOMPARE(dialog.findChild<QLabel*>("lookInLabel")->text(),
                 german ? QString("Suchen in:") : expected("Look in:", "Voir dans :"));
    }

    // Each row holds context, English source and French text; the row is named after the source,
    // so a failing entry is reported by its English text.
    void everyEntryHasItsText_data() {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("inFrench");
        const char* table[][3] = {
            {"Tarvo", "<B>%1 - %2</B> by %3", "<B>%1 - %2</B> Par %3"},
            {"Tarvo", "Author", "Auteur"},
            {"Tarvo", "Done.", "Fini."},
            {"Tarvo", "Loading <B>%1</B> of <B>%2</B>...", "Lancement <B>%1</B> de <B>%2</B>..."},
            {"Tarvo", "Loading plugins...", "Chargement des plugins..."},
            {"Tarvo", "Loading plugins: Done.", "Chargement des plugins fini."},
            {"Tarvo", "Name", "Nom"},
            {"Tarvo", "Plugin directory not found.", "Repertoire des plugins introuvé."},
            {"Tarvo", "The plugin <B>%1</B> is loaded.", "Le plugin <B>%1</B> est chargé."},
            {"Tarvo", "Unknown error!", "Erreur inconnue!"},
            {"Tarvo", "Unloading plugins...", "Déchargement des plugins..."},
            {"Tarvo", "Unloading plugins: Done.", "Déchargement des plugins fini."},
            {"TarvoClass", "Exit", "Quitter"},
            {"TarvoClass", "Reload plugins", "Recharger les plugins"},
            {"TarvoClass", "About", "A Propos"},
            {"TarvoClass", "General", "Général"},
            {"TarvoClass", "Help", "Aide"},
            {"Plugin", "The plugin <I>%1</I> can't be loaded!",
             "Le plugin <I>%1</I> ne peut pas être chargé!"},
            {"Plugin", "The plugin <I>%1</I> is an invalid %2 plugin!",
             "Tle plugin <I>%1</I> est un plugin invalide de %2!"},
            {"Plugin", "The function <I>%1</I> of <I>%2</I> doesn't exist!",
             "La fonction <I>%1</I> de <I>%2</I> n'existe pas!"},
            {"Plugin", "The function <I>%1</I> of <I>%2</I> is an invalid function!",
             "La fonction <I>%1</I> de <I>%2</I> est une fonction invalide!"},
            {"QTextEditEx", "Clear", "Effacer"},
            {"QTextEditEx", "Select All", "Tout sélectionner"},
        };
        for (const auto& row : table)
            QTest::newRow(row[1]) << row[0] << row[1] << QString::fromUtf8(row[2]);
    }

    void everyEntryHasItsText() {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, inFrench);
        // Looks each entry up without any widget, so a missing or mistyped entry shows up here
        // even where no window path reaches it; on the non-French run the lookup must return the
        // source unchanged.
        QCOMPARE(QCoreApplication::translate(context.toLatin1(), source.toUtf8()),
                 french ? inFrench : source);
    }

    void windowShowsItsTextsInTheSystemLanguage() {
        ScratchProgramFolder program;
        // The three folder entries give three different log outcomes: a good fixture that loads, a
        // variant that is reported as an invalid plug-in, and a directory named like a plug-in
        // that cannot be loaded.
        program.addPlugin(FIXTURE_GOOD, "good.so");
        program.addPlugin(FIXTURE_VARIANT_PREFIX "lacks_translator_entry.so", "lacks.so");
        QDir(program.pluginFolder()).mkdir("x.so");
        // Building the window already loads the plug-ins and writes the banner and the loading
        // lines, so the checks below need no further action.
        Tarvo window(program.path());
        window.show();

        QCOMPARE(partOf<QMenu>(window, "menuGeneral")->title(), expected("General", "Général"));
        QCOMPARE(partOf<QMenu>(window, "menuHelp")->title(), expected("Help", "Aide"));
        QCOMPARE(partOf<QAction>(window, "actionExit")->text(), expected("Exit", "Quitter"));
        QCOMPARE(partOf<QAction>(window, "actionReload")->text(),
                 expected("Reload plugins", "Recharger les plugins"));
        QCOMPARE(partOf<QAction>(window, "actionAbout")->text(), expected("About", "A Propos"));

        QStringList lines = logLines(window);
        // The banner is the entry with the bold name and version; it is compared as plain text,
        // without its tags.
        QCOMPARE(lines.first(),
                 expected("Tarvo - 0.0.2 by Kestrove", "Tarvo - 0.0.2 Par Kestrove"));
        // The per-plug-in lines sit between the opening and closing lines, in the order shown.
        QCOMPARE(
            lines.mid(1),
            QStringList({expected("Loading plugins...", "Chargement des plugins..."),
                         expected("The plugin good.so is loaded.", "Le plugin good.so est chargé."),
                         expected("The plugin lacks.so is an invalid Tarvo plugin!",
                                  "Tle plugin lacks.so est un plugin invalide de Tarvo!"),
                         expected("The plugin x.so can't be loaded!",
                                  "Le plugin x.so ne peut pas être chargé!"),
                         expected("Loading plugins: Done.", "Chargement des plugins fini.")}));

        // The plug-in's translator is in force before it names itself.
        auto* tree = partOf<QTreeView>(window, "treePlugin");
        // Row 0 at top level is the good fixture; its displayed name is the plug-in's own
        // translated text, so the plug-in's translator must already be in force.
        const QModelIndex plugin = tree->model()->index(0, 0);
        QCOMPARE(plugin.data().toString(), expected("Alpha fixture", "Fixture alpha"));

        // Before any click, the information pane shows the about page, which is also translated.
        const QString about = partOf<QTextBrowser>(window, "textPlugin")->toPlainText();
        QVERIFY(about.contains(expected("By Kestrove", "Par Kestrove")));
        QVERIFY(about.contains(expected("Disclaimer of Warranties", "Non Garantie")));

        emit tree->clicked(plugin);
        const QString info = partOf<QTextBrowser>(window, "textPlugin")->toPlainText();
        QVERIFY(info.contains(expected("Name: ", "Nom: ")));
        QVERIFY(info.contains(expected("Author: ", "Auteur: ")));

        // A child row of the plug-in is one of its pages; clicking it adds a loading line naming
        // the page and the plug-in, followed by the done line.
        emit tree->clicked(tree->model()->index(0, 0, plugin));
        lines = logLines(window);
        QCOMPARE(lines.mid(lines.size() - 2),
                 QStringList({expected("Loading Page of Alpha fixture...",
                                       "Lancement Page de test de Fixture alpha..."),
                              expected("Done.", "Fini.")}));
        // The second page's function is reported as invalid, which checks the last entry of the
        // Plugin context.
        emit tree->clicked(tree->model()->index(1, 0, plugin));
        QCOMPARE(logLines(window).last(),
                 expected("The function Null page of Alpha fixture is an invalid function!",
                          "La fonction Null page de Fixture alpha est une fonction invalide!"));

        // Removing the folder before the reload produces the unload lines and the not-found error;
        // contains is used because the log still holds all the earlier lines.
        program.removePluginFolder();
        partOf<QAction>(window, "actionReload")->trigger();
        lines = logLines(window);
        QVERIFY(lines.contains(expected("Unloading plugins...", "Déchargement des plugins...")));
        QVERIFY(
            lines.contains(expected("Unloading plugins: Done.", "Déchargement des plugins fini.")));
        QVERIFY(lines.contains(
            expected("Plugin directory not found.", "Repertoire des plugins introuvé.")));
    }

    void logMenuIsInTheSystemLanguage() {
        ScratchProgramFolder program;
        Tarvo window(program.path());
        window.show();
        auto* log = partOf<QTextEdit>(window, "textOutput");
        QStringList offered;
        // The timer is queued before the event is sent: the context menu runs its own event loop,
        // and this zero-delay timer fires inside that loop, reads the menu's entries and closes it
        // so that sendEvent can return.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* action : menu->actions())
                offered << action->text();
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                log->mapToGlobal(QPoint(5, 5)));
        // The event goes to the viewport, which is where the text edit receives it and then builds
        // its menu.
        QApplication::sendEvent(log->viewport(), &event);
        QCOMPARE(offered, QStringList({expected("Clear", "Effacer"),
                                       expected("Select All", "Tout sélectionner")}));
    }
};

TARVO_QTEST_MAIN(HostTranslationTest)
#include "translation_test.moc"
