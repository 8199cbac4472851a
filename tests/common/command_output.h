#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace velmarq::testing {

// What a shell command prints on its standard output (empty when it cannot be started), for the
// tests that read a written file back through a tool of the system: pdftotext, pdfinfo.
inline std::string CommandOutput(const std::string& command) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    std::array<char, 4096> buffer{};
    std::size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        text.append(buffer.data(), read);
    ::pclose(pipe);
    return text;
}

}  // namespace velmarq::testing
