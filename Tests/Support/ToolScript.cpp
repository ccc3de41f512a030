#include "Support/ToolScript.hpp"

#include <fstream>
#include <stdexcept>

namespace tovrin {

std::filesystem::path writeToolScript(const std::filesystem::path& file, std::string_view body) {
    std::filesystem::create_directories(file.parent_path());
    {
        std::ofstream stream(file, std::ios::binary | std::ios::trunc);
        stream << "#!/bin/bash\n" << body;
        if (!body.empty() && body.back() != '\n') stream << '\n';
        if (!stream) throw std::runtime_error("cannot write " + file.string());
    }
    std::filesystem::permissions(file, std::filesystem::perms(0755));
    return file;
}

} // namespace tovrin
