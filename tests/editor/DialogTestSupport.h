#pragma once

// Dialogs in a real window on the test display: presses, clicks and keys go through the window's peer.
#include "components/ComponentTestSupport.h"
#include "support/ChildProcess.h"

#include "editor/ModalWindow.h"

#include "lookandfeel/ClassicTheme.h"
#include "lookandfeel/NightTheme.h"

#include <gtest/gtest.h>

#include <functional>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dialogtest
{
inline constexpr int editorWidth = 820;
inline constexpr int editorHeight = 700;

/** The classic theme, counting the alert sounds a dialog asks it for. */
struct CountingTheme : vexa::ClassicTheme
{
    void playAlertSound() override { ++alerts; }
    int alerts = 0;
};

/** Clicks into a text field and presses the keys, as the keyboard sends them: through the peer of the
    field's window to the focused field. When another program on the display holds the input focus
    (tests run side by side), the click cannot focus the field and the keys go to it directly. */
inline void pressKeysIn(juce::Component& field, const juce::Array<juce::KeyPress>& keys)
{
    comptest::clickThroughPeer(field);
    comptest::pump();
    const bool focused = field.hasKeyboardFocus(true);
    for (const auto& key : keys)
    {
        if (focused)
            field.getTopLevelComponent()->getPeer()->handleKeyPress(key);
        else
            field.keyPressed(key);
    }
    comptest::pump();
}

/** Types the text into a text field key by key (pressKeysIn). */
inline void typeInto(juce::Component& field, const juce::String& text)
{
    juce::Array<juce::KeyPress> keys;
    for (auto character : text)
        keys.add(juce::KeyPress((int)character, {}, character));
    pressKeysIn(field, keys);
}

/** Pastes the text into a text field: the clipboard gets it, then the field the paste key. */
inline void pasteInto(juce::Component& field, const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard(text);
    pressKeysIn(field, {juce::KeyPress('v', juce::ModifierKeys::commandModifier, 0)});
}

/** An editor-sized window holding one dialog at the editor's bounds, as the editor base lays it out. */
class DialogWindow
{
public:
    explicit DialogWindow(juce::Component& dialogToShow, juce::LookAndFeel* lookAndFeel = nullptr)
        : window({40, 40, editorWidth, editorHeight}), dialog(dialogToShow)
    {
        window.content.setLookAndFeel(lookAndFeel != nullptr ? lookAndFeel : &theme);
        window.content.addChildComponent(dialog);
        dialog.setBounds(0, 0, editorWidth, editorHeight);
    }

    ~DialogWindow()
    {
        window.content.removeChildComponent(&dialog);
        window.content.setLookAndFeel(nullptr);
    }

    bool ready() const { return window.ready(); }

    /** A press and release at a point of the window. */
    void click(juce::Point<int> position)
    {
        window.click(position);
        comptest::pump();
    }

    void clickOn(juce::Component& component)
    {
        click(window.content.getLocalArea(&component, component.getLocalBounds()).getCentre());
    }

    /** Types into a field of the dialog (typeInto). */
    void type(juce::Component& field, const juce::String& text) { typeInto(field, text); }

    CountingTheme theme;
    comptest::PeerWindow window;
    juce::Component& dialog;
};

/** The button of a message box that shows the text (null: none). */
inline juce::TextButton* buttonOf(juce::AlertWindow& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child);
            button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

/** Where a dialog puts its box for a size of the editor it covers. */
struct BoxCase
{
    int width, height;
    juce::Rectangle<int> box;
};

inline void expectBoxes(kestrune::ModalWindow& dialog, std::initializer_list<BoxCase> cases)
{
    for (const auto& c : cases)
    {
        dialog.setBounds(0, 0, c.width, c.height);
        EXPECT_EQ(dialog.contentBounds, c.box) << c.width << "x" << c.height;
        EXPECT_EQ(dialog.content.getBounds(), c.box) << c.width << "x" << c.height;
    }
}

/** Runs the message loop until the condition holds or the bound (a hang check) passes. */
inline bool pumpUntil(const std::function<bool()>& condition, int boundMs = 5000)
{
    return testsupport::pumpUntil(condition, boundMs);
}

/** In a forked child: the display connection it inherited is shared with the parent, whose requests
    would be corrupted by any the child sends; the child gets /dev/null in its place (it makes no
    window, and what it asks the display fails there alone). Components whose construction asks the
    display (a text editor asks for the mouse position) are made before the fork. */
inline void leaveParentsDisplayConnection()
{
    for (int fd = 3; fd < 1024; ++fd)
    {
        sockaddr_un address{};
        socklen_t length = sizeof(address);
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            address.sun_family != AF_UNIX)
            continue;
        // Abstract socket names begin with a zero byte.
        const std::string name(address.sun_path + 1, address.sun_path + sizeof(address.sun_path) - 1);
        if (name.find(".X11-unix") == std::string::npos &&
            std::string(address.sun_path).find(".X11-unix") == std::string::npos)
            continue;
        const int null = open("/dev/null", O_RDWR);
        dup2(null, fd);
        close(null);
    }
}

/** In a child process: gives up root for the "nobody" user, so permissions apply; true when the
    process is no longer root (also when it never was). */
inline bool dropRootPrivileges()
{
    leaveParentsDisplayConnection();
    if (geteuid() != 0)
        return true;
    return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0 && geteuid() != 0;
}

/** A folder below /tmp that every user may read and enter but nobody but root may write. */
class ReadOnlyFolder
{
public:
    ReadOnlyFolder()
    {
        char pattern[] = "/tmp/drovaquen-readonly-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            folder = juce::File(pattern);
    }

    ~ReadOnlyFolder()
    {
        chmodAll(folder, 0755);
        folder.deleteRecursively();
    }

    /** Makes every folder below (and the folder itself) readable but not writable. */
    void seal() { chmodAll(folder, 0555); }

    juce::File operator/(const juce::String& relative) const { return folder.getChildFile(relative); }
    juce::File folder;

private:
    static void chmodAll(const juce::File& root, mode_t mode)
    {
        if (root == juce::File())
            return;
        ::chmod(root.getFullPathName().toRawUTF8(), mode);
        for (const auto& sub : root.findChildFiles(juce::File::findDirectories, true, "*"))
            ::chmod(sub.getFullPathName().toRawUTF8(), mode);
    }
};
} // namespace dialogtest
