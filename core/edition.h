#pragma once

namespace velmarq {

// The two editions of the program; each program is built for exactly one of them.
enum class Edition { E20 = 20, E30 = 30 };

}  // namespace velmarq
