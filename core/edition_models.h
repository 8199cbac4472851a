#pragma once

#include "core/circuit_model.h"
#include "core/edition.h"

namespace velmarq {

// The circuit model of each edition of the list, for the tools that serve every edition (the
// command-line designer, the benchmarks, the fuzzer, the window renderer). A windowed program
// binds its own edition's model directly and needs none of this.
//
// Built from the edition list: edition N's model is the class EditionNModel declared in
// core/editionN/editionN_model.h, so an edition without one fails to build.
const CircuitModel& ModelOf(Edition edition);

}  // namespace velmarq
