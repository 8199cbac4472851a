// Velmarq30: the shared windows bound to edition 30's circuit model.
#include "core/edition30/edition30_model.h"
#include "ui/velmarq_app.h"

int main() {
    static const velmarq::Edition30Model model;
    return velmarq::RunVelmarq(model);
}
