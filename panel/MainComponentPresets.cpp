/*
 * Builds the presets menu and carries out the choice made in it. An item id encodes a position in
 * presetNamesInMenu, the list taken when the menu was built, so the choice is resolved against
 * that same list. Loading runs at once, while saving and deleting open a window and finish in its
 * callback, after the calling function has returned. Failures end in a message box.
 */
#include "panel/MainComponent.h"

#include "state/Preset.h"

namespace
{
constexpr int presetSaveAsItem = 8704;
constexpr int firstPresetLoadItem = 8705;
constexpr int firstPresetDeleteItem = 8961;
// The limit is 8961 - 8705 = 256, so load ids run from 8705 to 8960 and stop just short of the
// delete ids.
constexpr int mostPresetsListed = firstPresetDeleteItem - firstPresetLoadItem;

void showPresetProblem (const juce::String& text)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Presets", text);
}
} // namespace

juce::PopupMenu MainComponent::createPresetsMenu()
{
    // The names as listed, so that a choice names the preset that was shown.
    presetNamesInMenu = presets::list();

    // A 257th name would get load id 8961, which is also the first delete item. Names past the
    // limit appear in neither submenu.
    if (presetNamesInMenu.size() > (size_t) mostPresetsListed)
        presetNamesInMenu.resize ((size_t) mostPresetsListed);

    juce::PopupMenu load, remove;

    for (size_t i = 0; i < presetNamesInMenu.size(); ++i)
    {
        const auto name = juce::String::fromUTF8 (presetNamesInMenu[i].c_str());
        // Loading needs a bound interface, so the item is greyed out without one; deleting touches
        // just the file and stays enabled.
        load.addItem (firstPresetLoadItem + (int) i, name, isInterfaceBound());
        remove.addItem (firstPresetDeleteItem + (int) i, name);
    }

    juce::PopupMenu menu;
    menu.addItem (presetSaveAsItem, juce::String::fromUTF8 ("Save As\xe2\x80\xa6"));
    menu.addSubMenu ("Load", load, ! presetNamesInMenu.empty());
    menu.addSubMenu ("Delete", remove, ! presetNamesInMenu.empty());
    return menu;
}

void MainComponent::handlePresetMenuItem (int menuItemID)
{
    // Checking against the list's size keeps the index in range: with three names, 8705 to 8707
    // load and 8708 is ignored.
    const auto listed = [this] (int first, int id)
    { return id >= first && id < first + (int) presetNamesInMenu.size(); };

    if (menuItemID == presetSaveAsItem)
        askForPresetName();
    else if (listed (firstPresetLoadItem, menuItemID))
        showProblemIn (loadPreset (presetNamesInMenu[(size_t) (menuItemID - firstPresetLoadItem)], false));
    else if (listed (firstPresetDeleteItem, menuItemID))
        confirmPresetDeletion (presetNamesInMenu[(size_t) (menuItemID - firstPresetDeleteItem)]);
}

// An error text must contain the program's prefix, because fromFirstOccurrenceOf gives an empty
// string when it finds no match.
void MainComponent::showProblemIn (const controlchannel::Reply& reply)
{
    // The reply speaks as the command does; the window says the same without the program's name.
    if (reply.exitCode != 0)
        showPresetProblem (juce::String::fromUTF8 (reply.err.c_str()).fromFirstOccurrenceOf ("pelvanoctl: ", false, false).trim());
}

void MainComponent::askForPresetName()
{
    // Deleted by JUCE once dismissed, after the callback has read the name.
    auto* window = new juce::AlertWindow ("Save Preset", "A name for the faders, mutes and links as they are now:", juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", {});
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The panel may be deleted while the window is open; the pointer then turns null and the
    // callback drops the name.
    const juce::Component::SafePointer<MainComponent> panel (this);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([panel, window] (int result)
                                                                        {
        const auto name = window->getTextEditorContents ("name").trim().toStdString();

        if (result != 1 || panel == nullptr)
            return;

        // An empty text from checkName means the name is acceptable; otherwise the text itself is
        // shown.
        if (const auto problem = presets::checkName (name); ! problem.empty())
            showPresetProblem (problem);
        else
            showProblemIn (panel->saveCurrentPreset (name)); }),
                             true);

    // Typing goes to the name at once.
    if (auto* editor = window->getTextEditor ("name"))
        editor->grabKeyboardFocus();
}

void MainComponent::confirmPresetDeletion (const std::string& name)
{
    const auto shown = juce::String::fromUTF8 (name.c_str());

    // The callback holds its own copy of the name, since the menu's list may be rebuilt before the
    // user answers.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Delete Preset", "Delete the preset \"" + shown + "\"?", "Delete", "Cancel", this, juce::ModalCallbackFunction::create ([name] (int result)
                                                                                                                                                                                                        {
        // Cancel gives 0. deleteFile also returns true when the file is already gone, so that case
        // shows no problem.
        if (result != 0 && ! presets::getFile (name).deleteFile())
            showPresetProblem ("The preset could not be deleted."); }));
}
