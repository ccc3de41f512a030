#include "OrvelCore/Tasks/TaskText.hpp"

#include <openssl/evp.h>
#include <unicode/coll.h>

#include <memory>
#include <mutex>

#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {

std::string base64Encoded(std::string_view bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

bool localizedCaseInsensitiveLess(std::string_view left, std::string_view right) {
    // A collator is not safe for concurrent use: one per thread.
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The C and POSIX locales (ICU's en_US_POSIX) order by code point, capitals first: no
        // language asked for, so the root order, which ignores case at this strength, serves.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getName()) == "en_US_POSIX") locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        made->setStrength(icu::Collator::SECONDARY);
        return made;
    }();
    if (!collator) return Unicode::folded(left) < Unicode::folded(right);
    UErrorCode status = U_ZERO_ERROR;
    return collator->compare(Unicode::toICU(left), Unicode::toICU(right), status) == UCOL_LESS;
}

} // namespace tovrin
