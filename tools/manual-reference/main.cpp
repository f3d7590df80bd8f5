// Prints the manual's parameter reference, a Markdown table read from the parameter set: `make docs`
// writes it into the manual, and the docs test compares the manual's copy with it.
//
//   manual-reference
#include "PluginProcessor.h"
#include "Reference.h"

#include <iostream>

int main()
{
    const KestrelProcessor processor;
    std::cout << render::referenceTable (processor);
    return 0;
}
