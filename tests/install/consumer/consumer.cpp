// Converts each argument as one source line, carrying the state from one to the next, and
// prints one converted line per argument.
#include <codeglow/codeglow.h>

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    codeglow::HighlightState state;
    for (int i = 1; i < argc; ++i) {
        std::cout << codeglow::ConvertLine(argv[i], state) << '\n';
    }
    return state.inBraceComment ? 1 : 0;
}
