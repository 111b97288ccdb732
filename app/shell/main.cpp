// The executable's entry: runs the program and shows a start-up failure.
#include <exception>

#include "app/shell/application.h"

int main(int argc, char** argv) {
    try {
        return kestrona::run(argc, argv);
    } catch (...) {
        kestrona::show_startup_failure(std::current_exception());
        return 1;
    }
}
