#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tovrin {

// English text -> the text to show instead. Keys compare by their bytes.
using StringTable = std::map<std::string, std::string, std::less<>>;

// A strings file or property list that could not be read. The message names the line.
class StringTableError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a translation table from its text: either a strings file ("key" = "value"; with
// C comments, the usual backslash escapes and \Uxxxx) or an XML property list whose root
// is a dictionary of strings. UTF-8 (with or without a byte order mark) or UTF-16 with a
// byte order mark. Throws StringTableError for anything else.
StringTable readStringTable(std::string_view text);

// Reads the file at `path` as above; a file that cannot be read throws StringTableError.
StringTable readStringTableFile(const std::filesystem::path& path);

} // namespace tovrin
