#pragma once

class QTranslator;

namespace tarvo::host {

// Loads the host's translation for the system language: the resource ":/tarvo_" followed by the
// first two letters of the system locale's name. Without one the translator stays empty and the
// texts stay in English.
bool loadHostTranslation(QTranslator& translator);

} // namespace tarvo::host
