#include "app/orvanta_app.h"

int main(int argc, char** argv) {
    return orvanta::COrvantaApp().Run(argc, argv);
}
