/*
 * Builds the header bar's controls, lays them out, and opens the user manual. The constructor
 * hooks each icon button to one of the bar's std::function members through a pointer, so callbacks
 * the editor assigns later are the ones a click runs. resizeContent pins the name label at the
 * left, centres a flex row of preset and utility buttons across the full width, and then places
 * bypass near the right edge at the row's height. openManual tries the installed file through the
 * launcher; on a missing file or a failed launch it shows a toast and opens the download page.
 */
#include "editor/TopBar.h"

#include "core/ProductInfo.h"
#include "lookandfeel/VexaLibLookAndFeel.h"
#include "resources/VexaBinary.h"

namespace kestrune
{
TopBar::TopBar(juce::AudioProcessorValueTreeState& state)
    : presetBrowserButton(VexaBinary::tablelist_svg, (size_t)VexaBinary::tablelist_svgSize),
      previousPresetButton(VexaBinary::angleleft_svg, (size_t)VexaBinary::angleleft_svgSize),
      nextPresetButton(VexaBinary::angleright_svg, (size_t)VexaBinary::angleright_svgSize),
      savePresetButton(VexaBinary::save_svg, (size_t)VexaBinary::save_svgSize),
      manualButton(VexaBinary::question_svg, (size_t)VexaBinary::question_svgSize),
      settingsButton(VexaBinary::cog_svg, (size_t)VexaBinary::cog_svgSize),
      bypassButton(VexaBinary::poweroff_svg, (size_t)VexaBinary::poweroff_svgSize, "enable", state)
{
    addAndMakeVisible(pluginNameLabel);
    pluginNameLabel.setJustificationType(juce::Justification::centredLeft);
    pluginNameLabel.setText(productName, juce::dontSendNotification);
    pluginNameLabel.setFont(juce::Font(16.0f));

    addAndMakeVisible(presetComboBox);
    presetComboBox.setWantsKeyboardFocus(false);
    presetComboBox.setTooltip("Select a preset");
    // The toolkit reports only a changed id, and the editor selects without notification: this is
    // always the user's choice.
    presetComboBox.onChange = [this] { presetSelected(presetComboBox.getSelectedId() - 1); };

    // The lambda stores the member's address, not a copy of it, so reassigning a callback after
    // construction still takes effect; a null pointer leaves onClick unset.
    const auto addButton = [this](juce::Button& button, const char* tooltip, std::function<void()>* callback)
    {
        addAndMakeVisible(button);
        button.setTooltip(tooltip);
        if (callback != nullptr)
            button.onClick = [callback] { (*callback)(); };
    };
    addButton(presetBrowserButton, "Open the preset browser", &presetBrowserButtonClicked);
    addButton(previousPresetButton, "Previous preset", &previousPresetButtonClicked);
    addButton(nextPresetButton, "Next preset", &nextPresetButtonClicked);
    addButton(savePresetButton, "Save the current state as a preset", &savePresetButtonClicked);
    addButton(manualButton, "Open the user manual", &manualButtonClicked);
    addButton(settingsButton, "Open the plugin settings", &settingsButtonClicked);
    // Bypass gets no callback: it acts through its binding to the "enable" parameter.
    addButton(bypassButton, "Bypass the processing", nullptr);

    setWantsKeyboardFocus(false);
    // Sets the name label's colour once at construction, since the toolkit only calls this on a
    // later change of look and feel.
    lookAndFeelChanged();
}

TopBar::~TopBar() = default;

void TopBar::lookAndFeelChanged()
{
    vexa::Panel::lookAndFeelChanged();

    using LookAndFeel = vexa::VexaLibLookAndFeel;
    pluginNameLabel.setColour(
        juce::Label::textColourId,
        LookAndFeel::colourOr(*this, LookAndFeel::pluginNameColourId, juce::Colours::white));
}

void TopBar::resizeContent()
{
    const auto w = getWidth();
    const auto h = getHeight();
    pluginNameLabel.setBounds(20, 0, 136, h);

    // A foreign look and feel (only ever in isolation) lays out with the default metrics.
    float bw = 25.0f, bh = 20.0f;
    if (auto* laf = dynamic_cast<vexa::VexaLibLookAndFeel*>(&getLookAndFeel()))
    {
        bw = (float)laf->buttonDefaultWidth;
        bh = (float)laf->buttonDefaultHeight;
    }

    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.flexWrap = juce::FlexBox::Wrap::noWrap;
    row.alignContent = juce::FlexBox::AlignContent::center;
    row.alignItems = juce::FlexBox::AlignItems::center;
    row.justifyContent = juce::FlexBox::JustifyContent::center;

    using Margin = juce::FlexItem::Margin;
    const auto item = [](juce::Component& c, float width, float height, Margin margin)
    { return juce::FlexItem(c).withWidth(width).withHeight(height).withMargin(margin); };

    row.items.add(item(presetBrowserButton, bw, bh, Margin(0, 5, 0, 0)));
    // Below 700 pixels of bar width the preset box shrinks from 183 to 150 pixels so the row still
    // fits.
    row.items.add(item(presetComboBox, w < 700 ? 150.0f : 183.0f, bh, Margin(0, 11, 0, 0)));
    row.items.add(item(previousPresetButton, bw, bh, Margin(0, 1, 0, 0)));
    row.items.add(item(nextPresetButton, bw, bh, Margin(0, 1, 0, 0)));
    row.items.add(item(savePresetButton, bw, bh, Margin(0, 12, 0, 0)));
    row.items.add(item(manualButton, bw, bh, Margin(0, 1, 0, 0)));
    row.items.add(item(settingsButton, bw, bh, Margin(0, 0, 0, 11)));
    row.performLayout(juce::Rectangle<float>(0.0f, 0.0f, (float)w, (float)h));

    // This takes its y from nextPresetButton, which has just been placed by performLayout, so it
    // must stay after the layout. It sits 40 pixels in from the right edge, outside the flex row.
    bypassButton.setBounds(w - 40, nextPresetButton.getY(), 25, 20);
}

juce::File TopBar::manualFile()
{
    return juce::File(manualFilePath());
}

juce::URL TopBar::manualDownloadPage()
{
    // The slug is the product name lowercased, with spaces turned into hyphens; for example, "Two
    // Words" becomes "two-words".
    const auto slug = juce::String(productName).toLowerCase().replace(" ", "-");
    return juce::URL(juce::String(makerWebsite) + "/plugins/" + slug + "#plugindownloads");
}

void TopBar::openManual(vexa::ToastManager& toasts)
{
    const auto file = manualFile();
    // A missing file skips the launcher entirely and goes straight to the fallback.
    if (!file.existsAsFile())
    {
        openDownloadPageInstead(toasts, manualMissingText);
        return;
    }

    // The launcher is a member and drops its outcomes when it goes, so capturing this is safe.
    launcher.openFile(file,
                      [this, &toasts](bool opened)
                      {
                          if (!opened)
                              openDownloadPageInstead(toasts, manualUnopenedText);
                      });
}

void TopBar::openDownloadPageInstead(vexa::ToastManager& toasts, const char* reason)
{
    toasts.showError(reason);
    launcher.openWebPage(manualDownloadPage());
}
} // namespace kestrune
