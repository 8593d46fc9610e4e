/*
 * Builds the main window and fills its info pane and its log. The constructor sets up the
 * generated form, fixes the window's size, puts a stacked layout into the page area for function
 * pages, wires the menu actions and tree clicks to the slots, and then shows the about page and
 * loads the plug-ins. show_about and show_plugin_infos each rewrite the info pane from scratch and
 * end by removing any function page and showing the pane. write_output appends every log fragment
 * as HTML on a line of its own.
 */
#include "Tarvo.h"

#include "Plugin.h"
#include "PluginWidget.h"
#include "install_layout.h"
#include "product.h"
#include "ui_Tarvo.h"

#include <QDir>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QUrl>

using namespace tarvo::host;

// plugin_folder is programFolder joined with kPluginFolder, so plug-ins are looked up beside the
// program and not in the working directory.
Tarvo::Tarvo(const QString& programFolder, QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), ui(std::make_unique<Ui::TarvoClass>()),
      plugin_folder(QDir(programFolder).filePath(kPluginFolder)) {
    ui->setupUi(this);
    setWindowTitle(tr("%1 - %2").arg(kProductName, kProductVersion));
    // CustomizeWindowHint lets individual title-bar buttons be turned off, and the maximize button
    // is dropped here.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowMaximizeButtonHint);
    // Pins the window to the size the form gave it.
    setFixedSize(size());
    ui->textOutput->insertHtml(
        tr("<B>%1 - %2</B> by %3").arg(kProductName, kProductVersion, kProductMaker));

    ui->textPlugin->viewport()->setAutoFillBackground(false);
    ui->treePlugin->header()->hide();
    // ui->widget is the layout's parent, so that widget owns it, and the pages added to it appear
    // in the page area.
    pages = new QStackedLayout(ui->widget);

    connect(ui->actionAbout, &QAction::triggered, this, &Tarvo::s_about);
    connect(ui->actionExit, &QAction::triggered, this, &Tarvo::s_exit);
    connect(ui->actionReload, &QAction::triggered, this, &Tarvo::s_reload_plugins);
    connect(ui->treePlugin, &QTreeView::clicked, this, &Tarvo::s_select_plugin);

    // The about page is in place before the loading log starts.
    show_about();
    load_plugins();
}

// Closing the window by its title bar ends the event loop without unloading. The plug-ins are
// released here instead, in the order that keeps their code alive while it can still run, and
// while the application object still exists for their translators and pixmaps.
Tarvo::~Tarvo() {
    remove_plugin_widget();
    release_plugins();
}

void Tarvo::s_about() {
    show_about();
}

void Tarvo::s_exit() {
    // Unloading first empties the tree and frees the libraries before close hides the window.
    unload_plugins();
    close();
}

void Tarvo::s_reload_plugins() {
    unload_plugins();
    load_plugins();
    // unload_plugins already showed the about page; it is shown again once the new plug-ins are
    // in.
    show_about();
}

void Tarvo::s_message(const QString& text) {
    write_output(text);
}

void Tarvo::write_output(const QString& fragment) {
    QTextEdit* log = ui->textOutput;
    log->moveCursor(QTextCursor::End);
    // A break goes in only between fragments, so the log never starts with an empty line, and each
    // fragment reads as one line of plain text.
    if (!log->document()->isEmpty())
        log->insertHtml(QStringLiteral("<BR>"));
    log->insertHtml(fragment);
    QScrollBar* scrollBar = log->verticalScrollBar();
    // Scrolls to the bottom so the newest line stays in view.
    scrollBar->setValue(scrollBar->maximum());
}

void Tarvo::hide_plugin_text() {
    ui->textPlugin->hide();
}

void Tarvo::show_plugin_text() {
    remove_plugin_widget();
    ui->textPlugin->show();
}

void Tarvo::show_about() {
    // Clears the selection so that no tree row looks chosen while the about page is shown.
    ui->treePlugin->clearSelection();
    ui->textPlugin->clear();
    QTextDocument* document = ui->textPlugin->document();
    document->clear();
    // Registers the logo pixmap under the name logo.png, so the img tag below resolves to the
    // pixmap and not to a file.
    document->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo.png")),
                          QPixmap(QStringLiteral(":/logo.png")));
    ui->textPlugin->insertHtml(
        tr("<IMG src=\"%1\" style=\"float: right;\"/>").arg(QStringLiteral("logo.png")));

    const QString heading =
        QStringLiteral("<font style=\"font-size: 40px; font-weight: bold;\">%1</font>"
                       "&nbsp;&nbsp;&nbsp;%2<br>")
            .arg(kProductName, kProductVersion);
    const QString credits =
        tr("By %1<br>Thanks to everyone who tested and translated Tarvo.<br><br>"
           "<a href=\"https://www.kestrove.com/tarvo/\">https://www.kestrove.com/tarvo/</a>"
           "<br><br><br><br>")
            .arg(kProductMaker);
    const QString disclaimer =
        tr("<U><B>Disclaimer of Warranties</B></U><br>This software is provided by %1 \"as is\", "
           "without warranty of any kind, and you use it at your own risk. %1 disclaims all "
           "warranties, whether express, implied or statutory, including the implied warranties "
           "of merchantability, fitness for a particular purpose and non-infringement.")
            .arg(kProductMaker);
    ui->textPlugin->insertHtml(heading + credits + disclaimer);
    // The page ends with the pane shown and any function page removed.
    show_plugin_text();
}

void Tarvo::show_plugin_infos(const Plugin& plugin) {
    const _plugin_infos& infos = plugin.get_infos();
    ui->textPlugin->clear();
    QTextDocument* document = ui->textPlugin->document();
    document->clear();
    // The plug-in's icon is registered under the name icon.png, which the img tag below uses.
    document->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("icon.png")),
                          infos.icon);
    ui->textPlugin->insertHtml(QStringLiteral("<IMG src=\"%1\" style=\"float: right;\"/>")
                                   .arg(QStringLiteral("icon.png")));

    const QString field = QStringLiteral("<font style=\"font-weight:bold\">%1: </font>%2<BR>");
    // The name, version and author are escaped, so a value such as "Fixture <Author> & Co" appears
    // as literal text.
    ui->textPlugin->insertHtml(field.arg(tr("Name"), infos.name.toHtmlEscaped()));
    ui->textPlugin->insertHtml(field.arg(tr("Version"), infos.version.toHtmlEscaped()));
    ui->textPlugin->insertHtml(field.arg(tr("Author"), infos.author.toHtmlEscaped()));
    ui->textPlugin->insertHtml(field.arg(tr("URL"), infos.url));
    ui->textPlugin->insertHtml(
        QStringLiteral("<BR><U><font style=\"font-weight:bold\">%1</font></U><BR>%2")
            .arg(tr("Description"), infos.description));
    show_plugin_text();
}
