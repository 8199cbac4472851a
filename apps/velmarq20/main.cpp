// Velmarq20: the shared windows bound to edition 20's circuit model.
#include "core/edition20/edition20_model.h"
#include "ui/velmarq_app.h"

int main() {
    static const velmarq::Edition20Model model;
    return velmarq::RunVelmarq(model);
}
