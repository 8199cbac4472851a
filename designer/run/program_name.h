#pragma once

namespace velmarq::designer {

// The command-line designer's name, as each of its messages begins and --version prints it.
inline constexpr const char* kProgram = "velmarq-design";

}  // namespace velmarq::designer
