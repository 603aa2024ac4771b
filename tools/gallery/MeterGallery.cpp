// Draws the level meters in each theme at scales 1 and 2 into PNG files, for looking at them:
//
//   meters_gallery [output folder]
//
// The default folder is "meter-gallery" in the build folder.
#include "components/LevelMeter.h"
#include "lookandfeel/ClassicTheme.h"
#include "lookandfeel/NightTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>
#include <vector>

namespace
{
using vexa::temp::LevelMeter;
using vexa::temp::LevelMeterPeakValue;
using vexa::temp::LevelMeterTicks;

/** Meters at a row of levels, a horizontal and an inverted meter, readouts and a tick scale. */
class MeterBoard : public juce::Component
{
public:
    // Each column gets its own processor whose state is stored by hand rather than fed audio, so
    // every meter shows a fixed, repeatable picture.
    MeterBoard()
    {
        // The values run from silence (0.0) up to 1.2, which is past 1.0, so the gallery shows
        // both ends of the range.
        const double levels[] = {0.0, 0.01, 0.1, 0.5, 1.0, 1.2};
        int x = 10;
        for (const auto level : levels)
        {
            auto& channel = channels.emplace_back(std::make_unique<LevelMeter::Processor>());
            channel->prepare(48000.0);
            channel->peak.store(level);
            // Held and maximum peaks are set 10 % above the level so they sit apart from the bar;
            // for example, 0.5 gives 0.55.
            channel->heldPeak.store(level * 1.1);
            channel->maxPeak.store(level * 1.1);
            // level² × 0.5 is the mean square of a sine with that peak, and multiplying it by the
            // window length turns it into a sum over the window; for example, 0.5 gives 0.125 per
            // sample.
            channel->sumSquares.store((float)(level * level * 0.5) * (float)channel->getWindowLength());
            channel->maxSumSquares.store(channel->sumSquares.load());

            LevelMeter::Options options;
            options.usePanelColour = true;
            // The meter keeps a raw pointer into channels, so that processor must outlive it.
            auto& meter = add(std::make_unique<LevelMeter>(channel.get(), options), x, 50, 12, 200);
            // The 30 px readouts start 9 px left of the 12 px meter, so both are centred on x + 6.
            add(std::make_unique<LevelMeterPeakValue>(&meter, 0), x - 9, 10, 30, 15);
            add(std::make_unique<LevelMeterPeakValue>(&meter, 1), x - 9, 25, 30, 15);
            x += 36;
        }

        // After the loop the last three children are the final meter and its two readouts, so
        // size() − 3 is the meter for level 1.2.
        auto* lastMeter = dynamic_cast<LevelMeter*>(children[children.size() - 3].get());
        // By now x has already stepped past the last column, so the scale lands just right of the
        // final meter.
        add(std::make_unique<LevelMeterTicks>(juce::Array<int>{0, -3, -6, -9, -12, -18, -30, -60}, lastMeter,
                                              LevelMeterTicks::marksBoth),
            x - 10, 40, 45, 220);

        LevelMeter::Options horizontal;
        horizontal.usePanelColour = true;
        // The horizontal meter shares the 0.5 processor (channels[3]) with its vertical column.
        auto& wide = add(std::make_unique<LevelMeter>(channels[3].get(), horizontal), 10, 270, 200, 12);
        add(std::make_unique<LevelMeterTicks>(juce::Array<int>{0, -6, -12, -30, -60}, &wide,
                                              LevelMeterTicks::horizontal),
            0, 285, 220, 15);

        LevelMeter::Options inverted;
        inverted.inverted = true;
        inverted.showRms = false;
        // The inverted meter with RMS off reads the 0.1 processor (channels[2]).
        add(std::make_unique<LevelMeter>(channels[2].get(), inverted), x + 40, 50, 12, 200);

        // A width of x + 70 leaves room for the inverted meter, which spans x + 40 to x + 52.
        setSize(x + 70, 310);
        // No message loop runs before the snapshot, so each timer callback is called once by hand
        // to pull the stored values in.
        for (auto& child : children)
            if (auto* meter = dynamic_cast<LevelMeter*>(child.get()))
                meter->timerCallback();
        for (auto& child : children)
            if (auto* readout = dynamic_cast<LevelMeterPeakValue*>(child.get()))
                readout->timerCallback();
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(findColour(vexa::VexaLibLookAndFeel::backgroundColourId));
    }

private:
    // Returns the child as its own type, so callers can hand it on (as &meter and &wide do). The
    // reference is taken before the move, which only transfers the pointer.
    template <typename ComponentType>
    ComponentType& add(std::unique_ptr<ComponentType> child, int x, int y, int w, int h)
    {
        auto& ref = *child;
        addAndMakeVisible(ref);
        ref.setBounds(x, y, w, h);
        children.push_back(std::move(child));
        return ref;
    }

    std::vector<std::unique_ptr<LevelMeter::Processor>> channels;
    // Members are destroyed in reverse order, so children (the meters) go before the channels they
    // point at.
    std::vector<std::unique_ptr<juce::Component>> children;
};

void write(const juce::String& name, juce::LookAndFeel& lookAndFeel, const juce::File& folder)
{
    // The board is built in the inner scope, so all its components are gone before the default
    // look and feel is reset and the theme object is destroyed by the caller.
    juce::Desktop::getInstance().setDefaultLookAndFeel(&lookAndFeel);
    {
        MeterBoard board;
        for (const float scale : {1.0f, 2.0f})
        {
            const auto image = board.createComponentSnapshot(board.getLocalBounds(), true, scale);
            // For example, "Night" at scale 2 becomes Night-meters-x2.png.
            const auto file = folder.getChildFile(name + "-meters-x" + juce::String((int)scale) + ".png");
            // A JUCE FileOutputStream writes after any existing content, so the old file is
            // removed first.
            file.deleteFile();
            juce::FileOutputStream stream(file);
            juce::PNGImageFormat png;
            if (!stream.openedOk() || !png.writeImageToStream(image, stream))
                std::cerr << "could not write " << file.getFullPathName() << "\n";
            else
                std::cout << file.getFullPathName() << "\n";
        }
    }
    juce::Desktop::getInstance().setDefaultLookAndFeel(nullptr);
}
} // namespace

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the working directory. With no argument, the folder
    // named by the build-time macro is used.
    const juce::File folder(argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile(argv[1])
                                     : juce::File(DROVAQUEN_METER_GALLERY_DIR));
    folder.createDirectory();
    {
        // Each theme sits in its own scope and is destroyed only after write has reset the default
        // look and feel.
        vexa::ClassicTheme classic;
        write("Classic", classic, folder);
    }
    {
        vexa::NightTheme night;
        write("Night", night, folder);
    }
    {
        juce::LookAndFeel_V4 plain;
        write("JuceV4", plain, folder);
    }
    return 0;
}
