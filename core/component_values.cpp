#include "core/component_values.h"

#include <cstdio>
#include <cstdlib>

namespace velmarq {

const ComponentValues* ComponentValuesOf(Edition edition) {
    switch (edition) {
#define VELMARQ_COMPONENT_VALUES_CASE(number) \
    case Edition::E##number:                  \
        return Edition##number##ComponentValues();
        VELMARQ_FOR_EACH_EDITION(VELMARQ_COMPONENT_VALUES_CASE)
#undef VELMARQ_COMPONENT_VALUES_CASE
    }
    // Only a value cast from outside the list gets here.
    std::fprintf(stderr, "velmarq: no component values for edition %d\n", EditionNumber(edition));
    std::abort();
}

}  // namespace velmarq
