#include "core/component_values.h"

#include <cstdio>
#include <cstdlib>

namespace velmarq {

const ComponentValues* ComponentValuesOf(Edition edition) {
    // No default: the compiler names every edition of the list that is missing here.
    switch (edition) {
        case Edition::E20:
            return nullptr;
        case Edition::E30:
            return &kEdition30Components;
    }
    // Only a value cast from outside the list gets here.
    std::fprintf(stderr, "velmarq: no component values for edition %d\n", EditionNumber(edition));
    std::abort();
}

}  // namespace velmarq
