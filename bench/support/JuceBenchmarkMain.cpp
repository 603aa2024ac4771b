// The main of the benchmarks that need nothing but the shared set-up.
#include "JuceBenchmarkMain.h"

int main(int argc, char** argv)
{
    return runBenchmarksWithJuce(argc, argv);
}
