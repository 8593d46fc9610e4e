// Whether an opened movie was cut off before its declared length, from the document's last error.
#include "cut_off_movie.h"

#include "CHalvane.h"

#include <cstring>

namespace sornel {

namespace {

// The document's last error for a movie cut off before its declared length.
constexpr unsigned int kMovieCutOff = 2;

} // namespace

bool endsBeforeItsDeclaredLength(CHalvane& movie) {
    const char* error = movie.GetLastErrorText();
    return error && std::strcmp(error, CHalvane::GetErrorText(kMovieCutOff)) == 0;
}

} // namespace sornel
