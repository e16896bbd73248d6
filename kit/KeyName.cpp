/*
 * Copies a name into fixed storage, lowering only ASCII A to Z; a null pointer gives an empty
 * name.
 */
#include "kit/KeyName.h"

namespace ptc {

KeyName::KeyName(const char* name) {
    std::size_t length = 0;
    if (name != nullptr) {
        for (; length < capacity && name[length] != '\0'; ++length) {
            const char c = name[length];
            text_[length] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    text_[length] = '\0';
}

}  // namespace ptc
