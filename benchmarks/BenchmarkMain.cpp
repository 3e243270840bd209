#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

// Google Benchmark's own main, with JUCE's message manager alive for benchmarks that build a processor.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
