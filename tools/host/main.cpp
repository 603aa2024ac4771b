// Command-line host: loads a VST3 bundle as a DAW would and prints what a user wants to know.
#include "PluginHost.h"

#include <iostream>

namespace
{
juce::String decibels(float gain)
{
    // Gains at or below −100 dB are shown as −100; for example, 0 gives "-100.0 dBFS" and 2.0
    // gives "6.0 dBFS".
    return juce::String(juce::Decibels::gainToDecibels(gain, -100.0f), 1) + " dBFS";
}

// Returns the process exit code: 1 if loading fails, otherwise 0.
int describe(const juce::String& bundlePath)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    auto loaded = hosting::loadPlugin(bundlePath, sampleRate, blockSize);
    if (loaded.instance == nullptr)
    {
        std::cerr << "Could not load " << bundlePath << ": " << loaded.error << std::endl;
        return 1;
    }

    auto& plugin = *loaded.instance;
    const auto& d = loaded.description;
    // Preparing comes before anything is printed because latency is only known once preparation's
    // messages have been handled.
    hosting::prepareStereo(plugin, sampleRate, blockSize);

    std::cout << "Plug-in:    " << d.name << "\n"
              << "Maker:      " << d.manufacturerName << "\n"
              << "Version:    " << d.version << "\n"
              << "Format:     " << d.pluginFormatName << "\n"
              << "Category:   " << d.category << "\n"
              << "Parameters:\n";

    for (auto* parameter : hosting::ownParameters(plugin))
        std::cout << "  " << parameter->getName(64).paddedRight(' ', 12) << " "
                  << parameter->getText(parameter->getValue(), 64) << "   (default "
                  << parameter->getText(parameter->getDefaultValue(), 64) << ")\n";

    std::cout << "Latency:    " << plugin.getLatencySamples() << " samples at " << sampleRate << " Hz\n";

    // An amplitude of 2.0 is about +6 dBFS, above full scale.
    const auto tone = hosting::runTone(plugin, sampleRate, blockSize, 2.0f, 1000.0, 1.0);
    std::cout << "Test tone:  1 kHz sine, default settings: input peak " << decibels(tone.input)
              << ", output peak " << decibels(tone.output) << "\n";

    plugin.releaseResources();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // A usage error exits with 2, kept distinct from the load failure code 1.
    if (argc < 2)
    {
        std::cerr << "usage: drovaquen-host <path to .vst3 bundle>" << std::endl;
        return 2;
    }

    // JUCE must be initialised before loading, since hosting relies on the message manager.
    const juce::ScopedJuceInitialiser_GUI juce;
    return describe(juce::String::fromUTF8(argv[1]));
}
