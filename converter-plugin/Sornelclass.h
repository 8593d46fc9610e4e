#pragma once

#include <QObject>

// Only the translation context of the plug-in's name, description and function names.
class Sornelclass : public QObject {
    Q_OBJECT
};
