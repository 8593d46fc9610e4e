/*
 * Converts text between a named code set and host-order UTF-16 through iconv, and installs the
 * user's default locale for one thread. A Converter owns one iconv handle and turns a whole input
 * into a std::string or std::u16string. It grows its output until iconv stops asking for room,
 * then writes the sequence that returns a stateful target to its initial state. convertText opens
 * a fresh Converter for each call, so no shift state carries from one text to the next.
 * ScopedUserLocale installs a locale with uselocale and puts the previous one back, and
 * userCodeSet reads the code set while one is in force.
 */
#include "code_page.h"

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

namespace tarvo::platform {
namespace {

// iconv names UTF-16 without a byte-order mark by its byte order.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr const char* kNativeUtf16 = "UTF-16BE";
#else
constexpr const char* kNativeUtf16 = "UTF-16LE";
#endif

locale_t newUserLocale() {
    locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (user != static_cast<locale_t>(0))
        return user;
    // newlocale with an empty name fails when the environment names a locale that is not
    // installed, and C is then asked for. If that fails too, null is returned and ScopedUserLocale
    // copes with it.
    return newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
}

class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter() {
        if (isOpen())
            iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open reports failure with (iconv_t)-1, not with null.
    bool isOpen() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // The whole input converted into units of Text, the shift state of a stateful target reset
    // at the end.
    template <typename Text> std::optional<Text> convert(const char* input, size_t length) {
        using Unit = typename Text::value_type;
        // Starts with room for length + 16 units. For UTF-16 to UTF-8, 100000 units (200000 bytes)
        // get 200016 bytes here.
        Text output(length + 16, Unit{});
        size_t written = 0; // bytes
        char* in = const_cast<char*>(input);
        size_t inLeft = length;
        while (true) {
            // Capacity and out are worked out afresh on each pass because resize may move the
            // buffer. written is kept in bytes so that each pass resumes where the last one
            // stopped.
            const size_t capacity = output.size() * sizeof(Unit);
            char* out = reinterpret_cast<char*>(output.data()) + written;
            size_t outLeft = capacity - written;
            // Once the input is used up, a call with null input writes whatever returns a stateful
            // target to its initial state.
            const bool flushing = inLeft == 0;
            const size_t result = flushing ? iconv(handle_, nullptr, nullptr, &out, &outLeft)
                                           : iconv(handle_, &in, &inLeft, &out, &outLeft);
            written = capacity - outLeft;
            if (result != static_cast<size_t>(-1) && flushing)
                break;
            if (result == static_cast<size_t>(-1) && errno != E2BIG)
                return std::nullopt; // EILSEQ: invalid or unrepresentable, EINVAL: cut short
            // E2BIG means the output is full. iconv has already moved in and inLeft past what it
            // converted, so after doubling the loop goes on from there.
            if (result == static_cast<size_t>(-1))
                output.resize(output.size() * 2);
        }
        output.resize(written / sizeof(Unit));
        return output;
    }

private:
    iconv_t handle_;
};

template <typename Text>
std::optional<Text> convertText(const char* input, size_t length, const char* to,
                                const char* from) {
    Converter converter(to, from);
    if (!converter.isOpen())
        return std::nullopt;
    return converter.convert<Text>(input, length);
}

} // namespace

// previous_ comes from the uselocale call on locale_, which relies on locale_ being declared
// before previous_.
ScopedUserLocale::ScopedUserLocale() : locale_(newUserLocale()), previous_(uselocale(locale_)) {}

// Without memory for a locale object, uselocale(0) changes nothing and the thread's own
// locale serves.
ScopedUserLocale::~ScopedUserLocale() {
    uselocale(previous_);
    if (locale_ != static_cast<locale_t>(0))
        freelocale(locale_);
}

std::string userCodeSet() {
    const ScopedUserLocale user;
    // The std::string is built from nl_langinfo's result before user is destroyed, while the user
    // locale is still in force.
    return nl_langinfo(CODESET);
}

std::optional<std::u16string> multiByteToUtf16(std::string_view text, const std::string& codeSet) {
    return convertText<std::u16string>(text.data(), text.size(), kNativeUtf16, codeSet.c_str());
}

std::optional<std::string> utf16ToMultiByte(std::u16string_view text, const std::string& codeSet) {
    return convertText<std::string>(reinterpret_cast<const char*>(text.data()),
                                    text.size() * sizeof(char16_t), codeSet.c_str(), kNativeUtf16);
}

} // namespace tarvo::platform
