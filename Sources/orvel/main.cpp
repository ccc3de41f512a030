#include "orvel/ProgramEntry.hpp"

int main(int argc, char** argv) {
    return tovrin::programEntry(argc, argv);
}
