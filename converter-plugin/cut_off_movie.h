#pragma once

class CHalvane;

namespace sornel {

// True when the movie that the document opened ended before its declared length: the library
// keeps the tags it could read, and a conversion of them would lose the rest without a word.
bool endsBeforeItsDeclaredLength(CHalvane& movie);

} // namespace sornel
