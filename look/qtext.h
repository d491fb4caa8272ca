// The quiz rules' texts (UTF-8, std::string_view) as Qt strings: the one conversion between the
// two, for the window and the tests alike.
#pragma once

#include <QString>

#include <string_view>

namespace ormali {

inline QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace ormali
