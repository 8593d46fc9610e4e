/*
 * Checks that decoratedEntryName gives the names under which the compiler exports the shared entry
 * declarations. The program defines the entry points itself, looks each decorated name up in its
 * own symbol table with dlsym, and compares the result with the function's address. It also checks
 * that unknown names find nothing and that a factory returns a parentless widget with default
 * flags.
 */
#include "PluginWidget.h"
#include "plugin_entry_points.h"
#include "qt_test_main.h"

#include <QTest>
#include <QTranslator>

#include <dlfcn.h>

// This program defines the entry points itself and exports them like a plug-in, so the names the
// host looks up can be checked against the names the compiler gives the shared declarations.
QTranslator* get_translator() {
    // Only the entry points' addresses are used; their results never are.
    return nullptr;
}
_plugin_infos* get_informations() {
    return nullptr;
}
QList<_plugin_fct>* get_functions() {
    return nullptr;
}
// The macro supplies the exported declaration, so the definition below gets default visibility.
TARVO_PLUGIN_FACTORY(function_probe_2_widget);
PluginWidget* function_probe_2_widget() {
    return new PluginWidget;
}

using namespace tarvo::plugin_api;

class EntryPointsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a base name with the address its decorated name must resolve to.
    void decoratedNamesAreTheExportedNames_data() {
        QTest::addColumn<QString>("baseName");
        QTest::addColumn<quintptr>("address");
        QTest::newRow("get_translator")
            << QString(kGetTranslator) << quintptr(reinterpret_cast<void*>(&get_translator));
        QTest::newRow("get_informations")
            << QString(kGetInformations) << quintptr(reinterpret_cast<void*>(&get_informations));
        QTest::newRow("get_functions")
            << QString(kGetFunctions) << quintptr(reinterpret_cast<void*>(&get_functions));
        QTest::newRow("factory") << QStringLiteral("function_probe_2_widget")
                                 << quintptr(reinterpret_cast<void*>(&function_probe_2_widget));
    }

    void decoratedNamesAreTheExportedNames() {
        QFETCH(QString, baseName);
        QFETCH(quintptr, address);
        void* program = dlopen(nullptr, RTLD_NOW);
        QVERIFY(program);
        // Comparing with the address, not only with non-null, catches a name that resolves to some
        // other symbol.
        QCOMPARE(quintptr(dlsym(program, decoratedEntryName(baseName).constData())), address);
        dlclose(program);
    }

    void decoratedNameOfAnUnknownFunctionFindsNothing() {
        void* program = dlopen(nullptr, RTLD_NOW);
        QVERIFY(!dlsym(program, decoratedEntryName("function_not_there").constData()));
        // An empty base name gives "_Z0v", which names no function here.
        QVERIFY(!dlsym(program, decoratedEntryName("").constData()));
        dlclose(program);
    }

    void factoryWidgetIsAPlainTopLevelWidget() {
        PluginWidget* widget = function_probe_2_widget();
        QVERIFY(!widget->parentWidget());
        // A default QWidget's flags are the flags a widget gets when constructed with flags 0.
        QCOMPARE(widget->windowFlags(), QWidget().windowFlags());
        // Calls reserved_hook to check that it can be called on a factory widget.
        widget->reserved_hook();
        delete widget;
    }
};

TARVO_QTEST_MAIN(EntryPointsTest)
#include "entry_points_test.moc"
