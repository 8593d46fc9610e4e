#pragma once

class QTranslator;

namespace tarvo::host {

// Loads the host's translation for the system language: the resource ":/tarvo_" followed by the
// first two letters of the system locale's name. Without one the translator stays empty and the
// texts stay in English.
bool loadHostTranslation(QTranslator& translator);

// Loads Qt's own translation for the same language, "qtbase_" and the same two letters from Qt's
// translations folder: the texts of Qt's standard dialogs and buttons (the file dialogs, "Cancel").
// Without one for the language those texts stay in English.
bool loadQtTranslation(QTranslator& translator);

} // namespace tarvo::host
