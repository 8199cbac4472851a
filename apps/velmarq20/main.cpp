// Velmarq20: the shared windows bound to edition 20's circuit model.
#include "edition20_model.h"
#include "velmarq_app.h"

int main() {
    static const velmarq::Edition20Model model;
    return velmarq::RunVelmarq(model);
}
